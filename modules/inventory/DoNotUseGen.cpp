// Build tool: writes the picture the inventory list shows beside a recent bill that has shipped
// (DoNotUse.bmp in the program folder): a 16 by 16 red prohibition sign, a ring with a bar from
// top left to bottom right, on the light grey of a menu. Drawn pixel by pixel (each pixel the
// mean of 4 by 4 samples, for smooth edges), so that no windowing system is needed to build it.
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 16;
constexpr int kSamples = 4;
const QColor kSign(204, 0, 0);
const QColor kInside(255, 255, 255);
const QColor kOutside(239, 239, 239);

// The colour of the sign at a point (pixel units, the sign centred in the picture).
QColor at(double x, double y)
{
    const double c = kSize / 2.0;
    const double dx = x - c;
    const double dy = y - c;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > c - 0.5)
        return kOutside;
    if (d > c - 2.6)
        return kSign;
    // The bar: within 1.3 pixels of the diagonal.
    if (std::abs(dx - dy) / std::sqrt(2.0) <= 1.3)
        return kSign;
    return kInside;
}

QImage picture()
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            int r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const QColor s = at(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
                    r += s.red();
                    g += s.green();
                    b += s.blue();
                }
            constexpr int n = kSamples * kSamples;
            image.setPixel(px, py, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Replaced only when the whole file was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "\"%s\" cannot be written: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 1;
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture()) || !file.commit()) {
        std::fprintf(stderr, "\"%s\" cannot be written: %s\n", qPrintable(path),
                     qPrintable(writer.errorString().isEmpty() ? file.errorString() : writer.errorString()));
        return 1;
    }
    return 0;
}
