#pragma once
// The inventory's suppliers (InvenSupp) and locations (InvenLoc) as list-and-edit descriptions.
// Receipts name them by number: a number change reaches the receipts and a delete is refused
// while a receipt names the row, both through the stock service inside the screen's own
// transaction.
#include "ListEditController.h"

namespace hv::inv {

modules::ListEditDescription SuppliersDescription();
modules::ListEditDescription LocationsDescription();

} // namespace hv::inv
