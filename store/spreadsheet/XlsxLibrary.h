#pragma once

#include <QString>
#include <xlsxwriter.h>

// libxlsxwriter, loaded into a link-map namespace of its own.
//
// Why: libxlsxwriter writes its zip container through the system minizip, and QuaZip (which this
// program links for reading workbooks) exports a modified minizip under the same names. In the one
// global symbol scope, libxlsxwriter's zipOpen() binds to QuaZip's and crashes; the reverse order would
// break QuaZip instead. A private namespace gives libxlsxwriter its own minizip whatever is linked.
struct XlsxLibrary {
    decltype(&::workbook_new) workbook_new = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::workbook_read_only_recommended) workbook_read_only_recommended = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;

    bool loaded = false;
    QString error; // why it could not be loaded

    // Loaded once, on first use; any thread.
    static const XlsxLibrary& get();
};
