#pragma once
// Query building: the field lines of a saved query or a standard report become a plan (select
// items, typed conditions with their values, the tables and their joins, the order list), which
// each backend renders through its dialect into one SELECT with bound "?" values. Every name in
// the statement comes from the table descriptions (through the checked catalogue) or from the
// fixed join and order tables below; no value is ever written into the statement's text.
#include "QueryCatalogue.h"
#include "ReportRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <vector>

namespace hv::reports {

// One comparison of a column. Values are typed as the column compares them: text for text
// columns and patterns, whole numbers, numbers as their text (compared as numbers), 0/1, and
// dates as the midnight that begins the day.
struct QueryTerm {
    enum class Op {
        Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
        IsNull, IsNotNull, IsEmpty, IsNotEmpty,   // IsEmpty/IsNotEmpty: = '' and <> ''
        Like, NotLike,                            // the column's one text form against a pattern
        EqualColumn,                              // a join: column = otherColumn
    };
    QString column;
    db::ColumnType type = db::ColumnType::VarChar;
    Op op = Op::Equal;
    QVariant value;
    QString otherColumn;

    bool operator==(const QueryTerm&) const = default;
};

// One condition of the where list: alternatives joined by OR, each alternative the AND of its
// terms.
struct QueryCondition {
    std::vector<std::vector<QueryTerm>> anyOf;

    bool operator==(const QueryCondition&) const = default;
};

struct QueryItem {
    QString column;   // the catalogue's QyCtl_FName, a described column
    QString alias;    // its QyCtl_QName
    QueryTable table = QueryTable::Lading;
    QString fieldType;   // the catalogue's type letter
};

struct QueryPlan {
    std::vector<QueryItem> items;                // one per line of a field that is not special
    std::vector<QueryCondition> selectorConditions;
    std::vector<QueryCondition> dateConditions;
    std::vector<QueryCondition> joins;
    std::array<bool, kQueryTableCount> tableFlags{};   // the tables the lines and the date field read
    QStringList orderBy;                         // aliases (standard reports only)

    // Selector conditions, then date conditions, then joins.
    std::vector<QueryCondition> conditions() const;
};

// A rendered piece of SQL with its values, in placeholder order.
struct QuerySql {
    QString sql;
    QVariantList params;
};

// The message of a query that cannot be rendered; the field's name follows it.
QString QueryDoesNotMakeSenseText();

// Builds the plan of the field lines (QyMast_Data). Reads record.StartDate, record.EndDate and
// record.DateFieldName; on success sets the table flags of the plan's tables in record.TableFlags
// (it only sets flags) and appends the select items ("FName AS QName") to record.SelectList. The
// conditions with their values stay in the plan (record.WhereList is not written).
//
// - Each line is read with QueryFieldFromLine; an empty line is skipped. A line with more than
//   seven fields, a field name the catalogue lacks or names twice in the lines, a catalogue row that
//   fails QueryCatalogue::check, a selector type other than empty or "A" to "J", or selectors that
//   CheckSelectors refuses for the type and the field's type letter: the whole query is refused.
// - An empty type, and type "A" without selectors, add no condition.
// - Dates compare by whole days: a date selector stands for its whole day, and the range runs from
//   the start date's midnight to before the midnight after the end date.
// - The date field must be a catalogue row of type "D"; its table is flagged.
// - Joins follow the fixed rules of the query tables; without Lading, carrier lines join inventory
//   rows by CFLaNo = InvLaNo.
// - A standard report's order list must name selected aliases.
// A refusal's message is QueryDoesNotMakeSenseText(), a line break and the field's display name
// (its field name when the catalogue lacks it); the detail tells why. The record is then unchanged.
ResultOf<QueryPlan> QueryPrep(ReportRecord& record, const QString& fieldLines, const QueryCatalogue& catalogue);

// The order list of a standard report's link (compared exactly), else empty.
QStringList StandardReportOrder(const QString& reportLink);

// The joins for a set of table flags, in the order the rules add them.
std::vector<QueryCondition> QueryJoins(const std::array<bool, kQueryTableCount>& tableFlags);

// The pieces of the statement for a backend.
QString QuerySelectListSql(const QueryPlan& plan);   // "LaNo AS LadingBOLNo, ..."
QString QueryFromSql(const QueryPlan& plan);         // "Carriers, Lading": flagged tables, fixed order
QuerySql QueryConditionSql(const QueryCondition& condition, const db::Dialect& dialect);
QuerySql QueryWhereSql(const QueryPlan& plan, const db::Dialect& dialect);   // "WHERE (...) AND (...)" or empty
QString QueryOrderSql(const QueryPlan& plan, const db::Dialect& dialect);    // "ORDER BY ..." or empty
// "SELECT <items> FROM <tables> [WHERE ...] [ORDER BY ...]".
QuerySql QueryStatement(const QueryPlan& plan, const db::Dialect& dialect);

} // namespace hv::reports
