// The bar codes of the bill of lading, read back with zbarimg (and, for the printed page, with
// pdftoppm + zbarimg).
#include "Barcode.h"
#include "BillNumbering.h"
#include "TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace hv::barcode;

namespace {

struct Decoded {
    QString type;
    bool gs1 = false;   // zbar saw the leading FNC1 of a GS1-128 symbol
    QByteArray data;
};

QByteArray runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// Every symbol zbarimg finds in the file, with zbar's GS1 marker.
std::vector<Decoded> scan(const QString& path)
{
    const QByteArray xml = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--xml"), QStringLiteral("-q"), path});
    std::vector<Decoded> found;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QStringLiteral("symbol")) {
            Decoded d;
            d.type = r.attributes().value(QStringLiteral("type")).toString();
            d.gs1 = r.attributes().value(QStringLiteral("modifiers")).toString().split(u',').contains(QStringLiteral("GS1"));
            found.push_back(d);
        } else if (r.isStartElement() && r.name() == QStringLiteral("data") && !found.empty()) {
            found.back().data = r.readElementText().toUtf8();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return found;
}

// The single symbol of the file.
Decoded scanOne(const QString& path)
{
    const auto found = scan(path);
    EXPECT_EQ(found.size(), 1u) << path.toStdString();
    return found.empty() ? Decoded{} : found.front();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool isBlack(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// Lengths of the runs of equal colour along one pixel row, starting with the leftmost.
std::vector<int> runs(const QImage& img, int y, bool* firstBlack)
{
    std::vector<int> out;
    *firstBlack = isBlack(img, 0, y);
    bool current = *firstBlack;
    int length = 0;
    for (int x = 0; x < img.width(); ++x) {
        if (isBlack(img, x, y) == current) {
            ++length;
        } else {
            out.push_back(length);
            current = !current;
            length = 1;
        }
    }
    out.push_back(length);
    return out;
}

// Rows [from, to) hold no black pixel.
bool rowsWhite(const QImage& img, int from, int to)
{
    for (int y = from; y < to; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isBlack(img, x, y))
                return false;
    return true;
}

int barHeightPixels(const BarcodeRequest& r) { return int(std::lround(r.barHeightMm / 25.4 * r.dpi)); }

class BarcodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Renders the request and writes it as PNG (Qt's writer) and as our BMP bytes; both files
    // must decode to the same thing, which is returned.
    Decoded renderAndScan(const BarcodeRequest& r, const QString& stem)
    {
        QString error;
        const auto img = render(r, &error);
        EXPECT_TRUE(img.has_value()) << error.toStdString();
        if (!img)
            return {};
        EXPECT_TRUE(img->save(path(stem + QStringLiteral(".png"))));
        EXPECT_TRUE(writeFile(path(stem + QStringLiteral(".bmp")), toBmp(*img)));
        const Decoded png = scanOne(path(stem + QStringLiteral(".png")));
        const Decoded bmp = scanOne(path(stem + QStringLiteral(".bmp")));
        EXPECT_EQ(bmp.data, png.data);
        EXPECT_EQ(bmp.gs1, png.gs1);
        return png;
    }

    QTemporaryDir dir;
};

} // namespace

// zbar gives a GS1-128 symbol back as its element string without brackets and without the
// leading FNC1 ("402" + number), marking the symbol as GS1.
TEST_F(BarcodeTest, ShipmentNumberDecodesAsAi402)
{
    struct Case { int length; const char* prefix; qint64 counter; const char* number; };
    const Case cases[] = {
        {7, "0614141", 6, "06141410000000067"},
        {7, "0614141", 5, "06141410000000050"},  // check digit 0
        {9, "4", 123456, "04000000001234563"},
        {0, "", 99999, "00000000000999991"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = hv::MakeBOLNumber(c.length, QString::fromLatin1(c.prefix), c.counter);
        ASSERT_EQ(number, QString::fromLatin1(c.number));

        const BarcodeRequest r = shipmentBarcode(number);
        EXPECT_EQ(r.text, QStringLiteral("(402) ") + number);
        EXPECT_EQ(r.dpi, 600);
        const Decoded d = renderAndScan(r, number);
        EXPECT_EQ(d.type, QStringLiteral("CODE-128"));
        EXPECT_TRUE(d.gs1);
        EXPECT_EQ(d.data, QByteArray("402") + c.number);
    }
    // What `zbarimg --raw` prints, exactly: the element string and a line end.
    EXPECT_EQ(runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path(QStringLiteral("06141410000000067.bmp"))}),
              QByteArray("40206141410000000067\n"));
}

// "9012K" + SCAC padded to four with "-" + PRO: GS1 (AI 90) when the GS1 set allows it, else
// plain Code 128 of the same characters. The readable text shows what the bars hold: "(9012K) "
// and the rest for GS1, the plain data for Code 128.
TEST_F(BarcodeTest, ProNumberGs1OrPlainCode128)
{
    struct Case { const char* scac; const char* pro; bool gs1; const char* data; };
    const Case cases[] = {
        {"ODFL", "123456789", true, "9012KODFL123456789"},
        {"AB", "0012345", true, "9012KAB--0012345"},
        {"X", "a-1/2", true, "9012KX---a-1/2"},
        {"RDWY", "12345678901234567890", true, "9012KRDWY12345678901234567890"},
        {"RDWY", "12345678901234567890123", true, "9012KRDWY12345678901234567890123"},     // AI 90 value of 30
        {"RDWY", "123456789012345678901234", false, "9012KRDWY123456789012345678901234"},  // 31: too long for AI 90
        {"XPOL", "12 345", false, "9012KXPOL12 345"},
        {"SAIA", "A#7@", false, "9012KSAIAA#7@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pro);
        const QString scac = QString::fromLatin1(c.scac), pro = QString::fromLatin1(c.pro);
        const BarcodeRequest r = proBarcode(scac, pro);
        EXPECT_EQ(r.symbology, c.gs1 ? Symbology::Gs1_128 : Symbology::Code128);
        EXPECT_EQ(r.text, c.gs1 ? QStringLiteral("(9012K) ") + QString::fromLatin1(c.data + 5) : QString::fromLatin1(c.data));
        const Decoded d = renderAndScan(r, QStringLiteral("pro-") + QString::number(&c - cases));
        EXPECT_EQ(d.type, QStringLiteral("CODE-128"));
        EXPECT_EQ(d.gs1, c.gs1);
        EXPECT_EQ(d.data, QByteArray(c.data));
    }
}

// A 1-bit image at the asked resolution: every bar and every space is a whole number of modules
// (1 to 4 in Code 128), the quiet zones are at least ten modules, the text sits under the bars
// after a white gap, and nothing is blurred. Decodes at each resolution.
TEST_F(BarcodeTest, WholePixelModulesAtEachResolution)
{
    struct Case { int dpi; int module; };
    const Case cases[] = {{600, 8}, {300, 4}, {203, 3}, {1200, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const BarcodeRequest r = shipmentBarcode(QStringLiteral("06141410000000067"), c.dpi);
        ASSERT_EQ(modulePixels(r), c.module);
        QString error;
        const auto img = render(r, &error);
        ASSERT_TRUE(img) << error.toStdString();
        EXPECT_EQ(img->format(), QImage::Format_Mono);
        EXPECT_NEAR(img->dotsPerMeterX() * 0.0254, c.dpi, 0.5);
        EXPECT_NEAR(img->dotsPerMeterY() * 0.0254, c.dpi, 0.5);

        const int barHeight = barHeightPixels(r);
        for (int y : {0, barHeight / 2, barHeight - 1}) {
            bool firstBlack = true;
            const std::vector<int> row = runs(*img, y, &firstBlack);
            ASSERT_FALSE(firstBlack);
            ASSERT_GE(row.size(), 3u);
            EXPECT_GE(row.front(), 10 * c.module);
            EXPECT_GE(row.back(), 10 * c.module);
            int modules = 0;
            for (size_t i = 1; i + 1 < row.size(); ++i) {
                EXPECT_EQ(row[i] % c.module, 0) << "run " << i << " of " << row[i] << " pixels";
                EXPECT_GE(row[i], c.module);
                EXPECT_LE(row[i], 4 * c.module);
                modules += row[i] / c.module;
            }
            // Start C, FNC1, ten digit pairs, check character: 13 x 11 modules; stop: 13.
            EXPECT_EQ(modules, 13 * 11 + 13);
            EXPECT_EQ(row.size() % 2, 1u); // white, bar, space, ..., bar, white
        }
        // Bars are the same on every row; under them a white gap, then the text.
        EXPECT_GT(img->height(), barHeight);
        EXPECT_TRUE(rowsWhite(*img, barHeight, barHeight + c.module));
        EXPECT_FALSE(rowsWhite(*img, barHeight, img->height()));

        const QString file = path(QStringLiteral("dpi%1.bmp").arg(c.dpi));
        ASSERT_TRUE(writeFile(file, toBmp(*img)));
        const Decoded d = scanOne(file);
        EXPECT_EQ(d.data, QByteArray("40206141410000000067"));
    }
}

TEST_F(BarcodeTest, SizesFollowTheRequest)
{
    BarcodeRequest r = shipmentBarcode(QStringLiteral("06141410000000067"), 600);
    r.text.clear();
    r.modulePixels = 5;
    r.barHeightMm = 25.4;
    r.quietZoneModules = 12;
    const auto img = render(r);
    ASSERT_TRUE(img);
    // No text: the image is the bars alone, 600 pixels (one inch) high.
    EXPECT_EQ(img->height(), 600);
    EXPECT_EQ(img->width(), (156 + 2 * 12) * 5);
    bool firstBlack = true;
    const auto row = runs(*img, 0, &firstBlack);
    EXPECT_EQ(row.front(), 12 * 5);
    EXPECT_EQ(row.back(), 12 * 5);

    // A text wider than the bars widens the image and keeps the bars centred.
    BarcodeRequest wide = proBarcode(QStringLiteral("ABCD"), QStringLiteral("1"), 600);
    wide.text = QString(60, u'W');
    const auto wideImg = render(wide);
    ASSERT_TRUE(wideImg);
    const auto wideRow = runs(*wideImg, 0, &firstBlack);
    EXPECT_GT(wideRow.front(), 10 * modulePixels(wide));
    EXPECT_LE(std::abs(wideRow.front() - wideRow.back()), 1);
    ASSERT_TRUE(writeFile(path(QStringLiteral("wide.bmp")), toBmp(*wideImg)));
    EXPECT_EQ(scanOne(path(QStringLiteral("wide.bmp"))).data, QByteArray("9012KABCD1"));
}

// The BMP bytes are a 1-bit file that QImage loads back pixel for pixel; saveBmp writes them.
TEST_F(BarcodeTest, BmpBytesLoadBack)
{
    const auto img = render(proBarcode(QStringLiteral("ODFL"), QStringLiteral("987654")));
    ASSERT_TRUE(img);
    const QByteArray bmp = toBmp(*img);
    ASSERT_GT(bmp.size(), 62);
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(quint8(bmp[28]), 1); // bits per pixel
    // 1 bit a pixel, rows padded to four bytes, 62 bytes of headers and palette.
    EXPECT_EQ(bmp.size(), 62 + (img->width() + 31) / 32 * 4 * img->height());

    QImage back;
    ASSERT_TRUE(back.loadFromData(bmp, "BMP"));
    ASSERT_EQ(back.size(), img->size());
    EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 600, 0.5);
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img->convertToFormat(QImage::Format_RGB32));

    const QString file = path(QStringLiteral("chosen.bmp"));
    QString error;
    ASSERT_TRUE(saveBmp(*img, file, &error)) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bmp);
    EXPECT_EQ(scanOne(file).data, QByteArray("9012KODFL987654"));

    EXPECT_FALSE(saveBmp(*img, path(QStringLiteral("no-such-folder/x.bmp")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("x.bmp"))) << error.toStdString();
    EXPECT_FALSE(saveBmp(QImage(), path(QStringLiteral("null.bmp")), &error));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("null.bmp"))));
    EXPECT_TRUE(toBmp(QImage()).isEmpty());
}

// Data the bar code cannot carry comes back as an error text and a return code, no image.
TEST_F(BarcodeTest, InvalidDataGivesAnError)
{
    BarcodeRequest empty;
    BarcodeRequest wide = shipmentBarcode(QStringLiteral("06141410000000067"));
    wide.dpi = 0;
    BarcodeRequest nonLatin;
    nonLatin.data = QStringLiteral("A\u4E2D");
    struct Case { const char* what; BarcodeRequest request; int code; };
    const Case cases[] = {
        {"letter in the bill number", shipmentBarcode(QStringLiteral("0614141000000006A")), ErrorNonCompliant},
        {"wrong check digit", shipmentBarcode(QStringLiteral("06141410000000068")), ErrorNonCompliant},
        {"16 digits", shipmentBarcode(QStringLiteral("0614141000000006")), ErrorInvalidData},
        {"18 digits", shipmentBarcode(QStringLiteral("061414100000000670")), ErrorInvalidData},
        {"empty bill number", shipmentBarcode(QString()), ErrorInvalidData},
        {"empty Code 128", empty, ErrorInvalidData},
        {"character outside Latin-1", nonLatin, ErrorInvalidData},
        {"PRO outside Latin-1", proBarcode(QStringLiteral("ODFL"), QStringLiteral("12\u20AC")), ErrorInvalidData},
        {"resolution 0", wide, ErrorInvalidOption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        int code = 0;
        EXPECT_FALSE(render(c.request, &error, &code).has_value());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(code, c.code) << error.toStdString();
    }
    QString error;
    render(empty, &error);
    EXPECT_EQ(error, QStringLiteral("There is no data for the bar code."));
    EXPECT_FALSE(render(empty).has_value()); // no error pointers: still no crash
}

// Drawn 1:1 into a 600 dpi PDF and rasterised again at 600 dpi, as the printed bill is checked.
TEST_F(BarcodeTest, DecodesFromA600DpiPdf)
{
    const auto ship = render(shipmentBarcode(QStringLiteral("04000000001234563")));
    const auto pro = render(proBarcode(QStringLiteral("AB"), QStringLiteral("4455667")));
    ASSERT_TRUE(ship && pro);
    const QString pdf = path(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter p(&writer);
        p.drawImage(QPoint(0, 0), *ship);
        p.drawImage(QPoint(600, 2400), *pro);
    }
    int exitCode = -1;
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, path(QStringLiteral("page"))},
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    std::vector<QByteArray> data;
    for (const Decoded& d : scan(path(QStringLiteral("page.png"))))
        data.push_back(d.data);
    std::sort(data.begin(), data.end());
    EXPECT_EQ(data, (std::vector<QByteArray>{"40204000000001234563", "9012KAB--4455667"}));
}
