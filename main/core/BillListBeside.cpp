// The bill list's pages read beside an edge the list holds (BillListPager.h): the rows after (or
// before) the values that edge's row had when it was read, its sort value, in a master table's
// order its master row, and its number, each a bound parameter, each part of the order a range
// of an index read from where it starts. Before such a read one lookup tells whether the edge's
// bill still stands where it was shown; a bill that moved is left out of every later read beside
// a row, and a master row that no longer holds the value shown keeps its remaining bills there
// (pinned). So a change elsewhere to the bills at the edges of the pages held neither hides nor
// repeats a bill.
#include "BillListPager.h"

namespace hv::mainprog::billlist {

// An edge as the pager made it (edgeOf); nothing when it is empty or not one of this list's.
std::optional<BillListPagerImpl::Mark> BillListPagerImpl::markOf(const Edge& edge) const
{
    const qsizetype size = byNumber() ? 1 : party_ ? 3 : 2;
    if (edge.size() != size || edge.back().isNull())
        return std::nullopt;
    Mark m;
    m.key = edge.back().toString();
    if (size > 1) {
        m.value = edge.front();
        m.named = !m.value.isNull();
    }
    if (size > 2)
        m.party = edge[1];
    return m;
}

// Whether the edge's bill still stands where it was shown (the sort value unchanged); one
// that does not is remembered among the moved bills. False when the statement failed.
bool BillListPagerImpl::noteMoved(const Mark& m)
{
    if (byNumber() || moved_.contains(m.key))
        return true;
    const auto n = number(QStringLiteral("SELECT COUNT(*) FROM Lading WHERE Lading.LaNo = ? AND ")
                              + (m.named ? sort_ + QStringLiteral(" = ?") : sort_ + QStringLiteral(" IS NULL")),
                          m.named ? QVariantList{m.key, m.value} : QVariantList{m.key});
    if (n && *n == 0)
        moved_ << m.key;
    return n.has_value();
}

// The same in a master table's order: a bill now of another master row (or none) is a moved
// bill; a master row that no longer holds the value shown (renamed, its value cleared or set,
// deleted) is remembered with the pinned rows, whose bills are read at that value.
bool BillListPagerImpl::notePlace(const Mark& m)
{
    const QString billColumn = QStringLiteral("Lading.") + QLatin1String(party_->billColumn);
    QVariantList params{m.key};
    QString sql = QStringLiteral("SELECT (SELECT COUNT(*) FROM Lading WHERE Lading.LaNo = ? AND ");
    if (m.party.isNull()) {
        sql += billColumn + QStringLiteral(" IS NULL)");
    } else {
        sql += billColumn + QStringLiteral(" = ?), (SELECT COUNT(*) FROM %1 WHERE %1.%2 = ? AND %3")
                                 .arg(QLatin1String(party_->table), QLatin1String(party_->key), sort_);
        sql += m.named ? QStringLiteral(" = ?)") : QStringLiteral(" IS NOT NULL)");
        params << m.party << m.party;
        if (m.named)
            params << m.value;
    }
    const auto rows = c_.query(sql, params);
    if (!rows || rows->empty())
        return false;
    const QVariantList& held = rows->raw(0);
    if (held.value(0).toLongLong() == 0 && !moved_.contains(m.key))
        moved_ << m.key;
    if (!m.party.isNull() && held.value(1).toLongLong() != (m.named ? 1 : 0) && !isPinned(m.party))
        pinned_ << m.party;
    return true;
}

bool BillListPagerImpl::isPinned(const QVariant& party) const
{
    if (party.isNull())
        return false;
    for (const QVariant& p : pinned_)
        if (p.toString().compare(party.toString(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A run's rows but the moved bills and the bills of master rows that keep the value shown
// (a run's conditions: in the second run, on the master table's key).
BillListPagerImpl::Part BillListPagerImpl::runOut(bool named) const
{
    Part rows;
    if (!pinned_.isEmpty()) {
        const QString billColumn = QStringLiteral("Lading.") + QLatin1String(party_->billColumn);
        rows = named ? notAmong(QLatin1String(party_->table) + u'.' + QLatin1String(party_->key), pinned_)
                     : Part{QStringLiteral("(%1 IS NULL OR %2)").arg(billColumn, notAmong(billColumn, pinned_).condition), pinned_};
    }
    return both(rows, movedOut());
}

// The rows after (or before) the bill `key` with the sort value `value` (none when not
// `named`) in the list's order (NULLs first, then the sort value, then the bill number), as
// conditions in the order the rows are read (after: the list's order; before: backwards), each
// one range of the sort column's index, so that a page beside a bill deep in a long list is
// read from there, not counted off from the start. The value and the number are bound. The
// bills of the value itself are a range of their own: the server estimates a row value
// `(column, LaNo) < (?, ?)` by its first column alone, which before the first value of a
// column with few values (the history flag's) counts no rows, and it then joins every bill up
// to the one read from before it stops.
std::vector<BillListPagerImpl::Part> BillListPagerImpl::relative(bool after, const QString& key, bool named, const QVariant& value) const
{
    const QString op = after ? QStringLiteral(">") : QStringLiteral("<");
    if (byNumber())
        return {{QStringLiteral("Lading.LaNo ") + op + QStringLiteral(" ?"), {key}}};
    const QString& s = sort_;
    if (!named) {
        // Among the bills without a value, which come first.
        const Part unvalued{QStringLiteral("%1 IS NULL AND Lading.LaNo %2 ?").arg(s, op), {key}};
        if (!after)
            return {unvalued};
        return {unvalued, {s + QStringLiteral(" IS NOT NULL"), {}}};
    }
    const Part same{QStringLiteral("%1 = ? AND Lading.LaNo %2 ?").arg(s, op), {value, key}};
    const Part beyond{QStringLiteral("%1 %2 ?").arg(s, op), {value}};
    if (after)
        return {same, beyond};
    return {same, beyond, {s + QStringLiteral(" IS NULL"), {}}};
}

// The rows after (or before, read backwards) the edge `m` in an order over the bills' own
// column, but the bills of `out`.
std::optional<db::Rows> BillListPagerImpl::beside(bool reversed, const Mark& m, int n, const Part& out)
{
    db::Rows rows;
    for (const Part& part : relative(!reversed, m.key, m.named, m.value)) {
        if (rows.size() >= n)
            break;
        const Part read = both(part, out);
        auto more = c_.query(selectText() + whereText(filter_, read.condition) + orderText(c_.dialect(), field_, reversed)
                                 + QStringLiteral(" LIMIT ?"),
                             QVariantList(read.params) << n - rows.size());
        if (!more)
            return std::nullopt;
        rows = joined(std::move(rows), std::move(*more));
    }
    return reversed ? inListOrder(std::move(rows)) : rows;
}

// The rows after (or before) the edge `m` in a list sorted by a master table's value. The
// bills of the edge's value beyond its number come first, then those of the values beyond it
// (before it, then the end of the first run): each read in its master rows' bills from where
// it starts, never counted off from the first bill of a master row. Beside a row the list
// `shown` (see notePlace), a master row that no longer holds the value shown keeps its bills
// there (they follow the edge by number among the value's other bills) and nowhere else, and
// a bill moved to another master row is not read again.
std::optional<db::Rows> BillListPagerImpl::runBeside(bool reversed, const Mark& m, int n, bool shown)
{
    const bool after = !reversed;
    const QString op = after ? QStringLiteral(">") : QStringLiteral("<");
    const bool pinned = shown && isPinned(m.party);
    const auto out = [&](bool named) { return shown ? runOut(named) : Part(); };
    const auto same = [&](bool named, const Part& part) {
        const Part read = both(part, out(named));
        return pinned ? withRowBills(named, read, m.party, both({QStringLiteral("Lading.LaNo ") + op + QStringLiteral(" ?"), {m.key}}, movedOut()),
                                     reversed, n)
                      : runRead(named, read.condition, read.params, reversed, n, 0);
    };
    if (m.named) {
        auto rows = same(true, {QStringLiteral("%1 = ? AND Lading.LaNo %2 ?").arg(sort_, op), {m.value, m.key}});
        if (rows && static_cast<int>(rows->size()) < n) {
            const Part read = both({QStringLiteral("%1 %2 ?").arg(sort_, op), {m.value}}, out(true));
            auto beyond = runRead(true, read.condition, read.params, reversed, n - static_cast<int>(rows->size()), 0);
            if (!beyond)
                return std::nullopt;
            rows = after ? joined(std::move(*rows), std::move(*beyond)) : joined(std::move(*beyond), std::move(*rows));
        }
        if (!rows || after || static_cast<int>(rows->size()) == n)
            return rows;
        // Before the second run's first rows: the end of the first run.
        const Part read = out(false);
        auto rest = runRead(false, read.condition, read.params, true, n - static_cast<int>(rows->size()), 0);
        return rest ? std::optional<db::Rows>(joined(std::move(*rest), std::move(*rows))) : std::nullopt;
    }
    auto rows = same(false, {QStringLiteral("Lading.LaNo ") + op + QStringLiteral(" ?"), {m.key}});
    if (!rows || !after || static_cast<int>(rows->size()) == n)
        return rows;
    // After the first run's last rows: the start of the second run.
    const Part read = out(true);
    auto rest = runRead(true, read.condition, read.params, false, n - static_cast<int>(rows->size()), 0);
    return rest ? std::optional<db::Rows>(joined(std::move(*rows), std::move(*rest))) : std::nullopt;
}

// The first `n` rows of a run under `read`, by bill number with the bills of the pinned
// master row `party` under `rowBills` (the run leaves that row out): the bills of one value
// (or of the first run) beside an edge of that row.
std::optional<db::Rows> BillListPagerImpl::withRowBills(bool named, const Part& read, const QVariant& party, const Part& rowBills, bool descending,
                                                        int n)
{
    const Run run = runQuery(named, read.condition, read.params, descending, n, 0);
    const Part own = both({QStringLiteral("Lading.") + QLatin1String(party_->billColumn) + QStringLiteral(" = ?"), {party}}, rowBills);
    const QString number = descending ? QStringLiteral(" ORDER BY LaNo DESC") : QStringLiteral(" ORDER BY LaNo");
    QString sql = run.with + QStringLiteral("SELECT * FROM (") + run.sql + QStringLiteral(") AS HvRun UNION ALL SELECT * FROM (")
        + selectText() + whereText(filter_, own.condition) + QStringLiteral(" ORDER BY Lading.LaNo")
        + (descending ? QStringLiteral(" DESC") : QString()) + QStringLiteral(" LIMIT ?) AS HvRow") + number + QStringLiteral(" LIMIT ?");
    auto rows = c_.query(sql, QVariantList(run.params) << own.params << n << n);
    if (!rows || !descending)
        return rows;
    return inListOrder(std::move(*rows));
}

} // namespace hv::mainprog::billlist
