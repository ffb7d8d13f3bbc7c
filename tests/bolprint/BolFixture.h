/*
 * Builds one complete bill of lading in a test database for the print tests and the benchmark.
 * BillShape picks the bill number, print style, how many customer-order and carrier lines there
 * are, and whether the Defaults row turns each bar code on. bolMasterRows turns that shape into
 * seed rows. storeBill writes those rows, then the Lading row, then the lines. The k-constants,
 * orderNo and carrierDesc are the texts the tests later look for in rows and on printed pages, so
 * they must stay in step with what storeBill writes.
 */
#pragma once
// A stored bill of lading with its origin, consignee, carrier, bill-to origin and lines, for the
// print tests and the benchmark.
#include "../support/MasterRows.h"
#include "BillNumbering.h"
#include "db/Connection.h"
#include "db/Money.h"

#include <QDateTime>
#include <QString>

namespace hvtest {

// Stored as the names of the consignee, carrier, origin and remit-to origin, and searched for
// again in the text of the printed first page.
inline const QString kConsignee = QStringLiteral("Northwind Retail Distribution");
inline const QString kCarrier = QStringLiteral("Great Plains Motor Freight");
inline const QString kOrigin = QStringLiteral("Halvern Test Warehouse");
inline const QString kRemitTo = QStringLiteral("Acme Freight Audit Services");
inline const QString kScac = QStringLiteral("GP");   // printed and encoded as "GP--"
// Stored as the bill's LaCaProNo; with the SCAC padded to "GP--", the printed PRO code reads back
// as "9012KGP--PRO778899001".
inline const QString kPro = QStringLiteral("PRO778899001");

// A valid 17-digit bill number (GS1 check digit).
inline QString billNumber(qint64 counter) { return hv::MakeBOLNumber(7, QStringLiteral("0614141"), counter); }

// The text of customer order line i (1-based) and carrier line i.
inline QString orderNo(int i) { return QStringLiteral("PO-4410-%1").arg(i, 3, 10, QLatin1Char('0')); }
// Both pad the line number to a fixed width, so each line's text is distinct and one line's text
// is not part of another's. For example carrierDesc(2) is "Canned vegetables lot 0002", which does
// not occur inside carrierDesc(21). orderNo(7) is "PO-4410-007".
inline QString carrierDesc(int i) { return QStringLiteral("Canned vegetables lot %1").arg(i, 4, 10, QLatin1Char('0')); }

// Defaults give bill counter 17, print style 0, three customer lines, two carrier lines and both
// bar codes on; tests override single fields with designated initialisers.
struct BillShape {
    // Tests look up billNumber(17) to find this bill; billNumber(18) names a bill that is never
    // stored.
    QString laNo = billNumber(17);
    // Written to LaPrintStyle; the tests use 1 for the layout without the customer section.
    int printStyle = 0;
    int customerLines = 3;
    int carrierLines = 2;
    // Both flags go into the Defaults row as DefBOLBarcode and DefProBarcode, which the bill reads
    // back as printBolBarcode and makeProBarcode.
    bool bolBarcode = true;
    bool proBarcode = true;
};

// The Defaults row (with the shape's bar-code settings), origin OR01 with its whole address, the
// bill-to origin AC01, consignee NW001 and carrier GPMF01.
inline QList<SeedRow> bolMasterRows(const BillShape& shape)
{
    // Five rows. DefNoPrefix "0614141" is the same company prefix that billNumber uses. AC01 is
    // the origin the bill names as LaRemitToOrNo, which is why it appears as the remit-to party.
    return {
        defaultsRow({{QStringLiteral("DefNoPrefix"), QStringLiteral("0614141")}, {QStringLiteral("DefNo"), 100},
                     {QStringLiteral("DefBOLBarcode"), shape.bolBarcode}, {QStringLiteral("DefProBarcode"), shape.proBarcode}}),
        originRow(QStringLiteral("OR01"), {{QStringLiteral("OrName"), kOrigin},
                                           {QStringLiteral("OrAddr1"), QStringLiteral("1200 Industrial Parkway")},
                                           {QStringLiteral("OrAddr2"), QStringLiteral("Dock 4")},
                                           {QStringLiteral("OrCity"), QStringLiteral("Columbus")},
                                           {QStringLiteral("OrState"), QStringLiteral("OH")},
                                           {QStringLiteral("OrPostal"), QStringLiteral("43215")},
                                           {QStringLiteral("OrPhone"), QStringLiteral("(614) 555-0100")}}),
        originRow(QStringLiteral("AC01"), {{QStringLiteral("OrName"), kRemitTo},
                                           {QStringLiteral("OrAddr1"), QStringLiteral("PO Box 4410")},
                                           {QStringLiteral("OrCity"), QStringLiteral("Memphis")},
                                           {QStringLiteral("OrState"), QStringLiteral("TN")},
                                           {QStringLiteral("OrPostal"), QStringLiteral("38101")},
                                           {QStringLiteral("OrPhone"), QStringLiteral("(901) 555-0199")}}),
        consigneeRow(QStringLiteral("NW001"), {{QStringLiteral("CoName"), kConsignee},
                                               {QStringLiteral("CoAddr1"), QStringLiteral("88 Harbor Road")},
                                               {QStringLiteral("CoAddr2"), QStringLiteral("Suite 210")},
                                               {QStringLiteral("CoCity"), QStringLiteral("Tacoma")},
                                               {QStringLiteral("CoState"), QStringLiteral("WA")},
                                               {QStringLiteral("CoPostal"), QStringLiteral("98421")},
                                               {QStringLiteral("CoPhone"), QStringLiteral("(253) 555-0142")}}),
        carrierRow(QStringLiteral("GPMF01"), {{QStringLiteral("CaName"), kCarrier},
                                              {QStringLiteral("CaSCAC"), kScac},
                                              {QStringLiteral("CaNMFC"), true}}),
    };
}

// Writes the master rows (once per database) and the bill. Answers false with the failing
// statement's error in `error`.
inline bool storeBill(hv::db::Connection& c, const BillShape& shape, QString* error, bool masters = true)
{
    // Runs one statement. On failure it stores the SQL followed by the connection's last error, so
    // the caller can see which statement failed; error may be null.
    const auto run = [&](const QString& sql, const QVariantList& params) {
        if (c.exec(sql, params))
            return true;
        if (error)
            *error = sql + QStringLiteral(": ") + c.lastError();
        return false;
    };
    // With masters false only the bill is written; this is for databases that already hold the
    // master rows.
    if (masters && !insertRows(c, bolMasterRows(shape), error))
        return false;
    // Thirty columns matched by position to thirty placeholders. Money::fromRaw(12500000) is the
    // COD amount, printed as 1,250.00, and 8455000 is the freight charge, printed as 845.50.
    // LaPrepaid is 2, and the SCAC and PRO come from kScac and kPro.
    if (!run(QStringLiteral(
                 "INSERT INTO Lading (LaNo, LaDate, LaCaNo, LaCoNo, LaCODAmt, LaPrepaid, LaCODPrepaid, LaCODEnabled, LaOrNo, "
                 "LaOrSID, LaCoCID, LaMasterBOL, LaCaTrailer, LaCaSealNos, LaUseCoRefAsRemitTo, LaRemitToOrNo, LaCopies, "
                 "LaOrFOB, LaCoFOB, LaCoLocNo, LaCaSCAC, LaCaNMFC, LaCaProNo, LaOrHazmatStmt, LaDecVal1, LaDecVal2, "
                 "LaSpclInst, LaCoAcceptCheck, LaPrintStyle, LaFreightCharges) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {shape.laNo, QDateTime(QDate(2024, 6, 14), QTime(0, 0)), QStringLiteral("GPMF01"), QStringLiteral("NW001"),
              QVariant::fromValue(hv::Money::fromRaw(12500000)), 2, false, true, QStringLiteral("OR01"),
              QStringLiteral("SID-778812"), QStringLiteral("CUST-4411"), false, QStringLiteral("TRL-55012"),
              QStringLiteral("SL-100234"), QStringLiteral("N"), QStringLiteral("AC01"), 1, true, false,
              QStringLiteral("LOC-17"), kScac, true, kPro,
              QStringLiteral("Emergency contact: CHEMTREC 1-800-424-9300."), QStringLiteral("2,500.00"),
              QStringLiteral("shipment"), QStringLiteral("Deliver between 8 am and 3 pm. Lift gate required."), true,
              shape.printStyle, QVariant::fromValue(hv::Money::fromRaw(8455000))}))
        return false;
    // The Lading row is already committed outside this transaction, so a failing line insert rolls
    // back only the lines. A failing begin or commit returns false without setting error.
    if (!c.begin())
        return false;
    // CISubNo carries i and is the key readers sort on. Packages are i % 4, weight is 100 i, and
    // only odd lines are pallets.
    for (int i = shape.customerLines; i >= 1; --i)   // stored last line first: readers must order
        if (!run(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {shape.laNo, i, orderNo(i), i % 4, 100 * i, i % 2 == 1, QStringLiteral("Dept %1").arg(10 + i)}))
            return c.rollback(), false;
    for (int i = shape.carrierLines; i >= 1; --i)
        if (!run(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, "
                                "CFHazmat, CFDesc, CFLTLNMFC, CFLTLClass) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {shape.laNo, i, i % 3, QStringLiteral("PLT"), 10 * i, QStringLiteral("CTN"), 420 * i + 15, i % 5 == 3,
                  carrierDesc(i), QStringLiteral("%1-02").arg(100000 + i), QStringLiteral("70")}))
            return c.rollback(), false;
    // The result of the commit is the answer.
    return c.commit();
}

} // namespace hvtest
