/*
 * Wires the main window's module menu items and tool-bar buttons to a fixed command table. Each
 * command runs in stages: a guard on the open bill, a key written into the session record's
 * ScreenKey1, the module call, and then the reload the command names. The constructor fills the
 * hooks with lambdas over the window and the session, then connects every named QAction it finds
 * to run; trigger takes the same path when given a control name. Every hook is tested before it is
 * called, so the window or a test may clear or replace any of them. RefreshFiles and
 * RefreshLookups reload the window's data sets only through the reopen hooks.
 */
#include "ModuleCommands.h"

#include "BillController.h"
#include "BillNotebook.h"
#include "MainSession.h"
#include "PathRows.h"
#include "StatusPanel.h"
#include "TFormAbout.h"
#include "TFormLading.h"

#include <QAction>
#include <QApplication>

namespace hv::mainprog {

using modules::ModuleKind;

const QList<ModuleCommands::Command>& ModuleCommands::Commands()
{
    // A function-local static, built once on first use and kept until the program ends; the
    // constructor's connections capture references to its entries, and those stay valid for this
    // reason. An entry lists several controls when a menu item and a tool-bar button share one
    // command, e.g. Origins1 and SBOrigins both run "OriginsScreen".
    static const QList<Command> commands = {
        {{"Import1", "SBImport"}, "Import1Click", ModuleKind::ImportExport, "ImportMenu", Before::SaveAndCloseBill,
         Key::Unchanged, After::RefreshFiles},
        {{"ImportOrders1", "SBImportOrders"}, "SBImportOrdersClick", ModuleKind::ImportExport, "ImportOrdersMenu",
         Before::SaveAndCloseBill, Key::Unchanged, After::RefreshFiles},
        {{"ExportFreightforAccrual1"}, "ExportFreightforAccrual1Click", ModuleKind::ImportExport, "ExportFreightMenu",
         Before::SaveAndCloseBill, Key::Unchanged, After::RefreshFiles},
        {{"Defaults1", "SBDefaults"}, "Defaults1Click", ModuleKind::Maintenance, "DefaultsMenu", Before::Nothing, Key::Unchanged,
         After::Defaults},
        {{"Origins1", "SBOrigins"}, "Origins1Click", ModuleKind::Maintenance, "OriginsScreen", Before::Nothing, Key::BillOrigin,
         After::Origins},
        {{"Carriers1", "SBCarriers"}, "Carriers1Click", ModuleKind::Maintenance, "CarriersScreen", Before::Nothing,
         Key::BillCarrier, After::Carriers},
        {{"Consignees1", "SBCons"}, "Consignees1Click", ModuleKind::Maintenance, "ConsScreen", Before::Nothing,
         Key::BillConsignee, After::Consignees},
        {{"CarrierDescriptions1", "CarrierLTLClass1", "CarrierLTLNMFC1", "CarrierTypeCodes1"}, "LookUpMaintClick",
         ModuleKind::Maintenance, "LookUpMaintScreen", Before::Nothing, Key::MenuItemName, After::Lookups},
        {{"Security1"}, "Security1Click", ModuleKind::Maintenance, "SecurityScreen", Before::Nothing, Key::Unchanged, After::Nothing},
        {{"ChangePassword1"}, "ChangePassword1Click", ModuleKind::Maintenance, "PasswordScreen", Before::Nothing, Key::Unchanged,
         After::Nothing},
        {{"Preferences1"}, "Preferences1Click", ModuleKind::Maintenance, "PreferencesScreen", Before::Nothing, Key::Unchanged,
         After::Preferences},
        {{"CheckForUpdates1"}, "CheckForUpdates1Click", ModuleKind::Maintenance, "CheckForUpdatesScreen", Before::Nothing,
         Key::ProgramVersion, After::Nothing},
        {{"PredefinedCarrierInformation1", "SBCarInfoPD"}, "SBCarInfoPDClick", ModuleKind::Maintenance,
         "PredefinedCarrierInfoScreen", Before::Nothing, Key::Empty, After::RefreshFiles},
        {{"Reports1", "SBReports"}, "SBReportsClick", ModuleKind::Reports, "ReportMenu", Before::Nothing, Key::Unchanged,
         After::Nothing},
        {{"Inventory1", "SBInventory"}, "SBInventoryClick", ModuleKind::Inventory, "InventoryList", Before::SaveBill,
         Key::Unchanged, After::Inventory},
    };
    return commands;
}

ModuleCommands::ModuleCommands(TFormLading* window)
    : QObject(window), window_(window), session_(window->session())
{
    setObjectName(QStringLiteral("ModuleCommands"));
    hooks_.run = [this](ModuleKind kind, const QString& entry) {
        // The session's record is passed here too, so the module reads the ScreenKey1 that run has
        // just written.
        return modules::RunModule(kind, entry, session_.main, session_.second, session_.rec);
    };
    hooks_.showAbout = [this] { ShowAboutForm(session_.rec, window_); };
    hooks_.rebuildRecentMenu = [this] { window_->GetLastBOLs(); };
    // The open bill as the window's bill commands keep it.
    hooks_.billOpen = [this] { return window_->bills().isOpen(); };
    hooks_.billChanged = [this] { return window_->bills().isChanged(); };
    hooks_.saveBill = [this] { window_->BtnBillPostClick(); };
    hooks_.closeBill = [this] { window_->BtnBillCloseClick(); };
    hooks_.billValue = [this](const QString& column) { return window_->bills().value(column).toString(); };
    // Only a first recent entry whose index is 0 is opened; an empty list, or a first entry with
    // another index, leaves the window as it is.
    hooks_.openNewestRecentBill = [this] {
        const auto items = window_->bills().recentItems();
        if (!items.isEmpty() && items.first().index == 0)
            window_->LastBOLsClick(items.first().number);
    };
    // The bill pages read the origin, consignee and carrier look-ups together.
    const auto lookups = [this] {
        if (BillNotebook* book = window_->notebook())
            book->refreshLookupLists();
    };
    // A renamed origin, carrier or consignee shows on the open bill at once: its numbers are read
    // again from the database, keeping the user's unsaved edits of every other field.
    hooks_.reloadBillKeys = [this] {
        BillController& bills = window_->bills();
        // Nothing is redrawn when no bill is open or when reloadPartyNumbers reports false, so the
        // pages keep what they already show.
        if (!bills.isOpen() || !bills.reloadPartyNumbers())
            return;
        if (BillNotebook* book = window_->notebook())
            book->refreshFields();
    };
    // The three hooks share one lambda because the bill pages rebuild all three look-up lists in
    // one call; a single RefreshFiles therefore calls refreshLookupLists three times. Without a
    // notebook the lambda does nothing.
    hooks_.reopenOrigins = lookups;
    hooks_.reopenCarriers = lookups;
    hooks_.reopenCons = lookups;

    // Only controls that exist and are QActions get connected; a name with no control, or a
    // control of another type, is skipped without notice. The lambda captures c by reference into
    // the static table and the name by value, so Key::MenuItemName receives the name of the
    // control that was clicked.
    for (const Command& c : Commands()) {
        for (const QString& name : c.controls) {
            if (auto* a = qobject_cast<QAction*>(window->control(name)))
                connect(a, &QAction::triggered, this, [this, &c, name] { run(c, name); });
        }
    }
    // RefreshFiles1 and About1 are not in the table, so they skip the before, key and after
    // stages.
    if (auto* a = qobject_cast<QAction*>(window->control(QStringLiteral("RefreshFiles1"))))
        connect(a, &QAction::triggered, this, &ModuleCommands::RefreshFiles);
    if (auto* a = qobject_cast<QAction*>(window->control(QStringLiteral("About1"))))
        connect(a, &QAction::triggered, this, &ModuleCommands::About1Click);
}

ModuleCommands* ModuleCommands::of(QObject* window)
{
    // Searches direct children only, by object name; a null window, or a window without such a
    // child, gives null.
    return window ? window->findChild<ModuleCommands*>(QStringLiteral("ModuleCommands"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool ModuleCommands::trigger(const QString& controlName)
{
    // The first command whose list holds the name wins, and the match is exact. For example,
    // "CarrierLTLClass1" runs LookUpMaintScreen with ScreenKey1 set to "CarrierLTLClass1".
    for (const Command& c : Commands()) {
        if (c.controls.contains(controlName)) {
            run(c, controlName);
            return true;
        }
    }
    return false;
}

bool ModuleCommands::billOpen() const
{
    // Without the hook, the session's own billOpen flag answers.
    return hooks_.billOpen ? hooks_.billOpen() : session_.billOpen;
}

bool ModuleCommands::billChanged() const
{
    // Without the hook, a bill counts as unchanged, so SaveAndCloseBill skips the save and goes
    // straight to the close.
    return hooks_.billChanged && hooks_.billChanged();
}

QString ModuleCommands::billKey(const char* column) const
{
    if (!billOpen() || !hooks_.billValue)
        return {};
    // Gives an empty key when no bill is open or no value hook is set; otherwise it gives the
    // column's text cut to its first 30 characters.
    return hooks_.billValue(QLatin1String(column)).left(30);
}

void ModuleCommands::run(const Command& c, const QString& controlName)
{
    // Before the call. A save that failed (the bill still has its changes) or a close that was
    // refused (the bill is still open) stops the command: the save has shown why, and the module
    // never runs beside a bill it was meant to find saved or closed.
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::SaveAndCloseBill:
        // Each test asks the hooks again, because the save and close hooks change their answers in
        // between.
        if (billOpen() && billChanged() && hooks_.saveBill)
            hooks_.saveBill();
        // For example, a save that fails leaves the bill changed, so the command stops here and
        // never reaches the close.
        if (billOpen() && billChanged())
            return;
        if (billOpen() && hooks_.closeBill)
            hooks_.closeBill();
        if (billOpen())
            return;
        break;
    case Before::SaveBill:
        // The save hook runs whenever a bill is open, changed or not. The command stops only if
        // changes remain, and the bill stays open while the module runs.
        if (billOpen() && hooks_.saveBill)
            hooks_.saveBill();
        if (billOpen() && billChanged())
            return;
        break;
    }
    // A reference into the session record, which is the same record the run hook hands to the
    // module.
    SystemRecord& rec = session_.rec;
    switch (c.key) {
    case Key::Unchanged: break;
    // Each bill key is empty when no bill is open.
    case Key::BillOrigin: rec.ScreenKey1 = billKey("LaOrNo"); break;
    case Key::BillCarrier: rec.ScreenKey1 = billKey("LaCaNo"); break;
    case Key::BillConsignee: rec.ScreenKey1 = billKey("LaCoNo"); break;
    case Key::MenuItemName: rec.ScreenKey1 = controlName; break;
    case Key::ProgramVersion: rec.ScreenKey1 = QString::fromLatin1(kProgramVersion); break;
    case Key::Empty: rec.ScreenKey1 = QString(); break;
    }

    // The call. When the library or the entry point cannot be loaded the runner has said so; the
    // window goes on as after a completed call.
    if (hooks_.run)
        hooks_.run(c.kind, QLatin1String(c.entry));

    // After the call: hints show in the message panel again, then the reloads.
    if (ui::StatusPanel* panel = window_->statusPanel())
        panel->setFollowHints(true);
    // The busy cursor covers the reloads until run returns, unless the Inventory case releases it
    // early.
    ui::BusyCursor busy;
    // Skips hooks that are not set.
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    switch (c.after) {
    case After::Nothing:
        break;
    case After::RefreshFiles:
        RefreshFiles();
        break;
    case After::Defaults:
        call(hooks_.reopenDefaults);
        // The setting is read only while the main connection is open, and a setting that returns
        // no value keeps the old palletLabelOrder.
        if (session_.main.isOpen()) {
            if (const auto order = SystemSetting(session_.main, QStringLiteral("PALLETLABELORDER"), false))
                session_.palletLabelOrder = *order;
        }
        break;
    case After::Origins:
        // The look-ups are rebuilt before the open bill's key numbers are re-read.
        call(hooks_.reopenOrigins);
        call(hooks_.reloadBillKeys);
        break;
    case After::Carriers:
        call(hooks_.reopenCarriers);
        call(hooks_.reloadBillKeys);
        break;
    case After::Consignees:
        call(hooks_.reopenCons);
        call(hooks_.reloadBillKeys);
        break;
    case After::Lookups:
        // Rebuilds only the look-up tables and the pick list, not the origin, carrier or consignee
        // data sets.
        RefreshLookups();
        break;
    case After::Preferences:
        // The record came back with the stored recent-bill list.
        call(hooks_.rebuildRecentMenu);
        break;
    case After::Inventory:
        // The cursor is released before these reloads. They run only while a bill is open, and the
        // recent menu is rebuilt before the newest recent bill is opened.
        busy.release();
        if (billOpen()) {
            RefreshFiles();
            call(hooks_.rebuildRecentMenu);
            call(hooks_.openNewestRecentBill);
        }
        break;
    }
}

void ModuleCommands::RefreshFiles()
{
    ui::BusyCursor busy;
    // Carriers, consignees and defaults are reopened first, then the look-up tables and the pick
    // list, and origins last; each hook that is not set is skipped.
    for (const auto* f : {&hooks_.reopenCarriers, &hooks_.reopenCons, &hooks_.reopenDefaults})
        if (*f)
            (*f)();
    RefreshLookups();
    if (hooks_.reopenOrigins)
        hooks_.reopenOrigins();
}

void ModuleCommands::RefreshLookups()
{
    // The constructor sets neither of these hooks, so this does nothing until the window or a test
    // assigns them.
    if (hooks_.reopenLookups)
        hooks_.reopenLookups();
    if (hooks_.refreshCarInfoPDPick)
        hooks_.refreshCarInfoPDPick();
}

void ModuleCommands::About1Click()
{
    // By default the constructor points this hook at ShowAboutForm, which shows the window
    // modally.
    if (hooks_.showAbout)
        hooks_.showAbout();
}

} // namespace hv::mainprog
