/*
 * Turns a report's saved field lines and date range into a QueryPlan, and the plan into one
 * parameterised SELECT. QueryPrep checks each line against the catalogue, flags its table, adds a
 * select item for each non-special field and converts its checked selectors into conditions. It
 * then adds the date range, the standard order and the joins the flagged tables need, and writes
 * the flags and the select list back into the report record. The Sql functions read only the plan:
 * the select list, the From list in table order, a WHERE that ANDs every condition with the values
 * as parameters, and the order terms.
 */
#include "QueryPrep.h"
#include "DateParts.h"
#include "QueryFieldLine.h"
#include "QuerySelectors.h"
#include "TableDefs.h"
#include "UserLines.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace hv::reports {

namespace {

using Op = QueryTerm::Op;
using Flags = std::array<bool, kQueryTableCount>;
using Plan = ResultOf<QueryPlan>;

bool flagged(const Flags& f, QueryTable t) { return f[static_cast<size_t>(t)]; }

// A QueryCondition's anyOf is a list of AND-ed term lists that are ORed together. This builds one
// alternative holding one term.
QueryCondition single(QueryTerm term) { return QueryCondition{{{std::move(term)}}}; }

// A join of two described columns (an unknown name throws when the joins are first built).
QueryCondition join(QueryTable leftTable, QStringView left, QueryTable rightTable, QStringView right)
{
    // The term carries the left column's type. The right side is only a column name, which termSql
    // writes directly.
    const db::ColumnDef& l = schema::requireColumn(queryTableName(leftTable), left);
    QueryTerm t;
    t.column = l.name;
    t.type = l.type;
    t.op = Op::EqualColumn;
    t.otherColumn = schema::requireColumn(queryTableName(rightTable), right).name;
    return single(std::move(t));
}

Plan refused(const QString& fieldName, const QString& reason)
{
    // The standard text with the field's name on a second line forms the message, and the reason
    // becomes the detail.
    return Plan::failure(QueryDoesNotMakeSenseText() + u'\n' + fieldName, reason);
}

// A field of the catalogue as its conditions compare it.
struct Field {
    QString column;
    db::ColumnType type = db::ColumnType::VarChar;
    QString letter;

    QueryTerm term(Op op, QVariant value = {}) const
    {
        QueryTerm t;
        t.column = column;
        t.type = type;
        t.op = op;
        t.value = std::move(value);
        return t;
    }
    // Only text fields also test against the empty string for types "G" and "H".
    bool isText() const { return letter == u"A" || letter == u"M"; }
    bool isDate() const { return letter == u"D"; }
};

QDate dayOf(const QString& selector)
{
    std::uint16_t y = 0, m = 0, d = 0;
    ParseDateText(selector, y, m, d);
    // If ParseDateText leaves the year at 0, the result is a null QDate.
    return y == 0 ? QDate() : QDate(y, m, d);
}

// A checked selector as the value the column is compared with: text as typed, whole numbers and
// 0/1 as numbers, decimals as their text (compared as numbers by the database).
std::optional<QVariant> comparedValue(const QString& selector, const Field& f)
{
    // A whole number must parse as a 64-bit integer, so "12a" makes the whole field fail.
    if (f.letter == u"I") {
        bool ok = false;
        const qint64 v = selector.toLongLong(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    if (f.letter == u"L")
        return QVariant(selector == u"1" ? 1 : 0);
    return QVariant(selector);
}

// The conditions of one field's checked selectors (type "A" to "J"), in the order they are added.
std::optional<std::vector<QueryCondition>> selectorConditions(const Field& f, QChar type, const QStringList& s)
{
    std::vector<QueryCondition> out;
    // "I" and "J" use only the first selector, as a LIKE or NOT LIKE pattern.
    if (type == u'I' || type == u'J') {
        out.push_back(single(f.term(type == u'I' ? Op::Like : Op::NotLike, s.value(0))));
        return out;
    }
    if (type == u'G') {
        // "G" builds one condition: null or, for text, empty, as two alternatives.
        QueryCondition c = single(f.term(Op::IsNull));
        if (f.isText())
            c.anyOf.push_back({f.term(Op::IsEmpty)});
        out.push_back(std::move(c));
        return out;
    }
    if (type == u'H') {
        // "H" builds separate conditions that must all hold: not null and, for text, not empty.
        out.push_back(single(f.term(Op::IsNotNull)));
        if (f.isText())
            out.push_back(single(f.term(Op::IsNotEmpty)));
        return out;
    }
    if (f.isDate()) {
        // Each date stands for its whole day: from its midnight to before the next one.
        std::vector<QDate> d;
        for (const QString& v : s)
            d.push_back(dayOf(v));
        const auto from = [&](Op op, const QDate& day) { return f.term(op, day); };
        switch (type.unicode()) {
        // "A" gives one condition whose alternatives are whole days: a day d gives >= d and < d+1.
        // With no dates it adds nothing.
        case u'A': {
            QueryCondition c;
            for (const QDate& day : d)
                c.anyOf.push_back({from(Op::GreaterOrEqual, day), from(Op::Less, day.addDays(1))});
            if (!d.empty())
                out.push_back(std::move(c));
            break;
        }
        case u'B':
            // "B" adds one condition per date, each keeping the value outside that whole day, so
            // every listed day is excluded.
            for (const QDate& day : d)
                out.push_back(QueryCondition{{{from(Op::Less, day)}, {from(Op::GreaterOrEqual, day.addDays(1))}}});
            break;
        case u'C':
            // "C" runs from the first day's midnight to before the day after the second, so both
            // end days are included.
            out.push_back(single(from(Op::GreaterOrEqual, d[0])));
            out.push_back(single(from(Op::Less, d[1].addDays(1))));
            break;
        // "D" gives one condition that is true before the first day or from the day after the
        // second, which is outside the range.
        case u'D': out.push_back(QueryCondition{{{from(Op::Less, d[0])}, {from(Op::GreaterOrEqual, d[1].addDays(1))}}}); break;
        // "E" keeps values after the day, starting at the next midnight. "F" keeps values before
        // the day's midnight.
        case u'E': out.push_back(single(from(Op::GreaterOrEqual, d[0].addDays(1)))); break;
        case u'F': out.push_back(single(from(Op::Less, d[0]))); break;
        default: return std::nullopt;
        }
        return out;
    }
    // Every selector must convert; one bad value refuses the whole field.
    std::vector<QVariant> v;
    for (const QString& one : s) {
        const auto value = comparedValue(one, f);
        if (!value)
            return std::nullopt;
        v.push_back(*value);
    }
    switch (type.unicode()) {
    // "A" gives one condition whose alternatives are equal-to terms, so any listed value matches.
    case u'A': {
        QueryCondition c;
        for (const QVariant& one : v)
            c.anyOf.push_back({f.term(Op::Equal, one)});
        if (!v.empty())
            out.push_back(std::move(c));
        break;
    }
    case u'B':
        for (const QVariant& one : v)
            out.push_back(single(f.term(Op::NotEqual, one)));
        break;
    case u'C':
        // "C" is inclusive at both ends: between v0 and v1.
        out.push_back(single(f.term(Op::GreaterOrEqual, v[0])));
        out.push_back(single(f.term(Op::LessOrEqual, v[1])));
        break;
    // "D" is strictly outside: less than v0 or greater than v1.
    case u'D': out.push_back(QueryCondition{{{f.term(Op::Less, v[0])}, {f.term(Op::Greater, v[1])}}}); break;
    case u'E': out.push_back(single(f.term(Op::Greater, v[0]))); break;
    case u'F': out.push_back(single(f.term(Op::Less, v[0]))); break;
    default: return std::nullopt;
    }
    return out;
}

QString displayName(const QueryControlRow& row)
{
    // A blank display name falls back to the field name in messages.
    return row.QyCtl_HName0.trimmed().isEmpty() ? row.QyCtl_FName : row.QyCtl_HName0;
}

// The field of a checked, not special catalogue row.
Field fieldOf(const QueryControlRow& row)
{
    // queryTableOf is dereferenced without a test. QueryPrep calls this only after catalogue.check
    // has passed for a non-special row, and check has already found both the table and the column.
    const db::ColumnDef& c = schema::requireColumn(queryTableName(*queryTableOf(row.QyCtl_TName)), row.QyCtl_FName);
    return Field{c.name, c.type, row.QyCtl_FType};
}

QString termSql(const QueryTerm& t, const db::Dialect& dialect, QVariantList& params)
{
    // Each compared value is appended to params in the same order as its "?" in the text, which
    // keeps the SQL and the list aligned.
    const auto compare = [&](const char* op) {
        params << t.value;
        return t.column + QLatin1String(op) + u'?';
    };
    switch (t.op) {
    case Op::Equal: return compare(" = ");
    case Op::NotEqual: return compare(" <> ");
    case Op::Less: return compare(" < ");
    case Op::LessOrEqual: return compare(" <= ");
    case Op::Greater: return compare(" > ");
    case Op::GreaterOrEqual: return compare(" >= ");
    case Op::IsNull: return t.column + QStringLiteral(" IS NULL");
    case Op::IsNotNull: return t.column + QStringLiteral(" IS NOT NULL");
    case Op::IsEmpty: return t.column + QStringLiteral(" = ''");
    case Op::IsNotEmpty: return t.column + QStringLiteral(" <> ''");
    case Op::Like:
    case Op::NotLike:
        params << t.value;
        // The dialect wraps the column for pattern matching, and the pattern is the bound value.
        return dialect.likeSql(dialect.patternTextSql(t.column, t.type), t.op == Op::NotLike);
    case Op::EqualColumn: return t.column + QStringLiteral(" = ") + t.otherColumn;
    }
    return {};
}

} // namespace

std::vector<QueryCondition> QueryPlan::conditions() const
{
    // The order is selectors, then the date range, then joins, and QueryWhereSql writes them and
    // their parameters in that order.
    std::vector<QueryCondition> all = selectorConditions;
    all.insert(all.end(), dateConditions.begin(), dateConditions.end());
    all.insert(all.end(), joins.begin(), joins.end());
    return all;
}

QString QueryDoesNotMakeSenseText()
{
    return QStringLiteral("The query for this report does not make sense.");
}

// The report link must match exactly, case included, and an unknown report has no order. The
// entries are aliases, which QueryPrep later checks against the selected items.
QStringList StandardReportOrder(const QString& reportLink)
{
    static const QList<QPair<QString, QStringList>> orders = {
        {QStringLiteral("CarrierReport"), {QStringLiteral("LadingCarrierNo"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("ClosedBillsByCarrier"), {QStringLiteral("LadingCarrierNo"), QStringLiteral("ConsStateOrProvince"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("ClosedBillsByState"), {QStringLiteral("ConsStateOrProvince"), QStringLiteral("LadingCarrierNo"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("ConsigneeReport"), {QStringLiteral("LadingConsNo"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("DailySummaryReport"), {QStringLiteral("LadingDate"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("FreightChargesReport"), {QStringLiteral("LadingFreightChargeTerms"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("InvDetByLocation"), {QStringLiteral("InventoryLocNoRef"), QStringLiteral("InventoryItemNo"), QStringLiteral("InventoryNo")}},
        {QStringLiteral("InvDetBySupplier"), {QStringLiteral("InventorySuppNoRef"), QStringLiteral("InventoryItemNo"), QStringLiteral("InventoryNo")}},
        {QStringLiteral("InvSummBySupplier"), {QStringLiteral("InventorySuppNoRef"), QStringLiteral("InventoryItemNo"), QStringLiteral("InventoryNo")}},
        {QStringLiteral("OriginReport"), {QStringLiteral("LadingOriginNo"), QStringLiteral("LadingBOLNo")}},
        {QStringLiteral("PredefCarInfoMasterList"), {QStringLiteral("PredefCarrierInfoNo")}},
    };
    for (const auto& [link, order] : orders)
        if (link == reportLink)
            return order;
    return {};
}

// A join is added only when its second table is flagged. Lading anchors the joins when it is
// flagged, otherwise CarInfo, otherwise Inventory. For example, Lading and Carriers flagged give
// the single join LaCaNo = CaNo.
std::vector<QueryCondition> QueryJoins(const Flags& f)
{
    using T = QueryTable;
    std::vector<QueryCondition> out;
    const auto add = [&](T table, QueryCondition c) {
        if (flagged(f, table))
            out.push_back(std::move(c));
    };
    const auto inventoryTables = [&] {
        add(T::InvenLoc, join(T::InvenLoc, u"InvLNo", T::Inventory, u"InvLocNo"));
        add(T::InvenSupp, join(T::InvenSupp, u"InvSNo", T::Inventory, u"InvSuppNo"));
        // CarInfoPD is joined through the inventory item number, so it is linked only when
        // Inventory is flagged.
        add(T::CarInfoPD, join(T::Inventory, u"InvItemNo", T::CarInfoPD, u"CFPDNo"));
    };
    if (flagged(f, T::Lading)) {
        add(T::CarInfo, join(T::Lading, u"LaNo", T::CarInfo, u"CFLaNo"));
        add(T::Carriers, join(T::Lading, u"LaCaNo", T::Carriers, u"CaNo"));
        add(T::Cons, join(T::Lading, u"LaCoNo", T::Cons, u"CoNo"));
        add(T::CustOrderInfo, join(T::Lading, u"LaNo", T::CustOrderInfo, u"CILaNo"));
        add(T::Origins, join(T::Lading, u"LaOrNo", T::Origins, u"OrNo"));
        add(T::Inventory, join(T::Lading, u"LaNo", T::Inventory, u"InvLaNo"));
        if (flagged(f, T::Inventory))
            inventoryTables();
    } else if (flagged(f, T::CarInfo)) {
        // Without Lading, CarInfo links CustOrderInfo and Inventory by its lading number, and
        // Carriers, Cons and Origins get no join.
        add(T::CustOrderInfo, join(T::CarInfo, u"CFLaNo", T::CustOrderInfo, u"CILaNo"));
        if (flagged(f, T::Inventory)) {
            add(T::Inventory, join(T::CarInfo, u"CFLaNo", T::Inventory, u"InvLaNo"));
            inventoryTables();
        }
    } else if (flagged(f, T::Inventory)) {
        inventoryTables();
    }
    return out;
}

ResultOf<QueryPlan> QueryPrep(ReportRecord& record, const QString& fieldLines, const QueryCatalogue& catalogue)
{
    QueryPlan plan;
    // The plan starts from the record's flags, so a table already flagged there stays in the From
    // list even when no field names it.
    plan.tableFlags = record.TableFlags;
    const auto flag = [&](const QueryControlRow& row) { plan.tableFlags[static_cast<size_t>(*queryTableOf(row.QyCtl_TName))] = true; };

    const QStringList lines = LinesOf(fieldLines);
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        // Blank lines are skipped but still counted, so i stays the line index that
        // QueryFieldFromLine expects.
        if (lines[i].trimmed().isEmpty())
            continue;
        QueryFieldRecord line;
        QueryFieldFromLine(fieldLines, line, i);
        const QString name = line.FieldName.str();
        const QueryControlRow* row = catalogue.byFieldName(name);
        if (!row)
            return refused(name, QStringLiteral("No query field is named \"%1\".").arg(name));
        // More than seven tildes means fields that QueryFieldFromLine would drop without notice,
        // so the line is refused instead.
        if (lines[i].count(u'~') > 7)
            return refused(displayName(*row), QStringLiteral("The line \"%1\" has more than seven fields.").arg(lines[i]));
        if (const Result ok = catalogue.check(*row); !ok)
            return refused(displayName(*row), ok.message);
        // Only one line per field is allowed, compared upper case.
        if (seen.contains(row->QyCtl_FName.toUpper()))
            return refused(displayName(*row), QStringLiteral("The field \"%1\" has more than one line.").arg(row->QyCtl_FName));
        seen.insert(row->QyCtl_FName.toUpper());
        // The table is flagged before the special test, so a special field still puts its table
        // into the From list.
        flag(*row);
        if (row->QyCtl_Spcl) {
            // Nothing is selected for it, so nothing can be compared.
            const bool selectors = std::any_of(line.Selectors.begin(), line.Selectors.end(), [](const auto& s) { return !s.str().isEmpty(); });
            const QString type = line.SelectorType.str();
            // An empty type or "A" with no selectors is accepted as a plain tick.
            if (selectors || !(type.isEmpty() || type == u"A"))
                return refused(displayName(*row), QStringLiteral("A special field takes no selectors."));
            continue;
        }
        const Field field = fieldOf(*row);
        plan.items.push_back(QueryItem{field.column, row->QyCtl_QName, *queryTableOf(row->QyCtl_TName), row->QyCtl_FType});

        // An empty type adds no condition.
        if (line.SelectorType.str().isEmpty())
            continue;
        std::array<QString, 5> entries;
        for (size_t k = 0; k < entries.size(); ++k)
            entries[k] = line.Selectors[k].str();
        // CheckSelectors validates the five entries for the type and letter. Its result, not the
        // raw line, feeds the conditions.
        const ResultOf<QueryFieldRecord> checked =
            CheckSelectors(entries, line.SelectorType.str(), row->QyCtl_FType, displayName(*row), field.column);
        if (!checked)
            return refused(displayName(*row), checked.message);
        // Empty selectors are dropped and the values close up: entries in slots 1 and 4 become
        // values 0 and 1.
        QStringList selectors;
        for (const auto& s : checked.value.Selectors)
            if (!s.str().isEmpty())
                selectors << s.str();
        // The first character of the checked type picks the case in selectorConditions.
        const auto conditions = selectorConditions(field, checked.value.SelectorType.str().at(0), selectors);
        if (!conditions)
            return refused(displayName(*row), QStringLiteral("A selector of \"%1\" cannot be compared.").arg(field.column));
        plan.selectorConditions.insert(plan.selectorConditions.end(), conditions->begin(), conditions->end());
    }

    // The date range: from the start date's midnight to before the midnight after the end date.
    const QString dateField = record.DateFieldName.str();
    if (!dateField.isEmpty()) {
        const QueryControlRow* row = catalogue.byFieldName(dateField);
        if (!row)
            return refused(dateField, QStringLiteral("No query field is named \"%1\".").arg(dateField));
        if (const Result ok = catalogue.check(*row); !ok)
            return refused(displayName(*row), ok.message);
        // The range needs a non-special field with letter "D".
        if (row->QyCtl_Spcl || row->QyCtl_FType != u"D")
            return refused(displayName(*row), QStringLiteral("The date range can only apply to a date field."));
        flag(*row);
        const Field field = fieldOf(*row);
        // Either end may be missing; an invalid start or end adds no bound. The end bound is
        // before the midnight after the end date.
        if (record.StartDate.isValid())
            plan.dateConditions.push_back(single(field.term(Op::GreaterOrEqual, record.StartDate.date())));
        if (record.EndDate.isValid())
            plan.dateConditions.push_back(single(field.term(Op::Less, record.EndDate.date().addDays(1))));
    }

    // Special fields add no item, so a query made only of them, or only of a date range, is
    // refused here.
    if (plan.items.empty())
        return Plan::failure(QueryDoesNotMakeSenseText(), QStringLiteral("The query selects no field."));

    plan.orderBy = StandardReportOrder(record.ReportLink.str());
    // Every order alias must be one of the selected items, compared without case.
    for (const QString& alias : plan.orderBy) {
        const bool selected = std::any_of(plan.items.begin(), plan.items.end(),
                                          [&](const QueryItem& it) { return it.alias.compare(alias, Qt::CaseInsensitive) == 0; });
        if (!selected)
            return refused(alias, QStringLiteral("The report is ordered by \"%1\", which it does not select.").arg(alias));
    }

    // The joins use the final flags, which include tables flagged by field lines and by the date
    // range.
    plan.joins = QueryJoins(plan.tableFlags);
    record.TableFlags = plan.tableFlags;
    // The items are appended to whatever SelectList already held.
    for (const QueryItem& item : plan.items)
        record.SelectList << item.column + QStringLiteral(" AS ") + item.alias;
    return Plan::success(std::move(plan));
}

QString QuerySelectListSql(const QueryPlan& plan)
{
    QStringList items;
    for (const QueryItem& item : plan.items)
        items << item.column + QStringLiteral(" AS ") + item.alias;
    return items.join(QStringLiteral(", "));
}

QString QueryFromSql(const QueryPlan& plan)
{
    QStringList tables;
    // Tables are listed in enum order. The joins appear as WHERE conditions, not as JOIN clauses.
    for (int i = 0; i < kQueryTableCount; ++i)
        if (plan.tableFlags[static_cast<size_t>(i)])
            tables << queryTableName(static_cast<QueryTable>(i));
    return tables.join(QStringLiteral(", "));
}

QuerySql QueryConditionSql(const QueryCondition& condition, const db::Dialect& dialect)
{
    QuerySql out;
    QStringList alternatives;
    for (const auto& terms : condition.anyOf) {
        QStringList parts;
        for (const QueryTerm& t : terms)
            parts << termSql(t, dialect, out.params);
        alternatives << parts.join(QStringLiteral(" AND "));
    }
    // A single alternative is written bare. Several are each parenthesised and ORed, as in (a AND
    // b) OR (c).
    if (alternatives.size() == 1)
        out.sql = alternatives.first();
    else
        out.sql = u'(' + alternatives.join(QStringLiteral(") OR (")) + u')';
    return out;
}

QuerySql QueryWhereSql(const QueryPlan& plan, const db::Dialect& dialect)
{
    QuerySql out;
    QStringList parts;
    for (const QueryCondition& c : plan.conditions()) {
        const QuerySql one = QueryConditionSql(c, dialect);
        // Each condition is parenthesised so that its OR does not bind across the outer AND.
        parts << u'(' + one.sql + u')';
        out.params += one.params;
    }
    if (!parts.isEmpty())
        out.sql = QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND "));
    return out;
}

QString QueryOrderSql(const QueryPlan& plan, const db::Dialect& dialect)
{
    if (plan.orderBy.isEmpty())
        return {};
    QStringList terms;
    for (const QString& alias : plan.orderBy)
        terms << dialect.orderTerm(alias);
    return QStringLiteral("ORDER BY ") + terms.join(QStringLiteral(", "));
}

QuerySql QueryStatement(const QueryPlan& plan, const db::Dialect& dialect)
{
    // The WHERE is built first to collect the parameters. The returned params are the WHERE's,
    // which are the only values the statement binds.
    QuerySql out = QueryWhereSql(plan, dialect);
    QString sql = QStringLiteral("SELECT ") + QuerySelectListSql(plan) + QStringLiteral(" FROM ") + QueryFromSql(plan);
    if (!out.sql.isEmpty())
        sql += u' ' + out.sql;
    if (const QString order = QueryOrderSql(plan, dialect); !order.isEmpty())
        sql += u' ' + order;
    out.sql = sql;
    return out;
}

} // namespace hv::reports
