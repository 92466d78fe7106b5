/*
 * Loads libxlsxwriter once with dlmopen into a new link-map namespace and binds the
 * workbook-writing functions it needs; get returns that single instance, whose loaded flag is true
 * only when every symbol was found.
 */
#include "store/spreadsheet/XlsxLibrary.h"

#include <dlfcn.h>

namespace {

XlsxLibrary load() {
    XlsxLibrary lib;
    void* handle = nullptr;
    QString why;
    // The versioned name is tried first; why keeps the dlerror text of the last failed attempt.
    for (const char* name : {"libxlsxwriter.so.4", "libxlsxwriter.so"}) {
        handle = dlmopen(LM_ID_NEWLM, name, RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
        why = QString::fromLocal8Bit(dlerror());
    }
    if (!handle) {
        lib.error = QStringLiteral("The spreadsheet library cannot be loaded (%1).").arg(why);
        return lib;
    }
    bool all = true;
    auto bind = [&](auto& fn, const char* symbol) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, symbol));
        // A missing symbol leaves its pointer null and makes loaded false; error names the last
        // symbol missing.
        if (!fn) {
            all = false;
            lib.error = QStringLiteral("The spreadsheet library lacks %1.").arg(QLatin1String(symbol));
        }
    };
    bind(lib.workbook_new, "workbook_new");
    bind(lib.workbook_add_worksheet, "workbook_add_worksheet");
    bind(lib.worksheet_set_column, "worksheet_set_column");
    bind(lib.worksheet_write_string, "worksheet_write_string");
    bind(lib.workbook_read_only_recommended, "workbook_read_only_recommended");
    bind(lib.workbook_close, "workbook_close");
    bind(lib.lxw_strerror, "lxw_strerror");
    lib.loaded = all;
    // The namespace stays loaded for the life of the program.
    return lib;
}

} // namespace

const XlsxLibrary& XlsxLibrary::get() {
    static const XlsxLibrary lib = load();
    return lib;
}
