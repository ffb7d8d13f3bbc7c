#pragma once
// "Create BOL Print Files" on the bill notebook's Print page (speed button SBBOLPortrait, hint
// "Print Bill"): the window side of BolPrint.h.
#include "BolPrint.h"

#include <QString>
#include <functional>

namespace hv::mainprog {

class TFormLading;

// How the print window reads and changes the open bill's LaCopies. `set` puts the value into
// the bill's edit buffer and marks the bill changed (it is saved with the bill).
struct BillCopiesAccess {
    std::function<int()> get;
    std::function<void(int)> set;
};

// Saves the open bill with `saveBill` (the save button's work; false stops), makes the page
// tables with the meter running and shows the pages in the print control window
// (PrintWindowOf(form)) until the user closes it; then the window's PDF files are deleted and the
// page tables dropped. Nothing happens when no bill is open (`laNo` empty or the session's bill
// not open) or while a run is going on.
// Without `copies` the window edits the LaCopies of the main window's open bill
// (form.bills()) when that is the bill printed; otherwise it shows the stored value read-only.
BolPrintResult CreateBOLPrintFiles(TFormLading& form, const QString& laNo, const std::function<bool()>& saveBill,
                                   BillCopiesAccess copies = {});

} // namespace hv::mainprog
