/*
 * Builds the lines tests' starting database on top of BillDbTest and adds helpers to seed and read
 * it. SetUp adds one bill plus supplier S1 and location L1, which receive() names on every
 * receipt. Tests seed predefined carrier items with addItem and stock with receive. value() runs a
 * one-cell query, and remaining, usage and itemTotal read stock quantities through it.
 * carrierLines and orderLines turn a bill's lines into strings for comparison. snapshot and
 * expectConsistent check the tables a line command touches after it runs.
 */
#pragma once
// A bill database (BillFixture.h) with one open-able bill, a supplier and a location, and
// helpers for predefined carrier information items, their receipts, the lines of a bill and
// the stock invariants.
#include "BillFixture.h"
#include "StockInvariants.h"
#include "StockMovements.h"

namespace hvtest {

// The bill number every test opens; it is the default for each bill parameter below.
inline const QString kBill = QStringLiteral("00614141000000011");
inline const QString kItem = QStringLiteral("WIDGET");

class LinesDbTest : public BillDbTest {
protected:
    void SetUp() override
    {
        BillDbTest::SetUp();
        // A fatal failure in the base setup ends SetUp here, so no rows are inserted after it.
        if (HasFatalFailure())
            return;
        addBill(kBill, QStringLiteral("ACME"));
        exec(QStringLiteral("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)"), {QStringLiteral("S1"), QStringLiteral("Supplier One")});
        exec(QStringLiteral("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)"), {QStringLiteral("L1"), QStringLiteral("Bay One")});
    }

    // The values of one CarInfoPD row. Tests change only the fields they need and keep the rest,
    // e.g. weight 420 with handQty 1.
    struct Item {
        QString no = kItem;
        int handQty = 1;
        QString handType = QStringLiteral("PLT");
        int pkgQty = 2;
        QString pkgType = QStringLiteral("CTN");
        int weight = 420;
        bool hazmat = false;
        QString desc = QStringLiteral("Steel widgets");
        QString nmfc = QStringLiteral("12345");
        QString ltlClass = QStringLiteral("85");
        QStringList more;   // CFPDDesc2 to CFPDDesc6
        // Written to CFPDInvQtyPerPkg; 0 unless a test sets it.
        int perPackage = 0;
    };
    void addItem(const Item& i)
    {
        QVariantList more;
        // The list is padded to exactly five values, with null for each missing entry, so the
        // statement always gets its 16 parameters: 10 fixed, 5 descriptions and perPackage.
        // Entries past the fifth are dropped.
        for (int k = 0; k < 5; ++k)
            more << (k < i.more.size() ? QVariant(i.more[k]) : QVariant());
        exec(QStringLiteral("INSERT INTO CarInfoPD (CFPDNo, CFPDHandQty, CFPDHandType, CFPDPkgQty, CFPDPkgType, CFPDWeight, CFPDHazmat, "
                            "CFPDDesc, CFPDLTLNMFC, CFPDLTLClass, CFPDDesc2, CFPDDesc3, CFPDDesc4, CFPDDesc5, CFPDDesc6, "
                            "CFPDInvQtyPerPkg) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             QVariantList{i.no, i.handQty, i.handType, i.pkgQty, i.pkgType, i.weight, i.hazmat, i.desc, i.nmfc, i.ltlClass} + more
                 + QVariantList{i.perPackage});
    }
    // A receipt of the item through the stock service; its number.
    qint64 receive(const QString& item, int quantity)
    {
        // Goes through the stock service rather than a direct insert, with supplier S1, location
        // L1 and a fixed receipt date.
        const hv::StockResult r = hv::StockMovements(conn()).receive({item, QStringLiteral("S1"), QStringLiteral("L1"), quantity, QDate(2026, 2, 1)});
        EXPECT_TRUE(r.ok) << qPrintable(r.message);
        // r.value is returned even when the receipt failed. The EXPECT records the failure, but
        // the test goes on.
        return r.value;
    }

    std::optional<qint64> value(const QString& sql, const QVariantList& params = {})
    {
        const auto rows = conn().query(sql, params);
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        // nullopt covers a failed query, no rows and a null first column. For example, a receipt
        // with no row for the item gives nullopt rather than 0.
        if (!rows || rows->empty() || rows->first().isNull(rows->columns().value(0)))
            return std::nullopt;
        return rows->first().int64(rows->columns().value(0));
    }
    std::optional<qint64> remaining(qint64 receipt, const QString& item = kItem)
    {
        // The remaining quantity is read from the receipt's row whose InvLaNo is '*'. usage reads
        // the row keyed by the bill instead.
        return value(QStringLiteral("SELECT InvRemQty FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = '*'"), {item, receipt});
    }
    std::optional<qint64> usage(qint64 receipt, const QString& bill = kBill, const QString& item = kItem)
    {
        return value(QStringLiteral("SELECT InvBOLQty FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"), {item, receipt, bill});
    }
    std::optional<qint64> itemTotal(const QString& item = kItem)
    {
        return value(QStringLiteral("SELECT CFPDInvRemQty FROM CarInfoPD WHERE CFPDNo = ?"), {item});
    }

    // The bill's carrier lines as "n:description[:item/receipt/quantity]", in line order.
    QStringList carrierLines(const QString& bill = kBill)
    {
        QStringList out;
        const auto rows = conn().query(QStringLiteral("SELECT CFSubNo, CFDesc, CFInvItemNo, CFInvNo, CFInvQty FROM CarInfo WHERE CFLaNo = ? "
                                                      "ORDER BY CFSubNo"),
                                       {bill});
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        if (rows)
            for (const hv::db::Row r : *rows) {
                // For example, "1:Steel widgets:WIDGET/2/7" for a line linked to receipt 2 with 7
                // pulled, and "2:Second line" for a plain line.
                QString s = QStringLiteral("%1:%2").arg(r.int64(u"CFSubNo")).arg(r.text(u"CFDesc"));
                // Only lines tied to an inventory item get the item/receipt/quantity suffix.
                if (!r.isNull(u"CFInvItemNo"))
                    s += QStringLiteral(":%1/%2/%3").arg(r.text(u"CFInvItemNo")).arg(r.int64(u"CFInvNo")).arg(r.int64(u"CFInvQty"));
                out << s;
            }
        return out;
    }
    // The bill's order lines as "n:order number".
    QStringList orderLines(const QString& bill = kBill)
    {
        QStringList out;
        const auto rows = conn().query(QStringLiteral("SELECT CISubNo, CIOrderNo FROM CustOrderInfo WHERE CILaNo = ? ORDER BY CISubNo"), {bill});
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        if (rows)
            for (const hv::db::Row r : *rows)
                out << QStringLiteral("%1:%2").arg(r.int64(u"CISubNo")).arg(r.text(u"CIOrderNo"));
        return out;
    }

    // Every row of the tables that line commands touch, in key order.
    QString snapshot()
    {
        // The eight tables are dumped in a fixed key order, so two snapshots compare equal only
        // when no row changed.
        return hvtest::tableSnapshot(conn(), {"SELECT * FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo", "SELECT * FROM CarInfoPD ORDER BY CFPDNo",
                                "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo", "SELECT * FROM CustOrderInfo ORDER BY CILaNo, CISubNo",
                                "SELECT * FROM LookCarType ORDER BY LUCarType", "SELECT * FROM LookCarDesc ORDER BY LUCarDesc",
                                "SELECT * FROM LookCarLTLNMFC ORDER BY LUCarLTLNMFC", "SELECT * FROM LookCarLTLClass ORDER BY LUCarLTLClass"});
    }
    void expectConsistent(const char* where)
    {
        // An empty list means every stock invariant holds. `where` labels the failure so the
        // failing step can be found.
        const QStringList v = stockInvariantViolations(conn());
        EXPECT_TRUE(v.isEmpty()) << where << ":\n" << qPrintable(v.join(u'\n'));
    }
};

} // namespace hvtest
