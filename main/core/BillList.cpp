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

// The list's select without filter and order; its columns are the list's columns in their
// order, then the shipped flag (for the row colours).
const QString& selectText()
{
    static const QString text = QStringLiteral(
        "SELECT Lading.LaNo, Lading.LaDate, Origins.OrName, Lading.LaOrSID, Lading.LaOrNo, Cons.CoName AS CoName, "
        "Cons.CoCity AS CoCity, Lading.LaCoCID, Lading.LaCoNo, Carriers.CaName, Lading.LaCaNo, Lading.LaHistory, Lading.LaShipped ")
        + fromText();
    return text;
}

QString filterText(HistoryFilter filter)
{
    if (filter == HistoryFilter::No)
        return QStringLiteral("Lading.LaHistory = 0");
    if (filter == HistoryFilter::Only)
        return QStringLiteral("Lading.LaHistory = 1");
    return {};
}

// The same filter written so that no index is chosen for it: the rows are then read through the
// index of the sort column, which holds the history flag too, instead of all shown bills being
// sorted.
QString filterBesideOrder(HistoryFilter filter)
{
    if (filter == HistoryFilter::No)
        return QStringLiteral("Lading.LaHistory + 0 = 0");
    if (filter == HistoryFilter::Only)
        return QStringLiteral("Lading.LaHistory + 0 = 1");
    return {};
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

// " ORDER BY" the sort field (NULLs first) then the bill number, or the exact reverse.
QString orderText(const db::Dialect& dialect, const QString& field, bool descending)
{
    QString sql = QStringLiteral(" ORDER BY ") + dialect.orderTerm(sortExpression(field), descending);
    if (field != u"LaNo")
        sql += descending ? QStringLiteral(", Lading.LaNo DESC") : QStringLiteral(", Lading.LaNo");
    return sql;
}

// The list read in pages. Rows next to a known row are read after or before it (the sort value
// of that row comes from a sub-select on its number, so no value is ever pasted or re-bound);
// other rows are counted from the nearer end of the list.
class BillListPagerImpl : public db::RowPager {
public:
    BillListPagerImpl(db::Connection& conn, HistoryFilter filter, const QString& sortField)
        : c_(conn), field_(listSortField(sortField)), sort_(sortExpression(field_)),
          filter_(field_ == u"LaNo" || field_ == u"LaHistory" ? filterText(filter) : filterBesideOrder(filter)),
          countFilter_(filterText(filter)), otherFilter_(filterText(filter == HistoryFilter::No ? HistoryFilter::Only : HistoryFilter::No))
    {
        // Counting needs only the bills, and the table of the sort column when the sort value is
        // compared: each master table is joined on its key, so a join never adds or drops a bill.
        countFrom_ = QStringLiteral("FROM Lading");
        if (sort_.startsWith(u"Carriers."))
            countFrom_ += QStringLiteral(" LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo");
        else if (sort_.startsWith(u"Cons."))
            countFrom_ += QStringLiteral(" LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo");
        else if (sort_.startsWith(u"Origins."))
            countFrom_ += QStringLiteral(" LEFT OUTER JOIN Origins ON Lading.LaOrNo = Origins.OrNo");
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

    std::optional<db::Rows> rows(int first, int n, const QString& keyBefore, const QString& keyAfter) override
    {
        if (n <= 0)
            return db::Rows();
        QString sql;
        QVariantList params;
        bool reversed = false;
        if (!keyBefore.isEmpty()) {
            sql = selectText() + keyJoin(keyBefore, params) + whereText(filter_, relative(true, keyBefore, params));
        } else if (!keyAfter.isEmpty()) {
            sql = selectText() + keyJoin(keyAfter, params) + whereText(filter_, relative(false, keyAfter, params));
            reversed = true;
        } else if (count_ >= 0 && first > count_ / 2) {
            sql = selectText() + whereText(filter_);
            reversed = true;
        } else {
            sql = selectText() + whereText(filter_);
        }
        sql += orderText(c_.dialect(), field_, reversed) + QStringLiteral(" LIMIT ?");
        params << n;
        if (keyBefore.isEmpty() && keyAfter.isEmpty()) {
            sql += QStringLiteral(" OFFSET ?");
            params << (reversed ? std::max(0, count_ - first - n) : first);
        }
        auto rows = c_.query(sql, params);
        if (!rows || !reversed)
            return rows;
        const QStringList columns = rows->columns();
        std::vector<QVariantList> data = rows->takeData();
        std::reverse(data.begin(), data.end());
        return db::Rows(columns, std::move(data));
    }

    std::optional<int> positionOf(const QString& key) override
    {
        const auto listed = number(QStringLiteral("SELECT COUNT(*) FROM Lading") + whereText(filter_, QStringLiteral("Lading.LaNo = ?")), {key});
        if (!listed || *listed == 0)
            return listed ? std::optional<int>(-1) : std::nullopt;
        // The rows on the key's nearer side are counted (remembered bills are mostly recent, at
        // one end of a long list): both sides in turn, each count stopping at a growing bound.
        QVariantList beforeParams;
        const QString beforeSql = QStringLiteral("SELECT 1 ") + countFrom_ + keyJoin(key, beforeParams)
            + whereText(filter_, relative(false, key, beforeParams));
        if (count_ < 0)
            return number(QStringLiteral("SELECT COUNT(*) FROM (") + beforeSql + QStringLiteral(") AS HvBefore"), beforeParams);
        QVariantList afterParams;
        const QString afterSql = QStringLiteral("SELECT 1 ") + countFrom_ + keyJoin(key, afterParams)
            + whereText(filter_, relative(true, key, afterParams));
        for (qint64 bound = FirstBound; ; bound *= 16) {
            if (bound > count_)
                return number(QStringLiteral("SELECT COUNT(*) FROM (") + beforeSql + QStringLiteral(") AS HvBefore"), beforeParams);
            const auto after = bounded(afterSql, afterParams, bound);
            if (!after)
                return std::nullopt;
            if (*after < bound)
                return std::max(0, count_ - 1 - *after);
            const auto before = bounded(beforeSql, beforeParams, bound);
            if (!before || *before < bound)
                return before;
        }
    }

    std::optional<int> lowerBound(const QString& text) override
    {
        const QString below = field_ == u"LaNo" ? QStringLiteral("Lading.LaNo < ?") : QStringLiteral("(%1 IS NULL OR %1 < ?)").arg(sort_);
        return number(QStringLiteral("SELECT COUNT(*) ") + countFrom_ + whereText(filter_, below), {text});
    }

    // The first bound of a count on one side of a row.
    static constexpr qint64 FirstBound = 256;

private:
    // The bills the filter shows. A count of all bills needs no look at them (on SQLite); the
    // bills in or out of history are counted on the smaller side (each side in turn, each count
    // stopping at a growing bound), the other side being the rest of all bills.
    std::optional<int> countBills()
    {
        const QString all = QStringLiteral("SELECT COUNT(*) FROM Lading");
        if (countFilter_.isEmpty())
            return number(all, {});
        const QString shown = QStringLiteral("SELECT 1 FROM Lading") + whereText(countFilter_);
        const QString other = QStringLiteral("SELECT 1 FROM Lading") + whereText(otherFilter_);
        for (qint64 bound = FirstBound; ; bound *= 16) {
            const auto in = bounded(shown, {}, bound);
            if (!in || *in < bound)
                return in;
            const auto out = bounded(other, {}, bound);
            if (!out)
                return std::nullopt;
            if (*out < bound) {
                const auto total = number(all, {});
                return total ? std::optional<int>(*total - *out) : std::nullopt;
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

    // The sort value of the bill `key`, as the one row of "HvKey" (none when sorting by number).
    QString keyJoin(const QString& key, QVariantList& params) const
    {
        if (field_ == u"LaNo")
            return {};
        params << key;
        return QStringLiteral(" CROSS JOIN (SELECT %1 AS v ").arg(sort_) + countFrom_ + QStringLiteral(" WHERE Lading.LaNo = ?) AS HvKey");
    }

    // The rows after (or before) the bill `key` in the list's order: NULLs first, then the sort
    // value, then the bill number.
    QString relative(bool after, const QString& key, QVariantList& params) const
    {
        const QString op = after ? QStringLiteral(">") : QStringLiteral("<");
        if (field_ == u"LaNo") {
            params << key;
            return QStringLiteral("Lading.LaNo ") + op + QStringLiteral(" ?");
        }
        params << key << key;
        const QString s = sort_;
        if (after)
            return QStringLiteral("((HvKey.v IS NULL AND (%1 IS NOT NULL OR Lading.LaNo > ?)) OR "
                                  "(HvKey.v IS NOT NULL AND %1 IS NOT NULL AND (%1 > HvKey.v OR (%1 = HvKey.v AND Lading.LaNo > ?))))")
                .arg(s);
        return QStringLiteral("((HvKey.v IS NULL AND %1 IS NULL AND Lading.LaNo < ?) OR "
                              "(HvKey.v IS NOT NULL AND (%1 IS NULL OR %1 < HvKey.v OR (%1 = HvKey.v AND Lading.LaNo < ?))))")
            .arg(s);
    }

    db::Connection& c_;
    QString field_;
    QString sort_;
    QString filter_;        // the filter of statements read in the list's order
    QString countFilter_;   // the filter of counts of all shown bills
    QString otherFilter_;   // the bills the filter leaves out (when it leaves out any)
    QString countFrom_;
    int count_ = -1;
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
