/*
 * Opens a line file for appending and tells whether its last byte leaves a line unended.
 */
#include "store/LineAppendFile.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace linefile {

int openForAppend(const QString& path, bool* tornLastLine) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Empty file or failed read keeps '\n': not torn.
    char last = '\n';
    *tornLastLine = size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
    return fd;
}

} // namespace linefile
