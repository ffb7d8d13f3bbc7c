/*
 * Lists the module entry points with the library kind of each and whether it copies the record
 * back, and runs one entry: the window gets its own copy of the caller's record and help is
 * pointed at the program's help folder. On the way out, help is restored and the record is copied
 * back when the entry's row asks for it. EntryScope holds that exit work so it happens on every
 * return path and on exceptions.
 */
#include "ModuleEntry.h"

#include "HelpService.h"

#include <QDir>

namespace hv::modules {

const std::vector<ModuleEntryInfo>& ModuleEntries()
{
    static const std::vector<ModuleEntryInfo> entries = {
        {ModuleKind::ImportExport, "ImportMenu", false},
        {ModuleKind::ImportExport, "ImportOrdersMenu", false},
        {ModuleKind::ImportExport, "ExportFreightMenu", false},
        {ModuleKind::Maintenance, "DefaultsMenu", true},
        {ModuleKind::Maintenance, "OriginsScreen", false},
        {ModuleKind::Maintenance, "CarriersScreen", false},
        {ModuleKind::Maintenance, "ConsScreen", false},
        {ModuleKind::Maintenance, "LookUpMaintScreen", false},
        {ModuleKind::Maintenance, "SecurityScreen", false},
        {ModuleKind::Maintenance, "PasswordScreen", false},
        {ModuleKind::Maintenance, "PreferencesScreen", true},
        {ModuleKind::Maintenance, "CheckForUpdatesScreen", true},
        {ModuleKind::Maintenance, "PredefinedCarrierInfoScreen", true},
        {ModuleKind::Reports, "ReportMenu", false},
        {ModuleKind::Inventory, "InventoryList", true},
    };
    return entries;
}

const ModuleEntryInfo* FindModuleEntry(const QString& name)
{
    // A linear scan over the small table, compared with case.
    for (const ModuleEntryInfo& e : ModuleEntries())
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

namespace {

// Points help back at the caller's folder, and copies the record back, however the window ends.
class EntryScope {
public:
    EntryScope(SystemRecord& callerRec, const SystemRecord& moduleRec, bool copyBack)
        : caller_(callerRec), module_(moduleRec), copyBack_(copyBack),
          savedHelp_(help::HelpService::instance().helpFolder())
    {
    }
    ~EntryScope()
    {
        copyBack();   // also when the window ended by an exception
        help::HelpService::instance().setHelpFolder(savedHelp_);
    }
    void markShown() { shown_ = true; }
    void copyBack()
    {
        // Copies at most once, and only after a window was made, so early returns and the
        // destructor's second call copy nothing.
        if (shown_ && copyBack_ && !copied_)
            caller_ = module_;
        copied_ = true;
    }

private:
    SystemRecord& caller_;
    const SystemRecord& module_;
    bool copyBack_;
    QString savedHelp_;
    bool shown_ = false;
    bool copied_ = false;
};

} // namespace

void RunEntryPoint(const QString& entryName, db::Connection& main, db::Connection& second, SystemRecord& rec,
                   const ScreenFactory& makeScreen)
{
    const ModuleEntryInfo* info = FindModuleEntry(entryName);
    // `own` is declared before `scope`, so it is destroyed after it and is still alive when the
    // scope's destructor copies from it.
    SystemRecord own = rec;
    // A name with no table row still runs, but never copies back.
    EntryScope scope(rec, own, info && info->copiesBack);
    help::HelpService::instance().setHelpFolder(QDir(own.ProgramFolder).filePath(QStringLiteral("help")));
    if (!main.isOpen() || !second.isOpen())
        return;
    main.rollbackIfOpen();
    second.rollbackIfOpen();
    std::unique_ptr<QDialog> screen = makeScreen(main, second, own);
    if (!screen)
        return;
    scope.markShown();
    screen->setWindowModality(Qt::ApplicationModal);
    screen->exec();
    // The record goes back before the window is freed.
    scope.copyBack();
    screen.reset();
}

} // namespace hv::modules
