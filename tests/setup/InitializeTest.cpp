// The initialization: database, tables and minimum data, on both backends.
#include "ConnectionSettings.h"
#include "DatabaseAdmin.h"
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TableDefs.h"
#include "TestSupport.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFile>

using namespace hv;
using namespace hv::setup;
using hvtest::SetupFolder;

namespace {

// Records each status as "<step caption>:<text>" so that a test can compare the whole sequence in
// one check.
struct Recorder final : InitObserver {
    QStringList statuses;
    void status(InitStep step, const QString& text) override { statuses << StepCaption(step) + u':' + text; }
};

class InitTest : public ::testing::TestWithParam<db::Backend> {
protected:
    hvtest::CurrentFolderGuard folderGuard;
    hvtest::ScriptedMessages messages;
    SetupFolder folder{GetParam()};

    // A new Initializer for every call, so no connection is carried from one run to the next.
    InitOutcome run(InitMode mode, const QString& dataFolder, Recorder* recorder = nullptr)
    {
        Initializer init(folder.path(), dataFolder);
        return init.run(mode, recorder);
    }
};

TEST_P(InitTest, CreatesEveryTableAndLoadsTheMinimumData)
{
    Recorder rec;
    // On failure the shown message texts are printed, since they explain why the run stopped.
    ASSERT_EQ(run(InitMode::Recreate, hvtest::programDir(), &rec), InitOutcome::Done) << messages.texts().join(u'\n').toStdString();
    const QString name = folder.databaseName();
    // No database before: straight from looking to creating.
    EXPECT_EQ(rec.statuses, (QStringList{
        QStringLiteral("Delete/Create Database:Locating HalvernConnect.ini"),
        QStringLiteral("Delete/Create Database:Connecting to SQL"),
        QStringLiteral("Delete/Create Database:Looking for ") + name,
        QStringLiteral("Delete/Create Database:Creating ") + name,
        QStringLiteral("Delete/Create Database:") + name + QStringLiteral(" Created"),
        QStringLiteral("Delete/Create Database:Step Complete"),
        QStringLiteral("Create Files:Creating Files"),
        QStringLiteral("Create Files:Step Complete"),
        QStringLiteral("Load Files:Loading Files"),
        QStringLiteral("Load Files:Step Complete")}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Successful. Please close this program. The Halvern is ready to go.")});

    auto c = folder.connect();
    ASSERT_TRUE(c->isOpen()) << c->lastError().toStdString();
    // Every permanent table exists, and each minimum-data table holds exactly as many rows as its
    // record-set file.
    for (const QString& t : schema::permanentTableNames())
        EXPECT_TRUE(TableExists(*c, t)) << t.toStdString();
    for (const QString& t : MinimumDataTables()) {
        const auto file = recordset::readRecordSetFile(MinimumDataFile(hvtest::programDir(), t));
        ASSERT_TRUE(file) << t.toStdString();
        EXPECT_EQ(hvtest::rowCount(*c, t), static_cast<qint64>(file->rows.size())) << t.toStdString();
    }
    // The data version is stored scrambled in Control's Ctrl_Junk03 and must unscramble to "3.2".
    EXPECT_EQ(UnscrambleText(c->scalar(QStringLiteral("SELECT Ctrl_Junk03 FROM Control")).toString()), QStringLiteral("3.2"));

    // The connection routine of every program accepts the new database.
    SystemRecord main;
    main.ProgramFolder = folder.path();
    db::Connection mainConn;
    // Cleared so that the failure output shows only what the connection routine itself reported.
    messages.clear();
    ConnectDatabase(main, mainConn);
    EXPECT_TRUE(main.Connected) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(main.DataVersion.str(), QStringLiteral("3.2"));
}

TEST_P(InitTest, ASecondRunRecreatesTheDatabase)
{
    // One Initializer is used for both runs, so its connection from the first run is still open
    // during the second.
    Initializer init(folder.path(), hvtest::programDir());
    ASSERT_EQ(init.run(InitMode::Recreate), InitOutcome::Done);
    ASSERT_TRUE(init.connection().exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName) VALUES (?, ?)"),
                                       {QStringLiteral("HOME"), QStringLiteral("Old data")}));
    // The window keeps its connection open between runs; the next run must not be blocked by it.
    Recorder rec;
    ASSERT_EQ(init.run(InitMode::Recreate, &rec), InitOutcome::Done) << messages.texts().join(u'\n').toStdString();
    const QString name = folder.databaseName();
    EXPECT_TRUE(rec.statuses.contains(QStringLiteral("Delete/Create Database:Deleting ") + name));
    EXPECT_TRUE(rec.statuses.contains(QStringLiteral("Delete/Create Database:") + name + QStringLiteral(" deleted")));
    auto c = folder.connect();
    // The second run dropped and rebuilt the database: the inserted Origins row is gone, and
    // Control is back to its single minimum row.
    EXPECT_EQ(hvtest::rowCount(*c, QStringLiteral("Origins")), 0);
    EXPECT_EQ(hvtest::rowCount(*c, QStringLiteral("Control")), 1);
}

TEST_P(InitTest, UnattendedNeverDropsAnExistingDatabase)
{
    // Missing: created.
    ASSERT_EQ(run(InitMode::CreateMissingOnly, hvtest::programDir()), InitOutcome::Done);
    {
        auto c = folder.connect();
        ASSERT_TRUE(c->exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {QStringLiteral("KEEP")}));
    }
    // There: left as it is, nothing asked.
    messages.clear();
    Recorder rec;
    EXPECT_EQ(run(InitMode::CreateMissingOnly, hvtest::programDir(), &rec), InitOutcome::AlreadyExists);
    EXPECT_TRUE(messages.shown.empty());
    // An existing database must be neither deleted nor re-created, so no status may mention
    // either.
    for (const QString& s : rec.statuses)
        EXPECT_FALSE(s.contains(QStringLiteral("Deleting")) || s.contains(QStringLiteral("Creating"))) << s.toStdString();
    auto c = folder.connect();
    EXPECT_EQ(hvtest::rowCount(*c, QStringLiteral("Origins")), 1);
}

TEST_P(InitTest, UnattendedReportsAnExistingDatabaseWithoutItsMinimumData)
{
    struct Case {
        const char* what;
        const char* statement;
        const char* missing;
    };
    const Case cases[] = {
        {"no Control row", "DELETE FROM Control", "the Control row with the data version is missing."},
        {"no data version", "UPDATE Control SET Ctrl_Junk03 = NULL", "the Control row with the data version is missing."},
        {"no Defaults row", "DELETE FROM Defaults", "the Defaults row is missing."},
        {"no $SYS", "DELETE FROM Users WHERE User_ID = '$SYS'", "the user \"$SYS\" is missing."},
        {"no $NOUSERID", "DELETE FROM Users WHERE User_ID = '$NOUSERID'", "the user \"$NOUSERID\" is missing."},
        {"no Users table", "DROP TABLE Users", "the user \"$SYS\" is missing."},
    };
    // Every case starts from a complete database, removes one required part, and expects the
    // unattended run to fail with a message naming that part; a dropped Users table is reported as
    // the missing "$SYS" user.
    for (const Case& c : cases) {
        ASSERT_EQ(run(InitMode::Recreate, hvtest::programDir()), InitOutcome::Done) << c.what;
        {
            auto conn = folder.connect();
            ASSERT_TRUE(conn->exec(QString::fromLatin1(c.statement))) << c.what;
        }
        messages.clear();
        EXPECT_EQ(run(InitMode::CreateMissingOnly, hvtest::programDir()), InitOutcome::Failed) << c.what;
        EXPECT_EQ(messages.last(), QStringLiteral("The database \"%1\" exists but is not complete: %2 It was left as it "
                                                  "is; drop it, or create it again with HalvernInitialize.")
                                       .arg(folder.databaseName(), QLatin1String(c.missing)))
            << c.what;
        // Left as it is: the rest of the data is still there.
        auto conn = folder.connect();
        // LookCarType still holds all of its minimum rows, which shows that the failing run
        // neither dropped nor reloaded anything.
        EXPECT_EQ(hvtest::rowCount(*conn, QStringLiteral("LookCarType")),
                  static_cast<qint64>(recordset::readRecordSetFile(MinimumDataFile(hvtest::programDir(), QStringLiteral("LookCarType")))->rows.size()))
            << c.what;
    }
}

TEST_P(InitTest, AMissingUsersFileFailsAfterTheOtherLoads)
{
    QTemporaryDir data;
    // The data folder gets every minimum-data file except Users.
    for (const QString& t : MinimumDataTables()) {
        if (t != u"Users") {
            ASSERT_TRUE(QFile::copy(MinimumDataFile(hvtest::programDir(), t), MinimumDataFile(data.path(), t)));
        }
    }
    EXPECT_EQ(run(InitMode::Recreate, data.path()), InitOutcome::Failed);
    EXPECT_EQ(messages.last(), QStringLiteral("Table \"Users\" load failed."));
    auto c = folder.connect();
    // The Users load fails, but the tables loaded before it keep their rows; nothing already
    // loaded is undone.
    for (const QString& t : MinimumDataTables()) {
        if (t == u"Users") {
            EXPECT_EQ(hvtest::rowCount(*c, t), 0);
        } else {
            EXPECT_GT(hvtest::rowCount(*c, t), 0) << t.toStdString();
        }
    }
}

TEST_P(InitTest, ADatabaseInUseIsNotDropped)
{
    ASSERT_EQ(run(InitMode::Recreate, hvtest::programDir()), InitOutcome::Done);
    // A second open connection holds the database, so the Recreate run's drop must be refused.
    auto other = folder.connect(QStringLiteral("other program"));
    ASSERT_TRUE(other->exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {QStringLiteral("BUSY")}));
    messages.clear();
    EXPECT_EQ(run(InitMode::Recreate, hvtest::programDir()), InitOutcome::Failed);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_TRUE(messages.last().startsWith(folder.databaseName() + QStringLiteral(" database delete failed.")))
        << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(QStringLiteral("in use"))) << messages.last().toStdString();
    // The other program goes on working on its data.
    EXPECT_EQ(hvtest::rowCount(*other, QStringLiteral("Origins")), 1);
}

TEST_P(InitTest, NoSettingsFileEndsTheRun)
{
    QFile::remove(folder.settingsFile());
    Initializer init(folder.path(), hvtest::programDir());
    // The settings-file search can also find a file above the temporary folder, as the skip
    // message says; the run would then not fail, so the test is skipped.
    if (FindSettingsFile(folder.path()))
        GTEST_SKIP() << "this machine has a settings file above the temporary folder";
    EXPECT_EQ(init.run(InitMode::Recreate), InitOutcome::Failed);
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("\"HalvernConnect.ini\" file not found.")));
}

HV_BOTH_BACKENDS(InitTest);

} // namespace
