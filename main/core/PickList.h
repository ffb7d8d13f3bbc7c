#pragma once
// "Create Inventory Pick List": for the open bill, one row per carrier line that was pulled from
// inventory, with its receipt's location and supplier, so that the warehouse can pick the goods.
// The rows go into a work table of their own ("WorkRpt" + time stamp, described below and
// created through the dialect), written in one transaction, and the report runner shows them
// with the template "InvPickList" and drops the table afterwards. Everything here runs without a
// window; LabelCommands.h holds the window side.
#include "BolPrint.h"
#include "PalletLabels.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace hv::mainprog {

inline constexpr const char* kPickListLink = "InvPickList";
inline constexpr const char* kPickListTitle = "Inventory Pick List";
inline constexpr const char* kPickListDataSet = "InvPickList";

// The pick-list work table: RCtr (identity, key), the bill's header columns, the carrier line's
// columns, the inventory link, the receipt's location and supplier, and the copyright line.
// Its name here is "WorkRpt"; each run creates it as "WorkRpt" + time stamp.
const db::TableDef& PickListTableDef();

// Whole packages' worth: the pulled quantity divided by the line's packages, rounded up
// (10 in 4 packages: 3). Nothing when either is 0 or less.
std::optional<qint64> QtyPerPackage(qint64 invQty, qint64 pkgQty);

struct PickListLine {
    qint64 handQty = 0;
    QString handType;
    qint64 pkgQty = 0;
    QString pkgType;
    qint64 weight = 0;
    std::optional<bool> hazmat;
    QString desc;
    QString invItemNo;              // empty: the line was entered by hand
    std::optional<qint64> invNo;    // the receipt
    qint64 invQty = 0;
};

// The stored bill as the pick list prints it (the command saves the bill first).
struct PickListBill {
    QString laNo;
    QDateTime laDate;
    QString orNo, orSID;
    std::optional<BolAddress> origin;
    QString coNo, coCID;
    std::optional<BolAddress> consignee;
    QString caNo, caName, caTrailer, caSealNos;
    QString spclInst, orHazmatStmt;
    std::vector<PickListLine> lines;   // in line-number order
};

std::optional<PickListBill> ReadPickListBill(db::Connection& conn, const QString& laNo, QString* error = nullptr);

// A receipt's location and supplier (from the receipt row, InvLaNo "*", with the descriptions of
// its location and supplier rows when they exist).
struct PickListReceipt {
    QString locNo, locDesc, suppNo, suppName;
};
// Nothing when the receipt does not exist; `ok` goes false (and `error` is set) on a database error.
std::optional<PickListReceipt> LookUpPickListReceipt(db::Connection& conn, const QString& itemNo, qint64 invNo,
                                                     bool* ok, QString* error = nullptr);

// One row of the pick-list table: every column but RCtr, by name. A name PickListTableDef()
// lacks throws db::UnknownColumn in every build type.
class PickListRow {
public:
    PickListRow();
    static const QStringList& columns();
    void set(QStringView column, const QVariant& value);
    QVariant value(QStringView column) const;
    const QVariantList& values() const { return values_; }

private:
    QVariantList values_;
};

// The rows of a bill: one per carrier line with an item number (its receipt looked up on
// `conn`), or, when there is no such line, one row with the bill's header only, so that the
// page still names the bill and says that it has no inventory lines. `progress` gets 0..100.
// False, with `error` set, on a database error.
bool BuildPickListRows(db::Connection& conn, const PickListBill& bill, std::vector<PickListRow>& rows,
                       QString* error = nullptr, const std::function<void(int percent)>& progress = {});

struct PickListHooks {
    std::function<bool()> saveBill;                   // the save button's work; false stops
    std::function<void(int percent)> progress;        // the meter
    std::function<void()> workDone;                   // rows written or failed: meter and hour-glass go
    std::function<void(int row, PickListRow& values)> beforeWrite;   // test hook
};

// The command for the bill `laNo` (empty: no bill is open, nothing happens): save, read, create
// the table on the second connection ("Cannot create extract file." when that fails), write the
// rows in one transaction (a failure drops the table and is told), run the report runner, which
// drops the table.
LabelRunResult RunPickList(LabelRunContext& ctx, const QString& laNo, const PickListHooks& hooks = {});

} // namespace hv::mainprog
