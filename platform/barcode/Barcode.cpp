#include "Barcode.h"
#include "FileBytes.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <memory>
#include <vector>

#include <zint.h>

namespace hv::barcode {

namespace {

constexpr double MmPerInch = 25.4;

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int mmToPixels(double mm, int dpi) { return int(std::lround(mm / MmPerInch * dpi)); }

// The characters GS1 allows in alphanumeric AI values (the 82-character set).
bool isGs1Character(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
        return true;
    return QStringView(u"!\"%&'()*+,-./:;<=>?_").contains(c);
}

// The modules of the one row of an encoded linear symbol, true for a bar. zint draws the
// symbol into its intermediate buffer ('0'/'1' per pixel) at scale 0.5, which is one pixel a
// module; the first pixel row is read.
std::optional<std::vector<bool>> encodeModules(const BarcodeRequest& r, QString* zintError, int* zintCode)
{
    Symbol sym(ZBarcode_Create());
    if (!sym) {
        *zintError = QStringLiteral("out of memory");
        *zintCode = ErrorEncoding;
        return std::nullopt;
    }
    const bool gs1 = r.symbology == Symbology::Gs1_128;
    sym->symbology = gs1 ? BARCODE_GS1_128 : BARCODE_CODE128;
    // GS1: the element string with its AIs in square brackets, checked against the GS1 rules
    // (value formats, check digits). Code 128: UTF-8 in, encoded as ISO 8859-1.
    sym->input_mode = gs1 ? GS1_MODE : UNICODE_MODE;
    sym->show_hrt = 0;
    sym->whitespace_width = 0;
    sym->whitespace_height = 0;
    sym->border_width = 0;
    sym->scale = 0.5f;
    sym->height = 2.0f;
    sym->output_options = OUT_BUFFER_INTERMEDIATE;
    // zint only warns about GS1 data that breaks the rules of its AI (a wrong check digit, a
    // letter in a numeric field); such a bar code would carry a false GS1 value, so refuse it.
    if (gs1)
        sym->warn_level = WARN_FAIL_ALL;

    const QByteArray bytes = r.data.toUtf8();
    int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer(sym.get(), 0);
    if (rc >= ZINT_ERROR) {
        *zintError = QString::fromUtf8(sym->errtxt);
        *zintCode = rc;
        return std::nullopt;
    }
    if (sym->rows != 1 || sym->width <= 0 || sym->bitmap_width != sym->width || sym->bitmap_height < 1
        || !sym->bitmap) {
        *zintError = QStringLiteral("unexpected symbol layout (%1 rows, %2 modules, %3 pixels)")
                         .arg(sym->rows).arg(sym->width).arg(sym->bitmap_width);
        *zintCode = ErrorEncoding;
        return std::nullopt;
    }
    std::vector<bool> modules(size_t(sym->width));
    for (int x = 0; x < sym->width; ++x)
        modules[size_t(x)] = sym->bitmap[x] == '1';
    return modules;
}

// The readable text in black on white, 1-bit rendering (no anti-aliasing), as a grey-scale
// image of exactly `width` pixels, the text centred.
QImage drawText(const QString& text, const QFont& font, int width, int height)
{
    QImage img(width, height, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width, height), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    p.end();
    return img;
}

inline void setBlack(uchar* line, int x) { line[x >> 3] |= uchar(0x80 >> (x & 7)); }

} // namespace

int modulePixels(const BarcodeRequest& request)
{
    if (request.modulePixels > 0)
        return request.modulePixels;
    if (!(request.xDimensionMm > 0) || request.dpi <= 0)
        return 1;
    return std::max(1, mmToPixels(request.xDimensionMm, request.dpi));
}

namespace {

// Checks the request and encodes its data; nothing (with `error` and `code` set) on failure.
std::optional<std::vector<bool>> checkedModules(const BarcodeRequest& r, QString* error, int* code)
{
    auto fail = [&](int c, const QString& text) -> std::optional<std::vector<bool>> {
        if (error)
            *error = text;
        if (code)
            *code = c;
        return std::nullopt;
    };
    if (r.data.isEmpty())
        return fail(ErrorInvalidData, QStringLiteral("There is no data for the bar code."));
    if (r.dpi < 72 || r.dpi > 4800)
        return fail(ErrorInvalidOption, QStringLiteral("The bar-code resolution of %1 dpi is outside 72 to 4800.").arg(r.dpi));
    if (r.modulePixels <= 0 && !(r.xDimensionMm > 0 && r.xDimensionMm <= 10))
        return fail(ErrorInvalidOption, QStringLiteral("The bar width of %1 mm is outside 0 to 10 mm.").arg(r.xDimensionMm));
    if (r.modulePixels > 200)
        return fail(ErrorInvalidOption, QStringLiteral("The bar width of %1 pixels is too large.").arg(r.modulePixels));
    if (!(r.barHeightMm > 0 && r.barHeightMm <= 1000))
        return fail(ErrorInvalidOption, QStringLiteral("The bar height of %1 mm is outside 0 to 1000 mm.").arg(r.barHeightMm));
    if (!(r.fontPoints >= 0 && r.fontPoints <= 200))
        return fail(ErrorInvalidOption, QStringLiteral("The text size of %1 points is outside 0 to 200.").arg(r.fontPoints));
    if (r.quietZoneModules < 0 || r.quietZoneModules > 100)
        return fail(ErrorInvalidOption, QStringLiteral("The quiet zone of %1 modules is outside 0 to 100.").arg(r.quietZoneModules));

    QString zintError;
    int zintCode = 0;
    auto modules = encodeModules(r, &zintError, &zintCode);
    if (!modules)
        return fail(zintCode, QStringLiteral("The bar code of \"%1\" cannot be made: %2").arg(r.data, zintError));
    return modules;
}

void succeed(QString* error, int* code)
{
    if (error)
        error->clear();
    if (code)
        *code = 0;
}

} // namespace

std::optional<QImage> renderBars(const BarcodeRequest& r, QString* error, int* code)
{
    const auto modules = checkedModules(r, error, code);
    if (!modules)
        return std::nullopt;
    const int quiet = r.quietZoneModules;
    const qint64 width64 = qint64(modules->size()) + 2 * quiet;
    if (width64 > 32000) {
        if (error)
            *error = QStringLiteral("The bar code of \"%1\" would be %2 modules wide, too wide to draw.").arg(r.data).arg(width64);
        if (code)
            *code = ErrorInvalidOption;
        return std::nullopt;
    }
    QImage img(int(width64), BarRows, QImage::Format_Mono);
    if (img.isNull()) {
        if (error)
            *error = QStringLiteral("There is not enough memory to draw the bar code of \"%1\".").arg(r.data);
        if (code)
            *code = ErrorEncoding;
        return std::nullopt;
    }
    img.setColorCount(2);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    // One pixel a module across, BarRows pixels for the bar height: the resolution makes the
    // printed size that of render()'s bars.
    const double moduleInches = double(modulePixels(r)) / r.dpi;
    const double heightInches = double(std::max(1, mmToPixels(r.barHeightMm, r.dpi))) / r.dpi;
    img.setDotsPerMeterX(int(std::lround(1000.0 / MmPerInch / moduleInches)));
    img.setDotsPerMeterY(int(std::lround(1000.0 / MmPerInch * BarRows / heightInches)));
    uchar* first = img.scanLine(0);
    for (size_t m = 0; m < modules->size(); ++m)
        if ((*modules)[m])
            setBlack(first, quiet + int(m));
    for (int y = 1; y < BarRows; ++y)
        memcpy(img.scanLine(y), first, size_t(img.bytesPerLine()));
    succeed(error, code);
    return img;
}

std::optional<QImage> render(const BarcodeRequest& r, QString* error, int* code)
{
    auto fail = [&](int c, const QString& text) -> std::optional<QImage> {
        if (error)
            *error = text;
        if (code)
            *code = c;
        return std::nullopt;
    };
    const auto modules = checkedModules(r, error, code);
    if (!modules)
        return std::nullopt;

    const int module = modulePixels(r);
    const int quiet = r.quietZoneModules * module;
    const qint64 barsWidth = qint64(modules->size()) * module;
    const int barHeight = std::max(1, mmToPixels(r.barHeightMm, r.dpi));

    const bool withText = !r.text.isEmpty() && r.fontPoints > 0;
    QFont font;
    int textWidth = 0, textHeight = 0, gap = 0;
    if (withText) {
        // A sans font with the metrics of the one the bill forms were laid out for; any sans
        // font when it is missing.
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
        font.setPixelSize(std::max(1, int(std::lround(r.fontPoints / 72.0 * r.dpi))));
        const QFontMetrics fm(font);
        textWidth = fm.horizontalAdvance(r.text) + 2 * module;
        textHeight = fm.height();
        gap = std::max(module, textHeight / 5);
    }

    const qint64 width64 = std::max(barsWidth + 2 * quiet, qint64(textWidth));
    const qint64 height64 = qint64(barHeight) + (withText ? gap + textHeight : 0);
    if (width64 > 32000 || height64 > 32000)
        return fail(ErrorInvalidOption, QStringLiteral("The bar code of \"%1\" would be %2 x %3 pixels, too large to draw.")
                                            .arg(r.data).arg(width64).arg(height64));
    const int width = int(width64), height = int(height64);

    QImage img(width, height, QImage::Format_Mono);
    if (img.isNull())
        return fail(ErrorEncoding, QStringLiteral("There is not enough memory to draw the bar code of \"%1\".").arg(r.data));
    img.setColorCount(2);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    const int dotsPerMeter = int(std::lround(r.dpi / MmPerInch * 1000.0));
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);

    // The bars: every module exactly `module` pixels wide, centred when the text is wider.
    const int left = int((width - barsWidth) / 2);
    uchar* first = img.scanLine(0);
    for (size_t m = 0; m < modules->size(); ++m) {
        if (!(*modules)[m])
            continue;
        const int x0 = left + int(m) * module;
        for (int x = x0; x < x0 + module; ++x)
            setBlack(first, x);
    }
    const qsizetype bytesPerLine = img.bytesPerLine();
    for (int y = 1; y < barHeight; ++y)
        memcpy(img.scanLine(y), first, size_t(bytesPerLine));

    if (withText) {
        const QImage text = drawText(r.text, font, width, textHeight);
        for (int y = 0; y < textHeight; ++y) {
            const uchar* src = text.constScanLine(y);
            uchar* dst = img.scanLine(barHeight + gap + y);
            for (int x = 0; x < width; ++x)
                if (src[x] < 128)
                    setBlack(dst, x);
        }
    }
    succeed(error, code);
    return img;
}

BarcodeRequest shipmentBarcode(const QString& bolNo, int dpi)
{
    BarcodeRequest r;
    r.symbology = Symbology::Gs1_128;
    r.data = QStringLiteral("[402]") + bolNo;
    r.text = QStringLiteral("(402) ") + bolNo;
    r.dpi = dpi;
    return r;
}

QString paddedScac(const QString& scac) { return scac.leftJustified(4, u'-'); }

BarcodeRequest proBarcode(const QString& scac, const QString& pro, int dpi)
{
    // The PRO bar code carries "9012K" + SCAC + PRO. As a GS1 element string that is AI 90
    // (information agreed between trading partners, up to 30 characters of the GS1 set) with
    // the value "12K" + SCAC + PRO: a scanner gives back "9012K" + SCAC + PRO, the same
    // characters a plain Code 128 of the data would give, but marked as GS1 (leading FNC1).
    const QString value = QStringLiteral("12K") + paddedScac(scac) + pro;
    bool gs1 = value.size() <= 30;
    for (const QChar c : value)
        gs1 = gs1 && isGs1Character(c);
    BarcodeRequest r;
    r.symbology = gs1 ? Symbology::Gs1_128 : Symbology::Code128;
    r.data = (gs1 ? QStringLiteral("[90]") : QStringLiteral("90")) + value;
    // The readable line shows what the bars hold: the AI in brackets for GS1, the plain data else.
    r.text = gs1 ? QStringLiteral("(9012K) ") + paddedScac(scac) + pro : r.data;
    r.dpi = dpi;
    return r;
}

QImage blankImage(int widthPx, int heightPx, int dpi)
{
    QImage image(std::max(1, widthPx), std::max(1, heightPx), QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    const int dotsPerMeter = int(std::lround(dpi / MmPerInch * 1000.0));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QByteArray toBmp(const QImage& image)
{
    // Qt's BMP writer keeps a Format_Mono image at 1 bit a pixel with its two-colour palette and
    // its resolution (pixels per metre), which is all the file needs.
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return {};
    return bytes;
}

bool saveBmp(const QImage& image, const QString& path, QString* error, int* code)
{
    auto fail = [&](int failCode, const QString& text) {
        if (error)
            *error = text;
        if (code)
            *code = failCode;
        return false;
    };
    const QByteArray bytes = toBmp(image);
    if (bytes.isEmpty())
        return fail(ErrorEncoding, QStringLiteral("There is no bar-code image to write to \"%1\".").arg(path));
    // The save's rename would replace a FIFO, and follows a link to a device: looked at first.
    if (const auto there = OpenNamedFile(path, FileUse::Look); !there)
        return fail(ErrorFileAccess, there.value.notAFile ? there.message : QStringLiteral("\"%1\" cannot be written: %2").arg(path, there.detail));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(ErrorFileAccess, QStringLiteral("\"%1\" cannot be written: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(ErrorFileAccess, QStringLiteral("\"%1\" cannot be written: %2").arg(path, file.errorString()));
    if (error)
        error->clear();
    if (code)
        *code = 0;
    return true;
}

} // namespace hv::barcode
