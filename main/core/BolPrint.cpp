/*
 * Turns one bill of lading into printable pages. It reads the bill with its addresses and detail
 * lines, reads the print settings, renders the bar codes and plans how many pages the detail lines
 * need. It then writes each page's rows into a temporary work table and lays the pages out with
 * their templates. RunBolPrint drives that order under a flag that turns away a second run.
 * BolPrintJob owns the work tables: it creates them on the main connection, fills them on the
 * second connection and drops them in cleanUp. BolRow holds one row in the print table's column
 * order, looked up by name through one shared WorkRowColumns index.
 */
#include "BolPrint.h"
#include "Product.h"

#include "Barcode.h"
#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "FileBytes.h"
#include "Messages.h"
#include "PathRows.h"
#include "ReportRunner.h"
#include "TableDefs.h"

#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace hv::mainprog {

namespace {

// The data set name that the BOL templates read their rows through.
const QString kDataSet = QStringLiteral("frxDBBOL");

// The BOL number rule's earliest date: dates at or before it are "no date".
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// These helpers write NULL for empty or missing values so the templates print nothing there.
// nonZeroOrNull does the same for 0, so a zero quantity leaves its cell blank.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant bitOrNull(const std::optional<bool>& b) { return b ? QVariant(*b ? 1 : 0) : QVariant(); }
QVariant moneyOrNull(const std::optional<Money>& m) { return m ? QVariant::fromValue(*m) : QVariant(); }
QVariant nonZeroOrNull(qint64 v) { return v != 0 ? QVariant(v) : QVariant(); }

// A NULL flag stays unknown instead of reading as false; bitOrNull later writes it back as NULL.
std::optional<bool> optFlag(const db::Row& r, QStringView column)
{
    if (r.isNull(column))
        return std::nullopt;
    return r.flag(column);
}

} // namespace

// ---- Page plan --------------------------------------------------------------------------------

BolPagePlan PlanBolPages(int printStyle, int customerLines, int carrierLines)
{
    // The first page has room for firstRows detail rows and each later page for laterRows. These
    // are 13 and 46 without the customer section, 5 and 21 with it.
    BolPagePlan p;
    const bool noCustomer = printStyle == kPrintStyleNoCustomer;
    p.firstRows = noCustomer ? 13 : 5;
    p.laterRows = noCustomer ? 46 : 21;
    // The no-customer style prints no customer lines, so their count is forced to 0 whatever the
    // bill holds; negative counts also become 0.
    p.ciLines = noCustomer ? 0 : std::max(0, customerLines);
    p.cfLines = std::max(0, carrierLines);
    // needed answers the rows a section occupies and sets its offset. A section that overflows the
    // first page starts past it (offset = firstRows), and the rest is rounded up to whole later
    // pages. With 5 and 21: 3 lines give 5 rows with offset 0. 8 lines give offset 5, n = 13, over
    // = 8, so 5 + 21 = 26 rows. 30 lines give over = 30, two later pages, 5 + 42 = 47.
    const auto needed = [&p](int lines, int& offset) {
        offset = lines > p.firstRows ? p.firstRows : 0;
        const int n = offset + lines;
        if (n <= p.firstRows)
            return p.firstRows;
        const int over = n - p.firstRows;
        return p.firstRows + (over + p.laterRows - 1) / p.laterRows * p.laterRows;
    };
    const int ci = needed(p.ciLines, p.ciOffset);
    const int cf = needed(p.cfLines, p.cfOffset);
    // Both sections share the same pages, so the longer one decides the total. With 3 customer
    // lines and 30 carrier lines the plan has 47 rows.
    p.totalRows = std::max(ci, cf);
    return p;
}

QString BolPageCaption(int page)
{
    return page == 1 ? QStringLiteral("BOL Main Page (1)") : QStringLiteral("BOL Supplementary Page (%1)").arg(page);
}

QString BolPageReport(int printStyle, int page)
{
    // Page 1 and the later pages use different templates, and each pair depends on whether the
    // customer section is printed.
    if (printStyle == kPrintStyleNoCustomer)
        return page == 1 ? QStringLiteral("BOLNoCust") : QStringLiteral("BOLSuppNoCust");
    return page == 1 ? QStringLiteral("BOLBoth") : QStringLiteral("BOLSupp");
}

// ---- Reading the bill ---------------------------------------------------------------------

std::optional<BolBill> ReadBolBill(db::Connection& conn, const QString& laNo, QString* error)
{
    QString err;
    // Every failure is reported with the bill number in front. The lambda returns nullopt so each
    // check can return it directly.
    const auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("The bill %1 could not be read for printing: %2").arg(laNo, what);
        return std::nullopt;
    };
    const auto lading = conn.query(
        QStringLiteral("SELECT LaNo, LaDate, LaCaNo, LaCoNo, LaCODAmt, LaPrepaid, LaCODPrepaid, LaCODEnabled, LaOrNo, LaOrSID, "
                       "LaCoCID, LaMasterBOL, LaCaTrailer, LaCaSealNos, LaUseCoRefAsRemitTo, LaRemitToOrNo, LaOrFOB, LaCoFOB, "
                       "LaCoLocNo, LaCaSCAC, LaCaNMFC, LaCaProNo, LaOrHazmatStmt, LaDecVal1, LaDecVal2, LaSpclInst, "
                       "LaCoAcceptCheck, LaPrintStyle, LaFreightCharges FROM Lading WHERE LaNo = ?"),
        {laNo});
    if (!lading)
        return fail(conn.lastError());
    // A query that succeeds but finds no row is an unknown bill, and it is reported apart from a
    // query error.
    if (lading->empty())
        return fail(QStringLiteral("there is no such bill."));
    const db::Row l = lading->first();

    BolBill b;
    b.laNo = l.text(u"LaNo");
    b.laDate = l.dateTime(u"LaDate");
    b.printStyle = l.int32(u"LaPrintStyle");
    b.orNo = l.text(u"LaOrNo");
    b.orSID = l.text(u"LaOrSID");
    b.orFOB = optFlag(l, u"LaOrFOB");
    b.coNo = l.text(u"LaCoNo");
    b.coCID = l.text(u"LaCoCID");
    b.coLocNo = l.text(u"LaCoLocNo");
    b.coFOB = optFlag(l, u"LaCoFOB");
    b.useCoRefAsRemitTo = l.text(u"LaUseCoRefAsRemitTo");
    b.remitToOrNo = l.text(u"LaRemitToOrNo");
    b.caNo = l.text(u"LaCaNo");
    b.caTrailer = l.text(u"LaCaTrailer");
    b.caSealNos = l.text(u"LaCaSealNos");
    b.caSCAC = l.text(u"LaCaSCAC");
    b.caProNo = l.text(u"LaCaProNo");
    // LaPrepaid stays unset when it is NULL, and the page header then marks none of the payment
    // boxes.
    if (!l.isNull(u"LaPrepaid"))
        b.prepaid = l.int32(u"LaPrepaid");
    b.masterBOL = optFlag(l, u"LaMasterBOL");
    b.spclInst = l.text(u"LaSpclInst");
    b.decVal1 = l.text(u"LaDecVal1");
    b.decVal2 = l.text(u"LaDecVal2");
    b.codEnabled = l.flag(u"LaCODEnabled");
    b.codAmt = l.moneyOrNull(u"LaCODAmt");
    b.codPrepaid = optFlag(l, u"LaCODPrepaid");
    b.coAcceptCheck = optFlag(l, u"LaCoAcceptCheck");
    b.caNMFC = optFlag(l, u"LaCaNMFC");
    b.orHazmatStmt = l.text(u"LaOrHazmatStmt");
    b.freightCharges = l.moneyOrNull(u"LaFreightCharges");

    // ok is shared by the four reads below. Once one query fails, the later reads return at once
    // without querying, and err keeps the first error text.
    bool ok = true;
    b.origin = ReadBolAddress(conn, BolAddressOf::Origin, b.orNo, &err, &ok);
    // The remit-to origin is read only when the consignee's reference is not used as remit-to. The
    // comparison ignores case, so "y" counts as "Y".
    if (b.useCoRefAsRemitTo.compare(QLatin1String("Y"), Qt::CaseInsensitive) != 0)
        b.remitTo = ReadBolAddress(conn, BolAddressOf::Origin, b.remitToOrNo, &err, &ok);
    b.consignee = ReadBolAddress(conn, BolAddressOf::Consignee, b.coNo, &err, &ok);
    b.caName = ReadCarrierName(conn, b.caNo, &err, &ok);
    if (!ok)
        return fail(err);

    // Detail lines come in sub-number order, which is the order they fill the page rows.
    const auto ci = conn.query(QStringLiteral("SELECT CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo FROM CustOrderInfo "
                                              "WHERE CILaNo = ? ORDER BY CISubNo"),
                               {laNo});
    if (!ci)
        return fail(conn.lastError());
    b.customerLines.reserve(static_cast<size_t>(ci->size()));
    for (const db::Row r : *ci)
        b.customerLines.push_back({r.text(u"CIOrderNo"), r.int64(u"CIPkgs"), r.int64(u"CIWeight"), r.flag(u"CIPallet"),
                                   r.text(u"CIInfo")});

    const auto cf = conn.query(QStringLiteral("SELECT CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, CFHazmat, CFDesc, "
                                              "CFLTLNMFC, CFLTLClass FROM CarInfo WHERE CFLaNo = ? ORDER BY CFSubNo"),
                               {laNo});
    if (!cf)
        return fail(conn.lastError());
    b.carrierLines.reserve(static_cast<size_t>(cf->size()));
    for (const db::Row r : *cf)
        b.carrierLines.push_back({r.int64(u"CFHandQty"), r.text(u"CFHandType"), r.int64(u"CFPkgQty"), r.text(u"CFPkgType"),
                                  r.int64(u"CFWeight"), optFlag(r, u"CFHazmat"), r.text(u"CFDesc"), r.text(u"CFLTLNMFC"),
                                  r.text(u"CFLTLClass")});

    // With no Defaults row, both bar code flags keep the values BolBill starts with.
    const auto defaults = conn.query(QStringLiteral("SELECT DefBOLBarcode, DefProBarcode FROM Defaults"));
    if (!defaults)
        return fail(conn.lastError());
    if (!defaults->empty()) {
        b.printBolBarcode = defaults->first().flag(u"DefBOLBarcode");
        b.makeProBarcode = defaults->first().flag(u"DefProBarcode");
    }
    return b;
}

// ---- Settings -----------------------------------------------------------------------------

QString BolLiabilityNote()
{
    return QStringLiteral("NOTE  Liability Limitation for loss or damage in this shipment may be applicable.  "
                          "See 49 U.S.C. [] 14706(c)(1)(A) and (B).");
}

QString BolTermsSentence()
{
    return QStringLiteral("We hereby agree to the terms and conditions in this bill of lading, including Schedule \"A\" on reverse.");
}

BolSettings BolSettingsFrom(const QString& weightLbl, const QString& check, const QString& liability)
{
    BolSettings s;
    s.weightLabel = WeightLabel(weightLbl);
    // Any value but "0" selects the second wording, so "1", "2" and an empty string all give
    // "cheque" and the terms sentence.
    s.checkWord = check == u"0" ? QStringLiteral("check") : QStringLiteral("cheque");
    s.liability = liability == u"0" ? BolLiabilityNote() : BolTermsSentence();
    return s;
}

BolSettings ReadBolSettings(db::Connection& conn, const QString& programFolder)
{
    const auto get = [&](const char* key) {
        // A setting for which SystemSetting returns nothing reads as "0", which BolSettingsFrom
        // takes as the first wording of each choice.
        return SystemSetting(conn, QLatin1String(key), true, programFolder).value_or(QStringLiteral("0"));
    };
    const QString weight = get("WEIGHTLBL");
    const QString check = get("CHECK");
    const QString liability = get("LIABILITY");
    return BolSettingsFrom(weight, check, liability);
}

// ---- Bar codes ----------------------------------------------------------------------------

std::optional<BolBarcodes> MakeBolBarcodes(const BolBill& bill, QString* error, int dpi)
{
    BolBarcodes out;
    // make renders one code and stores it as BMP bytes in `into`. A render failure reports the
    // renderer's return code and a bitmap failure reports barcode::ErrorEncoding, each after the
    // caller's message text.
    const auto make = [&](const barcode::BarcodeRequest& request, const QString& codeMsg, const QString& bitmapMsg,
                          QByteArray& into) {
        QString why;
        int code = 0;
        // The bars alone at one pixel a module; the templates draw the readable line under them.
        const auto image = barcode::renderBars(request, &why, &code);
        if (!image) {
            if (error)
                *error = codeMsg + QString::number(code);
            return false;
        }
        into = barcode::toBmp(*image);
        if (into.isEmpty()) {
            if (error)
                *error = bitmapMsg + QString::number(barcode::ErrorEncoding);
            return false;
        }
        return true;
    };
    // The shipment code is always made, so a render failure here stops the print even for a bill
    // whose BOL bar code is not printed.
    if (!make(barcode::shipmentBarcode(bill.laNo, dpi), QStringLiteral("Cannot create barcode. Return code = "),
              QStringLiteral("Cannot create bitmap for barcode. Return code = "), out.shipment))
        return std::nullopt;
    // The pro code is made only when the bill has both a SCAC and a pro number and makeProBarcode
    // is set. Otherwise out.pro stays empty and the page header uses the blank picture for it.
    if (!bill.caSCAC.isEmpty() && !bill.caProNo.isEmpty() && bill.makeProBarcode
        && !make(barcode::proBarcode(bill.caSCAC, bill.caProNo, dpi), QStringLiteral("Cannot create pro barcode. Return code = "),
                 QStringLiteral("Cannot create bitmap for pro barcode. Return code = "), out.pro))
        return std::nullopt;
    return out;
}

QByteArray ReadBlankBarcode(const QString& programFolder)
{
    // Without a program folder there is no blank picture, so a bar code that is not printed leaves
    // its column empty.
    if (programFolder.isEmpty())
        return {};
    // Named by the program folder: read as any file a folder names (a FIFO or a device put in its
    // place is passed over as a missing file is, never waited for or read without end).
    const auto bytes = ReadFileBytes(QDir(programFolder).filePath(QLatin1String(kBlankBarcodeFile)), kBlankBarcodeCap);
    // Any failed read gives an empty array, the same as a missing file.
    return bytes.ok ? bytes.value : QByteArray();
}

// ---- Rows ---------------------------------------------------------------------------------

WorkRowColumns::WorkRowColumns(const db::TableDef& table) : table_(table)
{
    // Every name must pass isSafeName. A bad table name throws UnknownColumn with an empty column;
    // a bad column name throws with that column.
    if (!db::Dialect::isSafeName(table.name))
        throw db::UnknownColumn(table.name, QString());
    for (const db::ColumnDef& c : table.columns) {
        if (!db::Dialect::isSafeName(c.name))
            throw db::UnknownColumn(table.name, c.name);
        // Identity columns are left out of the row. names_ keeps the table's column order, and
        // each sorted_ entry pairs a name with its place in names_.
        if (c.identity)
            continue;
        sorted_.emplace_back(c.name, static_cast<int>(names_.size()));
        names_ << c.name;
    }
    // Sorting by exact name is what lets indexOf find a name by halving.
    std::sort(sorted_.begin(), sorted_.end());
}

// Rows are built a value at a time, so this runs for every value written: a name in the
// column's own spelling is found by halving the sorted names, any other spelling by a scan.
int WorkRowColumns::indexOf(QStringView column) const
{
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), column,
                                     [](const auto& entry, QStringView name) { return QStringView(entry.first) < name; });
    if (it != sorted_.end() && QStringView(it->first) == column)
        return it->second;
    // For a name whose spelling differs, the case-insensitive scan returns the first match in
    // sorted order.
    for (const auto& [name, index] : sorted_)
        if (QStringView(name).compare(column, Qt::CaseInsensitive) == 0)
            return index;
    // A name that matches no column in any case throws, so a wrong name in set() or value() is
    // never silently dropped.
    throw db::UnknownColumn(table_.name, column.toString());
}

namespace {

// The address statement of an origin or consignee, built once from the table descriptions.
struct AddressSource {
    QString sql;
    QStringList columns;   // Name, Addr1, Addr2, City, State, Postal, Phone
};

// Builds the SELECT from the schema. Each column is the prefix plus the part ("Or" + "City" gives
// OrCity), spelled as requireColumn returns it, and the key column is prefix + "No".
AddressSource addressSource(const char* table, const char* prefix)
{
    const db::TableDef& def = schema::requireTable(QString::fromLatin1(table));
    const QString p = QLatin1String(prefix);
    AddressSource a;
    for (const char* part : {"Name", "Addr1", "Addr2", "City", "State", "Postal", "Phone"})
        a.columns << def.requireColumn(p + QLatin1String(part)).name;
    a.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(a.columns.join(QStringLiteral(", ")), def.name, def.requireColumn(p + QStringLiteral("No")).name);
    return a;
}

const AddressSource& addressSourceOf(BolAddressOf whose)
{
    // Function statics build each statement once, on first use, and C++ initialises them only once
    // even with concurrent callers.
    static const AddressSource origin = addressSource("Origins", "Or");
    static const AddressSource consignee = addressSource("Cons", "Co");
    return whose == BolAddressOf::Origin ? origin : consignee;
}

} // namespace

std::optional<BolAddress> ReadBolAddress(db::Connection& conn, BolAddressOf whose, const QString& key, QString* error,
                                         bool* ok)
{
    // An empty key means the bill names no such party, and a false *ok means an earlier read
    // failed. Both return nothing without querying. ok is dereferenced, so it must not be null.
    if (key.isEmpty() || !*ok)
        return std::nullopt;
    const AddressSource& source = addressSourceOf(whose);
    const auto rows = conn.query(source.sql, {key});
    if (!rows) {
        *ok = false;
        if (error)
            *error = conn.lastError();
        return std::nullopt;
    }
    // A key with no matching row is not an error: the address is absent and *ok stays true.
    if (rows->empty())
        return std::nullopt;
    const db::Row r = rows->first();
    const QStringList& c = source.columns;
    return BolAddress{r.text(c[0]), r.text(c[1]), r.text(c[2]), r.text(c[3]), r.text(c[4]), r.text(c[5]), r.text(c[6])};
}

QString ReadCarrierName(db::Connection& conn, const QString& caNo, QString* error, bool* ok)
{
    if (caNo.isEmpty() || !*ok)
        return {};
    const auto rows = conn.query(QStringLiteral("SELECT CaName FROM Carriers WHERE CaNo = ?"), {caNo});
    if (!rows) {
        *ok = false;
        if (error)
            *error = conn.lastError();
        return {};
    }
    // An unknown carrier gives an empty name without an error.
    return rows->empty() ? QString() : rows->first().text(u"CaName");
}

QString BolCopyrightLine()
{
    return CopyrightLine();
}

namespace {

const WorkRowColumns& rowColumns()
{
    // One index for the print table, shared by every BolRow, so the names are sorted only once.
    static const WorkRowColumns c(schema::bolTable());
    return c;
}

// The values every row of a page shares.
BolRow pageHeader(const BolBill& b, const BolSettings& s, const BolBarcodes& codes, int page)
{
    // Every set() below looks its column up by name, so a name the print table lacks throws.
    BolRow row;
    row.set(u"BOLCopyright", BolCopyrightLine());
    row.set(u"BOLPage", page);
    row.set(u"BOLLaNo", textOrNull(b.laNo));
    if (!b.caSCAC.isEmpty())
        row.set(u"BOLCaSCAC", barcode::paddedScac(b.caSCAC));
    row.set(u"BOLCaProNo", textOrNull(b.caProNo));
    // A bar code that is not printed shows the blank picture, when the program folder has one.
    const QByteArray& shipment = b.printBolBarcode && !codes.shipment.isEmpty() ? codes.shipment : codes.blank;
    if (!shipment.isEmpty())
        row.set(u"BOLLaBarcode", shipment);
    const QByteArray& pro = !codes.pro.isEmpty() ? codes.pro : codes.blank;
    if (!pro.isEmpty())
        row.set(u"BOLCaProNoBarcode", pro);
    // An invalid date, or one at or before kZeroDate, leaves BOLLaDate unset.
    if (b.laDate.isValid() && b.laDate > kZeroDate)
        row.set(u"BOLLaDate", b.laDate);

    row.set(u"BOLOrNo", textOrNull(b.orNo));
    if (!b.orNo.isEmpty())
        SetBolAddress(row, QStringLiteral("BOLSh"), b.origin);
    row.set(u"BOLShSID", textOrNull(b.orSID));
    row.set(u"BOLShFOB", bitOrNull(b.orFOB));

    row.set(u"BOLCoNo", textOrNull(b.coNo));
    if (!b.coNo.isEmpty())
        SetBolAddress(row, QStringLiteral("BOLTo"), b.consignee);
    row.set(u"BOLToCID", textOrNull(b.coCID));
    row.set(u"BOLToFOB", bitOrNull(b.coFOB));
    row.set(u"BOLToLocNo", textOrNull(b.coLocNo));

    // With the consignee reference as remit-to, the remit-to block copies the BOLTo values set
    // just above. That is why the consignee block must come first.
    const bool coRef = b.useCoRefAsRemitTo.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    row.set(u"BOLRemUseCoRef", coRef ? 1 : 0);
    if (coRef) {
        for (const char* part : {"Name", "Addr1", "Addr2", "City", "State", "Postal", "Phone"})
            row.set(QStringLiteral("BOLRem") + QLatin1String(part), row.value(QStringLiteral("BOLTo") + QLatin1String(part)));
    } else if (!b.remitToOrNo.isEmpty()) {
        SetBolAddress(row, QStringLiteral("BOLRem"), b.remitTo);
        row.set(u"BOLRemOrNo", b.remitToOrNo);
    }

    row.set(u"BOLCaNo", textOrNull(b.caNo));
    if (!b.caNo.isEmpty())
        row.set(u"BOLCaName", textOrNull(b.caName));
    row.set(u"BOLCaTrailer", textOrNull(b.caTrailer));
    row.set(u"BOLCaSealNos", textOrNull(b.caSealNos));

    // Values 0, 1 and 2 put an X into BOLLaPrepaidCol, BOLLaPrepaidPre and BOLLaPrepaid3rd. Any
    // other value marks no box, though the value itself is still written.
    if (b.prepaid) {
        row.set(u"BOLLaPrepaid", *b.prepaid);
        if (*b.prepaid == 0)
            row.set(u"BOLLaPrepaidCol", QStringLiteral("X"));
        else if (*b.prepaid == 1)
            row.set(u"BOLLaPrepaidPre", QStringLiteral("X"));
        else if (*b.prepaid == 2)
            row.set(u"BOLLaPrepaid3rd", QStringLiteral("X"));
    }
    row.set(u"BOLLaMasterBOL", bitOrNull(b.masterBOL));
    row.set(u"BOLLaSpclInst", textOrNull(b.spclInst));
    row.set(u"BOLCIWeightLbl", s.weightLabel);
    row.set(u"BOLCFWeightLbl", s.weightLabel);

    row.set(u"BOLLaDecVal1", textOrNull(b.decVal1));
    row.set(u"BOLLaDecVal2", textOrNull(b.decVal2));
    // Both COD boxes start empty, so at most one of them carries an X.
    row.set(u"BOLLaCODPrepaidCol", QString());
    row.set(u"BOLLaCODPrepaidPre", QString());
    row.set(u"BOLLaCoAcceptCheckLbl", QStringLiteral("Customer %1 acceptable:").arg(s.checkWord));
    // With COD enabled, the bill's values pass through. A non-zero amount marks the prepaid box
    // when codPrepaid is true, and the collect box when it is false or NULL; a zero or missing
    // amount marks neither. With COD off, the amount is a zero Money and both flags are 0.
    if (b.codEnabled) {
        row.set(u"BOLLaCODAmt", moneyOrNull(b.codAmt));
        row.set(u"BOLLaCODPrepaid", bitOrNull(b.codPrepaid));
        if (b.codAmt && !b.codAmt->isZero())
            row.set(b.codPrepaid.value_or(false) ? u"BOLLaCODPrepaidPre" : u"BOLLaCODPrepaidCol", QStringLiteral("X"));
        row.set(u"BOLLaCoAcceptCheck", bitOrNull(b.coAcceptCheck));
    } else {
        row.set(u"BOLLaCODAmt", QVariant::fromValue(Money()));
        row.set(u"BOLLaCODPrepaid", 0);
        row.set(u"BOLLaCoAcceptCheck", 0);
    }
    row.set(u"BOLLaCaNMFC", bitOrNull(b.caNMFC));
    row.set(u"BOLNMFCMsg1", QStringLiteral("RECEIVED, subject to individually determined rates or contracts that have been "
                                           "agreed upon in writing between the carrier"));
    // A NULL NMFC flag counts as false and gives the short wording, with an empty third line.
    if (b.caNMFC.value_or(false)) {
        row.set(u"BOLNMFCMsg2", QStringLiteral("and shipper, if applicable, otherwise to the rates, classifications and rules "
                                               "that have been established by the carrier and are"));
        row.set(u"BOLNMFCMsg3", QStringLiteral("available to the shipper, on request; and all the terms and conditions of the "
                                               "NMFC Uniform Straight Bill of Lading."));
    } else {
        row.set(u"BOLNMFCMsg2", QStringLiteral("and shipper."));
        row.set(u"BOLNMFCMsg3", QString());
    }
    row.set(u"BOLLaOrHazmatStmt", textOrNull(b.orHazmatStmt));
    row.set(u"BOLFreightCharges", moneyOrNull(b.freightCharges));
    row.set(u"BOLLiabilityLbl", s.liability);
    return row;
}

} // namespace

// A row starts with one null value per non-identity print column, so a column never set is written
// as NULL.
BolRow::BolRow() { values_.resize(rowColumns().names().size()); }

const QStringList& BolRow::columns() { return rowColumns().names(); }

// An unknown column throws from indexOf instead of growing the row.
void BolRow::set(QStringView column, const QVariant& value) { values_[rowColumns().indexOf(column)] = value; }

QVariant BolRow::value(QStringView column) const { return values_.value(rowColumns().indexOf(column)); }

std::vector<BolRow> BuildBolPageRows(const BolBill& bill, const BolSettings& settings, const BolBarcodes& codes,
                                     const BolPagePlan& plan, int page)
{
    // Each row of the page starts as a copy of this header, so every row repeats the shared
    // values.
    BolRow header = pageHeader(bill, settings, codes, page);

    // Totals: the bill's on page 1, the page's own sums on later pages (0 prints as nothing).
    qint64 ciPkgs = 0, ciWeight = 0, cfHand = 0, cfPkgs = 0, cfWeight = 0;
    const int first = plan.firstRowOfPage(page);
    const int count = plan.rowsOnPage(page);
    // On page 1 the totals are plain numbers, so a bill with no lines shows 0 there. On later
    // pages a zero sum is written as NULL.
    if (page == 1) {
        for (const BolCustomerLine& l : bill.customerLines)
            ciPkgs += l.pkgs, ciWeight += l.weight;
        for (const BolCarrierLine& l : bill.carrierLines)
            cfHand += l.handQty, cfPkgs += l.pkgQty, cfWeight += l.weight;
        header.set(u"BOLCITotPkgs", ciPkgs);
        header.set(u"BOLCITotWeight", ciWeight);
        header.set(u"BOLCFTotHandQty", cfHand);
        header.set(u"BOLCFTotPkgQty", cfPkgs);
        header.set(u"BOLCFTotWeight", cfWeight);
    } else {
        for (int r = first; r < first + count; ++r) {
            // ciLineOfRow and cfLineOfRow answer a negative index for a row that holds no line of
            // that section.
            if (const int i = plan.ciLineOfRow(r); i >= 0) {
                const BolCustomerLine& l = bill.customerLines[static_cast<size_t>(i)];
                ciPkgs += l.pkgs, ciWeight += l.weight;
            }
            if (const int i = plan.cfLineOfRow(r); i >= 0) {
                const BolCarrierLine& l = bill.carrierLines[static_cast<size_t>(i)];
                cfHand += l.handQty, cfPkgs += l.pkgQty, cfWeight += l.weight;
            }
        }
        header.set(u"BOLCITotPkgs", nonZeroOrNull(ciPkgs));
        header.set(u"BOLCITotWeight", nonZeroOrNull(ciWeight));
        header.set(u"BOLCFTotHandQty", nonZeroOrNull(cfHand));
        header.set(u"BOLCFTotPkgQty", nonZeroOrNull(cfPkgs));
        header.set(u"BOLCFTotWeight", nonZeroOrNull(cfWeight));
    }

    std::vector<BolRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int r = first; r < first + count; ++r) {
        BolRow row = header;
        // When the plan's marks are on, rows 2 and 3 carry the two-line pointer to the supplement.
        // A customer line placed on the same row replaces BOLCIOrderNo below.
        if (plan.ciMarks() && (r == 2 || r == 3))
            row.set(u"BOLCIOrderNo", r == 2 ? QStringLiteral("SEE ATTACHED") : QStringLiteral("SUPPLEMENT PAGE"));
        if (plan.cfMarks() && (r == 2 || r == 3))
            row.set(u"BOLCFDesc", r == 2 ? QStringLiteral("SEE ATTACHED") : QStringLiteral("SUPPLEMENT PAGE"));
        if (const int i = plan.ciLineOfRow(r); i >= 0) {
            const BolCustomerLine& l = bill.customerLines[static_cast<size_t>(i)];
            row.set(u"BOLCIOrderNo", textOrNull(l.orderNo));
            row.set(u"BOLCIPkgs", nonZeroOrNull(l.pkgs));
            row.set(u"BOLCIWeight", nonZeroOrNull(l.weight));
            row.set(u"BOLCIPallet", l.pallet ? 1 : 0);
            row.set(u"BOLCIPalletTxt", l.pallet ? QStringLiteral("Yes") : QStringLiteral("No"));
            row.set(u"BOLCIInfo", textOrNull(l.info));
        } else {
            row.set(u"BOLCIPallet", 2);
            row.set(u"BOLCIPalletTxt", QStringLiteral("Y     |     N"));
        }
        if (const int i = plan.cfLineOfRow(r); i >= 0) {
            const BolCarrierLine& l = bill.carrierLines[static_cast<size_t>(i)];
            row.set(u"BOLCFHandQty", nonZeroOrNull(l.handQty));
            row.set(u"BOLCFHandType", textOrNull(l.handType));
            row.set(u"BOLCFPkgQty", nonZeroOrNull(l.pkgQty));
            row.set(u"BOLCFPkgType", textOrNull(l.pkgType));
            row.set(u"BOLCFWeight", nonZeroOrNull(l.weight));
            row.set(u"BOLCFHazmat", bitOrNull(l.hazmat));
            row.set(u"BOLCFDesc", textOrNull(l.desc));
            row.set(u"BOLCFLTLNMFC", textOrNull(l.nmfc));
            row.set(u"BOLCFLTLClass", textOrNull(l.ltlClass));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- The run ------------------------------------------------------------------------------

namespace {

// The page tables: the BOL print table without the width checks of its text columns, without a
// key and with BOLNo written by the job instead of numbered by the table, and with the bits as
// small whole numbers without their 0-or-1 check. On PostgreSQL every check, key index and
// number sequence is an object of its own that each page table's create and drop would make and
// remove again, which cost more than the page's rows. The job numbers the rows 1, 2, 3 and
// writes its bits as 0 or 1 (BOLNo stays the first column, the order a report reads), and it
// checks every width itself before anything is written (overlongValue), so a value too long for
// its column still stops the print.
const db::TableDef& pageTableDef()
{
    // Built once from a copy of the print table's description. schema::bolTable() keeps its
    // widths, and overlongValue checks against those.
    static const db::TableDef def = [] {
        db::TableDef d = schema::bolTable();
        for (db::ColumnDef& c : d.columns) {
            // Columns with a width become unbounded text and bits become small integers. Every
            // column loses identity, so BOLNo is an ordinary column that the insert fills.
            if (c.hasWidth())
                c.type = db::ColumnType::Text;
            else if (c.type == db::ColumnType::Bit)
                c.type = db::ColumnType::SmallInt;
            c.identity = false;
        }
        d.key.clear();
        return d;
    }();
    return def;
}

// The row number column, written in each inserted row ahead of BolRow's columns.
const QString kRowNumber = QStringLiteral("BOLNo");

// The first value of the row longer than its column, as the message of the refusal; empty when
// every value fits. Widths count characters, as the database does.
QString overlongValue(const BolRow& row)
{
    const db::TableDef& table = schema::bolTable();
    const QStringList& names = BolRow::columns();
    // A row's values line up with BolRow::columns(), so index i names the same column in both
    // lists.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QVariant& v = row.values().at(i);
        // Only text is checked; numbers, money and bar code bytes are passed over.
        if (v.typeId() != QMetaType::QString)
            continue;
        const db::ColumnDef& c = table.requireColumn(names.at(i));
        const QString text = v.toString();
        // The UTF-16 length is tried first, because a text no longer than the width in code units
        // cannot be longer in characters. Only past that are code points counted. A 10-character
        // text with one surrogate pair has size 11 but passes a width of 10.
        if (c.hasWidth() && text.size() > c.size && text.toUcs4().size() > c.size)
            return QStringLiteral("The value of %1 is longer than its %2 characters: \"%3\"").arg(c.name).arg(c.size).arg(text);
    }
    return {};
}

} // namespace


// The job keeps references to both connections, so they must outlive it.
BolPrintJob::BolPrintJob(db::Connection& main, db::Connection& second) : main_(main), second_(second) {}

// A job that leaves scope after a failure or an early return still drops its tables.
BolPrintJob::~BolPrintJob() { cleanUp(); }

void BolPrintJob::cleanUp()
{
    // Any transaction still open on the second connection is rolled back before the tables it
    // wrote into are dropped.
    second_.rollbackIfOpen();
    // All drops in one bulk transaction, without a savepoint each. Should that fail, they run
    // again one by one behind savepoints, so that a failed drop leaves only its own table to the
    // weekly housekeeping.
    if (!tables_.isEmpty()) {
        bool dropped = false;
        {
            db::Transaction drops(main_, db::TxMode::Bulk);
            // all_of stops at the first failed drop, and the commit runs only when every drop
            // succeeded.
            dropped = drops.ok()
                && std::all_of(tables_.cbegin(), tables_.cend(), [&](const QString& t) { return DropTable(t, main_); })
                && drops.commit();
        }
        if (!dropped) {
            // The result of this pass is not checked: a table that still fails is forgotten by the
            // clear below.
            db::Transaction drops(main_);
            for (const QString& t : std::as_const(tables_))
                DropTable(t, main_);
            drops.commit();
        }
    }
    // Both lists are emptied in every case, so a later cleanUp or create never drops the same
    // tables twice.
    tables_.clear();
    pages_.clear();
}

bool BolPrintJob::create(const BolBill& bill, const BolSettings& settings, const BolBarcodes& codes, QString* error)
{
    // A reused job first drops whatever an earlier create left.
    cleanUp();
    // Every failure drops the tables made so far before returning false.
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        cleanUp();
        return false;
    };
    const BolPagePlan plan = PlanBolPages(bill.printStyle, static_cast<int>(bill.customerLines.size()),
                                          static_cast<int>(bill.carrierLines.size()));

    if (progress)
        progress(0);
    // Every page table first, on the main connection and in one transaction there (on SQLite a
    // table cannot be created while the second connection holds its write transaction). The
    // creates run in bulk, without a savepoint each: a create that fails ends the transaction,
    // and the whole set is made again under new names, three times at most. A time-stamped name
    // never repeats within this program; a clash with another workstation's table of the same
    // millisecond gets new stamps.
    int failedPage = 1;
    QString why;
    // The loop ends as soon as one set has been committed and put into tables_. After three failed
    // sets, tables_ is still empty.
    for (int attempt = 0; attempt < 3 && tables_.isEmpty(); ++attempt) {
        db::Transaction ddl(main_, db::TxMode::Bulk);
        QStringList made;
        failedPage = 1;
        bool ok = ddl.ok();
        for (int page = 1; ok && page <= plan.pageCount(); ++page) {
            QString table;
            ok = CreateTable(pageTableDef(), table, true, false, main_, false);
            if (ok)
                made << table;
            else
                failedPage = page;
        }
        // A failed commit cannot be put on one page, so it is reported against the last page.
        if (ok && !ddl.commit()) {
            ok = false;
            failedPage = plan.pageCount();
        }
        // Only a committed set becomes tables_. A failed set keeps the main connection's error
        // text for the message.
        if (ok)
            tables_ = made;
        else
            why = main_.lastError();
    }
    if (tables_.isEmpty())
        return fail(QStringLiteral("The print file of page %1 could not be created.\n\n%2").arg(failedPage).arg(why));
    // One page entry per table in page order, with its caption, its template and its row count
    // from the plan.
    for (int page = 1; page <= plan.pageCount(); ++page)
        pages_.push_back({page, BolPageCaption(page), tables_.at(page - 1), BolPageReport(bill.printStyle, page),
                          plan.rowsOnPage(page)});

    // Then all rows on the second connection in one bulk transaction: a failure ends the print,
    // so no statement needs a savepoint of its own. The rows of a page go in one insert (on the
    // server one bound value holds them all), each row numbered 1, 2, 3 within its page.
    int page = 0;
    const auto writeFailed = [&](const QString& text) {
        // writeFailed rolls the second connection back before fail drops the tables.
        second_.rollbackIfOpen();
        return fail(QStringLiteral("Page %1 of the bill of lading could not be written, so nothing is printed.\n\n%2")
                        .arg(page)
                        .arg(text));
    };
    db::Transaction tx(second_, db::TxMode::Bulk);
    if (!tx.ok())
        return writeFailed(second_.lastError());
    int written = 0;
    // The column list is the same for every job: BOLNo, then every row column in table order.
    static const QStringList columns = QStringList{kRowNumber} + BolRow::columns();
    std::vector<QVariantList> values;
    for (const BolPrintPage& p : pages_) {
        page = p.page;
        std::vector<BolRow> rows = BuildBolPageRows(bill, settings, codes, plan, page);
        values.clear();
        values.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // beforeWrite sees each row before its width check, numbered from 1 within its page.
            if (beforeWrite)
                beforeWrite(page, static_cast<int>(i) + 1, rows[i]);
            // The first value that is too long stops the whole print before this page's insert.
            if (const QString overlong = overlongValue(rows[i]); !overlong.isEmpty())
                return writeFailed(overlong);
            QVariantList row;
            row.reserve(columns.size());
            // Each inserted row is the row number followed by the row's values, in the order of
            // `columns`.
            row << static_cast<int>(i) + 1 << rows[i].values();
            values.push_back(std::move(row));
        }
        if (!second_.insertRows(pageTableDef(), p.table, columns, values))
            return writeFailed(second_.lastError());
        written += static_cast<int>(rows.size());
        // Progress is the share of all planned rows written so far, in per cent, multiplied in 64
        // bits before dividing. After a 5-row page 1 of a 47-row plan it is 5 * 100 / 47 = 10.
        if (progress)
            progress(static_cast<int>(qint64(written) * 100 / plan.totalRows));
    }
    if (!tx.commit())
        return writeFailed(second_.lastError());
    return true;
}

QString BuildBolDocument(db::Connection& conn, const QString& reportFolder, const std::vector<BolPrintPage>& pages,
                         report::Document& out)
{
    // out is reset here and again on any error, so a failed call never leaves a partial document.
    out = report::Document();
    out.title = QStringLiteral("BOL");
    // The engines stay for the program's run: each run reads its templates once, and a template
    // file that still holds what was parsed from it is not parsed again.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<report::Report>> engines;
    // The lock serialises callers over the shared engines and is held for the whole build.
    const std::lock_guard lock(mutex);
    std::set<QString> loaded;
    // On every exit, error or not, each engine used in this call clears its data sets, so none
    // keeps this call's page tables bound.
    const auto done = qScopeGuard([&] {
        for (const QString& link : loaded)
            engines[link]->clearDataSets();
    });
    for (const BolPrintPage& p : pages) {
        std::unique_ptr<report::Report>& engine = engines[p.reportLink];
        if (!engine)
            engine = std::make_unique<report::Report>();
        // readThisRun is true when the template was already used earlier in this call. When page 3
        // follows page 2 on the same supplementary template, the engine is reused with only its
        // work table changed, and the report folder is not read.
        const bool readThisRun = !loaded.insert(p.reportLink).second;
        report::Document doc;
        const QString err = readThisRun ? report::prepareWorkTableReport(conn, p.table, kDataSet, out.title, *engine, doc)
                                        : report::prepareWorkTableReport(conn, reportFolder, p.reportLink, p.table,
                                                                         kDataSet, out.title, *engine, doc);
        if (!err.isEmpty()) {
            out = report::Document();
            return err;
        }
        // The zoom of the first document laid out becomes the document's zoom.
        if (out.pages.empty())
            out.defaultZoom = doc.defaultZoom;
        for (report::Page& pg : doc.pages)
            out.pages.push_back(std::move(pg));
    }
    return {};
}

namespace {
// Set for the length of RunBolPrint, so a second call made meanwhile returns AlreadyRunning.
bool g_running = false;
}

bool BolPrintRunning() { return g_running; }

BolPrintResult RunBolPrint(BolPrintContext& ctx, const QString& laNo, const BolPrintHooks& hooks)
{
    // An empty bill number returns before the flag is tested or set.
    if (laNo.isEmpty())
        return BolPrintResult::NoBill;
    if (g_running)
        return BolPrintResult::AlreadyRunning;
    g_running = true;
    // The guard clears the flag on every return below.
    const auto done = qScopeGuard([] { g_running = false; });

    // The bill is saved through the hook first, so the print reads what was just saved. A refused
    // save stops before anything is read.
    if (hooks.saveBill && !hooks.saveBill())
        return BolPrintResult::NotSaved;
    // Every failure closes the progress display before showing its message.
    const auto failed = [&](const QString& message) {
        if (hooks.progressDone)
            hooks.progressDone();
        showError(message);
        return BolPrintResult::Failed;
    };
    // Reading the settings cannot fail; a missing setting reads as "0".
    const BolSettings settings = ReadBolSettings(ctx.main, ctx.programFolder);
    QString error;
    const auto bill = ReadBolBill(ctx.main, laNo, &error);
    if (!bill)
        return failed(error);
    auto codes = MakeBolBarcodes(*bill, &error);
    if (!codes)
        return failed(error);
    // The blank picture is added after the codes are made, and the page header uses it for a code
    // that is not printed.
    codes->blank = ReadBlankBarcode(ctx.programFolder);
    BolPrintJob job(ctx.main, ctx.second);
    job.progress = hooks.progress;
    job.beforeWrite = hooks.beforeWrite;
    if (!job.create(*bill, settings, *codes, &error))
        return failed(error);
    if (hooks.progressDone)
        hooks.progressDone();
    // showPages must finish with the work tables, because cleanUp drops them as soon as it
    // returns.
    if (hooks.showPages)
        hooks.showPages(job.pages());
    // The tables are dropped here, before the result is returned; the destructor would find
    // nothing left to drop.
    job.cleanUp();
    return BolPrintResult::Shown;
}

} // namespace hv::mainprog
