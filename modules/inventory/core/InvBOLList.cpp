/*
 * Builds and shows the inventory BOL list report. The usage rows are read on the second
 * connection. For each one, its bill and its receipt are read on the main connection, and the
 * results are flattened into value lists ordered like the work table's non-identity columns. Those
 * lists are batch-inserted in one transaction into a freshly created table, which is then handed
 * to the report runner. A scope guard drops the table on any failure up to the hand-off. The
 * RunEnd object makes sure the workDone hook ends every path.
 */
#include "InvBOLList.h"

#include "ConnectionSettings.h"
#include "Messages.h"
#include "Product.h"
#include "TextRoutines.h"

#include <QHash>
#include <QScopeGuard>

namespace hv::inventory {

namespace {

using db::ColumnDef;
using db::ColumnType;

// Dates at or before this day are "no date".
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));
const QString kReceiptMark = QStringLiteral("*");

// Shorthand for a VarChar column of the given width; text() and of() keep makeTable's list
// readable.
ColumnDef text(const char* name, int width) { return ColumnDef{.name = QLatin1String(name), .type = ColumnType::VarChar, .size = width}; }
ColumnDef of(const char* name, ColumnType type) { return ColumnDef{.name = QLatin1String(name), .type = type}; }

db::TableDef makeTable()
{
    db::TableDef t;
    t.name = QStringLiteral("WorkRpt");
    t.columns = {
        ColumnDef{.name = QStringLiteral("RCtr"), .type = ColumnType::Int, .nullable = false, .identity = true},
        text("CFPDNo", 20), text("CFPDDesc", 40),
        of("InvNo", ColumnType::BigInt), text("InvSuppNo", 10), text("InvLocNo", 25),
        of("InvOrigQty", ColumnType::Int), of("InvRemQty", ColumnType::Int), of("InvDateRecd", ColumnType::DateTime),
        text("InvLDesc", 100), text("InvSName", 30),
        text("InvLaNo", 30), of("InvBOLQty", ColumnType::Int),
        of("BOLLaDate", ColumnType::DateTime),
        text("BOLCoNo", 10), text("BOLToName", 30), text("BOLToPhone", 14),
        text("BOLCaNo", 10), text("BOLCaName", 30), text("BOLCaPhone", 14),
        of("BOLShipped", ColumnType::Bit),
        of("RunDate", ColumnType::DateTime),
        text("BOLCopyright", 200),
    };
    // RCtr is an identity, so the database fills it; rowColumns() leaves it out, and the insert
    // never binds it.
    t.key = {QStringLiteral("RCtr")};
    return t;
}

// Every column but the identity, in the table's order.
const QStringList& rowColumns()
{
    // Built once, in column order, and shared by Row and the insert at step 3, so the value at
    // index i always belongs to column i of the INSERT.
    static const QStringList names = [] {
        QStringList n;
        for (const ColumnDef& c : InvBOLListTableDef().columns)
            if (!c.identity)
                n << c.name;
        return n;
    }();
    return names;
}

// A row's values by column name; a name the table lacks throws.
class Row {
public:
    // One null QVariant per non-identity column, so a column no step sets is written as null.
    Row() : values_(rowColumns().size()) {}
    void set(const char* column, const QVariant& value)
    {
        // The name is looked up through the table description first, so a misspelt column throws
        // rather than landing at index -1.
        const int i = rowColumns().indexOf(InvBOLListTableDef().requireColumn(QString::fromLatin1(column)).name);
        values_[i] = value;
    }
    QVariantList& values() { return values_; }

private:
    QVariantList values_;
};

// A database null becomes an invalid QVariant, so the work table gets null instead of a converted
// empty or zero value.
QVariant orNull(const db::Row& r, QStringView column) { return r.isNull(column) ? QVariant() : r.value(column); }

} // namespace

const db::TableDef& InvBOLListTableDef()
{
    static const db::TableDef def = makeTable();
    return def;
}

InvBOLListResult RunInvBOLList(InvBOLListContext& ctx, const QString& item, const QString& itemDesc, std::optional<qint64> receipt,
                               const InvBOLListHooks& hooks)
{
    // Every return below goes through end.done() or end.fail(), so hooks.workDone runs exactly
    // once, before any message or preview.
    RunEnd end(hooks.workDone);
    const auto failed = [&](const QString& message) {
        end.fail(message);
        return InvBOLListResult::Failed;
    };

    // 1. The usage rows, by receipt and bill.
    QString sql = QStringLiteral("SELECT Inventory.InvItemNo, Inventory.InvNo, Inventory.InvLaNo, Inventory.InvBOLQty "
                                 "FROM (((Inventory LEFT OUTER JOIN Lading ON Inventory.InvLaNo = Lading.LaNo) "
                                 "LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo) "
                                 "LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo) "
                                 "WHERE Inventory.InvItemNo = ? AND Inventory.InvLaNo <> ?");
    // Receipt rows carry "*" in InvLaNo; excluding it leaves only the rows that used stock on a
    // bill.
    QVariantList params{item, kReceiptMark};
    if (receipt) {
        sql += QStringLiteral(" AND Inventory.InvNo = ?");
        params << *receipt;
    }
    // Ordering by InvNo first puts all usage rows of a receipt next to each other, which lets step
    // 2 cache only the last receipt read.
    sql += QStringLiteral(" ORDER BY Inventory.InvNo, Inventory.InvLaNo");
    const auto usage = ctx.second.query(sql, params);
    if (!usage)
        return failed(QStringLiteral("The inventory could not be read: %1").arg(ctx.second.lastError()));
    // No usage rows means no work table is created, so there is nothing to drop.
    if (usage->empty()) {
        end.done();
        showInfo(QStringLiteral("There are no BOLs referencing this inventory."));
        return InvBOLListResult::NoBills;
    }

    // 2. The rows, with each bill and each receipt read on the main connection.
    const QDateTime runDate = hooks.runDate.isValid() ? hooks.runDate : QDateTime::currentDateTime();
    std::vector<QVariantList> rows;
    std::optional<qint64> receiptRead;
    std::optional<db::Rows> receiptRows;
    for (const db::Row u : *usage) {
        Row row;
        row.set("BOLCopyright", CopyrightLine());
        row.set("InvLaNo", orNull(u, u"InvLaNo"));
        row.set("InvBOLQty", orNull(u, u"InvBOLQty"));
        const auto bills = ctx.main.query(QStringLiteral("SELECT Lading.LaDate, Lading.LaCoNo, Lading.LaCaNo, Lading.LaShipped, "
                                                         "Cons.CoName, Cons.CoPhone, Carriers.CaName, Carriers.CaPhone "
                                                         "FROM ((Lading LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo) "
                                                         "LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo) "
                                                         "WHERE Lading.LaNo = ?"),
                                          {u.text(u"InvLaNo")});
        if (!bills)
            return failed(QStringLiteral("The inventory could not be read: %1").arg(ctx.main.lastError()));
        // A bill that no longer exists leaves the date, consignee, carrier and shipped columns
        // null, while the usage row is still listed.
        if (!bills->empty()) {
            const db::Row b = bills->first();
            const QDateTime laDate = b.dateTime(u"LaDate");
            // A date at or before kZeroDate stays null rather than printing as a real day.
            if (laDate.isValid() && laDate > kZeroDate)
                row.set("BOLLaDate", laDate);
            row.set("BOLCoNo", orNull(b, u"LaCoNo"));
            row.set("BOLToName", orNull(b, u"CoName"));
            row.set("BOLToPhone", orNull(b, u"CoPhone"));
            row.set("BOLCaNo", orNull(b, u"LaCaNo"));
            row.set("BOLCaName", orNull(b, u"CaName"));
            row.set("BOLCaPhone", orNull(b, u"CaPhone"));
            row.set("BOLShipped", b.flag(u"LaShipped"));
        }
        // Each receipt is read once.
        const qint64 invNo = u.int64(u"InvNo");
        // A new query runs only when InvNo changes. For example, usage rows for receipts 5, 5 and
        // 7 cause two receipt reads.
        if (!receiptRead || *receiptRead != invNo) {
            receiptRead = invNo;
            receiptRows = ctx.main.query(QStringLiteral("SELECT Inventory.InvNo, Inventory.InvSuppNo, Inventory.InvLocNo, Inventory.InvOrigQty, "
                                                        "Inventory.InvRemQty, Inventory.InvDateRecd, InvenLoc.InvLDesc, InvenSupp.InvSName "
                                                        "FROM ((Inventory LEFT OUTER JOIN InvenLoc ON Inventory.InvLocNo = InvenLoc.InvLNo) "
                                                        "LEFT OUTER JOIN InvenSupp ON Inventory.InvSuppNo = InvenSupp.InvSNo) "
                                                        "WHERE Inventory.InvItemNo = ? AND Inventory.InvNo = ? AND Inventory.InvLaNo = ?"),
                                         {item, invNo, kReceiptMark});
            if (!receiptRows)
                return failed(QStringLiteral("The inventory could not be read: %1").arg(ctx.main.lastError()));
        }
        // With no receipt row found, the receipt columns stay null; the item, bill and run columns
        // are still filled.
        if (!receiptRows->empty()) {
            const db::Row r = receiptRows->first();
            for (const char* c : {"InvNo", "InvSuppNo", "InvLocNo", "InvOrigQty", "InvRemQty", "InvLDesc", "InvSName"})
                row.set(c, orNull(r, QString::fromLatin1(c)));
            if (!r.isNull(u"InvDateRecd"))
                row.set("InvDateRecd", r.dateTime(u"InvDateRecd"));
        }
        row.set("CFPDNo", item);
        row.set("CFPDDesc", itemDesc.isEmpty() ? QVariant() : QVariant(itemDesc));
        row.set("RunDate", runDate);
        // The hook gets the row's index and a mutable list, and the list is copied only after the
        // hook returns, so any change the hook makes is written.
        if (hooks.beforeWrite)
            hooks.beforeWrite(static_cast<int>(rows.size()), row.values());
        rows.push_back(row.values());
    }

    // 3. The table on the second connection, filled in one transaction.
    const QString table = TimeStampName(QStringLiteral("WorkRpt"));
    // The table is created outside the transaction, and the guard is installed only after it
    // exists, so a failed create drops nothing.
    if (!ctx.second.exec(ctx.second.dialect().createTableSql(InvBOLListTableDef(), table)))
        return failed(QStringLiteral("Cannot create extract file."));
    // Runs on every return until dismissed: it undoes an open transaction and removes the
    // half-built table.
    auto drop = qScopeGuard([&] {
        ctx.second.rollbackIfOpen();
        DropTable(table, ctx.second);
    });
    const auto writeFailed = [&] {
        // The error is read before the rollback, so the message reports the write's error rather
        // than anything the rollback leaves behind.
        const QString why = ctx.second.lastError();
        ctx.second.rollbackIfOpen();
        return failed(QStringLiteral("The inventory BOL list could not be written, so nothing is shown.\n\n%1").arg(why));
    };
    if (!ctx.second.begin(db::TxMode::Bulk))
        return writeFailed();
    // All rows go in one batch; a failed batch or a failed commit both end in writeFailed, and the
    // guard then drops the table.
    if (!ctx.second.execBatch(db::Dialect::insertSql(InvBOLListTableDef(), table, rowColumns()), rows) || !ctx.second.commit())
        return writeFailed();
    // The work is finished before the preview, so the hour-glass is gone while the report is on
    // screen.
    end.done();

    // 4. The runner previews the table and drops it on every way out.
    drop.dismiss();
    ReportRecord rr;
    rr.ReportLink = QLatin1String(kInvBOLListLink);
    rr.Title = QLatin1String(kInvBOLListTitle);
    rr.WorkTable = table;
    const QString err = ctx.reports.show(QStringLiteral("VIEW"), ctx.second, ctx.mail, ctx.pdf, true, ctx.main, ctx.rec, ctx.component,
                                         rr, QLatin1String(kInvBOLListDataSet), true, QLatin1String(kInvBOLListTitle));
    // A non-empty text from the runner means the preview did not happen; it is shown here, and the
    // run counts as Failed.
    if (!err.isEmpty()) {
        showError(err);
        return InvBOLListResult::Failed;
    }
    return InvBOLListResult::Shown;
}

} // namespace hv::inventory
