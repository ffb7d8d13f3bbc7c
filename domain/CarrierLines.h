#pragma once
// Carrier lines (CarInfo), the learning of typed values into the four look-up tables, and the
// decisions of the predefined carrier information pick window (the pick and the inventory
// pull onto a new line). Numbering follows OrderLines.h; every stock change goes through
// hv::StockMovements inside the line command's own transaction:
//  - a new line and the pull onto it are one transaction (the pull is an inner level of it):
//    when the receipt is gone or no longer holds the quantity, or anything else fails, the
//    command rolls its transaction back and nothing is written;
//  - deleting a line that came from inventory gives its stock back (the reversal is an inner
//    level of the delete's transaction), then the remaining lines are renumbered, all in one
//    transaction; a refused reversal rolls the delete back.
// Every command, and the learning, runs alone or inside a caller's transaction (as an inner
// level that the caller commits). Nothing here shows anything: refused or failed commands
// answer their message.
#include "OrderLines.h"
#include "StockMovements.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>

namespace hv {

struct CarrierLineValues {
    std::optional<int> handQty;     // CFHandQty, 0 to 32767
    QString handType;               // CFHandType, 5 characters
    std::optional<int> pkgQty;      // CFPkgQty, 0 to 32767
    QString pkgType;                // CFPkgType, 5 characters
    std::optional<qint64> weight;   // CFWeight, the whole part; must fit 32 bits
    bool hazmat = false;            // CFHazmat
    QString desc;                   // CFDesc, 40 characters
    QString nmfc;                   // CFLTLNMFC, 10 characters
    QString ltlClass;               // CFLTLClass, 6 characters
};

// The inventory a line took: item (CFInvItemNo), receipt (CFInvNo), quantity (CFInvQty).
struct InventoryLink {
    QString item;
    qint64 receipt = 0;
    int quantity = 0;
    bool operator==(const InventoryLink&) const = default;
};

struct CarrierLine : CarrierLineValues {
    int subNo = 0;
    std::optional<InventoryLink> link;   // set when CFInvItemNo is not empty
};

struct CarrierTotals {
    qint64 handling = 0;
    qint64 packages = 0;
    qint64 weight = 0;
};

// A new line as the carrier line dialog saves it.
struct NewCarrierLine {
    CarrierLineValues values;
    // The quantity to take from one receipt onto the line (a pending pull).
    std::optional<InventoryLink> pull;
    // The inventory module's push rather than the carrier line dialog's pull: the stock service
    // also requires the bill to exist and not to be shipped, and refuses a receipt that no
    // longer holds the quantity with the push's own text.
    bool push = false;
    // Whether add() learns the typed values into the look-up tables after its commit. A caller
    // that runs add() inside a transaction of its own turns it off and learns after its commit.
    bool learnAfterwards = true;
    // Further description lines: each becomes a line of its own carrying only that description
    // and the hazardous mark.
    QStringList moreDescriptions;
};

// A look-up table of carrier line values; identifiers are the fixed descriptions below.
struct CarrierLookup {
    const char* table;
    const char* column;
    int width;

    static const CarrierLookup& types();          // LookCarType (LUCarType): handling and package types
    static const CarrierLookup& descriptions();   // LookCarDesc (LUCarDesc)
    static const CarrierLookup& nmfc();           // LookCarLTLNMFC (LUCarLTLNMFC)
    static const CarrierLookup& classes();        // LookCarLTLClass (LUCarLTLClass)
};

class CarrierLines {
public:
    explicit CarrierLines(db::Connection& main) : conn_(main) {}

    std::optional<std::vector<CarrierLine>> read(const QString& bill);
    std::optional<CarrierLine> line(const QString& bill, int subNo);
    static CarrierTotals totals(const std::vector<CarrierLine>& lines);
    int lastSubNo(const QString& bill);

    // Writes the new line (numbered after the last one), the pull onto it and its further
    // description lines in one transaction, then learns its typed values into the look-up
    // tables. Answers the last line written.
    LineResult add(const QString& bill, const NewCarrierLine& line);
    // Writes the values into an existing line; never its inventory link, never any stock.
    LineResult update(const QString& bill, int subNo, const CarrierLineValues& values);
    // Gives a linked line's stock back, deletes the line and renumbers the rest 1 to n.
    LineResult remove(const QString& bill, int subNo);
    LineResult moveUp(const QString& bill, int subNo);
    LineResult moveDown(const QString& bill, int subNo);

    // Learns the five values into their look-up tables, in the order handling type, package
    // type, description, NMFC number, class. Answers the values that were added.
    QStringList learnLookups(const CarrierLineValues& values);
    // Adds the typed text to the look-up table unless it is empty, or the table already holds it
    // without regard to letter case and trailing blanks. Trailing blanks are not stored. The
    // text is a bound value (an apostrophe is simply part of it). Its own transaction, or an
    // inner level of the caller's; a failure undoes only the learning and is passed over (the
    // value is then not offered; lastError() holds it). True when a row was added.
    bool learn(const CarrierLookup& lookup, const QString& text);
    // The same, telling a value already there (or empty, or too long) from a failed insert.
    enum class Learned { Added, NotNeeded, Failed };
    Learned learnValue(const CarrierLookup& lookup, const QString& text);

    const QString& lastError() const { return lastError_; }

private:
    db::Connection& conn_;
    QString lastError_;
};

// Look-up learning of many values in a row (an import run, the five values of a save): each
// look-up table is read once, at its first value, and its values are kept as a set; every value
// after that is looked up in the set and joins it when it is added. The answers are those of
// CarrierLines::learnValue for each value alone. The set holds what the learner read and added:
// keep a learner for one run only, and call forget() after rolling back a transaction in which
// it added values (the tables are then read again at their next value).
class LookupLearner {
public:
    explicit LookupLearner(db::Connection& conn) : conn_(conn) {}

    // As CarrierLines::learnValue: trailing blanks are not stored; a value the table holds without
    // regard to letter case (beyond ASCII too) and trailing blanks, an empty one or one wider
    // than the column is not needed; a failed insert undoes only itself (lastError() holds why).
    CarrierLines::Learned learn(const CarrierLookup& lookup, const QString& text);
    void forget() { known_.clear(); }
    const QString& lastError() const { return lastError_; }

    // The text as a look-up table stores it: without trailing blanks.
    static QString storedText(const QString& text);

private:
    db::Connection& conn_;
    QHash<QString, QSet<QString>> known_;   // per table: its values, trimmed and case-folded
    QString lastError_;
};

// ---- the pick window ------------------------------------------------------------------------

// A predefined carrier information record as the pick uses it.
struct PickRecord {
    QString number;          // CFPDNo
    int handQty = 0;         // CFPDHandQty
    QString handType;        // CFPDHandType
    int pkgQty = 0;          // CFPDPkgQty
    QString pkgType;         // CFPDPkgType
    int weight = 0;          // CFPDWeight: one handling unit
    bool hazmat = false;     // CFPDHazmat
    QString desc;            // CFPDDesc
    QString nmfc;            // CFPDLTLNMFC
    QString ltlClass;        // CFPDLTLClass
    QStringList moreDesc;    // CFPDDesc2 to CFPDDesc6 as stored
    int qtyPerPkg = 0;       // CFPDInvQtyPerPkg
};

// What a use of the pick window hands to the carrier line dialog.
struct PickUse {
    bool ok = false;
    QString message;            // when !ok
    bool focusQuantity = false; // when !ok: the message is about the inventory quantity
    // The dialog's fields (quantities, types, weight, hazardous mark, description, NMFC, class).
    CarrierLineValues values;
    // The pull; none clears a pull the dialog had pending.
    std::optional<InventoryLink> pull;
    // The further description lines ("Multiple Lines" when not empty).
    QStringList moreDescriptions;
};

class CarrierPick {
public:
    explicit CarrierPick(db::Connection& main) : conn_(main) {}

    // The columns the list can be sorted by (its shown columns).
    static QStringList sortFields();
    // The sort field as listed in sortFields() (matched without regard to case); "CFPDNo" for
    // any other text.
    static QString checkedSortField(const QString& field);
    // Every record, ordered by the sort field (then by number); nothing on failure.
    std::optional<db::Rows> list(const QString& sortField);
    // Whether there are any records (false also when it cannot be read).
    bool hasRecords();
    static PickRecord recordOf(const db::Row& row);
    std::optional<PickRecord> record(const QString& number);

    // The extended weight: handling units times the unit weight, refused when it does not fit.
    static StockResult extendedWeight(qint64 handlingUnits, int unitWeight) { return ExtendedWeight(handlingUnits, unitWeight); }
    // The further descriptions of a record: lines 2 to 6 without trailing blanks, empty ones left out.
    static QStringList moreDescriptions(const PickRecord& r);

    // The receipts of the item that hold the whole quantity, for the receipt chooser ("Pull From
    // Inventory"), in receipt order. ok == false with the message when the quantity is not above
    // 0 or no receipt holds it.
    struct Receipts {
        bool ok = false;
        QString message;
        bool focusQuantity = false;
        db::Rows rows;   // InvItemNo, InvRemQty, InvDateRecd, InvLocNo, InvSuppNo, InvNo
    };
    Receipts receiptsFor(const QString& item, qint64 quantity);

    // Use of the record (the "+" button): checks the inventory quantity and the chosen receipt
    // and makes what the dialog is filled with.
    PickUse use(const PickRecord& record, qint64 handlingUnits, qint64 inventoryQuantity, std::optional<qint64> receipt);

private:
    db::Connection& conn_;
};

} // namespace hv
