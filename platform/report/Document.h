#pragma once
// A laid-out report: pages of drawing instructions in points (1/72 inch) from the paper's
// top-left corner. Rendering (PDF, printer, preview) only draws what is here.
#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <vector>

namespace hv::report {

struct FontSpec {
    QString family = QStringLiteral("Liberation Sans");
    double size = 9;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

// Frame sides of a text.
enum FrameSide : unsigned { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct DrawItem {
    enum class Kind { Text, Line, Rect, Image, CheckBox };
    Kind kind = Kind::Text;
    QRectF rect;              // Line: from rect.topLeft() to rect.bottomRight()

    // Text
    QString text;
    FontSpec font;
    QColor color = Qt::black;
    int align = Qt::AlignLeft | Qt::AlignVCenter;   // Qt::Alignment flags
    bool wrap = false;        // word-wrap; lines that do not fit in the height are left out
    bool shrink = false;      // shrink the font (down to 4 pt) until the text fits
    double padding = 1;       // points inside the frame

    // Frames, lines, rectangles, check boxes
    QColor fill;              // invalid: no fill
    unsigned frameSides = 0;  // text frames
    QColor frameColor = Qt::black;
    double penWidth = 0.5;    // points

    // Images: drawn into rect as laid out (the layout already applied size and alignment).
    QImage image;
    bool smooth = true;       // false: scaled without smoothing, every pixel a sharp block



    // Check boxes
    bool checked = false;
};

struct Page {
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<DrawItem> items;

    // The paper size in points, turned for landscape.
    QSizeF sizePoints() const;
};

// How the preview opens when the user asks for the report's own zoom.
struct DefaultZoom {
    enum class Mode { Percent, PageWidth, WholePage } mode = Mode::Percent;
    double percent = 100;
};

struct Document {
    QString title;
    DefaultZoom defaultZoom;
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
};

} // namespace hv::report
