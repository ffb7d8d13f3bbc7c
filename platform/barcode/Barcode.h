#pragma once
// The bar codes of the bill of lading: the shipment number and the PRO number, encoded with
// libzint and drawn as 1-bit bitmaps at print resolution, with our own readable text under the
// bars. Everything happens in memory; the bitmap-file bytes (BMP) are what the print work
// tables and the "bar code only" command store.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace hv::barcode {

enum class Symbology {
    Code128, // plain Code 128: `data` is the text to encode (Latin-1 characters)
    Gs1_128, // GS1-128: `data` is a GS1 element string, each AI in square brackets: "[402]0614..."
};

// What to draw. Sizes are physical; they become whole pixels at `dpi`.
struct BarcodeRequest {
    Symbology symbology = Symbology::Code128;
    QString data;            // see Symbology
    QString text;            // readable text drawn centred under the bars; empty: no text
    int dpi = 600;           // print resolution of the bitmap (also stored in the image)
    double xDimensionMm = 0.33; // wanted width of the narrowest bar; rounded to whole pixels
    int modulePixels = 0;    // > 0: the narrowest bar in pixels, overriding xDimensionMm
    double barHeightMm = 12.7;
    double fontPoints = 8.0; // size of the readable text
    int quietZoneModules = 10; // white margin left and right of the bars, in modules
};

// The default print resolution of bar-code bitmaps.
inline constexpr int DefaultDpi = 600;

// Return codes of render() (zint's numbering, so that a failure message can quote one):
inline constexpr int ErrorTooLong = 5;     // data too long for the symbology
inline constexpr int ErrorInvalidData = 6; // no data, or characters the symbology cannot carry
inline constexpr int ErrorInvalidOption = 8; // sizes or resolution out of range
inline constexpr int ErrorEncoding = 9;    // any other failure of the encoder or of drawing
inline constexpr int ErrorFileAccess = 10;  // the output file cannot be opened or written
inline constexpr int ErrorNonCompliant = 14; // GS1 data breaking the rules of its AI (check digit, ...)

// The narrowest bar in pixels for the request (at least 1).
int modulePixels(const BarcodeRequest& request);

// Draws the bar code: a QImage::Format_Mono image (colour 0 white, colour 1 black) whose bars
// are whole multiples of modulePixels(), with quiet zones on both sides, the readable text under
// the bars and the resolution set to `dpi`. On failure: no image, `error` gets the reason and
// `code` one of the return codes above.
std::optional<QImage> render(const BarcodeRequest& request, QString* error = nullptr, int* code = nullptr);

// The pixel rows of renderBars() images.
inline constexpr int BarRows = 4;

// The bars alone, exact at one pixel a module: a QImage::Format_Mono image (colour 0 white,
// colour 1 black) of the modules with the quiet zones on both sides and BarRows rows, no
// readable text. Its resolution (different across and down) gives it the printed size of
// render()'s bars and quiet zones for the same request, so a page that draws it at its own size
// prints the bars as render() would, sharp at any scale when drawn without smoothing. Failures
// as in render().
std::optional<QImage> renderBars(const BarcodeRequest& request, QString* error = nullptr, int* code = nullptr);

// The shipment-number bar code of a bill: GS1-128 with application identifier 402 (the GS1
// shipment identification number, 17 digits ending in the GS1 check digit) and the readable
// text "(402) " + number. A number that is not such a number fails in render().
BarcodeRequest shipmentBarcode(const QString& bolNo, int dpi = DefaultDpi);

// The SCAC as printed and encoded: followed by "-" up to four characters ("AB" -> "AB--").
QString paddedScac(const QString& scac);

// The PRO-number bar code: data "9012K" + SCAC + PRO, readable text "(9012K) " + SCAC + PRO (the
// plain data when it falls back to Code 128).
// Encoded as GS1-128 with application identifier 90 and the value "12K" + SCAC + PRO, so that a
// scanner returns exactly "9012K" + SCAC + PRO; when the value is longer than AI 90 allows (30)
// or holds a character outside the GS1 set (a blank, "#", "@", ...), as plain Code 128 of the
// same data.
BarcodeRequest proBarcode(const QString& scac, const QString& pro, int dpi = DefaultDpi);

// A white picture in the bar codes' format (Format_Mono, colour 0 white, resolution `dpi`),
// printed where a bar code is not: `widthPx` by `heightPx` pixels.
QImage blankImage(int widthPx = 64, int heightPx = 64, int dpi = DefaultDpi);

// The bytes of a BMP file of the image (Format_Mono: 1 bit a pixel with its palette and
// resolution). Empty for a null image.
QByteArray toBmp(const QImage& image);

// Writes toBmp(image) to `path` (replacing the file only when the whole file was written; through
// a link, the file it leads to). False with `error` set when it could not, and `code` the encoder
// library's return code of the failure (ErrorFileAccess for a file that cannot be written, and for
// anything at the name but a plain file, which is left as it is; ErrorEncoding for no image).
bool saveBmp(const QImage& image, const QString& path, QString* error = nullptr, int* code = nullptr);

} // namespace hv::barcode
