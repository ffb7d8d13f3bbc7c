#pragma once
// Drawing a laid-out report: on any painter, into a PDF file, on a printer.
#include "Document.h"

#include <QString>

class QPainter;
class QPrinter;
class QIODevice;

namespace hv::report {

// Draws one page with its top-left corner at the painter's origin. `zoom` 1.0 draws the page at
// its physical size on the painter's device (fonts, lines and pictures in points).
void renderPage(QPainter& painter, const Page& page, double zoom = 1.0);

// The height a box `width` points wide needs to show all of a wrapped text (`padding` points
// inside on every side), measured as the text is drawn.
double wrappedTextHeight(const QString& text, const FontSpec& font, double width, double padding);

// Writes the document as a PDF file (text stays text, fonts are embedded). Answers an error
// text, empty on success. The file is opened through hv::OpenNamedFile: a plain file (also
// through a link) is written from its start, a missing one made, and anything else at the name
// (a FIFO, a device, a folder) refused unopened, 'Cannot open file "<path>": it is not a file.'.
QString writePdf(const Document& doc, const QString& path);
QString writePdf(const Document& doc, QIODevice* device);

struct PrintOptions {
    QString printerName;   // empty: the system's default printer
    int copies = 1;
    QString outputFile;    // not empty: print into this PDF file through the printer path
};

// Prints without a dialog. Answers an error text, empty on success.
QString printDocument(const Document& doc, const PrintOptions& options);
// Prints on a printer already set up (by a print dialog): its copies and page range count. A
// printer that prints into a file (its output file name) writes the file opened as writePdf
// opens it; the printer keeps its output file name.
QString printDocument(const Document& doc, QPrinter& printer);

} // namespace hv::report
