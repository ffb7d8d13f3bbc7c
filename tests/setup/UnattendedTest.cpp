// HalvernInitialize --unattended, run as a program: creates a missing embedded database, leaves
// an existing one alone, and tells failure by its exit code.
#include "DatabaseAdmin.h"
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TestSupport.h"
#include "TextRoutines.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDeadlineTimer>
#include <QFileInfo>

using namespace hv;

namespace {

// Holds what one run produced. exitCode stays -1 when the process did not end normally, for
// example when it crashed or was killed.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// HalvernInitialize in a folder of its own, with its minimum-data files beside it; the
// libraries come from the build's program folder.
class InitializeProgram {
public:
    explicit InitializeProgram(const QString& folder) : folder_(folder) {}

    // Copies the built program (its path fixed at build time) and every minimum-data file into the
    // folder. A failed ASSERT ends only this helper, and the test carries on.
    void install()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(HV_INITIALIZE_PROGRAM), path()));
        for (const QString& t : setup::MinimumDataTables())
            ASSERT_TRUE(QFile::copy(setup::MinimumDataFile(hvtest::programDir(), t), setup::MinimumDataFile(folder_, t)));
    }
    QString path() const { return QDir(folder_).filePath(QStringLiteral("HalvernInitialize")); }

    // Runs the program once with no pause and up to 60 seconds. Its standard output and standard
    // error are returned as UTF-8 text.
    ProgramRun run()
    {
        QProcess p;
        start(p, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Runs the program until it has shown the progress line `line`, and kills it there (SIGKILL).
    // False when it never got there.
    bool killAfter(const QString& line)
    {
        QProcess p;
        start(p, line);
        QByteArray out;
        QDeadlineTimer deadline(60000);
        // Reads output in 200 ms slices and stops at the first of three events: the pause marker,
        // the process ending, or 60 seconds passing.
        while (!out.contains("Paused.\n") && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        const bool paused = out.contains("Paused.\n");
        // The process is killed whether or not it paused, so no run outlives the test.
        p.kill();
        p.waitForFinished(10000);
        EXPECT_TRUE(paused) << "never paused after \"" << qPrintable(line) << "\": " << out.constData()
                            << p.readAllStandardError().constData();
        return paused;
    }

private:
    // LD_LIBRARY_PATH points at the build's program folder, so the copied program finds the
    // build's libraries. DISPLAY and QT_QPA_PLATFORM are removed, so the unattended run gets no
    // display.
    void start(QProcess& p, const QString& pauseAt)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), hvtest::programDir());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // run() passes an empty pause line, so only killAfter sets HV_INITIALIZE_PAUSE_AT.
        if (!pauseAt.isEmpty())
            env.insert(QStringLiteral("HV_INITIALIZE_PAUSE_AT"), pauseAt);
        p.setProcessEnvironment(env);
        p.start(path(), {QStringLiteral("--unattended")});
    }

    QString folder_;
};

class UnattendedTest : public ::testing::Test {
protected:
    // folder is declared before program, so it is built first; program takes folder.path() when it
    // is constructed.
    hvtest::SetupFolder folder{db::Backend::SQLite};
    InitializeProgram program{folder.path()};

    void SetUp() override { program.install(); }
    ProgramRun run() { return program.run(); }
};

TEST_F(UnattendedTest, CreatesAMissingDatabaseAndLeavesAnExistingOne)
{
    // Progress lines go to standard output, and the closing success message goes to standard
    // error.
    const ProgramRun first = run();
    EXPECT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Load Files: Step Complete"))) << first.out.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("Successful. Please close this program. The Halvern is ready to go.")));
    {
        auto c = folder.connect();
        ASSERT_TRUE(c->isOpen());
        EXPECT_EQ(UnscrambleText(c->scalar(QStringLiteral("SELECT Ctrl_Junk03 FROM Control")).toString()), QStringLiteral("3.2"));
        // A row the program's minimum data does not hold. It must survive the second run.
        ASSERT_TRUE(c->exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {QStringLiteral("KEEP")}));
    }
    const ProgramRun second = run();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains(QStringLiteral("The database \"lading\" already exists; it was left as it is.")))
        << second.out.toStdString();
    auto c = folder.connect();
    // One Origins row, the inserted KEEP row, shows that the second run neither rebuilt nor
    // reloaded the database.
    EXPECT_EQ(hvtest::rowCount(*c, QStringLiteral("Origins")), 1);
}

TEST_F(UnattendedTest, AFailureGivesANonZeroExitCode)
{
    // Without the Users file the load step fails, and the exit code reports it.
    QFile::remove(setup::MinimumDataFile(folder.path(), QStringLiteral("Users")));
    const ProgramRun r = run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Table \"Users\" load failed."))) << r.err.toStdString();
}

// On both backends: a run that stops part-way never leaves a database that passes for finished.
class UnattendedBuildTest : public ::testing::TestWithParam<db::Backend> {
protected:
    hvtest::CurrentFolderGuard folderGuard;
    // The backend comes from the test parameter, so the same cases run on the embedded and the
    // server database.
    hvtest::SetupFolder folder{GetParam()};
    InitializeProgram program{folder.path()};

    void SetUp() override { program.install(); }
    bool embedded() const { return GetParam() == db::Backend::SQLite; }
    // DatabaseExists gives no value when the check itself fails. That is recorded as a failure and
    // counted as "does not exist".
    bool databaseExists()
    {
        const auto exists = DatabaseExists(folder.record());
        EXPECT_TRUE(exists.has_value());
        return exists.value_or(false);
    }
    void dropDatabase()
    {
        // The embedded database is removed with its -wal and -shm side files, so no leftover
        // journal is picked up by the next run.
        if (embedded()) {
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(DatabaseFileOf(folder.record()) + suffix);
        } else {
            hvtest::dropPostgresDatabase(folder.databaseName());
        }
    }
    // The database holds every table's minimum data, as the files give it.
    void expectComplete(const char* what)
    {
        auto c = folder.connect();
        ASSERT_TRUE(c->isOpen()) << what;
        EXPECT_TRUE(setup::CheckMinimumData(*c).ok) << what;
        for (const QString& t : setup::MinimumDataTables()) {
            const auto file = recordset::readRecordSetFile(setup::MinimumDataFile(hvtest::programDir(), t));
            ASSERT_TRUE(file) << what;
            EXPECT_EQ(hvtest::rowCount(*c, t), static_cast<qint64>(file->rows.size())) << what << ' ' << qPrintable(t);
        }
    }
};

TEST_P(UnattendedBuildTest, AKilledRunIsNeverTakenForAFinishedDatabase)
{
    const QString name = folder.databaseName();
    struct Moment {
        QString line;
        bool complete;   // the data was all loaded when the run was killed
    };
    // Only the kill after "Load Files: Step Complete" finds all data loaded. Every earlier moment
    // leaves a database that is only partly built.
    const Moment moments[] = {
        {QStringLiteral("Delete/Create Database: %1 Created").arg(name), false},
        {QStringLiteral("Create Files: Creating Files"), false},
        {QStringLiteral("Create Files: Step Complete"), false},
        {QStringLiteral("Load Files: Loading Files"), false},
        {QStringLiteral("Load Files: Step Complete"), true},
    };
    for (const Moment& m : moments) {
        const std::string what = m.line.toStdString();
        // Each moment starts from no database, so the kills do not build on each other.
        dropDatabase();
        // When the pause never came, killAfter has already recorded the failure, and that moment
        // is skipped.
        if (!program.killAfter(m.line))
            continue;
        const ProgramRun next = program.run();
        // Three outcomes are expected. The embedded database is rebuilt in full whenever it was
        // killed. A complete server database is left alone. A partial server database is refused
        // with exit code 1 and stays in place.
        if (embedded()) {
            // The embedded database takes its name only when complete: the next run builds it.
            EXPECT_EQ(next.exitCode, 0) << what << '\n' << next.out.toStdString() << next.err.toStdString();
            EXPECT_TRUE(next.out.contains(QStringLiteral("Load Files: Step Complete"))) << what;
            expectComplete(what.c_str());
            // No half-made file remains under the partial name once the rebuilt database is
            // complete.
            EXPECT_FALSE(QFileInfo::exists(PartialDatabaseFileOf(folder.record()))) << what;
        } else if (m.complete) {
            EXPECT_EQ(next.exitCode, 0) << what << '\n' << next.err.toStdString();
            EXPECT_TRUE(next.out.contains(QStringLiteral("already exists; it was left as it is."))) << what;
        } else {
            // The server's half-made database is reported and left as it is.
            EXPECT_EQ(next.exitCode, 1) << what << '\n' << next.out.toStdString();
            EXPECT_TRUE(next.err.contains(QStringLiteral("The database \"%1\" exists but is not complete: ").arg(name)))
                << what << '\n' << next.err.toStdString();
            EXPECT_FALSE(next.out.contains(QStringLiteral("already exists; it was left as it is."))) << what;
            EXPECT_TRUE(databaseExists()) << what;
        }
    }
}

// Each case makes the Users load fail. The run must then end with exit code 1 and leave no
// database behind, and on the embedded backend no partial file either.
TEST_P(UnattendedBuildTest, ARunThatCannotFinishLeavesNoDatabase)
{
    const QString users = setup::MinimumDataFile(folder.path(), QStringLiteral("Users"));
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"no Users file", [&] { QFile::remove(users); }},
        {"a Users file of another table", [&] {
             QFile::remove(users);
             ASSERT_TRUE(QFile::copy(setup::MinimumDataFile(hvtest::programDir(), QStringLiteral("LookCarType")), users));
         }},
    };
    for (const Case& c : cases) {
        c.prepare();
        const ProgramRun r = program.run();
        EXPECT_EQ(r.exitCode, 1) << c.what << '\n' << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Table \"Users\" load failed."))) << c.what << '\n' << r.err.toStdString();
        EXPECT_FALSE(databaseExists()) << c.what;
        if (embedded())
            EXPECT_FALSE(QFileInfo::exists(PartialDatabaseFileOf(folder.record()))) << c.what;
    }
    // With its file back, the next run builds the database.
    QFile::remove(users);
    ASSERT_TRUE(QFile::copy(setup::MinimumDataFile(hvtest::programDir(), QStringLiteral("Users")), users));
    const ProgramRun r = program.run();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    expectComplete("after the files were mended");
}

HV_BOTH_BACKENDS(UnattendedBuildTest);

} // namespace
