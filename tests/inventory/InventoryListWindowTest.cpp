// The inventory list window and the push window as a user meets them: the three levels with their
// sorts, remembered rows and colours, the commands' questions and refusals, the recent-bill entries
// of the push menu, a push through the library's own manifest onto a new bill and again from its
// recent entry and from the non-shipped bills, and the bill list's preview; the receive, edit and
// purge screens opened from the list; a new user's first receipt, pushes and bill list. With
// HV_SCREENSHOT_DIR set the windows are saved there (docs/screenshots: inventory-list.png,
// inventory-push.png, inventory-push-quantity.png, inventory-push-menu.png, inventory-bol-list.png,
// inventory-edit.png, inventory-lookup-supplier.png, inventory-non-shipped-bills.png,
// inventory-push-menu-shipped.png; the new
// user's windows as inventory-new-user-*.png).
#include "CaptionWalk.h"
#include "ConnectionSettings.h"
#include "DataGrid.h"
#include "InventoryFixture.h"
#include "LookupCombo.h"
#include "ModuleFixtures.h"
#include "ModuleEntry.h"
#include "ModuleRunner.h"
#include "TFormInvList.h"
#include "TFormPush.h"
#include "UserLines.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace hv;
using namespace hv::inventory;

namespace {

template <class T>
T* child(QObject* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// The values of one column of a grid, top to bottom.
QStringList columnValues(ui::DataGrid* g, const char* key)
{
    QStringList l;
    const ui::RowsModel* m = g->rowsModel();
    const int c = m->columnOf(QString::fromLatin1(key));
    for (int r = 0; r < m->rowCount(); ++r)
        l << m->data(m->index(r, c), Qt::DisplayRole).toString();
    return l;
}

void screenshot(QWidget* w, const QString& name, hv::db::Backend backend)
{
    QTest::qWait(30);
    const QPixmap shot = w->grab();
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && backend == hv::db::Backend::SQLite)
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
}

class InvWindowTest : public hvtest::InventoryTest {
protected:
    void SetUp() override
    {
        hvtest::InventoryTest::SetUp();
        rec.Rights = UserRights::all();
    }
    std::unique_ptr<TFormInvList> openList()
    {
        auto w = std::make_unique<TFormInvList>(conn(), *second, rec);
        w->showNormal();
        w->resize(1100, 700);
        QTest::qWait(10);
        EXPECT_TRUE(w->activated());
        return w;
    }
    // Fills the push window that opens next: quantity, Next, "+".
    std::unique_ptr<hvtest::ModalDriver> pushDriver(int quantity, const QString& shot = {}, const QString& firstShot = {})
    {
        return std::make_unique<hvtest::ModalDriver>([this, quantity, shot, firstShot](QDialog* d) {
            ASSERT_EQ(d->objectName(), QStringLiteral("TFormPush"));
            auto* qty = child<QLineEdit>(d, "EFInvQty");
            qty->setText(QString::number(quantity));
            if (!firstShot.isEmpty())
                screenshot(d, firstShot, backend());
            child<QPushButton>(d, "SBNext")->click();
            ASSERT_EQ(child<QTabWidget>(d, "PageControl1")->currentIndex(), 1) << qPrintable(msgs.texts().join(u'\n'));
            if (!shot.isEmpty())
                screenshot(d, shot, backend());
            child<QPushButton>(d, "SBCFAdd")->click();
        });
    }
    hvtest::ScriptedMessages msgs;
};

// The levels: receipts newest first, "Inven. No." again keeps that order, "Location" orders by
// location number then description; a row stays current when its level is read again; a bill
// that no longer exists is red, a shipped one on silver.
TEST_P(InvWindowTest, LevelsSortsRememberedRowsAndColours)
{
    exec("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)", {"A0", "Annex"});
    StockMovements stock(conn());
    ASSERT_TRUE(stock.receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("A0"), 5, QDate(2026, 3, 4)}).ok);
    ASSERT_TRUE(stock.receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 7, QDate(2026, 3, 6)}).ok);
    const PushRequest r1 = request(QStringLiteral("P1"), hvtest::kB1, 2);
    const PushRequest r2 = request(QStringLiteral("P1"), hvtest::kB2, 1);   // B2 ships below only after the push
    ASSERT_TRUE(PushToBill(conn(), rec, r1, QDate(2026, 4, 1)).ok);
    const auto fresh = PushToBill(conn(), rec, request(QStringLiteral("P1"), QString(), 1), QDate(2026, 4, 1));
    ASSERT_TRUE(fresh.ok);
    exec("UPDATE Lading SET LaShipped = 1 WHERE LaNo = ?", {hvtest::kB1});
    exec("DELETE FROM Lading WHERE LaNo = ?", {fresh.value});
    (void)r2;

    auto w = openList();
    ui::DataGrid* items = w->itemGrid();
    ui::DataGrid* receipts = w->receiptGrid();
    ui::DataGrid* bills = w->billGrid();
    EXPECT_EQ(columnValues(items, "CFPDNo"), (QStringList{"P1", "P2"}));
    EXPECT_EQ(columnValues(items, "CFPDInvRemQty"), (QStringList{"19", "10"}));
    EXPECT_EQ(columnValues(receipts, "InvNo"), (QStringList{"3", "2", "1"}));
    EXPECT_TRUE(receipts->isTitleHighlighted(QStringLiteral("InvNo")));
    emit receipts->titleClicked(QStringLiteral("InvNo"));
    EXPECT_EQ(columnValues(receipts, "InvNo"), (QStringList{"3", "2", "1"}));
    emit receipts->groupTitleClicked(QStringLiteral("Location"));
    EXPECT_EQ(columnValues(receipts, "InvLocNo"), (QStringList{"A0", "L1", "L1"}));
    EXPECT_EQ(columnValues(receipts, "InvNo"), (QStringList{"2", "3", "1"}));

    // Receipt 1 with its two bills, by bill number: the deleted one red, the shipped one silver.
    ASSERT_TRUE(receipts->locateKey(QStringLiteral("1")));
    EXPECT_EQ(columnValues(bills, "InvLaNo"), (QStringList{hvtest::kB1, fresh.value}));
    EXPECT_EQ(bills->rowColors(1).text, QColor(Qt::red));
    EXPECT_FALSE(bills->rowColors(1).background.isValid());
    EXPECT_EQ(bills->rowColors(0).background, QColor(192, 192, 192));
    EXPECT_FALSE(bills->rowColors(0).text.isValid());
    EXPECT_EQ(columnValues(bills, "CoName"), (QStringList{"Consignee One", ""}));
    // Sorting the bills by quantity, then reading the items again keeps the item and receipt.
    emit bills->titleClicked(QStringLiteral("InvBOLQty"));
    EXPECT_EQ(columnValues(bills, "InvLaNo"), (QStringList{fresh.value, hvtest::kB1}));   // 1, then 2
    w->readItems();
    EXPECT_EQ(items->currentKey(), QStringLiteral("P1"));
    // Choosing P2 shows its one receipt and no bills.
    ASSERT_TRUE(items->locateKey(QStringLiteral("P2")));
    EXPECT_EQ(columnValues(receipts, "InvNo"), (QStringList{"1"}));
    EXPECT_TRUE(columnValues(bills, "InvLaNo").isEmpty());
    w->readItems();
    EXPECT_EQ(items->currentKey(), QStringLiteral("P2"));
    EXPECT_TRUE(hvtest::captionFaults(w.get()).isEmpty()) << qPrintable(hvtest::captionFaults(w.get()).join(u'\n'));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// Items are defined in the maintenance module's screen, run through the module runner: the list
// then stands on the item the screen was left on. With no items, "Yes" opens that screen, and
// when it returns still without items nothing else opens.
TEST_P(InvWindowTest, PredefinedCarrierInformationThroughTheRunner)
{
    auto w = openList();
    ASSERT_EQ(w->itemGrid()->currentKey(), QStringLiteral("P1"));
    {
        hvtest::ModalDriver driver([&](QDialog* d) {
            auto* grid = d->findChild<ui::DataGrid*>();
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->currentKey(), QStringLiteral("P1"));   // opened on the list's item
            ASSERT_TRUE(grid->locateKey(QStringLiteral("P2")));
            child<QAction>(d, "SBExit")->trigger();
        });
        w->SBCarInfoPDClick();
        ASSERT_TRUE(driver.ran());
    }
    EXPECT_EQ(w->itemGrid()->currentKey(), QStringLiteral("P2"));
    EXPECT_EQ(columnValues(w->receiptGrid(), "InvNo"), (QStringList{"1"}));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));

    exec("DELETE FROM Inventory");
    exec("DELETE FROM CarInfoPD");
    w->readItems();
    msgs.answer(MsgAnswer::Yes);
    hvtest::ModalDriver maintenance([&](QDialog* d) { child<QAction>(d, "SBExit")->trigger(); });
    w->SBNewClick(false);
    EXPECT_TRUE(maintenance.ran());
    EXPECT_EQ(msgs.shown.size(), 1u) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(w->itemGrid()->rowsModel()->rowCount(), 0);
}

// The expand columns sort as the first sort of their level; other titles sort by their column.
TEST_P(InvWindowTest, ExpandColumnsSortByTheLevelsKey)
{
    ASSERT_TRUE(StockMovements(conn()).receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 1, QDate(2026, 2, 1)}).ok);
    exec("UPDATE CarInfoPD SET CFPDDesc = 'Aardvark' WHERE CFPDNo = 'P2'");
    auto w = openList();
    emit w->itemGrid()->titleClicked(QStringLiteral("CFPDDesc"));
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDNo"), (QStringList{"P2", "P1"}));
    EXPECT_TRUE(w->itemGrid()->isTitleHighlighted(QStringLiteral("CFPDDesc")));
    emit w->itemGrid()->titleClicked(QStringLiteral("CFPDDesc2"));
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDNo"), (QStringList{"P1", "P2"}));
    EXPECT_TRUE(w->itemGrid()->isTitleHighlighted(QStringLiteral("CFPDNo")));
    ASSERT_TRUE(w->itemGrid()->locateKey(QStringLiteral("P1")));
    emit w->receiptGrid()->titleClicked(QStringLiteral("InvDateRecd"));
    EXPECT_EQ(columnValues(w->receiptGrid(), "InvNo"), (QStringList{"2", "1"}));
    emit w->receiptGrid()->titleClicked(QStringLiteral("InvLaNo"));
    EXPECT_EQ(columnValues(w->receiptGrid(), "InvNo"), (QStringList{"2", "1"}));
    EXPECT_TRUE(w->receiptGrid()->isTitleHighlighted(QStringLiteral("InvNo")));
    emit w->receiptGrid()->titleClicked(QStringLiteral("InvRemQty"));
    EXPECT_EQ(columnValues(w->receiptGrid(), "InvNo"), (QStringList{"2", "1"}));   // 1, then 10
    emit w->receiptGrid()->titleClicked(QStringLiteral("InvOrigQty; DROP TABLE Inventory"));
    EXPECT_EQ(columnValues(w->receiptGrid(), "InvNo"), (QStringList{"2", "1"}));   // not a column: the first sort
}

// The library's entry point as the main window runs it: "Halvern Inventory" opens, a push onto a
// new bill from its receipt menu, and the caller's record gets the recent list back.
TEST_P(InvWindowTest, EntryPointCopiesTheRecentBillsBack)
{
    AddRecentBOL(hvtest::kB1, rec);
    std::unique_ptr<hvtest::ModalDriver> push;
    hvtest::ModalDriver list([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Halvern Inventory"));
        EXPECT_EQ(d->objectName(), QStringLiteral("TFormInvList"));
        push = pushDriver(2);
        child<QAction>(d, "CreateNewBOLandAddFromInventory1")->trigger();
        EXPECT_TRUE(push->ran());
        child<QAction>(d, "SBExit")->trigger();
    });
    ASSERT_TRUE(modules::RunModule(modules::ModuleKind::Inventory, QStringLiteral("InventoryList"), conn(), *second, rec));
    ASSERT_TRUE(list.ran());
    const QString made = column("SELECT LaNo FROM Lading WHERE LaNo NOT IN (?, ?)", {hvtest::kB1, hvtest::kB2}).value(0);
    ASSERT_EQ(made.size(), 17);
    EXPECT_EQ(rec.RecentBOLs[0].str(), made);
    EXPECT_EQ(rec.RecentBOLs[1].str(), hvtest::kB1);
    EXPECT_EQ(column("SELECT InvRemQty FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = '*'"), QStringList{"8"});
    expectConsistent();
}

// The commands' controls: every item of the tool bar and the pop-ups with caption and hint.
TEST_P(InvWindowTest, ControlsCarryTheirCaptionsAndHints)
{
    auto w = openList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Inventory"));
    struct Item {
        const char* name;
        QString caption;   // empty: a tool-bar command (its hint is what counts)
        QString hint;
    } items[] = {
        {"SBExit", {}, "Close and return"},
        {"SBCarInfoPD", {}, "Predefined Carrier Information Data (used to define inventory items)"},
        {"SBNew", {}, "Add (Receive) New Inventory"},
        {"SBPurge", {}, "Purge old inventory records"},
        {"SBRecalc", {}, "Recalculate Remaining Quantities"},
        {"SBHelp", {}, "Help"},
        {"AddReceiveNewInventory1", "Add (Receive) New Inventory", "Add inventory"},
        {"PrintListofBOLs1", "Print List of BOLs", "Prints a list of bills for the entire item"},
        {"AddReceiveNewInventory2", "Add (Receive) New Inventory", "Add new inventory to this item"},
        {"EditInventoryRecord1", "Edit Inventory Record", "Edit the existing inventory record"},
        {"CreateNewBOLandAddFromInventory1", "Create New BOL and Add From Inventory", "Push inventory to new BOL"},
        {"ViewNonShippedBOLsandAddFromInventory1", "View Non-Shipped BOLs and Add From Inventory",
         "Push inventory onto BOL(s) that have not yet shipped"},
        {"PUInvBOLPrint", "Print List of BOLs", "Print a list of BOLs for this inventory record only"},
    };
    for (const Item& i : items) {
        auto* a = child<QAction>(w.get(), i.name);
        if (!a)
            continue;
        if (!i.caption.isEmpty())
            EXPECT_EQ(a->text(), i.caption) << i.name;
        EXPECT_EQ(a->statusTip(), i.hint) << i.name;
    }
    // No accelerator in the receipt menu (a doubled "&" shows as one).
    for (QAction* a : w->receiptMenu()->actions())
        EXPECT_FALSE(QString(a->text()).remove(QStringLiteral("&&")).contains(u'&')) << qPrintable(a->text());
    EXPECT_EQ(w->itemGrid()->toolTip(), QStringLiteral("Inventory List"));
    EXPECT_EQ(w->receiptGrid()->toolTip(), QStringLiteral("Inventory Detail"));
    EXPECT_EQ(w->billGrid()->toolTip(), QStringLiteral("Bills using this inventory"));
}

// With no items the receive command asks; No leaves everything as it was. A receipt with nothing
// left cannot be pushed. Recalculation mends a wrong total after its question.
TEST_P(InvWindowTest, QuestionsAndRefusals)
{
    exec("UPDATE CarInfoPD SET CFPDInvRemQty = 99 WHERE CFPDNo = 'P2'");
    {
        auto w = openList();
        msgs.answer(MsgAnswer::Yes);
        w->SBRecalcClick();
        ASSERT_EQ(msgs.shown.size(), 2u) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Warning);
        EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(msgs.shown[1].text, QStringLiteral("Recalculation complete."));
        EXPECT_EQ(columnValues(w->itemGrid(), "CFPDInvRemQty"), (QStringList{"10", "10"}));
        msgs.clear();
        // Nothing left in the receipt.
        exec("UPDATE Inventory SET InvRemQty = 0, InvOrigQty = 0 WHERE InvItemNo = 'P1'");
        exec("UPDATE CarInfoPD SET CFPDInvRemQty = 0 WHERE CFPDNo = 'P1'");
        w->readItems();
        w->CreateNewBOLandAddFromInventory1Click(TFormInvList::PushWay::NewBill);
        EXPECT_EQ(msgs.texts(), QStringList{"There are no items remaining for this inventory entry."});
        EXPECT_EQ(msgs.shown.back().kind, MsgKind::Error);
        msgs.clear();
        // P2 has stock, but no bill is open to push onto; a recent bill deleted meanwhile is refused.
        ASSERT_TRUE(w->itemGrid()->locateKey(QStringLiteral("P2")));
        exec("UPDATE Lading SET LaShipped = 1");
        w->CreateNewBOLandAddFromInventory1Click(TFormInvList::PushWay::NonShipped);
        EXPECT_EQ(msgs.texts(), QStringList{"There are no non-shipped BOLs at this time."});
        msgs.clear();
        w->CreateNewBOLandAddFromInventory1Click(TFormInvList::PushWay::Recent, QStringLiteral("00614141000000035"));
        EXPECT_EQ(msgs.texts(), QStringList{"BOL \"00614141000000035\" no longer exists."});
        msgs.clear();
    }
    exec("DELETE FROM Inventory");
    exec("DELETE FROM CarInfoPD");
    auto w = openList();
    const QString before = snapshot();
    msgs.answer(MsgAnswer::No);
    w->SBNewClick(false);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(msgs.shown[0].text, QStringLiteral("There are no items defined. You must first define items using the Predefined Carrier "
                                                 "Information Data maintenance. Click YES to go there now."));
    EXPECT_EQ(snapshot(), before);
    // Recalculation with no items does nothing.
    msgs.clear();
    w->SBRecalcClick();
    EXPECT_TRUE(msgs.shown.empty());
}

// The expand column "BOLs" of a receipt shows no value (every receipt row holds "*" there), and
// an item that has had no receipt yet has 0 remaining.
TEST_P(InvWindowTest, ExpandColumnIsBlankAndANewItemHasNothingRemaining)
{
    exec("INSERT INTO CarInfoPD (CFPDNo, CFPDDesc, CFPDHazmat) VALUES (?, ?, ?)", {"P3", "Brass fittings", 0});
    auto w = openList();
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDNo"), (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDInvRemQty").value(2), QStringLiteral("0"));
    ASSERT_TRUE(w->itemGrid()->locateKey(QStringLiteral("P1")));
    const ui::RowsModel* receipts = w->receiptGrid()->rowsModel();
    ASSERT_GT(receipts->rowCount(), 0);
    EXPECT_EQ(receipts->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("BOLs"));
    for (int r = 0; r < receipts->rowCount(); ++r)
        EXPECT_EQ(receipts->data(receipts->index(r, 0), Qt::DisplayRole).toString(), QString()) << r;
}

// The recent entries of the receipt menu: a shipped bill shows the picture (when there is one),
// "BOL HAS BEEN SHIPPED" and cannot be chosen; a deleted bill is not shown; the separator only
// with an entry; the number travels in the action's data.
TEST_P(InvWindowTest, RecentEntriesInThePushMenu)
{
    QTemporaryDir folder;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("DoNotUse.bmp"))));
    rec.ProgramFolder = folder.path();
    {
        auto w = openList();
        auto* sep = child<QAction>(w.get(), "PUInvLastBOLsSep");
        EXPECT_FALSE(sep->isVisible());
    }
    AddRecentBOL(QStringLiteral("00614141000000035"), rec);   // deleted
    AddRecentBOL(hvtest::kB2, rec);                          // shipped
    AddRecentBOL(hvtest::kB1, rec);
    auto w = openList();
    auto* e1 = child<QAction>(w.get(), "PUInvLastBOL01");
    auto* e2 = child<QAction>(w.get(), "PUInvLastBOL02");
    auto* e3 = child<QAction>(w.get(), "PUInvLastBOL03");
    EXPECT_TRUE(child<QAction>(w.get(), "PUInvLastBOLsSep")->isVisible());
    EXPECT_TRUE(e1->isVisible() && e1->isEnabled());
    EXPECT_EQ(e1->text(), hvtest::kB1 + QStringLiteral("  Consignee One"));
    EXPECT_EQ(e1->data().toString(), hvtest::kB1);
    EXPECT_EQ(e1->statusTip(), QStringLiteral("Push inventory onto this BOL"));
    EXPECT_TRUE(e1->icon().isNull());
    EXPECT_TRUE(e2->isVisible());
    EXPECT_FALSE(e2->isEnabled());
    EXPECT_EQ(e2->statusTip(), QStringLiteral("BOL HAS BEEN SHIPPED"));
    EXPECT_FALSE(e2->icon().isNull());
    EXPECT_FALSE(e3->isVisible());
    // A bill shipped after the menu was built is refused when chosen.
    exec("UPDATE Lading SET LaShipped = 1 WHERE LaNo = ?", {hvtest::kB1});
    e1->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("BOL \"%1\" has already shipped.").arg(hvtest::kB1)});
    // Without the picture the entry stays, without a picture.
    rec.ProgramFolder = QDir(folder.path()).filePath(QStringLiteral("missing"));
    w->GetLastBOLs();
    EXPECT_TRUE(e2->isVisible());
    EXPECT_TRUE(e2->icon().isNull());
}

// The program folder holds the picture of a shipped recent bill, made with the build.
TEST_P(InvWindowTest, AShippedRecentBillShowsThePictureOfTheProgramFolder)
{
    ASSERT_EQ(rec.ProgramFolder, hvtest::programDir());
    QFile file(QDir(hvtest::programDir()).filePath(QStringLiteral("DoNotUse.bmp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("BM"));
    const QImage picture = QImage::fromData(bytes, "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(16, 16));
    // A red sign on a light ground: the ring left of the centre is red, the corner is not.
    const QColor ring = picture.pixelColor(1, 8);
    EXPECT_GT(ring.red(), 150);
    EXPECT_LT(ring.green(), 80);
    EXPECT_GT(picture.pixelColor(0, 0).green(), 200);

    AddRecentBOL(hvtest::kB2, rec);   // shipped
    AddRecentBOL(hvtest::kB1, rec);
    auto w = openList();
    auto* shipped = child<QAction>(w.get(), "PUInvLastBOL02");
    EXPECT_FALSE(shipped->isEnabled());
    EXPECT_FALSE(shipped->icon().isNull());
    EXPECT_TRUE(child<QAction>(w.get(), "PUInvLastBOL01")->icon().isNull());
    w->receiptMenu()->popup(w->mapToGlobal(QPoint(200, 400)));
    screenshot(w->receiptMenu(), QStringLiteral("inventory-push-menu-shipped.png"), backend());
    w->receiptMenu()->hide();
}

// The push window on its own: "Use" and its hint, the quantity checks of Next, Back, the target
// panel, and a bill that shipped before the window opened.
TEST_P(InvWindowTest, PushWindowPages)
{
    rec.ScreenKey1 = QStringLiteral("P1");
    rec.ScreenKey2 = hvtest::kB1;
    rec.ScreenNumber = 1;
    {
        TFormPush w(conn(), *second, rec);
        w.show();
        QTest::qWait(10);
        EXPECT_EQ(child<QLabel>(&w, "PnlTarget")->text(), hvtest::kB1 + QStringLiteral("  Consignee One"));
        auto* max = child<QPushButton>(&w, "BtnMax");
        EXPECT_EQ(max->text(), QStringLiteral("Use 10"));
        EXPECT_EQ(max->statusTip(), QStringLiteral("Use remaining quantity of 10"));
        EXPECT_EQ(child<QLineEdit>(&w, "EFCFPDExtWeight")->text(), QStringLiteral("300"));
        auto* tabs = child<QTabWidget>(&w, "PageControl1");
        EXPECT_FALSE(tabs->isTabEnabled(1));
        auto* qty = child<QLineEdit>(&w, "EFInvQty");
        for (const auto& [typed, message] : {std::pair{"11", "Quantity exceeds what is available."},
                                             std::pair{"0", "Please specify a quantity to pull from inventory."}}) {
            qty->setText(QString::fromLatin1(typed));
            w.SBNextClick();
            EXPECT_EQ(msgs.last(), QString::fromLatin1(message));
            EXPECT_EQ(tabs->currentIndex(), 0);
        }
        // Only whole numbers of 32 bits can be typed.
        int pos = 0;
        QString big = QStringLiteral("2147483648");
        EXPECT_EQ(qty->validator()->validate(big, pos), QValidator::Invalid);
        w.BtnMaxClick();
        EXPECT_EQ(qty->text(), QStringLiteral("10"));
        child<QLineEdit>(&w, "EFCFPDHandQty")->setText(QStringLiteral("3"));
        EXPECT_EQ(child<QLineEdit>(&w, "EFCFPDExtWeight")->text(), QStringLiteral("450"));
        w.SBNextClick();
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_FALSE(tabs->isTabEnabled(0));
        EXPECT_EQ(child<QLineEdit>(&w, "EFCFPkgQty")->text(), QStringLiteral("1"));
        EXPECT_TRUE(child<QLabel>(&w, "LblCFPDMultiLine")->isVisibleTo(&w));
        EXPECT_EQ(child<QLabel>(&w, "LblCFInvQty")->text(), QStringLiteral("10"));
        w.SBBackClick();
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_FALSE(tabs->isTabEnabled(1));
        EXPECT_TRUE(hvtest::captionFaults(&w).isEmpty()) << qPrintable(hvtest::captionFaults(&w).join(u'\n'));
    }
    msgs.clear();
    rec.ScreenKey2 = hvtest::kB2;
    TFormPush shipped(conn(), *second, rec);
    shipped.show();
    QTest::qWait(30);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("BOL \"%1\" has already shipped.").arg(hvtest::kB2)});
    EXPECT_FALSE(shipped.isVisible());
}

// Enter in a field of the push window presses no button: a typed quantity stays what was typed
// ("Use 10" is not pressed), and Enter on the second page writes nothing ("+" is not pressed).
TEST_P(InvWindowTest, EnterInThePushWindowPressesNoButton)
{
    rec.ScreenKey1 = QStringLiteral("P1");
    rec.ScreenKey2 = hvtest::kB1;
    rec.ScreenNumber = 1;
    const QString before = text(QStringLiteral("SELECT COUNT(*) FROM CarInfo"));
    TFormPush w(conn(), *second, rec);
    w.show();
    w.activateWindow();
    QTest::qWait(10);
    auto* tabs = child<QTabWidget>(&w, "PageControl1");
    auto* qty = child<QLineEdit>(&w, "EFInvQty");
    qty->setFocus();
    qty->clear();
    QTest::keyClicks(qty, QStringLiteral("1"));
    QTest::keyClick(qty, Qt::Key_Return);
    QTest::keyClick(qty, Qt::Key_Enter);
    EXPECT_EQ(qty->text(), QStringLiteral("1"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* hand = child<QLineEdit>(&w, "EFCFPDHandQty");
    hand->setFocus();
    QTest::keyClick(hand, Qt::Key_Return);
    EXPECT_EQ(qty->text(), QStringLiteral("1"));
    child<QPushButton>(&w, "SBNext")->click();
    ASSERT_EQ(tabs->currentIndex(), 1);
    for (const char* field : {"EFCFHandQty", "EFCFPkgQty", "EFCFWeight"}) {
        auto* edit = child<QLineEdit>(&w, field);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(tabs->currentIndex(), 1) << field;
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM CarInfo")), before);
    for (QPushButton* b : w.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << qPrintable(b->objectName());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// As a new user would: receive is done (the fixture), push 4 onto a new bill, 3 more from its
// recent entry, 1 onto a non-shipped bill chosen from the list, and preview the item's bill list.
TEST_P(InvWindowTest, PushThroughTheLibraryAndPreviewTheBillList)
{
    auto w = openList();
    ASSERT_EQ(w->itemGrid()->currentKey(), QStringLiteral("P1"));
    const auto manifest = modules::LoadModuleManifest(modules::ModuleKind::Inventory);
    ASSERT_TRUE(manifest.ok) << qPrintable(manifest.message);
    ASSERT_TRUE(manifest.value->find(QStringLiteral("PushToBOLScreen")));
    {
        auto driver = pushDriver(4);
        w->CreateNewBOLandAddFromInventory1Click(TFormInvList::PushWay::NewBill);
        ASSERT_TRUE(driver->ran()) << qPrintable(msgs.texts().join(u'\n')) << w->receiptGrid()->rowsModel()->rowCount();
    }
    const QString bill = w->record().RecentBOLs[0].str();
    ASSERT_EQ(bill.size(), 17) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(column("SELECT LaCoNo FROM Lading WHERE LaNo = ?", {bill}), QStringList{"K2"});
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDInvRemQty").value(0), QStringLiteral("6"));
    auto* e1 = child<QAction>(w.get(), "PUInvLastBOL01");
    EXPECT_EQ(e1->text(), bill + QStringLiteral("  Acme && Sons"));   // shows as "Acme & Sons"
    EXPECT_EQ(e1->data().toString(), bill);
    {
        auto driver = pushDriver(3, QStringLiteral("inventory-push.png"), QStringLiteral("inventory-push-quantity.png"));
        e1->trigger();
        ASSERT_TRUE(driver->ran());
    }
    EXPECT_EQ(column("SELECT CFSubNo FROM CarInfo WHERE CFLaNo = ? AND CFInvItemNo IS NOT NULL ORDER BY CFSubNo", {bill}),
              (QStringList{"1", "4"}));
    EXPECT_EQ(column("SELECT InvBOLQty FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = ?", {bill}), QStringList{"7"});
    {
        std::unique_ptr<hvtest::ModalDriver> push;
        hvtest::ModalDriver choose([&](QDialog* d) {
            ASSERT_EQ(d->windowTitle(), QStringLiteral("Non-Shipped Bills of Lading"));
            auto* dialog = qobject_cast<ui::LookupDialog*>(d);
            ASSERT_TRUE(dialog);
            dialog->locateKey(hvtest::kB1);
            d->resize(990, 420);   // as wide as its columns: wider than the offscreen screen
            screenshot(d, QStringLiteral("inventory-non-shipped-bills.png"), backend());
            push = pushDriver(1);
            d->accept();
        });
        w->CreateNewBOLandAddFromInventory1Click(TFormInvList::PushWay::NonShipped);
        ASSERT_TRUE(choose.ran());
        ASSERT_TRUE(push && push->ran());
    }
    EXPECT_EQ(w->record().RecentBOLs[0].str(), hvtest::kB1);
    EXPECT_EQ(w->record().RecentBOLs[1].str(), bill);
    EXPECT_EQ(column("SELECT InvRemQty FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = '*'"), QStringList{"2"});
    expectConsistent();
    ASSERT_TRUE(w->receiptGrid()->locateKey(QStringLiteral("1")));
    w->resize(1100, 700);
    screenshot(w.get(), QStringLiteral("inventory-list.png"), backend());
    // The receipt menu with its two recent bills.
    w->receiptMenu()->popup(w->mapToGlobal(QPoint(200, 400)));
    screenshot(w->receiptMenu(), QStringLiteral("inventory-push-menu.png"), backend());
    w->receiptMenu()->hide();

    // The bill list's preview; its table is gone afterwards.
    hvtest::ModalDriver preview([&](QDialog* d) {
        d->showNormal();
        d->resize(1100, 800);
        screenshot(d, QStringLiteral("inventory-bol-list.png"), backend());
    });
    w->PUInvBOLPrintClick(false);
    EXPECT_TRUE(preview.ran()) << qPrintable(msgs.texts().join(u'\n'));
    QStringList left;
    for (const QString& t : column(qPrintable(conn().dialect().userTablesSql())))
        if (t.startsWith(QStringLiteral("WorkRpt"), Qt::CaseInsensitive))
            left << t;
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(u' '));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// ---- the list window's other screens, run through the library's manifest --------------------

// Chooses `key` in a look-up box through its search dialog, as a user does.
void chooseThroughSearch(QWidget* screen, const char* box, const QString& key, const QString& caption, const QString& shot = {},
                         hv::db::Backend backend = hv::db::Backend::SQLite)
{
    auto* combo = child<ui::LookupCombo>(screen, box);
    ASSERT_TRUE(combo);
    hvtest::ModalDriver search([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), caption);
        auto* dialog = qobject_cast<ui::LookupDialog*>(d);
        ASSERT_TRUE(dialog);
        dialog->locateKey(key);
        if (!shot.isEmpty())
            screenshot(d, shot, backend);
        d->accept();
    });
    child<QToolButton>(combo, "searchButton")->click();
    ASSERT_TRUE(search.ran());
    EXPECT_EQ(combo->key(), key);
}

// Receive and edit open the receive screen on the current item and receipt; a receipt that is
// gone when Edit is chosen opens a new receipt; the supplier screen reached from it carries its
// caption; the purge screen purges what the list then no longer shows; with no item after the
// maintenance screen returns, the receive screen does not open.
TEST_P(InvWindowTest, ReceiveEditAndPurgeScreensFromTheList)
{
    auto w = openList();
    ASSERT_EQ(w->itemGrid()->currentKey(), QStringLiteral("P1"));
    {
        hvtest::ModalDriver edit([&](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("TFormInvRec"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Halvern Edit Existing Inventory"));
            EXPECT_EQ(child<QLabel>(d, "LblItemNo")->text(), QStringLiteral("P1"));
            EXPECT_EQ(child<QLabel>(d, "LblInvNo")->text(), QStringLiteral("1"));
            EXPECT_FALSE(child<QLineEdit>(d, "EFQty")->isEnabled());
            screenshot(d, QStringLiteral("inventory-edit.png"), backend());
            hvtest::ModalDriver suppliers([&](QDialog* s) {
                EXPECT_EQ(s->objectName(), QStringLiteral("TFormSupp"));
                EXPECT_EQ(s->windowTitle(), QStringLiteral("Halvern Inventory Suppliers"));
            });
            child<QToolButton>(d, "SBSuppliers")->click();
            EXPECT_TRUE(suppliers.ran());
        });
        w->SBNewClick(true);
        ASSERT_TRUE(edit.ran()) << qPrintable(msgs.texts().join(u'\n'));
    }
    // P2's receipt goes (another workstation) while the list still shows it.
    ASSERT_TRUE(w->itemGrid()->locateKey(QStringLiteral("P2")));
    ASSERT_EQ(columnValues(w->receiptGrid(), "InvNo"), QStringList{"1"});
    exec("DELETE FROM Inventory WHERE InvItemNo = 'P2'");
    exec("UPDATE CarInfoPD SET CFPDInvRemQty = 0 WHERE CFPDNo = 'P2'");
    {
        hvtest::ModalDriver edit([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Halvern Add Inventory"));
            EXPECT_EQ(child<QLabel>(d, "LblItemNo")->text(), QStringLiteral("P2"));
            EXPECT_FALSE(child<QLabel>(d, "LblInvNo")->isVisible());
            EXPECT_TRUE(child<QLineEdit>(d, "EFQty")->isEnabled());
        });
        w->SBNewClick(true);
        ASSERT_TRUE(edit.ran());
    }
    EXPECT_TRUE(columnValues(w->receiptGrid(), "InvNo").isEmpty());
    expectConsistent();

    // The purge screen: P1's receipt, used up, goes; the list reads its levels again.
    exec("UPDATE Inventory SET InvRemQty = 0 WHERE InvItemNo = 'P1'");
    exec("UPDATE CarInfoPD SET CFPDInvRemQty = 0 WHERE CFPDNo = 'P1'");
    ASSERT_TRUE(w->itemGrid()->locateKey(QStringLiteral("P1")));
    ASSERT_EQ(columnValues(w->receiptGrid(), "InvNo"), QStringList{"1"});
    {
        hvtest::ModalDriver purge([&](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("TFormPurge"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Halvern Purge Old Inventory Records"));
            child<QCalendarWidget>(d, "CalDate")->setSelectedDate(QDate(2026, 3, 2));
            msgs.answer(MsgAnswer::Yes);
            child<QPushButton>(d, "BtnPurge")->click();
            EXPECT_EQ(msgs.texts().value(msgs.texts().size() - 1), QStringLiteral("Purge procedure complete."));
        });
        w->SBPurgeClick();
        ASSERT_TRUE(purge.ran());
    }
    EXPECT_EQ(text("SELECT COUNT(*) FROM Inventory"), QStringLiteral("0"));
    EXPECT_TRUE(columnValues(w->receiptGrid(), "InvNo").isEmpty());
    expectConsistent();

    // No item after the maintenance screen returns: nothing else opens.
    exec("DELETE FROM CarInfoPD");
    w->readItems();
    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    std::unique_ptr<hvtest::ModalDriver> after;
    hvtest::ModalDriver maintenance([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TFormCarInfoPD"));
        child<QAction>(d, "SBExit")->trigger();
        after = std::make_unique<hvtest::ModalDriver>([](QDialog*) {});
    });
    w->SBNewClick(false);
    ASSERT_TRUE(maintenance.ran());
    QTest::qWait(50);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->ran());
}

// As a new user: an item defined (predefined carrier information), 10 received through the
// receive screen, 4 pushed onto a new bill and 3 more from its recent entry, its bill list
// previewed; the stock is consistent after every step.
TEST_P(InvWindowTest, TriedAsANewUser)
{
    exec("DELETE FROM Inventory");
    exec("UPDATE CarInfoPD SET CFPDInvRemQty = 0");
    expectConsistent();
    auto w = openList();
    ASSERT_EQ(w->itemGrid()->currentKey(), QStringLiteral("P1"));
    ASSERT_EQ(w->receiptGrid()->rowsModel()->rowCount(), 0);

    // Receive 10.
    {
        hvtest::ModalDriver receive([&](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("TFormInvRec"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Halvern Add Inventory"));
            EXPECT_EQ(child<QLabel>(d, "LblItemNo")->text(), QStringLiteral("P1"));
            EXPECT_EQ(child<QLabel>(d, "LblItemDesc")->text(), QStringLiteral("Steel pipe"));
            chooseThroughSearch(d, "LUInvSuppNo", QStringLiteral("S1"), QStringLiteral("Lookup Supplier"),
                                QStringLiteral("inventory-lookup-supplier.png"), backend());
            chooseThroughSearch(d, "LUInvLocNo", QStringLiteral("L1"), QStringLiteral("Lookup Location"));
            auto* qty = child<QLineEdit>(d, "EFQty");
            qty->setFocus();
            QTest::keyClicks(qty, QStringLiteral("10"));
            child<QCalendarWidget>(d, "EFDate")->setSelectedDate(QDate(2026, 3, 4));
            screenshot(d, QStringLiteral("inventory-new-user-receive.png"), backend());
            child<QAction>(d, "SBSave")->trigger();
            EXPECT_FALSE(d->isVisible());
        });
        w->SBNewClick(false);
        ASSERT_TRUE(receive.ran());
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDInvRemQty").value(0), QStringLiteral("10"));
    ASSERT_EQ(columnValues(w->receiptGrid(), "InvNo"), QStringList{"1"});
    EXPECT_EQ(column("SELECT InvSuppNo, InvLocNo, InvOrigQty, InvRemQty FROM Inventory WHERE InvItemNo = 'P1'").value(0),
              QStringLiteral("S1"));
    EXPECT_EQ(column("SELECT InvRemQty FROM Inventory WHERE InvItemNo = 'P1' AND InvNo = 1 AND InvLaNo = '*'"), QStringList{"10"});
    expectConsistent();

    // Push 4 onto a new bill.
    {
        auto driver = pushDriver(4, QStringLiteral("inventory-new-user-push-new-bill.png"));
        w->CreateNewBOLandAddFromInventory1Click(TFormInvList::PushWay::NewBill);
        ASSERT_TRUE(driver->ran()) << qPrintable(msgs.texts().join(u'\n'));
    }
    const QString bill = w->record().RecentBOLs[0].str();
    ASSERT_EQ(bill.size(), 17) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDInvRemQty").value(0), QStringLiteral("6"));
    expectConsistent();
    w->receiptMenu()->popup(w->mapToGlobal(QPoint(200, 400)));
    screenshot(w->receiptMenu(), QStringLiteral("inventory-new-user-push-menu.png"), backend());
    w->receiptMenu()->hide();

    // 3 more from its recent entry.
    {
        auto* entry = child<QAction>(w.get(), "PUInvLastBOL01");
        ASSERT_EQ(entry->data().toString(), bill);
        auto driver = pushDriver(3, QStringLiteral("inventory-new-user-push-recent-bill.png"));
        entry->trigger();
        ASSERT_TRUE(driver->ran()) << qPrintable(msgs.texts().join(u'\n'));
    }
    EXPECT_EQ(columnValues(w->itemGrid(), "CFPDInvRemQty").value(0), QStringLiteral("3"));
    EXPECT_EQ(column("SELECT InvBOLQty FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = ?", {bill}), QStringList{"7"});
    EXPECT_EQ(column("SELECT InvRemQty FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = '*'"), QStringList{"3"});
    EXPECT_EQ(columnValues(w->billGrid(), "InvLaNo"), QStringList{bill});
    expectConsistent();
    screenshot(w.get(), QStringLiteral("inventory-new-user-list.png"), backend());

    // Its bill list.
    hvtest::ModalDriver preview([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Inventory BOL List"));
        d->showNormal();
        d->resize(1100, 800);
        screenshot(d, QStringLiteral("inventory-new-user-bol-list.png"), backend());
    });
    w->PUInvBOLPrintClick(false);
    EXPECT_TRUE(preview.ran()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    for (const QString& t : column(qPrintable(conn().dialect().userTablesSql())))
        EXPECT_FALSE(t.startsWith(QStringLiteral("WorkRpt"), Qt::CaseInsensitive)) << qPrintable(t);
    expectConsistent();
}

} // namespace

HV_BOTH_BACKENDS(InvWindowTest);
