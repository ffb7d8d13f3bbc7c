/*
 * Builds the inventory pick list for one bill and hands it to the report runner. ReadPickListBill
 * loads the stored bill row, its origin, consignee and carrier, and its carrier lines in CFSubNo
 * order. BuildPickListRows copies one shared header row into a row per line that has an item
 * number, and looks up that receipt's location and supplier. PickListRow stores values by column
 * position from a single static column map built from PickListTableDef, so every row has the same
 * shape as the insert statement. RunPickList runs the steps in order (save, read, create table,
 * build, write, show), and a scope guard drops the table on any failure until the runner takes it
 * over.
 */
#include "PickList.h"

#include "ConnectionSettings.h"
#include "Messages.h"
#include "ReportRunner.h"
#include "TextRoutines.h"

#include <QHash>
#include <QScopeGuard>

namespace hv::mainprog {

namespace {

using db::ColumnDef;
using db::ColumnType;

// The BOL number rule's earliest date: dates at or before it are "no date".
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// Blank text becomes a null QVariant, so an empty field is stored as NULL in the work table rather
// than as an empty string.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Text columns are VarChar of the given width; `of` gives a typed column with no size.
ColumnDef text(const char* name, int width) { return ColumnDef{.name = QLatin1String(name), .type = ColumnType::VarChar, .size = width}; }
ColumnDef of(const char* name, ColumnType type) { return ColumnDef{.name = QLatin1String(name), .type = type}; }

// The column names here must match every name headerRow and BuildPickListRows pass to
// PickListRow::set, because rows find their slot through this definition.
db::TableDef makePickListTable()
{
    db::TableDef t;
    t.name = QStringLiteral("WorkRpt");
    t.columns = {
        ColumnDef{.name = QStringLiteral("RCtr"), .type = ColumnType::Int, .nullable = false, .identity = true},
        text("BOLLaNo", 30),
        of("BOLLaDate", ColumnType::DateTime),
        text("BOLShName", 30), text("BOLShAddr1", 30), text("BOLShAddr2", 30), text("BOLShCity", 25),
        text("BOLShState", 2), text("BOLShPostal", 10), text("BOLShSID", 25), text("BOLShPhone", 14),
        text("BOLToName", 30), text("BOLToAddr1", 30), text("BOLToAddr2", 30), text("BOLToCity", 25),
        text("BOLToState", 2), text("BOLToPostal", 10), text("BOLToCID", 25), text("BOLToPhone", 14),
        text("BOLCaName", 30), text("BOLCaTrailer", 20), text("BOLCaSealNos", 25),
        of("BOLLaSpclInst", ColumnType::NText),
        of("BOLCFHandQty", ColumnType::Int), text("BOLCFHandType", 5), of("BOLCFPkgQty", ColumnType::Int),
        text("BOLCFPkgType", 5), of("BOLCFWeight", ColumnType::Int), of("BOLCFHazmat", ColumnType::Bit),
        text("BOLCFDesc", 40),
        of("BOLLaOrHazmatStmt", ColumnType::NText),
        text("BOLCaNo", 10), text("BOLCoNo", 10), text("BOLOrNo", 10),
        text("CFInvItemNo", 20), of("CFInvNo", ColumnType::BigInt), of("CFInvQty", ColumnType::Int),
        of("CFInvQtyPerPkg", ColumnType::Int),
        text("InvLocNo", 25), text("InvLDesc", 100), text("InvSuppNo", 10), text("InvSName", 30),
        text("BOLCopyright", 200),
    };
    // RCtr is an identity column, so the database numbers the rows in the order they are inserted.
    t.key = {QStringLiteral("RCtr")};
    return t;
}

const WorkRowColumns& rowColumns()
{
    // Built once, on first use, from the static table definition; C++ guarantees this local static
    // is initialised only once, even with concurrent first calls.
    static const WorkRowColumns c(PickListTableDef());
    return c;
}

// The values every row of the bill shares.
PickListRow headerRow(const PickListBill& b)
{
    // Built once per bill and copied into each line's row, so the header columns are not rebuilt
    // for every line.
    PickListRow row;
    row.set(u"BOLCopyright", BolCopyrightLine());
    row.set(u"BOLLaNo", textOrNull(b.laNo));
    // An invalid date, or one at or before 1899-12-30, leaves BOLLaDate NULL instead of printing
    // that placeholder date.
    if (b.laDate.isValid() && b.laDate > kZeroDate)
        row.set(u"BOLLaDate", b.laDate);
    row.set(u"BOLOrNo", textOrNull(b.orNo));
    // The ship-from block is filled only when the bill names an origin; otherwise its columns stay
    // NULL.
    if (!b.orNo.isEmpty())
        SetBolAddress(row, QStringLiteral("BOLSh"), b.origin);
    row.set(u"BOLShSID", textOrNull(b.orSID));
    row.set(u"BOLCoNo", textOrNull(b.coNo));
    if (!b.coNo.isEmpty())
        SetBolAddress(row, QStringLiteral("BOLTo"), b.consignee);
    row.set(u"BOLToCID", textOrNull(b.coCID));
    row.set(u"BOLCaNo", textOrNull(b.caNo));
    // The carrier name is set only when the bill names a carrier number.
    if (!b.caNo.isEmpty())
        row.set(u"BOLCaName", textOrNull(b.caName));
    row.set(u"BOLCaTrailer", textOrNull(b.caTrailer));
    row.set(u"BOLCaSealNos", textOrNull(b.caSealNos));
    row.set(u"BOLLaSpclInst", textOrNull(b.spclInst));
    row.set(u"BOLLaOrHazmatStmt", textOrNull(b.orHazmatStmt));
    return row;
}

} // namespace

const db::TableDef& PickListTableDef()
{
    // Created on first call and shared by every run; each run applies its own time-stamped name
    // when it creates the table.
    static const db::TableDef t = makePickListTable();
    return t;
}

std::optional<qint64> QtyPerPackage(qint64 invQty, qint64 pkgQty)
{
    // This guard prevents division by zero. For 12 in 4 packages: 12 / 4 = 3 and 12 % 4 = 0, so 3.
    if (invQty <= 0 || pkgQty <= 0)
        return std::nullopt;
    return invQty / pkgQty + (invQty % pkgQty != 0 ? 1 : 0);
}

// Every slot starts as a null QVariant, so any column a row never sets is written as NULL.
PickListRow::PickListRow() { values_.resize(rowColumns().names().size()); }

const QStringList& PickListRow::columns() { return rowColumns().names(); }

void PickListRow::set(QStringView column, const QVariant& value) { values_[rowColumns().indexOf(column)] = value; }

// QList::value returns a default QVariant for an index outside the list, so reading never runs
// past the end.
QVariant PickListRow::value(QStringView column) const { return values_.value(rowColumns().indexOf(column)); }

std::optional<PickListBill> ReadPickListBill(db::Connection& conn, const QString& laNo, QString* error)
{
    // The lambda adds the bill number to the message and gives an empty result that the function
    // returns.
    const auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("The bill %1 could not be read for the pick list: %2").arg(laNo, what);
        return std::nullopt;
    };
    const auto lading = conn.query(QStringLiteral("SELECT LaNo, LaDate, LaOrNo, LaOrSID, LaCoNo, LaCoCID, LaCaNo, LaCaTrailer, "
                                                  "LaCaSealNos, LaSpclInst, LaOrHazmatStmt FROM Lading WHERE LaNo = ?"),
                                   {laNo});
    // A failed query and a missing bill are reported with different messages.
    if (!lading)
        return fail(conn.lastError());
    if (lading->empty())
        return fail(QStringLiteral("there is no such bill."));
    const db::Row l = lading->first();
    PickListBill b;
    b.laNo = l.text(u"LaNo");
    b.laDate = l.dateTime(u"LaDate");
    b.orNo = l.text(u"LaOrNo");
    b.orSID = l.text(u"LaOrSID");
    b.coNo = l.text(u"LaCoNo");
    b.coCID = l.text(u"LaCoCID");
    b.caNo = l.text(u"LaCaNo");
    b.caTrailer = l.text(u"LaCaTrailer");
    b.caSealNos = l.text(u"LaCaSealNos");
    b.spclInst = l.text(u"LaSpclInst");
    b.orHazmatStmt = l.text(u"LaOrHazmatStmt");

    // The three lookups share `err` and `ok`, and `ok` is checked once after all three have run.
    QString err;
    bool ok = true;
    b.origin = ReadBolAddress(conn, BolAddressOf::Origin, b.orNo, &err, &ok);
    b.consignee = ReadBolAddress(conn, BolAddressOf::Consignee, b.coNo, &err, &ok);
    b.caName = ReadCarrierName(conn, b.caNo, &err, &ok);
    if (!ok)
        return fail(err);
    // The CFSubNo order keeps the lines in line-number order for the printed page.
    const auto cf = conn.query(QStringLiteral("SELECT CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, CFHazmat, CFDesc, "
                                              "CFInvItemNo, CFInvNo, CFInvQty FROM CarInfo WHERE CFLaNo = ? ORDER BY CFSubNo"),
                               {laNo});
    if (!cf)
        return fail(conn.lastError());
    b.lines.reserve(static_cast<size_t>(cf->size()));
    for (const db::Row r : *cf) {
        PickListLine line;
        line.handQty = r.int64(u"CFHandQty");
        line.handType = r.text(u"CFHandType");
        line.pkgQty = r.int64(u"CFPkgQty");
        line.pkgType = r.text(u"CFPkgType");
        line.weight = r.int64(u"CFWeight");
        // A NULL CFHazmat stays unknown and is later written as NULL, not as 0.
        if (!r.isNull(u"CFHazmat"))
            line.hazmat = r.flag(u"CFHazmat");
        line.desc = r.text(u"CFDesc");
        line.invItemNo = r.text(u"CFInvItemNo");
        // A NULL CFInvNo leaves `invNo` empty, and BuildPickListRows then skips the receipt lookup
        // for that line.
        if (!r.isNull(u"CFInvNo"))
            line.invNo = r.int64(u"CFInvNo");
        line.invQty = r.int64(u"CFInvQty");
        b.lines.push_back(std::move(line));
    }
    return b;
}

std::optional<PickListReceipt> LookUpPickListReceipt(db::Connection& conn, const QString& itemNo, qint64 invNo, bool* ok,
                                                     QString* error)
{
    // InvLaNo "*" selects the receipt row. The left outer joins still find a receipt whose
    // location or supplier row is missing.
    const auto rows = conn.query(QStringLiteral("SELECT Inventory.InvLocNo, InvenLoc.InvLDesc, Inventory.InvSuppNo, InvenSupp.InvSName "
                                                "FROM Inventory "
                                                "LEFT OUTER JOIN InvenLoc ON Inventory.InvLocNo = InvenLoc.InvLNo "
                                                "LEFT OUTER JOIN InvenSupp ON Inventory.InvSuppNo = InvenSupp.InvSNo "
                                                "WHERE Inventory.InvItemNo = ? AND Inventory.InvNo = ? AND Inventory.InvLaNo = ?"),
                                 {itemNo, invNo, QStringLiteral("*")});
    // `ok` is only ever set false here and never set true, so the caller must start it as true.
    if (!rows) {
        if (ok)
            *ok = false;
        if (error)
            *error = conn.lastError();
        return std::nullopt;
    }
    // A missing receipt is not an error: `ok` is left as it was.
    if (rows->empty())
        return std::nullopt;
    const db::Row r = rows->first();
    return PickListReceipt{r.text(u"InvLocNo"), r.text(u"InvLDesc"), r.text(u"InvSuppNo"), r.text(u"InvSName")};
}

bool BuildPickListRows(db::Connection& conn, const PickListBill& bill, std::vector<PickListRow>& rows, QString* error,
                       const std::function<void(int percent)>& progress)
{
    // The output is cleared first, so rows from an earlier call never mix with this bill's rows.
    rows.clear();
    const PickListRow header = headerRow(bill);
    const int n = static_cast<int>(bill.lines.size());
    if (progress)
        progress(0);
    for (int i = 0; i < n; ++i) {
        const PickListLine& l = bill.lines[static_cast<size_t>(i)];
        // Progress counts every line, including skipped ones. With 4 lines, i = 0..3 gives 25, 50,
        // 75, 100. The qint64 keeps (i + 1) * 100 from overflowing, and n is at least 1 inside the
        // loop.
        if (progress)
            progress(static_cast<int>(qint64(i + 1) * 100 / n));
        if (l.invItemNo.isEmpty())
            continue;   // entered by hand: nothing to pick
        PickListRow row = header;
        row.set(u"BOLCFHandQty", l.handQty);
        row.set(u"BOLCFHandType", textOrNull(l.handType));
        row.set(u"BOLCFPkgQty", l.pkgQty);
        row.set(u"BOLCFPkgType", textOrNull(l.pkgType));
        row.set(u"BOLCFWeight", l.weight);
        // The Bit column takes 1 or 0; an unknown hazmat flag stays NULL.
        row.set(u"BOLCFHazmat", l.hazmat ? QVariant(*l.hazmat ? 1 : 0) : QVariant());
        row.set(u"BOLCFDesc", textOrNull(l.desc));
        row.set(u"CFInvItemNo", l.invItemNo);
        row.set(u"CFInvNo", l.invNo ? QVariant(*l.invNo) : QVariant());
        row.set(u"CFInvQty", l.invQty);
        // When QtyPerPackage gives nothing, CFInvQtyPerPkg stays NULL.
        if (const auto perPkg = QtyPerPackage(l.invQty, l.pkgQty))
            row.set(u"CFInvQtyPerPkg", *perPkg);
        if (l.invNo) {
            bool ok = true;
            // A database error stops the whole build with `rows` partly filled; the caller must
            // discard them.
            const auto receipt = LookUpPickListReceipt(conn, l.invItemNo, *l.invNo, &ok, error);
            if (!ok)
                return false;
            // When no receipt is found, the four location and supplier columns stay NULL.
            if (receipt) {
                row.set(u"InvLocNo", textOrNull(receipt->locNo));
                row.set(u"InvLDesc", textOrNull(receipt->locDesc));
                row.set(u"InvSuppNo", textOrNull(receipt->suppNo));
                row.set(u"InvSName", textOrNull(receipt->suppName));
            }
        }
        rows.push_back(std::move(row));
    }
    // No line to pick: the bill's header alone, so that the page names the bill.
    if (rows.empty())
        rows.push_back(header);
    if (progress)
        progress(100);
    return true;
}

LabelRunResult RunPickList(LabelRunContext& ctx, const QString& laNo, const PickListHooks& hooks)
{
    // With no bill open, nothing runs, not even the workDone hook.
    if (laNo.isEmpty())
        return LabelRunResult::NoBill;
    // Without a saveBill hook, the bill is read as it is stored.
    if (hooks.saveBill && !hooks.saveBill())
        return LabelRunResult::NotSaved;
    // Every failure after this point goes through `end.fail`, and a successful write through
    // `end.done`, both before the preview.
    RunEnd end(hooks.workDone);
    const auto failed = [&](const QString& message) {
        end.fail(message);
        return LabelRunResult::Failed;
    };

    QString error;
    // The bill and its parties are read on the main connection; the table, the receipt lookups and
    // the inserts use the second one.
    const auto bill = ReadPickListBill(ctx.main, laNo, &error);
    if (!bill)
        return failed(error);

    // The table is described here and created by the dialect's statement on the second
    // connection, which also fills, reads and drops it.
    const QString table = TimeStampName(QStringLiteral("WorkRpt"));
    if (!ctx.second.exec(ctx.second.dialect().createTableSql(PickListTableDef(), table)))
        return failed(QStringLiteral("Cannot create extract file."));
    // From here, any early return rolls back an open transaction on the second connection and
    // drops the table.
    auto drop = qScopeGuard([&] {
        ctx.second.rollbackIfOpen();
        DropTable(table, ctx.second);
    });

    std::vector<PickListRow> rows;
    // The receipts are looked up on the second connection, the one that holds the work table.
    if (!BuildPickListRows(ctx.second, *bill, rows, &error, hooks.progress))
        return failed(QStringLiteral("The inventory pick list could not be made.\n\n%1").arg(error));

    // The insert names exactly PickListRow::columns(), in the same order as each row's values.
    const QString insert = db::Dialect::insertSql(PickListTableDef(), table, PickListRow::columns());
    QString why;
    if (!report::WriteWorkRows(ctx.second, insert, rows, hooks.beforeWrite, why))
        return failed(QStringLiteral("The inventory pick list could not be written, so nothing is printed.\n\n%1").arg(why));
    end.done();

    drop.dismiss();   // the runner drops it on every way out
    ReportRecord rr;
    rr.ReportLink = QLatin1String(kPickListLink);
    rr.Title = QLatin1String(kPickListTitle);
    rr.WorkTable = table;
    // The export file name comes from the template link and the bill number.
    ctx.pdf.fileName = report::exportFileName(rr.ReportLink.str(), laNo);
    const QString err = ctx.reports.show(ctx.action, ctx.second, ctx.mail, ctx.pdf, true, ctx.main, ctx.rec,
                                         ctx.component, rr, QLatin1String(kPickListDataSet), true, QLatin1String(kPickListTitle));
    // A non-empty return text is an error, shown here; the table is not dropped here because the
    // guard has already been dismissed.
    if (!err.isEmpty()) {
        showError(err);
        return LabelRunResult::Failed;
    }
    return LabelRunResult::Shown;
}

} // namespace hv::mainprog
