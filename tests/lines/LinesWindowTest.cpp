// The "Customer" and "Carrier Info." pages, the two line dialogs and the pick window in the
// main window, offscreen, found by their control names. With HV_LINES_SCREENSHOTS naming a
// folder, the screenshot test also saves lines-customer.png, lines-carrier.png,
// dialog-custinfo.png, dialog-carinfo.png and pick-window.png there.
#include "BillNotebook.h"
#include "CarrierLines.h"
#include "DataGrid.h"
#include "FieldEdits.h"
#include "IncrementalSearch.h"
#include "LinePages.h"
#include "CaptionWalk.h"
#include "LinesFixture.h"
#include "LookupCombo.h"
#include "ModuleCommands.h"
#include "RightsMap.h"
#include "RowsModel.h"
#include "TFormCFPDGet.h"
#include "TFormCarInfo.h"
#include "TFormCustInfo.h"
#include "TFormLading.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace hv;
using namespace hv::mainprog;
using hvtest::kBill;
using hvtest::kItem;

namespace {

// Starts the main window offscreen against the lines database. Tests call start() after seeding
// rows, then openBill() to load kBill and show a notebook page. The line dialogs run through the
// RunCustInfoDialog and RunCarInfoDialog hooks and the pick window through its run hook. Each hook
// drives the dialog's controls by name and returns its result.
class LinesWindowTest : public hvtest::LinesDbTest {
protected:
    void SetUp() override
    {
        hvtest::LinesDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // These are the rows that start() runs the window's startup against: a Control row holding
        // a scrambled text, and a $SYS user whose preferences are the lines of SystemRecord().
        exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))});
        QStringList prefs;
        PreferencesToLines(prefs, SystemRecord());
        exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk03) VALUES (?, ?)"), {QStringLiteral("$SYS"), TextOfLines(prefs)});
    }
    void start()
    {
        window = std::make_unique<TFormLading>(nullptr, false);
        // The program folder points at the settings file written by the database fixture.
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        // A fixed today keeps any date-dependent output the same on every run.
        window->session().today = QDate(2026, 3, 14);
        // Help requests do nothing and the work folder is empty, so the offscreen run opens
        // nothing outside the window.
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
        // ASSERT inside a helper ends only this helper. The calling test goes on, and its own
        // checks then fail.
        ASSERT_EQ(window->runStartup(), StartupResult::Ready);
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Messages raised during startup are dropped, so msgs holds only what the test itself
        // causes.
        msgs.clear();
    }
    // Opens the bill and shows a page of the notebook ("PageCustomer", "PageCarrierInfo").
    void openBill(const char* page)
    {
        ASSERT_TRUE(window->bills().openBill(kBill));
        window->notebook()->showBill();
        window->showNotebook();
        // The page is looked up by object name; a wrong name passes nullptr to setCurrentWidget.
        window->notebook()->setCurrentWidget(window->notebook()->findChild<QWidget*>(QString::fromLatin1(page)));
        // Lets the page switch and the grids' reloads finish before the test reads them.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The hooks are shared between tests and their lambdas capture one test's locals by
        // reference, so they are cleared before those locals go away.
        RunCustInfoDialog = nullptr;
        RunCarInfoDialog = nullptr;
        if (window) {
            // The open bill is discarded before the window is destroyed.
            window->bills().discard();
            window.reset();
        }
        // Restores the working directory captured when the fixture was built, whatever the test
        // changed.
        QDir::setCurrent(saved);
        hvtest::LinesDbTest::TearDown();
    }
    template <class T>
    T* find(QObject* in, const char* name)
    {
        // A missing control is reported with its name, but nullptr is still returned; a caller
        // that uses it at once then crashes after the report.
        T* w = in->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    template <class T>
    T* find(const char* name) { return find<T>(window.get(), name); }
    ui::DataGrid* grid(const char* name) { return find<ui::DataGrid>(name); }
    // The pick window is a single shared instance, not a child looked up by name; tests check it
    // for null before use.
    TFormCFPDGet* pick() { return TFormCFPDGet::instance(); }
    void click(const char* name) { find<QToolButton>(name)->click(); }

    std::unique_ptr<TFormLading> window;
    QString saved = QDir::currentPath();
};

TEST_P(LinesWindowTest, PagesShowTheLinesWithTheirTotals)
{
    // The customer lines hold 3 + 4 = 7 packages and 1500 + 250 = 1,750 weight; the page's totals
    // must show these.
    exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet) VALUES (?, ?, ?, ?, ?, ?)"),
         {kBill, 1, QStringLiteral("PO-1"), 3, 1500, 1});
    exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIWeight) VALUES (?, ?, ?, ?, ?)"),
         {kBill, 2, QStringLiteral("PO-2"), 4, 250});
    // One carrier line linked to item WIDGET, receipt 1, quantity 10, for the carrier grid and its
    // totals.
    exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFPkgQty, CFWeight, CFDesc, CFInvItemNo, CFInvNo, CFInvQty) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {kBill, 1, 2, 10, 840, QStringLiteral("Widgets"), kItem, 1, 10});
    start();
    // Every line command exists as a named control on the window.
    for (const char* name : {"SBCINew", "SBCICopy", "SBCIEdit", "SBCIDel", "SBCIMoveUp", "SBCIMoveDown", "SBCFNew", "SBCFCopy", "SBCFEdit",
                             "SBCFDel", "SBCFMoveUp", "SBCFMoveDown"})
        EXPECT_TRUE(window->control(QString::fromLatin1(name))) << name;
    // Before any bill is open, the grid is empty and the totals are blank.
    EXPECT_EQ(grid("DBGCustOrderInfo")->rowsModel()->size(), 0);   // no bill open
    EXPECT_EQ(find<QLineEdit>("EFCITotPkgs")->text(), QString());
    openBill("PageCustomer");
    ui::DataGrid* ci = grid("DBGCustOrderInfo");
    EXPECT_EQ(ci->rowsModel()->size(), 2);
    EXPECT_EQ(ci->rowsModel()->text(0, u"CIOrderNo"), QStringLiteral("PO-1"));
    EXPECT_EQ(find<QLineEdit>("EFCITotPkgs")->text(), QStringLiteral("7"));
    // The weight total is shown with a thousands separator.
    EXPECT_EQ(find<QLineEdit>("EFCITotWeight")->text(), QStringLiteral("1,750"));
    ui::DataGrid* cf = grid("DBGCarInfo");
    EXPECT_EQ(cf->rowsModel()->size(), 1);
    EXPECT_EQ(cf->rowsModel()->text(0, u"CFInvItemNo"), kItem);
    // Column 1 carries "Handling Unit" as its group title.
    EXPECT_EQ(cf->rowsModel()->headerData(1, Qt::Horizontal, ui::RowsModel::GroupRole).toString(), QStringLiteral("Handling Unit"));
    EXPECT_EQ(find<QLineEdit>("EFCFTotHandQty")->text(), QStringLiteral("2"));
    EXPECT_EQ(find<QLineEdit>("EFCFTotPkgQty")->text(), QStringLiteral("10"));
    EXPECT_EQ(find<QLineEdit>("EFCFTotWeight")->text(), QStringLiteral("840"));
}

TEST_P(LinesWindowTest, CustomerLineCommands)
{
    start();
    openBill("PageCustomer");
    ui::DataGrid* ci = grid("DBGCustOrderInfo");
    QStringList captions;
    // Each run of the dialog types an order number and the packages (given per run), or cancels.
    QList<std::pair<QString, QString>> typed;
    // The hook stands in for running the dialog modally; its return value is taken as the dialog's
    // result.
    RunCustInfoDialog = [&](TFormCustInfo& d) {
        d.show();
        captions << d.windowTitle();
        // With no typed values left, the run counts as Cancel.
        if (typed.isEmpty())
            return int(QDialog::Rejected);
        const auto [order, pkgs] = typed.takeFirst();
        auto* no = find<QLineEdit>(&d, "EFCIOrderNo");
        // Each field is cleared first so the typed text replaces the default instead of adding to
        // it.
        no->clear();
        QTest::keyClicks(no, order);
        auto* p = find<QLineEdit>(&d, "EFCIPkgs");
        p->clear();
        QTest::keyClicks(p, pkgs);
        find<QPushButton>(&d, "SBSave")->click();
        return d.result();
    };
    // Cancel in mode "Add" makes no line; edit, clone, delete and moves do nothing without lines.
    click("SBCINew");
    // None of these opens the dialog without lines, as the single caption shows.
    for (const char* b : {"SBCIEdit", "SBCICopy", "SBCIDel", "SBCIMoveUp", "SBCIMoveDown"})
        click(b);
    EXPECT_EQ(captions, QStringList{QStringLiteral("Add Customer Order Information")});
    EXPECT_EQ(orderLines(), QStringList());

    typed = {{QStringLiteral("PO-A"), QStringLiteral("40000")}, {QStringLiteral("PO-B"), QStringLiteral("5")}};
    // Two adds, each using the next pair of typed values.
    click("SBCINew");
    click("SBCINew");
    EXPECT_EQ(orderLines(), (QStringList{QStringLiteral("1:PO-A"), QStringLiteral("2:PO-B")}));
    // 40000 cannot be typed: the fifth digit was refused.
    EXPECT_EQ(value(QStringLiteral("SELECT CIPkgs FROM CustOrderInfo WHERE CISubNo = 1")), 4000);
    // 4000 + 5 = 4005.
    EXPECT_EQ(find<QLineEdit>("EFCITotPkgs")->text(), QStringLiteral("4005"));
    // The line just added becomes current.
    EXPECT_EQ(ci->currentValue(QStringLiteral("CISubNo")).toInt(), 2);

    // Clone line 1: added after the last line.
    ci->locateKey(QStringLiteral("1"));
    // An empty order number and 1 package, so the clone shows as "3:".
    typed = {{QString(), QStringLiteral("1")}};
    click("SBCICopy");
    EXPECT_EQ(captions.last(), QStringLiteral("Copy Customer Order Information & Add New"));
    EXPECT_EQ(orderLines(), (QStringList{QStringLiteral("1:PO-A"), QStringLiteral("2:PO-B"), QStringLiteral("3:")}));
    EXPECT_EQ(ci->currentValue(QStringLiteral("CISubNo")).toInt(), 3);

    // Edit through a double click on line 2.
    ci->locateKey(QStringLiteral("2"));
    typed = {{QStringLiteral("PO-B2"), QStringLiteral("6")}};
    const QPoint at = ci->visualRect(ci->model()->index(1, 1)).center();
    QTest::mouseClick(ci->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(ci->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(captions.last(), QStringLiteral("Edit Customer Order Information"));
    EXPECT_EQ(orderLines(), (QStringList{QStringLiteral("1:PO-A"), QStringLiteral("2:PO-B2"), QStringLiteral("3:")}));
    EXPECT_EQ(ci->currentValue(QStringLiteral("CISubNo")).toInt(), 2);

    // Move line 2 up: it becomes line 1 and stays current.
    click("SBCIMoveUp");
    EXPECT_EQ(orderLines(), (QStringList{QStringLiteral("1:PO-B2"), QStringLiteral("2:PO-A"), QStringLiteral("3:")}));
    // The moved line stays current under its new number.
    EXPECT_EQ(ci->currentValue(QStringLiteral("CIOrderNo")).toString(), QStringLiteral("PO-B2"));

    // Delete through the context menu: the rest is renumbered and the totals follow.
    ci->locateKey(QStringLiteral("1"));
    find<QAction>("SBCIDelItem")->trigger();
    EXPECT_EQ(orderLines(), (QStringList{QStringLiteral("1:PO-A"), QStringLiteral("2:")}));
    // PO-B2 with 6 packages is gone, leaving PO-A's 4000 plus the clone's 1.
    EXPECT_EQ(find<QLineEdit>("EFCITotPkgs")->text(), QStringLiteral("4001"));
    // The bill's last line number follows the renumbering.
    EXPECT_EQ(window->bills().lastCISubNo(), 2);
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_P(LinesWindowTest, ViewRightKeepsTheLinesAsTheyAre)
{
    exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo) VALUES (?, ?, ?)"), {kBill, 1, QStringLiteral("PO-1")});
    start();
    // The view-only right is applied after startup, as it would be after a change of user.
    window->session().rec.Rights.Bill = 'V';
    window->applyRights();
    openBill("PageCustomer");
    int runs = 0;
    RunCustInfoDialog = [&](TFormCustInfo&) {
        ++runs;
        return int(QDialog::Rejected);
    };
    // The disabled Edit button, a double click and the New menu item all leave the hook unrun.
    EXPECT_FALSE(find<QToolButton>("SBCIEdit")->isEnabled());
    ui::DataGrid* ci = grid("DBGCustOrderInfo");
    const QPoint at = ci->visualRect(ci->model()->index(0, 1)).center();
    QTest::mouseClick(ci->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(ci->viewport(), Qt::LeftButton, {}, at);
    find<QAction>("SBCINewItem")->trigger();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(orderLines(), QStringList{QStringLiteral("1:PO-1")});
}

TEST_P(LinesWindowTest, CarrierLineFromThePickWindowWithAPull)
{
    hvtest::LinesDbTest::Item item;
    item.perPackage = 2;
    // The empty third entry becomes null, so only the second and fourth descriptions show up on
    // the bill.
    item.more = {QStringLiteral("Second line"), QString(), QStringLiteral("Fourth line")};
    addItem(item);
    hvtest::LinesDbTest::Item other;
    // "AAA" sorts before WIDGET by number, so it is current when the pick window opens.
    other.no = QStringLiteral("AAA");
    other.desc = QStringLiteral("Another item");
    addItem(other);
    const qint64 r1 = receive(kItem, 5);
    // Receipt 1 holds 5 and receipt 2 holds 20; a pull of 7 can only come from receipt 2.
    const qint64 r2 = receive(kItem, 20);
    start();
    openBill("PageCarrierInfo");
    ASSERT_TRUE(pick());

    QStringList offered;
    RunCarInfoDialog = [&](TFormCarInfo& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Carrier Information"));
        EXPECT_TRUE(find<QToolButton>(&d, "SBCFPDGet")->isVisible());
        // The pick window's hook is set inside the dialog's hook because the window opens from the
        // dialog's SBCFPDGet button.
        pick()->run = [&](TFormCFPDGet& p) {
            p.show();
            EXPECT_EQ(p.PickSortField(), QStringLiteral("CFPDNo"));
            ui::DataGrid* g = find<ui::DataGrid>(&p, "DBGCarInfoPD");
            EXPECT_TRUE(g->isTitleHighlighted(QStringLiteral("CFPDNo")));
            EXPECT_EQ(g->currentValue(QStringLiteral("CFPDNo")).toString(), QStringLiteral("AAA"));
            g->locateKey(kItem);
            auto* hand = find<QLineEdit>(&p, "EFCFPDHandQty");
            EXPECT_EQ(hand->text(), QStringLiteral("1"));
            EXPECT_EQ(find<QLineEdit>(&p, "EFCFPDWeight")->text(), QStringLiteral("420"));
            hand->setText(QStringLiteral("3"));
            // The extended weight is 3 handling units × 420 = 1260.
            EXPECT_EQ(find<QLineEdit>(&p, "EFCFPDExtWeight")->text(), QStringLiteral("1260"));
            find<QLineEdit>(&p, "EFInvQty")->setText(QStringLiteral("7"));
            // Records every receipt offered for the pull and takes the first.
            p.chooseReceipt = [&](const db::Rows& rows) -> std::optional<qint64> {
                for (const db::Row r : rows)
                    offered << QString::number(r.int64(u"InvNo"));
                return rows.first().int64(u"InvNo");
            };
            find<QPushButton>(&p, "SBInvenPull")->click();
            // After the pull, the label shows the receipt chosen for it.
            EXPECT_EQ(find<QLabel>(&p, "LblInvNo")->text(), QString::number(r2));
            find<QToolButton>(&p, "SBCFPDAdd")->click();
            return p.result();
        };
        find<QToolButton>(&d, "SBCFPDGet")->click();
        // Weight, hand quantity and description come back from the pick window into the dialog.
        EXPECT_EQ(find<ui::CalcEdit>(&d, "EFCFWeight")->text(), QStringLiteral("1,260"));
        EXPECT_EQ(find<QLineEdit>(&d, "EFCFHandQty")->text(), QStringLiteral("3"));
        EXPECT_EQ(find<QLineEdit>(&d, "EFCFPkgQty")->text(), QStringLiteral("4"));
        EXPECT_EQ(find<QComboBox>(&d, "LUCFDesc")->currentText(), QStringLiteral("Steel widgets"));
        EXPECT_EQ(find<QLabel>(&d, "LblCFInvQty")->text(), QStringLiteral("7"));
        EXPECT_TRUE(find<QLabel>(&d, "LblCFInvQty")->isVisible());
        EXPECT_TRUE(find<QLabel>(&d, "LblCFInvLbl")->isVisible());
        EXPECT_EQ(find<QLabel>(&d, "LblCFPDMultiLine")->text(), QStringLiteral("Multiple Lines"));
        // The null third description is skipped: only the second and fourth lines fill the memo.
        EXPECT_EQ(find<QPlainTextEdit>(&d, "MmoCFPDMultiLine")->toPlainText(), QStringLiteral("Second line\nFourth line"));
        find<QPushButton>(&d, "SBSave")->click();
        return d.result();
    };
    click("SBCFNew");
    EXPECT_EQ(offered, QStringList{QString::number(r2)});   // receipt 1 holds only 5
    // Saving makes the linked line first and each extra description a plain line after it. The "2"
    // in the first line is r2's receipt number.
    EXPECT_EQ(carrierLines(), (QStringList{QStringLiteral("1:Steel widgets:WIDGET/2/7"), QStringLiteral("2:Second line"),
                                           QStringLiteral("3:Fourth line")}));
    // 20 − 7 = 13 remain on receipt 2; receipt 1 is untouched.
    EXPECT_EQ(remaining(r2), 13);
    EXPECT_EQ(remaining(r1), 5);
    EXPECT_EQ(find<QLineEdit>("EFCFTotWeight")->text(), QStringLiteral("1,260"));
    // The last line written becomes current.
    EXPECT_EQ(grid("DBGCarInfo")->currentValue(QStringLiteral("CFSubNo")).toInt(), 3);
    // The completed pull emptied the window's quantity and receipt.
    EXPECT_EQ(find<QLineEdit>(pick(), "EFInvQty")->text(), QStringLiteral("0"));
    EXPECT_FALSE(pick()->chosenReceipt());
    expectConsistent("after the pull");

    // Editing the linked line shows its inventory and the note, and moves no stock.
    grid("DBGCarInfo")->locateKey(QStringLiteral("1"));
    RunCarInfoDialog = [&](TFormCarInfo& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Carrier Information"));
        // Editing a linked line hides the pick button and shows the inventory warning instead.
        EXPECT_FALSE(find<QToolButton>(&d, "SBCFPDGet")->isVisible());
        EXPECT_TRUE(find<QLabel>(&d, "LblCFInvWarning")->isVisible());
        EXPECT_EQ(find<QLabel>(&d, "LblCFInvQty")->text(), QStringLiteral("7"));
        find<QLineEdit>(&d, "EFCFHandQty")->setText(QStringLiteral("5"));
        find<QPushButton>(&d, "SBSave")->click();
        return d.result();
    };
    click("SBCFEdit");
    EXPECT_EQ(value(QStringLiteral("SELECT CFHandQty FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = 1"), {kBill}), 5);
    // Changing the hand quantity moves no stock.
    EXPECT_EQ(remaining(r2), 13);

    // Deleting it gives the 7 back.
    click("SBCFDel");
    // 13 + 7 = 20: receipt 2 is whole again.
    EXPECT_EQ(remaining(r2), 20);
    // The two plain lines are renumbered from 1.
    EXPECT_EQ(carrierLines(), (QStringList{QStringLiteral("1:Second line"), QStringLiteral("2:Fourth line")}));
    expectConsistent("after the delete");
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(LinesWindowTest, PickWindowKeepsItsPlaceAndItsChosenReceipt)
{
    hvtest::LinesDbTest::Item a;
    a.no = QStringLiteral("A1");
    a.desc = QStringLiteral("Zinc plates");
    addItem(a);
    hvtest::LinesDbTest::Item b;
    b.no = QStringLiteral("B1");
    b.desc = QStringLiteral("Aluminium rods");
    addItem(b);
    receive(QStringLiteral("A1"), 10);
    start();
    openBill("PageCarrierInfo");
    TFormCFPDGet* p = pick();
    ASSERT_TRUE(p);
    // The list is sorted by description until the first showing, then by number.
    EXPECT_EQ(p->PickSortField(), QStringLiteral("CFPDDesc"));   // until the first activation
    p->run = [](TFormCFPDGet& w) {
        w.show();
        w.reject();
        return w.result();
    };
    // The run hook rejects, so the showing reports false.
    EXPECT_FALSE(p->ShowCFPDGetForm());
    ui::DataGrid* g = find<ui::DataGrid>(p, "DBGCarInfoPD");
    EXPECT_EQ(p->PickSortField(), QStringLiteral("CFPDNo"));
    // A1 sorts first by number and becomes current.
    EXPECT_EQ(p->PickCurrentNo(), QStringLiteral("A1"));

    // A receipt chosen for A1 ...
    p->chooseReceipt = [](const db::Rows& rows) -> std::optional<qint64> { return rows.first().int64(u"InvNo"); };
    find<QLineEdit>(p, "EFInvQty")->setText(QStringLiteral("4"));
    find<QPushButton>(p, "SBInvenPull")->click();
    // A1's only receipt, which is number 1 since it is the first receipt in this database.
    EXPECT_EQ(p->chosenReceipt(), 1);
    // ... survives a re-sort that keeps the list on A1 ...
    emit g->titleClicked(QStringLiteral("CFPDDesc"));
    EXPECT_EQ(p->PickSortField(), QStringLiteral("CFPDDesc"));
    EXPECT_TRUE(g->isTitleHighlighted(QStringLiteral("CFPDDesc")));
    // By description, B1 comes first, but the current row stays A1.
    EXPECT_EQ(g->rowsModel()->text(0, u"CFPDNo"), QStringLiteral("B1"));   // "Aluminium" first
    EXPECT_EQ(g->currentValue(QStringLiteral("CFPDNo")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(p->chosenReceipt(), 1);
    // ... a cancelled showing and moving in the list.
    EXPECT_FALSE(p->ShowCFPDGetForm());
    EXPECT_EQ(p->chosenReceipt(), 1);
    EXPECT_EQ(p->PickSortField(), QStringLiteral("CFPDDesc"));
    g->locateKey(QStringLiteral("B1"));
    EXPECT_EQ(p->PickCurrentNo(), QStringLiteral("B1"));
    EXPECT_EQ(p->chosenReceipt(), 1);
    EXPECT_EQ(find<QLabel>(p, "LblInvNo")->text(), QStringLiteral("1"));
    // Used on B1, A1's receipt is not found among B1's; the window keeps it.
    find<QToolButton>(p, "SBCFPDAdd")->click();
    // B1's receipts do not include 1, so there is no use. This raises the "Inventory record "1"
    // has been deleted." message checked at the end.
    EXPECT_FALSE(p->lastUse());
    EXPECT_EQ(p->chosenReceipt(), 1);
    // Back on A1 the use hands it over, and the window forgets it.
    g->locateKey(QStringLiteral("A1"));
    find<QToolButton>(p, "SBCFPDAdd")->click();
    ASSERT_TRUE(p->lastUse() && p->lastUse()->pull);
    EXPECT_EQ(p->lastUse()->pull->receipt, 1);
    EXPECT_EQ(p->lastUse()->pull->quantity, 4);
    // Once the use takes the receipt, the window clears both its choice and the label.
    EXPECT_FALSE(p->chosenReceipt());
    EXPECT_EQ(find<QLabel>(p, "LblInvNo")->text(), QString());
    g->locateKey(QStringLiteral("B1"));

    // A pull needs a quantity; B1 has no receipt that holds it.
    find<QLineEdit>(p, "EFInvQty")->setText(QStringLiteral("0"));
    find<QPushButton>(p, "SBInvenPull")->click();
    find<QLineEdit>(p, "EFInvQty")->setText(QStringLiteral("3"));
    find<QPushButton>(p, "SBInvenPull")->click();
    find<QToolButton>(p, "SBCFPDAdd")->click();
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Inventory record \"1\" has been deleted."),
                                         QStringLiteral("Please specify a quantity to pull from inventory."),
                                         QStringLiteral("There are no inventory records that may be pulled for this quantity."),
                                         QStringLiteral("Please \"Pull From Inventory,\" first.")}));
}

// A later use without a pull hides the inventory labels and leaves the pull waiting: saving
// the line still makes it.
TEST_P(LinesWindowTest, AUseWithoutAPullLeavesThePendingPull)
{
    // One default item with a single receipt of 10, which becomes receipt 1.
    addItem({});
    receive(kItem, 10);
    start();
    openBill("PageCarrierInfo");
    // The first use pulls 2, the second one uses the record without a pull.
    int use = 0;
    RunCarInfoDialog = [&](TFormCarInfo& d) {
        d.show();
        // The receipt chooser always takes the first receipt offered.
        pick()->chooseReceipt = [](const db::Rows& rows) -> std::optional<qint64> { return rows.first().int64(u"InvNo"); };
        pick()->run = [&](TFormCFPDGet& p) {
            p.show();
            // Only the first use pulls; the second just adds the item.
            if (use++ == 0) {
                find<QLineEdit>(&p, "EFInvQty")->setText(QStringLiteral("2"));
                find<QPushButton>(&p, "SBInvenPull")->click();
            }
            find<QToolButton>(&p, "SBCFPDAdd")->click();
            return p.result();
        };
        find<QToolButton>(&d, "SBCFPDGet")->click();
        EXPECT_TRUE(d.pendingPull());
        EXPECT_TRUE(find<QLabel>(&d, "LblCFInvQty")->isVisible());
        find<QToolButton>(&d, "SBCFPDGet")->click();
        // The second use leaves the pull from the first one waiting in the dialog.
        const std::optional<InventoryLink> waiting = d.pendingPull();
        EXPECT_TRUE(waiting);
        if (waiting) {
            EXPECT_EQ(waiting->item, kItem);
            EXPECT_EQ(waiting->receipt, 1);
            EXPECT_EQ(waiting->quantity, 2);
        }
        EXPECT_FALSE(find<QLabel>(&d, "LblCFInvQty")->isVisible());
        EXPECT_FALSE(find<QLabel>(&d, "LblCFInvLbl")->isVisible());
        // The label is hidden, but its text still holds the waiting quantity.
        EXPECT_EQ(find<QLabel>(&d, "LblCFInvQty")->text(), QStringLiteral("2"));   // the text stays
        // Screenshots are saved only when the folder is set and the backend is SQLite, so one set
        // of files is written.
        if (const QString folder = qEnvironmentVariable("HV_LINES_SCREENSHOTS"); !folder.isEmpty() && backend() == db::Backend::SQLite) {
            EXPECT_TRUE(d.grab().save(QDir(folder).filePath(QStringLiteral("dialog-carinfo-waiting-pull.png"))));
        }
        find<QPushButton>(&d, "SBSave")->click();
        return d.result();
    };
    click("SBCFNew");
    EXPECT_EQ(use, 2);
    // Saving makes the waiting pull: 10 − 2 = 8 remain on receipt 1.
    EXPECT_EQ(carrierLines(), QStringList{QStringLiteral("1:Steel widgets:WIDGET/1/2")});
    EXPECT_EQ(remaining(1), 8);
    expectConsistent("after a line whose pull waited through a later use");
}

// The receipt chooser is a search dialog: typing a receipt number moves its grid there, Enter
// chooses.
TEST_P(LinesWindowTest, ReceiptChooserIsASearchDialog)
{
    addItem({});
    receive(kItem, 5);
    receive(kItem, 20);
    // Receipts 1 to 3 hold 5, 20 and 30. Each can cover a pull of 5, receipt 1 exactly, so all
    // three are offered.
    receive(kItem, 30);
    start();
    openBill("PageCarrierInfo");
    TFormCFPDGet* p = pick();
    ASSERT_TRUE(p);
    // This showing is only the first activation; the hook rejects at once, and the result is
    // ignored.
    p->run = [](TFormCFPDGet& w) {
        w.show();
        w.reject();
        return w.result();
    };
    p->ShowCFPDGetForm();
    find<QLineEdit>(p, "EFInvQty")->setText(QStringLiteral("5"));
    QString title;
    QStringList titles;
    int offered = 0;
    // A zero-delay timer fires inside the modal loop that the pull click opens, so the search
    // dialog can be read and driven while it is up.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::LookupDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no search dialog";
            return;
        }
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->objectName(), QStringLiteral("SDInventory"));
        const ui::RowsModel* m = dialog->grid()->rowsModel();
        offered = m->size();
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Typing "3" moves the grid to receipt 3; Return then chooses it.
        QTest::keyClicks(dialog->searchBox(), QStringLiteral("3"));
        EXPECT_EQ(dialog->grid()->currentValue(QStringLiteral("InvNo")).toInt(), 3);
        if (const QString folder = qEnvironmentVariable("HV_LINES_SCREENSHOTS"); !folder.isEmpty() && backend() == db::Backend::SQLite) {
            EXPECT_TRUE(dialog->grab().save(QDir(folder).filePath(QStringLiteral("receipt-chooser.png"))));
        }
        QTest::keyClick(dialog->searchBox(), Qt::Key_Return);
    });
    find<QPushButton>(p, "SBInvenPull")->click();
    EXPECT_EQ(title, QStringLiteral("Select One Inventory Record From Which To Pull"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Item No."), QStringLiteral("Rem. Qty."), QStringLiteral("Date Rec'd"),
                                   QStringLiteral("Location"), QStringLiteral("Supplier"), QStringLiteral("Inven. No.")}));
    EXPECT_EQ(offered, 3);
    // The chosen receipt comes from the search, not from a chooseReceipt hook.
    EXPECT_EQ(p->chosenReceipt(), 3);
    EXPECT_EQ(find<QLabel>(p, "LblInvNo")->text(), QStringLiteral("3"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// The line dialogs and the pick window tie every caption to its field, and name every field.
TEST_P(LinesWindowTest, EveryCaptionIsTiedToItsField)
{
    addItem({});
    start();
    openBill("PageCarrierInfo");
    QStringList faults;
    RunCarInfoDialog = [&](TFormCarInfo& d) {
        d.show();
        // Caption faults are collected from the carrier dialog, the pick window it opens and,
        // further on, the customer dialog.
        faults << hvtest::captionFaults(&d);
        pick()->run = [&](TFormCFPDGet& p) {
            p.show();
            faults << hvtest::captionFaults(&p);
            p.reject();
            return p.result();
        };
        find<QToolButton>(&d, "SBCFPDGet")->click();
        d.reject();
        return d.result();
    };
    click("SBCFNew");
    RunCustInfoDialog = [&](TFormCustInfo& d) {
        d.show();
        faults << hvtest::captionFaults(&d);
        d.reject();
        return d.result();
    };
    // The customer page is shown before its New button is clicked.
    window->notebook()->setCurrentWidget(window->notebook()->findChild<QWidget*>(QStringLiteral("PageCustomer")));
    click("SBCINew");
    EXPECT_EQ(faults, QStringList());
}

TEST_P(LinesWindowTest, CarrierDialogRefusalsKeepItOpen)
{
    addItem({});
    receive(kItem, 10);
    start();
    openBill("PageCarrierInfo");
    RunCarInfoDialog = [&](TFormCarInfo& d) {
        d.show();
        // A pull of 8 from receipt 1's 10 is made before the other workstation's change.
        pick()->chooseReceipt = [](const db::Rows& rows) -> std::optional<qint64> { return rows.first().int64(u"InvNo"); };
        pick()->run = [&](TFormCFPDGet& p) {
            p.show();
            find<QLineEdit>(&p, "EFInvQty")->setText(QStringLiteral("8"));
            find<QPushButton>(&p, "SBInvenPull")->click();
            find<QToolButton>(&p, "SBCFPDAdd")->click();
            return p.result();
        };
        find<QToolButton>(&d, "SBCFPDGet")->click();
        // Meanwhile another workstation takes 5 of the 10.
        exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("00614141000000028")});
        // The line is added on a separate connection and takes 5 from receipt 1, leaving 5, fewer
        // than the dialog's 8.
        EXPECT_TRUE(CarrierLines(*connect(QStringLiteral("other")).get())
                        .add(QStringLiteral("00614141000000028"), NewCarrierLine{{}, InventoryLink{kItem, 1, 5}, {}}));
        find<QPushButton>(&d, "SBSave")->click();
        // The refused save leaves the dialog open.
        EXPECT_TRUE(d.isVisible());
        // A weight the column cannot hold.
        find<ui::CalcEdit>(&d, "EFCFWeight")->setText(QStringLiteral("5000000000"));
        find<QPushButton>(&d, "SBSave")->click();
        EXPECT_TRUE(d.isVisible());
        // BitBtn1 ends the dialog without a saved line.
        find<QPushButton>(&d, "BitBtn1")->click();
        return d.result();
    };
    click("SBCFNew");
    EXPECT_EQ(msgs.texts().value(0), QStringLiteral("The quantity specified is no longer available."));
    EXPECT_TRUE(msgs.texts().value(1).startsWith(QStringLiteral("The weight 5000000000 is too large"))) << qPrintable(msgs.texts().value(1));
    EXPECT_EQ(carrierLines(), QStringList());
    // The refused pull left the stock counts consistent.
    expectConsistent("after the refusals");

    // Without predefined records the pick window does not open.
    exec(QStringLiteral("DELETE FROM Inventory"));
    exec(QStringLiteral("DELETE FROM CarInfoPD"));
    msgs.clear();
    int runs = 0;
    pick()->run = [&](TFormCFPDGet&) {
        ++runs;
        return int(QDialog::Rejected);
    };
    RunCarInfoDialog = [&](TFormCarInfo& d) {
        d.show();
        find<QToolButton>(&d, "SBCFPDGet")->click();
        return int(QDialog::Rejected);
    };
    click("SBCFNew");
    // The pick window's hook never ran; only the message shows.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("There are no predefined carrier information records.")});
}

TEST_P(LinesWindowTest, RefreshingTheLookupsReloadsTheListsAndThePickList)
{
    start();
    // The lookup row is added after startup, so the page's type list stays empty until the
    // refresh.
    exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QStringLiteral("CRATE")});
    addItem({});
    auto* page = find<CarrierLinesPage>("CarrierLinesPage");
    ModuleCommands* commands = ModuleCommands::of(window.get());
    ASSERT_TRUE(commands);
    ASSERT_TRUE(page && pick());
    EXPECT_EQ(page->lookups()->types()->size(), 0);
    commands->RefreshLookups();
    EXPECT_EQ(page->lookups()->types()->size(), 1);
    // The refresh also reloads the pick window's list, which keeps its description sort.
    EXPECT_EQ(find<ui::DataGrid>(pick(), "DBGCarInfoPD")->rowsModel()->size(), 1);
    EXPECT_EQ(pick()->PickSortField(), QStringLiteral("CFPDDesc"));
}

// The pages and dialogs as they look, nothing cut off.
TEST_P(LinesWindowTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("HV_LINES_SCREENSHOTS");
    const bool save = !folder.isEmpty() && backend() == db::Backend::SQLite;
    hvtest::LinesDbTest::Item item;
    item.more = {QStringLiteral("Bundled in 4s"), QStringLiteral("Keep dry")};
    item.perPackage = 4;
    addItem(item);
    hvtest::LinesDbTest::Item bolts;
    bolts.no = QStringLiteral("BOLT-M12");
    bolts.desc = QStringLiteral("Hex bolts M12, zinc plated");
    bolts.weight = 55;
    bolts.handType = QStringLiteral("BOX");
    addItem(bolts);
    hvtest::LinesDbTest::Item glass;
    glass.no = QStringLiteral("GLASS-900");
    glass.desc = QStringLiteral("Float glass panels 900 x 1200");
    glass.hazmat = false;
    glass.weight = 610;
    glass.more = {QStringLiteral("Fragile - do not stack")};
    addItem(glass);
    receive(kItem, 60);
    // MAX is null for the first insert, so COALESCE gives sub numbers 1, 2 and 3 in turn.
    for (const auto& [no, pkgs, weight, pallet, info] :
         {std::tuple{"PO-44812", 12, 1840, 1, "Dock 4, before noon"}, {"PO-44813", 3, 265, 0, "Call on arrival"},
          {"PO-44820", 20, 3125, 1, ""}})
        exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo) "
                            "SELECT ?, COALESCE(MAX(CISubNo), 0) + 1, ?, ?, ?, ?, ? FROM CustOrderInfo WHERE CILaNo = ?"),
             {kBill, QLatin1String(no), pkgs, weight, pallet, QLatin1String(info), kBill});
    start();
    openBill("PageCarrierInfo");
    {
        // Lines are added straight through CarrierLines on the session's connection, so the
        // notebook's totals are recalculated by hand afterwards.
        CarrierLines lines(window->session().main);
        NewCarrierLine l;
        l.values = {2, QStringLiteral("PLT"), 10, QStringLiteral("CTN"), 840, false, QStringLiteral("Steel widgets"), QStringLiteral("12345"),
                    QStringLiteral("85")};
        // Takes 40 of receipt 1's 60, leaving 20 for the dialog's later pull of 8.
        l.pull = InventoryLink{kItem, 1, 40};
        l.moreDescriptions = {QStringLiteral("Bundled in 4s")};
        ASSERT_TRUE(lines.add(kBill, l));
        NewCarrierLine h;
        // A hazardous line with no inventory link.
        h.values = {1, QStringLiteral("DRM"), 4, QStringLiteral("DRM"), 880, true, QStringLiteral("Paint, flammable liquid"),
                    QStringLiteral("149980"), QStringLiteral("55")};
        ASSERT_TRUE(lines.add(kBill, h));
    }
    window->notebook()->CalcCFTotals();
    window->notebook()->CalcCIWeight();

    auto shoot = [&](QWidget* w, const char* file) {
        QApplication::processEvents();
        // A widget smaller than its minimum size hint would cut content off.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << file;
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << file;
        const QPixmap shot = w->grab();
        EXPECT_FALSE(shot.isNull());
        if (save) {
            EXPECT_TRUE(shot.save(QDir(folder).filePath(QString::fromLatin1(file))));
        }
    };
    window->notebook()->setCurrentWidget(window->notebook()->findChild<QWidget*>(QStringLiteral("PageCustomer")));
    grid("DBGCustOrderInfo")->locateKey(QStringLiteral("1"));
    shoot(window.get(), "lines-customer.png");
    window->notebook()->setCurrentWidget(window->notebook()->findChild<QWidget*>(QStringLiteral("PageCarrierInfo")));
    grid("DBGCarInfo")->locateKey(QStringLiteral("1"));
    shoot(window.get(), "lines-carrier.png");
    for (QLineEdit* total : {find<QLineEdit>("EFCFTotHandQty"), find<QLineEdit>("EFCFTotPkgQty"), find<QLineEdit>("EFCFTotWeight")})
        EXPECT_TRUE(total->isVisible());

    {
        const auto line = OrderLines(window->session().main).line(kBill, 1);
        TFormCustInfo d(window->session(), kBill, QStringLiteral("Edit"), line, window.get());
        d.show();
        shoot(&d, "dialog-custinfo.png");
        d.reject();
    }
    {
        CarrierLookupLists lookups;
        lookups.reload(window->session().main);
        // std::nullopt gives the "Add" mode no existing line.
        TFormCarInfo d(window->session(), lookups, kBill, QStringLiteral("Add"), std::nullopt, window.get());
        d.show();
        pick()->chooseReceipt = [](const db::Rows& rows) -> std::optional<qint64> { return rows.first().int64(u"InvNo"); };
        pick()->run = [&](TFormCFPDGet& p) {
            p.show();
            // The pick window is enlarged to 1000 × 480 for the picture.
            p.resize(1000, 480);
            find<ui::DataGrid>(&p, "DBGCarInfoPD")->locateKey(QStringLiteral("GLASS-900"));
            find<QLineEdit>(&p, "EFCFPDHandQty")->setText(QStringLiteral("4"));
            shoot(&p, "pick-window.png");
            find<ui::DataGrid>(&p, "DBGCarInfoPD")->locateKey(kItem);
            find<QLineEdit>(&p, "EFCFPDHandQty")->setText(QStringLiteral("2"));
            // The pull of 8 is what the dialog's quantity label shows after the add.
            find<QLineEdit>(&p, "EFInvQty")->setText(QStringLiteral("8"));
            find<QPushButton>(&p, "SBInvenPull")->click();
            find<QToolButton>(&p, "SBCFPDAdd")->click();
            return p.result();
        };
        find<QToolButton>(&d, "SBCFPDGet")->click();
        EXPECT_EQ(find<QLabel>(&d, "LblCFInvQty")->text(), QStringLiteral("8"));
        shoot(&d, "dialog-carinfo.png");
        d.reject();
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

HV_BOTH_BACKENDS(LinesWindowTest);

} // namespace
