// The inventory library: its manifest and, generated from it, its exported entry points. Every
// one runs its screen under the one entry contract (ModuleEntry.h); the list window starts the
// inner screens through this same manifest (InventoryScreens.h).
#include "InventoryScreens.h"
#include "ModuleEntry.h"
#include "TFormInvList.h"
#include "TFormInvRec.h"
#include "TFormLoc.h"
#include "TFormPurge.h"
#include "TFormPush.h"
#include "TFormSupp.h"

// LINE(entry point, form, copies the record back, caption, help topic)

// ---- the inventory list window and the push onto a bill
#define HV_INVENTORY_LIST_LINES(LINE)                                                                \
    LINE(InventoryList, hv::inventory::TFormInvList, Yes, "Halvern Inventory", 280)                  \
    LINE(PushToBOLScreen, hv::inventory::TFormPush, Yes, "Push Inventory to BOL", 280)

// ---- receipts, suppliers, locations and the purge
#define HV_INV_RECEIPT_LINES(LINE)                                                                        \
    LINE(AddInventoryScreen, hv::inv::TFormInvRec, No, "Halvern Add Inventory", 280)                      \
    LINE(SuppliersScreen, hv::inv::TFormSupp, Yes, "Halvern Inventory Suppliers", 300)                    \
    LINE(LocationsScreen, hv::inv::TFormLoc, Yes, "Halvern Inventory Locations", 290)                     \
    LINE(PurgeInventoryScreen, hv::inv::TFormPurge, No, "Halvern Purge Old Inventory Records", 280)

#define HV_INVENTORY_LINES(LINE) HV_INVENTORY_LIST_LINES(LINE) HV_INV_RECEIPT_LINES(LINE)

HV_MODULE_MANIFEST(HV_INVENTORY_LINES)

// The list window finds the inner screens in this library's own manifest.
namespace {
const bool hvManifestRegistered = (hv::inventory::SetInventoryManifest(HvModuleManifest()), true);
}
