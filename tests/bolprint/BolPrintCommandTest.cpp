// The window-side command of "Create BOL Print Files": save first, every page in the print
// control window, the tables gone afterwards, nothing without an open bill.
#include "BolFixture.h"
#include "DbTest.h"
#include "SchemaSupport.h"

#include "BolPrintCommand.h"
#include "PreviewDialog.h"
#include "TFormPrint.h"
#include "StatusPanel.h"
#include "TFormLading.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Stores a bill, then opens a lading window whose session connects both its main and second
// connections to the test database. It marks a bill as open, because CreateBOLPrintFiles refuses
// to work otherwise.
class BolPrintCommand : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        QString err;
        // Carrier lines start on page 2, so 30 of them fill 21 rows there and 9 on page 3; with
        // the first page that makes three pages and three work tables.
        ASSERT_TRUE(hvtest::storeBill(conn(), {.customerLines = 2, .carrierLines = 30}, &err)) << qPrintable(err);
        window = std::make_unique<TFormLading>(nullptr, false);
        MainSession& s = window->session();
        ASSERT_TRUE(s.main.open(database().params())) << qPrintable(s.main.lastError());
        ASSERT_TRUE(s.second.open(database().params())) << qPrintable(s.second.lastError());
        // The real templates of the program folder; one test points this at a folder that does not
        // exist.
        s.rec.ReportFolder = hvtest::programDir() + QStringLiteral("/reports");
        s.billOpen = true;
    }
    void TearDown() override
    {
        window.reset();
        hvtest::DbTest::TearDown();
    }

    // Counts the tables whose name starts with "WORK" in any case, which is the prefix of the
    // per-page print tables.
    int workTables()
    {
        int n = 0;
        for (const QString& t : conn().userTables())
            n += t.startsWith(QLatin1String("WORK"), Qt::CaseInsensitive);
        return n;
    }

    std::unique_ptr<TFormLading> window;
    hvtest::ScriptedMessages msgs;
};

// Runs `work` on the modal window of type T once it is open (the meter lets events through
// before that), then closes it. Gives up after a minute, closing whatever modal window is open.
template <typename T>
void onModal(std::function<void(T*)> work)
{
    // Both objects are on the heap because the lambda runs after onModal returns. The lambda frees
    // them once the window is found or the minute is over.
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, work] {
        // Polls every 10 ms while the command under test sits in the window's modal loop; a modal
        // widget of another type does not count.
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg && elapsed->elapsed() < 60000)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (!dlg) {
            ADD_FAILURE() << "the window did not open";
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        work(dlg);
        // Closing the print window ends its modal loop, so the command can drop its tables and
        // return.
        dlg->template findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
    });
    timer->start(10);
}

TEST_P(BolPrintCommand, SavesThenShowsEveryPageInThePrintWindowAndDropsTheTables)
{
    int saves = 0;
    int pages = -1;
    int tablesWhileShown = -1;
    onModal<TFormPrint>([&](TFormPrint* dlg) {
        pages = dlg->findChild<QListWidget*>(QStringLiteral("LBPrintFiles"))->count();
        tablesWhileShown = workTables();
        // A second start while the first runs does nothing.
        EXPECT_EQ(CreateBOLPrintFiles(*window, hvtest::billNumber(17), [&] { return ++saves, true; }),
                  BolPrintResult::AlreadyRunning);
    });
    // The save callback counts its calls; Shown means the print window was opened and closed
    // again.
    EXPECT_EQ(CreateBOLPrintFiles(*window, hvtest::billNumber(17), [&] { return ++saves, true; }), BolPrintResult::Shown);
    EXPECT_EQ(saves, 1);
    // One list entry and one work table per page while the window is open, and no table once the
    // command has returned.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(tablesWhileShown, 3);
    EXPECT_EQ(workTables(), 0);
    EXPECT_FALSE(window->statusPanel()->isBusy());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(BolPrintCommand, NothingWithoutAnOpenBillOrAfterAFailedSave)
{
    int saves = 0;
    // Both a closed bill and an empty bill number give NoBill before the save callback is ever
    // called.
    window->session().billOpen = false;
    EXPECT_EQ(CreateBOLPrintFiles(*window, hvtest::billNumber(17), [&] { return ++saves, true; }), BolPrintResult::NoBill);
    window->session().billOpen = true;
    EXPECT_EQ(CreateBOLPrintFiles(*window, QString(), [&] { return ++saves, true; }), BolPrintResult::NoBill);
    EXPECT_EQ(saves, 0);
    // A save that fails stops the command after that single call, with no tables made.
    EXPECT_EQ(CreateBOLPrintFiles(*window, hvtest::billNumber(17), [&] { return ++saves, false; }), BolPrintResult::NotSaved);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(workTables(), 0);
    EXPECT_FALSE(window->statusPanel()->isBusy());
}

TEST_P(BolPrintCommand, AMissingTemplateIsShownAndTheTablesStillGo)
{
    window->session().rec.ReportFolder = QDir::temp().filePath(QStringLiteral("no-such-report-folder"));
    // Viewing a page with the templates missing reports the first page's template, BOLBoth.fr3,
    // once; the tables are dropped all the same.
    onModal<TFormPrint>([](TFormPrint* dlg) { dlg->findChild<QPushButton*>(QStringLiteral("BtnView"))->click(); });
    EXPECT_EQ(CreateBOLPrintFiles(*window, hvtest::billNumber(17), [] { return true; }), BolPrintResult::Shown);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("BOLBoth.fr3"))) << qPrintable(msgs.last());
    EXPECT_EQ(workTables(), 0);
}

// Runs every test of the fixture once per database backend.
HV_BOTH_BACKENDS(BolPrintCommand);

} // namespace
