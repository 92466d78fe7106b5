#pragma once

#include "store/GuardedText.h"
#include "store/IdMode.h"
#include "store/InventoryMap.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The settings store: crop table, the current count's speeds and sensitivity, barcode layout,
// identification mode and batch defaults, the identification fields of the source and packet being
// handled, the inventory and the substitute entries; process-wide folders and access codes.
//
// Threads: an instance is confined to the interface thread. The counting thread and the other workers
// reach it only through ui::invoke (platform/UiCall.h). The process-wide texts are GuardedText, safe
// from any thread.
//
// Files are plain text, UTF-8 without byte-order mark, CR LF line ends, each beginning with a header of
// "//" lines. Readers accept CR LF, LF, CR and a byte-order mark and skip lines that begin with '/'.
// Writers that replace a file write a temporary file beside it and rename it over the old one, so a
// failed write leaves the old file as it was. No operation creates a folder.
//
// Diagnostic lines go to standard output; the read failures of the barcode, count mode, authorized and
// substitute files are told to the operator through operatornotice (platform/OperatorNotice.h), which
// the station shows in its plain message box.
class SettingsStore {
public:
    static constexpr int kMaxRows = 50;   // rows of cropParam
    static constexpr int kCells = 7;      // cells per row
    static constexpr int kMaxSubsti = 50; // entries of substiID

    SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // ---- Process-wide -------------------------------------------------------------------------------
    // Host paths of "c:\Ridev Uravav Eved Adivodi\Counter File" and "...\Counter Data", resolved against
    // the current station folder on every call (hostpaths::mapPath), so they follow a test sandbox.
    static QString Path_File();
    static QString Path_Data();
    // Path_File() + "/" + name.
    static QString filePath(const QString& name);

    static inline GuardedText authoCode;       // operator code
    static inline GuardedText authoAdmin;      // administrator code
    static inline GuardedText authoCode_input; // code last entered; the default operator code after
                                               // every construction of a store
    static inline GuardedText Operator_Name;   // signed-in operator; "001" when signed in without a name

    // The default codes, from the build-time options ZOLT_OPERATOR_CODE and ZOLT_ADMIN_CODE.
    static QString defaultOperatorCode();
    static QString defaultAdminCode();

    // ---- Crop table and current count ---------------------------------------------------------------
    // Crop file rows use cells 0-5: name, sensitivity, feed speed, valve delay (ms), horizontal gap,
    // vertical gap. Stored-program rows use 0-6: name, sensitivity, high speed, low speed, valve delay,
    // horizontal gap, vertical gap. Cells are kept exactly as read.
    std::array<std::array<QString, kCells>, kMaxRows> cropParam;
    int m_iSize = 0;    // rows in use
    int m_iCurrent = 0; // selected row
    QString m_strfdSpeed_h;
    QString m_strfdSpeed_l;
    QString m_strSensitivity;

    int iSelected() const { return m_iCurrent; }
    void setiSelected(int row) { m_iCurrent = row; }
    QString feedSpeed_h() const { return m_strfdSpeed_h; }
    void setfeedSpeed_h(const QString& v) { m_strfdSpeed_h = v; }
    QString feedSpeed_l() const { return m_strfdSpeed_l; }
    void setfeedSpeed_l(const QString& v) { m_strfdSpeed_l = v; }
    QString Sensi() const { return m_strSensitivity; }
    void setSensi(const QString& v) { m_strSensitivity = v; }

    QString Cropname;
    int iDelaytime = 0; // valve close delay, ms

    // ---- Barcode layout and count mode ---------------------------------------------------------------
    std::array<int, 5> SourceBarcode{};                   // item count, then 4 order numbers
    std::array<int, 6> PacketBarcode{};                   // item count, then 5 order numbers
    std::array<QChar, 4> Delimited{{';', ',', '/', ' '}}; // possible item delimiters
    // Index into Delimited as the file gives it, any digit 0-9: read the character with delimiter().
    int cDelimited = 0;
    int initBarcode = 0;
    QString Counter_No;
    std::optional<IdMode> idMode; // nothing before the count mode file was read
    int iBacNo = 0;
    int iPacNo = 0;
    int iNoPac = 0;

    // ---- Identification of the source and packet being handled --------------------------------------
    QString SourceID;
    QString PacketID;
    QString PacketSID; // source ID read from a packet code
    QString PacketNo;
    QString NoperPacket;
    QString Location;
    QString Remark;
    QString Substitute;
    QString Inventory; // remainder text that storeRemainder records

    // ---- Inventory and substitutes -------------------------------------------------------------------
    InventoryMap myInventory;
    std::array<QString, kMaxSubsti> substiID;
    int substiIDNo = 0;
    QString sSubsti;

    QString curFold;
    QStringList myPackAl; // packet IDs already used in the batch being set up

    // ---- Crop parameter file "SeedPara_TS.txt" and stored program file "stored program.txt" ---------
    // fileName is a name inside Path_File. Rows are added after those already in the table.
    bool readCropFile(const QString& fileName);
    // str: full path. mode 0 (or a missing file): whole file; otherwise append the rows.
    // False only when the file could not be written.
    bool writeCropFile(const QString& str, int mode);
    void defaultcropPara();
    bool readStoredPrm(const QString& fileName);
    // mode 0 on an existing file: append row 0; mode 1 or a missing file: rewrite the whole file
    // (a missing file gets row 0 only); any other mode on an existing file: nothing.
    // False only when the file could not be written.
    bool writeStoredPrm(const QString& str, int mode);

    // ---- "barcode format.txt" and "count mode.txt" ----------------------------------------------------
    bool readBarcodeFile();
    bool writeBarcodeFile(const QString& str);
    void defaultbarcodePara();
    // Reads every value line; a value that is not valid for its field (a mode other than '0', '1' or
    // '2', a count that is not a whole number) leaves the field as it was, is reported together with the
    // others in one message box, and makes the result false.
    bool readCountmode();
    // Lines whose value the last read refused are written as they were on disk unless their field has
    // been given a value since.
    bool writeCountmode(const QString& str);
    void defaultCountmode();

    // ---- Barcode parsing ---------------------------------------------------------------------------------
    // Ch: count mode character; i: 0 source code, 1 packet code. True when the code fits the layout; the
    // identification fields are then filled. A rejected code changes nothing. A delimiter index outside
    // 0-3 counts as no delimiter: every code that needs one is rejected.
    bool checkbarcodeFormat(QChar Ch, int i, const QString& IDcode);
    void splitSourceCode(int No, const QString& IDcode);
    void splitPacketCode(int No, const QString& IDcode);

    // ---- "authorized.txt" ---------------------------------------------------------------------------------
    // The first code line is the operator code, the last of the others the administrator code. A file
    // without both codes, or with a code that is not readable text, is reported and gives false; a code
    // that is not usable is not taken.
    bool readAuthorized();
    bool writeAuthocode(const QString& str);
    bool isAutho() const;

    // ---- "Inventory_TS.txt" and "Substitute code.txt" -----------------------------------------------
    // A line that is not an entry (damaged, a source listed twice) is reported, makes the result false
    // and is kept: writeInventory writes it back as it was, after the entry it followed. The lines after
    // it are read as usual.
    bool readInventory();
    bool writeInventory(const QString& Str);
    void storeRemainder(const QString& str1, const QDateTime& dt);
    bool readSubstitute();
    bool writeSubstitute(const QString& str);

    // The delimiter in use, or a null QChar when cDelimited is outside the table.
    QChar delimiter() const;

private:
    // A value line of "count mode.txt" that the last read refused, as it stood on disk, and the line
    // the store would have written for that field right after the read. While the field still holds
    // that value a save writes the disk text back, so a refused value never turns into a placeholder
    // (0 at start-up) behind the operator's back; once a value is set (a new valve delay) it is saved.
    struct RefusedLine {
        QString placeholder;
        QString onDisk;
    };
    std::array<std::optional<RefusedLine>, 5> m_refusedCountLines;
    QStringList countModeValueLines() const;

    // Inventory lines the last read could not take, each with the source of the entry it followed
    // (none: before the first entry).
    struct KeptLine {
        std::optional<QString> after;
        QString text;
    };
    std::vector<KeptLine> m_keptInventoryLines;
};
