#pragma once
// How the preview of a report behaves. Plain values, so that code without windows can carry them
// to the window that shows the preview (PreviewDialog.h).
#include "Document.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace hv::report {

// Zoom modes, numbered as the user preference stores them.
enum class ZoomMode : int { Percent100 = 0, PageWidth = 1, WholePage = 2, ReportDefault = 3 };

struct PreviewOptions {
    int zoomMode = 0;             // ZoomMode
    QString printerName;          // proposed in the print dialog; empty: the default printer
    int copies = 1;
    QString exportFolder;         // where the PDF export's save dialog starts (empty: home)
    QString exportFileName;       // the name the PDF export proposes (empty: the title + ".pdf")
    // The e-mail command; when empty, the command is hidden.
    std::function<void(const Document& doc, QWidget* parent)> email;
    // The print dialog; answers whether to print. Defaults to QPrintDialog.
    std::function<bool(QPrinter& printer, QWidget* parent)> printDialog;
};

} // namespace hv::report
