/*
 * Builds the fixed comment block written at the top of each settings and data file. There is one
 * function per file, and each returns its block as a list of lines, with the caller's stamp (and,
 * for the authorized file, the two codes) filled in through QString::arg. A narrow family of rule,
 * maker and modified lines serves the crop, stored program, inventory and substitute headers. A
 * wide family serves the barcode, count mode and authorized headers. The inventory and substitute
 * readers skip every line that is empty or begins with '/', which is why every line here starts
 * with "//".
 */
#include "store/FileHeaders.h"

namespace fileheaders {
namespace {
// Narrow rule: it separates the maker, title, modified line and column notes, and it closes the
// cropFile and StoredProgramList blocks; inventory and substitute close with their own rule
// literal.
const QString kRule = QStringLiteral("//----------------------------------------------------------------//");
const QString kMaker = QStringLiteral("// \t\tVostrelan Inc                                           //");
// The stamp fills the single %1 through arg; the inserted text is not scanned again, so a stamp
// that holds "%1" comes out as plain text.
const QString kModified = QStringLiteral("//The file modified at %1 by Authrized Person             //");

const QString kWideRule = QStringLiteral(
    "//-----------------------------------------------------------------------------------------//");
// The wide maker and modified lines pad with tabs where the narrow ones pad with blanks.
const QString kWideMaker = QStringLiteral("// \t\tVostrelan Inc.\t\t\t\t\t\t\t\t\t\t\t//");
const QString kWideModified = QStringLiteral("//  The file modified at %1 by Authorized Person\t\t\t\t//");
// Wide closing rule without the trailing "//" of kWideRule; it ends the barcode and count mode
// blocks.
const QString kWideEnd = QStringLiteral(
    "//-----------------------------------------------------------------------------------------");
} // namespace

QStringList cropFile(const QString& stamp) {
    // Fourteen lines: the title block, then one note for each of the six comma-separated columns
    // of a crop line, the delimiter note and a closing rule.
    return {kRule,
            kMaker,
            QStringLiteral("//\tCrop prameter file                                          //"),
            kRule,
            kModified.arg(stamp),
            kRule,
            QStringLiteral("// First column is crop name,                                     //"),
            QStringLiteral("// second column is sensitivity                                   //"),
            QStringLiteral("// third column is  feed speed                                    //"),
            QStringLiteral("// forth column is valve close delay time (mm)                    //"),
            QStringLiteral("// fifth column is horigate gap                                   //"),
            QStringLiteral("// sixth column is vertical gate gap                            //"),
            QStringLiteral("// delimited symbol between item is comma(,)                      //"),
            kRule};
}

QStringList StoredProgramList(const QString& stamp) {
    // Same title text as cropFile, but the notes describe seven comma-separated columns, with the
    // feed speed taking two of them; fifteen lines in all.
    return {kRule,
            kMaker,
            QStringLiteral("//\tCrop prameter file                                          //"),
            kRule,
            kModified.arg(stamp),
            kRule,
            QStringLiteral("// First column is crop name,                                      //"),
            QStringLiteral("// second column is sensitivity                                    //"),
            QStringLiteral("// third column is feed speed_h                                    //"),
            QStringLiteral("// forth column is feed speed_l                                    //"),
            QStringLiteral("// fifth column is valve close delay time (mm)                     //"),
            QStringLiteral("// sixth column is hori_gate                                       //"),
            QStringLiteral("// seventh column is ver_gate                                      //"),
            QStringLiteral("// delimited symbol between item is comma(,)                     //"),
            kRule};
}

QStringList barcodeFormat(const QString& stamp) {
    // No narrow rule stands between the title and the modified line; the notes give the field
    // order of source and packet barcodes.
    return {
        kWideRule,
        kWideMaker,
        QStringLiteral("//\t\tBarcode format file .\t\t\t\t\t\t\t\t\t//"),
        kWideModified.arg(stamp),
        QStringLiteral(
            "// -----------------------------------------------------\t----------------------------------//"),
        QStringLiteral("// ID sequence in Source barcode : SourceID, CropName, Location, Comment"),
        QStringLiteral(
            "// Item sequence in packet barcode: PacketID, SourceID, CropName, kernelNo,Loation,Comment"),
        QStringLiteral("//"),
        QStringLiteral(
            "// items number represents how many item it contains and item number=0 means no ID request to "
            "count sample"),
        QStringLiteral("//  Delimited symbol:, (comma)"),
        QStringLiteral("//  initBarcode barcode setup flag: 0 not setup yet, 1 has setup "),
        QStringLiteral("//  Counter_No: Counter sequence in the group "),
        kWideEnd};
}

QStringList countMode(const QString& stamp) {
    // The notes give the meaning of the mode characters '0', '1' and '2', which are the values
    // IdMode holds.
    return {
        kWideRule,
        kWideMaker,
        QStringLiteral("//\t\tCount mode file .\t\t\t\t\t\t\t\t\t//"),
        kWideModified.arg(stamp),
        QStringLiteral(
            "// ---------------------------------------------------------------------------------------//"),
        QStringLiteral(
            "// CountMode:'0'- ID not request, '1'--ID request,'2'--ID request and Matched request//"),
        QStringLiteral("// Valve close delay time:iDelaytime. default=10ms                //"),
        QStringLiteral(
            "//default setting for Batch number, packet number and number per packet are 20 ,1 and 90 "
            "respective. //"),
        QStringLiteral("//this setting only for Packet barcode code should include SourceID\t\t\t//"),
        kWideEnd};
}

QStringList authorized(const QString& stamp, const QString& operatorCode, const QString& adminCode) {
    // Uses its own rule and title lines and shares only kWideModified with the other wide blocks.
    // operatorCode and adminCode each fill the single %1 of their own line, so both codes appear
    // in the file exactly as given.
    return {
        QStringLiteral("//----------------------------------------------------------------------//"),
        QStringLiteral("// \t\tVostrelan Inc.\t\t\t\t\t\t\t\t\t\t\t       //"),
        QStringLiteral("//\t\tAuthorized file .\t\t\t\t\t\t\t\t\t           //"),
        kWideModified.arg(stamp),
        QStringLiteral(
            "// ---------------------------------------------------------------------------------------//"),
        QStringLiteral("// default authorized code: %1. capital sentive                                    "
                       "           //")
            .arg(operatorCode),
        QStringLiteral("// default authorized_admin code: %1. capital sentive                              "
                       "                 //")
            .arg(adminCode),
        QStringLiteral(
            "//-----------------------------------------------------------------------------------------//")};
}

QStringList inventory(const QString& stamp) {
    // The notes describe the ';'-separated SourceID, remainder and time columns that
    // writeInventory produces and readInventory splits at the last two ';'.
    return {kRule,
            kMaker,
            QStringLiteral("//\tStore inventory data                                         //"),
            kRule,
            kModified.arg(stamp),
            kRule,
            QStringLiteral("// First column is SourceID,                                      //"),
            QStringLiteral("// second column is remainder                                     //"),
            QStringLiteral("// third column is time                                           //"),
            QStringLiteral("// delimited: ;                                                   //"),
            QStringLiteral("//---------------------------------------------------------------//")};
}

QStringList substitute(const QString& stamp) {
    // The format note matches writeSubstitute's "Source ID=" lines, from which readSubstitute
    // keeps what follows the first '='.
    return {kRule,
            kMaker,
            QStringLiteral("//\tSubstitute code data                                         //"),
            kRule,
            kModified.arg(stamp),
            kRule,
            QStringLiteral("// Data format:SourceID, delimited symbol, and Sustitute ID                      "
                           "               //"),
            QStringLiteral("//---------------------------------------------------------------//")};
}

} // namespace fileheaders
