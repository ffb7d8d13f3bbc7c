#pragma once
// The one entry contract of every module entry point, and the table of entry points.
#include "ModuleRunner.h"

#include <QDialog>
#include <QStringView>
#include <functional>
#include <memory>
#include <vector>

// Entry points are exported by name with C linkage:
//   HV_MODULE_ENTRY(OriginsScreen) { ... }
#define HV_MODULE_ENTRY(name)                                                                                  \
    extern "C" __attribute__((visibility("default"))) void name(hv::db::Connection& main,                     \
                                                                 hv::db::Connection& second, hv::SystemRecord& rec)

namespace hv::modules {

struct ModuleEntryInfo {
    ModuleKind kind;
    const char* name;
    bool copiesBack;   // the caller's record receives the module's copy when the window has closed
};

// Every entry point of the four module libraries, in the order of their libraries.
const std::vector<ModuleEntryInfo>& ModuleEntries();
// The entry of that name (compared with case), or nullptr.
const ModuleEntryInfo* FindModuleEntry(const QString& name);

// Makes the module's window for one call, on the caller's connections and the module's own copy
// of the record (which the window may read and change).
using ScreenFactory =
    std::function<std::unique_ptr<QDialog>(db::Connection& main, db::Connection& second, SystemRecord& moduleRec)>;

// The entry contract, for every entry point:
//  1. the caller's record is copied into the module's own copy;
//  2. help is pointed at the program folder's help pages (and pointed back afterwards);
//  3. when either connection is closed it returns at once: nothing is shown or copied back;
//  4. an open transaction is rolled back on the main and on the second connection;
//  5. the window is made and shown modally on the caller's connections;
//  6. when it has closed, the entry points whose table row says so copy the module's record back
//     into the caller's record; then the window is freed.
void RunEntryPoint(const QString& entryName, db::Connection& main, db::Connection& second, SystemRecord& rec,
                   const ScreenFactory& makeScreen);

} // namespace hv::modules
