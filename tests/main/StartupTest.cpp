#include "DbTest.h"
#include "MainSession.h"
#include "PathRows.h"
#include "PlainUser.h"
#include "SchemaSupport.h"
#include "ServerRole.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"
#include "Workstations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using namespace hv;
using namespace hv::mainprog;

namespace {

class StartupTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))}));
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefSecurity) VALUES (?, ?, ?)"),
                                {QStringLiteral("0614141"), 1, false}));
        SystemRecord prefs;
        prefs.ReportZoom = 2;
        prefs.RecentBOLs[0] = QStringLiteral("00000000000000017");
        QStringList lines;
        PreferencesToLines(lines, prefs);
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk03) VALUES (?, ?)"), {QStringLiteral("$SYS"), TextOfLines(lines)}));
        session.rec.ProgramFolder = database().writeSettingsFile();
        session.today = QDate(2026, 12, 12);
        hooks.showHelp = [this](int topic) { events << QStringLiteral("help %1").arg(topic); };
        hooks.logon = [this](MainSession&) { events << QStringLiteral("logon"); return logonAnswer; };
        hooks.printerSetup = [this](MainSession&) { events << QStringLiteral("printer"); };
    }
    void TearDown() override
    {
        QDir::setCurrent(savedFolder);
        hvtest::DbTest::TearDown();
    }
    QString savedFolder = QDir::currentPath();
    MainSession session;
    StartupHooks hooks;
    QStringList events;
    bool logonAnswer = false;
    hvtest::ScriptedMessages msgs;
};

TEST_P(StartupTest, WrongDataVersionShowsItsMessageAndStops)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Control SET Ctrl_Junk03 = ?"), {ScrambleText(QStringLiteral("3.1"))}));
    EXPECT_EQ(RunStartup(session, hooks), StartupResult::Stop);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral(
                                "You are attemping to run the Halvern with programs for version 3.2, but the data files are on version 3.1.")});
    EXPECT_FALSE(session.startupDone);
}

TEST_P(StartupTest, EmptyDatabaseIsWelcomedWithTheGettingStartedTopic)
{
    EXPECT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.startsWith(QStringLiteral("Welcome to Halvern (tm)!")));
    EXPECT_EQ(events, QStringList{QStringLiteral("help 40")});
    // One bill suppresses both.
    MainSession again;
    again.rec.ProgramFolder = session.rec.ProgramFolder;
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("1")}));
    msgs.clear();
    events.clear();
    EXPECT_EQ(RunStartup(again, hooks), StartupResult::Ready);
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_P(StartupTest, MessagesAndThePrinterQuestionComeWithTheDefaultCursor)
{
    // The cursor as the status panel would show it: busy texts set the hour-glass.
    bool busy = false;
    hooks.displayMessage = [&](const QString&, bool b) { busy = b; };
    hooks.defaultCursor = [&] { busy = false; };
    QStringList seen;
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown& m) { seen << (busy ? QStringLiteral("busy: ") : QString()) + m.text; };
    hooks.printerSetup = [&](MainSession&) { seen << (busy ? QStringLiteral("busy: ") : QString()) + QStringLiteral("printer"); };
    struct Case {
        const char* version;
        bool oneBill;
        bool printerAtStart;
        bool billsUnreadable;
        StartupResult result;
        QStringList seen;   // what was shown, by the start of its text
        bool help;
    };
    const Case cases[] = {
        {"3.1", false, false, false, StartupResult::Stop, {"You are attemping to run the Halvern"}, false},
        {"3.2", false, false, false, StartupResult::Ready, {"Welcome to Halvern (tm)!"}, true},
        {"3.2", true, true, false, StartupResult::Ready, {"printer"}, false},
        {"3.2", false, true, false, StartupResult::Ready, {"Welcome to Halvern (tm)!", "printer"}, true},
        // A bill table that cannot be read is reported, never greeted as an empty database.
        {"3.2", false, false, true, StartupResult::Ready, {"The Lading file could not be read: "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Control SET Ctrl_Junk03 = ?"), {ScrambleText(QString::fromLatin1(c.version))}));
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path")));
        if (c.printerAtStart)
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)"),
                                    {QStringLiteral("$SYS"), QStringLiteral("STARTUP_DEFPRINTER"), QStringLiteral("1")}));
        if (c.billsUnreadable)
            ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE Lading")));
        else if (c.oneBill)
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("1")}));
        else
            ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Lading")));
        MainSession run;
        run.rec.ProgramFolder = session.rec.ProgramFolder;
        run.today = session.today;
        seen.clear();
        events.clear();
        EXPECT_EQ(RunStartup(run, hooks), c.result);
        ASSERT_EQ(seen.size(), c.seen.size()) << qPrintable(seen.join(u'\n'));
        for (qsizetype i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i].startsWith(c.seen[i])) << qPrintable(seen[i]);
        }
        EXPECT_EQ(events.contains(QStringLiteral("help 40")), c.help);
    }
    msgs.onShow = nullptr;
}

TEST_P(StartupTest, SecurityOffGivesTheSystemUserEveryRightAndReadsPreferences)
{
    EXPECT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    EXPECT_EQ(session.rec.UserID.str(), QStringLiteral("$SYS"));
    EXPECT_EQ(session.rec.Rights, UserRights::all());
    EXPECT_EQ(session.rec.ReportZoom, 2);
    EXPECT_EQ(session.rec.RecentBOLs[0].str(), QStringLiteral("00000000000000017"));
    EXPECT_TRUE(session.userRowRead);
    EXPECT_FALSE(events.contains(QStringLiteral("logon")));
    EXPECT_EQ(session.rec.ReportFolder, QDir(session.rec.ProgramFolder).filePath(QStringLiteral("reports")));
    // The pallet-label settings were created with their defaults.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Path WHERE Path_UserID = ?"), {QStringLiteral("$SYS")}).toInt(), 3);
}

TEST_P(StartupTest, CancelledLogOnStops)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefSecurity = ?"), {true}));
    EXPECT_EQ(RunStartup(session, hooks), StartupResult::Stop);
    EXPECT_EQ(events, QStringList{QStringLiteral("logon")});
}

TEST_P(StartupTest, PrinterSetupOpensOnceWhenAskedFor)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)"),
                            {QStringLiteral("$SYS"), QStringLiteral("STARTUP_DEFPRINTER"), QStringLiteral("1")}));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("1")}));
    EXPECT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    EXPECT_EQ(events, QStringList{QStringLiteral("printer")});
}

TEST_P(StartupTest, WeeklyPassRunsAfterSevenDaysOnly)
{
    auto lastRun = [&]() { return hv::db::variantToDateTime(conn().scalar(QStringLiteral("SELECT DefLastTruncDate FROM Defaults"))).date(); };
    const QString stale = QStringLiteral("WORK") + TimeStampText(QDateTime(QDate(2026, 1, 1), QTime(1, 2)));
    ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE ") + stale + QStringLiteral(" (A INT)")));
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefLastTruncDate = ?"), {QDateTime(QDate(2026, 12, 6), QTime(0, 0))}));
    ASSERT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    EXPECT_EQ(lastRun(), QDate(2026, 12, 6));   // six days: not yet
    EXPECT_TRUE(conn().userTables().join(u',').contains(stale, Qt::CaseInsensitive));
    MainSession later;
    later.rec.ProgramFolder = session.rec.ProgramFolder;
    later.today = QDate(2026, 12, 13);
    ASSERT_EQ(RunStartup(later, hooks), StartupResult::Ready);
    EXPECT_EQ(lastRun(), QDate(2026, 12, 13));
    EXPECT_FALSE(conn().userTables().join(u',').contains(stale, Qt::CaseInsensitive));
}

TEST_P(StartupTest, ShutDownWritesFourteenPreferenceLines)
{
    ASSERT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    session.rec.PrintStyle = 1;
    session.rec.RecentBOLs[1] = QStringLiteral("00000000000000024");
    RunShutdown(session, QString());
    const QString text = conn().scalar(QStringLiteral("SELECT User_Junk03 FROM Users WHERE User_ID = ?"), {QStringLiteral("$SYS")}).toString();
    const QStringList lines = LinesOf(text);
    EXPECT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[3], QStringLiteral("1"));
    EXPECT_EQ(lines[5], QStringLiteral("00000000000000024"));
}

TEST_P(StartupTest, ShutDownWithoutAUserRowWritesNothing)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Users")));
    ASSERT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    EXPECT_FALSE(session.userRowRead);
    RunShutdown(session, QString());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 0);
}

// While another workstation holds an open bill, a start-up whose indexes are all there waits for
// nothing, and holds up no third workstation's new bill.
TEST_P(StartupTest, StartUpWithItsIndexesThereWaitsForNoWorkstationAndHoldsUpNone)
{
    // The first start made the settings rows and ran the weekly pass: the next one writes nothing.
    ASSERT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("1")}));
    // The open bill, not committed.
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("2")}));

    const bool server = backend() == hv::db::Backend::PostgreSQL;
    hv::db::ConnectParams quick = database().params();
    quick.lockTimeoutMs = 2000;
    std::atomic<bool> done{false};
    StartupResult result = StartupResult::Stop;
    QStringList said;
    std::thread third;
    bool thirdAdded = false;
    std::thread start([&] {
        MainSession s;
        s.rec.ProgramFolder = session.rec.ProgramFolder;
        s.today = session.today;
        StartupHooks h = hooks;
        h.displayMessage = [&](const QString& text, bool) {
            said << text;
            // A third workstation adds a bill as the start-up opens its files (on the server; on
            // SQLite the open bill holds the whole database).
            if (server && text == u"Opening files . . ." && !third.joinable())
                third = hvtest::onOwnConnection(quick, QStringLiteral("third"), [&](hv::db::Connection& c) {
                    thirdAdded = c.exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("3")});
                });
        };
        result = RunStartup(s, h);
        done = true;
    });
    // Anyone waiting for a lock ends the open bill at once, so that the test fails without hanging
    // for the start-up's lock timeout; so does a start-up that takes ten seconds.
    auto observer = connect(QStringLiteral("observer"));
    bool someoneWaited = false;
    bool billHeldThroughout = true;
    QElapsedTimer watch;
    watch.start();
    while (!done) {
        if (server && hvtest::sessionsWaitingForALock(*observer) > 0)
            someoneWaited = true;
        if ((someoneWaited || watch.elapsed() > 10000) && conn().inTransaction()) {
            billHeldThroughout = false;
            conn().rollback();
        }
        QThread::msleep(5);
    }
    start.join();
    if (third.joinable())
        third.join();
    EXPECT_EQ(result, StartupResult::Ready);
    EXPECT_FALSE(someoneWaited);
    EXPECT_TRUE(billHeldThroughout);
    EXPECT_EQ(thirdAdded, server);
    EXPECT_FALSE(said.join(u'\n').contains(u"Building")) << qPrintable(said.join(u'\n'));
    if (conn().inTransaction())
        ASSERT_TRUE(conn().commit());
}

TEST_P(StartupTest, MissingIndexesAreBuiltSayingSoThenTheFilesAreOpened)
{
    const hv::db::TableDef& lading = *hv::schema::findTable(QStringLiteral("Lading"));
    ASSERT_GE(lading.indexes.size(), 2u);
    const QStringList missing[] = {lading.indexes[1], lading.indexes.back()};
    for (const QStringList& index : missing)
        ASSERT_TRUE(conn().exec(hv::db::Dialect::dropIndexSql(u"Lading", index)));
    QStringList said;
    hooks.displayMessage = [&](const QString& text, bool busy) { said << text + (busy ? QStringLiteral(" (busy)") : QString()); };
    ASSERT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    const qsizetype opening = said.indexOf(QStringLiteral("Opening files . . . (busy)"));
    ASSERT_GE(opening, 0) << qPrintable(said.join(u'\n'));
    EXPECT_EQ(said.mid(opening, 4),
              (QStringList{QStringLiteral("Opening files . . . (busy)"),
                           QStringLiteral("Building the index of the Lading file by %1 . . . (busy)").arg(missing[0].value(0)),
                           QStringLiteral("Building the index of the Lading file by %1 . . . (busy)").arg(missing[1].value(0)),
                           QStringLiteral("Opening files . . . (busy)")}))
        << qPrintable(said.join(u'\n'));
    for (const QStringList& index : missing) {
        const QString sql = backend() == hv::db::Backend::SQLite
            ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
            : QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = lower(?)");
        EXPECT_EQ(conn().scalar(sql, {hv::db::Dialect::indexName(u"Lading", index)}).toInt(), 1);
    }
    // The next start has nothing to build.
    MainSession next;
    next.rec.ProgramFolder = session.rec.ProgramFolder;
    next.today = session.today;
    said.clear();
    ASSERT_EQ(RunStartup(next, hooks), StartupResult::Ready);
    EXPECT_FALSE(said.join(u'\n').contains(u"Building")) << qPrintable(said.join(u'\n'));
}

// A start whose database user may not build the bill list's indexes says nothing of building one
// and starts as ever, the index left to a start that may; a start that may, even without owning
// the table itself, builds it and says so while it does.
TEST_P(StartupTest, OnlyAStartThatMayBuildAMissingIndexSaysItBuildsIt)
{
    const hv::db::TableDef& lading = *hv::schema::findTable(QStringLiteral("Lading"));
    const auto byDate = std::find_if(lading.indexes.begin(), lading.indexes.end(),
                                     [](const QStringList& index) { return index.value(0) == u"LaDate"; });
    ASSERT_NE(byDate, lading.indexes.end());
    const QStringList index = *byDate;
    const QString indexName = hv::db::Dialect::indexName(u"Lading", index);
    const QString building = QStringLiteral("Building the index of the Lading file by LaDate . . .");
    // Where the index stands: "built", "unfinished" (a build that stopped) or "missing".
    const auto state = [&]() -> QString {
        const auto rows = conn().query(conn().dialect().tableIndexesSql(), {QStringLiteral("Lading")});
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        if (rows)
            for (const hv::db::Row r : *rows)
                if (r.text(u"name").compare(indexName, Qt::CaseInsensitive) == 0)
                    return r.flag(u"valid") ? QStringLiteral("built") : QStringLiteral("unfinished");
        return QStringLiteral("missing");
    };
    // The first start made the settings rows and welcomed the empty database; two bills of one
    // date.
    ASSERT_EQ(RunStartup(session, hooks), StartupResult::Ready);
    for (hv::db::Connection* c : {&session.main, &session.bill, &session.second})
        c->close();
    msgs.clear();
    for (const char* no : {"1", "2"})
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate) VALUES (?, ?)"),
                                {QString::fromLatin1(no), QDateTime(QDate(2026, 5, 6), QTime(7, 0))}));

    const bool server = backend() == hv::db::Backend::PostgreSQL;
    // On the server the clerk's log-on, and a group role that may own the bills table.
    std::optional<hvtest::ServerRole> clerk;
    std::optional<hvtest::ServerRole> owners;
    struct Case {
        const char* what;
        hv::db::Backend backend;
        std::function<void()> arrange;
        bool writable;     // SQLite: the database file is writable to the user
        bool unfinished;   // the index left unfinished by a build that stopped
        bool builds;
        // SQLite, a folder the user may not write: another program holds the database open, so its
        // write-ahead log and shared memory files are there, with these permissions.
        std::optional<QFile::Permissions> logFiles = std::nullopt;
        // SQLite: another program holds a write transaction (a bill added, not committed) while
        // the start runs, and ends it once the start is done; a later start then builds.
        bool otherWrites = false;
    };
    const QFile::Permissions everyoneWrites = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
        | QFile::WriteOther;
    const Case cases[] = {
        {"a database file the user may only read", hv::db::Backend::SQLite, [] {}, false, false, false},
        {"a database file the user may write", hv::db::Backend::SQLite, [] {}, true, false, true},
        {"a database file the user may write, while another program writes to it", hv::db::Backend::SQLite, [] {}, true, false, false,
         std::nullopt, true},
        {"a database file and log files the user may write, in a folder the user may not", hv::db::Backend::SQLite, [] {}, true, false,
         true, everyoneWrites},
        {"a database file the user may write, in a folder the user may not, its log files another's", hv::db::Backend::SQLite, [] {}, true,
         false, false, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
        {"a log-on that may change the bills but does not own their table", hv::db::Backend::PostgreSQL, [] {}, false, false, false},
        {"the same, with the index left unfinished by a stopped build", hv::db::Backend::PostgreSQL, [] {}, false, true, false},
        {"a log-on that may create in the schema but does not own the table", hv::db::Backend::PostgreSQL,
         [&] { clerk->run(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1")); }, false, false, false},
        {"a log-on in the role that owns the table, with the index left unfinished", hv::db::Backend::PostgreSQL,
         [&] {
             owners->run(QStringLiteral("ALTER TABLE Lading OWNER TO %1"));
             owners->run(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1"));
             owners->run(QStringLiteral("GRANT %1 TO ") + clerk->name());
         },
         false, true, true},
    };
    for (const Case& c : cases) {
        if (c.backend != backend())
            continue;
        SCOPED_TRACE(c.what);
        [&] {
            if (server) {
                clerk.emplace(conn(), QStringLiteral("hvclerk"), true);
                owners.emplace(conn(), QStringLiteral("hvowners"), false);
                clerk->run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1"));
                clerk->run(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1"));
            }
            // The roles go after the start's connections.
            const auto dropRoles = qScopeGuard([&] {
                clerk.reset();
                owners.reset();
            });
            ASSERT_TRUE(conn().exec(hv::db::Dialect::dropIndexSql(u"Lading", index)));
            if (c.unfinished) {
                // A unique build of the index stopped on the two bills of one date.
                EXPECT_FALSE(conn().exec(QStringLiteral("CREATE UNIQUE INDEX CONCURRENTLY %1 ON Lading (LaDate)").arg(indexName)));
                ASSERT_EQ(state(), QStringLiteral("unfinished"));
            }
            c.arrange();
            MainSession run;
            run.rec.ProgramFolder = database().writeSettingsFile(server ? clerk->name() : QString());
            run.today = session.today;
            QStringList said;
            StartupHooks h = hooks;
            h.displayMessage = [&](const QString& text, bool) { said << text; };
            StartupResult result = StartupResult::Stop;
            if (server) {
                result = RunStartup(run, h);
            } else {
                // The test's last connection to the file closes (the first start's are closed), so
                // that the user's start makes the log files.
                conn().close();
                const QString file = database().params().sqliteFile;
                hv::db::Connection other(QStringLiteral("other program"));
                if (c.logFiles) {
                    ASSERT_TRUE(other.open(database().params())) << qPrintable(other.lastError());
                    for (const char* log : {"-wal", "-shm"})
                        ASSERT_TRUE(QFile::setPermissions(file + QLatin1String(log), *c.logFiles)) << log;
                }
                hvtest::asPlainUserOf(
                    file, c.writable,
                    [&] {
                        // The other program's transaction lasts until the start is done, five
                        // seconds at most (so that a start that waits for it fails, not hangs).
                        std::atomic<int> holding{0};   // 1: holding, -1: could not
                        std::atomic<bool> release{false};
                        std::thread writer;
                        if (c.otherWrites) {
                            writer = hvtest::onOwnConnection(database().params(), QStringLiteral("writing program"), [&](hv::db::Connection& w) {
                                if (!w.begin() || !w.exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("9")})) {
                                    ADD_FAILURE() << qPrintable(w.lastError());
                                    holding = -1;
                                    return;
                                }
                                holding = 1;
                                QElapsedTimer held;
                                held.start();
                                while (!release && held.elapsed() < 5000)
                                    QThread::msleep(5);
                                w.rollback();
                            });
                            while (holding == 0)
                                QThread::msleep(5);
                        }
                        QElapsedTimer clock;
                        clock.start();
                        result = RunStartup(run, h);
                        if (c.otherWrites)
                            EXPECT_LT(clock.elapsed(), 2000) << "the start waited for the other program";
                        release = true;
                        if (writer.joinable())
                            writer.join();
                    },
                    !c.logFiles);
                other.close();
                ASSERT_TRUE(conn().open(database().params())) << qPrintable(conn().lastError());
            }
            EXPECT_EQ(result, StartupResult::Ready);
            EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
            EXPECT_EQ(said.contains(building), c.builds) << qPrintable(said.join(u'\n'));
            EXPECT_EQ(said.filter(QStringLiteral("Building")).size(), c.builds ? 1 : 0) << qPrintable(said.join(u'\n'));
            EXPECT_EQ(state(), c.builds ? QStringLiteral("built") : c.unfinished ? QStringLiteral("unfinished") : QStringLiteral("missing"));
            // The list's statement still runs for that user.
            EXPECT_TRUE(run.main.query(QStringLiteral("SELECT COUNT(*) FROM Lading WHERE LaDate IS NOT NULL"))) << qPrintable(run.main.lastError());
            if (c.otherWrites) {
                // The other program is done: a later start builds the index, saying so.
                MainSession later;
                later.rec.ProgramFolder = run.rec.ProgramFolder;
                later.today = session.today;
                said.clear();
                conn().close();
                hvtest::asPlainUserOf(database().params().sqliteFile, true, [&] { result = RunStartup(later, h); });
                ASSERT_TRUE(conn().open(database().params())) << qPrintable(conn().lastError());
                EXPECT_EQ(result, StartupResult::Ready);
                EXPECT_EQ(said.filter(QStringLiteral("Building")), QStringList{building}) << qPrintable(said.join(u'\n'));
                EXPECT_EQ(state(), QStringLiteral("built"));
                EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Lading")).toInt(), 2) << "the other program's bill is undone";
            }
        }();
        msgs.clear();
    }
}

// Beside another program's write transaction a start waits for nothing: what it would write (the
// settings rows a first start makes, the weekly pass) is left for a later start, the defaults
// serve the run, and nothing is taken as done that was not written. On SQLite the other program
// holds the write lock (BEGIN IMMEDIATE); on the server it holds the rows and tables the start
// would write (the Defaults row, the Path table, a stale work table a report still reads).
TEST_P(StartupTest, AStartBesideAnotherProgramsWriteWaitsForNothingAndALaterStartDoesTheWork)
{
    const bool server = backend() == hv::db::Backend::PostgreSQL;
    const QString stale = QStringLiteral("WORK") + TimeStampText(QDateTime(QDate(2026, 1, 1), QTime(1, 2)));
    const QStringList settings{QStringLiteral("PALLETLABEL"), QStringLiteral("PALLETLABELORDER"), QStringLiteral("STARTUP_DEFPRINTER")};
    const auto lastRun = [&] {
        return hv::db::variantToDateTime(conn().scalar(QStringLiteral("SELECT DefLastTruncDate FROM Defaults"))).date();
    };
    const auto settingRows = [&] {
        return conn().scalar(QStringLiteral("SELECT count(*) FROM Path WHERE Path_UserID = ?"), {QStringLiteral("$SYS")}).toInt();
    };
    const auto staleThere = [&] { return conn().userTables().join(u',').contains(stale, Qt::CaseInsensitive); };
    struct Case {
        const char* what;
        bool passDue;        // the weekly pass is due, a stale work table there
        bool settingsMade;   // the settings rows a first start makes are there
    };
    const Case cases[] = {
        {"the weekly pass due", true, true},
        {"the first start after setup", false, false},
        {"both", true, false},
    };
    const QDate today(2026, 12, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path")));
        for (const QString& key : c.settingsMade ? settings : QStringList()) {
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)"),
                                    {QStringLiteral("$SYS"), key, QStringLiteral("0")}));
        }
        const QDate lastPass = c.passDue ? today.addDays(-9) : today.addDays(-2);
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefLastTruncDate = ?"), {QDateTime(lastPass, QTime(0, 0))}));
        if (c.passDue && !staleThere()) {
            ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE ") + stale + QStringLiteral(" (A INT)")));
        }
        const int rowsBefore = settingRows();

        // The other program: its transaction lasts until the start is done, ten seconds at most, so
        // that a start that waits for it fails rather than hangs.
        ASSERT_TRUE(conn().begin());
        if (server) {
            ASSERT_TRUE(conn().query(QStringLiteral("SELECT DefNo FROM Defaults FOR UPDATE"))) << qPrintable(conn().lastError());
            ASSERT_TRUE(conn().exec(QStringLiteral("LOCK TABLE Path IN SHARE MODE"))) << qPrintable(conn().lastError());
            if (staleThere()) {
                ASSERT_TRUE(conn().query(QStringLiteral("SELECT count(*) FROM ") + stale)) << qPrintable(conn().lastError());
            }
        } else {
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("9")}));
        }
        std::atomic<bool> done{false};
        StartupResult result = StartupResult::Stop;
        QString palletLabel;
        qint64 took = 0;
        std::thread start([&] {
            MainSession s;
            s.rec.ProgramFolder = session.rec.ProgramFolder;
            s.today = today;
            QElapsedTimer clock;
            clock.start();
            result = RunStartup(s, hooks);
            took = clock.elapsed();
            palletLabel = s.palletLabel;
            done = true;
        });
        QElapsedTimer watch;
        watch.start();
        while (!done && watch.elapsed() < 10000)
            QThread::msleep(5);
        conn().rollback();
        start.join();
        EXPECT_EQ(result, StartupResult::Ready);
        EXPECT_LT(took, 3000) << "the start waited for the other program";
        EXPECT_EQ(palletLabel, QStringLiteral("0"));
        // Nothing is written, and nothing is taken as done.
        EXPECT_EQ(settingRows(), rowsBefore);
        EXPECT_EQ(lastRun(), lastPass);
        EXPECT_EQ(staleThere(), c.passDue);

        // The other program is done: the next start does what was left.
        MainSession later;
        later.rec.ProgramFolder = session.rec.ProgramFolder;
        later.today = today;
        ASSERT_EQ(RunStartup(later, hooks), StartupResult::Ready);
        EXPECT_EQ(settingRows(), 3);
        for (const QString& key : settings)
            EXPECT_EQ(SystemSetting(conn(), key, false), std::optional<QString>(QStringLiteral("0"))) << qPrintable(key);
        EXPECT_EQ(lastRun(), c.passDue ? today : lastPass);
        EXPECT_FALSE(staleThere());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Lading")).toInt(), 0) << "the other program's bill is undone";
        msgs.clear();
    }
}

HV_BOTH_BACKENDS(StartupTest);

} // namespace
