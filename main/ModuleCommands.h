#pragma once
// The main window's module commands: every menu item and tool-bar button that runs a module
// library's entry point, with what the window does before the call (save or close the open bill,
// put a key into SystemRecord.ScreenKey1) and what it reloads afterwards; the two reload routines
// RefreshFiles and RefreshLookups; and Help, "About".
//
// The open bill and the window's data sets belong to the bill controller and the bill pages; the
// commands reach them only through the hooks below. The constructor points them at the window's
// bill commands (TFormLading::bills(), BtnBillPostClick, BtnBillCloseClick, the bill pages'
// look-up lists, LastBOLsClick); tests and the window may replace any of them. A hook that is
// not set does nothing (billOpen then falls back to MainSession::billOpen). A command that saves
// or closes the bill first stops when the bill is still changed after the save or still open
// after the close. reloadBillKeys reads
// the open bill's origin, consignee, carrier and remit-to numbers again, keeping the user's
// unsaved edits of the other fields, so that a key renamed by the origins, carriers or
// consignees screen shows at once.
#include "ModuleRunner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace hv::mainprog {

class TFormLading;
struct MainSession;

struct ModuleCommandHooks {
    // ---- the open bill ----
    std::function<bool()> billOpen;             // a bill is open (the bill page is showing)
    std::function<bool()> billChanged;          // it has unsaved changes (the save button is enabled)
    std::function<void()> saveBill;             // save it as the save button does
    std::function<void()> closeBill;            // close it as the close button does
    std::function<QString(const QString& column)> billValue;   // a column of the open bill (LaOrNo, ...)
    // Re-read the open bill's origin, carrier and consignee numbers from the database, keeping
    // the user's unsaved edits of its other fields (a renamed key shows at once).
    std::function<void()> reloadBillKeys;
    // Rebuild the recent-bill menu (default: TFormLading::GetLastBOLs) and open its first bill.
    std::function<void()> rebuildRecentMenu;
    std::function<void()> openNewestRecentBill;

    // ---- the window's data sets ----
    std::function<void()> reopenOrigins;        // the origin look-up and the origins table
    std::function<void()> reopenCarriers;       // the carrier look-up
    std::function<void()> reopenCons;           // the consignee look-up
    std::function<void()> reopenDefaults;       // Defaults and the Path table
    std::function<void()> reopenLookups;        // the four look-up tables
    std::function<void()> refreshCarInfoPDPick; // the predefined carrier information pick list

    // ---- the call ----
    // Runs an entry point with the session's main and second connections and its record
    // (default: modules::RunModule). Tests replace it.
    std::function<bool(modules::ModuleKind kind, const QString& entry)> run;
    // The About window (default: ShowAboutForm).
    std::function<void()> showAbout;
};

class ModuleCommands : public QObject {
    Q_OBJECT
public:
    enum class Before { Nothing, SaveAndCloseBill, SaveBill };
    enum class Key { Unchanged, BillOrigin, BillCarrier, BillConsignee, MenuItemName, ProgramVersion, Empty };
    enum class After { Nothing, RefreshFiles, Defaults, Origins, Carriers, Consignees, Lookups, Inventory, Preferences };

    struct Command {
        QStringList controls;        // menu items and tool-bar buttons, by objectName
        const char* handler;
        modules::ModuleKind kind;
        const char* entry;
        Before before;
        Key key;
        After after;
    };
    // Every module command of the main window.
    static const QList<Command>& Commands();

    // Connects the window's commands; lives as the window's child ("ModuleCommands").
    explicit ModuleCommands(TFormLading* window);
    // The commands object of a main window.
    static ModuleCommands* of(QObject* window);

    ModuleCommandHooks& hooks() { return hooks_; }

    // Runs the command of a control as its click does; false for a control without one.
    bool trigger(const QString& controlName);

public slots:
    void RefreshFiles();
    void RefreshLookups();
    void About1Click();

private:
    void run(const Command& c, const QString& controlName);
    QString billKey(const char* column) const;
    bool billOpen() const;
    bool billChanged() const;

    TFormLading* window_;
    MainSession& session_;
    ModuleCommandHooks hooks_;
};

} // namespace hv::mainprog
