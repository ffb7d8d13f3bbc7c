#pragma once
// Every change of stock, in one place: receipts, pulls and pushes onto carrier lines, the
// reversal when such a line goes, recalculation, purge, and the number changes and deletes of
// items, suppliers and locations. No other code writes Inventory rows, an item's remaining
// quantity (CarInfoPD.CFPDInvRemQty) or a carrier line's inventory link (CFInvItemNo, CFInvNo,
// CFInvQty). docs/inventory.md states the rules and the invariants these calls keep.
//
// Transactions. Each call is one transaction. When the connection has no transaction open, the
// call begins and commits its own. When the caller already has one open (a dialog that inserts a
// carrier line and pulls onto it, a screen that deletes a line after reversing it, a push of
// stock, an imported bill), the call runs as an inner level of it (a savepoint) and leaves the
// commit to the caller. A failed call undoes its own changes only: the caller's transaction
// stays open with the caller's work in it, and the caller decides; a caller that must not keep
// its own work without the movement rolls itself back.
//
// Messages. No call shows anything: a refused or failed call answers ok == false and the text
// to show in `message` (ShowStockResult shows it through hv::showError). Every change of the
// failed call is rolled back.
#include "Result.h"
#include "db/Connection.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace hv {

// ok, the text for the user when !ok (`message`, empty on success), the database's own text of
// the failure behind it when there was one (`detail`, for logs), and the call's value. A result
// that no call has answered yet is not ok.
struct StockResult : Result {
    StockResult() { ok = false; }
    // receive: the new receipt number; pull, push: the quantity taken; reverse: the quantity
    // given back (0 when there was nothing to give back); recalculate: the items set;
    // countPurgeable, purge: the receipts; renames: the Inventory rows renamed; deleteItem: the
    // Inventory rows deleted.
    qint64 value = 0;
};

// A carrier line: its bill (CFLaNo) and line number (CFSubNo).
struct CarrierLineRef {
    QString bill;
    int line = 0;
};

struct ReceiptInput {
    QString item;        // CFPDNo of the item
    QString supplier;    // InvSNo
    QString location;    // InvLNo
    int quantity = 0;    // any whole number but 0; a negative receipt lowers the stock
    QDate received;
};

class StockMovements {
public:
    explicit StockMovements(db::Connection& conn) : conn_(conn) {}

    // A new receipt of an item, numbered above every receipt number the item has used (its
    // Inventory rows and the links of carrier lines), so that a number is never given twice
    // while anything still refers to it. Raises the item's remaining quantity by the quantity.
    StockResult receive(const ReceiptInput& input);
    // Changes the supplier, location and date of a receipt; never its quantities.
    // Both refuse a supplier or location that does not exist as if none were given ("Missing
    // Supplier. ...", "Missing Location. ..."), and hold its row until they end, so that a rename
    // or delete of it on another workstation waits for them (a delete is then refused).
    StockResult editReceipt(const QString& item, qint64 receipt, const QString& supplier, const QString& location,
                            const QDate& received);

    // Takes `quantity` (> 0) from one receipt onto an existing carrier line that has no inventory
    // link yet: the line gets the link, the bill's usage row of the receipt grows (made when
    // missing), the receipt's remaining quantity falls (only while it still holds the quantity)
    // and so does the item's. pull is the main program's carrier line save; push is the
    // inventory module's push, which also requires the bill to exist and not to be shipped.
    StockResult pull(const CarrierLineRef& line, const QString& item, qint64 receipt, int quantity);
    StockResult push(const CarrierLineRef& line, const QString& item, qint64 receipt, int quantity);
    // Whether stock may be pushed onto the bill: refused with 'BOL "<bill>" no longer exists.' or
    // 'BOL "<bill>" has already shipped.'. Only reads; push checks the same as it writes, and
    // inside a transaction holds the bill's row until it ends.
    StockResult pushTarget(const QString& bill);
    // Before a carrier line with an inventory link is deleted: the line gives up its link and
    // the stock goes back to the receipt and the item, but only against the bill's usage row of
    // that receipt and at most what that row holds (a copied line or one whose receipt was
    // purged gives nothing back). A usage row brought to 0 is deleted. A line without a link,
    // or a missing line, changes nothing.
    StockResult reverse(const CarrierLineRef& line);

    // Every item's remaining quantity becomes the sum of its receipts' remaining quantities.
    StockResult recalculate();
    // The receipts a purge with this cut-off would delete.
    StockResult countPurgeable(const QDate& receivedBefore);
    // Deletes every receipt with nothing remaining received before the day `receivedBefore`,
    // with its usage rows. Item totals do not change.
    StockResult purge(const QDate& receivedBefore);

    // Renames an item: its CarInfoPD row, its Inventory rows and the links of carrier lines
    // that name it, in one transaction. This renames the item's own row too, so it is not a
    // RowDraft cascade: rename first, then follow the row (RowDraft::setKeyValues, reload).
    StockResult renameItem(const QString& from, const QString& to);
    // Deletes an item and all its Inventory rows. Carrier lines keep their links.
    StockResult deleteItem(const QString& item);
    // Rename a supplier or location row together with the receipts that name it.
    StockResult renameSupplier(const QString& from, const QString& to);
    StockResult renameLocation(const QString& from, const QString& to);
    // Delete a supplier or location; refused while any Inventory row names it.
    StockResult deleteSupplier(const QString& supplier);
    StockResult deleteLocation(const QString& location);

private:
    enum class Take { Pull, Push };
    struct Reference;
    static Reference supplierRef();
    static Reference locationRef();
    // Holds the supplier or location row `number` names until the transaction ends; its number as
    // the row spells it, or nothing with `refusal` set (`missing` when there is no such row).
    std::optional<QString> holdReference(const Reference& ref, const QString& number, const QString& missing,
                                         StockResult* refusal);
    // The receipt's supplier and location numbers as their rows spell them, both rows held (see
    // holdReference); nothing when either is missing or the read failed, with `refusal` set.
    std::optional<std::pair<QString, QString>> holdReceiptReferences(const QString& supplier, const QString& location,
                                                                     StockResult* refusal);
    StockResult take(Take kind, const CarrierLineRef& line, const QString& item, qint64 receipt, int quantity);
    StockResult renameReference(const Reference& ref, const QString& from, const QString& to);
    StockResult deleteReference(const Reference& ref, const QString& number);
    // Runs `body` as the call's transaction (see above).
    StockResult run(const QString& failText, const std::function<StockResult()>& body);
    // Adds `delta` to an item's remaining quantity (an empty value counts as 0). Nothing on
    // success; `found` tells whether the item exists. A total that would leave the 32-bit range
    // is refused with its own message, any other failure with `failText`.
    std::optional<StockResult> addToItemTotal(const QString& item, qint64 delta, bool* found = nullptr,
                                              const QString& failText = {});
    std::optional<StockResult> addToUsage(const QString& item, qint64 receipt, const QString& bill, qint64 quantity);
    // A failure described by `text` (its "%1" takes the connection's last error).
    StockResult failed(const QString& text) const;

    db::Connection& conn_;
};

// Handling units times the weight of one unit, computed in 64 bits; refused with a message
// when the product does not fit a 32-bit weight.
StockResult ExtendedWeight(qint64 handlingUnits, qint64 unitWeight);
// The package count of a quantity taken from inventory: the quantity divided by the units per
// package, rounded up; `otherwise` when the item has no units per package.
int PackagesForQuantity(int quantity, int perPackage, int otherwise);
// Shows the message of a refused or failed call as an error; answers r.ok.
bool ShowStockResult(const StockResult& r);

} // namespace hv
