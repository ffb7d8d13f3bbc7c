// The three setup windows on the embedded database, driven by their controls. With
// HV_SCREENSHOT_DIR set, each window is saved there as a picture (setup-build.png, ...).
#include "ConnectionSettings.h"
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TFormBuild.h"
#include "TFormInit.h"
#include "TFormLoad.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace hv;
using namespace hv::setup;
using hvtest::SetupFolder;

namespace {

// Runs five rounds of event processing with a 10 ms wait each. Work the window starts after
// show(), such as its connection attempt and the messages the tests check, has then happened
// before the checks run.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

// Does nothing unless HV_SCREENSHOT_DIR is set. It settles first so the grab shows the painted
// window, and it ignores a failed save.
void screenshot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    settle();
    w.grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// Finds a child widget by object name. A missing child is reported by that name as a test failure
// and null is returned.
template <typename T>
T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Returns the check state of every list row, in row order, so a whole list can be compared with
// one expected list.
QList<Qt::CheckState> marks(QListWidget* list)
{
    QList<Qt::CheckState> l;
    for (int i = 0; i < list->count(); ++i)
        l << list->item(i)->checkState();
    return l;
}

class SetupWindowsTest : public ::testing::Test {
protected:
    hvtest::CurrentFolderGuard guard;
    hvtest::ScriptedMessages messages;
    // Each test gets a fresh program folder with a settings file for the embedded SQLite backend
    // and no database yet.
    SetupFolder folder{db::Backend::SQLite};
};

TEST_F(SetupWindowsTest, BuildWindowCreatesTheDatabaseTheTablesAndRebuilds)
{
    // Program folder with the settings file; no database yet.
    TFormBuild w(folder.path());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Halvern Dataset Builder"));
    // The scripted Yes answers the offer to create the database. The five messages checked below
    // are the full sequence a first start on an empty folder produces.
    messages.answer(MsgAnswer::Yes);   // create the database
    w.resize(1000, 720);
    w.show();
    settle();
    EXPECT_EQ(messages.texts(), (QStringList{
        QStringLiteral("Connection to Halvern failed."),
        QStringLiteral("Connection to Halvern failed. Would you like the lading database to be created? (If you need to provide a "
                       "password, reply NO.)"),
        QStringLiteral("Database successfully created."),
        QStringLiteral("The next message will state that the Control file cannot be found. This is OK at this point."),
        QStringLiteral("Control file not found.")}));
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("lading.db"))));
    EXPECT_EQ(child<QLabel>(w, "LblConnected")->text(), QStringLiteral("Connected"));
    EXPECT_TRUE(child<QWidget>(w, "PnlRebuild")->isVisible());
    auto* list = child<QListWidget>(w, "LCkBFiles");
    // The list holds 24 tables in BuildTableList order, all unmarked until something is created.
    ASSERT_EQ(list->count(), 24);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("BackupControl"));
    EXPECT_EQ(marks(list), QList<Qt::CheckState>(24, Qt::Unchecked));

    messages.clear();
    // Create All asks one confirmation. With Yes it marks every row and creates every permanent
    // table.
    messages.answer(MsgAnswer::Yes);
    QTest::mouseClick(child<QPushButton>(w, "BtnCreateAll"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("WARNING! You are about to destroy any existing Halvern data. ARE YOU SURE?")});
    EXPECT_EQ(marks(list), QList<Qt::CheckState>(24, Qt::Checked));
    for (const QString& t : schema::permanentTableNames())
        EXPECT_TRUE(TableExists(w.connection(), t)) << t.toStdString();

    // A single table that exists: the routine asks; No keeps it and its mark.
    list->setCurrentRow(3);
    const QString table = list->item(3)->text();
    messages.clear();
    messages.answer(MsgAnswer::No);
    QTest::mouseClick(child<QPushButton>(w, "BtnCreateSingle"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{table + QStringLiteral(" table already exists. Delete it?")});
    EXPECT_FALSE(w.lastCreateResult());
    EXPECT_EQ(list->item(3)->checkState(), Qt::Checked);

    // A row is put into Origins before the rebuild. Reading it back afterwards shows that a
    // rebuild keeps the table's data.
    ASSERT_TRUE(w.connection().exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName) VALUES (?, ?)"),
                                    {QStringLiteral("HOME"), QStringLiteral("Home")}));
    // The list rows follow BuildTableList's order, so its index of "Origins" is also the list row
    // to select.
    list->setCurrentRow(static_cast<int>(BuildTableList().indexOf(QStringLiteral("Origins"))));
    messages.clear();
    QTest::mouseClick(child<QPushButton>(w, "BtnRebuild"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Table successfully rebuilt.")});
    // The progress bar is shown only while a rebuild runs and is hidden again afterwards.
    EXPECT_FALSE(child<QProgressBar>(w, "MtrRebuild")->isVisible());
    EXPECT_EQ(w.connection().scalar(QStringLiteral("SELECT OrName FROM Origins")).toString(), QStringLiteral("Home"));
    screenshot(w, "setup-build.png");

    // The password panel writes the settings file found above the program folder.
    child<QLineEdit>(w, "EFPswd1")->setText(QStringLiteral("secret"));
    child<QLineEdit>(w, "EFPswd2")->setText(QStringLiteral("secret"));
    messages.clear();
    QTest::mouseClick(child<QPushButton>(w, "BtnUpdateINI"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
        "The HalvernConnect.ini file has been successfully updated. Please try to connect again.")});
    // The password is written to the settings file of the SetupFolder, which lies above the
    // program folder.
    EXPECT_EQ(ReadConnectSettings(folder.settingsFile()).password, QStringLiteral("secret"));

    // Closing the window closes its connection and clears the record's Connected flag.
    w.close();
    EXPECT_FALSE(w.connection().isOpen());
    EXPECT_FALSE(w.record().Connected);
}

TEST_F(SetupWindowsTest, BuildWindowWithoutCreatingStaysNotConnected)
{
    TFormBuild w(folder.path());
    // Answers are used in order: Ok for the failure notice, then No to the create offer.
    messages.answer(MsgAnswer::Ok);   // the connection failure
    messages.answer(MsgAnswer::No);   // do not create
    w.show();
    settle();
    EXPECT_EQ(child<QLabel>(w, "LblConnected")->text(), QStringLiteral("Not connected"));
    EXPECT_FALSE(child<QWidget>(w, "PnlRebuild")->isVisible());
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("lading.db"))));
    messages.clear();
    // With no connection, Create All shows no warning and does nothing.
    QTest::mouseClick(child<QPushButton>(w, "BtnCreateAll"), Qt::LeftButton);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SetupWindowsTest, InitializeWindowShowsEachStep)
{
    TFormInit w(folder.path(), hvtest::programDir());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Halvern Initialize Database"));
    w.show();
    settle();
    // Before Initialize is pressed, all three steps read "Not Started".
    for (InitStep s : {InitStep::Database, InitStep::Tables, InitStep::Load})
        EXPECT_EQ(w.statusLabel(s)->text(), QStringLiteral("Not Started"));
    QTest::mouseClick(child<QPushButton>(w, "BtnInitialize"), Qt::LeftButton);
    // On failure, the messages shown are joined into the failure output to tell which step
    // stopped.
    EXPECT_EQ(w.lastOutcome(), InitOutcome::Done) << messages.texts().join(u'\n').toStdString();
    for (InitStep s : {InitStep::Database, InitStep::Tables, InitStep::Load}) {
        EXPECT_EQ(w.statusLabel(s)->text(), QStringLiteral("Step Complete"));
        // Each completed step's label turns green.
        EXPECT_EQ(w.stepLabel(s)->styleSheet(), QStringLiteral("color: #008000;"));
    }
    EXPECT_EQ(messages.last(), QStringLiteral("Successful. Please close this program. The Halvern is ready to go."));
    // The button is enabled again after the run, so Initialize can be pressed a second time.
    EXPECT_TRUE(child<QPushButton>(w, "BtnInitialize")->isEnabled());
    screenshot(w, "setup-initialize.png");
}

TEST_F(SetupWindowsTest, LoadWindowLoadsAndGraysTheMarks)
{
    {
        // Builds a complete database, then empties every minimum-data table except Control. A
        // later load then finds data to ask about only in Control. The block ends before the
        // window opens, so init and its connection are gone by then.
        Initializer init(folder.path(), hvtest::programDir());
        ASSERT_EQ(init.run(InitMode::Recreate), InitOutcome::Done);
        // Empty every table but one.
        for (const QString& t : MinimumDataTables())
            if (t != u"Control")
                init.connection().exec(QStringLiteral("DELETE FROM ") + t);
    }
    // Clears the messages the Initializer showed, so only the window's own messages are compared
    // below.
    messages.clear();
    // The minimum-data files lie beside the program: copy them into the program folder.
    for (const QString& t : MinimumDataTables())
        ASSERT_TRUE(QFile::copy(MinimumDataFile(hvtest::programDir(), t), MinimumDataFile(folder.path(), t)));
    TFormLoad w(folder.path());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Halvern Table Load"));
    // The program folder is kept with a trailing slash.
    EXPECT_EQ(w.record().ProgramFolder.right(1), QStringLiteral("/"));
    w.resize(800, 640);
    w.show();
    settle();
    auto* list = child<QListWidget>(w, "LCkBFiles");
    // The load window lists the ten minimum-data tables, all marked at the start.
    ASSERT_EQ(list->count(), 10);
    EXPECT_EQ(marks(list), QList<Qt::CheckState>(10, Qt::Checked));
    EXPECT_EQ(child<QPushButton>(w, "BtnConnect")->toolTip(), QStringLiteral("Connects to Halvern"));

    // The three answers follow the order of the three prompts checked below. Only Control is asked
    // about, because it is the only table that still holds a record.
    messages.answer(MsgAnswer::Yes);   // destroy existing data
    messages.answer(MsgAnswer::No);    // Control already has 1 record: keep it
    messages.answer(MsgAnswer::Yes);   // continue
    QTest::mouseClick(child<QPushButton>(w, "BtnLoadAll"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{
        QStringLiteral("WARNING! You are about to destroy any existing Halvern data. ARE YOU SURE?"),
        QStringLiteral("Control table already has 1 records. Delete them?"),
        QStringLiteral("Would you like to continue?")}));
    // Control, kept by the No, stays Checked. Each table that was loaded turns PartiallyChecked,
    // which shows as a grayed mark.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState(), list->item(i)->text() == u"Control" ? Qt::Checked : Qt::PartiallyChecked)
            << list->item(i)->text().toStdString();
    // After Load All the selection returns to the first row.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_GT(hvtest::rowCount(w.connection(), QStringLiteral("Users")), 0);
    screenshot(w, "setup-load.png");
}

} // namespace
