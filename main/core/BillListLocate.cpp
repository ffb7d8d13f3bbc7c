// The bill list counted, and places in it located by counting (BillListPager.h): the shown bills
// (counted on the smaller history side), the bill just outside a page far from both ends (where
// a drag of the scroll bar lands) found without reading any bill's row, the pages at the list's
// ends and across the two runs of a master table's order, a bill's position and the position of
// a search text. Positions count from the list's nearer end as it stands; nothing here reads
// beside an edge the list holds.
#include "BillListPager.h"

#include <algorithm>

namespace hv::mainprog::billlist {

// The bills the filter shows, counted exactly. A sample of the table tells which history
// side is the smaller, and only that one is counted (in the index of the history flag): the
// shown bills are that side's count, or all bills but that side (a count of all bills reads
// no row's columns). When the sample finds no rows (an empty or, on the server, a small
// table), the bills in and out of history are read on side by side in the index of the
// history flag, a stretch further each turn from where the side stopped (each stretch twice
// the last), until one side ends. So the smaller side is read whole and the other about as
// far, never all shown bills.
std::optional<int> BillListPagerImpl::countBills()
{
    const QString all = QStringLiteral("SELECT COUNT(*) FROM Lading");
    if (countFilter_.isEmpty())
        return number(all, {});
    struct Side {
        QString filter;
        qint64 counted = 0;
        std::optional<QString> last;   // the last bill number counted
    };
    const QString sample = c_.dialect().sampleSql(u"Lading");
    if (!sample.isEmpty()) {
        const auto share = c_.query(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN %1 THEN 1 ELSE 0 END) FROM %2").arg(countFilter_, sample));
        if (!share || share->empty())
            return std::nullopt;
        const qint64 sampled = share->raw(0).value(0).toLongLong();
        if (sampled > 0) {
            if (2 * share->raw(0).value(1).toLongLong() <= sampled)
                return number(all + whereText(countFilter_), {});
            const auto total = number(all, {});
            const auto other = number(all + whereText(otherFilter_), {});
            return total && other ? std::optional<int>(*total - *other) : std::nullopt;
        }
    }
    Side sides[2] = {{countFilter_}, {otherFilter_}};
    for (qint64 stretch = FirstBound; ; stretch *= 2) {
        for (Side& side : sides) {
            QVariantList params;
            const QString where = whereText(side.filter, side.last ? QStringLiteral("Lading.LaNo > ?") : QString());
            if (side.last)
                params << *side.last;
            const auto edge = c_.query(QStringLiteral("SELECT Lading.LaNo FROM Lading") + where
                                           + QStringLiteral(" ORDER BY ") + c_.dialect().orderTerm(u"Lading.LaNo")
                                           + QStringLiteral(" LIMIT 1 OFFSET ?"),
                                       QVariantList(params) << stretch - 1);
            if (!edge)
                return std::nullopt;
            if (!edge->empty()) {
                side.counted += stretch;
                side.last = edge->raw(0).value(0).toString();
                continue;
            }
            const auto rest = number(all + where, params);
            if (!rest)
                return std::nullopt;
            const qint64 n = side.counted + *rest;
            if (&side == &sides[0])
                return static_cast<int>(n);
            const auto total = number(all, {});
            return total ? std::optional<int>(static_cast<int>(*total - n)) : std::nullopt;
        }
    }
}

// The bill at position `at` of the list as it stands, found from the end `fromEnd` names (or,
// in a master table's order, the nearer end of its run) without reading any bill's row: its
// number and sort value from the sort column's index. Nothing inside when the list is shorter
// now; nullopt when a statement failed.
std::optional<std::optional<BillListPagerImpl::Mark>> BillListPagerImpl::locate(int at, bool fromEnd)
{
    if (party_)
        return runLocate(at);
    const int offset = fromEnd ? count_ - 1 - at : at;
    if (offset < 0)
        return std::optional<Mark>();
    const QString columns = byNumber() ? QStringLiteral("Lading.LaNo") : sort_ + QStringLiteral(" AS v, Lading.LaNo");
    // By number under the history filter the bills are counted in the history flag's index,
    // which holds the number as the secondary indexes do (NULLs first).
    const QString order = field_ == u"LaNo" && !filter_.isEmpty()
        ? QStringLiteral(" ORDER BY ") + c_.dialect().orderTerm(u"Lading.LaNo", fromEnd)
        : orderText(c_.dialect(), field_, fromEnd);
    const auto rows = c_.query(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Lading") + whereText(filter_) + order
                                   + QStringLiteral(" LIMIT 1 OFFSET ?"),
                               {offset});
    if (!rows)
        return std::nullopt;
    if (rows->empty())
        return std::optional<Mark>();
    const QVariantList& row = rows->raw(0);
    Mark m;
    m.key = row.back().toString();
    if (!byNumber()) {
        m.value = row.front();
        m.named = !m.value.isNull();
    }
    return std::optional<Mark>(m);
}

// The same in a master table's order. In the first run the bill is counted off by number
// from the run's nearer end; in the second, the values' bills are counted from the run's
// nearer end, value by value (each master row's bills counted in the bills' index of its key,
// nothing joined), up to the value that holds the position, and the bill is counted off among
// that value's bills by number. The values are counted in batches: 8, then as many as the
// bills still to pass need at the bills per value counted so far, and an eighth more, since
// every value a batch takes is counted whole.
std::optional<std::optional<BillListPagerImpl::Mark>> BillListPagerImpl::runLocate(int at)
{
    const auto unnamed = unnamedCount();
    if (!unnamed)
        return std::nullopt;
    const QString billColumn = QStringLiteral("Lading.") + QLatin1String(party_->billColumn);
    const QString key = QLatin1String(party_->table) + u'.' + QLatin1String(party_->key);
    const auto found = [](const std::optional<db::Rows>& rows, const QVariant& value) -> std::optional<std::optional<Mark>> {
        if (!rows)
            return std::nullopt;
        if (rows->empty())
            return std::optional<Mark>();
        Mark m;
        m.key = rows->raw(0).value(0).toString();
        m.value = value;
        m.named = !value.isNull();
        return std::optional<Mark>(m);
    };
    if (at < *unnamed) {
        const bool back = at >= *unnamed / 2;
        return found(c_.query(unnamedWith_ + QStringLiteral("SELECT Lading.LaNo FROM Lading") + whereText(filter_, unnamed_)
                                  + (back ? QStringLiteral(" ORDER BY Lading.LaNo DESC") : QStringLiteral(" ORDER BY Lading.LaNo"))
                                  + QStringLiteral(" LIMIT 1 OFFSET ?"),
                              {back ? *unnamed - 1 - at : at}),
                     {});
    }
    const int size = count_ - *unnamed;
    const bool back = at - *unnamed >= size / 2;
    int left = back ? count_ - 1 - at : at - *unnamed;   // bills to pass from the run's end
    const QString order = back ? QStringLiteral(" ORDER BY HvValues.v DESC") : QStringLiteral(" ORDER BY HvValues.v");
    const QString rowBills = QStringLiteral("(SELECT COUNT(*) FROM Lading") + whereText(filter_, billColumn + QStringLiteral(" = ") + key)
        + u')';
    QVariant last;
    qint64 passed = 0;
    qint64 counted = 0;   // values
    for (qint64 batch = 8; ; ) {
        QVariantList params;
        QString values = sort_ + QStringLiteral(" IS NOT NULL");
        if (!last.isNull()) {
            values = sort_ + (back ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
            params << last;
        }
        const auto rows = c_.query(QStringLiteral("SELECT HvValues.v, SUM(HvValues.n) FROM (SELECT %1 AS v, %2 AS n FROM %3 WHERE %4) AS HvValues "
                                                  "GROUP BY HvValues.v")
                                           .arg(sort_, rowBills, QLatin1String(party_->table), values)
                                       + order + QStringLiteral(" LIMIT ?"),
                                   params << batch);
        if (!rows)
            return std::nullopt;
        if (rows->empty())
            return std::optional<Mark>();
        for (int r = 0; r < rows->size(); ++r) {
            const QVariantList& value = rows->raw(r);
            const int bills = static_cast<int>(value.value(1).toLongLong());
            if (left < bills) {
                return found(c_.query(QStringLiteral("SELECT Lading.LaNo FROM %1 CROSS JOIN Lading").arg(QLatin1String(party_->table))
                                          + whereText(filter_, QStringLiteral("%1 = %2 AND %3 = ?").arg(billColumn, key, sort_))
                                          + (back ? QStringLiteral(" ORDER BY Lading.LaNo DESC") : QStringLiteral(" ORDER BY Lading.LaNo"))
                                          + QStringLiteral(" LIMIT 1 OFFSET ?"),
                                      {value.value(0), left}),
                             value.value(0));
            }
            left -= bills;
            passed += bills;
            ++counted;
            last = value.value(0);
        }
        const qint64 perValue = std::max<qint64>(1, passed / counted);
        batch = std::max<qint64>(8, left / perValue + left / perValue / 8 + 1);
    }
}

std::optional<db::Rows> BillListPagerImpl::runRows(int first, int n)
{
    if (count_ < 0 && !count())
        return std::nullopt;
    // Pages at the end of the list are mostly of the second run, those at its start mostly of
    // the first: a read that stays in that run needs no count of the first.
    const bool fromEnd = first > count_ / 2;
    if (fromEnd) {
        auto rows = runRead(true, {}, {}, true, n, std::max(0, count_ - first - n));
        if (!rows || static_cast<int>(rows->size()) == n)
            return rows;
    } else {
        auto rows = runRead(false, {}, {}, false, n, first);
        if (!rows || static_cast<int>(rows->size()) == n)
            return rows;
    }
    const auto unnamed = unnamedCount();
    if (!unnamed)
        return std::nullopt;
    const int last = std::min(first + n, count_);
    auto a = runSlice(false, std::min(first, *unnamed), std::min(last, *unnamed), *unnamed);
    if (!a)
        return std::nullopt;
    auto b = runSlice(true, std::max(first, *unnamed) - *unnamed, std::max(last, *unnamed) - *unnamed, count_ - *unnamed);
    if (!b)
        return std::nullopt;
    return joined(std::move(*a), std::move(*b));
}

// Rows of a run between positions `from` and `to` of the run (of `size` rows), read from its
// nearer end.
std::optional<db::Rows> BillListPagerImpl::runSlice(bool named, int from, int to, int size)
{
    if (from >= to)
        return db::Rows();
    if (from <= size - to)
        return runRead(named, {}, {}, false, to - from, from);
    return runRead(named, {}, {}, true, to - from, std::max(0, size - to));
}

// The number of shown bills without the sort value (the first run), counted anew for each read
// that needs it: bills move into and out of that run while the list is shown (a master row's
// value set or cleared, a bill given another master row), and a count kept from an earlier read
// would place a far page, a bill's position or a search that many rows off the list as it
// stands.
std::optional<int> BillListPagerImpl::unnamedCount()
{
    return runCount(false, {}, {}, -1);
}

std::optional<int> BillListPagerImpl::positionOf(const QString& key)
{
    const auto listed = number(QStringLiteral("SELECT COUNT(*) FROM Lading") + whereText(filter_, QStringLiteral("Lading.LaNo = ?")), {key});
    if (!listed || *listed == 0)
        return listed ? std::optional<int>(-1) : std::nullopt;
    if (party_)
        return runPositionOf(key);
    // The rows on the key's nearer side are counted (remembered bills are mostly recent, at
    // one end of a long list): both sides in turn, each count stopping at a growing bound.
    const auto at = standing(key);
    if (!at)
        return std::nullopt;
    const std::vector<Part> before = relative(false, key, at->named, at->value);
    const std::vector<Part> after = relative(true, key, at->named, at->value);
    if (count_ < 0)
        return partsCount(before, -1);
    for (qint64 bound = FirstBound; ; bound *= 16) {
        if (bound > count_)
            return partsCount(before, -1);
        const auto behind = partsCount(after, bound);
        if (!behind)
            return std::nullopt;
        if (*behind < bound)
            return std::max(0, count_ - 1 - *behind);
        const auto ahead = partsCount(before, bound);
        if (!ahead || *ahead < bound)
            return ahead;
    }
}

// The position of a listed bill in a list sorted by a master table's value.
std::optional<int> BillListPagerImpl::runPositionOf(const QString& key)
{
    const auto at = keyAt(key);
    if (!at)
        return std::nullopt;
    if (!at->found)
        return -1;
    if (!at->named)
        return runCount(false, QStringLiteral("Lading.LaNo < ?"), {key}, -1);
    QVariantList afterParams;
    const QString after = namedRelative(true, *at, key, afterParams);
    QVariantList beforeParams;
    const QString before = namedRelative(false, *at, key, beforeParams);
    // The rows on the nearer side, as for the bills' own columns; the rows before include the
    // whole first run.
    const auto beforeCount = [&]() -> std::optional<int> {
        const auto unnamed = unnamedCount();
        const auto named = runCount(true, before, beforeParams, -1);
        return unnamed && named ? std::optional<int>(*unnamed + *named) : std::nullopt;
    };
    if (count_ < 0)
        return beforeCount();
    for (qint64 bound = FirstBound; ; bound *= 16) {
        if (bound > count_)
            return beforeCount();
        const auto later = runCount(true, after, afterParams, bound);
        if (!later)
            return std::nullopt;
        if (*later < bound)
            return std::max(0, count_ - 1 - *later);
        const auto earlier = runCount(true, before, beforeParams, bound);
        if (!earlier)
            return std::nullopt;
        if (*earlier < bound) {
            const auto unnamed = unnamedCount();
            return unnamed ? std::optional<int>(*unnamed + *earlier) : std::nullopt;
        }
    }
}

std::optional<int> BillListPagerImpl::lowerBound(const QString& text)
{
    if (party_) {
        const auto unnamed = unnamedCount();
        const auto below = runCount(true, QStringLiteral("%1 < ?").arg(sort_), {text}, -1);
        return unnamed && below ? std::optional<int>(*unnamed + *below) : std::nullopt;
    }
    const QString below = field_ == u"LaNo" ? QStringLiteral("Lading.LaNo < ?") : QStringLiteral("(%1 IS NULL OR %1 < ?)").arg(sort_);
    return number(QStringLiteral("SELECT COUNT(*) ") + countFrom_ + whereText(filter_, below), {text});
}

// The condition of the second run's rows after (or before) the bill `key` with the value.
QString BillListPagerImpl::namedRelative(bool after, const KeyAt& at, const QString& key, QVariantList& params) const
{
    params << at.value << at.value << key;
    return after ? QStringLiteral("%1 >= ? AND (%1 > ? OR Lading.LaNo > ?)").arg(sort_)
                 : QStringLiteral("%1 <= ? AND (%1 < ? OR Lading.LaNo < ?)").arg(sort_);
}

// The shown rows under the parts' conditions, counted up to `bound` (all when negative).
std::optional<int> BillListPagerImpl::partsCount(const std::vector<Part>& parts, qint64 bound)
{
    int total = 0;
    for (const Part& part : parts) {
        if (bound >= 0 && total >= bound)
            break;
        const QString rowsSql = QStringLiteral("SELECT 1 ") + countFrom_ + whereText(filter_, part.condition);
        const auto k = bound < 0 ? number(QStringLiteral("SELECT COUNT(*) FROM (") + rowsSql + QStringLiteral(") AS HvPart"), part.params)
                                 : bounded(rowsSql, part.params, bound - total);
        if (!k)
            return std::nullopt;
        total += *k;
    }
    return total;
}

} // namespace hv::mainprog::billlist
