#pragma once

// A small filesystem of its own (tmpfs) mounted on a folder for the life of the object, so a test can
// fill it or make it read-only the way every user meets it, root included (root ignores a folder's
// permission bits). Mounting needs the right to (root in CI); ok() says whether it could, and why()
// why not, for a QSKIP. The mount is detached at the end even with files still open in it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, qint64 bytes = 256 * 1024)
        : m_path(QFile::encodeName(folder)), m_options("size=" + QByteArray::number(bytes) + ",mode=0755") {
        if (::mount("tmpfs", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, m_options.constData()) == 0)
            m_mounted = true;
        else
            m_why = "cannot mount a small filesystem here (" + QByteArray(std::strerror(errno)) + ")";
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    const char* why() const { return m_why.constData(); }

    // Writes a filler file until the filesystem has no room left; true when it is full.
    bool fill() {
        const QByteArray filler = m_path + "/filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const QByteArray chunk(4096, 'x');
        int error = 0;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
        }
        ::close(fd);
        return error == ENOSPC;
    }
    // Gives the room back.
    void free() { ::unlink((m_path + "/filler").constData()); }

    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", m_path.constData(), "tmpfs", flags, m_options.constData()) == 0;
    }

private:
    QByteArray m_path;
    QByteArray m_options;
    QByteArray m_why;
    bool m_mounted = false;
};
