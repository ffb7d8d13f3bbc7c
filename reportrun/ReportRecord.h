#pragma once
// One report run, as the caller describes it to the report runner: which template (the report
// link), the title, the work table that holds the rows, and what the reports module needs to
// rebuild the report's query. The main program and the inventory module fill only the link,
// the title and the work table.
#include "SystemRecord.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <cstdint>

namespace hv {

struct ReportRecord {
    FixedText<40> ReportLink;            // names the template file (and the saved query)
    FixedText<80> Title;                 // print-queue title and e-mail subject
    QDateTime EndDate;                   // end of the date range; invalid when none
    QDateTime StartDate;                 // start of the date range; invalid when none
    std::array<bool, 10> TableFlags{};   // query tables the report's fields come from
    std::array<bool, 4> AddressFlags{};  // formatted carrier, consignee, origin, bill-to addresses
    FixedText<50> DateFieldName;         // field name of the report's date field
    FixedText<50> DateFieldQName;        // output name of that field
    QStringList SelectList;              // select items of the report's query
    QStringList WhereList;               // conditions of the report's query
    int32_t QueueNo = 0;                 // print-queue entry, when one was made
    QString WorkTable;                   // the table that holds the report's rows
    QDateTime RunDate;                   // when the report was run
};

} // namespace hv
