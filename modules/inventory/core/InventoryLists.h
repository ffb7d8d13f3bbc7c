#pragma once
// What the inventory list window reads, without windows: its three levels (items, the receipts
// of an item, the bills that used a receipt) with their sorts, the non-shipped bills a push can
// go onto, and the entries of the recent bills in the push menu. Sorts are taken only from the
// fixed lists below; every value is bound.
#include "SystemRecord.h"
#include "db/Connection.h"
#include "db/Rows.h"

#include <QString>
#include <optional>
#include <vector>

namespace hv::inventory {

// The sort a title click asks for, as the level's own field name; any other text gives the
// level's first sort (items: CFPDNo; receipts: InvNo; bills: InvLaNo). The items' expand column
// (CFPDDesc2) sorts by CFPDNo, the receipts' "BOLs" column (InvLaNo) by InvNo; the receipts' group
// headings "Location" and "Supplier" are sorts of their own.
QString ItemSort(const QString& clicked);
QString ReceiptSort(const QString& clicked);
QString BillSort(const QString& clicked);

class InventoryLevels {
public:
    explicit InventoryLevels(db::Connection& main) : conn_(main) {}

    // CFPDNo, CFPDDesc, CFPDInvRemQty of every item.
    std::optional<db::Rows> items(const QString& sort);
    // The receipts of an item (InvLaNo "*") with their location's description and supplier's
    // name. InvNo sorts newest first; "Location" by number then description, "Supplier" likewise.
    std::optional<db::Rows> receipts(const QString& item, const QString& sort);
    // The usage rows of a receipt with their bill's date, shipped mark, consignee and carrier
    // names (empty when the bill no longer exists).
    std::optional<db::Rows> bills(const QString& item, qint64 receipt, const QString& sort);
    // Bills not shipped: LaNo, LaDate, LaCoNo, CoName, LaCaNo, CaName, by bill number.
    std::optional<db::Rows> nonShippedBills();
    const QString& lastError() const { return error_; }

private:
    std::optional<db::Rows> read(const QString& sql, const QVariantList& params);
    db::Connection& conn_;
    QString error_;
};

// One of the ten recent-bill entries of the push menu.
struct RecentEntry {
    QString bill;      // the number the push goes onto (never read back from the caption)
    QString caption;   // the number padded with blanks to 17, and "  " + the consignee's name
    QString hint;      // "Push inventory onto this BOL" or "BOL HAS BEEN SHIPPED"
    bool shipped = false;   // shown with the picture "DoNotUse.bmp", disabled
    bool visible = false;   // an empty number or a bill that no longer exists stays hidden
};

// The ten entries for the record's recent bills, read on the second connection.
std::vector<RecentEntry> RecentBOLEntries(db::Connection& second, const SystemRecord& rec);

} // namespace hv::inventory
