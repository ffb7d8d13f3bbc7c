// The import and export library: its manifest and, generated from it, its exported entry points.
// Every one runs its window under the one entry contract (ModuleEntry.h).
#include "ModuleEntry.h"
#include "TFormExportFreight.h"
#include "TFormImport.h"
#include "TFormImportOrders.h"

// LINE(entry point, form, copies the record back, caption, help topic)
#define HV_IMPORT_LINES(LINE)                                                                             \
    LINE(ImportMenu, hv::import::TFormImport, No, "Halvern File Import", 180)                             \
    LINE(ImportOrdersMenu, hv::import::TFormImportOrders, No, "Halvern Import Orders", 310)                \
    LINE(ExportFreightMenu, hv::import::TFormExportFreight, No, "Halvern Export Freight for Accrual", 0)

HV_MODULE_MANIFEST(HV_IMPORT_LINES)
