#pragma once
// The one entry contract of every module entry point, and the manifest through which a module
// library declares its entry points.
//
// A library lists its entry points once, as manifest lines (name, form, copy-back, caption, help
// topic), and HV_MODULE_MANIFEST turns that list into the manifest the runner reads and into one
// exported C function per line, named exactly as the entry point:
//
//   #define HV_MAINT_LINES(LINE) LINE(OriginsScreen, hv::maint::TFormOrigins, No, "Origins", 65) ...
//   HV_MODULE_MANIFEST(HV_MAINT_LINES)
//
// A new screen is one line plus its form. An entry point without a line is not exported, so the
// runner reports it as missing.
#include "ModuleRunner.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace hv::modules {

// The version of what crosses the library boundary: the manifest's layout, the entry point's
// signature, SystemRecord and the connection class. The runner refuses a library of another
// version; raise it whenever one of them changes.
inline constexpr int kModuleInterfaceVersion = 2;

// The name under which every module library exports its manifest (a C function answering it).
inline constexpr char kManifestSymbol[] = "HvModuleManifest";

// Whether the caller's record receives the module's copy when the window has closed.
enum class CopyBack : bool { No = false, Yes = true };

// Makes the module's window for one call, on the caller's connections and the module's own copy
// of the record (which the window may read and change).
using ScreenFactory =
    std::function<std::unique_ptr<QDialog>(db::Connection& main, db::Connection& second, SystemRecord& moduleRec)>;
using ScreenMaker = std::unique_ptr<QDialog> (*)(db::Connection& main, db::Connection& second, SystemRecord& moduleRec);

// One entry point of a library.
struct ManifestLine {
    const char* name;          // the exported entry point ("OriginsScreen")
    ScreenMaker makeScreen;    // its window
    CopyBack copyBack;
    const char* caption;       // the window's caption
    int helpTopic;             // the topic its Help command opens
};

// What a library exports under kManifestSymbol.
struct ModuleManifest {
    int interfaceVersion;
    const ManifestLine* lines;
    int count;

    // The line of that entry point (names compare with case), or nullptr.
    const ManifestLine* find(const QString& entryName) const;
};
using ManifestFunction = const ModuleManifest* (*)();

// The factory of a manifest line: the form made on the call's connections and record.
template <class Form>
std::unique_ptr<QDialog> makeScreen(db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    return std::make_unique<Form>(main, second, rec);
}

// The entry contract, for every entry point:
//  1. the caller's record is copied into the module's own copy;
//  2. help is pointed at the program folder's help pages (and pointed back afterwards);
//  3. when either connection is closed it returns at once: nothing is shown or copied back;
//  4. an open transaction is rolled back on the main and on the second connection;
//  5. the window is made and shown modally on the caller's connections;
//  6. when it has closed and `copyBack` says so, the module's record is copied back into the
//     caller's record; then the window is freed.
// Screens that a module runs inside its own call (not through the runner) use this one with
// their flag; exported entry points use the one below with their manifest line.
void RunEntryPoint(CopyBack copyBack, db::Connection& main, db::Connection& second, SystemRecord& rec,
                   const ScreenFactory& makeScreen);
// The same for a manifest line: its form, its copy-back flag, and its caption and help topic
// given to the window (a screen whose caption depends on the call sets it on first activation).
void RunEntryPoint(const ManifestLine& line, db::Connection& main, db::Connection& second, SystemRecord& rec);

} // namespace hv::modules

#define HV_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// What HV_MODULE_MANIFEST makes of each line LINE(name, form, copyBack, caption, helpTopic).
#define HV_MODULE_LINE_INDEX_(name, form, copyBack, caption, helpTopic) hvManifestLine_##name,
#define HV_MODULE_LINE_(name, form, copyBack, caption, helpTopic)                                             \
    {#name, &::hv::modules::makeScreen<form>, ::hv::modules::CopyBack::copyBack, caption, helpTopic},
#define HV_MODULE_LINE_EXPORT_(name, form, copyBack, caption, helpTopic)                                      \
    HV_MODULE_EXPORT void name(::hv::db::Connection& main, ::hv::db::Connection& second, ::hv::SystemRecord& rec)  \
    {                                                                                                         \
        ::hv::modules::RunEntryPoint(hvManifestLines[hvManifestLine_##name], main, second, rec);              \
    }

// The library's manifest and its exported entry points, from the list LINES(LINE) of its lines.
// Used once per library, at file scope.
#define HV_MODULE_MANIFEST(LINES)                                                                             \
    namespace {                                                                                               \
    enum : int { LINES(HV_MODULE_LINE_INDEX_) hvManifestLineCount };                                          \
    const ::hv::modules::ManifestLine hvManifestLines[] = {LINES(HV_MODULE_LINE_)};                           \
    const ::hv::modules::ModuleManifest hvManifest{::hv::modules::kModuleInterfaceVersion, hvManifestLines,   \
                                                   hvManifestLineCount};                                      \
    }                                                                                                         \
    HV_MODULE_EXPORT const ::hv::modules::ModuleManifest* HvModuleManifest() { return &hvManifest; }          \
    LINES(HV_MODULE_LINE_EXPORT_)
