// The plain-text print: lines laid out one a printed line, in a fixed-pitch font, cut to 90 by
// default; the paper, font size, heading and footer of every page, and wrapping of long lines.
#include "../report/PdfTools.h"
#include "PlainTextPrint.h"
#include "Product.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace hv;

TEST(PlainTextPrint, OneItemPerNonEmptyLineCutTo90AndPagesOf60)
{
    QStringList lines;
    for (int i = 0; i < 130; ++i)
        lines << (i % 10 == 3 ? QString() : QString::number(i).leftJustified(120, u'x'));
    const report::Document doc = import::PlainTextDocument(lines, QStringLiteral("Results"));
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(doc.pages[0].items.size(), 54u);   // 60 lines, 6 of them empty
    EXPECT_EQ(doc.pages[2].items.size(), 9u);    // lines 120..129, one empty
    double lastY = -1;
    for (const auto& item : doc.pages[0].items) {
        EXPECT_EQ(item.text.size(), 90);
        EXPECT_EQ(item.font.family, QStringLiteral("Liberation Mono"));
        EXPECT_EQ(item.font.size, 10);
        EXPECT_GT(item.rect.top(), lastY);
        EXPECT_LE(item.rect.right(), doc.pages[0].sizePoints().width());
        lastY = item.rect.top();
    }
    // Empty lines keep their place: line 4 (index 4) is two line heights below line 2.
    EXPECT_DOUBLE_EQ(doc.pages[0].items[3].rect.top() - doc.pages[0].items[2].rect.top(), 24);

    EXPECT_EQ(import::PlainTextDocument({}).pageCount(), 1);
}

TEST(PlainTextPrint, PrintsIntoAPdfFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString error = import::PrintPlainText({QStringLiteral("     Import Results")}, QString(),
                                                 QStringLiteral("Results"), pdf);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST(PlainTextPrint, LineWidthAndPageLinesFollowThePaperAndTheFont)
{
    struct Case {
        QPageLayout::Orientation orientation;
        double fontSize;
        int width;
        int lines;
    };
    const Case cases[] = {
        {QPageLayout::Portrait, 10, 90, 60},
        {QPageLayout::Landscape, 10, 120, 45},
        {QPageLayout::Landscape, 8, 150, 56},
        {QPageLayout::Portrait, 8, 112, 75},
    };
    for (const Case& c : cases) {
        import::PlainTextLayout layout;
        layout.orientation = c.orientation;
        layout.fontSize = c.fontSize;
        EXPECT_EQ(import::PlainTextLineWidth(layout), c.width) << c.fontSize;
        EXPECT_EQ(import::PlainTextPageLines(layout), c.lines) << c.fontSize;
    }
}

TEST(PlainTextPrint, HeadingAndFooterOnEveryPageAndLongLinesWrapped)
{
    import::PlainTextLayout layout;
    layout.orientation = QPageLayout::Landscape;
    layout.fontSize = 10;   // 120 characters, 45 lines: 41 of them for the body
    layout.pageHeading = QStringLiteral("/data/") + QString(200, u'd') + QStringLiteral("/orders.csv");
    layout.pageFooter = QStringLiteral("Footer ") + QString(150, u'f');
    layout.wrap = true;
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << QString::number(i).leftJustified(i == 5 ? 250 : 10, u'x');   // line 5: three printed lines
    const report::Document doc = import::PlainTextDocument(lines, QString(), layout);
    ASSERT_EQ(doc.pageCount(), 2);   // 82 printed lines
    for (const report::Page& page : doc.pages) {
        EXPECT_EQ(page.orientation, QPageLayout::Landscape);
        ASSERT_GE(page.items.size(), 2u);
        // The heading keeps the file's name; the footer keeps its start.
        EXPECT_EQ(page.items.front().text, layout.pageHeading.right(120));
        EXPECT_TRUE(page.items.front().text.endsWith(QStringLiteral("/orders.csv")));
        EXPECT_EQ(page.items.back().text, layout.pageFooter.left(120));
        EXPECT_DOUBLE_EQ(page.items.front().rect.top(), 36);
        EXPECT_DOUBLE_EQ(page.items.back().rect.top(), 36 + 44 * 12);
        EXPECT_LE(page.items.back().rect.bottom(), page.sizePoints().height() - 36 + 1e-9);
        for (const auto& item : page.items)
            EXPECT_LE(item.text.size(), 120);
    }
    // The body starts below the heading and its blank line; line 5 goes on over two more lines.
    const auto& first = doc.pages[0].items;
    EXPECT_EQ(first[1].text, lines[0]);
    EXPECT_DOUBLE_EQ(first[1].rect.top(), 36 + 2 * 12);
    EXPECT_EQ(first[6].text + first[7].text + first[8].text, lines[5]);
    EXPECT_EQ(first.size(), 1u + 41 + 1);
    EXPECT_EQ(doc.pages[1].items[1].text, lines[39]);   // 41 printed lines on page 1: lines 0 to 38
    EXPECT_EQ(doc.pages[1].items[doc.pages[1].items.size() - 2].text, lines[79]);

    // Without wrapping a long line is cut; no lines still make a page with its heading and footer.
    layout.wrap = false;
    EXPECT_EQ(import::PlainTextDocument(lines, QString(), layout).pages[0].items[6].text, lines[5].left(120));
    const report::Document none = import::PlainTextDocument({}, QString(), layout);
    ASSERT_EQ(none.pageCount(), 1);
    EXPECT_EQ(none.pages[0].items.size(), 2u);
}

// The printed PDF read back: every page's heading and footer, its paper, no line over its width.
TEST(PlainTextPrint, PrintedPagesReadBack)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        import::PlainTextLayout layout;
        QString paper;
        int width;
    };
    import::PlainTextLayout orders;
    orders.orientation = QPageLayout::Landscape;
    orders.fontSize = 8;
    orders.pageHeading = QStringLiteral("/home/shipping/Orders/orders.csv");
    orders.pageFooter = hv::CopyrightLine();
    orders.wrap = true;
    const Case cases[] = {
        {"messages", {}, QStringLiteral("612 x 792"), 90},
        {"orders", orders, QStringLiteral("792 x 612"), 150},
    };
    QStringList lines;
    for (int i = 1; i <= 130; ++i)
        lines << QStringLiteral("%1 ").arg(i, 3, 10, QChar(u'0')) + QString(i % 7 == 0 ? 320 : 40, QChar(u'a' + i % 26));
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        const QString error = import::PrintPlainText(lines, QString(), QStringLiteral("Print Results"), pdf, c.layout);
        ASSERT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        const int pages = hvtest::pdfPageCount(pdf);
        EXPECT_EQ(pages, import::PlainTextDocument(lines, QString(), c.layout).pageCount()) << c.name;
        ASSERT_GE(pages, 2) << c.name;
        QString body;
        for (int p = 1; p <= pages; ++p) {
            QStringList printed = hvtest::pdfPageText(pdf, p).split(u'\n');
            printed.removeAll(QString());
            for (QString& l : printed)
                l = l.trimmed();
            printed.removeAll(QString());
            ASSERT_GE(printed.size(), 3) << c.name << " page " << p;
            EXPECT_EQ(hvtest::pdfPageSize(pdf), c.paper) << c.name;
            for (const QString& l : printed)
                EXPECT_LE(l.size(), c.width) << c.name << " page " << p << ": " << l.toStdString();
            if (!c.layout.pageHeading.isEmpty()) {
                EXPECT_EQ(printed.front(), c.layout.pageHeading) << c.name << " page " << p;
                EXPECT_EQ(printed.back(), c.layout.pageFooter) << c.name << " page " << p;
                printed = printed.mid(1, printed.size() - 2);
            }
            body += printed.join(QString());
        }
        // Every line is printed, whole when wrapped, cut to the width otherwise.
        QString expected;
        for (const QString& l : lines)
            expected += c.layout.wrap ? l : l.left(c.width);
        EXPECT_EQ(body, expected) << c.name;
    }
}
