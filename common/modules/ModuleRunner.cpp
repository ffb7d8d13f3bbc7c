/*
 * Finds and runs module entry points: each module kind maps to a shared library file in one
 * folder, that file is loaded by its full path, the entry point is looked up by name, and it is
 * called on the caller's connections and record. Load and lookup failures are shown to the user
 * and make RunModule return false. The folder is the one holding this code's own binary unless
 * SetModuleFolder has set another.
 */
#include "ModuleRunner.h"
#include "Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cerrno>
#include <dlfcn.h>

namespace hv::modules {

namespace {

QString g_folder;   // set by tests; empty: the default

QString libraryFolder()
{
    // dladdr names the loaded file that contains ModuleLibraryName, i.e. this code's own binary;
    // when it fails the application's folder is used.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleLibraryName), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString ModuleLibraryName(ModuleKind kind)
{
    switch (kind) {
    case ModuleKind::ImportExport: return QStringLiteral("Hv00Import");
    case ModuleKind::Maintenance: return QStringLiteral("Hv00Maint");
    case ModuleKind::Reports: return QStringLiteral("Hv00Report");
    case ModuleKind::Inventory: return QStringLiteral("Hv00Inventory");
    }
    return {};
}

QString ModuleLibraryFileName(ModuleKind kind)
{
    return ModuleLibraryName(kind) + QStringLiteral(".so");
}

QString ModuleFolder()
{
    // An empty setting means the default, so SetModuleFolder with empty text restores it.
    return g_folder.isEmpty() ? libraryFolder() : g_folder;
}

void SetModuleFolder(const QString& folder)
{
    g_folder = folder;
}

QString ModuleLibraryPath(ModuleKind kind)
{
    return QDir(ModuleFolder()).absoluteFilePath(ModuleLibraryFileName(kind));
}

QString LoadFailureText(const QString& systemText, int errorNumber)
{
    return systemText + QStringLiteral(" (Error = ") + QString::number(errorNumber) + QStringLiteral(") Please contact support.");
}

QString MissingEntryPointText(const QString& entryName)
{
    return QStringLiteral("Unable to load DLL. (Cannot get procedure address for ") + entryName
        + QStringLiteral(") Please contact support.");
}

bool RunModule(ModuleKind kind, const QString& entryName, db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    // Only the first 100 characters of the name are looked up.
    const QString name = entryName.left(100);
    // Always the full path: never a plain name that the loader's search path could resolve to
    // some other file.
    QLibrary library(ModuleLibraryPath(kind));
    // The library stays mapped even if unload is asked for, so its code stays in place during and
    // after the entry's run.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    // Cleared first and read straight after the failed load, before errorString or anything else
    // can change it.
    errno = 0;
    if (!library.load()) {
        const int number = errno;
        showError(LoadFailureText(library.errorString(), number));
        return false;
    }
    // The name is converted to Latin-1 for the lookup, so characters outside Latin-1 cannot match.
    const auto entry = reinterpret_cast<EntryPoint>(library.resolve(name.toLatin1().constData()));
    if (!entry) {
        showError(MissingEntryPointText(name));
        return false;
    }
    entry(main, second, rec);
    return true;
}

} // namespace hv::modules
