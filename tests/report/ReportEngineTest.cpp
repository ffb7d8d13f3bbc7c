// The report engine: templates, binding, layout and PDF output read back with poppler.
#include "PdfTools.h"
#include "ReportFixtures.h"

#include "Render.h"
#include "Report.h"
#include "TestSupport.h"
#include "db/Rows.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace hv::report;

namespace {

// Fixture for these tests. Each test gets its own temporary directory for the PDFs, templates and
// pictures it writes, and every file name goes through path(). The helpers turn engine errors into
// failed expectations instead of stopping the test, so the checks after them still run and report.
class ReportEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HV_TEST_KEEP=1 keeps the PDF files for a look.
        if (qEnvironmentVariableIsSet("HV_TEST_KEEP")) {
            // setAutoRemove(false) leaves the directory on disk after the fixture is destroyed,
            // and the printed path shows where to find it.
            dir.setAutoRemove(false);
            std::printf("output in %s\n", qPrintable(dir.path()));
        }
    }
    // Only builds a name inside the temporary directory; nothing is created here.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Truncates any file of that name. The full path is answered even when open fails, so a later
    // load of it reports its own error. The QFile closes as the function returns, so the bytes are
    // on disk before the caller reads them.
    QString writeFile(const QString& name, const QByteArray& content) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path(name);
    }
    // Lays the report out into a fresh Document. A non-empty error string becomes a failed
    // expectation, but whatever was laid out is still returned so the test can go on.
    Document prepared(Report& r)
    {
        Document doc;
        const QString err = r.prepare(doc);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return doc;
    }
    // Writes the document as a PDF into the temporary directory. Reusing a name overwrites the
    // earlier file, as the cutting test does on each pass.
    QString pdf(const Document& doc, const QString& name)
    {
        const QString p = path(name);
        const QString err = writePdf(doc, p);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return p;
    }

    // Created with the fixture and removed with it, unless HV_TEST_KEEP is set.
    QTemporaryDir dir;
};

// Loads the register template from the fixtures and binds `rows` generated rows. The first test
// relies on the default of 120 rows laying out to exactly three letter pages.
Report registerReport(int rows = 120)
{
    Report r;
    const QString err = r.loadXml(hvtest::registerTemplate, QStringLiteral("Register"));
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    r.setDataSet(hvtest::registerRows(rows));
    return r;
}

} // namespace

TEST_F(ReportEngine, RegisterPrintsGroupsTotalsAndPageNumbers)
{
    Report r = registerReport();
    const Document doc = prepared(r);
    // ASSERT, not EXPECT: every later loop assumes exactly three pages.
    ASSERT_EQ(doc.pageCount(), 3);
    const QString file = pdf(doc, QStringLiteral("register.pdf"));
    EXPECT_EQ(hvtest::pdfPageCount(file), 3);
    EXPECT_EQ(hvtest::pdfPageSize(file), QStringLiteral("612 x 792"));

    // Layout mode keeps the columns on one line, which the header pattern's \s+ gaps depend on.
    const QString text = hvtest::pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Shipment Register")));
    // The "of 3" can only be known once the whole run is laid out, so every page's footer must
    // carry the final page count.
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of 3").arg(p))) << p;
    // The totals show each region holding 40 consecutive orders whose quantity is the order
    // number: 1+…+40 = 820, 41+…+80 = 2420, 81+…+120 = 4020.
    EXPECT_TRUE(text.contains(QStringLiteral("Region total A: 820")));
    EXPECT_TRUE(text.contains(QStringLiteral("Region total B: 2420")));
    EXPECT_TRUE(text.contains(QStringLiteral("Region total C: 4020")));
    // 7260 = 820+2420+4020 = 1+…+120, and $9,075.00 = 7260 × 1.25, so the amount column is the
    // quantity times 1.25.
    EXPECT_TRUE(text.contains(QStringLiteral("Grand total: 7260 in 120 orders, $9,075.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("1.25")));
    // Every order appears exactly once, and the page header repeats on every page.
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(text.count(QStringLiteral("ORD%1").arg(i, 4, 10, QLatin1Char('0'))), 1) << i;
    // One header match per page: the page header repeats on each of the three pages and nowhere
    // else.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Order\\s+Qty\\s+Amount\\s+Rush"))), 3);

    // The page footer's SUM covers the rows of its own page.
    static const QRegularExpression orderRe(QStringLiteral("ORD(\\d{4})"));
    // The page sum is rebuilt from the order numbers printed on the page. This works because each
    // order's quantity equals its number, e.g. ORD0007 has quantity 7.
    static const QRegularExpression pageQtyRe(QStringLiteral("Page qty (\\d+)"));
    int pagesChecked = 0;
    for (int p = 1; p <= 3; ++p) {
        // Page text is read one page at a time, so the regular expressions see only that page's
        // orders and footer.
        const QString pt = hvtest::pdfPageText(file, p);
        qint64 sum = 0;
        for (auto it = orderRe.globalMatch(pt); it.hasNext();)
            sum += it.next().captured(1).toInt();
        const auto m = pageQtyRe.match(pt);
        // ASSERT inside the loop returns from the whole test, so pagesChecked below would then
        // stay short of 3.
        ASSERT_TRUE(m.hasMatch()) << p;
        EXPECT_EQ(m.captured(1).toLongLong(), sum) << "page " << p;
        // Guards against a page with no orders found, where 0 == 0 would pass without checking
        // anything.
        EXPECT_GT(sum, 0);
        ++pagesChecked;
    }
    // Confirms the loop ran to the end for all three pages.
    EXPECT_EQ(pagesChecked, 3);
}

TEST_F(ReportEngine, MemoWrapsAndClipsInsideItsFrame)
{
    Report r = registerReport();
    // Same register layout as above; only the first page's words matter here.
    const QString file = pdf(prepared(r), QStringLiteral("memo.pdf"));
    const auto words = hvtest::pdfWords(file);
    // The memo is 2 x 0.5 inch at 0.5 inch from the left and 0.85 inch from the top.
    const QRectF frame(36, 36 + 0.35 * 72, 2.0 * 72, 0.5 * 72);
    // Rounded word tops: two or more distinct values mean the memo's words sit on at least two
    // lines.
    QSet<int> lines;
    int inFrame = 0;
    for (const QString& w : QString::fromLatin1(hvtest::memoText).split(QLatin1Char(' '))) {
        // A word findWord doesn't find comes back with empty text and is skipped as clipped away;
        // only words that are drawn must sit inside the frame.
        const auto found = hvtest::findWord(words, w, 1);
        if (found.text.isEmpty())
            continue;
        // The frame is 36 pt in, 36 + 0.35 × 72 = 61.2 pt down (0.85 inch), 144 × 36 pt. Half a
        // point of slack allows for rounding in the extracted boxes.
        EXPECT_TRUE(frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(found.box)) << w.toStdString();
        lines.insert(qRound(found.box.top()));
        ++inFrame;
    }
    EXPECT_GE(lines.size(), 2) << "the memo wraps";
    // At least 8 words must actually be drawn, so the frame check above isn't passing on an empty
    // set.
    EXPECT_GE(inFrame, 8);
    // Checked twice: as a located word and anywhere in the page text, so the clipped tail is not
    // drawn at all, not merely drawn elsewhere.
    EXPECT_TRUE(hvtest::findWord(words, QStringLiteral("ENDMARK")).text.isEmpty()) << "the end of the memo is clipped";
    EXPECT_FALSE(hvtest::pdfText(file).contains(QStringLiteral("ENDMARK")));
}

TEST_F(ReportEngine, PictureFromBitmapColumnAtNativeSize)
{
    Report r = registerReport();
    const Document doc = prepared(r);
    // Only the register's picture is an Image item on the first page; any extra image fails the
    // count below.
    int images = 0;
    for (const DrawItem& it : doc.pages.front().items) {
        if (it.kind != DrawItem::Kind::Image)
            continue;
        ++images;
        // 200 x 50 pixels at 100 dpi: 2 x 0.5 inch.
        EXPECT_NEAR(it.rect.width(), 144.0, 0.1);
        // 200 × 50 pixels at 100 dpi gives 144 × 36 pt. The left edge at 36 + 360 = 396 pt is 5
        // inches into the 0.5 inch margin.
        EXPECT_NEAR(it.rect.height(), 36.0, 0.1);
        EXPECT_NEAR(it.rect.left(), 36 + 5 * 72, 0.1);
    }
    EXPECT_EQ(images, 1);
    const QString file = pdf(doc, QStringLiteral("picture.pdf"));
    // pdfimages -list prints one row per image stream. The pattern pins page 1, 200 × 50 pixels,
    // gray, one component, one bit per component.
    const QString list = hvtest::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    // A two-colour bitmap stays a lossless 1-bit image at its own resolution.
    static const QRegularExpression row(
        QStringLiteral("^\\s*1\\s+\\d+\\s+image\\s+200\\s+50\\s+gray\\s+1\\s+1\\s+image\\s+\\w+\\s+\\d+\\s+\\d+\\s+(\\d+)\\s+(\\d+)\\s"),
        QRegularExpression::MultilineOption);
    const auto m = row.match(list);
    ASSERT_TRUE(m.hasMatch()) << list.toStdString();
    // The last two captures are x-ppi and y-ppi: 200 pixels over 2 inches gives 100 in each
    // direction, so the image wasn't resampled.
    EXPECT_EQ(m.captured(1).toInt(), 100);
    EXPECT_EQ(m.captured(2).toInt(), 100);
}

// A two-colour picture is drawn without smoothing (PDF: no interpolation), so a bar code of one
// pixel a module stays sharp at any zoom; other pictures stay smooth. A caption is laid out with
// its picture as one block: centred under it, a fifth of its height apart, and the block centred
// in the box; a picture that draws nothing has no caption either.
TEST_F(ReportEngine, TwoColourPicturesStaySharpAndCarryTheirCaption)
{
    // Inch units; a 4 × 1 inch bar-code box with a caption, and a 3 × 1 inch photo box beside it
    // at x = 4.
    const QByteArray tmpl = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Codes" units="in">
  <page size="letter" margin="0.5"/>
  <data name="Rows" dataset="d">
    <detail height="2">
      <picture x="0" y="0" w="4" h="1" field="d.Bars" align="center" valign="middle" caption="Code [d.Name]" captionSize="8"/>
      <picture x="4" y="0" w="3" h="1" field="d.Photo" align="center" valign="middle"/>
    </detail>
  </data>
</report>)";
    // One-bit image, index 0 white and index 1 black. fill(0) whitens it, and the loop sets
    // one-pixel black bars at x = 10, 13, …, 88.
    QImage bars(100, 4, QImage::Format_Mono);
    bars.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bars.fill(0);
    for (int x = 10; x < 90; x += 3)
        for (int y = 0; y < 4; ++y)
            bars.setPixel(x, y, 1);
    // 100 pixels at 50 dpi is 2 inches wide, and 4 pixels at 8 dpi is half an inch high. That
    // gives the 144 × 36 pt native size checked below.
    bars.setDotsPerMeterX(qRound(50 / 0.0254));   // 2 inches across
    bars.setDotsPerMeterY(qRound(8 / 0.0254));    // half an inch high
    // 60 × 30 pixels at 60 dpi: a 1 × 0.5 inch photo in full colour, which must stay smoothed.
    QImage photo(60, 30, QImage::Format_RGB32);
    photo.fill(qRgb(200, 120, 40));
    photo.setDotsPerMeterX(qRound(60 / 0.0254));
    photo.setDotsPerMeterY(qRound(60 / 0.0254));
    // Encodes an image to bytes the way a blob column would hold it. The bars go in as BMP and the
    // photo as PNG, so both formats are decoded from field bytes.
    const auto bytesOf = [](const QImage& img, const char* format) {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return b;
    };
    DataSet d(QStringLiteral("d"), {QStringLiteral("Bars"), QStringLiteral("Photo"), QStringLiteral("Name")});
    d.addRow(QVariantList{bytesOf(bars, "BMP"), bytesOf(photo, "PNG"), QStringLiteral("A-1")});
    // Both pictures null: neither an image nor a caption may appear for this row, which is why
    // three items are expected, not five.
    d.addRow(QVariantList{QVariant(), QVariant(), QStringLiteral("none")});
    Report r;
    ASSERT_EQ(r.loadXml(tmpl, QStringLiteral("Codes")), QString());
    r.setDataSet(d);
    const Document doc = prepared(r);
    std::vector<const DrawItem*> items;
    for (const DrawItem& it : doc.pages.front().items)
        items.push_back(&it);
    ASSERT_EQ(items.size(), 3u);   // the bars, their caption, the photo; nothing for the empty row
    // Items keep template order: the picture, then its caption, then the second picture.
    const DrawItem& pic = *items[0];
    const DrawItem& cap = *items[1];
    ASSERT_EQ(pic.kind, DrawItem::Kind::Image);
    // smooth false is what the PDF writer turns into "interpolate: no" and the raster renderer
    // into unsmoothed scaling.
    EXPECT_FALSE(pic.smooth);
    ASSERT_EQ(cap.kind, DrawItem::Kind::Text);
    EXPECT_EQ(cap.text, QStringLiteral("Code A-1"));
    EXPECT_DOUBLE_EQ(cap.font.size, 8);
    EXPECT_EQ(items[2]->kind, DrawItem::Kind::Image);
    EXPECT_TRUE(items[2]->smooth);
    // Native size: 2 x 0.5 inch; the caption under it after a gap of a fifth of its height.
    EXPECT_NEAR(pic.rect.width(), 144, 0.1);
    EXPECT_NEAR(pic.rect.height(), 36, 0.1);
    // Gap of a fifth of the caption height: with the caption about 8 × 1.15 = 9.2 pt tall, the gap
    // is about 1.84 pt.
    EXPECT_NEAR(cap.rect.top() - pic.rect.bottom(), cap.rect.height() / 5, 0.05);
    EXPECT_NEAR(cap.rect.height(), 8 * 1.15, 1.5);
    EXPECT_NEAR(cap.rect.center().x(), pic.rect.center().x(), 0.01);
    const double blockHeight = cap.rect.bottom() - pic.rect.top();
    // The box's top is the 36 pt page margin. With a block of about 36 + 1.84 + 9.2 = 47 pt, the
    // picture starts about (72 − 47) / 2 = 12.5 pt below it.
    EXPECT_NEAR(pic.rect.top() - 36, (72 - blockHeight) / 2, 0.05);   // centred in the 1 inch box
    // The bar-code box spans 0 to 4 inches from the margin, so its centre is 36 + 144 pt.
    EXPECT_NEAR(pic.rect.center().x(), 36 + 2 * 72, 0.01);

    const QString file = pdf(doc, QStringLiteral("sharp.pdf"));
    // Raw text (no layout) keeps the caption's two words together regardless of column placement.
    EXPECT_TRUE(hvtest::pdfText(file, false).contains(QStringLiteral("Code A-1")));
    // This pattern captures width, height and the interp column for every image on page 1.
    const QString list = hvtest::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    // page num type width height color comp bpc enc interp ...
    static const QRegularExpression row(QStringLiteral("^\\s*1\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)\\s+\\w+\\s+\\d+\\s+\\d+\\s+\\w+\\s+(\\w+)\\s"),
                                        QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = row.globalMatch(list); it.hasNext();) {
        const auto m = it.next();
        found << m.captured(1) + u'x' + m.captured(2) + u' ' + m.captured(3);
    }
    found.sort();
    // "100x4 no": the bars reach the PDF at their own 100 × 4 pixels with interpolation off.
    // Sorting only makes the failure output easier to read.
    EXPECT_TRUE(found.contains(QStringLiteral("100x4 no"))) << list.toStdString();   // kept 1 pixel a module, not interpolated

    // Drawn on a raster (preview, printers) 8 times enlarged: the bars are pure black and white,
    // with no grey edge from smoothing.
    const double zoom = 8;
    // Points to pixels: the zoom times 96/72, the resolution this test assumes for a QImage left
    // at its defaults. The extra 8 pixels keep the picture's right and bottom edges inside the
    // raster.
    QImage raster(QSize(int(pic.rect.right() * zoom * 96 / 72) + 8, int(pic.rect.bottom() * zoom * 96 / 72) + 8),
                  QImage::Format_RGB32);
    raster.fill(Qt::white);
    {
        QPainter p(&raster);
        // Painted at 8 times the page scale, so each bar module covers many raster pixels.
        renderPage(p, doc.pages.front(), zoom);
    }
    // The picture's rectangle in raster pixels, shrunk by 2 pixels on each side to stay off its
    // outer edges.
    const QRect area = QRectF(pic.rect.topLeft() * zoom * 96 / 72, pic.rect.size() * zoom * 96 / 72).toAlignedRect().adjusted(2, 2, -2, -2);
    int grey = 0, black = 0;
    // Every 7th raster row is sampled across the full width; the bars are vertical, so any row
    // shows every edge.
    for (int y = area.top(); y <= area.bottom(); y += 7)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int g = qGray(raster.pixel(x, y));
            // Gray levels between 30 and 225 would come from smoothing a black–white edge; only
            // pure-ish black or white may appear.
            grey += g > 30 && g < 225;
            black += g <= 30;
        }
    // Over 1000 black samples proves the bars were drawn at all, so zero grey isn't met by an
    // empty area.
    EXPECT_GT(black, 1000);
    EXPECT_EQ(grey, 0);
}

TEST_F(ReportEngine, CheckBoxesFollowTheirField)
{
    Report r = registerReport();
    // Boxes are collected in page order, so index i follows the register's row order.
    const Document doc = prepared(r);
    const Page& page = doc.pages.front();
    std::vector<const DrawItem*> boxes;
    for (const DrawItem& it : page.items)
        if (it.kind == DrawItem::Kind::CheckBox)
            boxes.push_back(&it);
    // At least 10 boxes, enough to see the every-third pattern repeat and to cover the six drawn
    // below.
    ASSERT_GE(boxes.size(), 10u);
    // Checked at indexes 0, 3, 6, …: the register's Rush flag is set on rows 1, 4, 7, … counted
    // from one.
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->checked, i % 3 == 0) << i;

    // Drawn: a checked box has ink at its centre (the X), an empty one has none.
    QImage img(page.sizePoints().toSize() * 4, QImage::Format_RGB32);
    // 72 dpi makes one point one pixel before the fourfold zoom, so a rect in points times 4 is
    // its pixel position.
    img.setDotsPerMeterX(qRound(72 / 0.0254));
    img.setDotsPerMeterY(qRound(72 / 0.0254));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        renderPage(p, page, 4.0);
    }
    // Only the first six boxes are rendered-checked; they cover two checked and four empty ones.
    for (size_t i = 0; i < 6; ++i) {
        const QPoint c = (boxes[i]->rect.center() * 4).toPoint();
        const bool ink = qGray(img.pixel(c)) < 128;
        EXPECT_EQ(ink, i % 3 == 0) << i;
        // The left edge at mid-height lies on the box outline, which every box draws whether
        // checked or not.
        const QPoint edge = (QPointF(boxes[i]->rect.left(), boxes[i]->rect.center().y()) * 4).toPoint();
        EXPECT_LT(qGray(img.pixel(edge)), 128) << "the box is drawn " << i;
    }
}

// A text is laid out once and drawn again wherever it recurs on a device. Two texts that differ in
// anything that shapes them (the text, the box, the font, the alignment, wrapping, shrinking) are
// each drawn as they are drawn alone, and a recurring text is drawn at each of its places.
TEST_F(ReportEngine, RecurringTextsAreDrawnAsWhenAlone)
{
    // A one-line, left-aligned, vertically centred text 120 × 14 pt; each case changes copies of
    // it.
    DrawItem base;
    base.kind = DrawItem::Kind::Text;
    base.text = QStringLiteral("Canned vegetables lot 0001");
    base.rect = QRectF(20, 20, 120, 14);
    base.align = Qt::AlignLeft | Qt::AlignVCenter;
    using Change = std::function<void(DrawItem&)>;
    // A Change that turns wrapping on and resizes the box to 50 pt wide by `height`.
    const auto wrapped = [](double height) {
        return [height](DrawItem& it) {
            it.wrap = true;
            it.rect.setSize(QSizeF(50, height));
        };
    };
    // An empty std::function leaves that copy unchanged; both are tested before being called
    // below.
    const struct {
        const char* name;
        Change first, second;   // applied to the base item; the second one also moves down
    } cases[] = {
        {"the same text", {}, {}},
        {"another text", {}, [](DrawItem& it) { it.text = QStringLiteral("Canned vegetables lot 0002"); }},
        {"a narrower box cuts the text", {}, [](DrawItem& it) { it.rect.setWidth(60); }},
        {"a box of another height", {}, [](DrawItem& it) { it.rect.setHeight(30); }},
        {"a wrapped text in a lower box loses lines", wrapped(40), wrapped(14)},
        {"a wrapped text in a narrower box", wrapped(40), [](DrawItem& it) {
             it.wrap = true;
             it.rect.setSize(QSizeF(35, 40));
         }},
        {"wrapping", {}, [](DrawItem& it) {
             it.wrap = true;
             it.rect.setWidth(60);
         }},
        {"right-aligned", {}, [](DrawItem& it) { it.align = Qt::AlignRight | Qt::AlignVCenter; }},
        {"centred", {}, [](DrawItem& it) { it.align = Qt::AlignHCenter | Qt::AlignVCenter; }},
        {"at the bottom", {}, [](DrawItem& it) {
             it.align = Qt::AlignLeft | Qt::AlignBottom;
             it.rect.setHeight(30);
         }},
        {"a larger font", {}, [](DrawItem& it) { it.font.size = 12; }},
        {"bold", {}, [](DrawItem& it) { it.font.bold = true; }},
        {"italic", {}, [](DrawItem& it) { it.font.italic = true; }},
        {"underlined", {}, [](DrawItem& it) { it.font.underline = true; }},
        {"another family", {}, [](DrawItem& it) { it.font.family = QStringLiteral("Liberation Serif"); }},
        {"shrunk to fit a narrow box", [](DrawItem& it) { it.rect.setWidth(60); }, [](DrawItem& it) {
             it.shrink = true;
             it.rect.setWidth(60);
         }},
        {"a wider padding", {}, [](DrawItem& it) { it.padding = 6; }},
        {"another colour", {}, [](DrawItem& it) { it.color = Qt::red; }},
    };
    // Each inner vector is rendered as its own page, but all onto one image through one painter.
    // {{a, b}} is one renderPage call with both items, and {{a}, {b}} is two calls. Any layout
    // reused wrongly between recurring texts shows up as a pixel difference.
    const auto draw = [](const std::vector<std::vector<DrawItem>>& runs) {
        QImage img(QSize(400, 240), QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(72 / 0.0254));
        img.setDotsPerMeterY(qRound(72 / 0.0254));
        img.fill(Qt::white);
        QPainter p(&img);
        for (const std::vector<DrawItem>& items : runs) {
            Page page;
            page.items = items;
            // Scale 2 on a 72 dpi image: one point is two pixels, and the 400 × 240 image holds
            // both boxes.
            renderPage(p, page, 2.0);
        }
        return img;
    };
    for (const auto& c : cases) {
        DrawItem first = base, second = base;
        if (c.first)
            c.first(first);
        if (c.second)
            c.second(second);
        // Moved 50 pt down so the copies never overlap: the tallest first box (20 + 40 = 60) ends
        // above the second one's top at 70.
        second.rect.translate(0, 50);
        const QImage together = draw({{first, second}});
        const QImage alone = draw({{first}, {second}});
        // QImage equality compares every pixel, so a single differing glyph fails the case.
        EXPECT_TRUE(together == alone) << c.name;
        // The pair must also differ from the first text alone; otherwise a second text that draws
        // nothing would pass the check above.
        EXPECT_FALSE(together == draw({{first}})) << c.name << ": the second text is drawn";
    }
}

// A one-line text is cut only when it is wider than its box, to the characters that fit; one that
// may shrink keeps every character.
TEST_F(ReportEngine, OneLineTextsAreCutOnlyWhenWiderThanTheirBox)
{
    // Measures the text exactly as the PDF writer will lay it out, so the box widths below can sit
    // a hair either side of it.
    const QString text = QStringLiteral("Canned vegetables lot 0001");
    // Its width as the PDF sets it: a 9-point font on the 1200 dpi page, in points.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter device(&scratch);
    // At 1200 dpi a 9 × 72 / 1200 = 0.54 pt font is 9 device pixels. The advance, in device
    // pixels, then equals the 9-point text's width in points.
    device.setResolution(1200);
    QFont font(FontSpec().family);
    font.setPointSizeF(9 * 72.0 / 1200);
    // No hinting and outline glyphs keep the advance free of pixel-grid rounding, which would
    // shift it by more than the 0.05 pt margin used below.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    const double advance = QFontMetricsF(QFont(font, &device), &device).horizontalAdvance(text);
    // Over 50 pt, so that even half the width still holds whole characters and the cut is visible.
    ASSERT_GT(advance, 50);
    const struct {
        const char* name;
        // Width inside the padding; the rect adds the padding on both sides at 449.
        double width;   // of the box inside its padding
        int align;
        bool shrink;
        const char* shows;
    } cases[] = {
        {"exactly its width", advance, Qt::AlignLeft, false, "Canned vegetables lot 0001"},
        {"wider box", advance + 5, Qt::AlignLeft, false, "Canned vegetables lot 0001"},
        {"exactly its width, right-aligned", advance, Qt::AlignRight, false, "Canned vegetables lot 0001"},
        {"exactly its width, centred", advance, Qt::AlignHCenter, false, "Canned vegetables lot 0001"},
        {"a hair too narrow", advance - 0.05, Qt::AlignLeft, false, "Canned vegetables lot 000"},
        {"a hair too narrow, right-aligned", advance - 0.05, Qt::AlignRight, false, "Canned vegetables lot 000"},
        {"a hair too narrow, shrinking", advance - 0.05, Qt::AlignLeft, true, "Canned vegetables lot 0001"},
        {"half its width", advance / 2, Qt::AlignLeft, false, "Canned vege"},
    };
    for (const auto& c : cases) {
        DrawItem it;
        it.kind = DrawItem::Kind::Text;
        it.text = text;
        it.align = c.align | Qt::AlignVCenter;
        it.shrink = c.shrink;
        // 2 × padding is added so the text area inside the box is exactly c.width.
        it.rect = QRectF(50, 50, c.width + 2 * it.padding, 20);
        Document doc;
        doc.pages.emplace_back();
        doc.pages.back().items.push_back(it);
        // Each case overwrites the same file; it is read back before the next case writes.
        const QString file = pdf(doc, QStringLiteral("cut.pdf"));
        // Raw text, trimmed: 0.05 pt too narrow drops the final "1", even when right-aligned,
        // while the shrinking case keeps every character.
        EXPECT_EQ(hvtest::pdfText(file, false).trimmed().toStdString(), c.shows) << c.name;
    }
}

TEST_F(ReportEngine, LandscapeLetter)
{
    Report r;
    // Millimetre units and a 10 mm margin; the detail holds one text per row.
    ASSERT_EQ(r.loadXml(R"(<report units="mm"><page size="letter" orientation="landscape" margin="10"/>
        <data dataset="d"><detail height="6"><text x="0" y="0" w="200" h="6">[d.OrderNo] wide</text></detail></data>
        </report>)"), QString());
    r.setDataSet(hvtest::registerRows(3));
    const Document doc = prepared(r);
    // Landscape swaps the letter sides: 792 pt wide and 612 pt high.
    EXPECT_NEAR(doc.pages.front().sizePoints().width(), 792, 0.5);
    const QString file = pdf(doc, QStringLiteral("landscape.pdf"));
    EXPECT_EQ(hvtest::pdfPageSize(file), QStringLiteral("792 x 612"));
    const auto w = hvtest::findWord(hvtest::pdfWords(file), QStringLiteral("ORD0001"));
    // 10 mm is 28.35 pt; the word starts about one point further in, with a point of slack.
    EXPECT_NEAR(w.box.left(), 10 * 72 / 25.4 + 1, 1.0);
}

TEST_F(ReportEngine, LabelSheetSkipsCellsAndFillsAcrossThenDown)
{
    Report r;
    // A 2 × 3 grid of 4 × 3.33 inch labels: six cells a sheet, filled across and then down. The
    // template defaults SkipCells to 0.
    ASSERT_EQ(r.loadXml(R"(<report units="in"><page size="letter" margin="0"/>
        <parameter name="SkipCells" value="0"/>
        <data dataset="L">
          <labels columns="2" rows="3" width="4" height="3.33" pitchX="4.19" pitchY="3.33" left="0.16" top="0.5" skip="SkipCells"/>
          <detail height="3.33">
            <rect x="0" y="0" w="4" h="3.33"/>
            <text x="0.2" y="0.2" w="3.5" h="0.3" size="12">LABEL[L.No]</text>
          </detail>
        </data></report>)"),
              QString());
    DataSet labels(QStringLiteral("L"), {QStringLiteral("No")});
    for (int i = 1; i <= 5; ++i)
        labels.addRow(QVariantList{i});
    r.setDataSet(labels);
    // Three cells skipped: labels 1–3 take cells 4–6, and labels 4–5 spill onto a second sheet,
    // hence two pages.
    r.setParameter(QStringLiteral("SkipCells"), 3);
    const QString file = pdf(prepared(r), QStringLiteral("labels.pdf"));
    EXPECT_EQ(hvtest::pdfPageCount(file), 2);
    const auto words = hvtest::pdfWords(file);
    auto cellOf = [&](int label) {
        const auto w = hvtest::findWord(words, QStringLiteral("LABEL%1").arg(label));
        EXPECT_FALSE(w.text.isEmpty()) << label;
        // Inverts the grid: LABEL1 at about 328.6 pt is 4.56 in, and (4.56 − 0.16) / 4.19 = 1.05
        // floors to column 1. Cell = row × 2 + column + 1.
        const int col = qFloor((w.box.left() / 72 - 0.16) / 4.19);
        const int row = qFloor((w.box.top() / 72 - 0.5) / 3.33);
        return std::make_tuple(w.page, row * 2 + col + 1);
    };
    // Three cells skipped: the first label is in cell 4 (second row, right), then 5, 6; the
    // next sheet starts again in cell 1.
    EXPECT_EQ(cellOf(1), std::make_tuple(1, 4));
    EXPECT_EQ(cellOf(2), std::make_tuple(1, 5));
    EXPECT_EQ(cellOf(3), std::make_tuple(1, 6));
    EXPECT_EQ(cellOf(4), std::make_tuple(2, 1));
    EXPECT_EQ(cellOf(5), std::make_tuple(2, 2));
    const auto first = hvtest::findWord(words, QStringLiteral("LABEL1"));
    // The label text's own 0.2 inch inset inside the second column, plus about a point.
    EXPECT_NEAR(first.box.left(), (0.16 + 4.19 + 0.2) * 72 + 1, 1.5);
}

TEST_F(ReportEngine, TextFormatsAndExpressions)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"[t.Amt : money]", "1,234.50"},
        {"$[t.Amt : number(1)]", "$1,234.5"},
        {"[t.Int : number]", "1,234,567"},
        {"[t.Int : fixed(2)]", "1234567.00"},
        {"[t.Neg : money]", "-1,000,000.25"},
        {"[t.MoneyText : money]", "19.99"},
        {"[t.Dt : date(MM/dd/yyyy)]", "03/05/2024"},
        {"[t.Dt : date(hh:mm)]", "14:07"},
        {"[t.Dt]", "03/05/2024 2:07 PM"},
        {"[IIF(t.Flag, 'Yes', 'No')]", "Yes"},
        {"[IIF(t.Nul = '', 'empty', 'full')]", "empty"},
        {"[IIF(t.Nul = 0, 'zero', 'not')]", "zero"},
        {"[t.Int + 1]", "1234568"},
        {"[t.Amt * 2]", "2469"},
        {"[t.Int / 4]", "308641.75"},
        {"[(t.Int - 7) / 10 * 2]", "246912"},
        {"[TRIM(t.Txt) + '!']", "hello!"},
        {"[t.Zero : blankzero]x", "x"},
        {"[[literal] [t.Int]", "[literal] 1234567"},
        {"[UPPER(t.Txt) : trim]", "HELLO"},
        {"[t.Int > 1000 and not t.Zero]", "True"},
        {"[t.Txt <> 'x' or t.Zero]", "True"},
        {"[LEN(t.Txt)]", "8"},
        {"[Date : date(yyyy-MM-dd)]", "2023-12-31"},
        {"[FORMAT(t.Amt, 'money')]", "1,234.50"},
        {"[t.\"Int\"]", "1234567"},
        {"[Who]: [Count]", "Clerk: 3"},
        {"[ISEMPTY(t.Nul)] [ISEMPTY(t.Txt)]", "True False"},
        {"[REPLACE('49 U.S.C. [] 14706', '[]', 'sec.')]", "49 U.S.C. sec. 14706"},
        {"It's [t.Txt : trim] -- 'quoted'", "It's hello -- 'quoted'"},
    };
    // Each case becomes its own text element in one 700-pt title band. The 30 cases at 14 pt apart
    // need 420 pt, so all fit on page one.
    QByteArray xml = "<report units=\"pt\"><parameter name=\"Who\" value=\"nobody\"/><title height=\"700\">";
    int y = 0;
    for (const Case& c : cases) {
        // HTML escaping keeps quotes, ampersands and angle brackets in the expressions from
        // breaking the XML.
        QString esc = QString::fromUtf8(c.text).toHtmlEscaped();
        xml += QStringLiteral("<text x=\"0\" y=\"%1\" w=\"400\" h=\"12\">%2</text>").arg(y).arg(esc).toUtf8();
        y += 14;
    }
    xml += "</title></report>";
    Report r;
    ASSERT_EQ(r.loadXml(xml), QString());
    DataSet t(QStringLiteral("t"), {QStringLiteral("Int"), QStringLiteral("Amt"), QStringLiteral("Neg"), QStringLiteral("MoneyText"),
                                     QStringLiteral("Dt"), QStringLiteral("Txt"), QStringLiteral("Nul"), QStringLiteral("Flag"),
                                     QStringLiteral("Zero")});
    // The Money raw value prints as -1,000,000.25, so four decimal places are held in the raw
    // integer. Nul is a null variant, compared below both with '' and with 0.
    t.addRow(QVariantList{1234567, 1234.5, QVariant::fromValue(hv::Money::fromRaw(-10000002500)), QStringLiteral("19.9900"),
                          QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QStringLiteral("  hello "), QVariant(), true, 0});
    r.setDataSet(t);
    // "who" in lower case still sets the declared "Who", so "[Who]: [Count]" prints "Clerk: 3".
    // Count is not declared in the template yet resolves.
    r.setParameter(QStringLiteral("who"), QStringLiteral("Clerk"));
    r.setParameter(QStringLiteral("Count"), 3);
    // [Date] reads this run date, not the current clock, hence 2023-12-31.
    r.setRunDate(QDateTime(QDate(2023, 12, 31), QTime(23, 0)));
    const Document doc = prepared(r);
    const auto& items = doc.pages.front().items;
    // One item per case, in order; "[t.Zero : blankzero]x" prints "x", not an empty item.
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].text.toStdString(), cases[i].expected) << cases[i].text;
}

TEST_F(ReportEngine, ErrorsNameTheProblem)
{
    struct Case {
        const char* xml;
        // A null loadError means the template loads and the error must come from prepare.
        const char* loadError;      // expected in the load error, or null when the load succeeds
        const char* prepareError;   // expected in the prepare error
    };
    const Case cases[] = {
        {"<report><title height='1'>", "not valid XML", nullptr},
        {"<report><title height='1'><txt x='0' y='0' w='1' h='1'/></title></report>", "unknown object <txt>", nullptr},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1' colour='red'>x</text></title></report>", "no attribute \"colour\"", nullptr},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1'>[d.Qty +]</text></title></report>", "line 1", nullptr},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1'>[d.Qty</text></title></report>", "no \"]\" closes", nullptr},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1'>[d.Qty : euro]</text></title></report>", "unknown format \"euro\"", nullptr},
        {"<report><title><text x='0' y='0' w='1' h='1'>x</text></title></report>", "needs \"height\"", nullptr},
        {"<report>\n<title height='1'>\n<text x='0' y='0' w='1' h='1'>[d.Qyt]</text></title></report>", nullptr,
         "unknown field \"d.Qyt\""},
        {"<report>\n<title height='1'>\n<text x='0' y='0' w='1' h='1'>[d.Qyt]</text></title></report>", nullptr, "line 3"},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1'>[frxDBBOL.\"BOLToName\"]</text></title></report>", nullptr,
         "unknown data set \"frxDBBOL\""},
        {"<report><data dataset='nope'><detail height='1'/></data></report>", nullptr, "needs the data set \"nope\""},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1'>[Pgae]</text></title></report>", nullptr, "unknown name \"Pgae\""},
        {"<report><pageHeader height='1'><text x='0' y='0' w='1' h='1'>[SUM(d.Qty)]</text></pageHeader>"
         "<data dataset='d'><detail height='1'/></data></report>",
         nullptr, "SUM may only stand in a detail, footer or summary band"},
        {"<report><summary height='1'><text x='0' y='0' w='1' h='1'>[SUM(d.Qty, Other)]</text></summary>"
         "<data dataset='d'><detail height='1'/></data></report>",
         nullptr, "data section \"Other\""},
        {"<report><title height='1'><text x='0' y='0' w='1' h='1' stretch='true'>x</text></title></report>", "stretch needs wrapped text",
         nullptr},
        {"<report><title height='1'><memo x='0' y='0' w='1' h='1' stretch='true' shrink='true'>x</memo></title></report>",
         "cannot both stretch and shrink", nullptr},
        {"<report><pageFooter height='1'><memo x='0' y='0' w='1' h='1' stretch='true'>x</memo></pageFooter></report>",
         "<pageFooter> cannot stretch", nullptr},
        {"<report><data dataset='d'><labels columns='2' rows='2' width='2' height='1'/><detail height='1'>"
         "<memo x='0' y='0' w='1' h='1' stretch='true'>x</memo></detail></data></report>",
         "a text on a label cannot stretch", nullptr},
    };
    for (const Case& c : cases) {
        Report r;
        // "Broken" is the report name; every prepare error below must carry it.
        const QString loadErr = r.loadXml(c.xml, QStringLiteral("Broken"));
        if (c.loadError) {
            EXPECT_TRUE(loadErr.contains(QString::fromUtf8(c.loadError))) << c.xml << "\n-> " << loadErr.toStdString();
            // A failed load leaves nothing loaded, so a later prepare cannot run a half-parsed
            // template.
            EXPECT_FALSE(r.isLoaded());
            continue;
        }
        ASSERT_EQ(loadErr, QString()) << c.xml;
        // registerRows supplies the data set d, so only the names the template misspells are
        // unknown.
        r.setDataSet(hvtest::registerRows(2));
        Document doc;
        const QString err = r.prepare(doc);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.prepareError))) << c.xml << "\n-> " << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Broken"))) << err.toStdString();
    }
}

TEST_F(ReportEngine, MissingOrBrokenTemplateNeverFallsBackToAnEarlierOne)
{
    Report r;
    const QString good = writeFile(QStringLiteral("Good.fr3"), hvtest::registerTemplate);
    // The report name is the file's base name without the .fr3 suffix.
    ASSERT_EQ(r.loadFile(good), QString());
    EXPECT_EQ(r.name(), QStringLiteral("Good"));

    const QString missing = path(QStringLiteral("Missing.fr3"));
    const QString err = r.loadFile(missing);
    EXPECT_TRUE(err.contains(QStringLiteral("does not exist"))) << err.toStdString();
    EXPECT_TRUE(err.contains(missing));
    EXPECT_FALSE(r.isLoaded());
    Document doc;
    // After the missing file the earlier good template is gone: prepare fails and the document
    // stays empty.
    EXPECT_FALSE(r.prepare(doc).isEmpty());
    EXPECT_EQ(doc.pageCount(), 0);

    ASSERT_EQ(r.loadFile(good), QString());
    const QString broken = writeFile(QStringLiteral("Broken.fr3"), "<report><title height='1'></report>");
    // A broken file's error names the file.
    EXPECT_TRUE(r.loadFile(broken).contains(QStringLiteral("Broken.fr3")));
    EXPECT_FALSE(r.isLoaded());

    // templateFile joins folder and name with a .fr3 suffix, with or without a trailing slash on
    // the folder.
    EXPECT_EQ(templateFile(QStringLiteral("/opt/hv/reports"), QStringLiteral("BOLBoth")), QStringLiteral("/opt/hv/reports/BOLBoth.fr3"));
    EXPECT_EQ(templateFile(QStringLiteral("/opt/hv/reports/"), QStringLiteral("BOLBoth")), QStringLiteral("/opt/hv/reports/BOLBoth.fr3"));
}

// A template file larger than any template (just over the cap, and 100 GiB; both sparse), which a
// report folder and a report link that a user chose may name, is refused before it is read, by
// its name, and the template loaded before is dropped.
TEST_F(ReportEngine, ATemplateOverTheCapIsRefusedUnread)
{
    const QString good = writeFile(QStringLiteral("Good.fr3"), hvtest::registerTemplate);
    const struct {
        const char* name;
        qint64 size;
    } files[] = {{"Over.fr3", kTemplateFileCap + 1}, {"Huge.fr3", 100LL << 30}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Report r;
        // Each case loads the good template first, so the refused load must also drop it.
        ASSERT_EQ(r.loadFile(good).toStdString(), "");
        const QString file = path(QString::fromLatin1(f.name));
        ASSERT_TRUE(hvtest::writeSparseFile(file, f.size, "<report>"));
        EXPECT_EQ(r.loadFile(file).toStdString(),
                  QStringLiteral("The report template \"%1\" cannot be read: the file is larger than 4 MiB.").arg(file).toStdString());
        EXPECT_FALSE(r.isLoaded());
    }
}

// A template, or a picture file that a template names, that is no plain file (a FIFO or a device
// that a shared report folder holds, a folder) is refused by its name at once, never waited for,
// and the template loaded before is dropped; a missing one is told as missing, a picture over its
// cap by its size, and a plain picture is drawn.
TEST_F(ReportEngine, ATemplateOrAPictureThatIsNoPlainFileIsRefusedWithoutWaiting)
{
    const hvtest::FifoUnblocker unblocker(dir.path());
    const QString good = writeFile(QStringLiteral("Good.fr3"), hvtest::registerTemplate);
    const QString drawing = writeFile(QStringLiteral("Logo.fr3"), "<report><title height='40'>\n"
                                                                  "<picture x='0' y='0' w='30' h='30' file='logo.png'/></title></report>");
    const QString odd = path(QStringLiteral("Odd.fr3"));
    const QString logo = path(QStringLiteral("logo.png"));
    const QString pictureError = QStringLiteral("The report template \"%1\" has an error at line 2: cannot read the picture \"%2\"").arg(drawing, logo);
    const QString notAFile = QStringLiteral("it is not a file");
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;   // makes the template or the picture at the path
        QString template_;   // the answer for a template so made; empty: not tried
        QString picture;     // for a picture so made; empty: loaded
    };
    std::vector<Case> cases;
    // Every kind that is not a plain file is tried both as the template and as the picture, with
    // the same "it is not a file" reason.
    for (const hvtest::FileKind kind : hvtest::kNotPlainFiles)
        cases.push_back({hvtest::kindName(kind), [kind](const QString& p) { return hvtest::makeFileOfKind(p, kind); },
                         QStringLiteral("The report template \"%1\" cannot be read: %2.").arg(odd, notAFile),
                         pictureError + QStringLiteral(": %1.").arg(notAFile)});
    // A missing template reads "does not exist"; a missing picture carries the system's "No such
    // file or directory" text.
    cases.push_back({"nothing", [](const QString& p) { return hvtest::makeFileOfKind(p, hvtest::FileKind::Missing); },
                     QStringLiteral("The report template \"%1\" does not exist.").arg(odd),
                     pictureError + QStringLiteral(": No such file or directory.")});
    // An empty template_ skips the template half: only the picture's size cap is tested.
    cases.push_back({"a picture over the cap",
                     [](const QString& p) { return hvtest::makeFileOfKind(p, hvtest::FileKind::Missing) && hvtest::writeSparseFile(p, kPictureFileCap + 1, "\x89PNG"); },
                     {}, pictureError + QStringLiteral(": the file is larger than 16 MiB.")});
    cases.push_back({"a picture",
                     [](const QString& p) {
                         QImage img(4, 4, QImage::Format_RGB32);
                         img.fill(Qt::darkBlue);
                         return hvtest::makeFileOfKind(p, hvtest::FileKind::Missing) && img.save(p, "PNG");
                     },
                     {}, {}});
    // One clock for the whole case: a read that waited on a FIFO or device would push it past the
    // 2 s bound at 732.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        if (!c.template_.isEmpty()) {
            Report r;
            ASSERT_EQ(r.loadFile(good).toStdString(), "");
            ASSERT_TRUE(c.make(odd));
            EXPECT_EQ(r.loadFile(odd).toStdString(), c.template_.toStdString());
            EXPECT_FALSE(r.isLoaded());
        }
        Report r;
        ASSERT_EQ(r.loadFile(good).toStdString(), "");
        ASSERT_TRUE(c.make(logo));
        EXPECT_EQ(r.loadFile(drawing).toStdString(), c.picture.toStdString());
        // A picture error leaves the report unloaded; a plain picture loads and is drawn.
        EXPECT_EQ(r.isLoaded(), c.picture.isEmpty());
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

// A report keeps the template it parsed while its file holds the same text, and sees every
// change: a new text (even of the same length), another file, a template loaded from memory in
// between, a missing or broken file, a changed picture file.
TEST_F(ReportEngine, LoadingAFileAgainSeesEveryChange)
{
    // One text plus a 300 × 300 pt picture read from logo.png, so both the template text and the
    // picture file are under test.
    const auto xml = [](const char* text) {
        return QByteArray("<report><title height='20'><text x='0' y='0' w='100' h='20'>") + text
            + "</text><picture x='0' y='20' w='300' h='300' file='logo.png'/></title></report>";
    };
    // Rewrites logo.png as a square of `side` pixels; "a changed picture" shows 12px instead of
    // 8px.
    const auto picture = [&](int side) {
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        ASSERT_TRUE(img.save(path(QStringLiteral("logo.png"))));
    };
    // What prepare draws: texts as they stand and images as " <width>px", or "(nothing)" when
    // prepare fails or gives no pages.
    const auto shown = [](Report& r) {
        Document doc;
        if (!r.prepare(doc).isEmpty() || doc.pages.empty())
            return QStringLiteral("(nothing)");
        QString text;
        for (const DrawItem& it : doc.pages.front().items)
            text += it.kind == DrawItem::Kind::Image ? QStringLiteral(" %1px").arg(it.image.width()) : it.text;
        return text;
    };
    const QString first = path(QStringLiteral("First.fr3")), second = path(QStringLiteral("Second.fr3"));
    const struct {
        const char* name;
        std::function<void(Report&)> between;
        const char* loads;   // the file loaded again: "first" or "second"
        const char* shows;
    } cases[] = {
        {"the same file", [](Report&) {}, "first", "alpha 8px"},
        {"a text of the same length", [&](Report&) { writeFile(QStringLiteral("First.fr3"), xml("gamma")); }, "first", "gamma 8px"},
        {"another file of the same text", [](Report&) {}, "second", "alpha 8px"},
        {"a template from memory in between", [&](Report& r) {
             // Loaded from memory with the temporary folder as base, so logo.png still resolves.
             // Loading First.fr3 again afterwards must re-read it, giving alpha rather than delta.
             ASSERT_EQ(r.loadXml(xml("delta"), QStringLiteral("Memory"), dir.path()).toStdString(), "");
         }, "first",
         "alpha 8px"},
        {"a changed picture", [&](Report&) { picture(12); }, "first", "alpha 12px"},
        {"a missing file", [&](Report&) { QFile::remove(first); }, "first", "(nothing)"},
        {"a broken file", [&](Report&) { writeFile(QStringLiteral("First.fr3"), "<report><title"); }, "first", "(nothing)"},
    };
    // Each case starts from fresh files and a fresh report, so no case sees another's edits.
    for (const auto& c : cases) {
        picture(8);
        writeFile(QStringLiteral("First.fr3"), xml("alpha"));
        writeFile(QStringLiteral("Second.fr3"), xml("alpha"));
        Report r;
        ASSERT_EQ(r.loadFile(first).toStdString(), "") << c.name;
        ASSERT_EQ(shown(r).toStdString(), "alpha 8px") << c.name;
        c.between(r);
        const QString file = QLatin1String(c.loads) == QLatin1String("first") ? first : second;
        const QString err = r.loadFile(file);
        EXPECT_EQ(shown(r).toStdString(), c.shows) << c.name;
        // The load error and the loaded state agree: an error means nothing is loaded.
        EXPECT_EQ(err.isEmpty(), r.isLoaded()) << c.name;
        if (r.isLoaded())
            EXPECT_EQ(r.name().toStdString(), QFileInfo(file).completeBaseName().toStdString()) << c.name;
    }
}

TEST_F(ReportEngine, SeveralDetailSectionsOverOneDataSetAndHiddenRows)
{
    // Two tables from one work table: the first prints a column of every row, the second only
    // the rows whose flag is set; the header texts read the first row.
    Report r;
    // Two data sections over the same set d: the second's detail shows only rows with Rush set.
    ASSERT_EQ(r.loadXml(R"(<report units="pt">
        <title height="20"><text x="0" y="0" w="300" h="20">Bill [d.OrderNo]</text></title>
        <data name="First" dataset="d"><header height="14"><text x="0" y="0" w="200" h="14">FIRST TABLE</text></header>
          <detail height="12"><text x="0" y="0" w="100" h="12">A-[d.Qty]</text></detail>
          <footer height="14"><text x="0" y="0" w="200" h="14">First sum [SUM(d.Qty)]</text></footer></data>
        <data name="Second" dataset="d"><header height="14"><text x="0" y="0" w="200" h="14">SECOND TABLE</text></header>
          <detail height="12" visible="d.Rush"><text x="0" y="0" w="100" h="12">B-[d.Qty]</text></detail>
          <footer height="14"><text x="0" y="0" w="200" h="14">Second sum [SUM(d.Qty)] of [COUNT()]</text></footer></data>
        <summary height="14"><text x="0" y="0" w="300" h="14">Both [SUM(d.Qty, First)] [SUM(d.Qty, Second)] last [d.OrderNo]</text></summary>
        </report>)"),
              QString());
    // Seven rows: quantities 1–7, with Rush on rows 1, 4 and 7.
    r.setDataSet(hvtest::registerRows(7));
    const Document doc = prepared(r);
    QStringList texts;
    for (const DrawItem& it : doc.pages.front().items)
        texts << it.text;
    // First sum 1+…+7 = 28; second 1+4+7 = 12 over 3 rows. The title reads the first row and the
    // summary the last.
    EXPECT_EQ(texts, QStringList({"Bill ORD0001", "FIRST TABLE", "A-1", "A-2", "A-3", "A-4", "A-5", "A-6", "A-7", "First sum 28",
                                  "SECOND TABLE", "B-1", "B-4", "B-7", "Second sum 12 of 3", "Both 28 12 last ORD0007"}));
}

// "Word01 Word02 ..." as `lines` lines of three words, with the stem making the words unique.
QString numberedLines(const QString& stem, int lines)
{
    // E.g. ("Two", 2) gives "Two01a Two01b Two01c" and "Two02a Two02b Two02c" on two lines. Two
    // digits keep "Five80c" distinct from "Five08c".
    QStringList out;
    for (int l = 1; l <= lines; ++l)
        out << QStringLiteral("%1%2a %1%2b %1%2c").arg(stem).arg(l, 2, 10, QLatin1Char('0'));
    return out.join(u'\n');
}

TEST_F(ReportEngine, StretchingTextsGrowTheirBandAndMoveWhatStandsBelow)
{
    // Letter portrait, 0.5" margins, a 0.5" page footer: the body runs from 36 pt to 720 pt.
    Report r;
    // Each memo grows downwards; text beside it stays at its y, while text below it is pushed
    // down.
    ASSERT_EQ(r.loadXml(R"(<report units="pt">
        <page size="letter" margin="36"/>
        <title height="40">
          <text x="0" y="0" w="200" h="14">TITLE</text>
          <memo x="0" y="14" w="200" h="24" stretch="true">[Note]</memo>
          <memo x="250" y="14" w="200" h="24" stretch="true">[Side]</memo>
        </title>
        <data dataset="d">
          <detail height="30">
            <text x="0" y="0" w="40" h="14">ROW[d.No]</text>
            <memo x="50" y="0" w="200" h="14" stretch="true" frame="all">[d.Text]</memo>
            <text x="300" y="0" w="80" h="14">BESIDE[d.No]</text>
            <text x="50" y="16" w="200" h="12">UNDER[d.No]</text>
          </detail>
        </data>
        <pageFooter height="36"><text x="0" y="10" w="200" h="14">FOOTER[Page]</text></pageFooter>
        <parameter name="Note" value=""/>
        <parameter name="Side" value=""/>
        </report>)"),
              QString());
    // Nine lines against two: the title must grow to the taller memo.
    r.setParameter(QStringLiteral("Note"), numberedLines(QStringLiteral("Note"), 9));
    r.setParameter(QStringLiteral("Side"), numberedLines(QStringLiteral("Side"), 2));
    // Row 3's empty memo must keep the band at its 30-pt design height.
    r.setDataSet(DataSet(QStringLiteral("d"), {QStringLiteral("No"), QStringLiteral("Text")},
                         {{1, QStringLiteral("short")},
                          {2, numberedLines(QStringLiteral("Two"), 12)},
                          {3, QString()},
                          {4, numberedLines(QStringLiteral("Four"), 40)},     // does not fit below row 3: next page
                          {5, numberedLines(QStringLiteral("Five"), 80)}}));  // more than a page: cut at the body's end
    const Document doc = prepared(r);
    // Rows 1–3 fill page 1, row 4 moves whole to page 2, and row 5 starts page 3.
    ASSERT_EQ(doc.pageCount(), 3);
    const QString file = pdf(doc, QStringLiteral("stretch.pdf"));
    const auto words = hvtest::pdfWords(file);
    // A missing word fails here but still returns an empty word, so the comparisons after it run.
    const auto at = [&](const QString& w) {
        const hvtest::PdfWord found = hvtest::findWord(words, w);
        EXPECT_FALSE(found.text.isEmpty()) << qPrintable(w) << " is missing";
        return found;
    };
    const auto lastLine = [&](const QString& stem, int lines) {
        return at(QStringLiteral("%1%2c").arg(stem).arg(lines, 2, 10, QLatin1Char('0')));
    };

    // The title's memos print whole; the rows start below the taller one.
    for (int l = 1; l <= 9; ++l)
        at(QStringLiteral("Note%1a").arg(l, 2, 10, QLatin1Char('0')));
    const auto note = lastLine(QStringLiteral("Note"), 9);
    EXPECT_LT(note.box.bottom(), at(QStringLiteral("ROW1")).box.top());
    EXPECT_LT(lastLine(QStringLiteral("Side"), 2).box.bottom(), note.box.top());
    // The title ends right after the note: ROW1 starts within 10 pt of its last line.
    EXPECT_LT(at(QStringLiteral("ROW1")).box.top() - note.box.bottom(), 10);   // the title ends right after it

    // A short row keeps its height; text beside a memo stays put, text under it moves down.
    const auto row1 = at(QStringLiteral("ROW1")), row2 = at(QStringLiteral("ROW2")), row3 = at(QStringLiteral("ROW3"));
    // Row 1's memo holds one line, so the band keeps its 30 pt.
    EXPECT_NEAR(row2.box.top() - row1.box.top(), 30, 0.5);
    EXPECT_NEAR(at(QStringLiteral("BESIDE2")).box.top(), row2.box.top(), 0.5);
    for (int l = 1; l <= 12; ++l)
        EXPECT_EQ(at(QStringLiteral("Two%1b").arg(l, 2, 10, QLatin1Char('0'))).page, 1);
    const auto two = lastLine(QStringLiteral("Two"), 12);
    const auto under2 = at(QStringLiteral("UNDER2"));
    EXPECT_LT(two.box.bottom(), under2.box.top());
    EXPECT_LT(under2.box.bottom(), row3.box.top());
    // UNDER sits 16 pt into a 30-pt band, so 30 − 16 = 14 pt separates it from the next row's top.
    EXPECT_NEAR(row3.box.top() - under2.box.top(), 14, 1.5);   // the band's bottom gap is kept

    // The memo's frame grows with it (the drawn rectangle of row 2 ends below its last line).
    bool framed = false;
    // The memo's draw item holds the whole text, so it is found by its first word. Its rect, which
    // the frame follows, must reach its last line but stop above UNDER2.
    for (const DrawItem& it : doc.pages.front().items)
        if (it.kind == DrawItem::Kind::Text && it.text.startsWith(QStringLiteral("Two01a"))) {
            framed = true;
            EXPECT_GE(it.rect.bottom(), two.box.bottom());
            EXPECT_LE(it.rect.bottom(), under2.box.top());
        }
    EXPECT_TRUE(framed);

    // Row 4 does not fit under row 3 and moves whole to page 2; row 5 is taller than a page: it
    // starts a page and is cut at the body's end, above the footer.
    EXPECT_EQ(at(QStringLiteral("ROW4")).page, 2);
    EXPECT_EQ(lastLine(QStringLiteral("Four"), 40).page, 2);
    EXPECT_EQ(at(QStringLiteral("ROW5")).page, 3);
    const auto footer3 = hvtest::findWord(words, QStringLiteral("FOOTER3"), 3);
    ASSERT_FALSE(footer3.text.isEmpty());
    // The lowest "Five" word on page 3 shows how far the cut row reaches.
    double lowest = 0;
    for (const auto& w : words)
        if (w.page == 3 && w.text.startsWith(QStringLiteral("Five")))
            lowest = std::max(lowest, w.box.bottom());
    // Above 600 shows the row fills most of the page; at most 720.5 pt keeps it inside the body,
    // which ends at 792 − 36 − 36 = 720.
    EXPECT_GT(lowest, 600);
    EXPECT_LE(lowest, 720 + 0.5);
    // The last line of row 5 is cut away entirely.
    EXPECT_TRUE(hvtest::findWord(words, QStringLiteral("Five80c")).text.isEmpty());
    // The cut row's UNDER text is still drawn, above the page footer.
    EXPECT_LT(at(QStringLiteral("UNDER5")).box.bottom(), footer3.box.top());

    // Nothing overlaps anywhere.
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j)
            if (words[i].page == words[j].page)
                EXPECT_TRUE(words[i].box.adjusted(0.5, 0.5, -0.5, -0.5).intersected(words[j].box.adjusted(0.5, 0.5, -0.5, -0.5)).isEmpty())
                    << qPrintable(words[i].text) << " / " << qPrintable(words[j].text);
}

TEST_F(ReportEngine, DataSetFromQueryRowsReadsCanonicalDates)
{
    // Every cell is text, the way a query answers it. The second column is a canonical date-time,
    // the third a bare date.
    hv::db::Rows rows({QStringLiteral("LaNo"), QStringLiteral("LaDate"), QStringLiteral("Note")},
                      {{QStringLiteral("1"), QStringLiteral("2024-01-02 03:04:05.000"), QStringLiteral("2024-01-02")}});
    const DataSet d = DataSet::fromRows(QStringLiteral("frxDBBOL"), rows);
    // Column lookup ignores case: "ladate" finds LaDate at index 1.
    EXPECT_EQ(d.columnIndex(QStringLiteral("ladate")), 1);
    // The canonical date-time text becomes a QDateTime; the fractional ".000" is accepted.
    EXPECT_EQ(d.value(0, 1), QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    // A bare date text stays a string.
    EXPECT_EQ(d.value(0, 2), QVariant(QStringLiteral("2024-01-02")));
    // A row past the end answers an invalid QVariant rather than failing.
    EXPECT_FALSE(d.value(1, 0).isValid());
}

TEST_F(ReportEngine, LargeRunsLayOutInLinearTime)
{
    // 1,000 and 16,000 rows: the larger run may take about 16 times as long, not 256.
    auto timeOf = [](int rows) {
        // A fresh report each call, so the timing covers only prepare.
        Report r = registerReport(rows);
        QElapsedTimer t;
        t.start();
        Document doc;
        EXPECT_EQ(r.prepare(doc), QString());
        // Around 60 rows or fewer a page: 16,000 rows give more than 266 pages.
        EXPECT_GT(doc.pageCount(), rows / 60);
        // At least 1 ms, so a very fast small run can't make the bound below zero.
        return std::max<qint64>(1, t.elapsed());
    };
    // The first run's one-off costs are discarded.
    timeOf(1000);   // warm-up
    const qint64 small = timeOf(1000);
    const qint64 large = timeOf(16000);
    // Sixteen times the rows may take up to 60 times as long plus 200 ms, well under the 256 times
    // a quadratic layout would need.
    EXPECT_LT(large, 60 * small + 200) << small << " ms vs " << large << " ms";
    EXPECT_LT(small, 2000);
}
