// HalvernInitialize --unattended, run as a program: creates a missing embedded database, leaves
// an existing one alone, and tells failure by its exit code.
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TestSupport.h"
#include "TextRoutines.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

using namespace hv;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class UnattendedTest : public ::testing::Test {
protected:
    hvtest::SetupFolder folder{db::Backend::SQLite};
    QString program;

    void SetUp() override
    {
        // The program in a folder of its own, with its minimum-data files beside it; the
        // libraries come from the build's program folder.
        program = QDir(folder.path()).filePath(QStringLiteral("HalvernInitialize"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(HV_INITIALIZE_PROGRAM), program));
        for (const QString& t : setup::MinimumDataTables())
            ASSERT_TRUE(QFile::copy(setup::MinimumDataFile(hvtest::programDir(), t), setup::MinimumDataFile(folder.path(), t)));
    }
    ProgramRun run()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), hvtest::programDir());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("--unattended")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(UnattendedTest, CreatesAMissingDatabaseAndLeavesAnExistingOne)
{
    const ProgramRun first = run();
    EXPECT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Load Files: Step Complete"))) << first.out.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("Successful. Please close this program. The Halvern is ready to go.")));
    {
        auto c = folder.connect();
        ASSERT_TRUE(c->isOpen());
        EXPECT_EQ(UnscrambleText(c->scalar(QStringLiteral("SELECT Ctrl_Junk03 FROM Control")).toString()), QStringLiteral("3.2"));
        ASSERT_TRUE(c->exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {QStringLiteral("KEEP")}));
    }
    const ProgramRun second = run();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains(QStringLiteral("The database \"lading\" already exists; it was left as it is.")))
        << second.out.toStdString();
    auto c = folder.connect();
    EXPECT_EQ(hvtest::rowCount(*c, QStringLiteral("Origins")), 1);
}

TEST_F(UnattendedTest, AFailureGivesANonZeroExitCode)
{
    QFile::remove(setup::MinimumDataFile(folder.path(), QStringLiteral("Users")));
    const ProgramRun r = run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Table \"Users\" load failed."))) << r.err.toStdString();
}

} // namespace
