/*
 * Keeps the table of the maintenance library's ten entry points and runs one of them by name. Each
 * entry that has a screen gets a factory from screen<Form>(), which builds the dialog over both
 * connections and the system record. RunMaintEntry passes that factory to modules::RunEntryPoint.
 * Entries with an empty factory are listed but never run.
 */
#include "MaintEntries.h"

#include "TFormCarriers.h"
#include "TFormCons.h"
#include "TFormOrigins.h"

namespace hv::maint {

namespace {

// Form must be a QDialog that can be built from (main, second, rec).
template <class Form>
modules::ScreenFactory screen()
{
    return [](db::Connection& main, db::Connection& second, SystemRecord& rec) -> std::unique_ptr<QDialog> {
        return std::make_unique<Form>(main, second, rec);
    };
}

} // namespace

const std::vector<MaintEntry>& MaintEntries()
{
    static const std::vector<MaintEntry> entries = {
        {1, "DefaultsMenu", "TFormDefaults", "Default Values", 50, {}},
        {2, "OriginsScreen", "TFormOrigins", "Origins", 65, screen<TFormOrigins>()},
        {3, "CarriersScreen", "TFormCarriers", "Carriers", 70, screen<TFormCarriers>()},
        {4, "ConsScreen", "TFormCons", "Consignees", 80, screen<TFormCons>()},
        {5, "LookUpMaintScreen", "TFormLookUp", "Look Up Maintenance", 90, {}},
        {6, "SecurityScreen", "TFormSecurity", "Security", 130, {}},
        {7, "PasswordScreen", "TFormPassword", "FormPassword", 140, {}},
        {8, "PreferencesScreen", "TFormPreferences", "Halvern Preferences", 160, {}},
        {9, "CheckForUpdatesScreen", "TFormCheck", "Halvern Check For Updates", 170, {}},
        {10, "PredefinedCarrierInfoScreen", "TFormCarInfoPD", "Predefined Carrier Information", 250, {}},
    };
    return entries;
}

// The name must match exactly, with case. The pointer refers into the static vector and stays
// valid for the life of the program.
const MaintEntry* FindMaintEntry(const QString& name)
{
    for (const MaintEntry& e : MaintEntries())
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

void RunMaintEntry(const char* name, db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    const MaintEntry* e = FindMaintEntry(QString::fromLatin1(name));
    // An unknown name or an empty factory returns without running anything or reporting.
    if (!e || !e->factory)
        return;
    modules::RunEntryPoint(QLatin1String(name), main, second, rec, e->factory);
}

} // namespace hv::maint
