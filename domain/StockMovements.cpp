#include "StockMovements.h"
#include "Messages.h"

#include <QDebug>
#include <algorithm>
#include <limits>

namespace hv {

namespace {

// InvLaNo of a receipt row; every other value is the bill number of a usage row.
const QString kReceiptMark = QStringLiteral("*");

constexpr qint64 kMinQty = std::numeric_limits<qint32>::min();
constexpr qint64 kMaxQty = std::numeric_limits<qint32>::max();

bool fits32(qint64 v) { return v >= kMinQty && v <= kMaxQty; }

// The texts the users see.
const QString kDeleted = QStringLiteral("Inventory record \"%1\" has been deleted.");
const QString kNoLongerAvailable = QStringLiteral("The quantity specified is no longer available.");
const QString kExceeds = QStringLiteral("Quantity exceeds what is available.");
const QString kSpecifyQuantity = QStringLiteral("Please specify a quantity to pull from inventory.");
const QString kCouldNotAdd = QStringLiteral("Could not add new inventory record.");
const QString kMissingSupplier = QStringLiteral("Missing Supplier. A Supplier must be provided.");
const QString kMissingLocation = QStringLiteral("Missing Location. A Location must be provided.");
const QString kZero = QStringLiteral("Quantity cannot be zero.");
const QString kAlreadyLinked = QStringLiteral("Inventory can only be changed by deleting record and adding new.");
const QString kLineGone = QStringLiteral("Carrier line %1 of BOL \"%2\" no longer exists.");
const QString kBillGone = QStringLiteral("BOL \"%1\" no longer exists.");
const QString kShipped = QStringLiteral("BOL \"%1\" has already shipped.");
const QString kExists = QStringLiteral("\"%1\" already exists.");
const QString kReferenced = QStringLiteral("Delete Not Allowed. \"%1\" is referenced by \"%2\".");
const QString kEmptyNumber = QStringLiteral("The number cannot be empty.");
const QString kNoLongerThere = QStringLiteral("\"%1\" no longer exists.");
const QString kOutOfRange = QStringLiteral("The remaining quantity of item \"%1\" cannot become %2: quantities are whole numbers "
                                           "from -2147483648 to 2147483647.");
const QString kChangedMeanwhile = QStringLiteral("The stock of this carrier line was changed meanwhile. Please try again.");
const QString kStockFailed = QStringLiteral("The stock could not be changed: %1");
const QString kEditFailed = QStringLiteral("The inventory record could not be saved: %1");
const QString kRecalcFailed = QStringLiteral("The remaining quantities could not be recalculated: %1");
const QString kPurgeFailed = QStringLiteral("The purge could not be completed: %1");
const QString kRenameFailed = QStringLiteral("The number could not be changed: %1");
const QString kDeleteFailed = QStringLiteral("The record could not be deleted: %1");

// Key values are stored without trailing blanks (the database would otherwise tell "A" from "A ").
QString keyText(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

StockResult done(qint64 value = 0)
{
    StockResult r;
    r.ok = true;
    r.value = value;
    return r;
}

StockResult refused(const QString& message, const QString& detail = {})
{
    StockResult r;
    r.message = message;
    r.detail = detail;
    return r;
}

} // namespace

// The two tables that receipts refer to by number. Identifiers are fixed here, never taken
// from data.
struct StockMovements::Reference {
    QString table;        // InvenSupp, InvenLoc
    QString key;          // InvSNo, InvLNo
    QString inventory;    // InvSuppNo, InvLocNo
};

StockMovements::Reference StockMovements::supplierRef()
{
    return {QStringLiteral("InvenSupp"), QStringLiteral("InvSNo"), QStringLiteral("InvSuppNo")};
}

StockMovements::Reference StockMovements::locationRef()
{
    return {QStringLiteral("InvenLoc"), QStringLiteral("InvLNo"), QStringLiteral("InvLocNo")};
}

StockResult StockMovements::failed(const QString& text) const
{
    const QString error = conn_.lastError();
    return refused(text.contains(QStringLiteral("%1")) ? text.arg(error) : text, error);
}

std::optional<QString> StockMovements::holdReference(const Reference& ref, const QString& number, const QString& missing,
                                                    StockResult* refusal)
{
    // Inside the movement's transaction: the row is held until it ends, so that a rename or a
    // delete of it on another workstation waits for the receipt that names it (and a receipt
    // waits for a rename or delete under way, then finds the number gone).
    const auto rows = conn_.query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(ref.key, ref.table)
                                      + conn_.dialect().lockRowsSql(),
                                  {number});
    if (!rows) {
        *refusal = failed(kStockFailed);
        return std::nullopt;
    }
    if (rows->empty()) {
        *refusal = refused(missing);
        return std::nullopt;
    }
    return rows->first().text(ref.key);
}

std::optional<std::pair<QString, QString>> StockMovements::holdReceiptReferences(const QString& supplier,
                                                                                const QString& location,
                                                                                StockResult* refusal)
{
    const auto supplierNo = holdReference(supplierRef(), supplier, kMissingSupplier, refusal);
    if (!supplierNo)
        return std::nullopt;
    const auto locationNo = holdReference(locationRef(), location, kMissingLocation, refusal);
    if (!locationNo)
        return std::nullopt;
    return std::make_pair(*supplierNo, *locationNo);
}

StockResult StockMovements::run(const QString& failText, const std::function<StockResult()>& body)
{
    // Its own transaction, or an inner level of the caller's.
    db::Transaction t(conn_);
    if (!t.ok())
        return failed(failText);
    StockResult r = body();
    if (!r.ok) {
        // Nothing of a failed movement stays; the caller's own work is the caller's.
        t.rollback();
        return r;
    }
    if (!t.commit())
        return failed(failText);
    return r;
}

std::optional<StockResult> StockMovements::addToItemTotal(const QString& item, qint64 delta, bool* found,
                                                          const QString& failText)
{
    if (conn_.exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = COALESCE(CFPDInvRemQty, 0) + ? WHERE CFPDNo = ?"),
                   {delta, item})) {
        if (found)
            *found = conn_.rowsAffected() > 0;
        return std::nullopt;
    }
    // Tell a total that would leave the 32-bit range from any other failure.
    const StockResult failure = failed(failText.isEmpty() ? kStockFailed : failText);
    const QVariant now = conn_.scalar(QStringLiteral("SELECT COALESCE(CFPDInvRemQty, 0) FROM CarInfoPD WHERE CFPDNo = ?"), {item});
    if (now.isValid() && !now.isNull()) {
        const qint64 wanted = now.toLongLong() + delta;
        if (!fits32(wanted))
            return refused(kOutOfRange.arg(item).arg(wanted), failure.detail);
    }
    return failure;
}

std::optional<StockResult> StockMovements::addToUsage(const QString& item, qint64 receipt, const QString& bill, qint64 quantity)
{
    const QString raise = QStringLiteral("UPDATE Inventory SET InvBOLQty = COALESCE(InvBOLQty, 0) + ? "
                                         "WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?");
    const QVariantList params{quantity, item, receipt, bill};
    if (!conn_.exec(raise, params))
        return failed(kStockFailed);
    if (conn_.rowsAffected() == 1)
        return std::nullopt;
    if (conn_.exec(QStringLiteral("INSERT INTO Inventory (InvItemNo, InvNo, InvLaNo, InvBOLQty) VALUES (?, ?, ?, ?)"),
                   {item, receipt, bill, quantity}))
        return std::nullopt;
    // Another workstation made the row first (its insert won the key): raise that one.
    const StockResult failure = failed(kStockFailed);
    if (conn_.exec(raise, params) && conn_.rowsAffected() == 1)
        return std::nullopt;
    return failure;
}

// ---- Receipts ----------------------------------------------------------------------------

StockResult StockMovements::receive(const ReceiptInput& input)
{
    const QString item = keyText(input.item);
    const QString supplier = keyText(input.supplier);
    const QString location = keyText(input.location);
    if (supplier.trimmed().isEmpty())
        return refused(kMissingSupplier);
    if (location.trimmed().isEmpty())
        return refused(kMissingLocation);
    if (input.quantity == 0)
        return refused(kZero);
    if (!input.received.isValid())
        return refused(kCouldNotAdd, QStringLiteral("The date received is missing."));
    return run(kCouldNotAdd, [&]() -> StockResult {
        // The supplier and location must exist, as their rows spell them.
        StockResult refusal;
        const auto refs = holdReceiptReferences(supplier, location, &refusal);
        if (!refs)
            return refusal;
        const auto& [supplierNo, locationNo] = *refs;
        // The item's row next: changing it holds every other receipt of the same item back until
        // this transaction ends, so the number taken below is taken once.
        bool found = false;
        if (auto f = addToItemTotal(item, input.quantity, &found, kCouldNotAdd))
            return *f;
        if (!found)
            return refused(kCouldNotAdd, QStringLiteral("The item \"%1\" does not exist.").arg(item));
        // The item number as the item row spells it.
        const QString stored = conn_.scalar(QStringLiteral("SELECT CFPDNo FROM CarInfoPD WHERE CFPDNo = ?"), {item}).toString();
        const QString itemNo = stored.isEmpty() ? item : stored;
        // Above every number the item has used: its receipts and usage rows, and the links of
        // carrier lines whose receipt was purged.
        const auto used = conn_.query(QStringLiteral("SELECT MAX(InvNo) AS n FROM Inventory WHERE InvItemNo = ? "
                                                     "UNION ALL SELECT MAX(CFInvNo) AS n FROM CarInfo WHERE CFInvItemNo = ?"),
                                      {itemNo, itemNo});
        if (!used)
            return refused(kCouldNotAdd, conn_.lastError());
        qint64 highest = 0;
        for (const db::Row r : *used)
            highest = std::max(highest, r.int64(u"n", 0));
        const qint64 number = highest + 1;
        if (!conn_.exec(QStringLiteral("INSERT INTO Inventory (InvItemNo, InvNo, InvLaNo, InvSuppNo, InvLocNo, InvOrigQty, "
                                       "InvRemQty, InvDateRecd) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {itemNo, number, kReceiptMark, supplierNo, locationNo, input.quantity, input.quantity, input.received}))
            return refused(kCouldNotAdd, conn_.lastError());
        return done(number);
    });
}

StockResult StockMovements::editReceipt(const QString& itemIn, qint64 receipt, const QString& supplierIn,
                                        const QString& locationIn, const QDate& received)
{
    const QString item = keyText(itemIn);
    const QString supplier = keyText(supplierIn);
    const QString location = keyText(locationIn);
    if (supplier.trimmed().isEmpty())
        return refused(kMissingSupplier);
    if (location.trimmed().isEmpty())
        return refused(kMissingLocation);
    return run(kEditFailed, [&]() -> StockResult {
        StockResult refusal;
        const auto refs = holdReceiptReferences(supplier, location, &refusal);
        if (!refs)
            return refusal;
        const auto& [supplierNo, locationNo] = *refs;
        if (!conn_.exec(QStringLiteral("UPDATE Inventory SET InvSuppNo = ?, InvLocNo = ?, InvDateRecd = ? "
                                       "WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"),
                        {supplierNo, locationNo, received.isValid() ? QVariant(received) : QVariant(QMetaType(QMetaType::QDate)),
                         item, receipt, kReceiptMark}))
            return failed(kEditFailed);
        if (conn_.rowsAffected() != 1)
            return refused(kDeleted.arg(receipt));
        return done(receipt);
    });
}

// ---- Pull, push and reversal ------------------------------------------------------------

StockResult StockMovements::pull(const CarrierLineRef& line, const QString& item, qint64 receipt, int quantity)
{
    return take(Take::Pull, line, item, receipt, quantity);
}

StockResult StockMovements::push(const CarrierLineRef& line, const QString& item, qint64 receipt, int quantity)
{
    return take(Take::Push, line, item, receipt, quantity);
}

StockResult StockMovements::pushTarget(const QString& billIn)
{
    const QString bill = keyText(billIn);
    // Inside a transaction (the push) the bill's row is held until the end, so that it cannot
    // ship or go before the push is committed.
    const QString lock = conn_.transactionDepth() > 0 ? conn_.dialect().lockRowsSql() : QString();
    const auto bills = conn_.query(QStringLiteral("SELECT LaShipped FROM Lading WHERE LaNo = ?") + lock, {bill});
    if (!bills)
        return failed(kStockFailed);
    if (bills->empty())
        return refused(kBillGone.arg(bill));
    if (bills->first().flag(u"LaShipped"))
        return refused(kShipped.arg(bill));
    return done();
}

StockResult StockMovements::take(Take kind, const CarrierLineRef& lineRef, const QString& itemIn, qint64 receipt, int quantity)
{
    const QString item = keyText(itemIn);
    const QString bill = keyText(lineRef.bill);
    if (quantity <= 0)
        return refused(kSpecifyQuantity);
    if (bill.isEmpty() || bill == kReceiptMark)
        return refused(kLineGone.arg(lineRef.line).arg(bill));
    return run(kStockFailed, [&]() -> StockResult {
        if (kind == Take::Push) {
            if (StockResult target = pushTarget(bill); !target)
                return target;
        }
        // 1. The line takes the link, once: a line that already holds inventory keeps it.
        if (!conn_.exec(QStringLiteral("UPDATE CarInfo SET CFInvItemNo = ?, CFInvNo = ?, CFInvQty = ? "
                                       "WHERE CFLaNo = ? AND CFSubNo = ? AND COALESCE(CFInvItemNo, '') = ''"),
                        {item, receipt, quantity, bill, lineRef.line}))
            return failed(kStockFailed);
        if (conn_.rowsAffected() != 1) {
            const QVariant lines = conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = ?"),
                                                {bill, lineRef.line});
            return refused(lines.toLongLong() > 0 ? kAlreadyLinked : kLineGone.arg(lineRef.line).arg(bill));
        }
        // 2. The bill's usage row of the receipt grows, or is made.
        if (auto f = addToUsage(item, receipt, bill, quantity))
            return *f;
        // 3. The receipt, only while it still holds the whole quantity.
        if (!conn_.exec(QStringLiteral("UPDATE Inventory SET InvRemQty = COALESCE(InvRemQty, 0) - ? "
                                       "WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ? AND COALESCE(InvRemQty, 0) >= ?"),
                        {quantity, item, receipt, kReceiptMark, quantity}))
            return failed(kStockFailed);
        if (conn_.rowsAffected() != 1) {
            const auto rows = conn_.query(QStringLiteral("SELECT InvRemQty FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"),
                                          {item, receipt, kReceiptMark});
            if (!rows)
                return failed(kStockFailed);
            if (rows->empty())
                return refused(kDeleted.arg(receipt));
            return refused(kind == Take::Pull ? kNoLongerAvailable : kExceeds);
        }
        // 4. The item total; not guarded, it may go below 0.
        if (auto f = addToItemTotal(item, -qint64(quantity)))
            return *f;
        return done(quantity);
    });
}

StockResult StockMovements::reverse(const CarrierLineRef& lineRef)
{
    const QString bill = keyText(lineRef.bill);
    return run(kStockFailed, [&]() -> StockResult {
        const auto lines = conn_.query(QStringLiteral("SELECT CFInvItemNo, CFInvNo, CFInvQty FROM CarInfo WHERE CFLaNo = ? AND CFSubNo = ?"),
                                       {bill, lineRef.line});
        if (!lines)
            return failed(kStockFailed);
        if (lines->empty())
            return done(0);
        const db::Row l = lines->first();
        const QString linkedItem = l.text(u"CFInvItemNo");
        const QString item = keyText(linkedItem);
        if (item.trimmed().isEmpty())
            return done(0);
        const qint64 receipt = l.int64(u"CFInvNo", 0);
        const qint64 quantity = l.int64(u"CFInvQty", 0);
        // 1. The line gives up its link, so that it can never give its stock back twice. When the
        //    link changed since it was read, another workstation has reversed the line already.
        if (!conn_.exec(QStringLiteral("UPDATE CarInfo SET CFInvItemNo = NULL, CFInvNo = NULL, CFInvQty = NULL "
                                       "WHERE CFLaNo = ? AND CFSubNo = ? AND CFInvItemNo = ? AND COALESCE(CFInvNo, 0) = ? "
                                       "AND COALESCE(CFInvQty, 0) = ?"),
                        {bill, lineRef.line, linkedItem, receipt, quantity}))
            return failed(kStockFailed);
        if (conn_.rowsAffected() != 1 || quantity <= 0)
            return done(0);
        // 2. The bill's usage row gives back the line's quantity, or what it holds when that is less.
        const QString lower = QStringLiteral("UPDATE Inventory SET InvBOLQty = COALESCE(InvBOLQty, 0) - ? "
                                             "WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ? AND COALESCE(InvBOLQty, 0) >= ?");
        qint64 back = quantity;
        if (!conn_.exec(lower, {quantity, item, receipt, bill, quantity}))
            return failed(kStockFailed);
        if (conn_.rowsAffected() != 1) {
            const auto usage = conn_.query(QStringLiteral("SELECT COALESCE(InvBOLQty, 0) AS q FROM Inventory "
                                                          "WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"),
                                           {item, receipt, bill});
            if (!usage)
                return failed(kStockFailed);
            back = usage->empty() ? 0 : usage->first().int64(u"q", 0);
            if (back <= 0)
                return done(0);   // no usage row (a copied line, a purged receipt): nothing to give back
            if (!conn_.exec(lower, {back, item, receipt, bill, back}))
                return failed(kStockFailed);
            if (conn_.rowsAffected() != 1)
                return refused(kChangedMeanwhile);
        }
        if (!conn_.exec(QStringLiteral("DELETE FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ? AND COALESCE(InvBOLQty, 0) = 0"),
                        {item, receipt, bill}))
            return failed(kStockFailed);
        // 3. The receipt; without it nothing goes back to the item either.
        if (!conn_.exec(QStringLiteral("UPDATE Inventory SET InvRemQty = COALESCE(InvRemQty, 0) + ? WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ?"),
                        {back, item, receipt, kReceiptMark}))
            return failed(kStockFailed);
        if (conn_.rowsAffected() != 1)
            return done(0);
        // 4. The item total.
        if (auto f = addToItemTotal(item, back))
            return *f;
        return done(back);
    });
}

// ---- Recalculation and purge -------------------------------------------------------------

StockResult StockMovements::recalculate()
{
    return run(kRecalcFailed, [&]() -> StockResult {
        // The receipts first, then the items, before anything is summed: a movement that another
        // workstation has not committed yet holds its receipt (a pull, a push, a reversal) or its
        // item (a receipt) until it ends, and is waited for here, so that the sums below see it
        // whole or not at all. Receipts before items is the order in which the movements take them.
        const QString lock = conn_.dialect().lockRowsSql();
        if (!conn_.query(QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT InvItemNo FROM Inventory WHERE InvLaNo = ? "
                                        "ORDER BY InvItemNo, InvNo")
                             + lock + QStringLiteral(") AS receipts"),
                         {kReceiptMark})
            || !conn_.query(QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT CFPDNo FROM CarInfoPD ORDER BY CFPDNo") + lock
                            + QStringLiteral(") AS items")))
            return failed(kRecalcFailed);
        if (conn_.exec(QStringLiteral("UPDATE CarInfoPD SET CFPDInvRemQty = COALESCE((SELECT SUM(Inventory.InvRemQty) FROM Inventory "
                                      "WHERE Inventory.InvItemNo = CarInfoPD.CFPDNo AND Inventory.InvLaNo = ?), 0)"),
                       {kReceiptMark}))
            return done(conn_.rowsAffected());
        const StockResult failure = failed(kRecalcFailed);
        // Name an item whose sum does not fit, when that is the reason.
        if (const auto sums = conn_.query(QStringLiteral("SELECT InvItemNo, SUM(InvRemQty) AS q FROM Inventory WHERE InvLaNo = ? "
                                                         "GROUP BY InvItemNo ORDER BY InvItemNo"),
                                          {kReceiptMark}))
            for (const db::Row r : *sums)
                if (!fits32(r.int64(u"q")))
                    return refused(kOutOfRange.arg(r.text(u"InvItemNo")).arg(r.int64(u"q")), failure.detail);
        return failure;
    });
}

StockResult StockMovements::countPurgeable(const QDate& receivedBefore)
{
    const auto n = conn_.query(QStringLiteral("SELECT COUNT(*) AS n FROM Inventory WHERE InvLaNo = ? AND InvRemQty = 0 AND InvDateRecd < ?"),
                               {kReceiptMark, receivedBefore});
    if (!n)
        return failed(kPurgeFailed);
    return done(n->empty() ? 0 : n->first().int64(u"n"));
}

StockResult StockMovements::purge(const QDate& receivedBefore)
{
    if (!receivedBefore.isValid())
        return refused(kPurgeFailed.arg(QStringLiteral("no date was given.")));
    return run(kPurgeFailed, [&]() -> StockResult {
        const auto receipts = conn_.query(QStringLiteral("SELECT InvItemNo, InvNo FROM Inventory WHERE InvLaNo = ? AND InvRemQty = 0 "
                                                         "AND InvDateRecd < ? ORDER BY InvItemNo, InvNo"),
                                          {kReceiptMark, receivedBefore});
        if (!receipts)
            return failed(kPurgeFailed);
        qint64 purged = 0;
        for (const db::Row r : *receipts) {
            const QVariant item = r.value(u"InvItemNo");
            const qint64 number = r.int64(u"InvNo");
            // The receipt only when it is still exhausted (a reversal may have given it stock).
            if (!conn_.exec(QStringLiteral("DELETE FROM Inventory WHERE InvItemNo = ? AND InvNo = ? AND InvLaNo = ? AND InvRemQty = 0 "
                                           "AND InvDateRecd < ?"),
                            {item, number, kReceiptMark, receivedBefore}))
                return failed(kPurgeFailed);
            if (conn_.rowsAffected() != 1)
                continue;
            // Its usage rows with it.
            if (!conn_.exec(QStringLiteral("DELETE FROM Inventory WHERE InvItemNo = ? AND InvNo = ?"), {item, number}))
                return failed(kPurgeFailed);
            ++purged;
        }
        return done(purged);
    });
}

// ---- Number changes and deletes ----------------------------------------------------------

StockResult StockMovements::renameItem(const QString& fromIn, const QString& toIn)
{
    const QString from = keyText(fromIn);
    const QString to = keyText(toIn);
    if (to.trimmed().isEmpty())
        return refused(kEmptyNumber);
    if (from == to)
        return done(0);
    return run(kRenameFailed, [&]() -> StockResult {
        const auto own = conn_.query(QStringLiteral("SELECT CFPDNo FROM CarInfoPD WHERE CFPDNo = ?"), {from});
        const auto taken = conn_.query(QStringLiteral("SELECT CFPDNo FROM CarInfoPD WHERE CFPDNo = ?"), {to});
        if (!own || !taken)
            return failed(kRenameFailed);
        if (own->empty())
            return refused(kNoLongerThere.arg(from));
        const QString stored = own->first().text(u"CFPDNo");
        // A number that differs only in letter case names the same row, which may be renamed.
        if (!taken->empty() && taken->first().text(u"CFPDNo") != stored)
            return refused(kExists.arg(to));
        if (!conn_.exec(QStringLiteral("UPDATE CarInfoPD SET CFPDNo = ? WHERE CFPDNo = ?"), {to, stored}))
            return failed(kRenameFailed);
        if (!conn_.exec(QStringLiteral("UPDATE Inventory SET InvItemNo = ? WHERE InvItemNo = ?"), {to, stored}))
            return failed(kRenameFailed);
        const qint64 renamed = conn_.rowsAffected();
        // Carrier lines follow, so that deleting one later still gives its stock back.
        if (!conn_.exec(QStringLiteral("UPDATE CarInfo SET CFInvItemNo = ? WHERE CFInvItemNo = ?"), {to, stored}))
            return failed(kRenameFailed);
        return done(renamed);
    });
}

StockResult StockMovements::deleteItem(const QString& itemIn)
{
    const QString item = keyText(itemIn);
    return run(kDeleteFailed, [&]() -> StockResult {
        if (!conn_.exec(QStringLiteral("DELETE FROM Inventory WHERE InvItemNo = ?"), {item}))
            return failed(kDeleteFailed);
        const qint64 rows = conn_.rowsAffected();
        if (!conn_.exec(QStringLiteral("DELETE FROM CarInfoPD WHERE CFPDNo = ?"), {item}))
            return failed(kDeleteFailed);
        return done(rows);
    });
}

StockResult StockMovements::renameSupplier(const QString& from, const QString& to)
{
    return renameReference(supplierRef(), from, to);
}

StockResult StockMovements::renameLocation(const QString& from, const QString& to)
{
    return renameReference(locationRef(), from, to);
}

StockResult StockMovements::deleteSupplier(const QString& supplier)
{
    return deleteReference(supplierRef(), supplier);
}

StockResult StockMovements::deleteLocation(const QString& location)
{
    return deleteReference(locationRef(), location);
}

StockResult StockMovements::renameReference(const Reference& ref, const QString& fromIn, const QString& toIn)
{
    const QString from = keyText(fromIn);
    const QString to = keyText(toIn);
    if (to.trimmed().isEmpty())
        return refused(kEmptyNumber);
    if (from == to)
        return done(0);
    // Identifiers below come from the fixed Reference values only.
    const QString find = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(ref.key, ref.table);
    return run(kRenameFailed, [&]() -> StockResult {
        // The row is held first: a receipt naming it on another workstation is waited for, and
        // then renamed with the others.
        const auto own = conn_.query(find + conn_.dialect().lockRowsSql(), {from});
        const auto taken = conn_.query(find, {to});
        if (!own || !taken)
            return failed(kRenameFailed);
        if (own->empty())
            return refused(kNoLongerThere.arg(from));
        const QString stored = own->first().text(ref.key);
        if (!taken->empty() && taken->first().text(ref.key) != stored)
            return refused(kExists.arg(to));
        if (!conn_.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(ref.table, ref.key), {to, stored}))
            return failed(kRenameFailed);
        if (!conn_.exec(QStringLiteral("UPDATE Inventory SET %1 = ? WHERE %1 = ?").arg(ref.inventory), {to, stored}))
            return failed(kRenameFailed);
        return done(conn_.rowsAffected());
    });
}

StockResult StockMovements::deleteReference(const Reference& ref, const QString& numberIn)
{
    const QString number = keyText(numberIn);
    return run(kDeleteFailed, [&]() -> StockResult {
        // The row is held before its references are counted: a receipt naming it that another
        // workstation has not committed yet is waited for, and then refuses the delete.
        if (!conn_.query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(ref.key, ref.table) + conn_.dialect().lockRowsSql(),
                         {number}))
            return failed(kDeleteFailed);
        const auto users = conn_.query(QStringLiteral("SELECT InvItemNo FROM Inventory WHERE %1 = ? ORDER BY InvItemNo, InvNo, InvLaNo")
                                           .arg(ref.inventory),
                                       {number});
        if (!users)
            return failed(kDeleteFailed);
        if (!users->empty())
            return refused(kReferenced.arg(number, users->first().text(u"InvItemNo")));
        if (!conn_.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(ref.table, ref.key), {number}))
            return failed(kDeleteFailed);
        return done(conn_.rowsAffected());
    });
}

// ---- Quantities of a carrier line ------------------------------------------------------------

StockResult ExtendedWeight(qint64 handlingUnits, qint64 unitWeight)
{
    qint64 weight = 0;
    if (__builtin_mul_overflow(handlingUnits, unitWeight, &weight) || !fits32(weight))
        return refused(QStringLiteral("The extended weight of %1 units of %2 is too large.").arg(handlingUnits).arg(unitWeight));
    return done(weight);
}

int PackagesForQuantity(int quantity, int perPackage, int otherwise)
{
    if (perPackage <= 0 || quantity <= 0)
        return otherwise;
    return static_cast<int>((qint64(quantity) + perPackage - 1) / perPackage);
}

bool ShowStockResult(const StockResult& r)
{
    if (!r.ok) {
        if (!r.detail.isEmpty())
            qWarning().noquote() << "Stock movement refused:" << r.message << "-" << r.detail;
        showError(r.message);
    }
    return r.ok;
}

} // namespace hv
