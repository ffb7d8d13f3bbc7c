#include "BillList.h"

#include <algorithm>

namespace hv::mainprog {

namespace {

// The list's tables: bills with their carrier, consignee and origin (each joined on its key).
const QString& fromText()
{
    static const QString text = QStringLiteral(
        "FROM Lading LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo "
        "LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo "
        "LEFT OUTER JOIN Origins ON Lading.LaOrNo = Origins.OrNo");
    return text;
}

// The list's columns in their order, then the shipped flag (for the row colours).
const QString& columnsText()
{
    static const QString text = QStringLiteral(
        "SELECT Lading.LaNo, Lading.LaDate, Origins.OrName, Lading.LaOrSID, Lading.LaOrNo, Cons.CoName AS CoName, "
        "Cons.CoCity AS CoCity, Lading.LaCoCID, Lading.LaCoNo, Carriers.CaName, Lading.LaCaNo, Lading.LaHistory, Lading.LaShipped ");
    return text;
}

// The list's select without filter and order.
const QString& selectText()
{
    static const QString text = columnsText() + fromText();
    return text;
}

// A master table of the list: the bills' column that names its row, and its key.
struct Party {
    const char* table;
    const char* key;
    const char* billColumn;
};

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

QString filterText(HistoryFilter filter)
{
    if (filter == HistoryFilter::No)
        return QStringLiteral("Lading.LaHistory = 0");
    if (filter == HistoryFilter::Only)
        return QStringLiteral("Lading.LaHistory = 1");
    return {};
}

// The same filter written so that the rows are read through the index of the sort column, which
// holds the history flag too, instead of all shown bills being sorted.
QString filterBesideOrder(const db::Dialect& dialect, HistoryFilter filter)
{
    if (filter == HistoryFilter::Both)
        return {};
    return dialect.besideOrderSql(u"Lading.LaHistory") + (filter == HistoryFilter::No ? QStringLiteral(" = 0") : QStringLiteral(" = 1"));
}

// " WHERE a AND b" of the non-empty conditions; empty when both are.
QString whereText(const QString& a, const QString& b = {})
{
    if (a.isEmpty() && b.isEmpty())
        return {};
    if (a.isEmpty() || b.isEmpty())
        return QStringLiteral(" WHERE ") + a + b;
    return QStringLiteral(" WHERE ") + a + QStringLiteral(" AND ") + b;
}

// The sort expression of each accepted sort field.
QString sortExpression(const QString& field)
{
    if (field == u"OrName")
        return QStringLiteral("Origins.OrName");
    if (field == u"CoName" || field == u"CoCity")
        return QStringLiteral("Cons.") + field;
    if (field == u"CaName")
        return QStringLiteral("Carriers.CaName");
    return QStringLiteral("Lading.") + field;
}

QString listSortField(const QString& sortField)
{
    const QString field = BillListSortField(sortField);
    return field.isEmpty() ? QStringLiteral("LaNo") : field;
}

// " ORDER BY" the sort field (NULLs first) then the bill number, or the exact reverse. The bill
// number is never NULL, so its NULLs clause only picks the index that can give the order: none
// by itself, as the primary key's index holds it (on the server NULLs last, which no NULLs-first
// term matches), and NULLs first after another column, as the secondary indexes hold it.
QString orderText(const db::Dialect& dialect, const QString& field, bool descending)
{
    if (field == u"LaNo")
        return descending ? QStringLiteral(" ORDER BY Lading.LaNo DESC") : QStringLiteral(" ORDER BY Lading.LaNo");
    return QStringLiteral(" ORDER BY ") + dialect.orderTerm(sortExpression(field), descending) + QStringLiteral(", ")
        + dialect.orderTerm(u"Lading.LaNo", descending);
}

// The list read in pages. Rows next to a row the list holds are read after or before the values
// that row had when it was read (its sort value, in a master table's order its master row, and
// its number: an edge, each value a bound parameter), so a change to that bill elsewhere neither
// hides nor repeats bills; other rows are counted from the nearer end of the list.
class BillListPagerImpl : public db::RowPager {
    // A condition on the bills with its bound parameters.
    struct Part {
        QString condition;
        QVariantList params;
    };

    // Where a bill stands (keyAt).
    struct KeyAt {
        bool found = false;
        bool named = false;   // in the second run, with `value`
        QVariant value;
    };
    // An edge of the list (see edgeOf).
    struct Mark {
        QString key;       // the bill number
        bool named = false;
        QVariant value;    // the sort value shown (when named)
        QVariant party;    // in a master table's order: the bill's key of its master row
    };

public:
    BillListPagerImpl(db::Connection& conn, HistoryFilter filter, const QString& sortField)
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

    QString keyColumn() const override { return QStringLiteral("LaNo"); }
    QString sortColumn() const override { return field_; }
    QString lastError() const override { return c_.lastError(); }

    std::optional<int> count() override
    {
        const auto n = countBills();
        if (n)
            count_ = *n;
        return n;
    }

    // byNumber: the bill number; in a master table's order: the value, the bill's key of the
    // master row, the number; else the value and the number.
    Edge edgeOf(const db::Rows& rows, int row) const override
    {
        const db::Row r = rows[row];
        if (byNumber())
            return {r.value(u"LaNo")};
        if (party_)
            return {r.value(field_), r.value(QString::fromLatin1(party_->billColumn)), r.value(u"LaNo")};
        return {r.value(field_), r.value(u"LaNo")};
    }

    std::optional<db::Rows> rows(int first, int n, const Edge& before, const Edge& after) override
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

    std::optional<int> positionOf(const QString& key) override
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

    std::optional<int> lowerBound(const QString& text) override
    {
        if (party_) {
            const auto unnamed = unnamedCount();
            const auto below = runCount(true, QStringLiteral("%1 < ?").arg(sort_), {text}, -1);
            return unnamed && below ? std::optional<int>(*unnamed + *below) : std::nullopt;
        }
        const QString below = field_ == u"LaNo" ? QStringLiteral("Lading.LaNo < ?") : QStringLiteral("(%1 IS NULL OR %1 < ?)").arg(sort_);
        return number(QStringLiteral("SELECT COUNT(*) ") + countFrom_ + whereText(filter_, below), {text});
    }

    // The first bound of a count on one side of a row.
    static constexpr qint64 FirstBound = 256;

private:
    // The bills the filter shows, counted exactly. A sample of the table tells which history
    // side is the smaller, and only that one is counted (in the index of the history flag): the
    // shown bills are that side's count, or all bills but that side (a count of all bills reads
    // no row's columns). When the sample finds no rows (an empty or, on the server, a small
    // table), the bills in and out of history are read on side by side in the index of the
    // history flag, a stretch further each turn from where the side stopped (each stretch twice
    // the last), until one side ends. So the smaller side is read whole and the other about as
    // far, never all shown bills.
    std::optional<int> countBills()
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

    // The rows after (or before, read backwards) the edge `m` in an order over the bills' own
    // column, but the bills of `out`.
    std::optional<db::Rows> beside(bool reversed, const Mark& m, int n, const Part& out)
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

    // The bill at position `at` of the list as it stands, found from the end `fromEnd` names (or,
    // in a master table's order, the nearer end of its run) without reading any bill's row: its
    // number and sort value from the sort column's index. Nothing inside when the list is shorter
    // now; nullopt when a statement failed.
    std::optional<std::optional<Mark>> locate(int at, bool fromEnd)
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
    std::optional<std::optional<Mark>> runLocate(int at)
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

    // The two runs of a list sorted by a master table's value (the first `unnamed`, the second
    // `named`): a run's rows under the condition `extra`, in the list's order or backwards. The
    // second run's rows are only each master row's first bills (under the filter and `extra`, by
    // number in the direction read; their number a bound parameter after the pick's own `extra`
    // parameters and before the list's): within a value shared by several rows only those can be
    // among the first rows read, so only they are sorted by number, never all bills of the value.
    QString runSql(bool named, const QString& extra, bool descending) const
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

    // The statement of `n` rows of a run from `offset` in the list's order or backwards: its WITH
    // clause (the first run's keys), the rest, and the parameters.
    struct Run {
        QString with;
        QString sql;
        QVariantList params;
    };
    Run runQuery(bool named, const QString& extra, QVariantList params, bool descending, int n, int offset) const
    {
        if (named) {
            // First the condition in each master row's bills and their number, then in the list.
            params = QVariantList(params) << qint64(n) + offset << params;
        }
        params << n << offset;
        return {named ? QString() : unnamedWith_, runSql(named, extra, descending) + QStringLiteral(" LIMIT ? OFFSET ?"), params};
    }

    // The same rows read (always returned in the list's order).
    std::optional<db::Rows> runRead(bool named, const QString& extra, const QVariantList& params, bool descending, int n, int offset)
    {
        const Run run = runQuery(named, extra, params, descending, n, offset);
        auto rows = c_.query(run.with + run.sql, run.params);
        if (!rows || !descending)
            return rows;
        return inListOrder(std::move(*rows));
    }

    // The rows of a run under `extra`, counted up to `bound` (all when negative).
    std::optional<int> runCount(bool named, const QString& extra, QVariantList params, qint64 bound)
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

    // The number of shown bills without the sort value (the first run), counted once.
    std::optional<int> unnamedCount()
    {
        if (unnamedCount_ < 0) {
            const auto n = runCount(false, {}, {}, -1);
            if (!n)
                return std::nullopt;
            unnamedCount_ = *n;
        }
        return unnamedCount_;
    }

    // Where the bill `key` stands: nullopt when the statement failed; `found` false when there is
    // no such bill.
    std::optional<KeyAt> keyAt(const QString& key)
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

    // The condition of the second run's rows after (or before) the bill `key` with the value.
    QString namedRelative(bool after, const KeyAt& at, const QString& key, QVariantList& params) const
    {
        params << at.value << at.value << key;
        return after ? QStringLiteral("%1 >= ? AND (%1 > ? OR Lading.LaNo > ?)").arg(sort_)
                     : QStringLiteral("%1 <= ? AND (%1 < ? OR Lading.LaNo < ?)").arg(sort_);
    }

    // Rows read backwards, in the list's order.
    static db::Rows inListOrder(db::Rows rows)
    {
        const QStringList columns = rows.columns();
        std::vector<QVariantList> data = rows.takeData();
        std::reverse(data.begin(), data.end());
        return db::Rows(columns, std::move(data));
    }

    static db::Rows joined(db::Rows a, db::Rows b)
    {
        const QStringList columns = a.columns().isEmpty() ? b.columns() : a.columns();
        std::vector<QVariantList> data = a.takeData();
        for (QVariantList& r : b.takeData())
            data.push_back(std::move(r));
        return db::Rows(columns, std::move(data));
    }

    // Rows of a run between positions `from` and `to` of the run (of `size` rows), read from its
    // nearer end.
    std::optional<db::Rows> runSlice(bool named, int from, int to, int size)
    {
        if (from >= to)
            return db::Rows();
        if (from <= size - to)
            return runRead(named, {}, {}, false, to - from, from);
        return runRead(named, {}, {}, true, to - from, std::max(0, size - to));
    }

    // The rows after (or before) the edge `m` in a list sorted by a master table's value. The
    // bills of the edge's value beyond its number come first, then those of the values beyond it
    // (before it, then the end of the first run): each read in its master rows' bills from where
    // it starts, never counted off from the first bill of a master row. Beside a row the list
    // `shown` (see notePlace), a master row that no longer holds the value shown keeps its bills
    // there (they follow the edge by number among the value's other bills) and nowhere else, and
    // a bill moved to another master row is not read again.
    std::optional<db::Rows> runBeside(bool reversed, const Mark& m, int n, bool shown)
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

    std::optional<db::Rows> runRows(int first, int n)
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

    // The position of a listed bill in a list sorted by a master table's value.
    std::optional<int> runPositionOf(const QString& key)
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

    // The rows of `rowsSql` (one value each), counted up to `bound` at most.
    std::optional<int> bounded(const QString& rowsSql, QVariantList params, qint64 bound)
    {
        params << bound;
        return number(QStringLiteral("SELECT COUNT(*) FROM (") + rowsSql + QStringLiteral(" LIMIT ?) AS HvPart"), params);
    }

    std::optional<int> number(const QString& sql, const QVariantList& params)
    {
        const auto rows = c_.query(sql, params);
        if (!rows || rows->empty())
            return std::nullopt;
        return static_cast<int>(rows->raw(0).value(0).toLongLong());
    }

    // Whether the list is in bill number order among the shown bills: sorted by number, or by
    // history flag when the filter shows one side only, whose bills all hold the same flag (and
    // the flag's index, equal to it, holds them by number).
    bool byNumber() const { return field_ == u"LaNo" || (field_ == u"LaHistory" && !filter_.isEmpty()); }

    // Where the bill `key` stands, as relative() needs it: its value read only where the order
    // depends on it. Nothing on a failed read.
    std::optional<KeyAt> standing(const QString& key)
    {
        if (byNumber())
            return KeyAt{true, false, {}};
        return keyAt(key);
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
    std::vector<Part> relative(bool after, const QString& key, bool named, const QVariant& value) const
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

    // An edge as the pager made it (edgeOf); nothing when it is empty or not one of this list's.
    std::optional<Mark> markOf(const Edge& edge) const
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

    // The condition `a AND b` with both parameter lists.
    static Part both(const Part& a, const Part& b)
    {
        if (a.condition.isEmpty() || b.condition.isEmpty())
            return a.condition.isEmpty() ? b : a;
        return {a.condition + QStringLiteral(" AND ") + b.condition, QVariantList(a.params) << b.params};
    }

    // `column NOT IN (...)` of the values; empty for none.
    static Part notAmong(const QString& column, const QVariantList& values)
    {
        if (values.isEmpty())
            return {};
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        return {column + QStringLiteral(" NOT IN (") + marks.join(QStringLiteral(", ")) + u')', values};
    }

    // The bills that an edge showed and that stand elsewhere in the order now: read beside a row
    // they would be shown twice.
    Part movedOut() const { return notAmong(QStringLiteral("Lading.LaNo"), moved_); }

    // A run's rows but the moved bills and the bills of master rows that keep the value shown
    // (a run's conditions: in the second run, on the master table's key).
    Part runOut(bool named) const
    {
        Part rows;
        if (!pinned_.isEmpty()) {
            const QString billColumn = QStringLiteral("Lading.") + QLatin1String(party_->billColumn);
            rows = named ? notAmong(QLatin1String(party_->table) + u'.' + QLatin1String(party_->key), pinned_)
                         : Part{QStringLiteral("(%1 IS NULL OR %2)").arg(billColumn, notAmong(billColumn, pinned_).condition), pinned_};
        }
        return both(rows, movedOut());
    }

    // Whether the edge's bill still stands where it was shown (the sort value unchanged); one
    // that does not is remembered among the moved bills. False when the statement failed.
    bool noteMoved(const Mark& m)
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
    bool notePlace(const Mark& m)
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

    bool isPinned(const QVariant& party) const
    {
        if (party.isNull())
            return false;
        for (const QVariant& p : pinned_)
            if (p.toString().compare(party.toString(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // The first `n` rows of a run under `read`, by bill number with the bills of the pinned
    // master row `party` under `rowBills` (the run leaves that row out): the bills of one value
    // (or of the first run) beside an edge of that row.
    std::optional<db::Rows> withRowBills(bool named, const Part& read, const QVariant& party, const Part& rowBills, bool descending, int n)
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

    // The shown rows under the parts' conditions, counted up to `bound` (all when negative).
    std::optional<int> partsCount(const std::vector<Part>& parts, qint64 bound)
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

    db::Connection& c_;
    QString field_;
    QString sort_;
    QString filter_;        // the filter of statements read in the list's order
    QString countFilter_;   // the filter of counts of all shown bills
    QString otherFilter_;   // the bills the filter leaves out (when it leaves out any)
    QString countFrom_;
    int count_ = -1;
    // Sorted by a master table's value: the table, the tables of the second run, its condition,
    // and the first run's bills (its condition and the keys it needs).
    const Party* party_ = nullptr;
    QString otherJoins_;   // the other master tables' joins
    QString namedFrom_;
    QString named_;
    QString ownBills_;
    QString unnamedWith_;
    QString unnamed_;
    int unnamedCount_ = -1;
    // Edges whose bill or master row changed meanwhile (see noteMoved and notePlace).
    QVariantList moved_;
    QVariantList pinned_;
};

} // namespace

std::unique_ptr<db::RowPager> BillListPager(db::Connection& conn, HistoryFilter filter, const QString& sortField)
{
    return std::make_unique<BillListPagerImpl>(conn, filter, sortField);
}

const std::vector<BillListColumn>& BillListColumns()
{
    static const std::vector<BillListColumn> columns = {
        {QStringLiteral("LaNo"), QStringLiteral("Lading Number"), {}, 21, BillListKind::Text},
        {QStringLiteral("LaDate"), QStringLiteral("Date"), {}, 11, BillListKind::Date},
        {QStringLiteral("OrName"), QStringLiteral("Name"), QStringLiteral("Origin"), 35, BillListKind::Text},
        {QStringLiteral("LaOrSID"), QStringLiteral("Shipper I.D. Number"), QStringLiteral("Origin"), 20, BillListKind::Text},
        {QStringLiteral("LaOrNo"), QStringLiteral("Number"), QStringLiteral("Origin"), 20, BillListKind::Text},
        {QStringLiteral("CoName"), QStringLiteral("Name"), QStringLiteral("Consignee"), 35, BillListKind::Text},
        {QStringLiteral("CoCity"), QStringLiteral("City"), QStringLiteral("Consignee"), 20, BillListKind::Text},
        {QStringLiteral("LaCoCID"), QStringLiteral("Customer I.D. Number"), QStringLiteral("Consignee"), 20, BillListKind::Text},
        {QStringLiteral("LaCoNo"), QStringLiteral("Number"), QStringLiteral("Consignee"), 20, BillListKind::Text},
        {QStringLiteral("CaName"), QStringLiteral("Name"), QStringLiteral("Carrier"), 35, BillListKind::Text},
        {QStringLiteral("LaCaNo"), QStringLiteral("Number"), QStringLiteral("Carrier"), 20, BillListKind::Text},
        {QStringLiteral("LaHistory"), QStringLiteral("Moved to History"), {}, 5, BillListKind::Flag},
    };
    return columns;
}

QString BillListSortField(QStringView titleOrGroup)
{
    static const std::pair<const char*, const char*> groups[] = {
        {"Origin", "OrName"}, {"Consignee", "CoName"}, {"Carrier", "CaName"}};
    for (const auto& [group, field] : groups)
        if (titleOrGroup.compare(QLatin1String(group), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(field);
    for (const BillListColumn& c : BillListColumns())
        if (titleOrGroup.compare(c.key, Qt::CaseInsensitive) == 0)
            return c.key;
    return {};
}

QString BillListSql(const db::Dialect& dialect, HistoryFilter filter, const QString& sortField)
{
    return selectText() + whereText(filterText(filter)) + orderText(dialect, listSortField(sortField), false);
}

QString BillListOneSql()
{
    return selectText() + QStringLiteral(" WHERE Lading.LaNo = ?");
}

std::optional<db::Rows> LoadBillList(db::Connection& conn, HistoryFilter filter, const QString& sortField)
{
    return conn.query(BillListSql(conn.dialect(), filter, sortField));
}

} // namespace hv::mainprog
