#pragma once
// "Print List of BOLs": which bills took stock from an item (or from one receipt of it), with
// each bill's date, consignee, carrier and shipped mark, grouped by receipt. The rows go into a
// work table of their own ("WorkRpt" + time stamp, described below and created through the
// dialect on the second connection), written in one transaction, and the report runner previews
// them with the template "InvBOLList" (data set "frxDBDataset") and drops the table on every way
// out. Runs without windows; the list window passes its report runner.
#include "ReportRunner.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace hv::inventory {

inline constexpr const char* kInvBOLListLink = "InvBOLList";
inline constexpr const char* kInvBOLListTitle = "Inventory BOL List";
inline constexpr const char* kInvBOLListDataSet = "frxDBDataset";

// The work table: RCtr (identity, key), the item, the receipt with its location's description
// and supplier's name, the usage row's bill and quantity, the bill's date, consignee, carrier
// and shipped mark, the run date and the copyright line. Its name here is "WorkRpt".
const db::TableDef& InvBOLListTableDef();

struct InvBOLListContext {
    db::Connection& main;                 // bills and receipts are read here; the "$SYS" rows
    db::Connection& second;               // the usage rows are read, the table made, filled and dropped here
    const SystemRecord& rec;              // the report folder
    report::ReportComponent& component;
    report::MailExport& mail;
    report::PdfExport& pdf;
    report::ReportShow& reports;          // previews the work table
};

struct InvBOLListHooks {
    // The rows are written (or it failed): the hour-glass goes, before any message or preview.
    std::function<void()> workDone;
    // A look at each row's values (by column, without RCtr) before it is written, for tests.
    std::function<void(int row, QVariantList& values)> beforeWrite;
    // The run date; the current date and time when not set.
    QDateTime runDate;
};

enum class InvBOLListResult { Shown, NoBills, Failed };

// The command for the item `item` (description `itemDesc`), all its receipts or only `receipt`:
// "There are no BOLs referencing this inventory." (information) when no bill used them, and no
// table is made; "Cannot create extract file." when the table cannot be made; a failure while
// writing drops the table and is told; otherwise the runner previews ("VIEW") and drops it.
InvBOLListResult RunInvBOLList(InvBOLListContext& ctx, const QString& item, const QString& itemDesc,
                               std::optional<qint64> receipt, const InvBOLListHooks& hooks = {});

} // namespace hv::inventory
