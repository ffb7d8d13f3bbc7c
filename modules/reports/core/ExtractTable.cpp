#include "ExtractTable.h"

#include "Messages.h"
#include "Product.h"
#include "QueryPrep.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "db/Dialect.h"

#include <QtMath>
#include <algorithm>
#include <utility>

namespace hv::reports {

using db::ColumnDef;
using db::ColumnType;
using db::Dialect;

namespace {

ColumnDef col(const QString& name, ColumnType type, int size = 0, int scale = 0)
{
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.scale = scale;
    return c;
}

// Index b matches AddressFlags[b] for b in 0..2; the bill-to block uses its own BillToAddress
// flag.
const char* const kBlockPrefix[3] = {"Carrier", "Cons", "Origin"};

// The bill-to party's own columns, as the extract table holds them.
std::vector<ColumnDef> billToColumns()
{
    // Order matters: copySql takes entries 2 to 7 as name, address lines, city, state and postal
    // code, and rowsSelectSql emits source code, source file and the eight party columns in this
    // order.
    return {col(QStringLiteral("BillToSourceCode"), ColumnType::VarChar, 10),
            col(QStringLiteral("BillToSourceFile"), ColumnType::VarChar, 10),
            col(QStringLiteral("BillToName"), ColumnType::VarChar, 30),
            col(QStringLiteral("BillToAddress1"), ColumnType::VarChar, 30),
            col(QStringLiteral("BillToAddress2"), ColumnType::VarChar, 30),
            col(QStringLiteral("BillToCity"), ColumnType::VarChar, 25),
            col(QStringLiteral("BillToStateOrProvince"), ColumnType::VarChar, 2),
            col(QStringLiteral("BillToPostalCode"), ColumnType::VarChar, 10),
            col(QStringLiteral("BillToPhone"), ColumnType::VarChar, 15),
            col(QStringLiteral("BillToFax"), ColumnType::VarChar, 15)};
}

// The party columns of Cons and Origins that fill BillToName .. BillToFax, in that order.
const char* const kConsParty[8] = {"CoName", "CoAddr1", "CoAddr2", "CoCity", "CoState", "CoPostal", "CoPhone", "CoFax"};
const char* const kOriginParty[8] = {"OrName", "OrAddr1", "OrAddr2", "OrCity", "OrState", "OrPostal", "OrPhone", "OrFax"};

// The text of `e` without trailing blanks, or NULL when nothing is left.
QString present(const QString& e)
{
    return QStringLiteral("NULLIF(RTRIM(%1), '')").arg(e);
}

// Line `k` (from 1) of the lines made of the parts from `i` on that are present, then the city line.
QString addressLine(int k, int i, const QStringList& parts, const QString& cityLine)
{
    const int n = int(parts.size());
    if (k > n - i + 1)
        return QStringLiteral("NULL");
    if (i == n)
        return cityLine;
    if (k == 1) {
        QStringList first;
        for (int j = i; j < n; ++j)
            first << present(parts[j]);
        return QStringLiteral("COALESCE(%1, %2)").arg(first.join(QStringLiteral(", ")), cityLine);
    }
    const QString then = addressLine(k - 1, i + 1, parts, cityLine);
    const QString otherwise = addressLine(k, i + 1, parts, cityLine);
    // The ELSE is dropped when it would only be NULL, since a CASE with no match already yields
    // NULL.
    return otherwise == u"NULL" ? QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 END").arg(present(parts[i]), then)
                                : QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END").arg(present(parts[i]), then, otherwise);
}

// The five formatted lines of a block from the expressions of its name, address lines, city,
// state and postal code: the name and address lines that are not empty after trailing blanks
// are removed, then "<city>, <state> <postal code>"; the lines after that are NULL.
QStringList formattedAddress(const QString& name, const QString& a1, const QString& a2, const QString& city,
                             const QString& state, const QString& postal)
{
    // A NULL part becomes empty so the concatenation below never turns NULL.
    const auto trimmed = [](const QString& e) { return QStringLiteral("RTRIM(COALESCE(%1, ''))").arg(e); };
    // Cut to 40 characters to fit the VarChar(40) formatted columns. For example, Reno, NV, 89501
    // gives "Reno, NV 89501". Blank parts still leave the separators, so the city line is never
    // NULL.
    const QString cityLine = QStringLiteral("SUBSTR(%1 || ', ' || %2 || ' ' || %3, 1, 40)")
                                 .arg(trimmed(city), trimmed(state), trimmed(postal));
    QStringList lines;
    for (int k = 1; k <= 5; ++k)
        lines << addressLine(k, 0, {name, a1, a2}, cityLine);
    return lines;
}

bool hasItem(const std::vector<ExtractItem>& items, const QString& alias)
{
    return std::any_of(items.begin(), items.end(), [&](const ExtractItem& i) { return i.alias.compare(alias, Qt::CaseInsensitive) == 0; });
}

// The alias as a reference of `table`, or NULL when the query does not select it (a field of a
// block that the query lacks reads as empty).
QString ref(const std::vector<ExtractItem>& items, const QString& table, const QString& alias)
{
    return hasItem(items, alias) ? table + u'.' + alias : QStringLiteral("NULL");
}

// hv_rn comes first and is the key, then one column per item, then the bill-to columns.
// rowsSelectSql maps its expression c to stage column c + 1, so this order must match its output.
db::TableDef stageDef(const QString& name, const std::vector<ExtractItem>& items, bool billTo)
{
    db::TableDef def;
    def.name = name;
    ColumnDef rn = col(QStringLiteral("hv_rn"), ColumnType::BigInt);
    rn.nullable = false;
    rn.identity = true;   // on SQLite the row id itself
    def.columns.push_back(rn);
    def.key = QStringList{rn.name};
    for (const ExtractItem& i : items)
        def.columns.push_back(ExtractColumnOf(i));
    if (billTo)
        for (const ColumnDef& c : billToColumns())
            def.columns.push_back(c);
    return def;
}

} // namespace

void ClearReportRecord(ReportRecord& r, const QDateTime& now)
{
    r.ReportLink = QString();
    r.Title = QString();
    r.DateFieldName = QString();
    r.DateFieldQName = QString();
    r.StartDate = QDateTime();
    r.EndDate = QDateTime();
    r.TableFlags.fill(false);
    r.AddressFlags.fill(false);
    r.SelectList.clear();
    r.WhereList.clear();
    r.RunDate = now;
}

ColumnDef ExtractColumnOf(const ExtractItem& item)
{
    const QString t = item.typeLetter.trimmed().toUpper();
    const ColumnDef* s = item.source;
    if (t == u"$")
        return col(item.alias, ColumnType::Money);
    if (t == u"A") {
        if (s && s->hasWidth())
            return col(item.alias, ColumnType::VarChar, s->size);
        if (s && s->isText())
            return col(item.alias, ColumnType::NText);
        return col(item.alias, ColumnType::VarChar, 255);
    }
    if (t == u"D")
        return col(item.alias, ColumnType::DateTime);
    if (t == u"I")
        return col(item.alias, s && s->type == ColumnType::BigInt ? ColumnType::BigInt : ColumnType::Int);
    if (t == u"L")
        return col(item.alias, ColumnType::Bit);
    if (t == u"N")
        return col(item.alias, ColumnType::Decimal, 17, 5);
    return col(item.alias, ColumnType::NText);   // "M"
}

db::TableDef ExtractTableDef(const ReportRecord& record, const std::vector<ExtractItem>& items)
{
    db::TableDef def;
    def.name = record.WorkTable;
    ColumnDef rctr = col(QStringLiteral("RCtr"), ColumnType::Int);
    rctr.identity = true;
    rctr.nullable = false;
    def.columns.push_back(rctr);
    def.key = QStringList{rctr.name};
    for (const ExtractItem& i : items)
        def.columns.push_back(ExtractColumnOf(i));
    for (int b = 0; b < 3; ++b)
        if (record.AddressFlags[b])
            for (int n = 1; n <= 5; ++n)
                def.columns.push_back(col(QStringLiteral("%1AddressFormatted%2").arg(QLatin1String(kBlockPrefix[b])).arg(n),
                                          ColumnType::VarChar, 40));
    if (record.AddressFlags[BillToAddress]) {
        for (const ColumnDef& c : billToColumns())
            def.columns.push_back(c);
        for (int n = 1; n <= 5; ++n)
            def.columns.push_back(col(QStringLiteral("BillToAddressFormatted%1").arg(n), ColumnType::VarChar, 40));
    }
    def.columns.push_back(col(QStringLiteral("RptStartDate"), ColumnType::DateTime));
    def.columns.push_back(col(QStringLiteral("RptEndDate"), ColumnType::DateTime));
    if (!record.DateFieldName.isEmpty()) {
        def.columns.push_back(col(QStringLiteral("RptRecMonth"), ColumnType::Int));
        def.columns.push_back(col(QStringLiteral("RptRecDay"), ColumnType::Int));
        def.columns.push_back(col(QStringLiteral("RptRecYear"), ColumnType::Int));
        def.columns.push_back(col(QStringLiteral("RptRecYM"), ColumnType::VarChar, 6));
    }
    def.columns.push_back(col(QStringLiteral("Copyright"), ColumnType::VarChar, 100));
    def.columns.push_back(col(QStringLiteral("RunDate"), ColumnType::DateTime));
    return def;
}

// Processing events lets a stop click set stopRequest. Any answer but Yes clears the request, so
// true means the user confirmed the stop.
bool CheckAbortButton(RunProgress& progress)
{
    progress.processEvents();
    if (progress.stopRequest
        && askWarning(QStringLiteral("Stop this procedure?"), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        progress.stopRequest = false;
    return progress.stopRequest;
}

// ---- The opened query ------------------------------------------------------------------------

OpenedQuery::OpenedQuery(OpenedQuery&& o) noexcept
    : conn_(std::exchange(o.conn_, nullptr)), table_(std::move(o.table_)), items_(std::move(o.items_)),
      billTo_(o.billTo_), rows_(o.rows_)
{
}

// The old contents move into gone, which drops this object's previous stage table when the block
// ends. Nulling o's connection stops o's destructor from dropping the table it handed over.
OpenedQuery& OpenedQuery::operator=(OpenedQuery&& o) noexcept
{
    if (this != &o) {
        OpenedQuery gone(std::move(*this));
        conn_ = std::exchange(o.conn_, nullptr);
        table_ = std::move(o.table_);
        items_ = std::move(o.items_);
        billTo_ = o.billTo_;
        rows_ = o.rows_;
    }
    return *this;
}

// Drops the stage only when both a connection and a table name were set; a moved-from object has
// neither.
OpenedQuery::~OpenedQuery()
{
    if (conn_ && !table_.isEmpty())
        conn_->exec(QStringLiteral("DROP TABLE IF EXISTS ") + Dialect::tableRef(table_));
}

namespace {

// The place of each alias of the order list among the query's items.
std::vector<int> orderIndexes(const ExtractQuery& q)
{
    // An alias that matches no item would give items.size(); rowsSelectSql throws for such an
    // alias before any statement is built.
    std::vector<int> out;
    for (const QString& o : q.orderBy)
        out.push_back(int(std::find_if(q.items.begin(), q.items.end(),
                                       [&](const ExtractItem& i) { return i.alias.compare(o, Qt::CaseInsensitive) == 0; })
                          - q.items.begin()));
    return out;
}

// The query's rows with the bill-to party's columns when `billTo` is set, its columns named as
// the stage table's columns; when `numbered`, first hv_rn, their number (from 1) in order-list
// order.
QString rowsSelectSql(const Dialect& d, const ExtractQuery& q, bool billTo, const db::TableDef& stage, bool numbered)
{
    // Aliases and order names are spliced into SQL text, so each must pass isSafeName, must not
    // start with '#', and each order name must be a selected item.
    for (const ExtractItem& i : q.items)
        if (!Dialect::isSafeName(i.alias) || i.alias.startsWith(u'#'))
            throw db::UnknownColumn(QStringLiteral("query"), i.alias);
    for (const QString& o : q.orderBy)
        if (!hasItem(q.items, o))
            throw db::UnknownColumn(QStringLiteral("query"), o);

    QStringList outer;
    for (const ExtractItem& i : q.items)
        outer << QStringLiteral("s0.") + i.alias;
    QString from = QStringLiteral("(") + q.selectSql + QStringLiteral(") s0");
    if (billTo) {
        schema::requireTable(u"Cons");
        schema::requireTable(u"Origins");
        // A 'Y' flag picks the consignee by LadingConsNo. Otherwise a non-empty third-party number
        // picks an Origins row. With neither, all bill-to columns are NULL. A flag field missing
        // from the query reads as NULL.
        const QString use = QStringLiteral("COALESCE(%1, '') = 'Y'").arg(ref(q.items, QStringLiteral("s0"), QStringLiteral("LadingUseConsForBillTo")));
        const QString consNo = ref(q.items, QStringLiteral("s0"), QStringLiteral("LadingConsNo"));
        const QString third = ref(q.items, QStringLiteral("s0"), QStringLiteral("LadingThirdPartyFreightNo"));
        const QString hasThird = QStringLiteral("COALESCE(%1, '') <> ''").arg(third);
        outer << QStringLiteral("CASE WHEN %1 THEN %2 WHEN %3 THEN %4 END").arg(use, consNo, hasThird, third)
              << QStringLiteral("CASE WHEN %1 THEN 'Cons' WHEN %2 THEN 'Origins' END").arg(use, hasThird);
        for (int p = 0; p < 8; ++p) {
            schema::requireColumn(u"Cons", QString::fromLatin1(kConsParty[p]));
            schema::requireColumn(u"Origins", QString::fromLatin1(kOriginParty[p]));
            outer << QStringLiteral("CASE WHEN %1 THEN bc.%2 ELSE bo.%3 END")
                         .arg(use, QLatin1String(kConsParty[p]), QLatin1String(kOriginParty[p]));
        }
        // The Origins join is excluded when the consignee is used, so at most one side supplies
        // the party columns.
        from += QStringLiteral(" LEFT JOIN Cons bc ON %1 AND bc.CoNo = %2").arg(use, consNo)
                + QStringLiteral(" LEFT JOIN Origins bo ON NOT (%1) AND %2 AND bo.OrNo = %3").arg(use, hasThird, third);
    }
    const QStringList names = stage.columnNames();
    QStringList inner, named;
    // The inner query names each expression c0, c1, …. The outer one renames cN to stage column N
    // + 1, skipping hv_rn at index 0.
    for (int c = 0; c < outer.size(); ++c) {
        inner << outer[c] + QStringLiteral(" AS c%1").arg(c);
        named << QStringLiteral("s1.c%1 AS %2").arg(c).arg(names[c + 1]);
    }
    // ROW_NUMBER gives hv_rn from 1 in order-list order. With no order list, the numbering order
    // is whatever the database returns.
    if (numbered) {
        QStringList order;
        for (int k : orderIndexes(q))
            order << d.orderTerm(QStringLiteral("s1.c%1").arg(k));
        named.prepend(QStringLiteral("ROW_NUMBER() OVER (%1) AS %2")
                          .arg(order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", ")), names[0]));
    }
    return QStringLiteral("SELECT %1 FROM (SELECT %2 FROM %3) s1")
        .arg(named.join(QStringLiteral(", ")), inner.join(QStringLiteral(", ")), from);
}

} // namespace

// The stage is named with TimeStampName's "#hvq" prefix and laid out by stageDef for the same
// items and bill-to flag that rowsSelectSql uses.
ResultOf<OpenedQuery> OpenExtractQuery(db::Connection& conn, const ExtractQuery& q, const ReportRecord& record)
{
    const Dialect& d = conn.dialect();
    OpenedQuery opened;
    opened.items_ = q.items;
    opened.billTo_ = record.AddressFlags[BillToAddress];
    const db::TableDef def = stageDef(TimeStampName(QStringLiteral("#hvq")), q.items, opened.billTo_);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) ").arg(Dialect::tableRef(def.name), def.columnNames().join(QStringLiteral(", ")))
                        + rowsSelectSql(d, q, opened.billTo_, def, true);

    // The stage holds values of described columns only: its columns carry their types without the
    // width and range checks of a stored table.
    QStringList stageColumns;
    for (const db::ColumnDef& c : def.columns)
        stageColumns << c.name + u' ' + d.columnTypeSql(c) + (def.isKeyColumn(c.name) ? QStringLiteral(" PRIMARY KEY") : QString());
    if (!conn.exec(d.createTableHead(def.name) + QStringLiteral(" (") + stageColumns.join(QStringLiteral(", ")) + u')'))
        return ResultOf<OpenedQuery>::failure(QueryDoesNotMakeSenseText(), conn.lastError());
    // Ownership is taken as soon as the table exists, so a failed insert still drops the stage
    // when opened is destroyed.
    opened.conn_ = &conn;
    opened.table_ = def.name;
    if (!conn.exec(sql, q.params))
        return ResultOf<OpenedQuery>::failure(QueryDoesNotMakeSenseText(), conn.lastError());
    // The inserted row count becomes the total ExtractToRTab walks; hv_rn runs from 1 to this
    // count.
    opened.rows_ = conn.rowsAffected();
    return ResultOf<OpenedQuery>::success(std::move(opened));
}

Result DefineRTab(const ReportRecord& record, db::Connection& conn, const OpenedQuery& query, RunProgress& progress)
{
    progress.showMessage(QStringLiteral("Defining the extract file ..."));
    const QString failure = QStringLiteral("Cannot create extract file.");
    // The work table name is spliced into SQL, so an unsafe name fails before any statement runs.
    if (!Dialect::isSafeName(record.WorkTable))
        return Result::failure(failure, QStringLiteral("unsafe table name"));
    const db::TableDef def = ExtractTableDef(record, query.items());
    if (!conn.exec(conn.dialect().createTableSql(def, def.name)))
        return Result::failure(failure, conn.lastError());
    return Result::success();
}

// ---- The copy --------------------------------------------------------------------------------

namespace {

// The statement that writes the rows of `source` (a FROM term with the stage's columns) into the
// extract table, with the values it binds before any of the source's own. With `order` null the
// source is numbered (hv_rn), which gives RCtr and the order; otherwise the table numbers the
// rows in the order of those terms (over st.c1, st.c2, ... for the items).
std::pair<QString, QVariantList> copySql(const ReportRecord& r, const Dialect& d, const std::vector<ExtractItem>& items,
                                         const db::TableDef& stage, const QString& source, const QStringList* order = nullptr)
{
    // The table definition checks each target column and gives the type of each bound placeholder.
    const db::TableDef def = ExtractTableDef(r, items);
    QStringList columns, values;
    // A stepped copy carries hv_rn into RCtr. An ordered copy leaves RCtr to the identity, which
    // numbers rows in insert order.
    if (!order) {
        columns << QStringLiteral("RCtr");
        values << QStringLiteral("hv_rn");
    }
    QVariantList params;
    // Stage column k is read as ck, and column 0 is hv_rn, so items take c1 to cN and the bill-to
    // columns continue after them.
    int c = 1;
    for (const ExtractItem& i : items) {
        columns << i.alias;
        values << QStringLiteral("c%1").arg(c++);
    }
    // Item k is read as c(k+1). A block field the query lacks yields the literal NULL, so its line
    // is formatted without it.
    auto alias = [&](const QString& name) {
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k].alias.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("c%1").arg(k + 1);
        return QStringLiteral("NULL");
    };
    for (int b = 0; b < 3; ++b) {
        if (!r.AddressFlags[b])
            continue;
        const QString p = QLatin1String(kBlockPrefix[b]);
        // Field names are prefix plus role, for example ConsName or OriginPostalCode.
        const QStringList lines = formattedAddress(alias(p + QStringLiteral("Name")), alias(p + QStringLiteral("Address1")),
                                                   alias(p + QStringLiteral("Address2")), alias(p + QStringLiteral("City")),
                                                   alias(p + QStringLiteral("StateOrProvince")), alias(p + QStringLiteral("PostalCode")));
        for (int n = 1; n <= 5; ++n) {
            columns << QStringLiteral("%1AddressFormatted%2").arg(p).arg(n);
            values << lines[n - 1];
        }
    }
    if (r.AddressFlags[BillToAddress]) {
        const std::vector<ColumnDef> bt = billToColumns();
        QStringList own;
        for (const ColumnDef& b : bt) {
            columns << b.name;
            own << QStringLiteral("c%1").arg(c++);
        }
        values << own;
        // own[2] to own[7] are BillToName, the two address lines, city, state and postal code, in
        // billToColumns order.
        const QStringList lines = formattedAddress(own[2], own[3], own[4], own[5], own[6], own[7]);
        for (int n = 1; n <= 5; ++n) {
            columns << QStringLiteral("BillToAddressFormatted%1").arg(n);
            values << lines[n - 1];
        }
    }
    // Each placeholder enters the SELECT list in the same order its value enters params, which
    // keeps the binding order right.
    const auto param = [&](const QString& column, const QVariant& v) {
        columns << column;
        values << d.typedParamSql(def.requireColumn(column));
        params << v;
    };
    // An invalid date is bound as a null value.
    param(QStringLiteral("RptStartDate"), r.StartDate.isValid() ? QVariant(r.StartDate) : QVariant());
    param(QStringLiteral("RptEndDate"), r.EndDate.isValid() ? QVariant(r.EndDate) : QVariant());
    if (!r.DateFieldName.isEmpty()) {
        const QString date = alias(r.DateFieldQName);
        const ColumnDef dateCol = col(QStringLiteral("d"), ColumnType::DateTime);
        const struct {
            const char* name;
            Dialect::DatePart part;
        } parts[] = {{"RptRecMonth", Dialect::DatePart::Month},
                     {"RptRecDay", Dialect::DatePart::Day},
                     {"RptRecYear", Dialect::DatePart::Year},
                     {"RptRecYM", Dialect::DatePart::YearMonth}};
        for (const auto& p : parts) {
            columns << QLatin1String(p.name);
            // When the date field is not among the items, all four parts are NULL and no value is
            // bound.
            if (date == u"NULL") {
                values << QStringLiteral("NULL");
                continue;
            }
            // Dates after 30 December 1899 only (a zero date is none).
            values << QStringLiteral("CASE WHEN %1 > %2 THEN %3 END").arg(date, d.typedParamSql(dateCol), d.datePartSql(date, p.part));
            params << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        }
    }
    param(QStringLiteral("Copyright"), CopyrightLine());
    param(QStringLiteral("RunDate"), r.RunDate.isValid() ? QVariant(r.RunDate) : QVariant());
    for (const QString& column : columns)
        def.requireColumn(column);

    QStringList stageColumns;
    for (const ColumnDef& sc : stage.columns)
        stageColumns << sc.name;
    // The stage's columns under short names, so that aliases never clash with ours.
    QStringList renamed;
    // hv_rn keeps its name only in the stepped copy, where the values list reads it for RCtr.
    if (!order)
        renamed << QStringLiteral("hv_rn");
    for (int k = 1; k < stageColumns.size(); ++k)
        renamed << stageColumns[k] + QStringLiteral(" AS c%1").arg(k);
    // Stepped copies insert in hv_rn order. An ordered copy with an empty list inserts with no
    // ORDER BY.
    const QString orderBy = !order ? QStringLiteral(" ORDER BY hv_rn")
        : order->isEmpty()         ? QString()
                                   : QStringLiteral(" ORDER BY ") + order->join(QStringLiteral(", "));
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (SELECT %4 FROM %5) st%6")
                            .arg(Dialect::tableRef(r.WorkTable), columns.join(QStringLiteral(", ")),
                                 values.join(QStringLiteral(", ")), renamed.join(QStringLiteral(", ")), source, orderBy);
    return {sql, params};
}

} // namespace

// Rebuilds the stage definition from the opened query's table, items and bill-to flag, the same
// inputs OpenExtractQuery used to create it.
class ExtractRun {
public:
    // The statement that copies the rows numbered from ? (exclusive) to ? (inclusive), with its
    // values before those two.
    static std::pair<QString, QVariantList> stepSql(const ReportRecord& r, const Dialect& d, const OpenedQuery& q)
    {
        const db::TableDef stage = stageDef(q.table_, q.items_, q.billTo_);
        // The two trailing placeholders bound by ExtractToRTab select the slice with hv_rn above
        // the first value and at most the second.
        return copySql(r, d, q.items_, stage, Dialect::tableRef(q.table_) + QStringLiteral(" WHERE hv_rn > ? AND hv_rn <= ?"));
    }
};

// Item k sits in stage column k + 1, hence st.c(k+1) in the order terms. The copy's own values
// come first because its SELECT list precedes the nested query in the statement text.
std::pair<QString, QVariantList> ExtractInOneStatement(const ReportRecord& record, const Dialect& dialect,
                                                       const ExtractQuery& query)
{
    const bool billTo = record.AddressFlags[BillToAddress];
    const db::TableDef stage = stageDef(QStringLiteral("hv_all"), query.items, billTo);
    QStringList order;
    for (int k : orderIndexes(query))
        order << dialect.orderTerm(QStringLiteral("st.c%1").arg(k + 1));
    auto [sql, params] = copySql(record, dialect, query.items, stage,
                                 QStringLiteral("(") + rowsSelectSql(dialect, query, billTo, stage, false) + QStringLiteral(") hv_all"),
                                 &order);
    return {sql, params + query.params};
}

ResultOf<ExtractOutcome> ExtractToRTab(const ReportRecord& record, db::Connection& conn, const OpenedQuery& query,
                                       RunProgress& progress, ExtractOptions options)
{
    progress.showTitle(record.Title);
    progress.showMessage(QStringLiteral("Extracting data ..."));
    progress.setMeter(0);
    if (!Dialect::isSafeName(record.WorkTable) || !query.isOpen())
        return ResultOf<ExtractOutcome>::failure(QStringLiteral("Cannot create extract file."), QStringLiteral("no table"));
    const auto [sql, values] = ExtractRun::stepSql(record, conn.dialect(), query);
    const qint64 total = query.rowCount();
    // Without a set step, slices hold max(2000, ceil(total / 20)) rows. For example, 100000 rows
    // give 5000 per slice (20 slices), and 10000 rows give 2000 (5 slices).
    const qint64 step = options.stepRows > 0 ? options.stepRows : std::max<qint64>(2000, (total + 19) / 20);
    ExtractOutcome out;
    // With no rows the loop is skipped; the outcome reports 0 rows and the meter shows 100.
    for (qint64 done = 0; done < total;) {
        const qint64 upTo = std::min(total, done + step);
        QVariantList params = values;
        // The first slice is 0 < hv_rn <= step, and each next slice starts where the last ended.
        params << done << upTo;
        if (!conn.exec(sql, params))
            return ResultOf<ExtractOutcome>::failure(QStringLiteral("Cannot extract the report's data."), conn.lastError());
        done = upTo;
        out.rows = done;
        // For example, 5000 of 12000 rows shows 42 percent.
        progress.setMeter(qRound(100.0 * double(done) / double(total)));
        // Stop requests are checked only between slices, never after the last one.
        if (done < total) {
            progress.processEvents();
            if (progress.stopRequest) {
                // Yes ends with the rows copied so far counted in out.rows. Any other answer
                // clears the request and continues.
                if (askWarning(QStringLiteral("Stop this query?"), MsgButtons::YesNoCancel) == MsgAnswer::Yes) {
                    out.stopped = true;
                    break;
                }
                progress.stopRequest = false;
            }
        }
    }
    progress.setMeter(100);
    return ResultOf<ExtractOutcome>::success(out);
}

// Acts only for the two named routines in the AfterExtract phase; it returns true on every path.
bool RunSpecialRoutine(const ReportRecord& record, db::Connection& conn, const QString& phase, const QString& routine,
                       RunProgress& progress)
{
    if (phase != u"AfterExtract" || (routine != u"ClosedBillsByState" && routine != u"FreightChargesReport"))
        return true;
    progress.showMessage(QStringLiteral("Correcting freight charges ..."));
    progress.setMeter(0);
    // With an unsafe table name the correction is skipped. For example, BOL numbers A, A, B in
    // RCtr order zero the second A row's charges. A first row with an empty or null BOL is zeroed
    // too, since it is compared with ''.
    if (Dialect::isSafeName(record.WorkTable)) {
        const QString t = Dialect::tableRef(record.WorkTable);
        // Each row against the row before it in RCtr order (the first against an empty number).
        conn.exec(QStringLiteral("UPDATE %1 SET LadingFreightCharges = 0 WHERE RCtr IN (SELECT RCtr FROM "
                                 "(SELECT RCtr, COALESCE(LadingBOLNo, '') AS b, COALESCE(LAG(LadingBOLNo) OVER (ORDER BY RCtr), '') AS pb "
                                 "FROM %1) x WHERE b = pb)")
                      .arg(t));
    }
    progress.setMeter(100);
    return true;
}

QString NoDataText()
{
    return QStringLiteral("No Data to Report");
}

QStringList NoDataColumns()
{
    return {QStringLiteral("LadingBOLNo"), QStringLiteral("OriginName"), QStringLiteral("ConsName"),
            QStringLiteral("CarrierName"), QStringLiteral("InventorySuppName"), QStringLiteral("InventoryLocDesc")};
}

} // namespace hv::reports
