#pragma once
// A stored bill for the label and pick-list tests: the print tests' bill (origin, consignee,
// carrier, no lines of its own here), carrier lines with given handling units, and inventory
// receipts with their locations and suppliers.
#include "../bolprint/BolFixture.h"
#include "DbTest.h"
#include "SchemaSupport.h"

#include "ConnectionSettings.h"

#include <QStringList>

namespace hvtest {

// An item number with an apostrophe: it travels as a bound value, never inside SQL text.
inline const QString kItem = QStringLiteral("O'BRIEN-7");
inline const QString kPlainItem = QStringLiteral("PLAIN-1");

class LabelDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createAllTables(conn());
        second = connect(QStringLiteral("ADOConn2"));
        QString err;
        ASSERT_TRUE(storeBill(conn(), {.customerLines = 0, .carrierLines = 0}, &err)) << qPrintable(err);
        rec.ProgramFolder = programDir();
        rec.ReportFolder = programDir() + QStringLiteral("/reports");
    }
    void TearDown() override
    {
        second.reset();
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }

    // A carrier line of the bill; an empty item makes it a line entered by hand.
    void carrierLine(int subNo, int handQty, int pkgQty, const QString& desc, const QString& item = {}, qint64 invNo = 0,
                     int invQty = 0, const QString& laNo = billNumber(17))
    {
        exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, CFHazmat, "
                            "CFDesc, CFInvItemNo, CFInvNo, CFInvQty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {laNo, subNo, handQty, QStringLiteral("PLT"), pkgQty, QStringLiteral("CTN"), 100 * handQty + 5, subNo == 3,
              desc, item.isEmpty() ? QVariant() : QVariant(item), item.isEmpty() ? QVariant() : QVariant(invNo),
              item.isEmpty() ? QVariant() : QVariant(invQty)});
    }

    // Two receipts of kItem (the first with a location and supplier row each, the second at a
    // location without a row), the usage rows of the bill, and a supplier and location nobody uses.
    void stockInventory()
    {
        exec(QStringLiteral("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)"),
             {QStringLiteral("A-01-03"), QStringLiteral("Aisle A, bay 1, level 3")});
        exec(QStringLiteral("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)"),
             {QStringLiteral("Z-99"), QStringLiteral("Overflow yard")});
        exec(QStringLiteral("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)"), {QStringLiteral("SUP1"), QStringLiteral("Northern Mills")});
        exec(QStringLiteral("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)"),
             {QStringLiteral("SUP2"), QStringLiteral("Prairie Packaging")});
        const auto receipt = [&](const QString& item, qint64 no, const QString& laNo, const QString& supp, const QString& loc, int qty) {
            exec(QStringLiteral("INSERT INTO Inventory (InvItemNo, InvNo, InvLaNo, InvSuppNo, InvLocNo, InvOrigQty, InvRemQty, "
                                "InvBOLQty) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {item, no, laNo, supp, loc, qty, qty, laNo == u"*" ? QVariant() : QVariant(qty)});
        };
        receipt(kItem, 1, QStringLiteral("*"), QStringLiteral("SUP1"), QStringLiteral("A-01-03"), 40);
        receipt(kItem, 2, QStringLiteral("*"), QStringLiteral("SUP2"), QStringLiteral("B-07"), 30);
        // Usage rows of the bill: never the row the pick list reads.
        receipt(kItem, 1, billNumber(17), QStringLiteral("SUP2"), QStringLiteral("Z-99"), 10);
        receipt(kItem, 2, billNumber(17), QStringLiteral("SUP1"), QStringLiteral("Z-99"), 8);
    }

    // Tables named "WORK..." in any case (the label tables and the "WorkRpt" pick-list tables).
    QStringList workTables()
    {
        QStringList found;
        for (const QString& t : conn().userTables())
            if (t.startsWith(QLatin1String("WORK"), Qt::CaseInsensitive))
                found << t;
        return found;
    }

    std::unique_ptr<hv::db::Connection> second;
    hv::SystemRecord rec;
    ScriptedMessages msgs;
};

} // namespace hvtest
