// The inventory library: its manifest and, generated from it, its exported entry points. Every
// one runs its screen under the one entry contract (ModuleEntry.h).
#include "ModuleEntry.h"

// ---- Receipts, suppliers, locations and the purge ----
#include "TFormInvRec.h"
#include "TFormLoc.h"
#include "TFormPurge.h"
#include "TFormSupp.h"

// LINE(entry point, form, copies the record back, caption, help topic)

// ---- Receipts, suppliers, locations and the purge ----
#define HV_INV_RECEIPT_LINES(LINE)                                                                        \
    LINE(AddInventoryScreen, hv::inv::TFormInvRec, No, "Halvern Add Inventory", 280)                      \
    LINE(SuppliersScreen, hv::inv::TFormSupp, Yes, "Halvern Inventory Suppliers", 300)                    \
    LINE(LocationsScreen, hv::inv::TFormLoc, Yes, "Halvern Inventory Locations", 290)                     \
    LINE(PurgeInventoryScreen, hv::inv::TFormPurge, No, "Halvern Purge Old Inventory Records", 280)

#define HV_INV_LINES(LINE) HV_INV_RECEIPT_LINES(LINE)

HV_MODULE_MANIFEST(HV_INV_LINES)
