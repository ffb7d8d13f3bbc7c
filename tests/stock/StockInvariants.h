#pragma once
// Recomputes the stock invariants from the tables with SQL, for tests of anything that moves
// stock. Each answer is a list of readable violations; empty when the stock is consistent.
//
//  1. A receipt's original quantity minus its remaining quantity equals the sum of its usage rows.
//  2. An item's remaining quantity (empty counts as 0) equals the sum of its receipts' remaining
//     quantities, and no Inventory row belongs to an item that does not exist.
//  3. A usage row of an existing bill equals the sum of CFInvQty of that bill's carrier lines that
//     link to its item and receipt. With `linesNeedUsage` also the other way round: every such
//     group of linked lines has its usage row (copies of lines and purges break this on purpose).
#include "db/Connection.h"

#include <QStringList>

namespace hvtest {

inline QStringList stockInvariantViolations(hv::db::Connection& conn, bool linesNeedUsage = true)
{
    QStringList v;
    const QVariantList mark{QStringLiteral("*")};
    auto rows = [&](const QString& sql, const QVariantList& params) {
        auto r = conn.query(sql, params);
        if (!r)
            v << QStringLiteral("query failed: %1: %2").arg(sql, conn.lastError());
        return r;
    };
    if (const auto r = rows(QStringLiteral("SELECT r.InvItemNo, r.InvNo, COALESCE(r.InvOrigQty, 0) - COALESCE(r.InvRemQty, 0) AS taken, "
                                           "(SELECT COALESCE(SUM(COALESCE(u.InvBOLQty, 0)), 0) FROM Inventory u WHERE u.InvItemNo = r.InvItemNo "
                                           "AND u.InvNo = r.InvNo AND u.InvLaNo <> r.InvLaNo) AS used "
                                           "FROM Inventory r WHERE r.InvLaNo = ? ORDER BY r.InvItemNo, r.InvNo"),
                            mark))
        for (const hv::db::Row row : *r)
            if (row.int64(u"taken") != row.int64(u"used"))
                v << QStringLiteral("receipt %1/%2: taken %3, usage rows %4")
                         .arg(row.text(u"InvItemNo"))
                         .arg(row.int64(u"InvNo"))
                         .arg(row.int64(u"taken"))
                         .arg(row.int64(u"used"));
    if (const auto r = rows(QStringLiteral("SELECT p.CFPDNo, COALESCE(p.CFPDInvRemQty, 0) AS total, "
                                           "(SELECT COALESCE(SUM(COALESCE(r.InvRemQty, 0)), 0) FROM Inventory r "
                                           "WHERE r.InvItemNo = p.CFPDNo AND r.InvLaNo = ?) AS receipts "
                                           "FROM CarInfoPD p ORDER BY p.CFPDNo"),
                            mark))
        for (const hv::db::Row row : *r)
            if (row.int64(u"total") != row.int64(u"receipts"))
                v << QStringLiteral("item %1: total %2, receipts %3").arg(row.text(u"CFPDNo")).arg(row.int64(u"total")).arg(row.int64(u"receipts"));
    if (const auto r = rows(QStringLiteral("SELECT InvItemNo, InvNo, InvLaNo FROM Inventory i WHERE NOT EXISTS "
                                           "(SELECT 1 FROM CarInfoPD p WHERE p.CFPDNo = i.InvItemNo) ORDER BY InvItemNo, InvNo, InvLaNo"),
                            {}))
        for (const hv::db::Row row : *r)
            v << QStringLiteral("row %1/%2/%3 of a missing item").arg(row.text(u"InvItemNo")).arg(row.int64(u"InvNo")).arg(row.text(u"InvLaNo"));
    if (const auto r = rows(QStringLiteral("SELECT u.InvItemNo, u.InvNo, u.InvLaNo, COALESCE(u.InvBOLQty, 0) AS used, "
                                           "(SELECT COALESCE(SUM(COALESCE(c.CFInvQty, 0)), 0) FROM CarInfo c WHERE c.CFLaNo = u.InvLaNo "
                                           "AND c.CFInvItemNo = u.InvItemNo AND c.CFInvNo = u.InvNo) AS lines "
                                           "FROM Inventory u WHERE u.InvLaNo <> ? AND EXISTS (SELECT 1 FROM Lading l WHERE l.LaNo = u.InvLaNo) "
                                           "ORDER BY u.InvItemNo, u.InvNo, u.InvLaNo"),
                            mark))
        for (const hv::db::Row row : *r)
            if (row.int64(u"used") != row.int64(u"lines"))
                v << QStringLiteral("usage %1/%2 of bill %3: %4, lines %5")
                         .arg(row.text(u"InvItemNo"))
                         .arg(row.int64(u"InvNo"))
                         .arg(row.text(u"InvLaNo"))
                         .arg(row.int64(u"used"))
                         .arg(row.int64(u"lines"));
    if (linesNeedUsage)
        if (const auto r = rows(QStringLiteral("SELECT c.CFLaNo, c.CFInvItemNo, c.CFInvNo FROM CarInfo c "
                                               "WHERE COALESCE(c.CFInvItemNo, '') <> '' AND NOT EXISTS (SELECT 1 FROM Inventory u "
                                               "WHERE u.InvItemNo = c.CFInvItemNo AND u.InvNo = c.CFInvNo AND u.InvLaNo = c.CFLaNo) "
                                               "ORDER BY c.CFLaNo, c.CFSubNo"),
                                {}))
            for (const hv::db::Row row : *r)
                v << QStringLiteral("bill %1 links %2/%3 without a usage row")
                         .arg(row.text(u"CFLaNo"), row.text(u"CFInvItemNo"))
                         .arg(row.int64(u"CFInvNo"));
    return v;
}

} // namespace hvtest
