// The purge (its day, texts and one transaction) and the recalculation of item totals, and the
// purge screen as the inventory library runs it (with HV_SCREENSHOT_DIR set it is saved as
// inventory-purge.png).
#include "CaptionWalk.h"
#include "FailureInjection.h"
#include "InventoryPurge.h"
#include "ReceiptsFixture.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>

using namespace hv;

namespace {

// Tests the inventory purge and the recalculation of item totals on a receipts fixture. Each test
// receives stock with receive, moves it onto bill lines with pull, and then runs inv::RunPurge,
// StockMovements::recalculate or the purge screen. It checks the scripted message texts and
// answers, the Inventory rows left behind, and snapshots of the tables taken before and after.
// Receipts are told apart by their stock row, whose InvLaNo is '*', and their per-bill usage rows.
const QString kItem = QStringLiteral("P1");
const QString kB1 = QStringLiteral("00614141000000011");
const QString kB2 = QStringLiteral("00614141000000028");

// Every test starts with items P1 and P2, supplier S1 at location L1, and the bills kB1 and kB2,
// so receipts can be pulled onto lines of either bill.
class PurgeRecalcTest : public hvtest::ReceiptsTest {
protected:
    void SetUp() override
    {
        hvtest::ReceiptsTest::SetUp();
        addItem(kItem);
        addItem(QStringLiteral("P2"));
        addSupplier(QStringLiteral("S1"), QStringLiteral("Acme Steel"));
        addLocation(QStringLiteral("L1"), QStringLiteral("Bay 1"));
        addBill(kB1, 4);
        addBill(kB2, 2);
    }
    // Receipts of P1 as "number:remaining", with the bills of their usage rows.
    QStringList receipts()
    {
        // Rows are ordered by receipt and then by InvLaNo, so each receipt's '*' stock row comes
        // before its usage rows. A NULL remaining quantity leaves the middle field empty, which is
        // how usage rows read, as in "5::00614141000000011".
        return column(QStringLiteral("SELECT CAST(InvNo AS VARCHAR(10)) || ':' || COALESCE(CAST(InvRemQty AS VARCHAR(10)), '') || "
                                     "':' || InvLaNo FROM Inventory WHERE InvItemNo = ? ORDER BY InvNo, InvLaNo"),
                      {kItem});
    }
    QString total(const QString& item) { return text(QStringLiteral("SELECT CFPDInvRemQty FROM CarInfoPD WHERE CFPDNo = ?"), {item}); }
};

// Opened on 15 July 2010 the calendar shows 16 January 2010: a receipt of that day stays, one of
// the day before goes with its usage rows; receipts with stock (also below 0) always stay; item
// totals and the lines' links stay.
TEST_P(PurgeRecalcTest, APurgeOn15July2010TakesExhaustedReceiptsBefore16January)
{
    // 180 days back from 15 July 2010 is 16 January 2010 (15+28+31+30+31+30+15 days), matching the
    // screen's "180 days ago" note.
    const QDate cutOff = inv::DefaultPurgeDate(QDate(2010, 7, 15));
    EXPECT_EQ(cutOff, QDate(2010, 1, 16));
    EXPECT_EQ(inv::PurgeDateText(cutOff), QStringLiteral("January 16, 2010"));
    EXPECT_EQ(inv::PurgeDateText(QDate(2009, 12, 3)), QStringLiteral("December 3, 2009"));

    const qint64 kept = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 3, QDate(2010, 1, 16));
    // The receipt's time is moved to one second after midnight of the cut-off day, so it is not
    // earlier than the cut-off and stays.
    exec(QStringLiteral("UPDATE Inventory SET InvDateRecd = ? WHERE InvItemNo = ? AND InvNo = ?"),
         {QDateTime(QDate(2010, 1, 16), QTime(0, 0, 1)), kItem, kept});
    const qint64 purged = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 5, QDate(2010, 1, 15));
    // The receipt's time is moved to one second before midnight of the day before, the latest
    // moment that still counts as earlier than the cut-off.
    exec(QStringLiteral("UPDATE Inventory SET InvDateRecd = ? WHERE InvItemNo = ? AND InvNo = ?"),
         {QDateTime(QDate(2010, 1, 15), QTime(23, 59, 59)), kItem, purged});
    // This receipt keeps 3 of its 4 after one unit is pulled, and the next one is negative. Both
    // have stock other than zero, so neither is exhausted.
    const qint64 stocked = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 4, QDate(2009, 6, 1));
    const qint64 negative = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), -2, QDate(2009, 6, 2));
    // The pulls empty kept (3 of 3) and purged (2 plus 3 of 5, across two bills), and leave
    // stocked with 3.
    pull(kB1, 1, kItem, kept, 3);
    pull(kB1, 2, kItem, purged, 2);
    pull(kB2, 1, kItem, purged, 3);
    pull(kB1, 3, kItem, stocked, 1);
    expectConsistent();
    // Item totals and carrier lines, including their links to receipts, must be the same after the
    // purge as they are here.
    const QString totals = hvtest::tableSnapshot(conn(), {"SELECT CFPDNo, CFPDInvRemQty FROM CarInfoPD ORDER BY CFPDNo",
                                                  "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo"});

    msgs.answer(MsgAnswer::Yes);
    const auto r = inv::RunPurge(*second, cutOff);
    ASSERT_TRUE(r) << qPrintable(r.message);
    // The count is of receipts: purged goes together with its stock row and both usage rows, and
    // the question still says 1.
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(msgs.texts(), (QStringList{"There are 1 inventory records with zero remaining inventory that have an inventory received "
                                         "date less than January 16, 2010. Delete these records?",
                                         "Purge procedure complete."}));
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(msgs.shown[1].kind, MsgKind::Information);
    // Only purged is gone. kept, dated on the cut-off day, stays with its usage row, and stocked
    // and negative stay because they hold stock.
    EXPECT_EQ(receipts(), (QStringList{QStringLiteral("%1:0:*").arg(kept), QStringLiteral("%1::%2").arg(kept).arg(kB1),
                                       QStringLiteral("%1:3:*").arg(stocked), QStringLiteral("%1::%2").arg(stocked).arg(kB1),
                                       QStringLiteral("%1:-2:*").arg(negative)}));
    EXPECT_EQ(hvtest::tableSnapshot(conn(), {"SELECT CFPDNo, CFPDInvRemQty FROM CarInfoPD ORDER BY CFPDNo", "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo"}),
              totals);
    expectConsistent(false);

    // Nothing left before that day.
    msgs.clear();
    // With nothing to delete there is no question, only an Information message, and the result is
    // 0.
    const auto again = inv::RunPurge(*second, cutOff);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value, 0);
    EXPECT_EQ(msgs.texts(), QStringList{"There are no inventory records with zero remaining inventory with an inventory received date less "
                                        "than January 16, 2010."});
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Information);
}

// Anything but Yes deletes nothing; a failure deletes nothing either and is shown in place of
// "Purge procedure complete.".
TEST_P(PurgeRecalcTest, APurgeIsAllOrNothing)
{
    for (int day = 1; day <= 3; ++day) {
        const qint64 n = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 2, QDate(2010, 1, day));
        pull(kB1, day, kItem, n, 2);
    }
    const QString before = snapshot();
    // Declining shows only the question, returns 0 and leaves every table unchanged.
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Cancel}) {
        msgs.clear();
        msgs.answer(answer);
        EXPECT_EQ(inv::RunPurge(*second, QDate(2011, 1, 1)).value, 0);
        EXPECT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(snapshot(), before);
    }
    // The last receipt's usage row cannot be deleted: the two before it stay too.
    hvtest::injectFailure(conn(), QStringLiteral("hv_no_purge"), QStringLiteral("DELETE"), QStringLiteral("Inventory"),
                          QStringLiteral("OLD.InvNo = 3 AND OLD.InvLaNo <> '*'"));
    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    // The injected failure stops only the delete of receipt 3's usage row. The unchanged snapshot
    // below shows that the deletes of receipts 1 and 2 were undone with it.
    const auto r = inv::RunPurge(*second, QDate(2011, 1, 1));
    EXPECT_FALSE(r);
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[1].kind, MsgKind::Error);
    EXPECT_TRUE(msgs.shown[1].text.startsWith(QStringLiteral("The purge could not be completed: "))) << qPrintable(msgs.shown[1].text);
    EXPECT_FALSE(msgs.texts().contains(QStringLiteral("Purge procedure complete.")));
    EXPECT_EQ(snapshot(), before);
    hvtest::removeFailure(conn(), QStringLiteral("hv_no_purge"), QStringLiteral("Inventory"));
    expectConsistent();
}

// What changes while the question is open counts: a receipt that got stock back, or a later date,
// stays; the others go.
TEST_P(PurgeRecalcTest, APurgeTakesOnlyReceiptsStillExhaustedAndStillBeforeTheDay)
{
    for (int day = 1; day <= 3; ++day) {
        const qint64 n = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 2, QDate(2010, 1, day));
        pull(kB1, day, kItem, n, 2);
    }
    expectConsistent();
    msgs.answer(MsgAnswer::Yes);
    // onShow runs when the question is displayed, which is after the qualifying receipts were
    // counted and before anything is deleted. The changes made here therefore stand for another
    // workstation acting during that time.
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown& shown) {
        if (shown.kind != MsgKind::Confirmation)
            return;
        // Another workstation: line 1 goes (its stock back to receipt 1), receipt 2 is re-dated.
        db::Transaction t(conn());
        ASSERT_TRUE(StockMovements(conn()).reverse({kB1, 1}).ok);
        exec(QStringLiteral("DELETE FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = 1"), {kB1});
        ASSERT_TRUE(t.commit());
        // Re-dating receipt 2 to 2012 puts it after the cut-off while it stays exhausted.
        ASSERT_TRUE(StockMovements(conn()).editReceipt(kItem, 2, QStringLiteral("S1"), QStringLiteral("L1"), QDate(2012, 1, 1)).ok);
    };
    const auto r = inv::RunPurge(*second, QDate(2011, 1, 1));
    msgs.onShow = nullptr;
    ASSERT_TRUE(r) << qPrintable(r.message);
    // The question still counted 3, but only receipt 3 was still exhausted and still early, so
    // only one receipt is deleted.
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(msgs.texts().value(0), QStringLiteral("There are 3 inventory records with zero remaining inventory that have an inventory "
                                                    "received date less than January 1, 2011. Delete these records?"));
    EXPECT_EQ(msgs.last(), QStringLiteral("Purge procedure complete."));
    // Receipt 1 is back to 2 with no usage row. Receipt 2 stays at 0 with its usage row, and
    // receipt 3 is gone.
    EXPECT_EQ(receipts(), (QStringList{"1:2:*", QStringLiteral("2:0:*"), QStringLiteral("2::%1").arg(kB1)}));
    expectConsistent(false);
}

// Recalculation mends a wrong total, sets an item without receipts (or with an empty total) to
// 0, and leaves correct totals as they were, also after a purge.
TEST_P(PurgeRecalcTest, RecalculationSetsEveryTotalToItsReceipts)
{
    addItem(QStringLiteral("P3"));
    // P1's receipts are 7, -2 and 3, and the 3 is pulled fully, so the correct total is 7 - 2 + 0
    // = 5. P2's receipt of 4 gives 4.
    receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 7, QDate(2010, 1, 1));
    receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), -2, QDate(2010, 1, 2));
    const qint64 gone = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 3, QDate(2010, 1, 3));
    pull(kB1, 1, kItem, gone, 3);
    receive(QStringLiteral("P2"), QStringLiteral("S1"), QStringLiteral("L1"), 4, QDate(2010, 1, 4));
    // Three kinds of wrong total: a wrong number, a NULL, and a total on P3, which has no
    // receipts.
    exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = 99 WHERE CFPDNo = ?"), {kItem});
    exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = NULL WHERE CFPDNo = 'P2'"));
    exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = 12 WHERE CFPDNo = 'P3'"));
    // This confirms the invariant check sees the damage, so the check after recalculation proves a
    // repair.
    ASSERT_FALSE(hvtest::stockInvariantViolations(conn()).isEmpty());

    StockMovements stock(*second);
    const StockResult r = stock.recalculate();
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    // Three items exist and all three totals were wrong here.
    EXPECT_EQ(r.value, 3);
    EXPECT_EQ(total(kItem), QStringLiteral("5"));
    EXPECT_EQ(total(QStringLiteral("P2")), QStringLiteral("4"));
    EXPECT_EQ(total(QStringLiteral("P3")), QStringLiteral("0"));
    expectConsistent();

    // After a purge the totals were right already and stay so.
    ASSERT_TRUE(stock.purge(QDate(2011, 1, 1)).ok);
    const QString after = snapshot();
    ASSERT_TRUE(stock.recalculate().ok);
    EXPECT_EQ(snapshot(), after);
    expectConsistent(false);
}

// The screen: its texts, the calendar 180 days back, and Perform Purge on the day chosen.
TEST_P(PurgeRecalcTest, ThePurgeScreenPurgesBeforeTheChosenDay)
{
    // Receipt 1, dated 15 January, is emptied onto kB1, while receipt 2, dated 10 January, keeps 1
    // unit. Only receipt 1 can be purged.
    const qint64 n = receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 2, QDate(2010, 1, 15));
    pull(kB1, 1, kItem, n, 2);
    receive(kItem, QStringLiteral("S1"), QStringLiteral("L1"), 1, QDate(2010, 1, 10));
    const SystemRecord before = rec;
    const bool shown = run("PurgeInventoryScreen", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Purge Old Inventory Records"));
        QStringList texts;
        // The label named PnlMessage is left out of the texts compared below, as are hidden and
        // empty labels.
        for (const QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty() && l->objectName() != QStringLiteral("PnlMessage"))
                texts << l->text();
        EXPECT_EQ(texts, (QStringList{"This will delete inventory records which have no remaining inventory.",
                                      "Furthermore, only those records older than the date set below will be purged.",
                                      "(Note: All related BOL usage information would be purged as well.)",
                                      "Purge inventory record, with zero remaining inventory, older than this date:",
                                      "(Calendar defaults to 180 days ago.)"}));
        auto* calendar = hvtest::child<QCalendarWidget>(w, QStringLiteral("CalDate"));
        // The default is counted from the real current date, so it is compared against today
        // rather than a fixed day.
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate().addDays(-180));
        auto* button = hvtest::child<QPushButton>(w, QStringLiteral("BtnPurge"));
        EXPECT_EQ(button->text(), QStringLiteral("Perform Purge"));
        EXPECT_EQ(button->toolTip(), QStringLiteral("Press this to begin the purge process"));
        EXPECT_EQ(hvtest::captionFaults(w), QStringList());
        // A receipt dated on the chosen day is not earlier than it, so 15 January finds nothing.
        // The next click, with 16 January, purges receipt 1.
        calendar->setSelectedDate(QDate(2010, 1, 15));
        screenshot(w, QStringLiteral("inventory-purge.png"));
        button->click();
        EXPECT_EQ(msgs.texts(), QStringList{"There are no inventory records with zero remaining inventory with an inventory received "
                                            "date less than January 15, 2010."});
        calendar->setSelectedDate(QDate(2010, 1, 16));
        msgs.clear();
        msgs.answer(MsgAnswer::Yes);
        button->click();
        EXPECT_EQ(msgs.last(), QStringLiteral("Purge procedure complete."));
        // The screen stays open after a completed purge.
        EXPECT_TRUE(w->isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(receipts(), QStringList{QStringLiteral("2:1:*")});
    // Running the screen is expected to leave the system record's ScreenKey1 as it was.
    EXPECT_TRUE(rec.ScreenKey1 == before.ScreenKey1);
    expectConsistent(false);
}

HV_BOTH_BACKENDS(PurgeRecalcTest);

} // namespace
