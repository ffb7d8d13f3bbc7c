/*
 * Lays text lines out as a report document and prints it. PlainTextDocument fills pages of
 * fixed-height rows in a monospaced 10 pt font, and PrintPlainText passes that document, with the
 * printer name and output file, to report::printDocument.
 */
#include "PlainTextPrint.h"

#include "Render.h"

namespace hv::import {

namespace {
constexpr double kMargin = 36;       // points
constexpr double kLineHeight = 12;   // points, for 10 pt
} // namespace

report::Document PlainTextDocument(const QStringList& lines, const QString& title)
{
    report::Document doc;
    doc.title = title;
    report::FontSpec font;
    font.family = QStringLiteral("Liberation Mono");
    font.size = 10;
    qsizetype i = 0;
    // The do-while runs its body before testing, so an empty list still yields one blank page.
    do {
        report::Page page;
        // A little wider than 90 characters, so that no font rounding cuts the last one.
        const double width = page.sizePoints().width() - 1.5 * kMargin;
        for (int row = 0; row < kPlainTextLinesPerPage && i < lines.size(); ++row, ++i) {
            const QString text = lines[i].left(kPlainTextWidth);
            // A blank or whitespace-only line draws nothing but still uses up its row, because row
            // and i both advance in the loop header.
            if (text.trimmed().isEmpty())
                continue;
            report::DrawItem item;
            item.kind = report::DrawItem::Kind::Text;
            // Rows stack down from the top margin: row 2 sits at 36 + 2 × 12 = 60 points.
            item.rect = QRectF(kMargin, kMargin + row * kLineHeight, width, kLineHeight);
            item.text = text;
            item.font = font;
            item.padding = 0;
            item.align = Qt::AlignLeft | Qt::AlignVCenter;
            page.items.push_back(item);
        }
        doc.pages.push_back(std::move(page));
    } while (i < lines.size());
    return doc;
}

QString PrintPlainText(const QStringList& lines, const QString& printerName, const QString& title,
                       const QString& outputFile)
{
    report::PrintOptions options;
    options.printerName = printerName;
    options.outputFile = outputFile;
    return report::printDocument(PlainTextDocument(lines, title), options);
}

} // namespace hv::import
