// The backup window as a user meets it: start-up, a backup, a changed bill, the unzip and a
// "Full" restore that brings the bill back. With HV_SCREENSHOT_DIR set the four pages are saved.
#include "Archive.h"
#include "BackupFixtures.h"
#include "CaptionWalk.h"
#include "DbTest.h"
#include "HelpService.h"
#include "SchemaSupport.h"
#include "StatusPanel.h"
#include "TFormBackup.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using namespace hv::backup;

namespace {

// Each test gets one Lading bill with notes "Ship Monday", for the restore to bring back. It also
// gets PrintQ7, made by plain SQL, which the window must list beside the 24 tables.
class BackupWindow : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        hvtest::seedBackupControl(conn());
        ASSERT_TRUE(conn().exec("INSERT INTO Lading (LaNo, LaNotes) VALUES (?, ?)", {QStringLiteral("00614141000000011"), QStringLiteral("Ship Monday")}));
        ASSERT_TRUE(conn().exec("CREATE TABLE PrintQ7 (RCtr INT NOT NULL PRIMARY KEY, Name VARCHAR(20))"));
    }
    // A missing widget records a failure that names it, so the test shows which name was not
    // found.
    template <class W>
    W* child(QWidget& w, const char* name)
    {
        W* c = w.findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    void click(QWidget& w, const char* button) { child<QPushButton>(w, button)->click(); }
    // The wait and event processing let pending layout and painting land before the grab. Pages
    // are saved only when HV_SCREENSHOT_DIR is set and only on the SQLite run, so each page is
    // written once.
    void shot(QWidget& w, const QString& name)
    {
        QTest::qWait(20);
        QCoreApplication::processEvents();
        const QPixmap pixmap = w.grab();
        ASSERT_FALSE(pixmap.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        if (!dir.isEmpty() && backend() == db::Backend::SQLite)
            EXPECT_TRUE(pixmap.save(QDir(dir).filePath(name)));
    }
    // This reads the fixture bill's notes, which the restore must return to "Ship Monday".
    QString notes() { return conn().scalar("SELECT LaNotes FROM Lading WHERE LaNo = ?", {QStringLiteral("00614141000000011")}).toString(); }

    QTemporaryDir work;
    // It records each message box and supplies the file-chooser answers set with chooseFileAnswer.
    hvtest::ScriptedMessages msgs;
};

// The window opens on Backup with "Restore #2" disabled. The unzip enables and opens that page,
// and the marked restore of Lading alone undoes the later change to the bill.
TEST_P(BackupWindow, ABillChangedAfterABackupComesBackWithAFullRestore)
{
    // The argument points the window at this test's database. The tests without a database pass an
    // empty folder instead.
    TFormBackup w(database().writeSettingsFile());
    w.resize(1000, 640);
    w.show();
    w.FormActivate();
    EXPECT_EQ(w.windowTitle(), "Halvern Backup / Restore");
    QTabWidget* book = w.notebook();
    ASSERT_EQ(book->count(), 4);
    EXPECT_EQ(book->tabText(0), "Control");
    EXPECT_EQ(book->tabText(1), "Backup");
    EXPECT_EQ(book->tabText(2), "Restore #1");
    EXPECT_EQ(book->tabText(3), "Restore #2");
    EXPECT_EQ(book->currentIndex(), 1);
    EXPECT_FALSE(book->isTabEnabled(3));
    EXPECT_EQ(child<hv::ui::StatusPanel>(w, "PnlMessage")->text(), "Ready");
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join('\n'));
    EXPECT_EQ(w.backupList().size(), 25u);   // 24 tables and PrintQ7
    // No diskette choice anywhere.
    EXPECT_EQ(w.findChild<QWidget*>("RGDest"), nullptr);
    // Every field is named for screen readers.
    for (int page = 0; page < book->count(); ++page) {
        // Each page is made current before its captions are checked, so all four pages are
        // covered.
        book->setCurrentIndex(page);
        EXPECT_TRUE(hvtest::captionFaults(&w).isEmpty()) << qPrintable(hvtest::captionFaults(&w).join('\n'));
    }

    book->setCurrentIndex(0);
    // The row made current stays current when a title click sorts the grid again; the sort
    // column's title is teal.
    auto* backupGrid = child<QTableWidget>(w, "DBGADOQyWBackupControl");
    // Rows move whenever the grid is sorted again, so a table's row is looked up by its
    // first-column text each time. The lookup gives -1 when the table is absent.
    auto rowOf = [&](const QString& table) {
        for (int r = 0; r < backupGrid->rowCount(); ++r)
            if (backupGrid->item(r, 0)->text() == table)
                return r;
        return -1;
    };
    backupGrid->setCurrentCell(rowOf("Lading"), 0);
    // Clicking the mark cell of Path unmarks it, since the backup list starts all marked. The list
    // entry is read at the row index the grid shows.
    QTest::mouseClick(backupGrid->viewport(), Qt::LeftButton, {}, backupGrid->visualItemRect(backupGrid->item(rowOf("Path"), 2)).center());
    EXPECT_FALSE(w.backupList()[static_cast<size_t>(rowOf("Path"))].Bkup_Check);
    backupGrid->setCurrentCell(rowOf("Lading"), 0);
    // Sorting on the mark column puts the one unmarked row, Path, first, while the current row
    // follows Lading to its new place.
    backupGrid->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(backupGrid->item(0, 0)->text(), "Path");   // unmarked first
    EXPECT_EQ(backupGrid->item(backupGrid->currentRow(), 0)->text(), "Lading");
    EXPECT_EQ(backupGrid->horizontalHeaderItem(2)->foreground().color(), QColor(0x00, 0x80, 0x80));
    EXPECT_NE(backupGrid->horizontalHeaderItem(0)->foreground().color(), QColor(0x00, 0x80, 0x80));
    // Mark All changes marks only and leaves the current row on Lading. The grid is then sorted by
    // name again before the screenshot.
    click(w, "BtnMarkAll");
    EXPECT_TRUE(std::all_of(w.backupList().begin(), w.backupList().end(), [](const ControlRow& r) { return r.Bkup_Check; }));
    EXPECT_EQ(backupGrid->item(backupGrid->currentRow(), 0)->text(), "Lading");
    backupGrid->horizontalHeader()->sectionClicked(0);
    shot(w, "backup-control.png");

    // The chooser answers with a file path. The destination field keeps only its folder, with a
    // trailing '/'.
    msgs.chooseFileAnswer(work.filePath("lading.zip"));
    click(w, "BtnFileDest");
    EXPECT_EQ(child<QLineEdit>(w, "EFHDDBackupPath")->text(), work.path() + "/");
    click(w, "BtnHDDBackup");
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join('\n'));
    EXPECT_TRUE(child<QLabel>(w, "LblFile")->text().startsWith("Backup Complete. "));
    EXPECT_EQ(child<QProgressBar>(w, "MtrBackupProgress")->value(), 100);
    // A finished backup fills the restore page's archive field with the new archive's path.
    EXPECT_EQ(child<QLineEdit>(w, "EFOpenFileName")->text(), work.filePath("lading.zip"));
    shot(w, "backup-backup.png");

    // The bill is changed after the backup so the restore has something to undo.
    ASSERT_TRUE(conn().exec("UPDATE Lading SET LaNotes = ?", {QStringLiteral("changed by mistake")}));

    book->setCurrentIndex(2);
    msgs.chooseFileAnswer(work.filePath("lading.zip"));
    click(w, "BtnRestoreDest");
    click(w, "BtnRestoreUnzip");
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join('\n'));
    EXPECT_EQ(child<QLabel>(w, "LblUnzipFile")->text(), "Unzip Completed.");
    EXPECT_TRUE(book->isTabEnabled(3));
    EXPECT_EQ(book->currentIndex(), 3);
    EXPECT_EQ(w.restoreList().size(), 25u);
    // The original backup's date is shown as MM/dd/yyyy hh:mm:ss, as read from the archive.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(child<QLabel>(w, "LblOrigBkupDate")->text()).hasMatch());
    book->setCurrentIndex(2);
    shot(w, "backup-restore1.png");
    book->setCurrentIndex(3);

    // Unmarking all, then clicking Lading, leaves exactly one marked table, so the restore
    // replaces only Lading.
    click(w, "BtnRestUnmarkAll");
    auto* grid = child<QTableWidget>(w, "DBGADOQyWRestoreControl");
    // Tab and Shift+Tab leave the filled list for the controls beside it: "Restore Marked Files"
    // is reached from the list by the keyboard alone. The arrows move within the list.
    w.activateWindow();
    // Key presses move focus only in an active window, so the test waits for activation before
    // sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(w, "BtnRestMarkAll"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentRow(), 1);
    grid->setFocus(Qt::TabFocusReason);
    // At most three Tab presses must reach "Restore Marked Files" from the list.
    for (int tabs = 0; tabs < 3 && QApplication::focusWidget() != child<QPushButton>(w, "BtnRestFiles"); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(w, "BtnRestFiles"));
    // One click on a table's box marks it.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == "Lading") {
            // The row is scrolled into view first, since clicking a visual rect only hits an item
            // that is shown. Column 1 holds this grid's mark box.
            grid->scrollToItem(grid->item(row, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 1)).center());
        }
    ASSERT_EQ(std::count_if(w.restoreList().begin(), w.restoreList().end(), [](const ControlRow& r) { return r.Bkup_Check; }), 1);
    // While the restore runs nothing else can be started: no page, menu or button but the boxes it shows.
    bool othersDisabled = false;
    // The hook runs while the restore shows its warning, which is the only moment the disabled
    // state can be seen. It is cleared afterward so later boxes do not overwrite the flag.
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown&) {
        othersDisabled = !book->tabBar()->isEnabled() && !w.menuBar()->isEnabled() && !child<QPushButton>(w, "BtnRestFiles")->isEnabled()
            && !child<QPushButton>(w, "BtnHDDBackup")->isEnabled() && !child<QPushButton>(w, "BtnRestoreUnzip")->isEnabled();
    };
    click(w, "BtnRestFiles");
    msgs.onShow = {};
    EXPECT_TRUE(othersDisabled);
    // Once the restore has finished, its button is enabled again.
    EXPECT_TRUE(child<QPushButton>(w, "BtnRestFiles")->isEnabled());
    EXPECT_EQ(msgs.texts(), QStringList{"WARNING! You are about to completely replace all of the files that are marked. ARE YOU SURE?"});
    EXPECT_EQ(child<QLabel>(w, "LblRestFileProgress")->text(), "Restore Complete");
    EXPECT_EQ(child<QProgressBar>(w, "MtrRestProgress")->value(), 100);
    EXPECT_EQ(notes(), "Ship Monday");
    shot(w, "backup-restore2.png");

    // Help shows its topic; closing removes the unzipped files.
    hv::help::HelpService::instance().setRecording(true);
    hv::help::HelpService::instance().clearOpenedTopics();
    w.Help1Click();
    EXPECT_EQ(hv::help::HelpService::instance().openedTopics(), QList<int>{240});
    hv::help::HelpService::instance().setRecording(false);
    // Closing the window removes the unzipped files, leaving only the archive in the work folder.
    w.close();
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"lading.zip"});
}

// The three field checks must speak in order (no archive, no folder, missing folder). An archive
// under another password, or one holding a zip, must abort the unzip and keep "Restore #2"
// disabled.
TEST_P(BackupWindow, TheUnzipChecksItsFieldsAndAWrongPasswordKeepsThePageClosed)
{
    TFormBackup w(database().writeSettingsFile());
    w.FormActivate();
    auto* archive = child<QLineEdit>(w, "EFOpenFileName");
    auto* folder = child<QLineEdit>(w, "EFRestorePath");
    archive->setText(QString());
    click(w, "BtnRestoreUnzip");
    folder->setText(QString());
    archive->setText(work.filePath("lading.zip"));
    click(w, "BtnRestoreUnzip");
    folder->setText(work.filePath("missing"));
    click(w, "BtnRestoreUnzip");
    EXPECT_EQ(msgs.texts(), (QStringList{"Please locate the lading.zip backup file.", "Please choose the folder destination.",
                                         "The folder destination does not exist."}));
    msgs.clear();
    {
        // The entry name follows the backup prefix pattern, "Bkup" plus 17 digits and "_", so only
        // the password differs from a real backup.
        QFile f(work.filePath("Bkup01022026101112123_Lading.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xml/>");
    }
    archive::ZipWriter z;
    ASSERT_TRUE(z.open(work.filePath("lading.zip"), "another password").ok);
    ASSERT_TRUE(z.addFile("Bkup01022026101112123_Lading.xml", work.filePath("Bkup01022026101112123_Lading.xml")).ok);
    ASSERT_TRUE(z.close().ok);
    folder->setText(work.path());
    click(w, "BtnRestoreUnzip");
    EXPECT_EQ(msgs.texts(), QStringList{"The password for this backup is not correct."});
    EXPECT_EQ(child<QLabel>(w, "LblUnzipFile")->text(), "Unzip Aborted.");
    EXPECT_FALSE(w.notebook()->isTabEnabled(3));

    // That archive inside one under the right password: the password is right, the file is not
    // a backup.
    msgs.clear();
    // The wrong-password archive is wrapped, under the right password, as an entry named like a
    // backup XML. The password now passes and the content check must reject it.
    ASSERT_TRUE(QFile::rename(work.filePath("lading.zip"), work.filePath("inner.zip")));
    archive::ZipWriter nested;
    ASSERT_TRUE(nested.open(work.filePath("lading.zip"), kArchivePassword).ok);
    ASSERT_TRUE(nested.addFile("Bkup01022026101112123_Lading.xml", work.filePath("inner.zip")).ok);
    ASSERT_TRUE(nested.close().ok);
    click(w, "BtnRestoreUnzip");
    EXPECT_EQ(msgs.texts(), QStringList{"The file \"lading.zip\" is not a Halvern backup: its entry \"Bkup01022026101112123_Lading.xml\" holds a zip archive."});
    EXPECT_EQ(child<QLabel>(w, "LblUnzipFile")->text(), "Unzip Aborted.");
    EXPECT_FALSE(w.notebook()->isTabEnabled(3));
    // No folder is left in the work folder after the aborted unzip.
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A list of made folders that cannot take the run's folder stops neither the backup nor the unzip:
// each says so once, in the status, and says nothing once the list can be used.
TEST_P(BackupWindow, AListOfMadeFoldersThatCannotBeUsedIsSaidInTheStatusAndStopsNothing)
{
    // XDG_DATA_HOME is pointed at a throw-away folder before MadeFoldersFile() is read, and the
    // guard puts the old value back when the test ends.
    QTemporaryDir data;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    const QString list = MadeFoldersFile();
    // A folder made at the list's path means the list cannot be used as a file, while the backup
    // and the unzip must still finish.
    ASSERT_TRUE(QDir().mkpath(list));   // a folder in the list's place

    TFormBackup w(database().writeSettingsFile());
    w.show();
    w.FormActivate();
    auto* status = child<hv::ui::StatusPanel>(w, "PnlMessage");
    msgs.chooseFileAnswer(work.filePath("lading.zip"));
    click(w, "BtnFileDest");
    click(w, "BtnHDDBackup");
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join('\n'));
    EXPECT_TRUE(child<QLabel>(w, "LblFile")->text().startsWith("Backup Complete. "));
    // The note names the list, a reason in parentheses, and the run's hidden folder in the work
    // path. That folder is ".halvern-backup-" followed by six letters or digits.
    const QRegularExpression note("^The list of made folders \"" + QRegularExpression::escape(list) + "\" cannot be used \\(.+\\): if this "
                                  "run is stopped, a later start will not remove its folder \"" + QRegularExpression::escape(work.path())
                                  + "/\\.halvern-backup-[A-Za-z0-9]{6}\"\\.$");
    EXPECT_TRUE(note.match(status->text()).hasMatch()) << qPrintable(status->text());
    // In red, and the hint of the button under the mouse does not take its place.
    EXPECT_EQ(status->textColor(), QColor(Qt::red));
    // Whole in the panel's tool tip, however narrow the panel.
    EXPECT_EQ(status->toolTip(), status->text());
    const QString said = status->text();
    // A status tip like the one shown on hover must not replace the red note.
    QStatusTipEvent hint(child<QPushButton>(w, "BtnHDDBackup")->statusTip());
    QCoreApplication::sendEvent(child<QPushButton>(w, "BtnHDDBackup"), &hint);
    EXPECT_EQ(status->text(), said);
    msgs.chooseFileAnswer(work.filePath("lading.zip"));
    click(w, "BtnRestoreDest");
    click(w, "BtnRestoreUnzip");
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join('\n'));
    EXPECT_EQ(child<QLabel>(w, "LblUnzipFile")->text(), "Unzip Completed.");
    // The unzip's note names its own HalvernRestore- folder together with the list.
    EXPECT_TRUE(status->text().contains("HalvernRestore-") && status->text().contains(list)) << qPrintable(status->text());

    // With the blocking folder gone the list can be used again, so the next backup and unzip clear
    // the status and its tool tip.
    ASSERT_TRUE(QDir(list).removeRecursively());
    click(w, "BtnHDDBackup");
    EXPECT_EQ(status->text(), "");
    EXPECT_EQ(status->toolTip(), "");
    click(w, "BtnRestoreUnzip");
    EXPECT_EQ(status->text(), "");
    w.close();
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"lading.zip"});
}

// An empty settings folder gives no connection. The window must say so, show "Not Ready", and hide
// itself within the short wait.
TEST(BackupWindowAlone, WithoutADatabaseTheWindowSaysSoAndCloses)
{
    hvtest::ScriptedMessages msgs;
    QTemporaryDir nowhere;
    TFormBackup w(nowhere.path());
    w.show();
    w.FormActivate();
    EXPECT_EQ(msgs.last(), "Cannot connect with Halvern. Contact system support.");
    EXPECT_EQ(w.findChild<hv::ui::StatusPanel*>("PnlMessage")->text(), "Not Ready");
    QTest::qWait(50);
    EXPECT_FALSE(w.isVisible());
}

// Creating the window sets the application's display name. The step labels on "Restore #1" that
// begin with a digit and a dot must all be bold; they are sorted because findChildren gives no set
// order.
TEST(BackupWindowAlone, MessageBoxesCarryTheProgramsTitleAndTheRestoreStepsAreBoldAlike)
{
    QTemporaryDir nowhere;
    TFormBackup w(nowhere.path());
    // Message boxes without a caption of their own are titled with the application's name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Halvern Backup / Restore");
    EXPECT_EQ(w.windowTitle(), "Halvern Backup / Restore");
    QWidget* page = w.notebook()->widget(2);
    QStringList steps;
    for (const QLabel* l : page->findChildren<QLabel*>())
        if (QRegularExpression("^[0-9]\\.").match(l->text()).hasMatch())
            steps << l->text() + (l->font().bold() ? " bold" : " plain");
    steps.sort();
    EXPECT_EQ(steps, (QStringList{"2. bold", "3. bold", "4. bold"}));
}

HV_BOTH_BACKENDS(BackupWindow);

} // namespace
