/*
 * Lays lines of text out as report pages in a fixed-pitch font and prints them. PlainTextLineWidth
 * and PlainTextPageLines turn an empty page's size in points, less the margins, into characters
 * per line and lines per page. PlainTextDocument cuts or wraps the body to that width and fills
 * pages row by row around the optional heading and footer. PrintPlainText hands that document to
 * report::printDocument and returns its error text.
 */
#include "PlainTextPrint.h"

#include "Render.h"

#include <cmath>

namespace hv::import {

namespace {
constexpr double kMargin = 36;            // points
constexpr double kAdvance = 0.6;          // a character's width in the fixed-pitch font, in ems
constexpr double kLineSpacing = 1.2;      // a printed line's height, in ems
// Added before rounding down, so that a quotient that is whole in exact arithmetic, such as 540 /
// 6, is not taken one short when floating point lands just below it.
constexpr double kRoundingSlack = 1e-6;

report::Page emptyPage(const PlainTextLayout& layout)
{
    report::Page page;
    page.orientation = layout.orientation;
    return page;
}

// The printed lines of the body: each line cut, or cut into pieces of the width.
QStringList bodyLines(const QStringList& lines, int width, bool wrap)
{
    // With wrap on, a 200-character line at width 90 gives pieces of 90, 90 and 20 characters; an
    // empty line takes the first branch and stays one empty printed line.
    QStringList out;
    for (const QString& line : lines) {
        if (!wrap || line.size() <= width) {
            out << line.left(width);
            continue;
        }
        for (qsizetype at = 0; at < line.size(); at += width)
            out << line.mid(at, width);
    }
    return out;
}
} // namespace

int PlainTextLineWidth(const PlainTextLayout& layout)
{
    // Portrait Letter by default: 612 - 72 = 540 points over 0.6 × 10 = 6 points a character gives
    // 90, and at least 1 however large the font; the height likewise gives 720 / 12 = 60.
    const double usable = emptyPage(layout).sizePoints().width() - 2 * kMargin;
    return std::max(1, static_cast<int>(std::floor(usable / (kAdvance * layout.fontSize) + kRoundingSlack)));
}

int PlainTextPageLines(const PlainTextLayout& layout)
{
    const double usable = emptyPage(layout).sizePoints().height() - 2 * kMargin;
    return std::max(1, static_cast<int>(std::floor(usable / (kLineSpacing * layout.fontSize) + kRoundingSlack)));
}

report::Document PlainTextDocument(const QStringList& lines, const QString& title, const PlainTextLayout& layout)
{
    report::Document doc;
    doc.title = title;
    report::FontSpec font;
    font.family = QStringLiteral("Liberation Mono");
    font.size = layout.fontSize;
    const int width = PlainTextLineWidth(layout);
    const int pageLines = PlainTextPageLines(layout);
    const double lineHeight = kLineSpacing * layout.fontSize;
    const bool heading = !layout.pageHeading.isEmpty();
    const bool footer = !layout.pageFooter.isEmpty();
    // The heading and the footer each take their line and a blank one; the body keeps one line.
    const int bodyRows = std::max(1, pageLines - (heading ? 2 : 0) - (footer ? 2 : 0));
    // With 60 lines and both set, 56 body rows: heading on row 0, body on rows 2 to 57, footer on
    // row 59. A long heading keeps its last characters, the footer its first.
    const QString headingText =
        layout.pageHeading.size() > width ? layout.pageHeading.right(width) : layout.pageHeading;
    const QString footerText = layout.pageFooter.left(width);
    const QStringList body = bodyLines(lines, width, layout.wrap);

    qsizetype i = 0;
    // A do-while, so even no lines give one page, with the heading and footer if set.
    do {
        report::Page page = emptyPage(layout);
        // A little wider than the characters, so that no font rounding cuts the last one.
        const double itemWidth = page.sizePoints().width() - 1.5 * kMargin;
        auto put = [&](int row, const QString& text) {
            // A blank row adds no item but still takes its row, since the row number advances
            // either way.
            if (text.trimmed().isEmpty())
                return;
            report::DrawItem item;
            item.kind = report::DrawItem::Kind::Text;
            item.rect = QRectF(kMargin, kMargin + row * lineHeight, itemWidth, lineHeight);
            item.text = text;
            item.font = font;
            item.padding = 0;
            item.align = Qt::AlignLeft | Qt::AlignVCenter;
            page.items.push_back(item);
        };
        int row = 0;
        if (heading) {
            put(row, headingText);
            row += 2;
        }
        for (int n = 0; n < bodyRows && i < body.size(); ++n, ++i, ++row)
            put(row, body[i]);
        if (footer)
            put(pageLines - 1, footerText);
        doc.pages.push_back(std::move(page));
    } while (i < body.size());
    return doc;
}

QString PrintPlainText(const QStringList& lines, const QString& printerName, const QString& title,
                       const QString& outputFile, const PlainTextLayout& layout)
{
    report::PrintOptions options;
    options.printerName = printerName;
    options.outputFile = outputFile;
    return report::printDocument(PlainTextDocument(lines, title, layout), options);
}

} // namespace hv::import
