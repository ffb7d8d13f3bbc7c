#pragma once
// The module runner: loads a module library by its full path from the program folder, checks its
// manifest (ModuleEntry.h), finds an entry point by name and calls it with the caller's two
// connections and its SystemRecord.
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>

namespace hv::modules {

// Which module library an entry point lives in.
enum class ModuleKind : int {
    ImportExport = 1,   // "Hv00Import"
    Maintenance = 2,    // "Hv00Maint"
    Reports = 3,        // "Hv00Report"
    Inventory = 4,      // "Hv00Inventory"
};

// Every entry point has this form: main connection, second connection, record, all by
// reference and in this order. Libraries export them by name with C linkage.
using EntryPoint = void (*)(db::Connection& main, db::Connection& second, SystemRecord& rec);

// The library's name ("Hv00Maint") and its file name in the program folder ("Hv00Maint.so":
// the platform's suffix, no "lib" prefix).
QString ModuleLibraryName(ModuleKind kind);
QString ModuleLibraryFileName(ModuleKind kind);

// The folder the libraries are loaded from: the program folder, i.e. the folder of the shared
// library that holds this runner (the programs and the modules lie beside it). Tests may point
// it elsewhere; an empty folder restores the default.
QString ModuleFolder();
void SetModuleFolder(const QString& folder);
// The full path of a module library.
QString ModuleLibraryPath(ModuleKind kind);

// The message of a library that does not load: the system's text + " (Error = " + number +
// ") Please contact support.".
QString LoadFailureText(const QString& systemText, int errorNumber);
// The message of a missing entry point.
QString MissingEntryPointText(const QString& entryName);

struct ModuleManifest;
// The manifest of a module library (loading the library if need be). Fails with the load-failure
// message when the library does not load, exports no manifest, or was built for another
// interface version than this program's (the reason stands where the system's text would). The
// manifest stays valid for the rest of the run, as the library stays loaded.
ResultOf<const ModuleManifest*> LoadModuleManifest(ModuleKind kind);

// Runs the entry point. False (after an error box) when the library does not load, is refused by
// LoadModuleManifest, or has no such entry point (none exported, or none in its manifest); the caller then goes on as after a completed call. True once the entry point has
// returned. Libraries stay loaded for the rest of the run (unloading code that made Qt objects is
// not safe), but a module keeps no state from one call to the next: every entry point builds its
// window afresh and frees it before it returns.
bool RunModule(ModuleKind kind, const QString& entryName, db::Connection& main, db::Connection& second,
               SystemRecord& rec);

} // namespace hv::modules
