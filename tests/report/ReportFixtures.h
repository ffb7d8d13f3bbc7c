/*
 * Supplies the report engine tests with a shared register template, a long memo text and a
 * generated bitmap. registerRows builds data set "d" with one column for each d.X field the
 * template reads. Only row 0 carries the memo text and the bitmap, so the title band's memo and
 * picture take their data from it. The remaining columns drive the region groups, the sums and the
 * check box.
 */
#pragma once
// Templates and data sets shared by the report engine tests.
#include "DataSet.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

namespace hvtest {

// A shipment register: title with a memo and a picture, page header, a group per region with
// a SUM footer, 120 detail rows with a check box, a grand total and "Page n of m".
inline const char* registerTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Shipments" units="in" zoom="75">
  <page size="letter" orientation="portrait" margin="0.5"/>
  <font family="Liberation Sans" size="9"/>
  <style name="head" bold="true" size="10"/>
  <title height="1.2">
    <text x="0" y="0" w="7.5" h="0.3" size="14" bold="true" align="center">Shipment Register</text>
    <memo x="0" y="0.35" w="2.0" h="0.5" frame="all">[d.Note]</memo>
    <picture x="5" y="0.35" w="2.5" h="0.8" field="d.Logo"/>
  </title>
  <pageHeader height="0.4">
    <text x="0" y="0" w="1.2" h="0.3" style="head">Order</text>
    <text x="1.2" y="0" w="1" h="0.3" style="head" align="right">Qty</text>
    <text x="2.4" y="0" w="1.2" h="0.3" style="head" align="right">Amount</text>
    <text x="3.8" y="0" w="0.6" h="0.3" style="head">Rush</text>
    <line x1="0" y1="0.35" x2="7.5" y2="0.35" pen="1"/>
  </pageHeader>
  <data name="Rows" dataset="d">
    <group expr="d.Region">
      <header height="0.25"><text x="0" y="0" w="4" h="0.25" bold="true">Region [d.Region]</text></header>
      <footer height="0.25"><text x="0" y="0" w="4" h="0.25">Region total [d.Region]: [SUM(d.Qty)]</text></footer>
    </group>
    <detail height="0.18">
      <text x="0" y="0" w="1.2" h="0.18">[d.OrderNo]</text>
      <text x="1.2" y="0" w="1" h="0.18" align="right">[d.Qty]</text>
      <text x="2.4" y="0" w="1.2" h="0.18" align="right">[d.Amount : money]</text>
      <checkbox x="3.9" y="0.02" size="0.14" checked="d.Rush"/>
    </detail>
    <footer height="0.3">
      <text x="0" y="0.05" w="7.5" h="0.25" bold="true">Grand total: [SUM(d.Qty)] in [COUNT()] orders, $[SUM(d.Amount) : money]</text>
    </footer>
  </data>
  <pageFooter height="0.3">
    <text x="0" y="0" w="3" h="0.3">Page qty [SUM(d.Qty, Rows)]</text>
    <text x="2.5" y="0" w="2.5" h="0.3" align="center">Page [Page] of [TotalPages]</text>
  </pageFooter>
</report>
)";

// Fills row 0's Note, which the title memo prints in a 2.0 by 0.5 inch frame; the closing ENDMARK
// gives tests a word to search for at the very end of the text.
inline const char* memoText =
    "The quick brown fox jumps over the lazy dog again and again until the memo frame is full "
    "and the last words in this long note never show ENDMARK";

// A mono bitmap of 200 x 50 pixels at 100 dots per inch, as BMP bytes.
inline QByteArray bitmapBytes(int w = 200, int h = 50, int dpi = 100)
{
    // The mono image is filled with index 1, then every fourth column is set to index 0, so the
    // default 200 pixel width gets 50 one-pixel stripes (columns 0, 4, ..., 196).
    QImage img(w, h, QImage::Format_Mono);
    img.fill(1);
    for (int x = 0; x < w; x += 4)
        for (int y = 0; y < h; ++y)
            img.setPixel(x, y, 0);
    // Dots per inch become dots per meter: 100 / 0.0254 = 3937.007, rounded to 3937, so the
    // default image measures 2 by 0.5 inches.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // The buffer writes into bytes, so whatever save encodes as BMP is the array returned.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

inline hv::report::DataSet registerRows(int n = 120)
{
    hv::report::DataSet d(QStringLiteral("d"), {QStringLiteral("OrderNo"), QStringLiteral("Region"), QStringLiteral("Qty"),
                                                 QStringLiteral("Amount"), QStringLiteral("Rush"), QStringLiteral("Note"),
                                                 QStringLiteral("Logo")});
    const QByteArray logo = bitmapBytes();
    for (int i = 0; i < n; ++i) {
        // (i * 3) / n splits the rows into three even bands: with n = 120, rows 0 to 39 get "A",
        // rows 40 to 79 get "B" and rows 80 to 119 get "C", which gives the template's three
        // Region groups.
        const char region = static_cast<char>('A' + (i * 3) / std::max(1, n));
        // Row i holds OrderNo "ORD" plus i + 1 padded to four digits (row 0 is "ORD0001"), Qty i +
        // 1 (120 rows sum to 7260), Amount 1.25 per unit, and Rush on every third row starting
        // with the first.
        d.addRow(QVariantList{QStringLiteral("ORD%1").arg(i + 1, 4, 10, QLatin1Char('0')), QString(QLatin1Char(region)),
                              i + 1, (i + 1) * 1.25, i % 3 == 0, i == 0 ? QString::fromLatin1(memoText) : QString(),
                              i == 0 ? QVariant(logo) : QVariant()});
    }
    return d;
}

} // namespace hvtest
