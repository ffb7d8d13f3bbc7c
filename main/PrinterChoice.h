#pragma once
// The printer of this run: chosen in the printer set-up and remembered by name.
#include "SystemRecord.h"

#include <QString>

class QPrinter;
class QWidget;

namespace hv::mainprog {

// Opens the printer set-up dialog on the remembered printer; a choice is remembered in the
// record (name and index). False when cancelled.
bool RunPrinterSetup(SystemRecord& rec, QWidget* parent);
// The name of the printer to use: the remembered one, or the default printer with a notice when
// the remembered one has gone (the record then forgets it).
QString PrinterToUse(SystemRecord& rec);
// Remembers the current (default) printer at start.
void RememberDefaultPrinter(SystemRecord& rec);

} // namespace hv::mainprog
