/*
 * Remembers the printer in the SystemRecord both by name and by its index in the list of available
 * printers. The record is filled at start from the default printer or from the set-up dialog, and
 * falls back to the default printer, with a notice, when the remembered name is no longer
 * installed.
 */
#include "PrinterChoice.h"
#include "Messages.h"
#include "PrintDialog.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace hv::mainprog {

void RememberDefaultPrinter(SystemRecord& rec)
{
    const QString name = QPrinterInfo::defaultPrinterName();
    rec.PrinterName = name;
    // indexOf gives -1 when the name is not among the available printers.
    rec.PrinterIndex = static_cast<int32_t>(QPrinterInfo::availablePrinterNames().indexOf(name));
}

bool RunPrinterSetup(SystemRecord& rec, QWidget* parent)
{
    QPrinter printer;
    if (!rec.PrinterName.isEmpty())
        printer.setPrinterName(rec.PrinterName);
    report::PrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // A cancelled dialog leaves the record untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rec.PrinterName = printer.printerName();
    rec.PrinterIndex = static_cast<int32_t>(QPrinterInfo::availablePrinterNames().indexOf(rec.PrinterName));
    return true;
}

QString PrinterToUse(SystemRecord& rec)
{
    // The remembered printer is found by exact name.
    if (!rec.PrinterName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(rec.PrinterName))
        return rec.PrinterName;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    // Only a remembered name that has vanished gives a notice and is replaced by the default
    // printer; an empty name returns the default without a word. The notice names the fallback
    // only when one exists.
    if (!rec.PrinterName.isEmpty()) {
        showInfo(QStringLiteral("The printer \"%1\" is no longer available. The default printer%2 is used instead.")
                     .arg(rec.PrinterName, fallback.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(fallback)));
        RememberDefaultPrinter(rec);
    }
    return fallback;
}

} // namespace hv::mainprog
