/*
 * Exercises StockMovements against a real database: receipts, pulls and pushes onto carrier lines,
 * reversals, purges, renames, deletes, recalculation and receipt edits, each run as a
 * parameterized case on the StockTest fixture. SetUp creates every table and the supplier S1 and
 * location L1 that receive() names, so helpers work only after it. Tests seed rows with plain SQL,
 * call one movement, then read quantities back and compare whole-table snapshots to prove that a
 * refused or failed movement wrote nothing. After most steps expectConsistent recomputes the stock
 * invariants. The concurrency tests run the second party on its own connection and thread, and
 * wait for it to block on a lock before committing.
 */
#include "DbTest.h"
#include "FailureInjection.h"
#include "SchemaSupport.h"
#include "StockInvariants.h"
#include "StockMovements.h"
#include "Workstations.h"

#include <functional>
#include <latch>
#include <limits>
#include <thread>

using namespace hv;

namespace {

const QString kItem = QStringLiteral("WIDGET");
// kB1 and kB2 are the two bill numbers that most tests create with addBill; the code uses them
// only as keys.
const QString kB1 = QStringLiteral("00614141000000011");
const QString kB2 = QStringLiteral("00614141000000028");
// The refusal that several tests expect when a receipt has less remaining than is asked for,
// including the loser of a race.
const QString kNoLongerAvailable = QStringLiteral("The quantity specified is no longer available.");

// Pairs a bill number with a line number as addLine numbers it (CFSubNo 1, 2, …).
CarrierLineRef line(const QString& bill, int n) { return {bill, n}; }

// Parameterized fixture; each TEST_P below gets fresh tables from SetUp.
class StockTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base fixture must run first: conn() is not usable before it.
        hvtest::DbTest::SetUp();
        // Tables come before any insert; the supplier and location are seeded because receive()
        // always names S1 and L1, and a receipt naming an unknown supplier is refused.
        hvtest::createAllTables(conn());
        addSupplierAndLocation(QStringLiteral("S1"), QStringLiteral("L1"));
    }

    void run(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT_TRUE in a void helper ends only this helper; the failure is recorded with the SQL
        // and error text and the calling test goes on.
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }
    void addItem(const QString& no, const QVariant& total = QVariant(QMetaType(QMetaType::Int)))
    {
        // The default total is a null Int QVariant, so CFPDInvRemQty starts NULL, which the
        // invariants and recalculation read as 0.
        run(QStringLiteral("INSERT INTO CarInfoPD (CFPDNo, CFPDDesc, CFPDHazmat, CFPDInvRemQty) VALUES (?, ?, ?, ?)"),
            {no, QStringLiteral("New Carrier Info"), 0, total});
    }
    void addBill(const QString& bill, int lines, bool shipped = false)
    {
        // LaShipped is stored as 1 or 0; a shipped bill is what PushNeedsAnOpenBill expects push
        // to refuse.
        run(QStringLiteral("INSERT INTO Lading (LaNo, LaShipped) VALUES (?, ?)"), {bill, shipped ? 1 : 0});
        // Lines are numbered 1 to lines; passing 0 creates a bill without lines, so a test can add
        // them later, inside a transaction.
        for (int i = 1; i <= lines; ++i)
            addLine(bill, i);
    }
    void addLine(const QString& bill, int n)
    {
        // A new line has no inventory link columns set, so link() reports "-" for it until a pull
        // or push fills them.
        run(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFDesc) VALUES (?, ?, ?, ?)"), {bill, n, 1, QStringLiteral("Widgets")});
    }
    void addSupplierAndLocation(const QString& supplier, const QString& location)
    {
        run(QStringLiteral("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)"), {supplier, QStringLiteral("New Supplier")});
        run(QStringLiteral("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)"), {location, QStringLiteral("New Location")});
    }

    StockResult receive(const QString& item, int quantity, const QDate& date = QDate(2024, 1, 10))
    {
        // The result's value is the new receipt number: in MovementTable the first receipt gives 1
        // and the receipt of -3 gives 2.
        return StockMovements(conn()).receive({item, QStringLiteral("S1"), QStringLiteral("L1"), quantity, date});
    }
    std::optional<qint64> value(const QString& sql, const QVariantList& params)
    {
        const auto rows = conn().query(sql, params);
        // A failed query is recorded but still returns nullopt, so the caller's comparison fails
        // as well.
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        // nullopt covers a missing row and a NULL first column alike, which lets tests tell "no
        // such row" apart from a stored 0.
        if (!rows || rows->empty() || rows->first().isNull(rows->columns().value(0)))
            return std::nullopt;
        return rows->first().int64(rows->columns().value(0));
    }
    std::optional<qint64> remaining(const QString& item, qint64 receipt)
    {
        // Receipt rows carry '*' in InvLaNo; usage rows carry the bill number there instead.
        return value(QStringLiteral("SELECT InvRemQty FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = '*'"), {item, receipt});
    }
    std::optional<qint64> usage(const QString& item, qint64 receipt, const QString& bill)
    {
        // COALESCE turns a NULL quantity on an existing usage row into 0, while a missing usage
        // row still comes back as nullopt.
        return value(QStringLiteral("SELECT COALESCE(InvBOLQty, 0) FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"),
                     {item, receipt, bill});
    }
    std::optional<qint64> total(const QString& item)
    {
        return value(QStringLiteral("SELECT CFPDInvRemQty FROM CarInfoPD WHERE CFPDNo = ?"), {item});
    }
    // A missing value reads as -1, so a failed query can never pass an expectation of 0; the
    // helper also returns plain single values, such as InvOrigQty.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).value_or(-1); }
    // The inventory link of a carrier line as "item/receipt/quantity"; "-" without one.
    QString link(const QString& bill, int n)
    {
        const auto rows = conn().query(QStringLiteral("SELECT CFInvItemNo, CFInvNo, CFInvQty FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = ?"), {bill, n});
        // "no line" means the row itself is gone, for example after the caller's transaction
        // rolled back the insert.
        if (!rows || rows->empty())
            return QStringLiteral("no line");
        const db::Row r = rows->first();
        // Only the item column decides whether a link exists; receipt number and quantity are read
        // only when it is set.
        if (r.isNull(u"CFInvItemNo"))
            return QStringLiteral("-");
        return QStringLiteral("%1/%2/%3").arg(r.text(u"CFInvItemNo")).arg(r.int64(u"CFInvNo")).arg(r.int64(u"CFInvQty"));
    }

    // Every row of the tables that stock movements touch, in key order.
    QString snapshot()
    {
        // Covers all six tables a movement may write, so equal snapshots before and after a call
        // prove the call changed no row.
        return hvtest::tableSnapshot(conn(), {"SELECT * FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo", "SELECT * FROM CarInfoPD ORDER BY CFPDNo",
                                "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo", "SELECT * FROM InvenSupp ORDER BY InvSNo",
                                "SELECT * FROM InvenLoc ORDER BY InvLNo", "SELECT * FROM Lading ORDER BY LaNo"});
    }
    void expectConsistent(bool linesNeedUsage = true)
    {
        // Pass false where purged receipts or copied lines leave links without a usage row, which
        // the last invariant would otherwise report.
        const QStringList v = hvtest::stockInvariantViolations(conn(), linesNeedUsage);
        EXPECT_TRUE(v.isEmpty()) << qPrintable(v.join(u'\n'));
    }

    // Makes every `op` (INSERT, UPDATE, DELETE) on `table` fail, for rows that satisfy `when`.
    void injectFailure(const QString& name, const QString& op, const QString& table, const QString& when = {})
    {
        // The name identifies the failure; removeFailure must be given the same name and table to
        // lift it.
        hvtest::injectFailure(conn(), name, op, table, when);
    }
    void removeFailure(const QString& name, const QString& table) { hvtest::removeFailure(conn(), name, table); }
};

// One item through a sequence of movements; after every step the invariants hold, and a refused
// step writes nothing at all.
TEST_P(StockTest, MovementTable)
{
    addItem(kItem);   // no remaining quantity yet
    // B1 gets two lines so that two pulls from one receipt share one usage row; B2 has one line.
    addBill(kB1, 2);
    addBill(kB2, 1);
    // nullopt here means the row does not exist at all: no receipt or no usage row.
    struct Expected {
        std::optional<qint64> rem1, total, usageB1, usageB2;
    };
    // value is the receipt number for a receive and the quantity moved for pull, push and reverse;
    // 0 when nothing moved.
    struct Step {
        const char* what;
        std::function<StockResult(StockMovements&)> act;
        bool ok;
        QString message;
        qint64 value;
        Expected after;
    };
    // Successful steps expect an empty message.
    const QString none;
    const std::vector<Step> steps{
        {"a new item receives 10", [&](StockMovements&) { return receive(kItem, 10); }, true, none, 1, {10, 10, {}, {}}},
        {"pull 4 onto B1 line 1", [&](StockMovements& s) { return s.pull(line(kB1, 1), kItem, 1, 4); }, true, none, 4, {6, 6, 4, {}}},
        {"pull the exact remainder onto B1 line 2: one usage row for both lines",
         [&](StockMovements& s) { return s.pull(line(kB1, 2), kItem, 1, 6); }, true, none, 6, {0, 0, 10, {}}},
        {"pull from an exhausted receipt", [&](StockMovements& s) { return s.pull(line(kB2, 1), kItem, 1, 1); }, false,
         kNoLongerAvailable, 0, {0, 0, 10, {}}},
        {"pull from a missing receipt", [&](StockMovements& s) { return s.pull(line(kB2, 1), kItem, 7, 1); }, false,
         QStringLiteral("Inventory record \"7\" has been deleted."), 0, {0, 0, 10, {}}},
        {"pull nothing", [&](StockMovements& s) { return s.pull(line(kB2, 1), kItem, 1, 0); }, false,
         QStringLiteral("Please specify a quantity to pull from inventory."), 0, {0, 0, 10, {}}},
        {"pull onto a missing line", [&](StockMovements& s) { return s.pull(line(kB2, 5), kItem, 1, 1); }, false,
         QStringLiteral("Carrier line 5 of BOL \"%1\" no longer exists.").arg(kB2), 0, {0, 0, 10, {}}},
        {"delete line 1: its 4 come back, line 2 keeps 6 in the usage row",
         [&](StockMovements& s) { return s.reverse(line(kB1, 1)); }, true, none, 4, {4, 4, 6, {}}},
        {"the same line again gives nothing", [&](StockMovements& s) { return s.reverse(line(kB1, 1)); }, true, none, 0, {4, 4, 6, {}}},
        {"delete the last line: the usage row goes", [&](StockMovements& s) { return s.reverse(line(kB1, 2)); }, true, none, 6,
         {10, 10, {}, {}}},
        {"a receipt of -3 lowers the total", [&](StockMovements&) { return receive(kItem, -3); }, true, none, 2, {10, 7, {}, {}}},
        {"a receipt of 0 is refused", [&](StockMovements&) { return receive(kItem, 0); }, false,
         QStringLiteral("Quantity cannot be zero."), 0, {10, 7, {}, {}}},
        {"a negative receipt cannot be pulled from", [&](StockMovements& s) { return s.pull(line(kB2, 1), kItem, 2, 1); }, false,
         kNoLongerAvailable, 0, {10, 7, {}, {}}},
        {"push all 10 onto B2", [&](StockMovements& s) { return s.push(line(kB2, 1), kItem, 1, 10); }, true, none, 10, {0, -3, {}, 10}},
        {"a line takes inventory once", [&](StockMovements& s) { return s.push(line(kB2, 1), kItem, 2, 1); }, false,
         QStringLiteral("Inventory can only be changed by deleting record and adding new."), 0, {0, -3, {}, 10}},
    };
    // One StockMovements serves every step, so it must not keep state from one call that changes
    // the next.
    StockMovements stock(conn());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Taken before every step so refused or empty steps can be checked for writing nothing.
        const QString before = snapshot();
        const StockResult r = step.act(stock);
        EXPECT_EQ(r.ok, step.ok) << qPrintable(r.message);
        EXPECT_EQ(r.message, step.message);
        EXPECT_EQ(r.value, step.value);
        // Whether it succeeded or not, a movement started outside a transaction leaves none open.
        EXPECT_FALSE(conn().inTransaction());
        // Refused steps and steps that moved 0 (such as the repeated reverse) must leave every row
        // as it was; successful moves are checked through the quantities below.
        if (!step.ok || r.value == 0) {
            EXPECT_EQ(snapshot(), before);
        }
        EXPECT_EQ(remaining(kItem, 1), step.after.rem1);
        EXPECT_EQ(total(kItem), step.after.total);
        EXPECT_EQ(usage(kItem, 1, kB1), step.after.usageB1);
        EXPECT_EQ(usage(kItem, 1, kB2), step.after.usageB2);
        expectConsistent();
    }
    // After the sequence both B1 lines are unlinked by their reversals and the B2 line links
    // receipt 1 with all 10.
    EXPECT_EQ(link(kB1, 1), QStringLiteral("-"));
    EXPECT_EQ(link(kB1, 2), QStringLiteral("-"));
    EXPECT_EQ(link(kB2, 1), kItem + QStringLiteral("/1/10"));
    // Receipt 2 was a receipt of -3: both its remaining and original quantities stay -3, never
    // pulled from.
    EXPECT_EQ(remaining(kItem, 2), -3);
    EXPECT_EQ(count(QStringLiteral("SELECT InvOrigQty FROM Inventory WHERE InvItemNo = ? AND InvNo = 2"), {kItem}), -3);
}

// A statement that fails inside a movement (here the last one, made to fail by a trigger) leaves
// every row as it was; without the failure the same movement succeeds.
TEST_P(StockTest, FailureInsideAMovementChangesNoRow)
{
    // A separate item so the item rename and delete cases have their own number.
    const QString item = QStringLiteral("BOLT");
    auto build = [&] {
        // Deleting every table first matters because each earlier case ended with a successful
        // movement that changed rows.
        for (const char* t : {"Inventory", "CarInfoPD", "CarInfo", "Lading", "InvenSupp", "InvenLoc"})
            run(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        addSupplierAndLocation(QStringLiteral("S1"), QStringLiteral("L1"));
        addItem(item);
        addBill(kB1, 2);
        addBill(kB2, 2);
        StockMovements s(conn());
        ASSERT_TRUE(receive(item, 10));
        ASSERT_TRUE(s.pull(line(kB1, 1), item, 1, 4));
        ASSERT_TRUE(receive(item, 3, QDate(2000, 1, 1)));
        // With the purge cutoff of 2001-01-01 this receipt is the one the purge case removes.
        ASSERT_TRUE(s.pull(line(kB2, 2), item, 2, 3));   // receipt 2 is exhausted and old
        expectConsistent();
    };
    struct Case {
        const char* what;
        QString op, table, when;
        std::function<StockResult(StockMovements&)> act;
        // Recalculation over consistent rows writes the same totals again, so its rerun is not
        // expected to change the snapshot.
        bool changesRows = true;
    };
    // Each case fails one statement the movement needs; for the purge, `when` limits the failure
    // to usage rows, so deleting the receipt row itself would still pass.
    const std::vector<Case> cases{
        {"receive: the receipt insert", "INSERT", "Inventory", {}, [&](StockMovements&) { return receive(item, 5); }},
        {"pull: the item total", "UPDATE", "CarInfoPD", {}, [&](StockMovements& s) { return s.pull(line(kB1, 2), item, 1, 2); }},
        {"push: the item total", "UPDATE", "CarInfoPD", {}, [&](StockMovements& s) { return s.push(line(kB2, 1), item, 1, 2); }},
        {"reverse: the item total", "UPDATE", "CarInfoPD", {}, [&](StockMovements& s) { return s.reverse(line(kB1, 1)); }},
        {"purge: the usage rows", "DELETE", "Inventory", "OLD.InvLaNo <> '*'",
         [&](StockMovements& s) { return s.purge(QDate(2001, 1, 1)); }},
        {"item number: the carrier lines", "UPDATE", "CarInfo", {},
         [&](StockMovements& s) { return s.renameItem(item, QStringLiteral("NUT")); }},
        {"item delete: the item row", "DELETE", "CarInfoPD", {}, [&](StockMovements& s) { return s.deleteItem(item); }},
        {"supplier number: the receipts", "UPDATE", "Inventory", {},
         [&](StockMovements& s) { return s.renameSupplier(QStringLiteral("S1"), QStringLiteral("S2")); }},
        {"location number: the receipts", "UPDATE", "Inventory", {},
         [&](StockMovements& s) { return s.renameLocation(QStringLiteral("L1"), QStringLiteral("L2")); }},
        {"recalculate", "UPDATE", "CarInfoPD", {}, [&](StockMovements& s) { return s.recalculate(); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        // A new name per case, since each case installs its own failure.
        const QString trigger = QStringLiteral("hv_fail_%1").arg(++n);
        injectFailure(trigger, c.op, c.table, c.when);
        // Taken after the failure is installed, so the comparison covers only the stock tables.
        const QString before = snapshot();
        StockMovements stock(conn());
        const StockResult failed = c.act(stock);
        EXPECT_FALSE(failed.ok);
        EXPECT_FALSE(failed.message.isEmpty());
        // The database error text must reach detail, while message carries the text shown to the
        // user.
        EXPECT_TRUE(failed.detail.contains(QStringLiteral("injected failure"))) << qPrintable(failed.detail);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(snapshot(), before);
        removeFailure(trigger, c.table);
        // The same object retries after the failure is removed, so a failed call must not leave it
        // unusable.
        const StockResult again = c.act(stock);
        EXPECT_TRUE(again.ok) << qPrintable(again.message);
        if (c.changesRows) {
            EXPECT_NE(snapshot(), before);
        }
        expectConsistent(false);
    }
}

// Inside the caller's transaction a movement does not commit; when it fails, it undoes its own
// changes only: the caller's transaction stays open and the caller rolls back (the new carrier
// line too).
TEST_P(StockTest, JoinsTheCallersTransaction)
{
    addItem(kItem);
    addBill(kB1, 0);
    ASSERT_TRUE(receive(kItem, 10));
    StockMovements stock(conn());
    // A second connection sees only committed data, which shows whether the pull committed on its
    // own.
    auto other = connect(QStringLiteral("other"));

    ASSERT_TRUE(conn().begin());
    addLine(kB1, 1);
    // The pull runs inside the caller's transaction and must not commit it.
    const StockResult taken = stock.pull(line(kB1, 1), kItem, 1, 4);
    ASSERT_TRUE(taken.ok) << qPrintable(taken.message);
    EXPECT_TRUE(conn().inTransaction());
    // Still 10 for the other connection: the 4 taken are not committed.
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT InvRemQty FROM Inventory WHERE InvNo = 1 AND InvLaNo = '*'")).toLongLong(), 10);
    // Rolling back undoes both the inserted line and the pull, so the receipt is back to 10.
    ASSERT_TRUE(conn().rollback());
    EXPECT_EQ(remaining(kItem, 1), 10);
    EXPECT_EQ(link(kB1, 1), QStringLiteral("no line"));
    expectConsistent();

    ASSERT_TRUE(conn().begin());
    addLine(kB1, 1);
    // Asks for 11 of the 10 available.
    const StockResult refused = stock.pull(line(kB1, 1), kItem, 1, 11);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, kNoLongerAvailable);
    // The refused pull undid only its own part; the caller's line insert is still pending in the
    // open transaction.
    EXPECT_TRUE(conn().inTransaction());
    ASSERT_TRUE(conn().rollback());
    EXPECT_EQ(link(kB1, 1), QStringLiteral("no line"));

    ASSERT_TRUE(conn().begin());
    addLine(kB1, 1);
    ASSERT_TRUE(stock.pull(line(kB1, 1), kItem, 1, 4));
    // Only this commit makes the pull of 4 visible to the other connection: 10 − 4 = 6.
    ASSERT_TRUE(conn().commit());
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT InvRemQty FROM Inventory WHERE InvNo = 1 AND InvLaNo = '*'")).toLongLong(), 6);
    EXPECT_EQ(link(kB1, 1), kItem + QStringLiteral("/1/4"));
    expectConsistent();
}

// Two workstations pull the last units of one receipt at the same moment: one gets them, the
// other is told they are gone.
TEST_P(StockTest, TwoWorkstationsPullTheLastUnitsOnce)
{
    addItem(kItem);
    addBill(kB1, 0);
    addBill(kB2, 0);
    // Each workstation pulls onto its own bill, so both can link the same receipt at once.
    const QString bills[2] = {kB1, kB2};
    // Several rounds give the race more than one chance to go wrong.
    constexpr int rounds = 8;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        // Each round adds a receipt of 5, numbered by the round, so every round races on a fresh
        // receipt.
        ASSERT_EQ(receive(kItem, 5).value, round);
        // Fresh lines per round, numbered like the receipts, so earlier links do not interfere.
        addLine(kB1, round);
        addLine(kB2, round);
        // Both threads open their connections before the latch and start pulling together.
        std::latch start(2);
        StockResult results[2];
        auto workstation = [&](int w) {
            // Each thread needs its own connection under its own name; the fixture's connection
            // stays with the main thread.
            db::Connection c(QStringLiteral("workstation%1").arg(w));
            const bool open = c.open(database().params());
            start.arrive_and_wait();
            // A failed open leaves ok false and puts the error text into message, so the check
            // below shows why.
            if (open)
                results[w] = StockMovements(c).pull(line(bills[w], round), kItem, round, 5);
            else
                results[w].message = c.lastError();
        };
        std::thread a(workstation, 0), b(workstation, 1);
        a.join();
        b.join();
        // Exactly one of the two pulls succeeds.
        EXPECT_NE(results[0].ok, results[1].ok) << qPrintable(results[0].message) << " / " << qPrintable(results[1].message);
        EXPECT_EQ((results[0].ok ? results[1] : results[0]).message, kNoLongerAvailable);
        // The winner took all 5, so the receipt is exhausted whichever workstation won.
        EXPECT_EQ(remaining(kItem, round), 0);
        expectConsistent();
    }
    // Eight rounds of 5 received and 5 pulled leave 0.
    EXPECT_EQ(total(kItem), 0);
}

// A purged receipt's lines and copied lines hold links without a usage row: deleting them gives
// nothing back, in particular not to a newer receipt; a line gives back at most its usage row.
TEST_P(StockTest, LinesWithoutUsageGiveNothingBack)
{
    addItem(kItem);
    addBill(kB1, 2);
    addBill(kB2, 1);
    StockMovements stock(conn());
    ASSERT_TRUE(receive(kItem, 5, QDate(2020, 1, 1)));
    // Takes all 5, so the receipt is exhausted and old enough to purge.
    ASSERT_TRUE(stock.pull(line(kB1, 1), kItem, 1, 5));
    // Only receipt 1 exists, dated before the cutoff and with nothing remaining.
    EXPECT_EQ(stock.countPurgeable(QDate(2021, 1, 1)).value, 1);
    const StockResult purged = stock.purge(QDate(2021, 1, 1));
    ASSERT_TRUE(purged.ok) << qPrintable(purged.message);
    EXPECT_EQ(purged.value, 1);
    // The purge removed the receipt row and B1's usage row together.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory")), 0);
    EXPECT_EQ(total(kItem), 0);
    // The line still names purged receipt 1 with 5: a link without a usage row.
    EXPECT_EQ(link(kB1, 1), kItem + QStringLiteral("/1/5"));
    expectConsistent(false);

    const StockResult fresh = receive(kItem, 8);
    ASSERT_TRUE(fresh.ok);
    // Receipt numbers continue above the purged 1, so the stale link cannot match the new receipt.
    EXPECT_EQ(fresh.value, 2);   // above the purged number that the line still names
    // Nothing comes back because no usage row exists for the link, but the link is still cleared.
    const StockResult back = stock.reverse(line(kB1, 1));
    ASSERT_TRUE(back.ok) << qPrintable(back.message);
    EXPECT_EQ(back.value, 0);
    EXPECT_EQ(remaining(kItem, 2), 8);
    EXPECT_EQ(total(kItem), 8);
    EXPECT_EQ(link(kB1, 1), QStringLiteral("-"));
    expectConsistent();

    // A copied line: a link, but the bill never took anything.
    run(QStringLiteral("UPDATE CarInfo SET CFInvItemNo = ?, CFInvNo = 2, CFInvQty = 3 WHERE CFLaNo = ? AND CFSubNo = 1"), {kItem, kB2});
    // Without a usage row the reversal gives nothing, so receipt 2 keeps 8.
    EXPECT_EQ(stock.reverse(line(kB2, 1)).value, 0);
    EXPECT_EQ(remaining(kItem, 2), 8);
    EXPECT_EQ(total(kItem), 8);

    // A line that claims more than its bill's usage row holds gives back only what the row holds.
    ASSERT_TRUE(stock.pull(line(kB1, 2), kItem, 2, 3));
    // The line now claims 7, more than B1's usage row of 3.
    run(QStringLiteral("UPDATE CarInfo SET CFInvQty = 7 WHERE CFLaNo = ? AND CFSubNo = 2"), {kB1});
    // Only the 3 in the usage row come back: 5 + 3 = 8, and the usage row is removed.
    EXPECT_EQ(stock.reverse(line(kB1, 2)).value, 3);
    EXPECT_EQ(remaining(kItem, 2), 8);
    EXPECT_EQ(usage(kItem, 2, kB1), std::nullopt);
    EXPECT_EQ(total(kItem), 8);
    expectConsistent();
}

TEST_P(StockTest, ReceiptNumbersAreNeverReusedAfterAPurge)
{
    addItem(kItem);
    addBill(kB1, 2);
    StockMovements stock(conn());
    // Receipts 1, 2 and 3 of 5, 3 and 4, all before the purge cutoff.
    for (int q : {5, 3, 4})
        ASSERT_TRUE(receive(kItem, q, QDate(2019, 6, 1)));
    ASSERT_TRUE(stock.pull(line(kB1, 1), kItem, 3, 4));   // the highest receipt
    ASSERT_TRUE(stock.pull(line(kB1, 2), kItem, 2, 3));
    // Receipts 3 and 2 are exhausted by the pulls above and purged with their usage rows; receipt
    // 1 still has 5 and stays.
    EXPECT_EQ(stock.purge(QDate(2020, 1, 1)).value, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory")), 1);
    // The highest existing number is 1, yet the next receipt gets 4, one above the purged 3.
    EXPECT_EQ(receive(kItem, 1).value, 4);
    EXPECT_EQ(receive(kItem, 1).value, 5);
    expectConsistent(false);
}

TEST_P(StockTest, RenamedItemLineGivesTheStockBack)
{
    addItem(kItem);
    addItem(QStringLiteral("OTHER"));
    addBill(kB1, 1);
    StockMovements stock(conn());
    ASSERT_TRUE(receive(kItem, 10));
    ASSERT_TRUE(stock.pull(line(kB1, 1), kItem, 1, 4));

    const QString before = snapshot();
    // "other" clashes with the existing "OTHER", so the comparison ignores letter case; the
    // refusal writes nothing.
    EXPECT_EQ(stock.renameItem(kItem, QStringLiteral("other")).message, QStringLiteral("\"other\" already exists."));
    EXPECT_EQ(snapshot(), before);

    const StockResult renamed = stock.renameItem(kItem, QStringLiteral("GADGET"));
    ASSERT_TRUE(renamed.ok) << qPrintable(renamed.message);
    EXPECT_EQ(renamed.value, 2);   // the receipt and the usage row
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvItemNo = ?"), {kItem}), 0);
    // The carrier line's link follows the new item number.
    EXPECT_EQ(link(kB1, 1), QStringLiteral("GADGET/1/4"));
    // Only the letter case changes: the same item.
    ASSERT_TRUE(stock.renameItem(QStringLiteral("GADGET"), QStringLiteral("Gadget")));
    EXPECT_EQ(link(kB1, 1), QStringLiteral("Gadget/1/4"));
    expectConsistent();

    // Reversal finds the receipt under the renamed item: 6 + 4 = 10.
    const StockResult back = stock.reverse(line(kB1, 1));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.value, 4);
    EXPECT_EQ(remaining(QStringLiteral("Gadget"), 1), 10);
    EXPECT_EQ(total(QStringLiteral("Gadget")), 10);
    expectConsistent();
}

TEST_P(StockTest, DeletedItemTakesItsInventoryAlong)
{
    addItem(kItem);
    addBill(kB1, 1);
    StockMovements stock(conn());
    ASSERT_TRUE(receive(kItem, 10));
    ASSERT_TRUE(stock.pull(line(kB1, 1), kItem, 1, 4));
    const StockResult deleted = stock.deleteItem(kItem);
    ASSERT_TRUE(deleted.ok);
    // 2 matches the two Inventory rows removed with the item: the receipt and B1's usage row.
    EXPECT_EQ(deleted.value, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CarInfoPD")), 0);
    // The carrier line keeps its link even though the receipt is gone.
    EXPECT_EQ(link(kB1, 1), kItem + QStringLiteral("/1/4"));
    // With no item row, a receipt for the old number is refused.
    EXPECT_EQ(receive(kItem, 1).message, QStringLiteral("Could not add new inventory record."));

    // An item made again under the old number numbers its receipts above the old lines.
    addItem(kItem);
    // The new item's first receipt is 2, above the receipt 1 that B1's line still names.
    EXPECT_EQ(receive(kItem, 6).value, 2);
    // The line's link names receipt 1, which is gone, so nothing comes back and the total stays 6.
    EXPECT_EQ(stock.reverse(line(kB1, 1)).value, 0);
    EXPECT_EQ(total(kItem), 6);
    expectConsistent();
}

TEST_P(StockTest, QuantitiesOutsideTheStoredRangeAreRefused)
{
    // The total starts 5 below the 32-bit maximum: 2147483642 + 10 = 2147483652 is out of range.
    addItem(kItem, std::numeric_limits<qint32>::max() - 5);
    const QString before = snapshot();
    const StockResult tooMuch = receive(kItem, 10);
    EXPECT_FALSE(tooMuch.ok);
    EXPECT_EQ(tooMuch.message, QStringLiteral("The remaining quantity of item \"WIDGET\" cannot become 2147483652: quantities are "
                                              "whole numbers from -2147483648 to 2147483647."));
    EXPECT_EQ(snapshot(), before);

    // Receipts whose sum does not fit: the recalculation refuses and changes no item.
    addItem(QStringLiteral("BIG"), 1);
    // Written directly, bypassing receive, so two receipts of 2000000000 can sum to 4000000000.
    for (int n : {1, 2})
        run(QStringLiteral("INSERT INTO Inventory (InvItemNo, InvNo, InvLaNo, InvOrigQty, InvRemQty) VALUES (?, ?, '*', ?, ?)"),
            {QStringLiteral("BIG"), n, 2000000000, 2000000000});
    const QString beforeRecalc = snapshot();
    const StockResult recalc = StockMovements(conn()).recalculate();
    EXPECT_FALSE(recalc.ok);
    EXPECT_TRUE(recalc.message.contains(QStringLiteral("\"BIG\" cannot become 4000000000"))) << qPrintable(recalc.message);
    EXPECT_EQ(snapshot(), beforeRecalc);

    // The product of quantity and the second argument: 3 × 420 = 1260, and −1 × 2147483648 gives
    // exactly −2147483648.
    EXPECT_EQ(ExtendedWeight(3, 420).value, 1260);
    EXPECT_EQ(ExtendedWeight(-1, 2147483648LL).value, -2147483648LL);
    // 99999 × 2147483647 is refused with a message; quantity qint64 max times 2 is refused as
    // well.
    const StockResult heavy = ExtendedWeight(99999, 2147483647);
    EXPECT_FALSE(heavy.ok);
    EXPECT_EQ(heavy.message, QStringLiteral("The extended weight of 99999 units of 2147483647 is too large."));
    EXPECT_FALSE(ExtendedWeight(std::numeric_limits<qint64>::max(), 2).ok);
    // The shown results are the quantity divided by the second argument, rounded up: 7/2 → 4,
    // 25/12 → 3, 24/12 → 2; with a second argument of 0 the result is the third argument, 5.
    EXPECT_EQ(PackagesForQuantity(7, 2, 9), 4);
    EXPECT_EQ(PackagesForQuantity(25, 12, 0), 3);
    EXPECT_EQ(PackagesForQuantity(24, 12, 0), 2);
    EXPECT_EQ(PackagesForQuantity(7, 0, 5), 5);
    // 2147483647 / 2 rounded up is 1073741824.
    EXPECT_EQ(PackagesForQuantity(std::numeric_limits<int>::max(), 2, 0), 1073741824);
}

TEST_P(StockTest, RecalculationAndPurgeRules)
{
    // A starts with a stale 99, B with a stale 7, C with NULL; recalculation replaces all three.
    addItem(QStringLiteral("A"), 99);
    addItem(QStringLiteral("B"), 7);
    addItem(QStringLiteral("C"));
    addBill(kB1, 2);
    StockMovements stock(conn());
    // Receipts 1 to 4 of A: 5 and 2 in January 2010, then −1 and 2 dated 2009.
    ASSERT_TRUE(receive(QStringLiteral("A"), 5, QDate(2010, 1, 15)));
    ASSERT_TRUE(receive(QStringLiteral("A"), 2, QDate(2010, 1, 16)));
    ASSERT_TRUE(receive(QStringLiteral("A"), -1, QDate(2009, 1, 1)));
    ASSERT_TRUE(receive(QStringLiteral("A"), 2, QDate(2009, 1, 1)));
    ASSERT_TRUE(stock.pull(line(kB1, 1), QStringLiteral("A"), 1, 5));
    // After the pulls receipt 1 and receipt 2 have 0 left, so A's receipts sum to 0 + 0 − 1 + 2 =
    // 1.
    ASSERT_TRUE(stock.pull(line(kB1, 2), QStringLiteral("A"), 2, 2));
    const StockResult recalc = stock.recalculate();
    ASSERT_TRUE(recalc.ok) << qPrintable(recalc.message);
    // 3 is the number of items; the repeated recalculation below returns 3 again although no total
    // changes.
    EXPECT_EQ(recalc.value, 3);
    EXPECT_EQ(total(QStringLiteral("A")), 1);
    EXPECT_EQ(total(QStringLiteral("B")), 0);
    EXPECT_EQ(total(QStringLiteral("C")), 0);
    expectConsistent();

    // Received on the cut-off day itself: kept. Anything remaining, positive or negative: kept.
    const QDate cutOff(2010, 1, 16);
    // Receipt 1 (before the cutoff, 0 left) is the only purgeable one: receipt 2 falls on the
    // cutoff day, receipts 3 and 4 still hold −1 and 2.
    EXPECT_EQ(stock.countPurgeable(cutOff).value, 1);
    const StockResult purged = stock.purge(cutOff);
    ASSERT_TRUE(purged.ok);
    EXPECT_EQ(purged.value, 1);
    EXPECT_EQ(remaining(QStringLiteral("A"), 1), std::nullopt);
    EXPECT_EQ(usage(QStringLiteral("A"), 1, kB1), std::nullopt);
    EXPECT_EQ(remaining(QStringLiteral("A"), 2), 0);
    EXPECT_EQ(remaining(QStringLiteral("A"), 3), -1);
    EXPECT_EQ(remaining(QStringLiteral("A"), 4), 2);
    EXPECT_EQ(total(QStringLiteral("A")), 1);
    expectConsistent(false);
    EXPECT_EQ(stock.recalculate().value, 3);
    EXPECT_EQ(total(QStringLiteral("A")), 1);
}

// A recalculation that starts while another workstation's movement is not yet committed waits
// for it and counts it: the item's total ends as the sum of its receipts.
TEST_P(StockTest, RecalculationDuringAnOpenMovementCountsIt)
{
    struct Case {
        const char* what;
        std::function<StockResult(StockMovements&)> movement;   // on a receipt of 10, with 4 of it on line 2
        qint64 total;
    };
    const Case cases[] = {
        {"a pull of 4", [](StockMovements& s) { return s.pull(line(kB1, 1), kItem, 1, 4); }, 2},
        {"a receipt of 5", [](StockMovements& s) { return s.receive({kItem, QStringLiteral("S1"), QStringLiteral("L1"), 5, QDate(2024, 2, 1)}); }, 11},
        {"a reversal of 4", [](StockMovements& s) { return s.reverse(line(kB1, 2)); }, 10},
    };
    // Watches from a third connection for the recalculation to block on a lock.
    auto observer = connect(QStringLiteral("observer"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Suppliers and locations survive from SetUp; the four stock tables are emptied so each
        // case starts from the same rows.
        for (const char* table : {"CarInfo", "Inventory", "Lading", "CarInfoPD"})
            run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        addItem(kItem);
        addBill(kB1, 2);
        ASSERT_EQ(receive(kItem, 10).value, 1);
        ASSERT_TRUE(StockMovements(conn()).pull(line(kB1, 2), kItem, 1, 4));
        ASSERT_EQ(total(kItem), 6);
        // This workstation's movement stays open while the other recalculates.
        ASSERT_TRUE(conn().begin());
        StockMovements mine(conn());
        const StockResult moved = c.movement(mine);
        ASSERT_TRUE(moved.ok) << qPrintable(moved.message);
        StockResult recalc;
        std::thread other = hvtest::onOwnConnection(database().params(), QStringLiteral("other"),
                                                    [&](db::Connection& oc) { recalc = StockMovements(oc).recalculate(); });
        // Proves the recalculation started before the commit and is waiting, so it cannot have
        // read the old rows and finished.
        EXPECT_TRUE(hvtest::waitUntilAnotherWaitsForALock(*observer));
        // Committing releases the locks; the recalculation then counts the committed movement.
        ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
        other.join();
        EXPECT_TRUE(recalc.ok) << qPrintable(recalc.message);
        EXPECT_EQ(total(kItem), c.total);
        expectConsistent();
    }
}

TEST_P(StockTest, EditingAReceiptChangesOnlySupplierLocationAndDate)
{
    addItem(kItem);
    addSupplierAndLocation(QStringLiteral("S2"), QStringLiteral("L2"));
    StockMovements stock(conn());
    ASSERT_TRUE(receive(kItem, 10));
    const StockResult edited = stock.editReceipt(kItem, 1, QStringLiteral("S2"), QStringLiteral("L2"), QDate(2024, 2, 29));
    ASSERT_TRUE(edited.ok) << qPrintable(edited.message);
    const auto rows = conn().query(QStringLiteral("SELECT * FROM Inventory WHERE InvItemNo = ? AND InvNo = 1"), {kItem});
    ASSERT_TRUE(rows && rows->size() == 1);
    const db::Row r = rows->first();
    EXPECT_EQ(r.text(u"InvSuppNo"), QStringLiteral("S2"));
    EXPECT_EQ(r.text(u"InvLocNo"), QStringLiteral("L2"));
    // The date is stored as a date-time at midnight.
    EXPECT_EQ(r.dateTime(u"InvDateRecd"), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // An edit leaves both quantities as received.
    EXPECT_EQ(r.int64(u"InvOrigQty"), 10);
    EXPECT_EQ(r.int64(u"InvRemQty"), 10);
    EXPECT_EQ(stock.editReceipt(kItem, 9, QStringLiteral("S2"), QStringLiteral("L2"), QDate(2024, 1, 1)).message,
              QStringLiteral("Inventory record \"9\" has been deleted."));
    // A supplier of only spaces counts as missing.
    EXPECT_EQ(stock.editReceipt(kItem, 1, QStringLiteral("  "), QStringLiteral("L2"), QDate(2024, 1, 1)).message,
              QStringLiteral("Missing Supplier. A Supplier must be provided."));
    EXPECT_EQ(stock.receive({kItem, QStringLiteral("S1"), QString(), 3, QDate(2024, 1, 1)}).message,
              QStringLiteral("Missing Location. A Location must be provided."));
    expectConsistent();
}

TEST_P(StockTest, SupplierAndLocationNumbersFollowTheReceipts)
{
    addItem(kItem);
    addSupplierAndLocation(QStringLiteral("S2"), QStringLiteral("L2"));
    StockMovements stock(conn());
    ASSERT_TRUE(receive(kItem, 10));
    ASSERT_TRUE(receive(kItem, 4));

    const StockResult renamed = stock.renameSupplier(QStringLiteral("S1"), QStringLiteral("S9"));
    ASSERT_TRUE(renamed.ok) << qPrintable(renamed.message);
    // 2 is the number of receipts that now name S9; the supplier row is renamed as well.
    EXPECT_EQ(renamed.value, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvSuppNo = 'S9'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvenSupp WHERE InvSNo = 'S9'")), 1);
    // "s2" clashes with "S2" because the comparison ignores letter case.
    EXPECT_EQ(stock.renameSupplier(QStringLiteral("S9"), QStringLiteral("s2")).message, QStringLiteral("\"s2\" already exists."));
    EXPECT_EQ(stock.deleteSupplier(QStringLiteral("S9")).message,
              QStringLiteral("Delete Not Allowed. \"S9\" is referenced by \"WIDGET\"."));
    // S2 is named by no receipt, so its delete succeeds and removes one row.
    EXPECT_EQ(stock.deleteSupplier(QStringLiteral("S2")).value, 1);

    // Location numbers may contain spaces.
    ASSERT_TRUE(stock.renameLocation(QStringLiteral("L1"), QStringLiteral("Dock 4")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvLocNo = 'Dock 4'")), 2);
    EXPECT_EQ(stock.deleteLocation(QStringLiteral("Dock 4")).message,
              QStringLiteral("Delete Not Allowed. \"Dock 4\" is referenced by \"WIDGET\"."));
    EXPECT_EQ(stock.renameLocation(QStringLiteral("Nowhere"), QStringLiteral("L7")).message, QStringLiteral("\"Nowhere\" no longer exists."));
    expectConsistent();
}

// Every receipt names a supplier and a location that exist. A receipt or an edit naming one that
// does not is refused as if none were given.
TEST_P(StockTest, ReceiptsNameOnlySuppliersAndLocationsThatExist)
{
    addItem(kItem);
    StockMovements stock(conn());
    ASSERT_TRUE(receive(kItem, 10));
    const QString missingSupplier = QStringLiteral("Missing Supplier. A Supplier must be provided.");
    const QString missingLocation = QStringLiteral("Missing Location. A Location must be provided.");
    const QString before = snapshot();
    // Unknown numbers get the same messages as missing ones, and none of these four calls writes a
    // row.
    EXPECT_EQ(stock.receive({kItem, QStringLiteral("S7"), QStringLiteral("L1"), 3, QDate(2024, 1, 1)}).message, missingSupplier);
    EXPECT_EQ(stock.receive({kItem, QStringLiteral("S1"), QStringLiteral("L7"), 3, QDate(2024, 1, 1)}).message, missingLocation);
    EXPECT_EQ(stock.editReceipt(kItem, 1, QStringLiteral("S7"), QStringLiteral("L1"), QDate(2024, 1, 1)).message, missingSupplier);
    EXPECT_EQ(stock.editReceipt(kItem, 1, QStringLiteral("S1"), QStringLiteral("L7"), QDate(2024, 1, 1)).message, missingLocation);
    EXPECT_EQ(snapshot(), before);
    // Another spelling of an existing number is the number as its row spells it.
    const StockResult other = stock.receive({kItem, QStringLiteral("s1"), QStringLiteral("l1"), 3, QDate(2024, 1, 1)});
    ASSERT_TRUE(other.ok) << qPrintable(other.message);
    const auto stored = conn().query(QStringLiteral("SELECT InvSuppNo, InvLocNo FROM Inventory WHERE InvItemNo = ? AND InvNo = 2"), {kItem});
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ(stored->first().text(u"InvSuppNo") + u'/' + stored->first().text(u"InvLocNo"), QStringLiteral("S1/L1"));
    expectConsistent();
}

// One workstation renames or deletes a supplier or location while another records or edits a
// receipt that names it, or the other way round: the second waits for the first, and no receipt
// is left naming a row that no longer exists.
TEST_P(StockTest, ReceiptsAndSupplierOrLocationChangesAtOnceLeaveNoDanglingNumber)
{
    const QString missingSupplier = QStringLiteral("Missing Supplier. A Supplier must be provided.");
    const QString missingLocation = QStringLiteral("Missing Location. A Location must be provided.");
    struct Case {
        const char* what;
        std::function<StockResult(StockMovements&)> first;    // left open on this workstation
        std::function<StockResult(StockMovements&)> second;   // on the other, until the first commits
        // An empty message means the second operation succeeds.
        QString secondMessage;                                // empty: the second succeeds
    };
    const ReceiptInput fromS2{kItem, QStringLiteral("S2"), QStringLiteral("L1"), 5, QDate(2024, 2, 1)};
    // Each case pairs a change left uncommitted with an operation on the same supplier or location
    // from another connection; the second waits and then sees the committed change.
    const Case cases[] = {
        {"a rename of the supplier, then a receipt naming its old number",
         [](StockMovements& s) { return s.renameSupplier(QStringLiteral("S2"), QStringLiteral("S9")); },
         [&](StockMovements& s) { return s.receive(fromS2); }, missingSupplier},
        {"a delete of the supplier, then a receipt naming it", [](StockMovements& s) { return s.deleteSupplier(QStringLiteral("S2")); },
         [&](StockMovements& s) { return s.receive(fromS2); }, missingSupplier},
        {"a delete of the location, then an edit naming it", [](StockMovements& s) { return s.deleteLocation(QStringLiteral("L2")); },
         [](StockMovements& s) { return s.editReceipt(kItem, 1, QStringLiteral("S1"), QStringLiteral("L2"), QDate(2024, 2, 1)); },
         missingLocation},
        {"a receipt, then a delete of its supplier", [&](StockMovements& s) { return s.receive(fromS2); },
         [](StockMovements& s) { return s.deleteSupplier(QStringLiteral("S2")); },
         QStringLiteral("Delete Not Allowed. \"S2\" is referenced by \"WIDGET\".")},
        {"an edit, then a delete of its new location",
         [](StockMovements& s) { return s.editReceipt(kItem, 1, QStringLiteral("S1"), QStringLiteral("L2"), QDate(2024, 2, 1)); },
         [](StockMovements& s) { return s.deleteLocation(QStringLiteral("L2")); },
         QStringLiteral("Delete Not Allowed. \"L2\" is referenced by \"WIDGET\".")},
        {"an edit, then a rename of its new location (the receipt follows)",
         [](StockMovements& s) { return s.editReceipt(kItem, 1, QStringLiteral("S1"), QStringLiteral("L2"), QDate(2024, 2, 1)); },
         [](StockMovements& s) { return s.renameLocation(QStringLiteral("L2"), QStringLiteral("L9")); }, QString()},
    };
    auto observer = connect(QStringLiteral("observer"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These cases use no bills, so Lading and CarInfo are left as they are.
        for (const char* table : {"Inventory", "CarInfoPD", "InvenSupp", "InvenLoc"})
            run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        addItem(kItem);
        addSupplierAndLocation(QStringLiteral("S1"), QStringLiteral("L1"));
        addSupplierAndLocation(QStringLiteral("S2"), QStringLiteral("L2"));
        // Receipt 1 names S1 and L1; the cases' S2 and L2 start unreferenced.
        ASSERT_EQ(receive(kItem, 10).value, 1);
        // The first operation runs inside this open transaction and keeps its locks until the
        // commit below.
        ASSERT_TRUE(conn().begin());
        StockMovements mine(conn());
        const StockResult first = c.first(mine);
        ASSERT_TRUE(first.ok) << qPrintable(first.message);
        StockResult second;
        std::thread other = hvtest::onOwnConnection(database().params(), QStringLiteral("other"),
                                                    [&](db::Connection& oc) {
                                                        StockMovements theirs(oc);
                                                        second = c.second(theirs);
                                                    });
        // Confirms the second operation is blocked by the first before the first commits.
        EXPECT_TRUE(hvtest::waitUntilAnotherWaitsForALock(*observer));
        ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
        other.join();
        EXPECT_EQ(second.ok, c.secondMessage.isEmpty()) << qPrintable(second.message);
        EXPECT_EQ(second.message, c.secondMessage);
        // No receipt row names a supplier or a location that is missing from its table.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvLaNo = '*' AND "
                                       "(InvSuppNo NOT IN (SELECT InvSNo FROM InvenSupp) OR InvLocNo NOT IN (SELECT InvLNo FROM InvenLoc))")),
                  0);
        expectConsistent();
    }
}

TEST_P(StockTest, PushNeedsAnOpenBill)
{
    addItem(kItem);
    // B1 is marked shipped, so pushes onto it are refused; B2 stays open.
    addBill(kB1, 1, true);
    addBill(kB2, 1);
    ASSERT_TRUE(receive(kItem, 10));
    StockMovements stock(conn());
    const QString before = snapshot();
    EXPECT_EQ(stock.push(line(QStringLiteral("00000000000000000"), 1), kItem, 1, 1).message,
              QStringLiteral("BOL \"00000000000000000\" no longer exists."));
    EXPECT_EQ(stock.push(line(kB1, 1), kItem, 1, 1).message, QStringLiteral("BOL \"%1\" has already shipped.").arg(kB1));
    // 11 is more than receipt 1's 10; push words this refusal differently from pull.
    const StockResult exceeds = stock.push(line(kB2, 1), kItem, 1, 11);
    EXPECT_EQ(exceeds.message, QStringLiteral("Quantity exceeds what is available."));
    EXPECT_EQ(snapshot(), before);

    // Captures shown messages instead of displaying them, for as long as it is in scope.
    hvtest::ScriptedMessages msgs;
    // A failed result returns false and shows its message once, as an error.
    EXPECT_FALSE(ShowStockResult(exceeds));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Quantity exceeds what is available."));
    // A successful push returns true and shows nothing, so the count stays at 1.
    EXPECT_TRUE(ShowStockResult(stock.push(line(kB2, 1), kItem, 1, 10)));
    EXPECT_EQ(msgs.shown.size(), 1u);
    expectConsistent();
}

// Instantiates the parameterized StockTest cases; gtest runs TEST_P tests only through such an
// instantiation.
HV_BOTH_BACKENDS(StockTest);

} // namespace
