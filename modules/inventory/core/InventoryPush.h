#pragma once
// A push of stock from one receipt onto a bill, without windows: what the push window shows
// (the item, the receipt, the target bill), its "Next" check and the page it fills, and the push
// itself.
//
// The push is one transaction on the main connection: for a new bill the numbering
// (InsertNewBOL), the bill's starting values and the item's default consignee, carrier and
// origin; the carrier line with its inventory link and the further description lines after the
// bill's last line (CarrierLines::add); the stock through StockMovements::push, which checks the
// bill (it exists, it has not shipped) and the receipt again as it writes. Any failure writes
// nothing: no empty bill, no used-up bill number, no line without its stock. The typed values
// are learned into the look-up tables after the commit.
#include "CarrierLines.h"
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace hv::inventory {

// The item and the receipt a push takes from.
struct PushSource {
    PickRecord item;          // the item as a carrier-line template (CFPDNo, CFPDDesc, ...)
    QVariant defCoNo;         // CFPDInvDefCoNo as stored (NULL stays NULL)
    QVariant defCaNo;         // CFPDInvDefCaNo as stored
    QString defOrNo;          // CFPDInvDefOrNo
    qint64 receipt = 0;       // InvNo
    QString locNo, locDesc;   // InvLocNo, InvenLoc.InvLDesc
    QString suppNo, suppName; // InvSuppNo, InvenSupp.InvSName
    int origQty = 0;          // InvOrigQty
    int remQty = 0;           // InvRemQty as read when the window opened
    QDate received;           // InvDateRecd
};

// Reads the item and its receipt; refused with 'Inventory record "<n>" has been deleted.' when
// either is gone.
ResultOf<PushSource> ReadPushSource(db::Connection& main, const QString& item, qint64 receipt);

// The target panel's text: "Create New BOL" for no bill; otherwise the bill number, and two
// blanks and the consignee's name when the bill names a consignee (read on `second`). Refused
// with 'BOL "<bill>" no longer exists.' or 'BOL "<bill>" has already shipped.'.
ResultOf<QString> PushTargetText(db::Connection& main, db::Connection& second, const QString& bill);

// What "Next" fills the carrier page with.
struct PushPage {
    int quantity = 0;                // the inventory quantity taken
    CarrierLineValues values;        // the carrier line
    QStringList moreDescriptions;    // the item's further descriptions ("Multiple Lines")
};

// "Next": refuses a quantity not above 0 ("Please specify a quantity to pull from inventory.")
// or above the receipt's remaining quantity as read ("Quantity exceeds what is available.");
// otherwise fills the page: packages from the units per package (rounded up; `packages` when
// the item has none), handling units and extended weight from the first page, the item's
// types, hazardous mark, description, NMFC and class.
ResultOf<PushPage> NextPage(const PushSource& source, qint64 quantity, int handlingUnits, std::optional<int> packages);

// The push itself.
struct PushRequest {
    QString item;
    qint64 receipt = 0;
    QString bill;                 // empty: a new bill
    PushPage page;                // quantity, the line and its further descriptions
    QVariant defCoNo, defCaNo;    // a new bill's consignee and carrier (also when empty)
    QString defOrNo;              // a new bill's origin, only when not empty
};

// Answers the bill pushed onto (the new bill's number for a new one). `learned` gets the values
// added to the look-up tables after the commit. `today` is the new bill's date.
ResultOf<QString> PushToBill(db::Connection& main, const SystemRecord& rec, const PushRequest& request, const QDate& today,
                             QStringList* learned = nullptr);

} // namespace hv::inventory
