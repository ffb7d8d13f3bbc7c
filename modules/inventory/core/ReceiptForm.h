#pragma once
// What the receive screen decides, without windows: whether it records a new receipt of an item
// or edits an existing one, the row its fields show, the quick picks of recent suppliers and
// locations, and Save with its checks. Receipts are written only through the stock service.
#include "Result.h"
#include "RowDraft.h"
#include "RowSource.h"
#include "StockMovements.h"

#include <QDate>
#include <QList>
#include <functional>

namespace hv::inventory {

// A recent supplier or location of an item: its number, and what the pick shows: the date of
// its newest receipt of the item ("mm/dd/yyyy"), a blank, and its name or description.
struct QuickPick {
    QString number;
    QString text;
};

enum class PickKind { Suppliers, Locations };

// The five most recently used distinct suppliers (or locations) of the item's receipts that still
// exist, newest receipt first.
ResultOf<QList<QuickPick>> ReadQuickPicks(db::Connection& conn, const QString& item, PickKind kind);

class ReceiptForm {
public:
    // The field a refused check sends the user to.
    enum class Field { None, Supplier, Location, Quantity };
    struct SaveOutcome {
        StockResult result;           // ok: written
        Field focus = Field::None;
        bool close = false;           // the screen closes (also after a receipt that could not be added)
    };

    // `receipt` 0 records a new receipt of `item`; another number edits that receipt.
    ReceiptForm(db::Connection& main, const QString& item, qint64 receipt);

    // Reads the receipt to edit. A receipt that no longer exists (purged meanwhile) makes the form
    // record a new receipt instead. A new receipt starts on `today`.
    void open(const QDate& today);
    bool editing() const { return editing_; }
    // The receipt being edited; 0 when recording a new one.
    qint64 receipt() const { return editing_ ? receipt_ : 0; }
    const QString& item() const { return item_; }

    // The row the fields show and edit: supplier (InvSuppNo), location (InvLocNo), quantity
    // (InvOrigQty) and date received (InvDateRecd), described by the Inventory table.
    RowSource& row();
    static const db::TableDef& table();

    // Whether the screen's list of suppliers (Field::Supplier) or locations holds a number.
    using Listed = std::function<bool(Field, const QString&)>;
    // The checks (supplier, location, a quantity other than 0), then the receipt recorded or the
    // edit's supplier, location and date written. A supplier or location that `listed` does not
    // hold, or that no longer exists when it is written, counts as missing.
    SaveOutcome save(const Listed& listed = {});

private:
    db::Connection& main_;
    QString item_;
    qint64 receipt_;
    bool editing_ = false;
    RowDraft draft_;
    MemoryRow fresh_;
};

} // namespace hv::inventory
