// The Export Freight for Accrual window as a user meets it: the count, the save dialog and its
// name rule, the stored folder, the messages, and a picture of it.
#include "CaptionWalk.h"
#include "DbTest.h"
#include "MasterRows.h"
#include "PathRows.h"
#include "SchemaSupport.h"
#include "StatusPanel.h"
#include "TFormExportFreight.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;

namespace {

// A fixed moment handed to the window as its clock, so the stored run date can be compared
// exactly.
const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15, 30));

class ExportFreightWindowTest : public hvtest::DbTest {
protected:
    // The seed gives two shipped bills and one unshipped bill. Bill 17 has two lines and bill 24
    // has none. The window should count three rows: the two lines of bill 17 plus one row for bill
    // 24. The unshipped bill 31 is left out.
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // The second connection the window's constructor takes beside the main one.
        second = connect(QStringLiteral("second"));
        // The program folder lies in the temporary folder. Later checks expect it as the folder
        // the save dialog offers by default.
        rec.ProgramFolder = folder.path();
        QString error;
        QList<hvtest::SeedRow> rows;
        for (const char* no : {"00614141000000017", "00614141000000024"})
            rows << hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), no}, {QStringLiteral("LaShipped"), true}});
        rows << hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), "00614141000000031"}});
        for (int sub : {1, 2})
            rows << hvtest::seedRow(QStringLiteral("CarInfo"), {{QStringLiteral("CFLaNo"), "00614141000000017"},
                                                                {QStringLiteral("CFSubNo"), sub},
                                                                {QStringLiteral("CFDesc"), QStringLiteral("Line %1").arg(sub)}});
        ASSERT_TRUE(hvtest::insertRows(conn(), rows, &error)) << qPrintable(error);
    }

    // The clock is set before the window is shown, so any time the window records is kNow. The
    // short wait lets the shown window settle before widgets are read.
    std::unique_ptr<import::TFormExportFreight> open()
    {
        auto w = std::make_unique<import::TFormExportFreight>(conn(), *second, rec);
        w->setClock([] { return kNow; });
        w->showNormal();
        w->resize(900, 420);
        QTest::qWait(10);
        return w;
    }
    QString count(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("LblCount"))->text(); }
    void clickExport(QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("BtnExport"))->click(); }
    // Counts only bills marked as exported. It reads the main connection, where the window writes
    // its marks.
    int exported() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Lading WHERE LaExported = 1")).toInt(); }

    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    QTemporaryDir folder;
    // Queued answers feed the window's dialogs in order; texts() gathers the messages shown and
    // fileRequests the save dialogs opened.
    hvtest::ScriptedMessages msgs;
};

TEST_P(ExportFreightWindowTest, ShowsTheRowCountAndExportsToTheChosenName)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Export Freight for Accrual"));
    EXPECT_EQ(count(w.get()), QStringLiteral("3"));   // rows, not bills
    EXPECT_EQ(hvtest::captionFaults(w.get()), QStringList());
    // A picture is saved only when the environment names a folder, and only on SQLite, so the two
    // backends do not write the same file.
    const QString shots = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!shots.isEmpty() && backend() == db::Backend::SQLite)
        EXPECT_TRUE(w->grab().save(QDir(shots).filePath(QStringLiteral("export-freight.png"))));

    // An empty name is refused and the dialog opens again; "accrual.txt" becomes "accrual.csv".
    msgs.chooseFileAnswer(folder.path() + QStringLiteral("/"));
    // The second queued answer, used when the dialog opens again after the empty name is refused.
    msgs.chooseFileAnswer(folder.path() + QStringLiteral("/accrual.txt"));
    clickExport(w.get());
    // Two save dialogs: the first one, which returned only a folder, and the one that gave a name.
    ASSERT_EQ(msgs.fileRequests.size(), 2u);
    const FileDialogRequest& asked = msgs.fileRequests.front();
    EXPECT_EQ(asked.caption, QStringLiteral("Export Freight for Accrual"));
    EXPECT_EQ(asked.folder, folder.path());   // the stored folder's default: the program folder
    // The offered file name is the first bill number of the selection.
    EXPECT_EQ(asked.fileName, QStringLiteral("00614141000000017"));
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Please provide file name"), QStringLiteral("File accrual.csv created.")}));
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("accrual.csv"))));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("accrual.txt"))));
    // Both shipped bills are marked. That leaves nothing to select, so the count below drops to
    // zero.
    EXPECT_EQ(exported(), 2);
    EXPECT_EQ(count(w.get()), QStringLiteral("0"));
    const auto stored = FindPathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("EXPORT_FREIGHT"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->path, folder.path());
    EXPECT_EQ(stored->fileName, QStringLiteral("accrual.csv"));
    // The run date comes from the injected clock, not from the system time.
    EXPECT_EQ(stored->runDate, kNow);
    EXPECT_TRUE(w->messagePanel()->text().isEmpty());

    // Nothing left to export: the button does nothing.
    msgs.clear();
    clickExport(w.get());
    // Still two requests: with nothing selected the click opens no dialog at all.
    EXPECT_EQ(msgs.fileRequests.size(), 2u);
    EXPECT_TRUE(msgs.texts().isEmpty());
}

TEST_P(ExportFreightWindowTest, CancelWritesAndMarksNothingAndAFailureIsShown)
{
    auto w = open();
    clickExport(w.get());   // no answer queued: the dialog is cancelled
    // One request: the dialog was shown and returned no answer.
    EXPECT_EQ(msgs.fileRequests.size(), 1u);
    const auto row = FindPathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("EXPORT_FREIGHT"));
    ASSERT_TRUE(row);   // read or added before the dialog, with no file name until one is given
    EXPECT_EQ(row->path, folder.path());
    EXPECT_EQ(row->fileName, QString());
    EXPECT_EQ(exported(), 0);

    const QString missing = QDir(folder.path()).filePath(QStringLiteral("gone/x"));
    msgs.chooseFileAnswer(missing);
    clickExport(w.get());
    // The message quotes the chosen path with ".csv" added, and the closing period sits inside the
    // quotes.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Cannot create file \"%1.csv.\" Make sure path is not write protected.")
                                            .arg(missing)});
    EXPECT_EQ(exported(), 0);
    // The failed export marks nothing, so all three rows stay for another attempt.
    EXPECT_EQ(count(w.get()), QStringLiteral("3"));
}

// The fixture's tests run once for each database backend.
HV_BOTH_BACKENDS(ExportFreightWindowTest);

} // namespace
