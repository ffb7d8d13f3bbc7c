#include "BillList.h"

namespace hv::mainprog {

namespace {

// The list's select without filter and order; its columns are the list's columns in their
// order, then the shipped flag (for the row colours).
const QString& selectText()
{
    static const QString text = QStringLiteral(
        "SELECT Lading.LaNo, Lading.LaDate, Origins.OrName, Lading.LaOrSID, Lading.LaOrNo, Cons.CoName AS CoName, "
        "Cons.CoCity AS CoCity, Lading.LaCoCID, Lading.LaCoNo, Carriers.CaName, Lading.LaCaNo, Lading.LaHistory, Lading.LaShipped "
        "FROM Lading LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo "
        "LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo "
        "LEFT OUTER JOIN Origins ON Lading.LaOrNo = Origins.OrNo");
    return text;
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

} // namespace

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
    QString sql = selectText();
    if (filter == HistoryFilter::No)
        sql += QStringLiteral(" WHERE Lading.LaHistory = 0");
    else if (filter == HistoryFilter::Only)
        sql += QStringLiteral(" WHERE Lading.LaHistory = 1");
    QString field = BillListSortField(sortField);
    if (field.isEmpty())
        field = QStringLiteral("LaNo");
    sql += QStringLiteral(" ORDER BY ") + dialect.orderTerm(sortExpression(field));
    if (field != u"LaNo")
        sql += QStringLiteral(", Lading.LaNo");
    return sql;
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
