// The services that write in short transactions of their own (a new bill number, a stock
// movement, look-up learning, a row save with a key rename's cascade) run alone and inside a
// caller's transaction: alone they commit; inside they commit nothing of the caller's, and a
// failure undoes their own changes only, so that the caller decides. And the carrier line
// commands roll themselves back when the stock movement inside them is refused.
#include "BillNumbering.h"
#include "CarrierLines.h"
#include "FailureInjection.h"
#include "LinesFixture.h"
#include "RowDraft.h"
#include "TableDefs.h"

#include <functional>

using namespace hv;
using namespace hv::mainprog;
using hvtest::kBill;
using hvtest::kItem;

namespace {

const QString kNoLongerAvailable = QStringLiteral("The quantity specified is no longer available.");

class NestedServicesTest : public hvtest::LinesDbTest {
protected:
    // Every row of the tables the services write, in key order, as `c` sees them.
    QString state(db::Connection& c)
    {
        return hvtest::tableSnapshot(c, {"SELECT * FROM Lading ORDER BY LaNo", "SELECT * FROM Defaults", "SELECT * FROM Cons ORDER BY CoNo",
                                "SELECT * FROM CustOrderInfo ORDER BY CILaNo, CISubNo", "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo",
                                "SELECT * FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo", "SELECT * FROM CarInfoPD ORDER BY CFPDNo",
                                "SELECT * FROM LookCarDesc ORDER BY LUCarDesc"});
    }
    // The caller's own work: a row in a table no service touches.
    void callerWrites(const QString& key)
    {
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {key})) << qPrintable(conn().lastError());
    }
    int callerRows(db::Connection& c, const QString& key)
    {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Origins WHERE OrNo = ?"), {key}).toInt();
    }
};

TEST_P(NestedServicesTest, ServicesRunAloneAndInsideACallersTransaction)
{
    addItem({});
    const qint64 receipt = receive(kItem, 1000);
    auto other = connect(QStringLiteral("other"));

    struct Service {
        const char* name;
        // Readies the call (outside any transaction); `fail` makes it fail after it has written.
        std::function<void(bool fail)> prepare;
        std::function<Result()> call;
    };
    int n = 0;
    RowDraft draft(schema::requireTable(u"Cons"), {QStringLiteral("CoNo")});
    QString fromKey, toKey;
    bool failing = false;
    bool learningRefused = false;
    const Service services[] = {
        {"a new bill",
         [&](bool fail) {
             // A prefix that is not digits is refused after the counter was advanced.
             exec(QStringLiteral("UPDATE Defaults SET DefNoPrefix = ?"), {fail ? QStringLiteral("06X") : QStringLiteral("0614141")});
         },
         [&] { return Result(InsertNewBOL(conn())); }},
        {"a pull onto a carrier line",
         [&](bool) { exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)"), {kBill, ++n, QStringLiteral("Line")}); },
         // Failing: more than the receipt holds, refused after the link and the usage row were written.
         [&] { return Result(StockMovements(conn()).pull({kBill, n}, kItem, receipt, failing ? 100000 : 1)); }},
        {"look-up learning",
         [&](bool fail) {
             ++n;
             if (fail != learningRefused) {
                 if (fail)
                     hvtest::injectFailure(conn(), QStringLiteral("hv_refuse_learning"), QStringLiteral("INSERT"), QStringLiteral("LookCarDesc"));
                 else
                     hvtest::removeFailure(conn(), QStringLiteral("hv_refuse_learning"), QStringLiteral("LookCarDesc"));
                 learningRefused = fail;
             }
         },
         [&] {
             CarrierLines lines(conn());
             return lines.learn(CarrierLookup::descriptions(), QStringLiteral("Learned %1").arg(n))
                 ? Result::success()
                 : Result::failure(QStringLiteral("not learned"), lines.lastError());
         }},
        {"a row save with a key rename's cascade",
         [&](bool fail) {
             fromKey = scalar(QStringLiteral("SELECT CoNo FROM Cons WHERE CoCity = ?"), {QStringLiteral("Omaha")}).toString();
             toKey = QStringLiteral("ACME%1").arg(++n);
             ASSERT_TRUE(draft.open(conn(), {fromKey}));
             EXPECT_TRUE(draft.setValue(QStringLiteral("CoNo"), toKey));
             // Failing: a name wider than its column, refused after the cascade was written.
             EXPECT_TRUE(draft.setValue(QStringLiteral("CoName"), fail ? QString(31, u'x') : QStringLiteral("Acme %1").arg(n)));
         },
         [&] {
             const auto cascade = [&](db::Connection& c) {
                 return c.exec(QStringLiteral("UPDATE Lading SET LaCoNo = ? WHERE LaCoNo = ?"), {toKey, fromKey});
             };
             const RowDraft::SaveResult r = draft.save(conn(), cascade);
             return r == RowDraft::SaveResult::Saved ? Result::success()
                                                     : Result::failure(QStringLiteral("not saved"), draft.lastError());
         }},
    };
    enum class Mode { Alone, CallerCommits, CallerRollsBack, InnerFailureCallerGoesOn };
    const std::pair<Mode, const char*> modes[] = {
        {Mode::Alone, "alone"},
        {Mode::CallerCommits, "inside a caller that commits"},
        {Mode::CallerRollsBack, "inside a caller that rolls back"},
        {Mode::InnerFailureCallerGoesOn, "failing inside a caller that goes on and commits"},
    };
    int caller = 0;
    for (const Service& s : services) {
        for (const auto& [mode, modeName] : modes) {
            SCOPED_TRACE(std::string(s.name) + ", " + modeName);
            const bool fail = mode == Mode::InnerFailureCallerGoesOn;
            failing = fail;
            s.prepare(fail);
            const QString before = state(conn());
            const QString first = QStringLiteral("C%1").arg(++caller);
            const QString second = QStringLiteral("D%1").arg(caller);
            if (mode == Mode::Alone) {
                const Result r = s.call();
                EXPECT_TRUE(r.ok) << qPrintable(r.message) << " " << qPrintable(r.detail);
                EXPECT_FALSE(conn().inTransaction());
                EXPECT_NE(state(conn()), before);
                EXPECT_EQ(state(*other), state(conn())) << "committed";
                continue;
            }
            ASSERT_TRUE(conn().begin());
            callerWrites(first);
            const Result r = s.call();
            EXPECT_EQ(conn().transactionDepth(), 1) << "the caller's transaction stays open";
            switch (mode) {
            case Mode::CallerCommits: {
                EXPECT_TRUE(r.ok) << qPrintable(r.message) << " " << qPrintable(r.detail);
                const QString inside = state(conn());
                EXPECT_NE(inside, before);
                EXPECT_EQ(state(*other), before) << "nothing is committed before the caller commits";
                ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
                EXPECT_EQ(state(*other), inside);
                EXPECT_EQ(callerRows(*other, first), 1);
                break;
            }
            case Mode::CallerRollsBack:
                EXPECT_TRUE(r.ok) << qPrintable(r.message) << " " << qPrintable(r.detail);
                EXPECT_TRUE(conn().rollback());
                EXPECT_EQ(state(conn()), before);
                EXPECT_EQ(callerRows(conn(), first), 0);
                break;
            default:
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(state(conn()), before) << "the failed call left something behind";
                EXPECT_EQ(callerRows(conn(), first), 1) << "the failed call took the caller's work with it";
                callerWrites(second);
                ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
                EXPECT_EQ(state(*other), before);
                EXPECT_EQ(callerRows(*other, first), 1);
                EXPECT_EQ(callerRows(*other, second), 1);
                break;
            }
            EXPECT_FALSE(conn().inTransaction());
            expectConsistent(modeName);
        }
    }
}

// A carrier line save whose pull is refused leaves no line and no stock change, alone and inside
// a caller's transaction; so does a line delete whose reversal fails.
TEST_P(NestedServicesTest, ACarrierLineCommandRollsItselfBackWhenItsStockMovementFails)
{
    addItem({});
    const qint64 receipt = receive(kItem, 10);
    CarrierLines lines(conn());
    NewCarrierLine kept;
    kept.values.desc = QStringLiteral("Kept");
    kept.pull = InventoryLink{kItem, receipt, 4};
    ASSERT_TRUE(lines.add(kBill, kept));
    const QStringList keptLines{QStringLiteral("1:Kept:WIDGET/1/4")};

    NewCarrierLine refused;
    refused.values.desc = QStringLiteral("Refused");
    refused.pull = InventoryLink{kItem, receipt, 7};   // 6 remain
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside a caller's transaction" : "alone");
        const QString before = snapshot();
        if (inside) {
            ASSERT_TRUE(conn().begin());
            callerWrites(QStringLiteral("CALLER"));
        }
        const LineResult r = lines.add(kBill, refused);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, kNoLongerAvailable);
        EXPECT_EQ(conn().transactionDepth(), inside ? 1 : 0);
        EXPECT_EQ(carrierLines(), keptLines);
        EXPECT_EQ(remaining(receipt), 6);
        EXPECT_EQ(itemTotal(), 6);
        EXPECT_EQ(snapshot(), before);
        if (inside) {
            EXPECT_EQ(callerRows(conn(), QStringLiteral("CALLER")), 1);
            ASSERT_TRUE(conn().commit());
            EXPECT_EQ(callerRows(conn(), QStringLiteral("CALLER")), 1);
        }
        expectConsistent("after the refused pull");
    }

    // The reversal fails when it gives the stock back to the receipt: the line stays, linked.
    hvtest::injectFailure(conn(), QStringLiteral("hv_refuse_return"), QStringLiteral("UPDATE"), QStringLiteral("Inventory"));
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "delete inside a caller's transaction" : "delete alone");
        const QString before = snapshot();
        if (inside) {
            ASSERT_TRUE(conn().begin());
        }
        const LineResult r = lines.remove(kBill, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_EQ(conn().transactionDepth(), inside ? 1 : 0);
        EXPECT_EQ(carrierLines(), keptLines);
        EXPECT_EQ(snapshot(), before);
        if (inside) {
            ASSERT_TRUE(conn().commit());
        }
    }
    hvtest::removeFailure(conn(), QStringLiteral("hv_refuse_return"), QStringLiteral("Inventory"));
    ASSERT_TRUE(lines.remove(kBill, 1));
    EXPECT_EQ(remaining(receipt), 10);
    expectConsistent("after the delete");
}

} // namespace

HV_BOTH_BACKENDS(NestedServicesTest);
