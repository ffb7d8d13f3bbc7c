/*
 * A Google Test fixture for the inventory tests, built on DbTest. SetUp creates every table, opens
 * a second connection, fills the system record, seeds the master rows and both bills, adds B1's
 * lines and receives stock. All of these steps run on the main connection, in that order. The
 * helpers run statements and read first columns, snapshot the tables a push touches, check the
 * stock invariants, and build a push request the way the push window does. TearDown drops the
 * second connection before the base fixture's teardown.
 */
#pragma once
// A small inventory for the list window, push and bill list tests: origins O1 and O2, consignees
// K1 and K2 ("Acme & Sons"), carrier C1, a Defaults row (first origin as the bill's origin), the
// items P1 (12 units a package, two further description lines, default consignee K2, carrier C1
// and origin O2) and P2 (no defaults), supplier S1, location L1, one receipt of 10 of each item,
// the bill B1 (consignee K1) with lines 1 to 4 and the shipped bill B2.
#include "DbTest.h"
#include "InventoryPush.h"
#include "MasterRows.h"
#include "SchemaSupport.h"
#include "StockInvariants.h"
#include "StockMovements.h"

namespace hvtest {

// The LaNo keys of the two seeded bills; tests compare the recent-bill list and the bill grids
// against them.
inline const QString kB1 = QStringLiteral("00614141000000011");
inline const QString kB2 = QStringLiteral("00614141000000028");

class InventoryTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so that conn() exists before any table is created on it.
        DbTest::SetUp();
        createAllTables(conn());
        // The windows under test take this connection beside conn().
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = programDir();
        // Report templates come from the source tree's reports folder, while ProgramFolder uses
        // programDir().
        rec.ReportFolder = sourceDir() + QStringLiteral("/reports");
        rec.UserID = QStringLiteral("$SYS");
        QString err;
        // Every item row gets its number and CFPDHazmat 0, then the item's own columns appended
        // with `+`.
        const auto item = [](const char* no, ColumnValues more) {
            return seedRow(QStringLiteral("CarInfoPD"), ColumnValues{{QStringLiteral("CFPDNo"), no}, {QStringLiteral("CFPDHazmat"), 0}} + more);
        };
        // All seed rows go in one call; on failure the collected error text is streamed into the
        // assertion.
        ASSERT_TRUE(insertRows(conn(),
                               {originRow(QStringLiteral("O1"), {{QStringLiteral("OrName"), "Origin One"}}),
                                originRow(QStringLiteral("O2"), {{QStringLiteral("OrName"), "Origin Two"}}),
                                consigneeRow(QStringLiteral("K1"), {{QStringLiteral("CoName"), "Consignee One"}, {QStringLiteral("CoPhone"), "555-0101"}}),
                                consigneeRow(QStringLiteral("K2"), {{QStringLiteral("CoName"), "Acme & Sons"}}),
                                carrierRow(QStringLiteral("C1"), {{QStringLiteral("CaName"), "Carrier One"}, {QStringLiteral("CaPhone"), "555-0199"}}),
                                defaultsRow({{QStringLiteral("DefNoPrefix"), "0614141"}, {QStringLiteral("DefNo"), 5},
                                             {QStringLiteral("DefOrigins"), "F"}, {QStringLiteral("DefCopies"), 2}}),
                                item("P1", {{QStringLiteral("CFPDDesc"), "Steel pipe"}, {QStringLiteral("CFPDHandQty"), 2},
                                            {QStringLiteral("CFPDHandType"), "PLT"}, {QStringLiteral("CFPDPkgType"), "BOX"},
                                            {QStringLiteral("CFPDWeight"), 150}, {QStringLiteral("CFPDInvQtyPerPkg"), 12},
                                            {QStringLiteral("CFPDLTLNMFC"), "12345"}, {QStringLiteral("CFPDLTLClass"), "55"},
                                            {QStringLiteral("CFPDDesc2"), "Grade A  "}, {QStringLiteral("CFPDDesc3"), "   "},
                                            {QStringLiteral("CFPDDesc4"), "Keep dry"}, {QStringLiteral("CFPDInvDefCoNo"), "K2"},
                                            {QStringLiteral("CFPDInvDefCaNo"), "C1"}, {QStringLiteral("CFPDInvDefOrNo"), "O2"}}),
                                item("P2", {{QStringLiteral("CFPDDesc"), "Copper wire"}, {QStringLiteral("CFPDHandQty"), 1},
                                            {QStringLiteral("CFPDWeight"), 20}}),
                                seedRow(QStringLiteral("InvenSupp"), {{QStringLiteral("InvSNo"), "S1"}, {QStringLiteral("InvSName"), "Supplier One"}}),
                                seedRow(QStringLiteral("InvenLoc"), {{QStringLiteral("InvLNo"), "L1"}, {QStringLiteral("InvLDesc"), "Bay 1"}}),
                                seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), kB1}, {QStringLiteral("LaCoNo"), "K1"},
                                                                   {QStringLiteral("LaCaNo"), "C1"}, {QStringLiteral("LaDate"), QDateTime(QDate(2026, 3, 2), QTime(0, 0))}}),
                                seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), kB2}, {QStringLiteral("LaShipped"), 1},
                                                                   {QStringLiteral("LaDate"), QDateTime(QDate(2026, 3, 3), QTime(0, 0))}})},
                               &err))
            << qPrintable(err);
        for (int n = 1; n <= 4; ++n)
            exec("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)", {kB1, n, QStringLiteral("Line %1").arg(n)});
        // Stock is received through StockMovements rather than by inserting rows. Each item gets
        // one receipt of 10 from S1 at L1, which becomes that item's receipt 1.
        hv::StockMovements stock(conn());
        for (const char* item : {"P1", "P2"}) {
            const hv::StockResult r = stock.receive({QString::fromLatin1(item), QStringLiteral("S1"), QStringLiteral("L1"), 10, QDate(2026, 3, 1)});
            ASSERT_TRUE(r.ok) << qPrintable(r.message);
        }
    }
    void TearDown() override
    {
        // The second connection is closed before the base fixture tears its database down.
        second.reset();
        DbTest::TearDown();
    }

    // The SQL is taken as Latin-1. A failed ASSERT returns only from this helper, so the calling
    // test goes on.
    void exec(const char* sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(conn().exec(QString::fromLatin1(sql), params)) << sql << ": " << qPrintable(conn().lastError());
    }
    QStringList column(const char* sql, const QVariantList& params = {})
    {
        QStringList l;
        // A failed query adds a failure and returns an empty list; a null value reads as "NULL".
        if (const auto rows = conn().query(QString::fromLatin1(sql), params))
            for (const hv::db::Row r : *rows)
                l << (r.isNull(rows->columns().value(0)) ? QStringLiteral("NULL") : r.text(rows->columns().value(0)));
        else
            ADD_FAILURE() << sql << ": " << qPrintable(conn().lastError());
        return l;
    }
    // Yields an empty QString when the query returns no rows.
    QString text(const char* sql, const QVariantList& params = {}) { return column(sql, params).value(0); }

    // Every row of the tables a push touches.
    QString snapshot()
    {
        // Every query except Defaults has an ORDER BY, so two snapshots compare equal exactly when
        // no row changed.
        return tableSnapshot(conn(), {"SELECT * FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo", "SELECT * FROM CarInfoPD ORDER BY CFPDNo",
                                      "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo", "SELECT * FROM Lading ORDER BY LaNo",
                                      "SELECT * FROM Defaults", "SELECT * FROM LookCarType ORDER BY LUCarType",
                                      "SELECT * FROM LookCarDesc ORDER BY LUCarDesc"});
    }
    void expectConsistent()
    {
        // The violations are joined one per line into the failure message.
        const QStringList v = stockInvariantViolations(conn());
        EXPECT_TRUE(v.isEmpty()) << qPrintable(v.join(u'\n'));
    }

    // A push as the window makes it: the receipt read, "Next" with the item's handling units.
    hv::inventory::PushRequest request(const QString& item, const QString& bill, qint64 quantity, qint64 receipt = 1)
    {
        hv::inventory::PushRequest r;
        // EXPECT rather than ASSERT, because this helper returns a value. On failure it goes on
        // with whatever source.value holds.
        const auto source = hv::inventory::ReadPushSource(conn(), item, receipt);
        EXPECT_TRUE(source.ok) << qPrintable(source.message);
        // The handling-unit count is the item's own handQty, as "Next" fills it. For P1 that is 2;
        // P2's is 1.
        const auto page = hv::inventory::NextPage(source.value, quantity, source.value.item.handQty, std::nullopt);
        EXPECT_TRUE(page.ok) << qPrintable(page.message);
        r.item = item;
        r.receipt = receipt;
        r.bill = bill;
        r.page = page.value;
        // The item's default consignee, carrier and origin travel with the request. For P1 these
        // are K2, C1 and O2, which is why a new bill made from P1 gets consignee K2.
        r.defCoNo = source.value.defCoNo;
        r.defCaNo = source.value.defCaNo;
        r.defOrNo = source.value.defOrNo;
        return r;
    }

    std::unique_ptr<hv::db::Connection> second;
    hv::SystemRecord rec;
};

} // namespace hvtest
