#pragma once
// The descriptions of the origins, carriers and consignees tables for the list-and-edit screens:
// key and name columns, the tables that name a key (renamed with it, refusing its delete), the
// values of a new row, and what the screens show.
#include "ListEditController.h"

namespace hv::maint {

modules::ListEditDescription OriginsDescription();
modules::ListEditDescription CarriersDescription();
modules::ListEditDescription ConsDescription();

} // namespace hv::maint
