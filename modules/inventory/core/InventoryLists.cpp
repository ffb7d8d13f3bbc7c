/*
 * Backs the inventory list window's queries. Clicked column titles are reduced to field names from
 * fixed lists, and InventoryLevels turns those names into dialect-quoted ORDER BY terms with a
 * tie-breaker. Each query is parameterized and runs through read(), which keeps the last failure's
 * text for lastError(). RecentBOLEntries builds one push-menu entry per recent bill in the system
 * record, looking up each bill's state and consignee name.
 */
#include "InventoryLists.h"

#include "db/Dialect.h"

namespace hv::inventory {

namespace {

const QString kReceiptMark = QStringLiteral("*");

// The field as the list spells it, matched without regard to case; empty when it is none.
QString listed(const QString& clicked, std::initializer_list<const char*> fields)
{
    for (const char* f : fields)
        if (clicked.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f);
    return {};
}

} // namespace

QString ItemSort(const QString& clicked)
{
    const QString f = listed(clicked, {"CFPDNo", "CFPDDesc", "CFPDInvRemQty"});
    // Any unlisted title falls back to the level's first sort. For example, "CFPDDesc2" gives
    // "CFPDNo".
    return f.isEmpty() ? QStringLiteral("CFPDNo") : f;
}

QString ReceiptSort(const QString& clicked)
{
    const QString f = listed(clicked, {"InvNo", "InvRemQty", "InvOrigQty", "InvDateRecd", "InvLocNo", "InvLDesc", "InvSuppNo",
                                       "InvSName", "Location", "Supplier"});
    return f.isEmpty() ? QStringLiteral("InvNo") : f;
}

QString BillSort(const QString& clicked)
{
    const QString f = listed(clicked, {"InvLaNo", "LaDate", "InvBOLQty", "CoName", "CaName", "LaShipped"});
    return f.isEmpty() ? QStringLiteral("InvLaNo") : f;
}

std::optional<db::Rows> InventoryLevels::read(const QString& sql, const QVariantList& params)
{
    // error_ is set only on failure and is never cleared, so lastError() keeps the latest
    // failure's text even after a later success.
    auto rows = conn_.query(sql, params);
    if (!rows)
        error_ = conn_.lastError();
    return rows;
}

std::optional<db::Rows> InventoryLevels::items(const QString& sortIn)
{
    const QString sort = ItemSort(sortIn);
    const db::Dialect& d = conn_.dialect();
    QString order = d.orderTerm(sort);
    // Equal values are ordered by item number. For example, "CFPDDesc" becomes "CFPDDesc, CFPDNo",
    // each term quoted by the dialect.
    if (sort != QLatin1String("CFPDNo"))
        order += QStringLiteral(", ") + d.orderTerm(u"CFPDNo");
    // An item without a receipt yet has nothing remaining: 0, not an empty value.
    return read(QStringLiteral("SELECT CFPDNo, CFPDDesc, COALESCE(CFPDInvRemQty, 0) AS CFPDInvRemQty FROM CarInfoPD ORDER BY ") + order,
                {});
}

std::optional<db::Rows> InventoryLevels::receipts(const QString& item, const QString& sortIn)
{
    const QString sort = ReceiptSort(sortIn);
    const db::Dialect& d = conn_.dialect();
    QString order;
    // The two group headings sort by number and then by the joined name, and the two joined names
    // are qualified by their own table. Every other listed field is prefixed with "Inventory.".
    if (sort == QLatin1String("Location"))
        order = d.orderTerm(u"Inventory.InvLocNo") + QStringLiteral(", ") + d.orderTerm(u"InvenLoc.InvLDesc");
    else if (sort == QLatin1String("Supplier"))
        order = d.orderTerm(u"Inventory.InvSuppNo") + QStringLiteral(", ") + d.orderTerm(u"InvenSupp.InvSName");
    else if (sort == QLatin1String("InvLDesc"))
        order = d.orderTerm(u"InvenLoc.InvLDesc");
    else if (sort == QLatin1String("InvSName"))
        order = d.orderTerm(u"InvenSupp.InvSName");
    else if (sort != QLatin1String("InvNo"))
        order = d.orderTerm(QStringLiteral("Inventory.") + sort);
    // Newest receipt first, and so among equal values of any other sort.
    order += (order.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Inventory.InvNo DESC");
    // InvLaNo is "*" on every receipt row; it is not read, so that the expand column "BOLs" stays
    // blank.
    return read(QStringLiteral("SELECT Inventory.InvItemNo, Inventory.InvNo, Inventory.InvRemQty, Inventory.InvOrigQty, "
                               "Inventory.InvDateRecd, Inventory.InvLocNo, InvenLoc.InvLDesc, Inventory.InvSuppNo, InvenSupp.InvSName "
                               "FROM ((Inventory LEFT OUTER JOIN InvenLoc ON Inventory.InvLocNo = InvenLoc.InvLNo) "
                               "LEFT OUTER JOIN InvenSupp ON Inventory.InvSuppNo = InvenSupp.InvSNo) "
                               "WHERE Inventory.InvItemNo = ? AND Inventory.InvLaNo = ? ORDER BY ")
                    + order,
                {item, kReceiptMark});
}

std::optional<db::Rows> InventoryLevels::bills(const QString& item, qint64 receipt, const QString& sortIn)
{
    const QString sort = BillSort(sortIn);
    const db::Dialect& d = conn_.dialect();
    // Each name BillSort can return is a key here, so value() always finds a table-qualified
    // column.
    static const QHash<QString, QString> qualified{
        {QStringLiteral("InvLaNo"), QStringLiteral("Inventory.InvLaNo")}, {QStringLiteral("LaDate"), QStringLiteral("Lading.LaDate")},
        {QStringLiteral("InvBOLQty"), QStringLiteral("Inventory.InvBOLQty")}, {QStringLiteral("CoName"), QStringLiteral("Cons.CoName")},
        {QStringLiteral("CaName"), QStringLiteral("Carriers.CaName")}, {QStringLiteral("LaShipped"), QStringLiteral("Lading.LaShipped")}};
    QString order = d.orderTerm(qualified.value(sort));
    // The bill number breaks ties, unless it is already the sort.
    if (sort != QLatin1String("InvLaNo"))
        order += QStringLiteral(", ") + d.orderTerm(u"Inventory.InvLaNo");
    return read(QStringLiteral("SELECT Inventory.InvItemNo, Inventory.InvNo, Inventory.InvLaNo, Inventory.InvBOLQty, Lading.LaDate, "
                               "Lading.LaShipped, Cons.CoName, Carriers.CaName "
                               "FROM (((Inventory LEFT OUTER JOIN Lading ON Inventory.InvLaNo = Lading.LaNo) "
                               "LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo) "
                               "LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo) "
                               "WHERE Inventory.InvItemNo = ? AND Inventory.InvNo = ? AND Inventory.InvLaNo <> ? ORDER BY ")
                    + order,
                {item, receipt, kReceiptMark});
}

std::optional<db::Rows> InventoryLevels::nonShippedBills()
{
    // A bill counts as not shipped when LaShipped is 0; the joins keep bills whose consignee or
    // carrier is missing.
    return read(QStringLiteral("SELECT Lading.LaNo, Lading.LaDate, Lading.LaCoNo, Cons.CoName, Lading.LaCaNo, Carriers.CaName "
                               "FROM ((Lading LEFT OUTER JOIN Cons ON Lading.LaCoNo = Cons.CoNo) "
                               "LEFT OUTER JOIN Carriers ON Lading.LaCaNo = Carriers.CaNo) "
                               "WHERE Lading.LaShipped = 0 ORDER BY Lading.LaNo"),
                {});
}

std::vector<RecentEntry> RecentBOLEntries(db::Connection& second, const SystemRecord& rec)
{
    // One entry is pushed per recent bill, hidden or not, so entry positions match the record's
    // list.
    std::vector<RecentEntry> out;
    for (const auto& recent : rec.RecentBOLs) {
        RecentEntry e;
        e.bill = recent.str();
        if (!e.bill.isEmpty()) {
            // A failed query, like an unknown bill, leaves the entry hidden, not shipped and
            // without a caption.
            const auto bills = second.query(QStringLiteral("SELECT LaShipped, LaCoNo FROM Lading WHERE LaNo = ?"), {e.bill});
            if (bills && !bills->empty()) {
                const db::Row b = bills->first();
                e.visible = true;
                e.shipped = b.flag(u"LaShipped");
                e.hint = e.shipped ? QStringLiteral("BOL HAS BEEN SHIPPED") : QStringLiteral("Push inventory onto this BOL");
                // The number is padded with blanks to 17 characters and is not cut when longer.
                e.caption = e.bill.leftJustified(17, u' ');
                const QString consignee = b.text(u"LaCoNo");
                // Without a consignee number, or when the consignee cannot be found, the caption
                // is just the padded bill number.
                if (!consignee.isEmpty()) {
                    const auto names = second.query(QStringLiteral("SELECT CoName FROM Cons WHERE CoNo = ?"), {consignee});
                    if (names && !names->empty())
                        e.caption += QStringLiteral("  ") + names->first().text(u"CoName");
                }
            }
        }
        out.push_back(e);
    }
    return out;
}

} // namespace hv::inventory
