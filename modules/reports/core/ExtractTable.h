#pragma once
// The run of a query or a standard report into its extract table: the table's description (the
// result columns under their aliases, then the formatted addresses, the bill-to block, the
// report dates, the date parts, the copyright line and the run time), and the copy of the
// query's rows into it. The rows are copied inside the database (INSERT ... SELECT), in steps
// between which the meter moves and a stop request is served; the computed columns are SQL
// expressions over the result's aliases.
#include "ReportRecord.h"
#include "Result.h"
#include "db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>
#include <vector>

namespace hv::reports {

// Indexes of ReportRecord.AddressFlags.
enum AddressBlock { CarrierAddress = 0, ConsAddress = 1, OriginAddress = 2, BillToAddress = 3 };

// Empties the record for a new run: link, title, date field names, dates, the ten table flags,
// the four address flags, the select and where lists; the run date becomes `now`. The queue
// number and the work table keep their values.
void ClearReportRecord(ReportRecord& record, const QDateTime& now = QDateTime::currentDateTime());

// One result column of the query.
struct ExtractItem {
    QString alias;                          // the output name (a plain name)
    QString typeLetter;                     // "$", "A", "D", "I", "L", "M" or "N"
    const db::ColumnDef* source = nullptr;  // the described column it reads: "A" widths, 64-bit numbers
};

// The query to extract: its statement without an ORDER BY (the select items named by their
// aliases), its bound values, and the order list (aliases; empty: the server's order).
struct ExtractQuery {
    std::vector<ExtractItem> items;
    QString selectSql;
    QVariantList params;
    QStringList orderBy;
};

// The extract table's column of one result column: "$" Money, "A" Varchar of the source's width
// (Ntext for a long text source), "D" Datetime, "I" Int (Bigint for a 64-bit source), "L" Bit,
// "M" Ntext, "N" Decimal(17,5).
db::ColumnDef ExtractColumnOf(const ExtractItem& item);

// The extract table of the record (its WorkTable): RCtr, the result columns in select order, the
// address blocks of the record's address flags, the bill-to block, RptStartDate, RptEndDate, the
// date parts when the record has a date field, Copyright and RunDate.
db::TableDef ExtractTableDef(const ReportRecord& record, const std::vector<ExtractItem>& items);

// Where a run shows its progress and how it learns of a stop request: the window's progress
// panel, its Abort button and its stop flag. The defaults show nothing and never stop.
class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void showMessage(const QString& text) { (void)text; }
    virtual void showTitle(const QString& text) { (void)text; }
    virtual void setMeter(int percent) { (void)percent; }
    // Lets waiting window messages run (the Abort button, the meter's repaint).
    virtual void processEvents() {}
    bool stopRequest = false;
};

// Lets window messages run; when the stop request is set asks "Stop this procedure?" (warning,
// Yes/No/Cancel); any answer but Yes clears it. Answers whether the run stops.
bool CheckAbortButton(RunProgress& progress);

// A query opened for extraction: its rows numbered in order-list order in a connection-local
// table, which goes when the object goes.
class OpenedQuery {
public:
    OpenedQuery() = default;
    OpenedQuery(const OpenedQuery&) = delete;
    OpenedQuery& operator=(const OpenedQuery&) = delete;
    OpenedQuery(OpenedQuery&& other) noexcept;
    OpenedQuery& operator=(OpenedQuery&& other) noexcept;
    ~OpenedQuery();

    const std::vector<ExtractItem>& items() const { return items_; }
    qint64 rowCount() const { return rows_; }
    const QString& table() const { return table_; }
    bool isOpen() const { return conn_ != nullptr; }

private:
    friend ResultOf<OpenedQuery> OpenExtractQuery(db::Connection&, const ExtractQuery&, const ReportRecord&);
    friend class ExtractRun;
    db::Connection* conn_ = nullptr;
    QString table_;
    std::vector<ExtractItem> items_;
    bool billTo_ = false;
    qint64 rows_ = 0;
};

// Opens the query on the connection: its rows, with the bill-to party's columns when the record's
// bill-to flag is set (looked up in Cons or Origins by the bill's own numbers), are numbered
// in order-list order. Failure: "The query for this report does not make sense.".
ResultOf<OpenedQuery> OpenExtractQuery(db::Connection& conn, const ExtractQuery& query, const ReportRecord& record);

// Creates the extract table record.WorkTable for the opened query's columns. Failure: "Cannot
// create extract file.".
Result DefineRTab(const ReportRecord& record, db::Connection& conn, const OpenedQuery& query, RunProgress& progress);

struct ExtractOutcome {
    qint64 rows = 0;       // rows written
    bool stopped = false;  // the user stopped the extraction ("Stop this query?", Yes)
};

// Rows copied a step; 0 chooses about a twentieth of the rows (at least 2,000).
struct ExtractOptions {
    qint64 stepRows = 0;
};

// Copies the opened query's rows into record.WorkTable, in RCtr order, a step at a time. After
// each step but the last: window messages run and, when the stop request is set, "Stop this
// query?" (warning, Yes/No/Cancel); Yes ends the copy with the request left set, any other answer
// clears it. A failed step keeps the rows of the steps before it.
ResultOf<ExtractOutcome> ExtractToRTab(const ReportRecord& record, db::Connection& conn, const OpenedQuery& query,
                                       RunProgress& progress, ExtractOptions options = {});

// The same rows and values as OpenExtractQuery and ExtractToRTab write, in one INSERT ... SELECT
// without steps (no stage, no meter, no stop): the floor the benchmark measures a run against.
// The statement and its bound values.
std::pair<QString, QVariantList> ExtractInOneStatement(const ReportRecord& record, const db::Dialect& dialect,
                                                       const ExtractQuery& query);

// The special routines of the standard reports: "ClosedBillsByState" and "FreightChargesReport" at
// "AfterExtract" set LadingFreightCharges to 0 on every row whose LadingBOLNo equals the row
// before it in RCtr order, so that a bill's freight charges count once. Every other routine or
// phase does nothing. Always true.
bool RunSpecialRoutine(const ReportRecord& record, db::Connection& conn, const QString& phase,
                       const QString& routine, RunProgress& progress);

// The columns a placeholder row of an empty print-queue table fills with this text.
QString NoDataText();   // "No Data to Report"
QStringList NoDataColumns();

} // namespace hv::reports
