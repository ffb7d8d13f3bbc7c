#pragma once
// The two runs of the reports window without its windows: a query of the "Query" page into a
// connection-local "#Work" table, and a standard report into a new print-queue entry's "PrintQ"
// table, with the placeholder rows of the user's empty entries. Every message goes through the
// message service; progress and the stop request through RunProgress.
#include "ExtractTable.h"
#include "QueryCatalogue.h"

#include <QDate>
#include <functional>

namespace hv::reports {

// Turns a record's field lines into the query to extract (the query building step): sets the
// record's table flags and select list. A failure's message is shown when the query is opened.
using PrepareQuery = std::function<ResultOf<ExtractQuery>(ReportRecord& record, const QString& fieldLines)>;

// The query building step over the catalogue: the plan of the field lines (QueryPrep) as the
// query to extract, its select items read from their described columns.
ResultOf<ExtractQuery> PrepareExtractQuery(ReportRecord& record, const QString& fieldLines, const QueryCatalogue& catalogue,
                                           const db::Dialect& dialect);

// A standard report: its QueryMaster row.
struct StandardReport {
    QString link;             // QyMast_ReportLink
    QString title;            // QyMast_Title
    QString fieldLines;       // QyMast_Data
    QString dateAffects;      // QyMast_FieldDateAffects: the alias of its date field
    QString specialRoutine;   // QyMast_SpecialRoutine
};

// The address flags the field lines ask for: a line whose field name is exactly "Ca001", "Co001",
// "Or001" or "BT001".
std::array<bool, 4> AddressFlagsOfLines(const QString& fieldLines);

struct ReportRunOutcome {
    int queueNo = 0;        // the new entry, 0 when none was added
    bool stopped = false;
};

// Runs a standard report for the dates: the record is cleared and filled, the special routine
// runs at "BeforePrep", "BeforeQuery" and "AfterExtract", a queue entry of `user` is added and its
// table filled, and its record count written. `dateFieldOf` answers the field name of a date
// field's alias (empty when the catalogue has none). Unless stopped, the user's empty entries get
// their placeholder rows. Failures are shown ("Cannot add new print queue entry.", "The query for
// this report does not make sense.", "Cannot create extract file.").
ReportRunOutcome RunStandardReport(db::Connection& conn, const QString& user, ReportRecord& record,
                                   const StandardReport& report, const QDate& start, const QDate& end,
                                   const std::function<QString(const QString& alias)>& dateFieldOf,
                                   const PrepareQuery& prepare, RunProgress& progress, ExtractOptions options = {});

// Runs a saved query (its record filled by the caller: link, title, dates, address flags and date
// field) into a new "#Work" + time stamp table. Answers true when the table is complete and the
// view should open (`description` then describes the table); failures are shown.
bool RunQueryToWorkTable(db::Connection& conn, ReportRecord& record, const QString& fieldLines,
                         const PrepareQuery& prepare, RunProgress& progress, ExtractOptions options = {},
                         db::TableDef* description = nullptr);

// Every entry of the user with 0 records whose table exists and holds no row gets one row: the run
// time, the copyright line, the entry's dates when it has them, and "No Data to Report" in each of
// LadingBOLNo, OriginName, ConsName, CarrierName, InventorySuppName and InventoryLocDesc the
// table has. Failures are skipped.
void AddNoDataRows(db::Connection& conn, const QString& user, const QDateTime& now = QDateTime::currentDateTime());

// The description of an existing extract table (a print-queue entry's "PrintQ" table) read back from
// the database: each column in the table's order, spelled and typed as a run would define it (the
// catalogue's aliases, the fixed columns of every run); a column neither knows is left out.
ResultOf<db::TableDef> DescribeExtractTable(db::Connection& conn, const QString& table, const QueryCatalogue& catalogue);

// The standard reports' list of the "Reports" page: a connection-local copy "#WORK" + time stamp
// of the "$SYS" queries that are shown among the standard reports, made once a window.
ResultOf<QString> CopyStandardReports(db::Connection& conn);
// The copy's rows (every QueryMaster column) in the order of a sort field: "QyMast_Title" by
// title; "QyMast_Cat" by category, sub-category, title; "QyMast_SubCat" by sub-category, title;
// any other field in link order.
ResultOf<db::Rows> ReadStandardReports(db::Connection& conn, const QString& copy, const QString& sortField);

} // namespace hv::reports
