// The .xls reader on any bytes (the compound file, its WINDOW1 record, FreeXL's cells): it reads a
// workbook or refuses it, never crashing.
#include "store/workbooks/XlsWorkbookReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.xls"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    XlsWorkbookReader::activeTabName(bytes);
    XlsWorkbookReader reader;
    if (reader.open(path)) {
        XlsxSheet sheet;
        reader.readSheet(reader.activeSheet(), &sheet);
    }
    return 0;
}
