/*
 * Builds the list-and-edit description for the CarInfoPD item records and the after-save step that
 * learns their typed values. Renames and deletes go through StockMovements, so the item's
 * Inventory rows and carrier-line links change in the same transaction as the screen's save.
 * fromStock turns the service's StockResult into the controller's Result. ResolveColumns runs
 * last, after every column name has been set.
 */
#include "CarInfoPDTables.h"

#include "CarrierLines.h"
#include "StockMovements.h"
#include "TableDefs.h"

namespace hv::maint {

using modules::ListEditDescription;

namespace {

// Success carries nothing; a failure keeps both the service's message and its detail.
Result fromStock(const StockResult& r)
{
    return r.ok ? Result::success() : Result::failure(r.message, r.detail);
}

} // namespace

// Only these five columns are copied into an otherwise default CarrierLineValues. learnLookups
// decides which of them are added and returns those.
QStringList LearnCarInfoPDLookups(const RowDraft& saved, db::Connection& main)
{
    CarrierLineValues v;
    v.handType = saved.value(QStringLiteral("CFPDHandType")).toString();
    v.pkgType = saved.value(QStringLiteral("CFPDPkgType")).toString();
    v.desc = saved.value(QStringLiteral("CFPDDesc")).toString();
    v.nmfc = saved.value(QStringLiteral("CFPDLTLNMFC")).toString();
    v.ltlClass = saved.value(QStringLiteral("CFPDLTLClass")).toString();
    return CarrierLines(main).learnLookups(v);
}

ListEditDescription CarInfoPDDescription()
{
    ListEditDescription d;
    d.table = QStringLiteral("CarInfoPD");
    d.keyColumn = QStringLiteral("CFPDNo");
    d.nameColumn = QStringLiteral("CFPDDesc");
    d.keyWidth = 20;
    d.newName = QStringLiteral("New Carrier Info");
    // A new record starts with CFPDHazmat 0.
    d.newRowValues = [](db::Connection&) { return QList<QPair<QString, QVariant>>{{QStringLiteral("CFPDHazmat"), 0}}; };
    d.quotesMessage = QStringLiteral("Number cannot contain quotes.");
    // The item's own row, its Inventory rows and the links of carrier lines follow a new number
    // in the save's transaction; a delete takes the item's Inventory rows with it.
    d.renameThrough = [](db::Connection& main, const QString& from, const QString& to) {
        return fromStock(StockMovements(main).renameItem(from, to));
    };
    d.deleteThrough = [](db::Connection& main, const QString& key) { return fromStock(StockMovements(main).deleteItem(key)); };
    d.deleteQuestion = QStringLiteral("Delete \"%1\". Are You Sure? All associated inventory will also be deleted.");
    d.afterDelete = ListEditDescription::AfterDelete::FirstRow;
    d.addKeepsPage = true;
    // Learning failures are passed over: the value is then simply not offered.
    d.afterSave = [](const RowDraft& saved, db::Connection& main) {
        LearnCarInfoPDLookups(saved, main);
        return Result::success();
    };
    d.onLeave = [](modules::CloseWay way, const QString& currentKey, SystemRecord& rec) {
        // Only leaving through Exit stores the key, cut to its first 30 characters. Other close
        // ways leave ScreenKey1 as it was.
        if (way == modules::CloseWay::Exit)
            rec.ScreenKey1 = currentKey.left(30);
    };
    d.rightsLetter = [](const UserRights& r) { return r.CarInfoPD; };
    d.caption = QStringLiteral("Predefined Carrier Information");
    d.helpTopic = 250;
    d.keyTitle = QStringLiteral("Number");
    d.keyTitleChars = 20;
    d.nameTitle = QStringLiteral("Commodity Description");
    d.nameTitleChars = 39;
    d.keyControl = QStringLiteral("EFCFPDNo");
    d.focusTargets = {QStringLiteral("LUCFPDDesc")};
    // Must follow every column assignment above, since it resolves the names set in `d`.
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

} // namespace hv::maint
