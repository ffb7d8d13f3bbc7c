// The maintenance library: its manifest and, generated from it, its exported entry points. Every
// one runs its screen under the one entry contract (ModuleEntry.h).
#include "ModuleEntry.h"
#include "TFormCarriers.h"
#include "TFormCons.h"
#include "TFormDefaults.h"
#include "TFormOrigins.h"

// LINE(entry point, form, copies the record back, caption, help topic)
#define HV_MAINT_LINES(LINE)                                                 \
    LINE(OriginsScreen, hv::maint::TFormOrigins, No, "Origins", 65)          \
    LINE(CarriersScreen, hv::maint::TFormCarriers, No, "Carriers", 70)       \
    LINE(ConsScreen, hv::maint::TFormCons, No, "Consignees", 80)          \
    LINE(DefaultsMenu, hv::maint::TFormDefaults, Yes, "Default Values", 50)

// The library's other entry points get their lines with their screens:
//   LookUpMaintScreen (TFormLookUp, No, "Look Up Maintenance", 90),
//   SecurityScreen (TFormSecurity, No, "Security", 130),
//   PasswordScreen (TFormPassword, No, "FormPassword", 140),
//   PreferencesScreen (TFormPreferences, Yes, "Halvern Preferences", 160),
//   CheckForUpdatesScreen (TFormCheck, Yes, "Halvern Check For Updates", 170),
//   PredefinedCarrierInfoScreen (TFormCarInfoPD, Yes, "Predefined Carrier Information", 250).

HV_MODULE_MANIFEST(HV_MAINT_LINES)
