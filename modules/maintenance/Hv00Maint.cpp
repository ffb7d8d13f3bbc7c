// The maintenance library's exported entry points. Every one runs its screen under the one entry
// contract; screens that this build does not have yet export nothing.
#include "MaintEntries.h"

HV_MODULE_ENTRY(OriginsScreen)
{
    hv::maint::RunMaintEntry("OriginsScreen", main, second, rec);
}

HV_MODULE_ENTRY(CarriersScreen)
{
    hv::maint::RunMaintEntry("CarriersScreen", main, second, rec);
}

HV_MODULE_ENTRY(ConsScreen)
{
    hv::maint::RunMaintEntry("ConsScreen", main, second, rec);
}
