/*
 * Finds, loads and calls module libraries. ModuleLibraryPath joins the module folder (the test
 * override, or else the folder of the binary holding this code) with the kind's file name.
 * openModule loads that exact path, keeps it loaded, and accepts it only when it exports a
 * manifest of this program's interface version. RunModule then checks the requested name against
 * the manifest before resolving the exported symbol and calling it, and shows an error box on any
 * failure.
 */
#include "ModuleRunner.h"
#include "Messages.h"
#include "ModuleEntry.h"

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
    // dladdr on a function defined here yields the file of the shared object that contains it.
    // When that fails or gives no file name, the application's folder is used.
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
    // A kind outside the enum gives an empty name, and so the file name ".so".
    return {};
}

QString ModuleLibraryFileName(ModuleKind kind)
{
    return ModuleLibraryName(kind) + QStringLiteral(".so");
}

QString ModuleFolder()
{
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

namespace {

using ManifestResult = ResultOf<const ModuleManifest*>;

// A library that loads but that this program cannot use.
ManifestResult refused(const QLibrary& library, const QString& reason)
{
    const QString text = QStringLiteral("Cannot load library %1: %2").arg(library.fileName(), reason);
    // Error number 0, because the system reported no error. The reason is passed on as the
    // result's second text as well.
    return ManifestResult::failure(LoadFailureText(text, 0), reason);
}

// Loads the library of a kind by its full path, never by a plain name that the loader's search
// path could resolve to some other file (libraries stay loaded), and checks its manifest.
ManifestResult openModule(ModuleKind kind, QLibrary& library)
{
    library.setFileName(ModuleLibraryPath(kind));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    // Cleared so that a nonzero value after a failed load comes from that load. It is read at
    // once, before other calls can change it.
    errno = 0;
    if (!library.load()) {
        const int number = errno;
        return ManifestResult::failure(LoadFailureText(library.errorString(), number), library.errorString());
    }
    const auto manifest = reinterpret_cast<ManifestFunction>(library.resolve(kManifestSymbol));
    // A library without the manifest symbol is refused rather than called.
    const ModuleManifest* m = manifest ? manifest() : nullptr;
    if (!m)
        return refused(library, QStringLiteral("it is not a module library of this program (it has no manifest)"));
    // The version must match exactly; older and newer libraries are both refused.
    if (m->interfaceVersion != kModuleInterfaceVersion)
        return refused(library, QStringLiteral("it was built for module interface version %1, this program needs version %2")
                                    .arg(m->interfaceVersion)
                                    .arg(kModuleInterfaceVersion));
    return ManifestResult::success(m);
}

} // namespace

ManifestResult LoadModuleManifest(ModuleKind kind)
{
    // The returned manifest points into the library, which stays loaded after this QLibrary object
    // is gone.
    QLibrary library;
    return openModule(kind, library);
}

bool RunModule(ModuleKind kind, const QString& entryName, db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    // The name is cut to 100 characters both for the lookup and for the error message.
    const QString name = entryName.left(100);
    QLibrary library;
    const ManifestResult manifest = openModule(kind, library);
    if (!manifest) {
        showError(manifest.message);
        return false;
    }
    // Only what the manifest lists is an entry point.
    const auto entry = manifest.value->find(name) ? reinterpret_cast<EntryPoint>(library.resolve(name.toLatin1().constData()))
                                                  : nullptr;
    if (!entry) {
        showError(MissingEntryPointText(name));
        return false;
    }
    // True as soon as the call returns, whatever happened in the window.
    entry(main, second, rec);
    return true;
}

} // namespace hv::modules
