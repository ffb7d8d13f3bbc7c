/*
 * Decides what the receive screen does, without windows. ReadQuickPicks lists the recent distinct
 * suppliers or locations of an item's receipts. ReceiptForm either edits an existing receipt or
 * records a new one. open() must run before row() and save(), because it decides whether the
 * fields edit the RowDraft read from Inventory or an in-memory row that starts on today's date.
 * save() checks supplier, location and quantity on whichever row is in use, hands the write to
 * StockMovements, and maps that service's refusals back to the field the screen should focus.
 */
#include "ReceiptForm.h"

#include "TableDefs.h"
#include "db/Rows.h"
#include "TextRoutines.h"

namespace hv::inventory {

namespace {

// Bound as InvLaNo in both quick-pick queries and as the third key part when draft_ opens a
// receipt, so only rows that carry it are read.
const QString kReceiptMark = QStringLiteral("*");
// save() also compares these two texts with the message StockMovements returns, so they must stay
// equal to what that service reports.
const QString kMissingSupplier = QStringLiteral("Missing Supplier. A Supplier must be provided.");
const QString kMissingLocation = QStringLiteral("Missing Location. A Location must be provided.");
const QString kZero = QStringLiteral("Quantity cannot be zero.");

const QString kSupplier = QStringLiteral("InvSuppNo");
const QString kLocation = QStringLiteral("InvLocNo");
const QString kQuantity = QStringLiteral("InvOrigQty");
const QString kDate = QStringLiteral("InvDateRecd");

// The loop stops as soon as this many distinct numbers have been collected.
constexpr int kPicks = 5;

StockResult refusal(const QString& message)
{
    StockResult r;
    r.message = message;
    return r;
}

// Accepts both a QDate (the fresh row starts with one) and any value db::variantToDateTime
// converts, keeping only the date part.
QDate dateOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return db::variantToDateTime(v).date();
}

} // namespace

ResultOf<QList<QuickPick>> ReadQuickPicks(db::Connection& conn, const QString& item, PickKind kind)
{
    // Fixed identifiers per kind; the values are bound.
    const bool suppliers = kind == PickKind::Suppliers;
    // The inner join drops receipts whose supplier or location row no longer exists. Blank numbers
    // are skipped, and descending InvNo puts the highest receipt number first.
    const QString sql = suppliers
        ? QStringLiteral("SELECT i.InvNo, i.InvSuppNo AS number, i.InvDateRecd, s.InvSName AS shown FROM Inventory i "
                         "INNER JOIN InvenSupp s ON i.InvSuppNo = s.InvSNo "
                         "WHERE i.InvItemNo = ? AND i.InvLaNo = ? AND i.InvSuppNo <> '' ORDER BY i.InvNo DESC")
        : QStringLiteral("SELECT i.InvNo, i.InvLocNo AS number, i.InvDateRecd, l.InvLDesc AS shown FROM Inventory i "
                         "INNER JOIN InvenLoc l ON i.InvLocNo = l.InvLNo "
                         "WHERE i.InvItemNo = ? AND i.InvLaNo = ? AND i.InvLocNo <> '' ORDER BY i.InvNo DESC");
    // The item is bound without trailing blanks, matching how the constructor stores it.
    const auto rows = conn.query(sql, {TrimTrailingBlanks(item), kReceiptMark});
    if (!rows)
        return ResultOf<QList<QuickPick>>::failure(QStringLiteral("The recent %1 could not be read.")
                                                       .arg(suppliers ? QStringLiteral("suppliers") : QStringLiteral("locations")),
                                                   conn.lastError());
    QList<QuickPick> picks;
    for (const db::Row r : *rows) {
        // The limit is checked before the duplicate test, so reading stops once five distinct
        // picks exist, even if more rows remain.
        if (picks.size() >= kPicks)
            break;
        const QString number = r.text(u"number");
        // Duplicates are compared without case, and the first row wins. For rows "S1", "s1", "S2"
        // the picks are "S1" and "S2", and "S1" shows the date of its highest-numbered receipt.
        bool known = false;
        for (const QuickPick& p : picks)
            known = known || p.number.compare(number, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        picks << QuickPick{number, FormatDateText(QStringLiteral("mm/dd/yyyy"), r.dateTime(u"InvDateRecd")) + u' ' + r.text(u"shown")};
    }
    return ResultOf<QList<QuickPick>>::success(picks);
}

const db::TableDef& ReceiptForm::table()
{
    return schema::requireTable(u"Inventory");
}

// fresh_ gets its four columns here so that row() is usable at once; open() refills it with values
// for a new receipt.
ReceiptForm::ReceiptForm(db::Connection& main, const QString& item, qint64 receipt)
    : main_(main), item_(TrimTrailingBlanks(item)), receipt_(receipt), draft_(table()),
      fresh_({kSupplier, kLocation, kQuantity, kDate})
{
}

void ReceiptForm::open(const QDate& today)
{
    // Short-circuit: with receipt_ 0 the draft is never opened. If opening fails, the form falls
    // back to a new receipt, and receipt_ is cleared so later saves cannot touch the old number.
    editing_ = receipt_ != 0 && draft_.open(main_, {item_, receipt_, kReceiptMark});
    if (!editing_) {
        receipt_ = 0;
        // Supplier, location and quantity start null; only the date has a value.
        fresh_ = MemoryRow({kSupplier, kLocation, kQuantity, kDate}, {QVariant(), QVariant(), QVariant(), today});
    }
}

RowSource& ReceiptForm::row()
{
    if (editing_)
        return draft_;
    return fresh_;
}

ReceiptForm::SaveOutcome ReceiptForm::save(const Listed& listed)
{
    const RowSource& r = row();
    const QString supplier = r.value(kSupplier).toString();
    const QString location = r.value(kLocation).toString();
    // An empty `listed` skips the list check, leaving only the blank test.
    if (supplier.trimmed().isEmpty() || (listed && !listed(Field::Supplier, supplier)))
        return {refusal(kMissingSupplier), Field::Supplier, false};
    if (location.trimmed().isEmpty() || (listed && !listed(Field::Location, location)))
        return {refusal(kMissingLocation), Field::Location, false};
    // A null or non-numeric value reads as 0 and is refused like an explicit 0.
    const int quantity = r.value(kQuantity).toInt();
    if (quantity == 0)
        return {refusal(kZero), Field::Quantity, false};
    const QDate received = dateOf(r.value(kDate));
    StockMovements stock(main_);
    // A supplier or location gone meanwhile (renamed or deleted on another workstation) is
    // missing: the screen stays open on its box.
    const auto outcome = [](const StockResult& written, bool close) -> SaveOutcome {
        if (!written.ok && written.message == kMissingSupplier)
            return {written, Field::Supplier, false};
        if (!written.ok && written.message == kMissingLocation)
            return {written, Field::Location, false};
        return {written, Field::None, close};
    };
    // Quantity is not sent on an edit, so a changed quantity in the row is not written.
    if (editing_) {
        // Only supplier, location and date; a failure keeps the screen open.
        const StockResult edited = stock.editReceipt(item_, receipt_, supplier, location, received);
        return outcome(edited, edited.ok);
    }
    // A new receipt closes the screen even when the write fails, unless the failure is a missing
    // supplier or location.
    return outcome(stock.receive({item_, supplier, location, quantity, received}), true);
}

} // namespace hv::inventory
