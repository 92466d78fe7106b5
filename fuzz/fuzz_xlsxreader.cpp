// The .xlsx reader on any bytes: it reads a workbook or refuses it, within its bounds, never crashing.
#include "store/workbooks/WorkbookFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    XlsxWorkbookReader reader;
    if (reader.open(path)) {
        XlsxSheet sheet;
        for (int i = 0; i < reader.sheetNames().size() && i < 4; ++i)
            reader.readSheet(i, &sheet);
    }
    return 0;
}
