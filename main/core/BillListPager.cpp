// The bill list's pager (BillListPager.h): its statements built once from the sort field and the
// history filter, the RowPager calls, and the runs of a list sorted by a master table's value.
// A page is read beside an edge the list holds (BillListBeside.cpp) or, without one, counted from
// the nearer end of the list (BillListLocate.cpp).
#include "BillListPager.h"

#include <algorithm>

namespace hv::mainprog::billlist {

namespace {

constexpr Party parties[] = {
    {"Carriers", "CaNo", "LaCaNo"},
    {"Cons", "CoNo", "LaCoNo"},
    {"Origins", "OrNo", "LaOrNo"},
};

// The master table of a sort expression ("Cons.CoCity": the consignees); null for the bills' own
// columns.
const Party* partyOf(const QString& sort)
{
    for (const Party& p : parties)
        if (sort.startsWith(QLatin1String(p.table) + u'.'))
            return &p;
    return nullptr;
}

} // namespace

BillListPagerImpl::BillListPagerImpl(db::Connection& conn, HistoryFilter filter, const QString& sortField)
    : c_(conn), field_(listSortField(sortField)), sort_(sortExpression(field_)),
      filter_(field_ == u"LaNo" || field_ == u"LaHistory" ? filterText(filter) : filterBesideOrder(conn.dialect(), filter)),
      countFilter_(filterText(filter)), otherFilter_(filterText(filter == HistoryFilter::No ? HistoryFilter::Only : HistoryFilter::No))
{
    // Counting needs only the bills, and the table of the sort column when the sort value is
    // compared: each master table is joined on its key, so a join never adds or drops a bill.
    countFrom_ = QStringLiteral("FROM Lading");
    party_ = partyOf(sort_);
    if (!party_)
        return;
    const QString table = QLatin1String(party_->table);
    const QString key = table + u'.' + QLatin1String(party_->key);
    const QString billColumn = QStringLiteral("Lading.") + QLatin1String(party_->billColumn);
    countFrom_ += QStringLiteral(" LEFT OUTER JOIN %1 ON %2 = %3").arg(table, billColumn, key);
    // Sorted by a name or city of a master table, the list is two runs: the bills without the
    // value (no master row, or one without the value) by bill number, then the others in the
    // value's order, read from the master table's index of the value with each row's bills
    // from the bills' index of its key (equal values of several rows sorted by bill number).
    for (const Party& p : parties)
        if (&p != party_)
            otherJoins_ += QStringLiteral(" LEFT OUTER JOIN %1 ON Lading.%2 = %1.%3")
                               .arg(QLatin1String(p.table), QLatin1String(p.billColumn), QLatin1String(p.key));
    namedFrom_ = QStringLiteral("FROM ") + table + QStringLiteral(" CROSS JOIN Lading") + otherJoins_;
    named_ = QStringLiteral("%1 = %2 AND %3 IS NOT NULL").arg(billColumn, key, sort_);
    // The bills of the outer statement's master row, in a sub-select of its own bills.
    ownBills_ = QStringLiteral("%1 = %2").arg(billColumn, key);
    // The bills' distinct keys, each found by one seek in the index of the key; those without
    // a master row holding the value mark the bills of the first run.
    unnamedWith_ = QStringLiteral(
                       "WITH RECURSIVE HvKeys(v) AS (SELECT MIN(%1) FROM Lading UNION ALL "
                       "SELECT (SELECT MIN(%1) FROM Lading WHERE %1 > HvKeys.v) FROM HvKeys WHERE HvKeys.v IS NOT NULL), "
                       "HvUnnamed(v) AS (SELECT v FROM HvKeys WHERE v IS NOT NULL AND NOT EXISTS "
                       "(SELECT 1 FROM %2 WHERE %3 = HvKeys.v AND %4 IS NOT NULL)) ")
                       .arg(billColumn, table, key, sort_);
    unnamed_ = QStringLiteral("(%1 IS NULL OR %1 IN (SELECT v FROM HvUnnamed))").arg(billColumn);
}

std::optional<int> BillListPagerImpl::count()
{
    const auto n = countBills();
    if (n)
        count_ = *n;
    return n;
}

// byNumber: the bill number; in a master table's order: the value, the bill's key of the
// master row, the number; else the value and the number.
db::RowPager::Edge BillListPagerImpl::edgeOf(const db::Rows& rows, int row) const
{
    const db::Row r = rows[row];
    if (byNumber())
        return {r.value(u"LaNo")};
    if (party_)
        return {r.value(field_), r.value(QString::fromLatin1(party_->billColumn)), r.value(u"LaNo")};
    return {r.value(field_), r.value(u"LaNo")};
}

std::optional<db::Rows> BillListPagerImpl::rows(int first, int n, const Edge& before, const Edge& after)
{
    if (n <= 0)
        return db::Rows();
    const std::optional<Mark> mark = markOf(before.isEmpty() ? after : before);
    if (mark) {
        const bool reversed = before.isEmpty();
        if (party_)
            return notePlace(*mark) ? runBeside(reversed, *mark, n, true) : std::nullopt;
        return noteMoved(*mark) ? beside(reversed, *mark, n, movedOut()) : std::nullopt;
    }
    if (count_ < 0 && !count())
        return std::nullopt;
    // Counted from the nearer end: a page at an end is read there; one further in is read
    // beside the bill just outside it on that side, which is found without reading any bill's
    // row (locate), since an offset read would read and join every row it passes over.
    const bool reversed = first > count_ / 2;
    const int offset = reversed ? std::max(0, count_ - first - n) : first;
    if (offset > 0) {
        const auto edge = locate(reversed ? first + n : first - 1, reversed);
        if (!edge)
            return std::nullopt;
        if (*edge)
            return party_ ? runBeside(reversed, **edge, n, false) : beside(reversed, **edge, n, {});
    }
    if (party_)
        return runRows(first, n);
    auto rows = c_.query(selectText() + whereText(filter_) + orderText(c_.dialect(), field_, reversed) + QStringLiteral(" LIMIT ? OFFSET ?"),
                         {n, offset});
    if (!rows || !reversed)
        return rows;
    return inListOrder(std::move(*rows));
}

// The two runs of a list sorted by a master table's value (the first `unnamed`, the second
// `named`): a run's rows under the condition `extra`, in the list's order or backwards. The
// second run's rows are only each master row's first bills (under the filter and `extra`, by
// number in the direction read; their number a bound parameter after the pick's own `extra`
// parameters and before the list's): within a value shared by several rows only those can be
// among the first rows read, so only they are sorted by number, never all bills of the value.
QString BillListPagerImpl::runSql(bool named, const QString& extra, bool descending) const
{
    if (named) {
        // The bills' own conditions are the sub-select's: repeated outside, they would let the
        // server's planner join the other way round.
        const QString valued = sort_ + QStringLiteral(" IS NOT NULL");
        const QString condition = extra.isEmpty() ? valued : valued + QStringLiteral(" AND ") + extra;
        const QString own = QStringLiteral("SELECT Lading.LaNo FROM Lading")
            + whereText(filter_, ownBills_ + (extra.isEmpty() ? QString() : QStringLiteral(" AND ") + extra))
            + QStringLiteral(" ORDER BY ") + c_.dialect().orderTerm(u"Lading.LaNo", descending) + QStringLiteral(" LIMIT ?");
        const db::Dialect::LimitedJoin join = c_.dialect().limitedJoinSql(u"Lading", u"LaNo", own);
        return columnsText() + QStringLiteral("FROM ") + QLatin1String(party_->table) + join.from + otherJoins_
            + whereText(join.condition, condition)
            + orderText(c_.dialect(), field_, descending);
    }
    return selectText() + whereText(filter_, extra.isEmpty() ? unnamed_ : unnamed_ + QStringLiteral(" AND ") + extra)
        + (descending ? QStringLiteral(" ORDER BY Lading.LaNo DESC") : QStringLiteral(" ORDER BY Lading.LaNo"));
}

// The statement of a run's rows (see Run).
BillListPagerImpl::Run BillListPagerImpl::runQuery(bool named, const QString& extra, QVariantList params, bool descending, int n, int offset) const
{
    if (named) {
        // First the condition in each master row's bills and their number, then in the list.
        params = QVariantList(params) << qint64(n) + offset << params;
    }
    params << n << offset;
    return {named ? QString() : unnamedWith_, runSql(named, extra, descending) + QStringLiteral(" LIMIT ? OFFSET ?"), params};
}

// The same rows read (always returned in the list's order).
std::optional<db::Rows> BillListPagerImpl::runRead(bool named, const QString& extra, const QVariantList& params, bool descending, int n, int offset)
{
    const Run run = runQuery(named, extra, params, descending, n, offset);
    auto rows = c_.query(run.with + run.sql, run.params);
    if (!rows || !descending)
        return rows;
    return inListOrder(std::move(*rows));
}

// The rows of a run under `extra`, counted up to `bound` (all when negative).
std::optional<int> BillListPagerImpl::runCount(bool named, const QString& extra, QVariantList params, qint64 bound)
{
    const QString where = whereText(filter_, extra.isEmpty() ? (named ? named_ : unnamed_)
                                                             : (named ? named_ : unnamed_) + QStringLiteral(" AND ") + extra);
    const QString rowsSql = QStringLiteral("SELECT 1 ") + (named ? namedFrom_ : QStringLiteral("FROM Lading")) + where;
    const QString with = named ? QString() : unnamedWith_;
    if (bound < 0)
        return number(with + QStringLiteral("SELECT COUNT(*) FROM (") + rowsSql + QStringLiteral(") AS HvPart"), params);
    params << bound;
    return number(with + QStringLiteral("SELECT COUNT(*) FROM (") + rowsSql + QStringLiteral(" LIMIT ?) AS HvPart"), params);
}

// Where the bill `key` stands: nullopt when the statement failed; `found` false when there is
// no such bill.
std::optional<BillListPagerImpl::KeyAt> BillListPagerImpl::keyAt(const QString& key)
{
    const auto rows = c_.query(QStringLiteral("SELECT %1 AS v ").arg(sort_) + countFrom_ + QStringLiteral(" WHERE Lading.LaNo = ?"), {key});
    if (!rows)
        return std::nullopt;
    KeyAt at;
    if (rows->empty())
        return at;
    at.found = true;
    at.value = rows->raw(0).value(0);
    at.named = !at.value.isNull();
    return at;
}

// Where the bill `key` stands, as relative() needs it: its value read only where the order
// depends on it. Nothing on a failed read.
std::optional<BillListPagerImpl::KeyAt> BillListPagerImpl::standing(const QString& key)
{
    if (byNumber())
        return KeyAt{true, false, {}};
    return keyAt(key);
}

// The rows of `rowsSql` (one value each), counted up to `bound` at most.
std::optional<int> BillListPagerImpl::bounded(const QString& rowsSql, QVariantList params, qint64 bound)
{
    params << bound;
    return number(QStringLiteral("SELECT COUNT(*) FROM (") + rowsSql + QStringLiteral(" LIMIT ?) AS HvPart"), params);
}

std::optional<int> BillListPagerImpl::number(const QString& sql, const QVariantList& params)
{
    const auto rows = c_.query(sql, params);
    if (!rows || rows->empty())
        return std::nullopt;
    return static_cast<int>(rows->raw(0).value(0).toLongLong());
}

// Rows read backwards, in the list's order.
db::Rows BillListPagerImpl::inListOrder(db::Rows rows)
{
    const QStringList columns = rows.columns();
    std::vector<QVariantList> data = rows.takeData();
    std::reverse(data.begin(), data.end());
    return db::Rows(columns, std::move(data));
}

db::Rows BillListPagerImpl::joined(db::Rows a, db::Rows b)
{
    const QStringList columns = a.columns().isEmpty() ? b.columns() : a.columns();
    std::vector<QVariantList> data = a.takeData();
    for (QVariantList& r : b.takeData())
        data.push_back(std::move(r));
    return db::Rows(columns, std::move(data));
}

// The condition `a AND b` with both parameter lists.
BillListPagerImpl::Part BillListPagerImpl::both(const Part& a, const Part& b)
{
    if (a.condition.isEmpty() || b.condition.isEmpty())
        return a.condition.isEmpty() ? b : a;
    return {a.condition + QStringLiteral(" AND ") + b.condition, QVariantList(a.params) << b.params};
}

// `column NOT IN (...)` of the values; empty for none.
BillListPagerImpl::Part BillListPagerImpl::notAmong(const QString& column, const QVariantList& values)
{
    if (values.isEmpty())
        return {};
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    return {column + QStringLiteral(" NOT IN (") + marks.join(QStringLiteral(", ")) + u')', values};
}

} // namespace hv::mainprog::billlist

namespace hv::mainprog {

std::unique_ptr<db::RowPager> BillListPager(db::Connection& conn, HistoryFilter filter, const QString& sortField)
{
    return std::make_unique<billlist::BillListPagerImpl>(conn, filter, sortField);
}

} // namespace hv::mainprog
