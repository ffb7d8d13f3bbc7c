// The bill list's columns, its statement and its orders, and the sort fields a title may choose
// (BillList.h); the pieces of the statement that its pager shares (BillListStatement.h). The
// pager itself: BillListPager.h.
#include "BillList.h"
#include "BillListStatement.h"

namespace hv::mainprog {

namespace billlist {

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

} // namespace

const QString& columnsText()
{
    static const QString text = QStringLiteral(
        "SELECT Lading.LaNo, Lading.LaDate, Origins.OrName, Lading.LaOrSID, Lading.LaOrNo, Cons.CoName AS CoName, "
        "Cons.CoCity AS CoCity, Lading.LaCoCID, Lading.LaCoNo, Carriers.CaName, Lading.LaCaNo, Lading.LaHistory, Lading.LaShipped ");
    return text;
}

const QString& selectText()
{
    static const QString text = columnsText() + fromText();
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

QString filterBesideOrder(const db::Dialect& dialect, HistoryFilter filter)
{
    if (filter == HistoryFilter::Both)
        return {};
    return dialect.besideOrderSql(u"Lading.LaHistory") + (filter == HistoryFilter::No ? QStringLiteral(" = 0") : QStringLiteral(" = 1"));
}

QString whereText(const QString& a, const QString& b)
{
    if (a.isEmpty() && b.isEmpty())
        return {};
    if (a.isEmpty() || b.isEmpty())
        return QStringLiteral(" WHERE ") + a + b;
    return QStringLiteral(" WHERE ") + a + QStringLiteral(" AND ") + b;
}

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

} // namespace billlist

using namespace billlist;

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
