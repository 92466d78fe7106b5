#pragma once

#include <QString>

// A pseudo-terminal pair in raw mode. The simulator keeps the master; a station opens the slave path.
// The slave stays open here too, so the master keeps working while the station closes and reopens it.
class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return m_master >= 0; }

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // Writes all bytes to the master; false on a fault.
    bool write(const char* data, int size);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
