/*
 * Runs report queries into extract tables and serves the standard-report list. PrepareExtractQuery
 * turns a report's field lines into SELECT text with parameters. The local extract() opens that
 * query, defines the table and fills it, and is shared by RunStandardReport (with a print-queue
 * entry and special-routine hooks) and RunQueryToWorkTable (a time-stamped "#Work" table). Between
 * steps the runs read progress.stopRequest, so a stop skips every later step. The remaining
 * functions give empty queue tables a no-data row, rebuild an extract table's description from its
 * actual columns, and copy and read the shown "$SYS" standard reports.
 */
#include "ReportRuns.h"

#include "ConnectionSettings.h"
#include "Messages.h"
#include "PrintQueue.h"
#include "Product.h"
#include "QueryFieldLine.h"
#include "QueryPrep.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"

namespace hv::reports {

// Sets one flag per address group a field line names: Ca001 sets CarrierAddress, Co001
// ConsAddress, Or001 OriginAddress and BT001 BillToAddress. Names are compared exactly and other
// fields are ignored.
std::array<bool, 4> AddressFlagsOfLines(const QString& fieldLines)
{
    // Value-initialised, so all four flags start false and empty field lines give none set.
    std::array<bool, 4> flags{};
    const int lines = int(LinesOf(fieldLines).size());
    for (int i = 0; i < lines; ++i) {
        QueryFieldRecord f;
        QueryFieldFromLine(fieldLines, f, i);
        const QString name = f.FieldName.str();
        if (name == u"Ca001")
            flags[CarrierAddress] = true;
        else if (name == u"Co001")
            flags[ConsAddress] = true;
        else if (name == u"Or001")
            flags[OriginAddress] = true;
        else if (name == u"BT001")
            flags[BillToAddress] = true;
    }
    return flags;
}

// The statement is "SELECT <list> FROM <from>", followed by the WHERE text only when the plan has
// conditions. The order is kept in orderBy rather than added to selectSql. A QueryPrep failure is
// passed on with its message and detail.
ResultOf<ExtractQuery> PrepareExtractQuery(ReportRecord& record, const QString& fieldLines, const QueryCatalogue& catalogue,
                                           const db::Dialect& dialect)
{
    const auto plan = QueryPrep(record, fieldLines, catalogue);
    if (!plan)
        return ResultOf<ExtractQuery>::failure(plan.message, plan.detail);
    ExtractQuery q;
    for (const QueryItem& i : plan.value.items)
        q.items.push_back({i.alias, i.fieldType, &schema::requireColumn(queryTableName(i.table), i.column)});
    const QuerySql where = QueryWhereSql(plan.value, dialect);
    q.selectSql = QStringLiteral("SELECT ") + QuerySelectListSql(plan.value) + QStringLiteral(" FROM ") + QueryFromSql(plan.value);
    if (!where.sql.isEmpty())
        q.selectSql += u' ' + where.sql;
    q.params = where.params;
    q.orderBy = plan.value.orderBy;
    return ResultOf<ExtractQuery>::success(std::move(q));
}

namespace {

// The steps shared by both runs once the query is known: open it, define the table, extract.
// Answers the rows written; nothing when a step failed (its message shown) or the run stopped
// before the extraction.
std::optional<ExtractOutcome> extract(db::Connection& conn, ReportRecord& record, const ResultOf<ExtractQuery>& query,
                                      RunProgress& progress, ExtractOptions options, db::TableDef* description = nullptr)
{
    // A failed preparation is shown here, so the callers can pass the prepared query on without
    // checking it.
    if (!query) {
        showError(query.message);
        return std::nullopt;
    }
    auto opened = OpenExtractQuery(conn, query.value, record);
    if (!opened) {
        showError(opened.message);
        return std::nullopt;
    }
    // The description is filled as soon as the query is open, before any abort check, so the
    // caller gets it even when the run stops later.
    if (description)
        *description = ExtractTableDef(record, opened.value.items());
    if (CheckAbortButton(progress))
        return std::nullopt;
    progress.showMessage(QStringLiteral("Creating extract file ..."));
    if (const Result defined = DefineRTab(record, conn, opened.value, progress); !defined) {
        showError(defined.message);
        return std::nullopt;
    }
    if (CheckAbortButton(progress))
        return std::nullopt;
    progress.showMessage(QStringLiteral("Extracting data ..."));
    const auto out = ExtractToRTab(record, conn, opened.value, progress, options);
    if (!out) {
        showError(out.message);
        return std::nullopt;
    }
    return out.value;
}

} // namespace

// Resets the record and fills it from the report and the dates; an invalid date gives a null
// date-time. Preparation, queueing and extraction then run in order, with the special routine's
// BeforePrep, BeforeQuery and AfterExtract steps around them. Each stage runs only while
// progress.stopRequest is false. queueNo is set only once the queue entry exists.
ReportRunOutcome RunStandardReport(db::Connection& conn, const QString& user, ReportRecord& record,
                                   const StandardReport& report, const QDate& start, const QDate& end,
                                   const std::function<QString(const QString&)>& dateFieldOf,
                                   const PrepareQuery& prepare, RunProgress& progress, ExtractOptions options)
{
    ReportRunOutcome outcome;
    // A stop left from an earlier run must not skip this one.
    progress.stopRequest = false;
    ClearReportRecord(record);
    record.ReportLink = report.link;
    record.Title = report.title;
    record.StartDate = start.isValid() ? start.startOfDay() : QDateTime();
    record.EndDate = end.isValid() ? end.startOfDay() : QDateTime();
    record.AddressFlags = AddressFlagsOfLines(report.fieldLines);
    // The date field is set only when dateFieldOf maps dateAffects to a non-empty name; otherwise
    // the cleared values stay.
    if (!report.dateAffects.isEmpty()) {
        const QString field = dateFieldOf(report.dateAffects);
        if (!field.isEmpty()) {
            record.DateFieldName = field;
            record.DateFieldQName = report.dateAffects;
        }
    }
    const bool routine = !report.specialRoutine.isEmpty();
    if (routine) {
        RunSpecialRoutine(record, conn, QStringLiteral("BeforePrep"), report.specialRoutine, progress);
        CheckAbortButton(progress);
    }
    ResultOf<ExtractQuery> query;
    if (!progress.stopRequest) {
        // A failed preparation is not caught here: the queue entry is still added, and extract()
        // shows the message afterwards.
        query = prepare(record, report.fieldLines);
        if (routine)
            RunSpecialRoutine(record, conn, QStringLiteral("BeforeQuery"), report.specialRoutine, progress);
        CheckAbortButton(progress);
    }
    if (!progress.stopRequest) {
        progress.showMessage(QStringLiteral("Processing query ..."));
        progress.stopRequest = false;
        progress.showTitle(record.Title);
        progress.setMeter(0);
        if (const Result added = AddQueueEntry(record, conn, user); !added) {
            showError(added.message);
        } else {
            outcome.queueNo = record.QueueNo;
            if (const auto out = extract(conn, record, query, progress, options)) {
                // The stored count feeds AddNoDataRows: an extraction of zero rows leaves the
                // entry a candidate for a no-data row.
                SetQueueRecordCount(record.QueueNo, out->rows, conn);
                if (routine)
                    RunSpecialRoutine(record, conn, QStringLiteral("AfterExtract"), report.specialRoutine, progress);
                CheckAbortButton(progress);
            }
        }
    }
    outcome.stopped = progress.stopRequest;
    // This covers all of the user's queue entries, not only this run's, and it runs even when
    // adding the entry failed.
    if (!outcome.stopped)
        AddNoDataRows(conn, user);
    return outcome;
}

// Extracts into a fresh "#Work" table named by a time stamp, with no queue entry and no special
// routines. Answers true only when extraction succeeded and no stop was pending afterwards.
// `description` is filled by extract() when given.
bool RunQueryToWorkTable(db::Connection& conn, ReportRecord& record, const QString& fieldLines, const PrepareQuery& prepare,
                         RunProgress& progress, ExtractOptions options, db::TableDef* description)
{
    const auto query = prepare(record, fieldLines);
    progress.showMessage(QStringLiteral("Processing query ..."));
    progress.stopRequest = false;
    progress.showTitle(record.Title);
    progress.setMeter(0);
    record.WorkTable = TimeStampName(QStringLiteral("#Work"));
    const auto out = extract(conn, record, query, progress, options, description);
    return out && !progress.stopRequest;
}

void AddNoDataRows(db::Connection& conn, const QString& user, const QDateTime& now)
{
    const auto entries = QueueRows(conn, user, QStringLiteral("Queue_FileNo"));
    if (!entries)
        return;
    for (const db::Row& e : entries.value) {
        if (e.int64(u"Queue_Records") != 0)
            continue;
        const QString table = QueueTableName(e.int32(u"Queue_FileNo"));
        if (!TableExists(conn, table))
            continue;
        const auto some = conn.query(QStringLiteral("SELECT * FROM %1 WHERE RCtr < 5").arg(db::Dialect::tableRef(table)));
        if (!some || some->size() != 0)
            continue;
        const auto names = conn.query(conn.dialect().tableColumnsSql(), {table});
        if (!names)
            continue;
        auto has = [&](const QString& column) {
            for (const db::Row& n : *names)
                if (n.text(u"name").compare(column, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        db::TableDef def;
        def.name = table;
        QStringList columns;
        QVariantList values;
        auto put = [&](const QString& column, db::ColumnType type, const QVariant& value) {
            if (!has(column))
                return;
            db::ColumnDef c;
            c.name = column;
            c.type = type;
            def.columns.push_back(c);
            columns << column;
            values << value;
        };
        put(QStringLiteral("RunDate"), db::ColumnType::DateTime, now);
        put(QStringLiteral("Copyright"), db::ColumnType::VarChar, CopyrightLine());
        if (const QDateTime s = e.dateTime(u"Queue_StartDate"); s.isValid())
            put(QStringLiteral("RptStartDate"), db::ColumnType::DateTime, s);
        if (const QDateTime d = e.dateTime(u"Queue_EndDate"); d.isValid())
            put(QStringLiteral("RptEndDate"), db::ColumnType::DateTime, d);
        for (const QString& c : NoDataColumns())
            put(c, db::ColumnType::VarChar, NoDataText());
        // A table with none of these columns gets no insert.
        if (!columns.isEmpty())
            conn.exec(db::Dialect::insertSql(def, table, columns), values);
    }
}

// Describes an existing extract table from the columns the database lists, in that order. A column
// the fixed extract description holds keeps its definition, and an identity column becomes the
// key. Otherwise, a catalogue alias that is not special becomes a column built from its query
// name, field type and source column. Any other column is left out.
ResultOf<db::TableDef> DescribeExtractTable(db::Connection& conn, const QString& table, const QueryCatalogue& catalogue)
{
    ReportRecord all;
    all.WorkTable = table;
    // Every address flag and a date field name are set so the fixed description includes the
    // columns a report using them would have. Columns a given table lacks are simply not matched
    // below.
    all.AddressFlags.fill(true);
    all.DateFieldName = QStringLiteral("date");
    const db::TableDef fixed = ExtractTableDef(all, {});
    const auto names = conn.query(conn.dialect().tableColumnsSql(), {table});
    if (!names)
        return ResultOf<db::TableDef>::failure(QStringLiteral("Cannot read the extract table."), conn.lastError());
    db::TableDef def;
    def.name = table;
    for (const db::Row& n : *names) {
        const QString name = n.text(u"name");
        if (const db::ColumnDef* c = fixed.column(name)) {
            def.columns.push_back(*c);
            if (c->identity)
                def.key = QStringList{c->name};
        } else if (const QueryControlRow* row = catalogue.byAlias(name); row && !row->QyCtl_Spcl) {
            const auto t = queryTableOf(row->QyCtl_TName);
            // A table name the catalogue's query tables do not know leaves no source, and the
            // column is built without a source column.
            const db::TableDef* source = t ? &schema::requireTable(queryTableName(*t)) : nullptr;
            def.columns.push_back(ExtractColumnOf({row->QyCtl_QName, row->QyCtl_FType, source ? source->column(row->QyCtl_FName) : nullptr}));
        }
    }
    return ResultOf<db::TableDef>::success(std::move(def));
}

// Creates a time-stamped "#WORK" table with QueryMaster's definition and copies into it the "$SYS"
// rows with QyMast_Show = 1. Answers the new table's name.
ResultOf<QString> CopyStandardReports(db::Connection& conn)
{
    const db::TableDef& def = schema::requireTable(u"QueryMaster");
    const QString name = TimeStampName(QStringLiteral("#WORK"));
    const QString columns = def.columnNames().join(QStringLiteral(", "));
    const QString failure = QStringLiteral("Cannot read the standard reports.");
    if (!conn.exec(conn.dialect().createTableSql(def, name)))
        return ResultOf<QString>::failure(failure, conn.lastError());
    // The same column list fills both %2 places, so the insert and select columns match in schema
    // order.
    if (!conn.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM QueryMaster WHERE QyMast_UserID = ? AND QyMast_Show = 1")
                       .arg(db::Dialect::tableRef(name), columns),
                   {QStringLiteral("$SYS")}))
        return ResultOf<QString>::failure(failure, conn.lastError());
    return ResultOf<QString>::success(name);
}

// The sort field picks the order: Title sorts by Title; Cat by Cat, SubCat, Title; SubCat by
// SubCat, Title; any other value sorts by ReportLink only. ReportLink always ends the order as the
// tie-break. For example, "QyMast_Cat" gives Cat, SubCat, Title, ReportLink.
ResultOf<db::Rows> ReadStandardReports(db::Connection& conn, const QString& copy, const QString& sortField)
{
    const db::Dialect& d = conn.dialect();
    QStringList order;
    if (sortField == u"QyMast_Title")
        order << QStringLiteral("QyMast_Title");
    else if (sortField == u"QyMast_Cat")
        order << QStringLiteral("QyMast_Cat") << QStringLiteral("QyMast_SubCat") << QStringLiteral("QyMast_Title");
    else if (sortField == u"QyMast_SubCat")
        order << QStringLiteral("QyMast_SubCat") << QStringLiteral("QyMast_Title");
    order << QStringLiteral("QyMast_ReportLink");
    QStringList terms;
    for (const QString& o : order)
        terms << d.orderTerm(schema::requireColumn(u"QueryMaster", o).name);
    // The copy's name is spliced into the SQL text, so it is checked first; a refused name is
    // answered as the failure's detail.
    if (!db::Dialect::isSafeName(copy))
        return ResultOf<db::Rows>::failure(QStringLiteral("Cannot read the standard reports."), copy);
    const auto rows = conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(db::Dialect::tableRef(copy), terms.join(QStringLiteral(", "))));
    if (!rows)
        return ResultOf<db::Rows>::failure(QStringLiteral("Cannot read the standard reports."), conn.lastError());
    return ResultOf<db::Rows>::success(*rows);
}

} // namespace hv::reports
