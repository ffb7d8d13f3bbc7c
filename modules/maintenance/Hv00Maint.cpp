// The maintenance library: its manifest and, generated from it, its exported entry points. Every
// one runs its screen under the one entry contract (ModuleEntry.h).
#include "ModuleEntry.h"
#include "TFormCarInfoPD.h"
#include "TFormCarriers.h"
#include "TFormCheck.h"
#include "TFormCons.h"
#include "TFormDefaults.h"
#include "TFormLookUp.h"
#include "TFormOrigins.h"
#include "TFormPassword.h"
#include "TFormPreferences.h"
#include "TFormSecurity.h"

// LINE(entry point, form, copies the record back, caption, help topic)
#define HV_MAINT_LINES(LINE)                                                                              \
    LINE(DefaultsMenu, hv::maint::TFormDefaults, Yes, "Default Values", 50)                               \
    LINE(OriginsScreen, hv::maint::TFormOrigins, No, "Origins", 65)                                       \
    LINE(CarriersScreen, hv::maint::TFormCarriers, No, "Carriers", 70)                                    \
    LINE(ConsScreen, hv::maint::TFormCons, No, "Consignees", 80)                                          \
    LINE(LookUpMaintScreen, hv::maint::TFormLookUp, No, "Look Up Maintenance", 90)                        \
    LINE(SecurityScreen, hv::maint::TFormSecurity, No, "Security", 130)                                   \
    LINE(PasswordScreen, hv::maint::TFormPassword, No, "FormPassword", 140)                               \
    LINE(PreferencesScreen, hv::maint::TFormPreferences, Yes, "Halvern Preferences", 160)                 \
    LINE(CheckForUpdatesScreen, hv::maint::TFormCheck, Yes, "Halvern Check For Updates", 170)             \
    LINE(PredefinedCarrierInfoScreen, hv::maint::TFormCarInfoPD, Yes, "Predefined Carrier Information", 250)

HV_MODULE_MANIFEST(HV_MAINT_LINES)
