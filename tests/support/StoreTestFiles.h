/*
 * Helpers for the settings store's tests. StoreSandbox gives each test a temporary station with
 * its standard folders, pins the store's clock to one fixed moment and gathers the store's
 * diagnostic lines into a list. FileSizeLimit lowers the process's file-size limit for as long as
 * it lives, so a writer fails part way. crlf and the expected header blocks build the exact bytes
 * a test compares with what the store wrote. The headers carry kStamp in place of "{0}", so they
 * match written files only while a sandbox's fixed clock is in force.
 */
#pragma once

// Helpers for the settings store tests: the store's folder in a sandbox, fixture files written byte
// for byte, captured diagnostic lines, a fixed clock, and the header blocks the files must begin with.

#include "TestSupport.h"
#include "store/StoreDiag.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <sys/resource.h>

// A sandbox station with the standard folders, a fixed clock (7/3/2026 9:05:07 AM) and the store's
// diagnostic lines captured.
class StoreSandbox {
public:
    // The fixed clock's moment in the text form the headers expect; it must change together with
    // the QDateTime set in the constructor.
    static constexpr const char* kStamp = "7/3/2026 9:05:07 AM";

    // The folders are made before anything is stamped or logged. From then on, each line the store
    // reports is appended to this object's diagnostics.
    StoreSandbox() {
        m_station.makeStandardFolders();
        usdate::setFixedNow(QDateTime(QDate(2026, 7, 3), QTime(9, 5, 7)));
        storediag::setSink([this](const QString& line) { diagnostics.append(line); });
    }
    // Undoes the constructor in reverse: the sink is detached first, then a null QDateTime
    // replaces the fixed one, so no later test inherits either.
    ~StoreSandbox() {
        storediag::setSink(nullptr);
        usdate::setFixedNow(QDateTime());
    }

    // The same path the store itself computes for that name, so fixture files land where the store
    // will look for them.
    QString path(const QString& name) const { return SettingsStore::filePath(name); }

    // WriteOnly truncates an existing file, so the bytes replace its whole content. When the file
    // cannot be opened, for example after removeSettingsFolder, nothing is written and nothing is
    // reported.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // Gives an empty array both for a missing file and for an empty one; exists() tells the two
    // apart.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Checks the file in the store's folder, not in the current directory.
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    // Removes the settings folder, so that creating a file in it fails.
    void removeSettingsFolder() const { QDir(SettingsStore::Path_File()).removeRecursively(); }

    // Every diagnostic line in the order the store reported it; it is never cleared while the
    // sandbox lives.
    QStringList diagnostics;
    MessageBoxScript boxes;

private:
    TempStation m_station;
};

// While alive, no file can grow beyond `bytes` (even for root): writes past it fail instead of raising
// SIGXFSZ. Makes a writer fail half-way on any machine.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, so a write past the limit returns an error
    // instead of ending the test process. Only the soft limit changes and the hard limit is kept.
    // For example, with FileSizeLimit(100), a 150-byte write stores at most the first 100 bytes
    // and then fails.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The old limit is restored before the old handler, so there is never a moment with the low
    // limit and the default action for SIGXFSZ.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // Both the soft and the hard limit as they were when the object was made.
    rlimit m_old{};
    // Whatever handler was set for SIGXFSZ before, whether the default or an earlier one.
    void (*m_oldHandler)(int) = nullptr;
};

// The bytes of lines as the station writes them: UTF-8, CR LF after every line.
inline QByteArray crlf(const QStringList& lines) {
    // Every line, the last included, ends with CR LF: {"a", "b"} gives "a\r\nb\r\n", and an empty
    // list gives no bytes at all.
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// Header blocks with the stamp of StoreSandbox filled in.
namespace expected {

// Replaces every "{0}" in every line with kStamp and leaves other lines as they are. The list is
// taken by value, so the caller's list stays untouched.
inline QStringList stamped(QStringList lines) {
    for (QString& l : lines)
        l.replace("{0}", StoreSandbox::kStamp);
    return lines;
}

// Six columns, with one feed speed. Tests compare bytes, so the spacing, the tabs and the spelling
// of each line must stay exactly as written here.
inline QStringList cropHeader() {
    return stamped({
        "//----------------------------------------------------------------//",
        "// \t\tVostrelan Inc                                           //",
        "//\tCrop prameter file                                          //",
        "//----------------------------------------------------------------//",
        "//The file modified at {0} by Authrized Person             //",
        "//----------------------------------------------------------------//",
        "// First column is crop name,                                     //",
        "// second column is sensitivity                                   //",
        "// third column is  feed speed                                    //",
        "// forth column is valve close delay time (mm)                    //",
        "// fifth column is horigate gap                                   //",
        "// sixth column is vertical gate gap                            //",
        "// delimited symbol between item is comma(,)                      //",
        "//----------------------------------------------------------------//",
    });
}

// Begins like the crop header but lists seven columns, with the feed speed split into a high and a
// low value.
inline QStringList storedProgramListHeader() {
    return stamped({
        "//----------------------------------------------------------------//",
        "// \t\tVostrelan Inc                                           //",
        "//\tCrop prameter file                                          //",
        "//----------------------------------------------------------------//",
        "//The file modified at {0} by Authrized Person             //",
        "//----------------------------------------------------------------//",
        "// First column is crop name,                                      //",
        "// second column is sensitivity                                    //",
        "// third column is feed speed_h                                    //",
        "// forth column is feed speed_l                                    //",
        "// fifth column is valve close delay time (mm)                     //",
        "// sixth column is hori_gate                                       //",
        "// seventh column is ver_gate                                      //",
        "// delimited symbol between item is comma(,)                     //",
        "//----------------------------------------------------------------//",
    });
}

// Lines written as two adjacent literals are joined by the compiler into one line of the file.
inline QStringList barcodeHeader() {
    return stamped({
        "//-----------------------------------------------------------------------------------------//",
        "// \t\tVostrelan Inc.\t\t\t\t\t\t\t\t\t\t\t//",
        "//\t\tBarcode format file .\t\t\t\t\t\t\t\t\t//",
        "//  The file modified at {0} by Authorized Person\t\t\t\t//",
        "// -----------------------------------------------------\t----------------------------------//",
        "// ID sequence in Source barcode : SourceID, CropName, Location, Comment",
        "// Item sequence in packet barcode: PacketID, SourceID, CropName, kernelNo,Loation,Comment",
        "//",
        "// items number represents how many item it contains and item number=0 means no ID request to count "
        "sample",
        "//  Delimited symbol:, (comma)",
        "//  initBarcode barcode setup flag: 0 not setup yet, 1 has setup ",
        "//  Counter_No: Counter sequence in the group ",
        "//-----------------------------------------------------------------------------------------",
    });
}

// Its opening lines match the barcode header in form, with a different file title and body.
inline QStringList countModeHeader() {
    return stamped({
        "//-----------------------------------------------------------------------------------------//",
        "// \t\tVostrelan Inc.\t\t\t\t\t\t\t\t\t\t\t//",
        "//\t\tCount mode file .\t\t\t\t\t\t\t\t\t//",
        "//  The file modified at {0} by Authorized Person\t\t\t\t//",
        "// ---------------------------------------------------------------------------------------//",
        "// CountMode:'0'- ID not request, '1'--ID request,'2'--ID request and Matched request//",
        "// Valve close delay time:iDelaytime. default=10ms                //",
        "//default setting for Batch number, packet number and number per packet are 20 ,1 and 90 "
        "respective. //",
        "//this setting only for Packet barcode code should include SourceID\t\t\t//",
        "//-----------------------------------------------------------------------------------------",
    });
}

// The long lines are again split literals that form a single line each, trailing spaces included.
inline QStringList authorizedHeader() {
    return stamped({
        "//----------------------------------------------------------------------//",
        "// \t\tVostrelan Inc.\t\t\t\t\t\t\t\t\t\t\t       //",
        "//\t\tAuthorized file .\t\t\t\t\t\t\t\t\t           //",
        "//  The file modified at {0} by Authorized Person\t\t\t\t//",
        "// ---------------------------------------------------------------------------------------//",
        "// default authorized code: mopwhirly. capital sentive                                              "
        " //",
        "// default authorized_admin code: quillbarn. capital sentive                                        "
        "       //",
        "//-----------------------------------------------------------------------------------------//",
    });
}

// Three columns separated by ';': source ID, remainder and time.
inline QStringList inventoryHeader() {
    return stamped({
        "//----------------------------------------------------------------//",
        "// \t\tVostrelan Inc                                           //",
        "//\tStore inventory data                                         //",
        "//----------------------------------------------------------------//",
        "//The file modified at {0} by Authrized Person             //",
        "//----------------------------------------------------------------//",
        "// First column is SourceID,                                      //",
        "// second column is remainder                                     //",
        "// third column is time                                           //",
        "// delimited: ;                                                   //",
        "//---------------------------------------------------------------//",
    });
}

// Each data line in this file pairs a source ID with its substitute ID.
inline QStringList substituteHeader() {
    return stamped({
        "//----------------------------------------------------------------//",
        "// \t\tVostrelan Inc                                           //",
        "//\tSubstitute code data                                         //",
        "//----------------------------------------------------------------//",
        "//The file modified at {0} by Authrized Person             //",
        "//----------------------------------------------------------------//",
        "// Data format:SourceID, delimited symbol, and Sustitute ID                                     //",
        "//---------------------------------------------------------------//",
    });
}

} // namespace expected
