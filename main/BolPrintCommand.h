#pragma once
// "Create BOL Print Files" on the bill notebook's Print page (speed button SBBOLPortrait, hint
// "Print Bill"): the window side of BolPrint.h.
#include "BolPrint.h"

#include <QString>
#include <functional>

namespace hv::mainprog {

class TFormLading;

// Saves the open bill with `saveBill` (the save button's work; false stops), makes the page
// tables with the meter running, shows every page in one preview (until the print control
// window takes over) and drops the tables when the preview closes. Nothing happens when no bill
// is open (`laNo` empty or the session's bill not open) or while a run is going on.
BolPrintResult CreateBOLPrintFiles(TFormLading& form, const QString& laNo, const std::function<bool()>& saveBill);

} // namespace hv::mainprog
