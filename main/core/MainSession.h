#pragma once
// What the main window keeps for its whole run, and its start-up and shut-down steps, without
// any window: the window supplies the few things that need one through hooks.
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>
#include <functional>

namespace hv::mainprog {

inline constexpr const char* kProgramVersion = "3.2";

struct MainSession {
    SystemRecord rec;
    db::Connection main{QStringLiteral("ADOConn")};
    db::Connection bill{QStringLiteral("ADOConnLading")};
    db::Connection second{QStringLiteral("ADOConn2")};
    QDate today;
    bool startupDone = false;
    bool billOpen = false;
    bool userRowRead = false;            // a Users row was read: shut-down may write its preferences
    bool security = false;               // DefSecurity
    QString palletLabel = QStringLiteral("0");
    QString palletLabelOrder = QStringLiteral("0");
    QString ladLUSortField = QStringLiteral("LaNo");
    QString ladLULocateNo;
};

struct StartupHooks {
    // Shows the status text (busy: red, hour-glass).
    std::function<void(const QString& text, bool busy)> displayMessage;
    // Gives back the default cursor, keeping the status text: called before every message and
    // question of the start-up (the data-version error, the welcome, the printer set-up).
    std::function<void()> defaultCursor;
    // The log-on window: answers false when the user cancelled; on success fills rec.UserID and
    // rec.Rights.
    std::function<bool(MainSession&)> logon;
    std::function<void(int topic)> showHelp;
    // The printer set-up dialog (start-up setting STARTUP_DEFPRINTER "1").
    std::function<void(MainSession&)> printerSetup;
    // The folder whose old "~Work" files the daily pass removes (the per-user work folder).
    QString workFolder;
};

enum class StartupResult { Ready, Stop };

// Runs the start-up steps once: connections, data version, security, preferences, pallet-label
// settings, the welcome for an empty database, the weekly and daily clean-up, and the printer
// set-up when asked for. Messages go through the message service. Stop: the program ends (the
// window still runs its closing clean-up). A bill table that cannot be read is reported, not
// greeted as an empty database.
StartupResult RunStartup(MainSession& s, const StartupHooks& hooks);

// Writes the user's preference lines (only when a user row was read) and removes the old
// temporary files of the work folder.
void RunShutdown(MainSession& s, const QString& workFolder);

} // namespace hv::mainprog
