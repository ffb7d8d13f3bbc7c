/*
 * Moves stock from one receipt onto a bill of lading. ReadPushSource loads the item and receipt,
 * NextPage checks the quantity and builds the carrier-line values, and PushToBill writes them in
 * one transaction on the main connection. PushToBill creates and fills a new bill first when none
 * is given. PushTargetText only builds the label for the chosen bill. Lookup learning runs only
 * after the commit.
 */
#include "InventoryPush.h"

#include "BillNumbering.h"
#include "StockMovements.h"

#include <limits>

namespace hv::inventory {

namespace {

const QString kDeleted = QStringLiteral("Inventory record \"%1\" has been deleted.");
const QString kSpecifyQuantity = QStringLiteral("Please specify a quantity to pull from inventory.");
const QString kExceeds = QStringLiteral("Quantity exceeds what is available.");
const QString kReadFailed = QStringLiteral("The inventory record could not be read: %1");
const QString kPushFailed = QStringLiteral("The inventory could not be added to the BOL: %1");

} // namespace

ResultOf<PushSource> ReadPushSource(db::Connection& main, const QString& item, qint64 receipt)
{
    const auto items = main.query(QStringLiteral("SELECT CFPDNo, CFPDHandQty, CFPDHandType, CFPDPkgQty, CFPDPkgType, CFPDWeight, "
                                                 "CFPDHazmat, CFPDDesc, CFPDLTLNMFC, CFPDLTLClass, CFPDDesc2, CFPDDesc3, CFPDDesc4, "
                                                 "CFPDDesc5, CFPDDesc6, CFPDInvQtyPerPkg, CFPDInvDefCoNo, CFPDInvDefCaNo, CFPDInvDefOrNo "
                                                 "FROM CarInfoPD WHERE CFPDNo = ?"),
                                  {item});
    // A failed query and a missing row are reported differently: a query failure carries the
    // connection's error, while a missing item or receipt gives the deleted message with the
    // receipt number.
    if (!items)
        return ResultOf<PushSource>::failure(kReadFailed.arg(main.lastError()), main.lastError());
    const auto receipts = main.query(QStringLiteral("SELECT Inventory.InvNo, Inventory.InvLocNo, Inventory.InvSuppNo, Inventory.InvOrigQty, "
                                                    "Inventory.InvRemQty, Inventory.InvDateRecd, InvenLoc.InvLDesc, InvenSupp.InvSName "
                                                    "FROM ((Inventory LEFT OUTER JOIN InvenLoc ON Inventory.InvLocNo = InvenLoc.InvLNo) "
                                                    "LEFT OUTER JOIN InvenSupp ON Inventory.InvSuppNo = InvenSupp.InvSNo) "
                                                    "WHERE Inventory.InvItemNo = ? AND Inventory.InvNo = ? AND Inventory.InvLaNo = ?"),
                                     {item, receipt, QStringLiteral("*")});
    if (!receipts)
        return ResultOf<PushSource>::failure(kReadFailed.arg(main.lastError()), main.lastError());
    if (items->empty() || receipts->empty())
        return ResultOf<PushSource>::failure(kDeleted.arg(receipt));
    PushSource s;
    const db::Row i = items->first();
    s.item = CarrierPick::recordOf(i);
    // The list is emptied and refilled from CFPDDesc2 to CFPDDesc6, so it always holds five
    // entries, including empty ones.
    s.item.moreDesc.clear();
    for (const char16_t* column : {u"CFPDDesc2", u"CFPDDesc3", u"CFPDDesc4", u"CFPDDesc5", u"CFPDDesc6"})
        s.item.moreDesc << i.text(column);
    s.item.qtyPerPkg = i.int32(u"CFPDInvQtyPerPkg");
    // Kept as QVariants; PushToBill checks isValid() on them before binding.
    s.defCoNo = i.value(u"CFPDInvDefCoNo");
    s.defCaNo = i.value(u"CFPDInvDefCaNo");
    s.defOrNo = i.text(u"CFPDInvDefOrNo");
    const db::Row r = receipts->first();
    s.receipt = r.int64(u"InvNo");
    s.locNo = r.text(u"InvLocNo");
    s.locDesc = r.text(u"InvLDesc");
    s.suppNo = r.text(u"InvSuppNo");
    s.suppName = r.text(u"InvSName");
    s.origQty = r.int32(u"InvOrigQty");
    s.remQty = r.int32(u"InvRemQty");
    s.received = r.dateTime(u"InvDateRecd").date();
    return ResultOf<PushSource>::success(std::move(s));
}

ResultOf<QString> PushTargetText(db::Connection& main, db::Connection& second, const QString& bill)
{
    // An empty bill stands for a new one, so nothing is checked or read.
    if (bill.isEmpty())
        return ResultOf<QString>::success(QStringLiteral("Create New BOL"));
    // A bill that pushTarget rejects returns that result unchanged, with no label.
    const StockResult target = StockMovements(main).pushTarget(bill);
    if (!target)
        return ResultOf<QString>::from(target);
    QString text = bill;
    // An empty consignee leaves the label as the bare bill number.
    const QString consignee = main.scalar(QStringLiteral("SELECT LaCoNo FROM Lading WHERE LaNo = ?"), {bill}).toString();
    if (!consignee.isEmpty()) {
        const auto names = second.query(QStringLiteral("SELECT CoName FROM Cons WHERE CoNo = ?"), {consignee});
        if (names && !names->empty())
            text += QStringLiteral("  ") + names->first().text(u"CoName");
    }
    return ResultOf<QString>::success(text);
}

ResultOf<PushPage> NextPage(const PushSource& source, qint64 quantity, int handlingUnits, std::optional<int> packages)
{
    // With 10 remaining, 0 gives the quantity message and 12 gives the exceeds message; 10 passes.
    if (quantity <= 0)
        return ResultOf<PushPage>::failure(kSpecifyQuantity);
    if (quantity > source.remQty)
        return ResultOf<PushPage>::failure(kExceeds);
    const StockResult weight = ExtendedWeight(handlingUnits, source.item.weight);
    if (!weight)
        return ResultOf<PushPage>::from(weight);
    PushPage p;
    // quantity is now between 1 and remQty, an int, so the cast cannot overflow.
    p.quantity = static_cast<int>(quantity);
    CarrierLineValues& v = p.values;
    v.handQty = handlingUnits;
    v.handType = source.item.handType;
    // When the item defines a quantity per package, the package count is derived from the
    // quantity; otherwise the caller's count is used, or 0.
    v.pkgQty = source.item.qtyPerPkg > 0 ? PackagesForQuantity(p.quantity, source.item.qtyPerPkg, 0) : packages.value_or(0);
    v.pkgType = source.item.pkgType;
    v.weight = weight.value;
    v.hazmat = source.item.hazmat;
    v.desc = source.item.desc;
    v.nmfc = source.item.nmfc;
    v.ltlClass = source.item.ltlClass;
    p.moreDescriptions = CarrierPick::moreDescriptions(source.item);
    return ResultOf<PushPage>::success(std::move(p));
}

ResultOf<QString> PushToBill(db::Connection& main, const SystemRecord& rec, const PushRequest& request, const QDate& today,
                             QStringList* learned)
{
    // The quantity is checked again before the transaction opens, so no bill is created for an
    // empty push.
    if (request.page.quantity <= 0)
        return ResultOf<QString>::failure(kSpecifyQuantity);
    // Each failure below goes through failed(), which rolls back, so a bill created in this call
    // is undone along with the line.
    db::Transaction t(main);
    const auto failed = [&](const Result& why) {
        t.rollback();
        return ResultOf<QString>::from(why);
    };
    if (!t.ok())
        return failed(Result::failure(kPushFailed.arg(main.lastError()), main.lastError()));

    QString bill = request.bill;
    if (bill.isEmpty()) {
        const ResultOf<QString> made = InsertNewBOL(main);
        if (!made)
            return failed(made);
        bill = made.value;
        if (const Result defaults = StoreBOLDefaults(main, bill, rec, today); !defaults)
            return failed(defaults);
        // The item's consignee and carrier also when empty; its origin only when it names one.
        const QVariant none(QMetaType(QMetaType::QString));
        // LaOrNo appears only in the second statement, so an empty origin keeps whatever
        // StoreBOLDefaults put there.
        const bool parties = request.defOrNo.isEmpty()
                                 ? main.exec(QStringLiteral("UPDATE Lading SET LaCaNo = ?, LaCoNo = ? WHERE LaNo = ?"),
                                             {request.defCaNo.isValid() ? request.defCaNo : none,
                                              request.defCoNo.isValid() ? request.defCoNo : none, bill})
                                 : main.exec(QStringLiteral("UPDATE Lading SET LaCaNo = ?, LaCoNo = ?, LaOrNo = ? WHERE LaNo = ?"),
                                             {request.defCaNo.isValid() ? request.defCaNo : none,
                                              request.defCoNo.isValid() ? request.defCoNo : none, request.defOrNo, bill});
        if (!parties)
            return failed(Result::failure(kPushFailed.arg(main.lastError()), main.lastError()));
    }

    NewCarrierLine line;
    line.values = request.page.values;
    // Links the line to the item, the receipt and the pushed quantity.
    line.pull = InventoryLink{request.item, request.receipt, request.page.quantity};
    line.push = true;
    // Learning here is turned off; it runs at the end, once the commit has succeeded.
    line.learnAfterwards = false;
    line.moreDescriptions = request.page.moreDescriptions;
    CarrierLines lines(main);
    const LineResult added = lines.add(bill, line);
    if (!added)
        return failed(added);
    if (!t.commit())
        return failed(Result::failure(kPushFailed.arg(main.lastError()), main.lastError()));

    // Reached only after a successful commit, so nothing is learned from a push that was rolled
    // back.
    const QStringList values = lines.learnLookups(request.page.values);
    if (learned)
        *learned = values;
    // Returns the number of the bill used, either the one given or the new one.
    return ResultOf<QString>::success(bill);
}

} // namespace hv::inventory
