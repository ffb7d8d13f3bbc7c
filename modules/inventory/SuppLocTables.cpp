#include "SuppLocTables.h"

#include "StockMovements.h"
#include "TableDefs.h"

namespace hv::inv {

using modules::KeyReference;
using modules::ListEditDescription;

namespace {

const QString kReferencedBy = QStringLiteral("Delete Not Allowed. \"%1\" is referenced by \"%2\".");

Result fromStock(const StockResult& r)
{
    return r.ok ? Result::success() : Result::failure(r.message, r.detail);
}

using Rename = StockResult (StockMovements::*)(const QString&, const QString&);
using Delete = StockResult (StockMovements::*)(const QString&);

// What the two tables share. `inventoryColumn` is the receipts' column that names the row.
ListEditDescription table(const QString& name, const QString& key, const QString& nameColumn, const QString& inventoryColumn,
                          Rename rename, Delete remove)
{
    ListEditDescription d;
    d.table = name;
    d.keyColumn = key;
    d.nameColumn = nameColumn;
    d.keyWidth = 10;
    // Checked before the delete question (on the second connection) and again inside the
    // delete's transaction; the stock service renames the receipts itself.
    d.references = {{QStringLiteral("Inventory"), inventoryColumn, QStringLiteral("InvItemNo"), false, KeyReference::OnDelete::Refuse,
                     kReferencedBy}};
    d.renameThrough = [rename](db::Connection& main, const QString& from, const QString& to) {
        StockMovements stock(main);
        return fromStock((stock.*rename)(from, to));
    };
    d.deleteThrough = [remove](db::Connection& main, const QString& number) {
        StockMovements stock(main);
        return fromStock((stock.*remove)(number));
    };
    // Reached only from the inventory module, whose right is all there is to it.
    d.rightsLetter = [](const UserRights&) { return 'E'; };
    // Every way out hands the number of the row shown back to the receive screen.
    d.onLeave = [](modules::CloseWay, const QString& currentKey, SystemRecord& rec) { rec.ScreenKey1 = currentKey.left(30); };
    d.keyTitle = QStringLiteral("Number");
    d.keyControl = QStringLiteral("EF") + key;
    d.focusTargets = {QStringLiteral("EF") + nameColumn};
    return d;
}

} // namespace

ListEditDescription SuppliersDescription()
{
    ListEditDescription d = table(QStringLiteral("InvenSupp"), QStringLiteral("InvSNo"), QStringLiteral("InvSName"),
                                  QStringLiteral("InvSuppNo"), &StockMovements::renameSupplier, &StockMovements::deleteSupplier);
    d.newName = QStringLiteral("New Supplier");
    d.caption = QStringLiteral("Halvern Inventory Suppliers");
    d.helpTopic = 300;
    d.keyTitleChars = 12;
    d.nameTitle = QStringLiteral("Name");
    d.nameTitleChars = 34;
    d.emailColumn = QStringLiteral("InvSEMail");
    d.webColumn = QStringLiteral("InvSWeb");
    d.notesColumn = QStringLiteral("InvSNotes");
    d.listHint = QStringLiteral("Suppliers");
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

ListEditDescription LocationsDescription()
{
    ListEditDescription d = table(QStringLiteral("InvenLoc"), QStringLiteral("InvLNo"), QStringLiteral("InvLDesc"),
                                  QStringLiteral("InvLocNo"), &StockMovements::renameLocation, &StockMovements::deleteLocation);
    d.newName = QStringLiteral("New Location");
    d.caption = QStringLiteral("Halvern Inventory Locations");
    d.helpTopic = 290;
    d.keyTitleChars = 13;
    d.nameTitle = QStringLiteral("Description");
    d.nameTitleChars = 33;
    d.listHint = QStringLiteral("Locations");
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

} // namespace hv::inv
