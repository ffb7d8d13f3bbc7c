#pragma once
// The predefined carrier information records (CarInfoPD, the inventory's items) for their
// list-and-edit screen: number renames and deletes carried out by the stock service inside the
// screen's transaction, the typed look-up values learned after a save, and the number of the
// record shown handed back in SystemRecord.ScreenKey1 when the screen is left through Exit.
#include "ListEditController.h"

namespace hv::maint {

modules::ListEditDescription CarInfoPDDescription();

// The after-save step: the handling and package types, the description, the NMFC number and the
// class of the saved row learned into their look-up tables (in that order). Answers the values
// that were added.
QStringList LearnCarInfoPDLookups(const RowDraft& saved, db::Connection& main);

} // namespace hv::maint
