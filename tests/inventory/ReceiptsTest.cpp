// The receive screen: quick picks, the checks of Save, receipts and edits written through the
// stock service, an edit of a receipt that is gone, and the screen as the inventory library runs
// it (with HV_SCREENSHOT_DIR set it is saved as inventory-receive.png).
#include "CaptionWalk.h"
#include "DataGrid.h"
#include "FieldBinder.h"
#include "LookupCombo.h"
#include "ReceiptForm.h"
#include "ReceiptsFixture.h"
#include "TFormInvRec.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

using namespace hv;
using hv::inventory::PickKind;
using hv::inventory::ReceiptForm;

namespace {

const QString kItem = QStringLiteral("P1");
const QString kBill = QStringLiteral("00614141000000011");

class ReceiptsTest : public hvtest::ReceiptsTest {
protected:
    // Two items, four suppliers S1 to S4 and three locations L1 to L3, with no stock yet.
    void SetUp() override
    {
        hvtest::ReceiptsTest::SetUp();
        addItem(kItem);
        addItem(QStringLiteral("P2"), QStringLiteral("Copper wire"));
        for (const auto& [no, name] : {std::pair{"S1", "Acme Steel"}, {"S2", "Baker Pipe"}, {"S3", "Cole Metals"}, {"S4", "Dent Supply"}})
            addSupplier(QString::fromLatin1(no), QString::fromLatin1(name));
        for (const auto& [no, name] : {std::pair{"L1", "Bay 1"}, {"L2", "Bay 2"}, {"L3", "Yard"}})
            addLocation(QString::fromLatin1(no), QString::fromLatin1(name));
    }
    QStringList picks(PickKind kind, const QString& item = kItem)
    {
        // A failed read is recorded and its detail printed; the list then holds whatever value
        // came back.
        const auto r = inventory::ReadQuickPicks(conn(), item, kind);
        EXPECT_TRUE(r) << qPrintable(r.detail);
        QStringList l;
        for (const inventory::QuickPick& p : r.value)
            l << p.number + QStringLiteral(" | ") + p.text;
        return l;
    }
    // The receipt as "supplier/location/orig/rem/date".
    QString receipt(qint64 n, const QString& item = kItem)
    {
        // Only the receipt row itself (InvLaNo '*') is read; usage rows against bills carry the
        // bill number there instead.
        const auto rows = conn().query(QStringLiteral("SELECT InvSuppNo, InvLocNo, InvOrigQty, InvRemQty, InvDateRecd FROM Inventory "
                                                      "WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = '*'"),
                                       {item, n});
        // "none" when no receipt of that number exists, so a missing receipt still gives a
        // comparable string.
        if (!rows || rows->empty())
            return QStringLiteral("none");
        const db::Row r = rows->first();
        // The two text fields go into one arg call; the quantities and the date follow, the date
        // with minutes so a time part would show.
        return QStringLiteral("%1/%2/%3/%4/%5")
            .arg(r.text(u"InvSuppNo"), r.text(u"InvLocNo"))
            .arg(r.int64(u"InvOrigQty"))
            .arg(r.int64(u"InvRemQty"))
            .arg(r.dateTime(u"InvDateRecd").toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
};

// Eight receipts of three suppliers (and one of a supplier since removed, one without a
// supplier, and usage rows, which never count): the three, newest first, each with the date of
// its newest receipt. Locations likewise, at most five.
TEST_P(ReceiptsTest, QuickPicksAreTheRecentDistinctSuppliersAndLocationsThatStillExist)
{
    // No receipts yet, so both lists are empty.
    EXPECT_EQ(picks(PickKind::Suppliers), QStringList());
    EXPECT_EQ(picks(PickKind::Locations), QStringList());
    const struct {
        const char* supplier;
        const char* location;
        QDate day;
    } receipts[] = {
        {"S1", "L1", QDate(2024, 1, 5)}, {"S2", "L2", QDate(2024, 1, 9)},  {"S1", "L1", QDate(2024, 2, 1)},
        {"S3", "L3", QDate(2024, 2, 3)}, {"S2", "L1", QDate(2024, 2, 20)}, {"S1", "L2", QDate(2024, 3, 2)},
        {"S3", "L3", QDate(2024, 3, 9)}, {"S1", "L1", QDate(2024, 3, 30)}, {"S4", "L1", QDate(2024, 4, 2)},
    };
    // Nine receipts of 5 each, numbered 1 to 9 for the item in this order; the eighth is S1 at L1
    // on 2024-03-30.
    for (const auto& r : receipts)
        receive(kItem, QString::fromLatin1(r.supplier), QString::fromLatin1(r.location), 5, r.day);
    // S4's row is gone (an older installation let it go); a receipt without a supplier is newest.
    exec(QStringLiteral("DELETE FROM InvenSupp WHERE InvSNo = 'S4'"));
    // Receipt 10 has an empty supplier and is the newest of all; it may count for its location but
    // not for a supplier.
    exec(QStringLiteral("INSERT INTO Inventory (InvItemNo, InvNo, InvLaNo, InvSuppNo, InvLocNo, InvOrigQty, InvRemQty, InvDateRecd) "
                        "VALUES (?, 10, '*', '', 'L3', 0, 0, ?)"),
         {kItem, QDate(2024, 5, 1)});
    // Nine receipts of 5 make 45 and receipt 10 adds 0, so the item's total matches its receipts
    // before the pull.
    exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = 45 WHERE CFPDNo = ?"), {kItem});
    addBill(kBill, 1);
    // Takes 2 from receipt 8, leaving a usage row, which must not count as a receipt in the picks.
    pull(kBill, 1, kItem, 8, 2);
    // A receipt of the other item, newer than all of P1's; it must not show in P1's picks.
    receive(QStringLiteral("P2"), QStringLiteral("S2"), QStringLiteral("L2"), 1, QDate(2024, 6, 1));
    expectConsistent();

    // S1's newest receipt is 03/30 (receipt 8), S3's is 03/09 and S2's is 02/20; S4 is gone and
    // the empty supplier is skipped.
    EXPECT_EQ(picks(PickKind::Suppliers),
              (QStringList{"S1 | 03/30/2024 Acme Steel", "S3 | 03/09/2024 Cole Metals", "S2 | 02/20/2024 Baker Pipe"}));
    // L3 is newest through receipt 10 on 05/01, L1 through S4's receipt on 04/02 (its location
    // still exists), and L2 on 03/02.
    EXPECT_EQ(picks(PickKind::Locations),
              (QStringList{"L3 | 05/01/2024 Yard", "L1 | 04/02/2024 Bay 1", "L2 | 03/02/2024 Bay 2"}));
    // The item number is given in lower case and still finds P2's single receipt from S2.
    EXPECT_EQ(picks(PickKind::Suppliers, QStringLiteral("p2")), (QStringList{"S2 | 06/01/2024 Baker Pipe"}));

    // Never more than five.
    for (int n = 4; n <= 9; ++n) {
        addLocation(QStringLiteral("X%1").arg(n), QStringLiteral("Shelf %1").arg(n));
        receive(kItem, QStringLiteral("S1"), QStringLiteral("X%1").arg(n), 1, QDate(2024, 7, n));
    }
    // X4 is the sixth newest and falls off the list.
    EXPECT_EQ(picks(PickKind::Locations),
              (QStringList{"X9 | 07/09/2024 Shelf 9", "X8 | 07/08/2024 Shelf 8", "X7 | 07/07/2024 Shelf 7", "X6 | 07/06/2024 Shelf 6",
                           "X5 | 07/05/2024 Shelf 5"}));
}

// Save's checks in their order, each with the field it sends the user to; a refused save writes
// nothing. A negative quantity is a receipt like any other.
TEST_P(ReceiptsTest, SaveChecksSupplierLocationAndQuantityAndAcceptsNegativeReceipts)
{
    const struct {
        QVariant supplier;
        QVariant location;
        QVariant quantity;
        QString message;
        ReceiptForm::Field focus;
    } cases[] = {
        {QVariant(), QStringLiteral("L1"), 5, QStringLiteral("Missing Supplier. A Supplier must be provided."), ReceiptForm::Field::Supplier},
        {QStringLiteral("  "), QVariant(), 0, QStringLiteral("Missing Supplier. A Supplier must be provided."), ReceiptForm::Field::Supplier},
        {QStringLiteral("S1"), QStringLiteral(" "), 5, QStringLiteral("Missing Location. A Location must be provided."),
         ReceiptForm::Field::Location},
        {QStringLiteral("S1"), QStringLiteral("L1"), 0, QStringLiteral("Quantity cannot be zero."), ReceiptForm::Field::Quantity},
        {QStringLiteral("S1"), QStringLiteral("L1"), QVariant(), QStringLiteral("Quantity cannot be zero."), ReceiptForm::Field::Quantity},
    };
    // Compared after each refused save to prove nothing was written.
    const QString before = snapshot();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message.toStdString() + " " + k.quantity.toString().toStdString());
        ReceiptForm form(conn(), kItem, 0);
        // The date passed to open becomes the date of a new receipt.
        form.open(QDate(2024, 3, 1));
        ASSERT_FALSE(form.editing());
        ASSERT_TRUE(form.row().setValue(QStringLiteral("InvSuppNo"), k.supplier));
        ASSERT_TRUE(form.row().setValue(QStringLiteral("InvLocNo"), k.location));
        ASSERT_TRUE(form.row().setValue(QStringLiteral("InvOrigQty"), k.quantity));
        const ReceiptForm::SaveOutcome out = form.save();
        EXPECT_FALSE(out.result.ok);
        EXPECT_EQ(out.result.message, k.message);
        EXPECT_EQ(out.focus, k.focus);
        EXPECT_FALSE(out.close);
        EXPECT_EQ(snapshot(), before);
    }

    // The item number has a trailing space and the receipt still lands under P1, read back as
    // receipt 1 of kItem.
    ReceiptForm form(conn(), QStringLiteral("P1 "), 0);
    form.open(QDate(2024, 3, 1));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvSuppNo"), QStringLiteral("S2")));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvLocNo"), QStringLiteral("L3")));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvOrigQty"), -5));
    const ReceiptForm::SaveOutcome out = form.save();
    ASSERT_TRUE(out.result.ok) << qPrintable(out.result.message);
    EXPECT_TRUE(out.close);
    EXPECT_EQ(out.result.value, 1);
    // The negative quantity is both the original and the remaining quantity, and the item's total
    // becomes -5.
    EXPECT_EQ(receipt(1), QStringLiteral("S2/L3/-5/-5/2024-03-01 00:00"));
    EXPECT_EQ(text(QStringLiteral("SELECT CFPDInvRemQty FROM CarInfoPD WHERE CFPDNo = ?"), {kItem}), QStringLiteral("-5"));
    expectConsistent();
}

// An edit writes supplier, location and date only: the quantities, the usage rows and the item's
// total stay, whatever the row holds.
TEST_P(ReceiptsTest, EditChangesOnlySupplierLocationAndDate)
{
    const qint64 n = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 10, QDate(2024, 1, 5));
    addBill(kBill, 1);
    pull(kBill, 1, kItem, n, 4);
    // Usage rows, item totals and bill lines are saved here; after the edit they must be
    // unchanged.
    const QString usageAndTotals = hvtest::tableSnapshot(conn(), {"SELECT * FROM Inventory WHERE InvLaNo <> '*' ORDER BY InvItemNo, InvNo",
                                                                  "SELECT CFPDNo, CFPDInvRemQty FROM CarInfoPD ORDER BY CFPDNo",
                                                                  "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo"});

    ReceiptForm form(conn(), kItem, n);
    // When editing, the date given to open is ignored; the row keeps the stored date 2024-01-05.
    form.open(QDate(2030, 1, 1));
    ASSERT_TRUE(form.editing());
    EXPECT_EQ(form.receipt(), n);
    EXPECT_EQ(form.row().value(QStringLiteral("InvOrigQty")).toInt(), 10);
    EXPECT_EQ(db::variantToDateTime(form.row().value(QStringLiteral("InvDateRecd"))).date(), QDate(2024, 1, 5));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvSuppNo"), QStringLiteral("S3")));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvLocNo"), QStringLiteral("L2")));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvDateRecd"), QDate(2024, 2, 14)));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvOrigQty"), 99));   // the screen disables it; never written
    // Also ignored by save: remaining stays 6 as pulled, not 99.
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvRemQty"), 99));
    const ReceiptForm::SaveOutcome out = form.save();
    ASSERT_TRUE(out.result.ok) << qPrintable(out.result.message);
    EXPECT_TRUE(out.close);
    // Supplier, location and date changed; original 10 and remaining 6 kept.
    EXPECT_EQ(receipt(n), QStringLiteral("S3/L2/10/6/2024-02-14 00:00"));
    EXPECT_EQ(hvtest::tableSnapshot(conn(), {"SELECT * FROM Inventory WHERE InvLaNo <> '*' ORDER BY InvItemNo, InvNo",
                                             "SELECT CFPDNo, CFPDInvRemQty FROM CarInfoPD ORDER BY CFPDNo",
                                             "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo"}),
              usageAndTotals);
    expectConsistent();

    // Purged meanwhile, while the screen was open: the edit is refused and the screen stays.
    ReceiptForm again(conn(), kItem, n);
    again.open(QDate(2030, 1, 1));
    ASSERT_TRUE(again.editing());
    // The receipt is removed after the screen read it, and the total zeroed so the stock stays
    // consistent without it.
    exec(QStringLiteral("DELETE FROM Inventory WHERE InvItemNo = ? AND InvNo = ?"), {kItem, n});
    exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = 0"));
    const ReceiptForm::SaveOutcome gone = again.save();
    EXPECT_FALSE(gone.result.ok);
    EXPECT_EQ(gone.result.message, QStringLiteral("Inventory record \"%1\" has been deleted.").arg(n));
    // The screen stays open after this refusal, unlike the refused add of a deleted item below.
    EXPECT_FALSE(gone.close);
}

// A receipt number that no longer exists when the screen opens (purged meanwhile) makes it
// record a new receipt instead, on today's date.
TEST_P(ReceiptsTest, EditingAReceiptThatIsGoneRecordsANewOne)
{
    receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 3, QDate(2024, 1, 5));
    // Receipt 7 never existed; only receipt 1 does.
    ReceiptForm form(conn(), kItem, 7);
    form.open(QDate(2024, 8, 9));
    EXPECT_FALSE(form.editing());
    EXPECT_EQ(form.receipt(), 0);
    EXPECT_EQ(form.row().value(QStringLiteral("InvDateRecd")).toDate(), QDate(2024, 8, 9));
    // A new receipt starts with no quantity, so Save would refuse it until one is entered.
    EXPECT_TRUE(form.row().value(QStringLiteral("InvOrigQty")).isNull());
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvSuppNo"), QStringLiteral("S2")));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvLocNo"), QStringLiteral("L2")));
    ASSERT_TRUE(form.row().setValue(QStringLiteral("InvOrigQty"), 4));
    const ReceiptForm::SaveOutcome out = form.save();
    ASSERT_TRUE(out.result.ok) << qPrintable(out.result.message);
    // Numbered 2, the next after the existing receipt 1.
    EXPECT_EQ(out.result.value, 2);
    EXPECT_EQ(receipt(2), QStringLiteral("S2/L2/4/4/2024-08-09 00:00"));
    EXPECT_EQ(receipt(1), QStringLiteral("S1/L1/3/3/2024-01-05 00:00"));
    expectConsistent();

    // A receipt of an item deleted meanwhile is refused, and the screen closes all the same.
    exec(QStringLiteral("DELETE FROM CarInfoPD WHERE CFPDNo = 'P2'"));
    ReceiptForm lost(conn(), QStringLiteral("P2"), 0);
    lost.open(QDate(2024, 8, 9));
    ASSERT_TRUE(lost.row().setValue(QStringLiteral("InvSuppNo"), QStringLiteral("S2")));
    ASSERT_TRUE(lost.row().setValue(QStringLiteral("InvLocNo"), QStringLiteral("L2")));
    ASSERT_TRUE(lost.row().setValue(QStringLiteral("InvOrigQty"), 4));
    const QString before = snapshot();
    const ReceiptForm::SaveOutcome refused = lost.save();
    EXPECT_FALSE(refused.result.ok);
    EXPECT_EQ(refused.result.message, QStringLiteral("Could not add new inventory record."));
    // The screen closes although nothing was written, since the item itself is gone.
    EXPECT_TRUE(refused.close);
    EXPECT_EQ(snapshot(), before);
}

// ---- the screen ------------------------------------------------------------------------------

void clickLabel(QLabel* label)
{
    // A hidden label fails here rather than being clicked, so the checks on which picks are shown
    // stay honest.
    ASSERT_TRUE(label);
    ASSERT_TRUE(label->isVisible()) << qPrintable(label->objectName());
    QTest::mouseClick(label, Qt::LeftButton);
}

// Without an item (none was defined) the screen does not open.
TEST_P(ReceiptsTest, TheReceiveScreenNeedsAnItem)
{
    // A key of spaces counts as no item at all.
    rec.ScreenKey1 = QStringLiteral("  ");
    rec.ScreenNumber = 0;
    EXPECT_FALSE(run("AddInventoryScreen", [](QDialog*) {}));
    // The screen is refused without a message.
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// Receiving through the screen: quick picks set the boxes, the quantity box takes whole numbers
// only, Save writes the receipt and closes; the record is not handed back.
TEST_P(ReceiptsTest, TheReceiveScreenRecordsAReceiptFromItsQuickPicks)
{
    // Receipts 1 and 2: S2 at L1 in January, then S1 at L2 in February, so S1 and L2 come first in
    // the picks.
    receive(kItem, QStringLiteral("S2"), QStringLiteral("L1"), 5, QDate(2024, 1, 5));
    receive(kItem, QStringLiteral("S1"), QStringLiteral("L2"), 5, QDate(2024, 2, 5));
    rec.ScreenKey1 = kItem;
    rec.ScreenKey2 = QStringLiteral("Steel pipe");
    rec.ScreenNumber = 0;
    // Kept to show that the record is not written back after Save.
    const SystemRecord before = rec;
    const bool shown = run("AddInventoryScreen", [&](QDialog* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TFormInvRec"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Add Inventory"));
        EXPECT_EQ(hvtest::child<QLabel>(w, QStringLiteral("LblItemNo"))->text(), kItem);
        EXPECT_EQ(hvtest::child<QLabel>(w, QStringLiteral("LblItemDesc"))->text(), QStringLiteral("Steel pipe"));
        EXPECT_FALSE(hvtest::child<QLabel>(w, QStringLiteral("LblInvNo"))->isVisible());
        // Supplier picks newest first: S1 from 02/05, then S2 from 01/05; with only two suppliers
        // the third pick is hidden.
        EXPECT_EQ(hvtest::child<QLabel>(w, QStringLiteral("LblQPSupp1"))->text(), QStringLiteral("02/05/2024 Acme Steel"));
        EXPECT_EQ(hvtest::child<QLabel>(w, QStringLiteral("LblQPSupp2"))->text(), QStringLiteral("01/05/2024 Baker Pipe"));
        EXPECT_FALSE(hvtest::child<QLabel>(w, QStringLiteral("LblQPSupp3"))->isVisible());
        // The ampersand is doubled so the text shows a literal "&" rather than a shortcut mark.
        EXPECT_EQ(hvtest::child<QAction>(w, QStringLiteral("SBSave"))->text(), QStringLiteral("Save && Exit"));
        EXPECT_EQ(hvtest::captionFaults(w), QStringList());
        auto* supplier = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvSuppNo"));
        auto* location = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvLocNo"));
        clickLabel(hvtest::child<QLabel>(w, QStringLiteral("LblQPSupp2")));
        // Location pick 1 is L2, the newest location, received on 02/05.
        clickLabel(hvtest::child<QLabel>(w, QStringLiteral("LblQPLoc1")));
        EXPECT_EQ(supplier->key(), QStringLiteral("S2"));
        EXPECT_EQ(supplier->displayText(), QStringLiteral("Baker Pipe"));
        EXPECT_EQ(location->key(), QStringLiteral("L2"));
        auto* qty = hvtest::child<QLineEdit>(w, QStringLiteral("EFQty"));
        qty->setFocus();
        // The "x" is refused by the box; the minus sign and digits are kept.
        QTest::keyClicks(qty, QStringLiteral("-7x"));
        EXPECT_EQ(qty->text(), QStringLiteral("-7"));
        hvtest::child<QCalendarWidget>(w, QStringLiteral("EFDate"))->setSelectedDate(QDate(2024, 4, 30));
        screenshot(w, QStringLiteral("inventory-receive.png"));
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
        EXPECT_FALSE(w->isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    // Receipt 3, after the two made above, with the quantity and the date chosen on the screen.
    EXPECT_EQ(receipt(3), QStringLiteral("S2/L2/-7/-7/2024-04-30 00:00"));
    EXPECT_EQ(rec.ScreenKey1, before.ScreenKey1);
    expectConsistent();
}

// Editing through the screen: its caption and receipt number, the quantity shown but disabled;
// a refused Save keeps it open with the focus on the field.
TEST_P(ReceiptsTest, TheEditScreenShowsTheReceiptAndKeepsItsQuantity)
{
    const qint64 n = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 12, QDate(2024, 1, 5));
    rec.ScreenKey1 = kItem;
    rec.ScreenKey2 = QStringLiteral("Steel pipe");
    rec.ScreenNumber = n;
    const bool shown = run("AddInventoryScreen", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Edit Existing Inventory"));
        EXPECT_TRUE(hvtest::child<QLabel>(w, QStringLiteral("LblInvNo"))->isVisible());
        EXPECT_EQ(hvtest::child<QLabel>(w, QStringLiteral("LblInvNo"))->text(), QString::number(n));
        auto* qty = hvtest::child<QLineEdit>(w, QStringLiteral("EFQty"));
        EXPECT_EQ(qty->text(), QStringLiteral("12"));
        // The box shows 12 but cannot be typed into, whether disabled or read only.
        EXPECT_FALSE(qty->isEnabled() && !qty->isReadOnly());
        EXPECT_EQ(hvtest::child<QCalendarWidget>(w, QStringLiteral("EFDate"))->selectedDate(), QDate(2024, 1, 5));
        auto* supplier = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvSuppNo"));
        EXPECT_EQ(supplier->key(), QStringLiteral("S1"));
        // Remove the supplier: Save refuses and the screen stays.
        hvtest::child<QToolButton>(w, QStringLiteral("SBSuppDel"))->click();
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Missing Supplier. A Supplier must be provided.")});
        EXPECT_EQ(w->focusWidget(), supplier->comboBox());
        // The key is set in code and stored through the window's FieldBinder before the second
        // Save; S4 exists since SetUp.
        supplier->setKey(QStringLiteral("S4"));
        w->findChild<hv::ui::FieldBinder*>()->store(supplier);
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
        EXPECT_FALSE(w->isVisible());
    });
    ASSERT_TRUE(shown);
    // Only the supplier changed; quantities and date are as received.
    EXPECT_EQ(receipt(n), QStringLiteral("S4/L1/12/12/2024-01-05 00:00"));
    expectConsistent();
}

// The supplier button opens the supplier screen on the chosen supplier; a supplier added there
// comes back into an empty box. The location screen works the same way.
TEST_P(ReceiptsTest, SuppliersAndLocationsAddedFromTheReceiveScreenComeBackIntoEmptyBoxes)
{
    rec.ScreenKey1 = kItem;
    rec.ScreenNumber = 0;
    QStringList inner;
    const bool shown = run("AddInventoryScreen", [&](QDialog* w) {
        auto* supplier = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvSuppNo"));
        auto* location = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvLocNo"));
        {
            // Add a supplier and leave with the close box.
            hvtest::ModalDriver driver([&](QDialog* s) {
                inner << s->windowTitle();
                hvtest::child<QAction>(s, QStringLiteral("SBAdd"))->trigger();
                s->close();
            });
            hvtest::child<QToolButton>(w, QStringLiteral("SBSuppliers"))->click();
            EXPECT_TRUE(driver.ran());
        }
        // The supplier box was empty, so the supplier added in the inner screen is put into it.
        EXPECT_EQ(supplier->key(), QStringLiteral("New"));
        EXPECT_EQ(supplier->displayText(), QStringLiteral("New Supplier"));
        // A chosen location that exists stays chosen whatever the screen shows last.
        location->setKey(QStringLiteral("L3"));
        w->findChild<hv::ui::FieldBinder*>()->store(location);
        {
            hvtest::ModalDriver driver([&](QDialog* s) {
                inner << s->windowTitle();
                EXPECT_EQ(hvtest::child<QLineEdit>(s, QStringLiteral("EFInvLNo"))->text(), QStringLiteral("L3"));
                hvtest::child<QAction>(s, QStringLiteral("SBAdd"))->trigger();
                // The location screen also adds "New" and exits; the box keeps L3 because it was
                // not empty.
                hvtest::child<QAction>(s, QStringLiteral("Exit1"))->trigger();
            });
            hvtest::child<QToolButton>(w, QStringLiteral("SBLocations"))->click();
            EXPECT_TRUE(driver.ran());
        }
        EXPECT_EQ(location->key(), QStringLiteral("L3"));
        // After the location screen the focus is on the quantity box, so the "8" typed next goes
        // there.
        EXPECT_EQ(w->focusWidget(), hvtest::child<QLineEdit>(w, QStringLiteral("EFQty")));
        QTest::keyClicks(hvtest::child<QLineEdit>(w, QStringLiteral("EFQty")), QStringLiteral("8"));
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(inner, (QStringList{"Halvern Inventory Suppliers", "Halvern Inventory Locations"}));
    // The location added in the inner screen was written although it was not chosen.
    EXPECT_EQ(column(QStringLiteral("SELECT InvLNo FROM InvenLoc ORDER BY InvLNo")), (QStringList{"L1", "L2", "L3", "New"}));
    // Receipt 1 of the item, the first and only receipt made in this test.
    EXPECT_EQ(text(QStringLiteral("SELECT InvSuppNo FROM Inventory WHERE InvItemNo = ? AND InvNo = 1"), {kItem}), QStringLiteral("New"));
    EXPECT_EQ(text(QStringLiteral("SELECT InvLocNo FROM Inventory WHERE InvItemNo = ? AND InvNo = 1"), {kItem}), QStringLiteral("L3"));
    expectConsistent();
}

// A supplier renamed in the supplier screen comes back in the quick picks under its new number;
// a location renamed on another workstation while the screen is open is refused as missing and
// the screen stays; after the location screen the picks are read again.
TEST_P(ReceiptsTest, QuickPicksAreReadAgainAndANumberThatIsGoneCountsAsMissing)
{
    receive(kItem, QStringLiteral("S2"), QStringLiteral("L1"), 5, QDate(2024, 1, 5));
    rec.ScreenKey1 = kItem;
    rec.ScreenNumber = 0;
    const bool shown = run("AddInventoryScreen", [&](QDialog* w) {
        auto* supplier = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvSuppNo"));
        auto* location = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvLocNo"));
        // The only receipt so far is from S2, so pick 1 is S2.
        clickLabel(hvtest::child<QLabel>(w, QStringLiteral("LblQPSupp1")));
        ASSERT_EQ(supplier->key(), QStringLiteral("S2"));
        {
            // S2 becomes S9 in the supplier screen.
            hvtest::ModalDriver driver([&](QDialog* s) {
                auto* number = hvtest::child<QLineEdit>(s, QStringLiteral("EFInvSNo"));
                ASSERT_EQ(number->text(), QStringLiteral("S2"));
                number->setFocus();
                number->selectAll();
                // Types S9 over the selected number, renaming S2 to S9.
                QTest::keyClicks(number, QStringLiteral("S9"));
                hvtest::child<QAction>(s, QStringLiteral("SBSave"))->trigger();
                hvtest::child<QAction>(s, QStringLiteral("Exit1"))->trigger();
            });
            hvtest::child<QToolButton>(w, QStringLiteral("SBSuppliers"))->click();
            EXPECT_TRUE(driver.ran());
        }
        // The box follows the rename to S9.
        EXPECT_EQ(supplier->key(), QStringLiteral("S9"));
        // Emptied so that the next click shows the pick was read again under the new number.
        supplier->clearKey();
        clickLabel(hvtest::child<QLabel>(w, QStringLiteral("LblQPSupp1")));
        EXPECT_EQ(supplier->key(), QStringLiteral("S9"));
        EXPECT_EQ(supplier->displayText(), QStringLiteral("Baker Pipe"));

        // L1 becomes L8 on another workstation: its pick and the list still name L1.
        ASSERT_TRUE(StockMovements(*second).renameLocation(QStringLiteral("L1"), QStringLiteral("L8")).ok);
        clickLabel(hvtest::child<QLabel>(w, QStringLiteral("LblQPLoc1")));
        QTest::keyClicks(hvtest::child<QLineEdit>(w, QStringLiteral("EFQty")), QStringLiteral("3"));
        // L1 no longer exists, so Save treats the location as missing and the window stays open.
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Missing Location. A Location must be provided.")});
        EXPECT_EQ(w->focusWidget(), location->comboBox());
        // Cleared so that the check after run sees no later messages.
        msgs.clear();
        {
            hvtest::ModalDriver driver([&](QDialog* s) { hvtest::child<QAction>(s, QStringLiteral("Exit1"))->trigger(); });
            hvtest::child<QToolButton>(w, QStringLiteral("SBLocations"))->click();
        }
        // The pick label keeps the same text, but after the location screen it carries the new
        // number L8.
        EXPECT_EQ(hvtest::child<QLabel>(w, QStringLiteral("LblQPLoc1"))->text(), QStringLiteral("01/05/2024 Bay 1"));
        clickLabel(hvtest::child<QLabel>(w, QStringLiteral("LblQPLoc1")));
        EXPECT_EQ(location->key(), QStringLiteral("L8"));
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
        EXPECT_FALSE(w->isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    // The screen was opened with no receipt number, so the new receipt 2 is dated today.
    EXPECT_EQ(receipt(2), QStringLiteral("S9/L8/3/3/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00"));
    expectConsistent();
}

// A receipt that names a supplier the list does not hold (its row was deleted long ago) shows an
// empty box, and Save says so.
TEST_P(ReceiptsTest, EditingAReceiptWhoseSupplierIsGoneAsksForOne)
{
    const qint64 n = receive(kItem, QStringLiteral("S3"), QStringLiteral("L1"), 4, QDate(2024, 1, 5));
    // The receipt still names S3, which the list no longer holds.
    exec(QStringLiteral("DELETE FROM InvenSupp WHERE InvSNo = 'S3'"));
    rec.ScreenKey1 = kItem;
    rec.ScreenNumber = n;
    const bool shown = run("AddInventoryScreen", [&](QDialog* w) {
        auto* supplier = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvSuppNo"));
        EXPECT_EQ(supplier->displayText(), QString());
        // The focus is put elsewhere first, so finding it on the supplier box shows Save moved it
        // there.
        hvtest::child<QCalendarWidget>(w, QStringLiteral("EFDate"))->setFocus();
        hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Missing Supplier. A Supplier must be provided.")});
        EXPECT_EQ(w->focusWidget(), supplier->comboBox());
        // Closed without saving; the receipt must still name S3.
        w->close();
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(receipt(n), QStringLiteral("S3/L1/4/4/2024-01-05 00:00"));
}

// The "Lookup Location" dialog shows the whole description of every location.
TEST_P(ReceiptsTest, TheLocationLookupShowsWholeDescriptions)
{
    // Longer than the other descriptions, so it sets the width the column needs.
    const QString longest = QStringLiteral("North warehouse, second floor, aisle 14, upper shelves by the loading dock");
    addLocation(QStringLiteral("L9"), longest);
    rec.ScreenKey1 = kItem;
    rec.ScreenNumber = 0;
    const bool shown = run("AddInventoryScreen", [&](QDialog* w) {
        auto* location = hvtest::child<ui::LookupCombo>(w, QStringLiteral("LUInvLocNo"));
        hvtest::ModalDriver driver([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Lookup Location"));
            auto* grid = d->findChild<ui::DataGrid*>(QStringLiteral("grid"));
            ASSERT_TRUE(grid);
            const int c = grid->rowsModel()->columnOf(u"InvLDesc");
            ASSERT_GE(c, 0);
            EXPECT_FALSE(grid->isColumnHidden(c));
            // The column is at least as wide as the longest description plus 6 pixels.
            EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(longest) + 6);
            // The viewport reaches the right edge of the column, so the text is not cut off by the
            // dialog.
            EXPECT_GE(grid->viewport()->width(), grid->columnViewportPosition(c) + grid->columnWidth(c));
            screenshot(d, QStringLiteral("inventory-lookup-location.png"));
            // Closes the lookup without choosing a location.
            d->reject();
        });
        location->searchButton()->click();
        EXPECT_TRUE(driver.ran());
        w->close();
    });
    ASSERT_TRUE(shown);
}

// TEST_P tests run only once the suite is instantiated; this line does it for ReceiptsTest.
HV_BOTH_BACKENDS(ReceiptsTest);

} // namespace
