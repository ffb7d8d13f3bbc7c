// Several workstations on the same receipts at once, each on a connection of its own: pulls onto
// new carrier lines (and their reversal when a line goes), receipts, purges and recalculations.
// No receipt ever holds less than nothing, and the stock is consistent at the end.
#include "ReceiptsFixture.h"
#include "Workstations.h"

#include <QRandomGenerator>
#include <atomic>
#include <latch>
#include <thread>

using namespace hv;

namespace {

const QStringList kItems{QStringLiteral("P1"), QStringLiteral("P2")};

class StockWorkstationsTest : public hvtest::ReceiptsTest {};

// The oldest receipt of `item` that still holds stock, or 0.
qint64 stockedReceipt(db::Connection& c, const QString& item)
{
    const auto rows = c.query(QStringLiteral("SELECT InvNo FROM Inventory WHERE InvItemNo = ? AND InvLaNo = '*' AND InvRemQty > 0 "
                                             "ORDER BY InvNo"),
                              {item});
    return rows && !rows->empty() ? rows->first().int64(u"InvNo") : 0;
}

TEST_P(StockWorkstationsTest, PullsReceiptsPurgesAndRecalculationsAtOnceKeepTheStockWhole)
{
    for (const QString& item : kItems)
        addItem(item);
    addSupplier(QStringLiteral("S1"), QStringLiteral("Acme Steel"));
    addLocation(QStringLiteral("L1"), QStringLiteral("Bay 1"));
    const QString bills[2] = {QStringLiteral("00614141000000011"), QStringLiteral("00614141000000028")};
    for (const QString& bill : bills)
        addBill(bill, 0);
    // Old receipts, so that every exhausted one is purged.
    const QDate old(2010, 1, 1);
    for (const QString& item : kItems)
        for (int i = 0; i < 3; ++i)
            receive(item, QStringLiteral("S1"), QStringLiteral("L1"), 6, old);
    expectConsistent();

    constexpr int rounds = 40;
    std::atomic<int> pulled{0}, reversed{0}, received{0}, purged{0}, purgedReceipts{0}, recalculated{0}, belowZero{0};
    std::atomic<bool> running{true};
    std::atomic<int> pullersLeft{2};
    std::latch start(6);
    std::vector<std::thread> threads;
    const db::ConnectParams params = database().params();

    // Two workstations pull onto new lines of their own bill, and now and then delete a line again.
    for (int w = 0; w < 2; ++w)
        threads.push_back(hvtest::onOwnConnection(params, QStringLiteral("puller%1").arg(w), [&, w](db::Connection& c) {
            start.arrive_and_wait();
            QRandomGenerator random(7 + w);
            for (int line = 1; line <= rounds; ++line) {
                const QString item = kItems[random.bounded(2)];
                const qint64 receipt = stockedReceipt(c, item);
                if (receipt == 0)
                    continue;
                db::Transaction t(c);
                if (!t.ok())
                    continue;
                if (!c.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)"),
                            {bills[w], line, QStringLiteral("Steel pipe")}))
                    continue;
                if (StockMovements(c).pull({bills[w], line}, item, receipt, 1 + random.bounded(3)).ok && t.commit())
                    ++pulled;
                else
                    t.rollback();
                if (line % 4 == 0) {
                    // The line before goes again: its stock back first, then the line.
                    db::Transaction d(c);
                    if (d.ok() && StockMovements(c).reverse({bills[w], line - 1}).ok
                        && c.exec(QStringLiteral("DELETE FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = ?"), {bills[w], line - 1}) && d.commit())
                        ++reversed;
                }
            }
            --pullersLeft;
        }));
    // A workstation receiving, one purging and one recalculating as long as the pulls go on.
    threads.push_back(hvtest::onOwnConnection(params, QStringLiteral("receiver"), [&](db::Connection& c) {
        start.arrive_and_wait();
        for (int i = 0; i < rounds / 2; ++i)
            if (StockMovements(c).receive({kItems[i % 2], QStringLiteral("S1"), QStringLiteral("L1"), 3, old}).ok)
                ++received;
    }));
    threads.push_back(hvtest::onOwnConnection(params, QStringLiteral("purger"), [&](db::Connection& c) {
        start.arrive_and_wait();
        // (At least a few times, should the pulls be over before this workstation got a turn.)
        for (int i = 0; pullersLeft > 0 || i < 3; ++i) {
            if (const StockResult r = StockMovements(c).purge(QDate(2011, 1, 1)); r.ok) {
                ++purged;
                purgedReceipts += int(r.value);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }));
    threads.push_back(hvtest::onOwnConnection(params, QStringLiteral("recalculator"), [&](db::Connection& c) {
        start.arrive_and_wait();
        for (int i = 0; pullersLeft > 0 || i < 3; ++i) {
            if (StockMovements(c).recalculate().ok)
                ++recalculated;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }));
    // And one that watches: no receipt ever below 0.
    std::thread watcher = hvtest::onOwnConnection(params, QStringLiteral("watcher"), [&](db::Connection& c) {
        start.arrive_and_wait();
        while (running) {
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvLaNo = '*' AND InvRemQty < 0")).toLongLong() > 0)
                ++belowZero;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (std::thread& t : threads)
        t.join();
    running = false;
    watcher.join();

    EXPECT_EQ(belowZero.load(), 0);
    EXPECT_GT(pulled.load(), rounds / 2);
    EXPECT_GT(reversed.load(), 0);
    EXPECT_EQ(received.load(), rounds / 2);
    EXPECT_GT(purged.load(), 0);
    EXPECT_GT(purgedReceipts.load(), 0);
    EXPECT_GT(recalculated.load(), 0);
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvLaNo = '*' AND InvRemQty < 0")), QStringLiteral("0"));
    // Lines whose receipt was purged keep their link without a usage row.
    expectConsistent(false);
    // What the lines hold and what is left add up to what was received, less what was purged
    // (purged receipts held nothing).
    const qint64 left = text(QStringLiteral("SELECT COALESCE(SUM(CFPDInvRemQty), 0) FROM CarInfoPD")).toLongLong();
    const qint64 onLines = text(QStringLiteral("SELECT COALESCE(SUM(InvBOLQty), 0) FROM Inventory WHERE InvLaNo <> '*'")).toLongLong();
    const qint64 stillReceived = text(QStringLiteral("SELECT COALESCE(SUM(InvOrigQty), 0) FROM Inventory WHERE InvLaNo = '*'")).toLongLong();
    EXPECT_EQ(left + onLines, stillReceived);
}

HV_BOTH_BACKENDS(StockWorkstationsTest);

} // namespace
