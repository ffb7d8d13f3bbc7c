// A file dialog that shows the folder of the embedded database must leave the database alone.
// Closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's own
// included: a dialog that opens the database file to guess its type takes away the running
// program's lock, and the next program that closes its connection then believes it is the last
// one and deletes the -wal and -shm files, and with them every later commit of the running
// program. This test is that sequence, with real programs on a real database file.
#include "TestSupport.h"

#include "Messages.h"
#include "WindowMessages.h"
#include "db/Connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char* const kOtherProgramVariable = "HV_OTHER_PROGRAM_DATABASE";

hv::db::ConnectParams paramsFor(const QString& file)
{
    hv::db::ConnectParams p;
    p.backend = hv::db::Backend::SQLite;
    p.sqliteFile = file;
    return p;
}

// Another program on the same database: this test binary started again with only the session
// below, which connects, reads the rows, prints their count and disconnects.
long long otherProgramCounts(const QString& file)
{
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOtherProgramVariable), file);
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=OtherProgram.DISABLED_ConnectsReadsAndDisconnects")});
    if (!other.waitForFinished(60000)) {
        other.kill();
        other.waitForFinished();
        ADD_FAILURE() << "the other program did not end";
        return -1;
    }
    const QString out = QString::fromLocal8Bit(other.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("ROWS=(\\d+)")).match(out);
    if (other.exitCode() != 0 || !m.hasMatch()) {
        ADD_FAILURE() << "the other program failed:\n" << qPrintable(out) << qPrintable(other.readAllStandardError());
        return -1;
    }
    return m.captured(1).toLongLong();
}

// Waits for the next file dialog, lets it list its folder (the type of every entry is read as
// the folder is listed; `marker` is one of them) and cancels it. False when none came.
void listThenCancel(const QString& marker, bool& listed)
{
    auto* timer = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, marker, &listed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
        listed = model && !model->type(model->index(marker)).isEmpty();
        if (!listed && elapsed->elapsed() < 30000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            dialog->reject();
    });
    timer->start(10);
}

class FileDialogDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { hv::ui::installWindowMessages(); }
};

TEST_F(FileDialogDatabaseTest, ListingTheDatabasesFolderLosesNoCommitOfTheRunningProgram)
{
    using Mode = hv::FileDialogRequest::Mode;
    const struct {
        const char* name;
        Mode mode;
        const char* fileName;
        const char* filter;
    } cases[] = {
        {"open", Mode::Open, "", "All Files (*.*)"},
        {"save", Mode::Save, "accrual.csv", "Comma Separated Files (*.csv);;All Files (*.*)"},
        {"save, every file shown", Mode::Save, "Backup.zip", "All Files (*)"},
        {"folder", Mode::Folder, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("lading.db"));
        ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("exports")));

        hv::db::Connection running(QStringLiteral("main"));
        ASSERT_TRUE(running.open(paramsFor(file))) << qPrintable(running.lastError());
        ASSERT_TRUE(running.exec(QStringLiteral("CREATE TABLE Shipped (LaNo INTEGER)")));
        ASSERT_TRUE(running.exec(QStringLiteral("INSERT INTO Shipped (LaNo) VALUES (1)")));

        bool listed = false;
        listThenCancel(dir.filePath(QStringLiteral("exports")), listed);
        hv::FileDialogRequest request;
        request.mode = c.mode;
        request.caption = QStringLiteral("Choose Folder");
        request.folder = dir.path();
        request.fileName = QString::fromLatin1(c.fileName);
        request.filter = QString::fromLatin1(c.filter);
        request.confirmOverwrite = false;
        EXPECT_EQ(hv::messages().chooseFile(request), QString());
        ASSERT_TRUE(listed) << "the dialog did not list the folder";

        EXPECT_EQ(otherProgramCounts(file), 1);   // a second program comes and goes
        EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")))
            << "the other program deleted the log that the running one still writes";

        ASSERT_TRUE(running.begin());
        ASSERT_TRUE(running.exec(QStringLiteral("INSERT INTO Shipped (LaNo) VALUES (2)")));
        ASSERT_TRUE(running.commit());
        EXPECT_EQ(otherProgramCounts(file), 2);   // a third program sees the later commit
        running.close();
        EXPECT_EQ(otherProgramCounts(file), 2);
    }
}

// The other program of the test above; it runs only when that test starts it.
TEST(OtherProgram, DISABLED_ConnectsReadsAndDisconnects)
{
    const QString file = qEnvironmentVariable(kOtherProgramVariable);
    ASSERT_FALSE(file.isEmpty());
    hv::db::Connection other(QStringLiteral("other"));
    ASSERT_TRUE(other.open(paramsFor(file))) << qPrintable(other.lastError());
    const QVariant rows = other.scalar(QStringLiteral("SELECT COUNT(*) FROM Shipped"));
    ASSERT_TRUE(rows.isValid()) << qPrintable(other.lastError());
    other.close();
    std::printf("ROWS=%lld\n", rows.toLongLong());
    std::fflush(stdout);
}

} // namespace
