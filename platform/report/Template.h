#pragma once
// The parsed form of a report template (see docs/report-format.md). Internal to the engine.
#include "Document.h"
#include "Expression.h"

#include <QMarginsF>
#include <QVariant>
#include <optional>

namespace hv::report::detail {

struct ObjectDef {
    enum class Kind { Text, Line, Rect, Picture, CheckBox };
    Kind kind = Kind::Text;
    int line = 0;                 // line in the template, for messages
    QRectF geom;                  // points, relative to the band (Line: x1,y1 -> x2,y2)
    std::shared_ptr<Expr> visible;

    // Text
    TextExpr text;
    FontSpec font;
    QColor color = Qt::black;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    bool shrink = false;
    bool stretch = false;         // grows downwards until its wrapped text fits (its band grows too)
    double padding = 1;

    // Frames, fills, pens
    QColor fill;
    unsigned frameSides = 0;
    QColor frameColor = Qt::black;
    double penWidth = 0.5;

    // Pictures and check boxes
    std::shared_ptr<Expr> value;  // picture bytes, or the check box state
    QImage fileImage;             // picture from a file beside the template
    enum class PictureMode { Native, Fit, Stretch } mode = PictureMode::Native;
    double dpi = 0;               // native resolution override (0: from the picture)
    TextExpr caption;             // text drawn centred under a picture (empty: none)
    double captionSize = 8;       // its font size, points
};

struct BandDef {
    enum class Kind { Overlay, PageHeader, Title, DataHeader, GroupHeader, Detail, GroupFooter, DataFooter, Summary, PageFooter };
    Kind kind = Kind::Detail;
    int line = 0;
    double height = 0;            // points
    std::vector<ObjectDef> objects;
    bool stretches = false;       // some object stretches: the band's height depends on its texts
    std::shared_ptr<Expr> visible;
    bool firstPage = true;        // page header: also on the first page
    bool repeat = false;          // data header: again on every page the data continues on
    bool newPage = false;         // group header: start every group but the first on a new page
};

struct GroupDef {
    std::shared_ptr<Expr> key;
    std::optional<BandDef> header;
    std::optional<BandDef> footer;
};

struct LabelDef {
    int columns = 1;
    int rows = 1;
    double width = 0, height = 0;      // cell size, points
    double pitchX = 0, pitchY = 0;     // distance between cell origins
    double left = 0, top = 0;          // first cell, from the paper's corner
    std::shared_ptr<Expr> skip;        // cells left empty on the first sheet
    bool down = false;                 // fill columns first
};

struct SectionDef {
    QString name;
    QString dataSet;
    int line = 0;
    std::optional<BandDef> header;
    std::optional<BandDef> footer;
    std::vector<GroupDef> groups;      // outermost first
    BandDef detail;
    std::optional<LabelDef> labels;
    bool printIfEmpty = false;
};

struct ParamDef {
    QString name;
    QVariant value;
};

struct TemplateDef {
    QString name;                      // file base name
    QString file;
    QString title;
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;                 // points
    DefaultZoom zoom;
    std::vector<ParamDef> params;
    std::optional<BandDef> overlay, pageHeader, title_, summary, pageFooter;
    std::vector<SectionDef> sections;
    bool readsFiles = false;           // draws pictures read from files
};

// Parses template XML; answers an error text (naming the file and line) on failure.
QString parseTemplate(const QByteArray& xml, const QString& fileName, const QString& baseFolder, TemplateDef& out);

} // namespace hv::report::detail
