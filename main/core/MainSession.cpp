#include "MainSession.h"
#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "Housekeeping.h"
#include "Messages.h"
#include "PathRows.h"
#include "UserLines.h"

namespace hv::mainprog {

namespace {

void say(const StartupHooks& h, const QString& text, bool busy)
{
    if (h.displayMessage)
        h.displayMessage(text, busy);
}

// Messages and questions of the start-up are shown with the default cursor, not the busy one.
void defaultCursor(const StartupHooks& h)
{
    if (h.defaultCursor)
        h.defaultCursor();
}

} // namespace

StartupResult RunStartup(MainSession& s, const StartupHooks& h)
{
    if (!s.today.isValid())
        s.today = QDate::currentDate();
    say(h, QStringLiteral("Connecting to databases ... "), true);
    for (db::Connection* c : {&s.main, &s.bill, &s.second}) {
        ConnectDatabase(s.rec, *c);
        if (!s.rec.Connected)
            return StartupResult::Stop;
    }
    say(h, QStringLiteral("Opening files . . ."), true);
    if (s.rec.DataVersion.str() != QLatin1String(kProgramVersion)) {
        defaultCursor(h);
        showError(QStringLiteral("You are attemping to run the Halvern with programs for version 3.2, but the data files are on version %1.")
                      .arg(s.rec.DataVersion.str()));
        return StartupResult::Stop;
    }
    // With the bill list's indexes all there, this reads the catalogue and locks nothing. A
    // database made before they were described (or one whose build was stopped) gets them here,
    // built while the other workstations go on writing (seconds for a million bills), and
    // the status says so while it is built. A start that may not build one (a log-on without the
    // rights of the table's owner on the server, a database the workstation may only read)
    // neither tries nor announces it; one that cannot be made now (a long transaction of another
    // workstation; on SQLite any write transaction of another program, which the start neither
    // waits for nor announces a build beside) leaves the list working, only slower on long
    // lists, until a later start makes it.
    bool built = false;
    CreateMissingIndexes(s.main, [&](const QString& table, const QStringList& columns) {
        say(h, QStringLiteral("Building the index of the %1 file by %2 . . .").arg(table, columns.value(0)), true);
        built = true;
    });
    if (built)
        say(h, QStringLiteral("Opening files . . ."), true);
    const auto defaults = s.main.query(QStringLiteral("SELECT DefQueryFolder, DefSecurity, DefLastTruncDate FROM Defaults"));
    if (!defaults || defaults->empty()) {
        defaultCursor(h);
        showError(QStringLiteral("The Defaults file could not be read: %1").arg(defaults ? QStringLiteral("it has no row.") : s.main.lastError()));
        return StartupResult::Stop;
    }
    const db::Row d = defaults->first();
    s.rec.ReportFolder = ResolveReportFolder(d.text(u"DefQueryFolder"), s.rec.ProgramFolder);
    s.security = d.flag(u"DefSecurity");
    if (s.security) {
        say(h, QStringLiteral("Security . . ."), true);
        if (!h.logon || !h.logon(s))
            return StartupResult::Stop;
    } else {
        s.rec.UserID = QLatin1String(kSystemUser);
        s.rec.Rights = UserRights::all();
    }
    say(h, QStringLiteral("Opening files ..."), true);
    if (const auto user = s.main.query(QStringLiteral("SELECT User_ID, User_Junk03 FROM Users WHERE User_ID = ?"), {s.rec.UserID.str()});
        user && !user->empty()) {
        s.userRowRead = true;
        PreferencesFromLines(LinesOf(user->first().text(u"User_Junk03")), s.rec);
    }
    s.billOpen = false;
    s.palletLabel = SystemSetting(s.main, QStringLiteral("PALLETLABEL"), true, s.rec.ProgramFolder).value_or(QStringLiteral("0"));
    s.palletLabelOrder = SystemSetting(s.main, QStringLiteral("PALLETLABELORDER"), true, s.rec.ProgramFolder).value_or(QStringLiteral("0"));

    // The welcome greets an empty database only: a bill table that cannot be read is reported.
    const auto anyBill = s.main.query(QStringLiteral("SELECT LaNo FROM Lading ORDER BY LaNo LIMIT 1"));
    if (!anyBill) {
        defaultCursor(h);
        showError(QStringLiteral("The Lading file could not be read: %1").arg(s.main.lastError()));
    } else if (anyBill->empty()) {
        defaultCursor(h);
        showInfo(QStringLiteral("Welcome to Halvern (tm)! To begin, please read the help topic \"Getting Started.\"  (It will "
                                "automatically display after this message.)"));
        if (h.showHelp)
            h.showHelp(40);
    }
    // The start's writes (this pass, and the settings rows above and below that are made with
    // their defaults) wait for no other program: what cannot be written now is left for a later
    // start, and the defaults serve this run.
    if (WeeklyPassDue(d.dateTime(u"DefLastTruncDate").date(), s.today))
        RunWeeklyPass(s.main, s.today);
    if (!h.workFolder.isEmpty())
        DeleteDailyWorkFiles(QDir(h.workFolder), s.today);

    // Activation steps of the first activation.
    if (SystemSetting(s.main, QStringLiteral("STARTUP_DEFPRINTER"), true, s.rec.ProgramFolder).value_or(QString()) == u"1"
        && h.printerSetup) {
        defaultCursor(h);
        h.printerSetup(s);
    }
    s.startupDone = true;
    say(h, QString(), false);
    return StartupResult::Ready;
}

void RunShutdown(MainSession& s, const QString& workFolder)
{
    if (s.userRowRead && s.main.isOpen()) {
        QStringList lines;
        PreferencesToLines(lines, s.rec);
        s.main.exec(QStringLiteral("UPDATE Users SET User_Junk03 = ? WHERE User_ID = ?"), {TextOfLines(lines), s.rec.UserID.str()});
    }
    if (!workFolder.isEmpty())
        DeleteClosingFiles(QDir(workFolder), s.today.isValid() ? s.today : QDate::currentDate());
}

} // namespace hv::mainprog
