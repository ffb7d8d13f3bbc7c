// The label panel on the bill notebook's Print page, in a started main window (offscreen): its
// controls by name, the style setting, the skip spinner, the rights, and the three commands on
// the open bill (its current values for labels, saved first for the pick list), with the
// preview closed by the test and the work tables gone afterwards.
#include "LabelFixture.h"
#include "../report/PdfTools.h"

#include "BillNotebook.h"
#include "LabelCommands.h"
#include "PathRows.h"
#include "PreviewDialog.h"
#include "RightsMap.h"
#include "TFormLading.h"
#include "TextRoutines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Runs `work` on the preview once it is open, then closes it. Gives up after a minute.
void onPreview(std::function<void(report::PreviewDialog*)> work)
{
    // The command opens its preview modally and only returns once the preview closes, so this
    // timer is started before the command runs and its ticks are handled while the preview is up.
    // Each tick checks whether the active modal widget is a PreviewDialog yet.
    auto* timer = new QTimer;
    // The elapsed timer lives on the heap because the lambda outlives this function. It is deleted
    // on the tick that ends the polling.
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, work] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        // Until a preview shows up, the timer keeps polling every 10 ms for at most 60000 ms.
        if (!dlg && elapsed->elapsed() < 60000)
            return;
        // Once the timer stops, no further tick can run. deleteLater frees the timer only after
        // this slot returns to the event loop, because the timer is still emitting.
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        // After a minute with no preview, a failure is recorded. Whatever modal widget is up gets
        // closed so the command under test can return instead of hanging the test.
        if (!dlg) {
            ADD_FAILURE() << "no preview opened";
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        // `work` runs while the preview is still open, so page counts and work tables reflect the
        // state during the preview.
        work(dlg);
        // Closing through the dialog's own BtnClose ends the modal run, and the command then
        // returns its result to the test.
        dlg->findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
    });
    timer->start(10);
}

class LabelPanel : public hvtest::LabelDbTest {
protected:
    // Every test sees a bill with two carrier lines of 5 and 7 handling units, 12 in all. The
    // carrier is printed on labels.
    void SetUp() override
    {
        hvtest::LabelDbTest::SetUp();
        exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))});
        // The two lines give 5 + 7 = 12 handling units, which the label test reads back as "12 of
        // 12".
        carrierLine(1, 5, 20, QStringLiteral("Canned corn"));
        carrierLine(2, 7, 28, QStringLiteral("Canned peas"));
        // DefLabelPrintCarrier 1 puts the carrier name and total on the labels.
        exec(QStringLiteral("UPDATE Defaults SET DefLabelPrintCarrier = ?"), {1});
    }
    void TearDown() override
    {
        // The open bill is discarded before the window goes, so no unsaved change outlives the
        // test.
        if (window) {
            window->bills().discard();
            window.reset();
        }
        // The current directory captured when the fixture was built is restored, in case the
        // window changed it.
        QDir::setCurrent(saved);
        hvtest::LabelDbTest::TearDown();
    }

    // Starts the main window (its Print page holds the panel) and opens the stored bill.
    void start()
    {
        window = std::make_unique<TFormLading>(nullptr, false);
        // The panel is searched for inside the Print page's command frame. The ASSERT ends start()
        // early if it is missing.
        panel = window->notebook()->printCommandsFrame()->findChild<LabelPrintPanel*>();
        ASSERT_TRUE(panel);

        // The program folder points at the settings file written for this test's database before
        // start-up reads it.
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        // A no-op help hook keeps help requests from opening anything during the test.
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
        // Start-up has to reach Ready before any bill can be opened.
        ASSERT_EQ(window->runStartup(), StartupResult::Ready);
        // The report folder is set after start-up, so the label and pick-list templates come from
        // the tests' reports folder.
        window->session().rec.ReportFolder = hvtest::programDir() + QStringLiteral("/reports");
        window->resize(1280, 800);
        window->show();
        // Bill 17 is opened as if it were picked from the last bills, so the panel has an open
        // bill to work on.
        window->LastBOLsClick(hvtest::billNumber(17));
        ASSERT_TRUE(window->bills().isOpen());
        window->notebook()->setCurrentWidget(window->notebook()->findChild<QWidget*>(QStringLiteral("PagePrint")));
        // Messages from start-up are dropped so each test checks only its own.
        msgs.clear();
    }

    template <class T>
    T* find(const char* name)
    {
        // A missing widget records a failure under its name and returns null. Callers ASSERT
        // before dereferencing where that matters.
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    // The PRINT action sends the run to a PDF under the temporary folder instead of a preview. The
    // path is returned for reading the text back.
    QString printed(const QString& name)
    {
        panel->setAction(QStringLiteral("PRINT"));
        panel->component().print.outputFile = out.filePath(name);
        return panel->component().print.outputFile;
    }

    QString saved = QDir::currentPath();
    std::unique_ptr<TFormLading> window;
    LabelPrintPanel* panel = nullptr;
    QTemporaryDir out;
};

// The PALLETLABEL setting "2" checks the third radio. Clicking the second radio changes the
// panel's style, the session's palletLabel and the stored setting to "1" together.
TEST_P(LabelPanel, ShowsTheStoredStyleAndStoresAChosenOne)
{
    ASSERT_TRUE(SavePathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("PALLETLABEL"), QStringLiteral("2"), QString()));
    start();
    auto* group = find<QGroupBox>("RGPalletLabelStyle");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), QStringLiteral("Pallet Label Print Style"));
    const auto radios = group->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(radios[0]->text(), QStringLiteral("Avery 5164 (6 per page)"));
    EXPECT_TRUE(radios[2]->isChecked());
    EXPECT_EQ(panel->labelStyle(), 2);

    radios[1]->click();
    EXPECT_EQ(panel->labelStyle(), 1);
    EXPECT_EQ(window->session().palletLabel, QStringLiteral("1"));
    EXPECT_EQ(SystemSettingOr(conn(), QStringLiteral("PALLETLABEL"), QString()), QStringLiteral("1"));

    EXPECT_EQ(find<QPushButton>("SBPalletLabel")->text(), QStringLiteral("Print Pallet Labels"));
    EXPECT_EQ(find<QPushButton>("SBPrintBarCodeOnly")->text(), QStringLiteral("Create Bar Code BMP File Only"));
    EXPECT_EQ(find<QPushButton>("SBPrintBarCodeOnly")->statusTip(), QStringLiteral("Creates a bitmap file of the current bill of lading number"));
    EXPECT_EQ(find<QPushButton>("SBPrintPickList")->text(), QStringLiteral("Create Inventory Pick List"));
    EXPECT_EQ(find<QPushButton>("SBPrintPickList")->statusTip(), QStringLiteral("Print BOL Inventory Pick list"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// The stored value "7" matches none of the three radios, so none is checked and labelStyle is -1.
// Printing then gives one label, so the consignee appears once.
TEST_P(LabelPanel, AStoredStyleOutsideTheGroupPrintsOneLabel)
{
    ASSERT_TRUE(SavePathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("PALLETLABEL"), QStringLiteral("7"), QString()));
    start();
    for (QRadioButton* r : find<QGroupBox>("RGPalletLabelStyle")->findChildren<QRadioButton*>())
        EXPECT_FALSE(r->isChecked()) << qPrintable(r->text());
    EXPECT_EQ(panel->labelStyle(), -1);
    const QString file = printed(QStringLiteral("other-style.pdf"));
    EXPECT_EQ(panel->SBPalletLabelClick(), LabelRunResult::Shown);
    EXPECT_EQ(hvtest::pdfText(file, false).count(hvtest::kConsignee), 1);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// The skip spinner clamps to 0..999. Down at 0 stays 0, two ups from 998 stop at 999, and setting
// 4000 is clamped to 999.
TEST_P(LabelPanel, TheSpinnerStaysWithinZeroTo999)
{
    start();
    auto* field = find<QSpinBox>("EFPalletLabelSkip");
    auto* up = find<QToolButton>("SpnPalletLabelSkipUp");
    auto* down = find<QToolButton>("SpnPalletLabelSkipDown");
    ASSERT_TRUE(field && up && down);
    EXPECT_TRUE(find<QWidget>("SpnPalletLabelSkip"));
    EXPECT_EQ(field->value(), 0);
    down->click();
    EXPECT_EQ(field->value(), 0);
    up->click();
    up->click();
    EXPECT_EQ(panel->labelSkip(), 2);
    down->click();
    EXPECT_EQ(panel->labelSkip(), 1);
    field->setValue(998);
    up->click();
    up->click();
    EXPECT_EQ(field->value(), 999);
    field->setValue(4000);
    EXPECT_EQ(field->value(), 999);
}

TEST_P(LabelPanel, TheInventoryRightShowsThePickListAndTheViewRightKeepsTheLabels)
{
    start();
    for (const QString& name : {QStringLiteral("SBPrintPickList"), QStringLiteral("SBPalletLabel"), QStringLiteral("SBPrintBarCodeOnly")})
        EXPECT_TRUE(window->control(name)) << qPrintable(name);
    EXPECT_FALSE(window->missingRightsControls().contains(QStringLiteral("SBPrintPickList")));
    // Rights are set to everything except Inventory, with the bill right set to 'V'. The pick-list
    // button is then hidden while both label buttons stay enabled. Restoring all rights shows it
    // again.
    UserRights r = UserRights::all();
    r.Inventory = false;
    r.Bill = 'V';
    window->session().rec.Rights = r;
    window->applyRights();
    EXPECT_TRUE(window->isHidden(QStringLiteral("SBPrintPickList")));
    EXPECT_FALSE(window->isDisabled(QStringLiteral("SBPalletLabel")));
    EXPECT_FALSE(window->isDisabled(QStringLiteral("SBPrintBarCodeOnly")));
    window->session().rec.Rights = UserRights::all();
    window->applyRights();
    EXPECT_FALSE(window->isHidden(QStringLiteral("SBPrintPickList")));
}

TEST_P(LabelPanel, LabelsPreviewTheCurrentValuesAndTheTableGoesWithThePreview)
{
    // PALLETLABELQTY "1" prints one label per handling unit. PALLETLABELORDER "1" puts the
    // customer ID on the labels, and it is read at start-up.
    ASSERT_TRUE(SavePathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("PALLETLABELQTY"), QStringLiteral("1"), QString()));
    ASSERT_TRUE(SavePathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("PALLETLABELORDER"), QStringLiteral("1"), QString()));
    start();
    find<QRadioButton>("RGPalletLabelStyle2")->click();   // 5168: four to a sheet
    // With one skipped cell, 1 blank cell + 12 labels = 13 cells. On four-cell sheets that is
    // ceil(13 / 4) = 4 pages.
    panel->setLabelSkip(1);
    int pages = -1;
    int tablesWhileShown = -1;
    onPreview([&](report::PreviewDialog* dlg) {
        pages = dlg->pageCount();
        // While the preview is open exactly one work table exists. It is gone once the preview
        // closes.
        tablesWhileShown = workTables().size();
    });
    EXPECT_EQ(panel->SBPalletLabelClick(), LabelRunResult::Shown);
    EXPECT_EQ(pages, 4);   // one skipped cell and twelve labels on four-label sheets
    EXPECT_EQ(tablesWhileShown, 1);
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));

    // The bill's current values are printed without saving it; PALLETLABELORDER "1" (read at
    // start-up) puts the consignee's customer ID on the labels.
    ASSERT_TRUE(window->bills().setText(QStringLiteral("LaCoCID"), QStringLiteral("EDITED-CID")));
    // The edited customer ID appears on all 12 labels, and the shipper ID is absent because of the
    // order setting. The bill stays changed and the stored row keeps CUST-4411, so labels never
    // save the bill.
    const QString file = printed(QStringLiteral("current.pdf"));
    EXPECT_EQ(panel->SBPalletLabelClick(), LabelRunResult::Shown);
    const QString text = hvtest::pdfText(file, false);
    EXPECT_EQ(text.count(QStringLiteral("EDITED-CID")), 12);
    EXPECT_FALSE(text.contains(QStringLiteral("SID-778812")));
    EXPECT_TRUE(text.contains(QStringLiteral("12 of 12")));
    EXPECT_TRUE(window->bills().isChanged());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT LaCoCID FROM Lading WHERE LaNo = ?"), {hvtest::billNumber(17)}).toString(),
              QStringLiteral("CUST-4411"));
}

// A carrier line of kItem pulls 10 from receipt 1. The trailer is edited without saving. Because
// the pick list saves the bill first, the bill is no longer changed, the stored trailer is the new
// one, and the PDF shows it along with receipt 1's location A-01-03.
TEST_P(LabelPanel, ThePickListSavesTheBillFirst)
{
    stockInventory();
    carrierLine(3, 3, 4, QStringLiteral("Brass fittings"), hvtest::kItem, 1, 10);
    start();
    ASSERT_TRUE(window->bills().setText(QStringLiteral("LaCaTrailer"), QStringLiteral("TRL-NEW-1")));
    const QString file = printed(QStringLiteral("pick.pdf"));
    EXPECT_EQ(panel->SBPrintPickListClick(), LabelRunResult::Shown);
    EXPECT_FALSE(window->bills().isChanged());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT LaCaTrailer FROM Lading WHERE LaNo = ?"), {hvtest::billNumber(17)}).toString(),
              QStringLiteral("TRL-NEW-1"));
    const QString text = hvtest::pdfText(file).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("TRL-NEW-1")));
    EXPECT_TRUE(text.contains(QStringLiteral("A-01-03")));
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(LabelPanel, TheBarcodeFileAndNothingWithoutAnOpenBill)
{
    start();
    QTemporaryDir folder;
    // The queued answer is given to the save dialog the button opens. The proposed file name is
    // the bill number plus ".bmp".
    msgs.chooseFileAnswer(folder.filePath(QStringLiteral("code.bmp")));
    find<QPushButton>("SBPrintBarCodeOnly")->click();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("code.bmp"))));
    ASSERT_EQ(msgs.fileRequests.size(), 1u);
    EXPECT_EQ(msgs.fileRequests[0].fileName, hvtest::billNumber(17) + QStringLiteral(".bmp"));

    // With no bill open, all three commands return NoBill without opening a file dialog, showing a
    // message or leaving a work table.
    window->bills().discard();
    msgs.fileRequests.clear();
    EXPECT_EQ(panel->SBPrintBarCodeOnlyClick(), BarcodeFileResult::NoBill);
    EXPECT_EQ(panel->SBPalletLabelClick(), LabelRunResult::NoBill);
    EXPECT_EQ(panel->SBPrintPickListClick(), LabelRunResult::NoBill);
    EXPECT_TRUE(msgs.fileRequests.empty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_TRUE(workTables().isEmpty());
}

HV_BOTH_BACKENDS(LabelPanel);

} // namespace
