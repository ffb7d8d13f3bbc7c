#include "Render.h"
#include "FileBytes.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

namespace hv::report {

namespace {

constexpr double MinShrinkSize = 4.0;

QFont makeFont(const FontSpec& spec, double size, double dpiY)
{
    QFont f(spec.family);
    f.setPointSizeF(size * 72.0 / dpiY);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QPen pen(const QColor& c, double width)
{
    QPen p(c, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    return p;
}

// A font made for one paint device, with its metrics.
struct DeviceFont {
    DeviceFont(const QFont& f, QPaintDevice* device) : font(device ? QFont(f, device) : f), metrics(font, device) {}
    QFont font;
    QFontMetricsF metrics;
};

// Cuts a one-line text to the characters that fit in `width`.
QString fitLine(const QString& line, const QFontMetricsF& fm, double width)
{
    if (fm.horizontalAdvance(line) <= width)
        return line;
    int lo = 0, hi = line.size();
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(line.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return line.left(lo);
}

struct LaidText {
    std::unique_ptr<QTextLayout> layout;
    int lines = 0;        // lines that fit
    double height = 0;    // their height
    bool fits = true;     // everything fits
};

// Lays out `t` (lines already cut to the width unless wrapped) in the box, into `r`.
void layoutLines(const QString& t, const DeviceFont& font, QPaintDevice* device, const QSizeF& inner, bool wrap, int hAlign,
                 LaidText& r)
{
    r.layout = std::make_unique<QTextLayout>(t, font.font, device);
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setAlignment(Qt::Alignment(hAlign));
    r.layout->setTextOption(opt);
    r.layout->setCacheEnabled(true);
    r.layout->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = r.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(inner.width());
        line.setPosition(QPointF(0, y));
        const double h = line.height();
        if (y + h <= inner.height() + 0.01 || r.lines == 0) {
            // A single line that is taller than its box still prints (centred on it); only
            // wrapped text loses lines to the height.
            if (y + h > inner.height() + 0.01 && wrap)
                r.fits = false;
            ++r.lines;
            r.height = y + h;
        } else
            r.fits = false;
        y += h;
    }
    r.layout->endLayout();
}

LaidText layoutText(const QString& text, const DeviceFont& font, QPaintDevice* device, const QSizeF& inner, bool wrap,
                    int hAlign)
{
    LaidText r;
    QString t = text;
    t.remove(QLatin1Char('\r'));
    if (!wrap && !t.contains(QLatin1Char('\n'))) {
        // Most texts are one line that fits: laid out as it is, the advance of its one line (the
        // figure the font's metrics give for the same text) tells whether it needs cutting at all.
        layoutLines(t, font, device, inner, false, hAlign, r);
        if (r.layout->lineCount() == 1 && r.layout->lineAt(0).horizontalAdvance() <= inner.width())
            return r;
        r = LaidText();
    }
    if (!wrap) {
        QStringList pars = t.split(QLatin1Char('\n'));
        for (QString& p : pars) {
            const QString cut = fitLine(p, font.metrics, inner.width());
            if (cut.size() != p.size())
                r.fits = false;
            p = cut;
        }
        t = pars.join(QChar(QChar::LineSeparator));
    } else
        t.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    layoutLines(t, font, device, inner, wrap, hAlign, r);
    return r;
}

// Fonts and laid-out texts for one paint device. A document repeats most of its texts (the
// labels of every page, the same values in many rows): each text is laid out once for its font,
// box and alignment, and drawn again wherever it recurs; each font is made once.
class TextCache {
public:
    explicit TextCache(QPaintDevice* device) : device_(device) {}

    const DeviceFont& font(const FontSpec& spec, double size, double dpiY)
    {
        const FontKey key{spec, size, dpiY};
        auto it = fonts_.find(key);
        if (it == fonts_.end())
            it = fonts_.emplace(key, std::make_unique<DeviceFont>(makeFont(spec, size, dpiY), device_)).first;
        return *it->second;
    }

    // The text of a text item laid out in its inner box (shrunk as the item asks).
    const LaidText& laidOut(const DrawItem& it, const QSizeF& inner, double dpiY)
    {
        const int hAlign = it.align & Qt::AlignHorizontal_Mask;
        TextKey key{it.text, it.font, dpiY, inner.width(), inner.height(), hAlign, it.wrap, it.shrink};
        if (const auto found = texts_.find(key); found != texts_.end())
            return *found->second;
        if (texts_.size() >= MaxTexts)
            texts_.clear();
        double size = it.font.size;
        LaidText lt = layoutText(it.text, font(it.font, size, dpiY), device_, inner, it.wrap, hAlign);
        if (it.shrink) {
            while (!lt.fits && size > MinShrinkSize) {
                size = std::max(MinShrinkSize, size - 0.5);
                lt = layoutText(it.text, font(it.font, size, dpiY), device_, inner, it.wrap, hAlign);
            }
        }
        return *texts_.emplace(std::move(key), std::make_unique<LaidText>(std::move(lt))).first->second;
    }

private:
    static constexpr size_t MaxTexts = 4096;

    struct FontKey {
        FontSpec spec;
        double size;
        double dpiY;
        bool operator==(const FontKey&) const = default;
    };
    struct TextKey {
        QString text;
        FontSpec font;
        double dpiY, width, height;
        int hAlign;
        bool wrap, shrink;
        bool operator==(const TextKey&) const = default;
    };
    static size_t hashOf(const FontSpec& f, size_t seed)
    {
        return qHashMulti(seed, f.family, f.size, f.bold, f.italic, f.underline);
    }
    struct FontHash {
        size_t operator()(const FontKey& k) const { return qHashMulti(hashOf(k.spec, 0), k.size, k.dpiY); }
    };
    struct TextHash {
        size_t operator()(const TextKey& k) const
        {
            return qHashMulti(hashOf(k.font, 0), k.text, k.dpiY, k.width, k.height, k.hAlign, k.wrap, k.shrink);
        }
    };

    QPaintDevice* device_;
    std::unordered_map<FontKey, std::unique_ptr<DeviceFont>, FontHash> fonts_;
    std::unordered_map<TextKey, std::unique_ptr<LaidText>, TextHash> texts_;
};

void drawTextItem(QPainter& p, const DrawItem& it, double dpiY, TextCache& cache)
{
    if (it.fill.isValid())
        p.fillRect(it.rect, it.fill);
    if (it.frameSides) {
        p.setPen(pen(it.frameColor, it.penWidth));
        p.setBrush(Qt::NoBrush);
        if (it.frameSides == FrameAll)
            p.drawRect(it.rect);
        else {
            const QRectF& r = it.rect;
            if (it.frameSides & FrameLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (it.frameSides & FrameTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (it.frameSides & FrameRight)
                p.drawLine(r.topRight(), r.bottomRight());
            if (it.frameSides & FrameBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    if (it.text.isEmpty())
        return;
    const QRectF inner = it.rect.adjusted(it.padding, it.padding, -it.padding, -it.padding);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const LaidText& lt = cache.laidOut(it, inner.size(), dpiY);
    double y = inner.top();
    if (it.align & Qt::AlignVCenter)
        y += (inner.height() - lt.height) / 2;
    else if (it.align & Qt::AlignBottom)
        y += inner.height() - lt.height;
    // Glyphs are filled with the pen's colour alone: a frame pen of the text's colour serves as it
    // is, which spares the PDF a change of state for every framed text.
    if (p.pen().color() != it.color || p.pen().style() == Qt::NoPen)
        p.setPen(it.color);
    for (int i = 0; i < lt.lines; ++i)
        lt.layout->lineAt(i).draw(&p, QPointF(inner.left(), y));
}

void drawItem(QPainter& p, const DrawItem& it, double dpiY, TextCache& cache)
{
    switch (it.kind) {
    case DrawItem::Kind::Text:
        drawTextItem(p, it, dpiY, cache);
        break;
    case DrawItem::Kind::Line:
        p.setPen(pen(it.frameColor, it.penWidth));
        p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
        break;
    case DrawItem::Kind::Rect:
        if (it.fill.isValid())
            p.fillRect(it.rect, it.fill);
        if (it.penWidth > 0) {
            p.setPen(pen(it.frameColor, it.penWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRect(it.rect);
        }
        break;
    case DrawItem::Kind::Image:
        // PDF viewers and printers honour the choice (an image without /Interpolate).
        p.setRenderHint(QPainter::SmoothPixmapTransform, it.smooth);
        p.drawImage(it.rect, it.image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        break;
    case DrawItem::Kind::CheckBox: {
        if (it.fill.isValid())
            p.fillRect(it.rect, it.fill);
        p.setPen(pen(it.frameColor, it.penWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(it.rect);
        if (it.checked) {
            const double in = std::min(it.rect.width(), it.rect.height()) * 0.2;
            const QRectF r = it.rect.adjusted(in, in, -in, -in);
            p.setPen(pen(it.frameColor, std::max(it.penWidth, 0.75)));
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
        }
        break;
    }
    }
}

QPageLayout layoutOf(const Page& page)
{
    return QPageLayout(page.pageSize, page.orientation, QMarginsF(0, 0, 0, 0));
}

bool sameLayout(const Page& a, const Page& b)
{
    return a.pageSize.isEquivalentTo(b.pageSize) && a.orientation == b.orientation;
}

void renderPageWith(QPainter& painter, const Page& page, double zoom, TextCache& cache)
{
    QPaintDevice* dev = painter.device();
    const double dpiX = dev ? dev->logicalDpiX() : 72.0;
    const double dpiY = dev ? dev->logicalDpiY() : 72.0;
    painter.save();
    painter.scale(zoom * dpiX / 72.0, zoom * dpiY / 72.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    for (const DrawItem& it : page.items)
        drawItem(painter, it, dpiY, cache);
    painter.restore();
}

QString writePdfTo(const Document& doc, QPdfWriter& writer, const QString& target)
{
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Halvern"));
    writer.setTitle(doc.title);
    if (!doc.pages.empty())
        writer.setPageLayout(layoutOf(doc.pages.front()));
    QPainter p;
    if (!p.begin(&writer))
        return QStringLiteral("Cannot write the PDF file \"%1\".").arg(target);
    TextCache cache(p.device());
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) {
            if (!sameLayout(doc.pages[i], doc.pages[i - 1]))
                writer.setPageLayout(layoutOf(doc.pages[i]));
            writer.newPage();
        }
        renderPageWith(p, doc.pages[i], 1.0, cache);
    }
    if (!p.end())
        return QStringLiteral("Cannot write the PDF file \"%1\".").arg(target);
    return {};
}

} // namespace

double wrappedTextHeight(const QString& text, const FontSpec& font, double width, double padding)
{
    if (text.isEmpty())
        return 0;
    const double innerWidth = width - 2 * padding;
    if (innerWidth <= 0)
        return 0;
    // Laid out exactly as drawTextItem lays it out for the PDF (the font is sized per device so
    // that its size in points is the same on every device).
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_Mono);
        img.setDotsPerMeterX(qRound(1200 / 0.0254));
        img.setDotsPerMeterY(qRound(1200 / 0.0254));
        return img;
    }();
    const LaidText lt = layoutText(text, DeviceFont(makeFont(font, font.size, device.logicalDpiY()), &device), &device,
                                   QSizeF(innerWidth, 1e9), true, Qt::AlignLeft);
    return lt.height + 2 * padding;
}

void renderPage(QPainter& painter, const Page& page, double zoom)
{
    TextCache cache(painter.device());
    renderPageWith(painter, page, zoom, cache);
}

QString writePdf(const Document& doc, const QString& path)
{
    // Written into the file the name stands for, opened through the one place: a FIFO, a device
    // or a folder at the name is refused unopened.
    const QString cannot = QStringLiteral("Cannot write the PDF file \"%1\".").arg(path);
    auto opened = OpenNamedFile(path, FileUse::Write);
    QFile file;
    if (!opened || !opened.value.handTo(file))
        return opened.value.notAFile ? opened.message : cannot;
    QString err;
    {
        QPdfWriter writer(&file);
        err = writePdfTo(doc, writer, path);
    }
    file.close();
    return err.isEmpty() && file.error() != QFileDevice::NoError ? cannot : err;
}

QString writePdf(const Document& doc, QIODevice* device)
{
    QPdfWriter writer(device);
    return writePdfTo(doc, writer, QStringLiteral("(stream)"));
}

QString printDocument(const Document& doc, const PrintOptions& options)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.outputFile);
    } else if (!options.printerName.isEmpty()) {
        if (!QPrinterInfo::availablePrinterNames().contains(options.printerName))
            return QStringLiteral("The printer \"%1\" is not available.").arg(options.printerName);
        printer.setPrinterName(options.printerName);
    } else if (QPrinterInfo::defaultPrinterName().isEmpty())
        return QStringLiteral("No printer is installed.");
    printer.setCopyCount(std::max(1, options.copies));
    return printDocument(doc, printer);
}

QString printDocument(const Document& doc, QPrinter& printer)
{
    if (doc.pages.empty())
        return {};
    // Printing into a file: the file the name stands for is opened through the one place (a FIFO,
    // a device or a folder at the name is refused unopened), and the printer is given that very
    // file's own name while it prints.
    const QString target = printer.outputFileName();
    const QString cannotWrite = QStringLiteral("Cannot write the PDF file \"%1\".").arg(target);
    NamedFile output;
    if (!target.isEmpty()) {
        auto opened = OpenNamedFile(target, FileUse::Write);
        if (!opened)
            return opened.value.notAFile ? opened.message : cannotWrite;
        output = std::move(opened.value);
        printer.setOutputFileName(output.handleName());
    }
    const auto named = qScopeGuard([&] {
        if (!target.isEmpty())
            printer.setOutputFileName(target);
    });
    printer.setFullPage(true);
    printer.setDocName(doc.title);
    printer.setCreator(QStringLiteral("Halvern"));
    auto applyLayout = [&](const Page& page) {
        if (!printer.setPageLayout(layoutOf(page))) {
            printer.setPageSize(page.pageSize);
            printer.setPageOrientation(page.orientation);
        }
    };
    applyLayout(doc.pages.front());
    // Printers that cannot make copies themselves (PDF output) get the pages repeated, collated.
    const int copies = std::max(1, printer.copyCount());
    const int rounds = printer.supportsMultipleCopies() ? 1 : copies;
    int from = printer.fromPage(), to = printer.toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = doc.pageCount();
    }
    from = std::max(1, from);
    to = std::min(to, doc.pageCount());
    QPainter p;
    if (!p.begin(&printer))
        return target.isEmpty() ? QStringLiteral("Cannot print on \"%1\".").arg(printer.printerName()) : cannotWrite;
    bool first = true;
    const Page* previous = &doc.pages.front();
    TextCache cache(p.device());
    for (int r = 0; r < rounds; ++r) {
        for (int i = from; i <= to; ++i) {
            const Page& page = doc.pages[static_cast<size_t>(i - 1)];
            if (!first) {
                if (!sameLayout(page, *previous))
                    applyLayout(page);
                printer.newPage();
            }
            first = false;
            renderPageWith(p, page, 1.0, cache);
            previous = &page;
        }
    }
    if (!p.end())
        return QStringLiteral("Printing failed.");
    return {};
}

} // namespace hv::report
