/*
 * Turns the XML text of a report template into a TemplateDef that the layout code uses.
 * parseTemplate parses the XML and hands the root element to a Reader, which fills the TemplateDef
 * in two passes over the children of <report>. The first pass gathers the page, the default font
 * and the named styles. The second pass builds the parameters, the single bands and the data
 * sections, so a style or font written after the bands that use it still applies to them. The
 * first fault throws a ParseError carrying the element's line, and parseTemplate turns it into the
 * returned message, so parsing stops at the first fault.
 */
#include "Template.h"
#include "FileBytes.h"
#include "Report.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace hv::report::detail {

namespace {

// Thrown by the Reader on the first fault. It carries the source line of the offending element so
// parseTemplate can name it in the message.
class ParseError {
public:
    ParseError(int line, QString text) : line(line), text(std::move(text)) {}
    int line;
    QString text;
};

// Accepts true/yes/1 and false/no/0 in any case with surrounding blanks, so " YES " gives true.
// Returns false, leaving out untouched, for any other text, which callers turn into a ParseError.
bool parseBool(const QString& v, bool& out)
{
    const QString t = v.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("0")) {
        out = false;
        return true;
    }
    return false;
}

// Reads one template and holds the settings the elements share while it does: the length unit, the
// default font and the styles. A Reader is built per parse and is used once.
class Reader {
public:
    Reader(const QString& baseFolder) : baseFolder_(baseFolder) {}

    // Fills t from the <report> root. Because the first pass must finish before any band or object
    // is read, objects copy font_ and look up styles_ only after both are complete.
    void read(const QDomElement& root, TemplateDef& t)
    {
        def_ = &t;
        // The tag test is case-sensitive, as it is for every element name in the template.
        if (root.tagName() != QLatin1String("report"))
            throw ParseError(root.lineNumber(), QStringLiteral("the root element must be <report>"));
        // "version" is allowed, so a template may carry it, but nothing here reads it.
        checkAttributes(root, {"title", "units", "zoom", "version"});
        const QString units = root.attribute(QStringLiteral("units"), QStringLiteral("in")).trimmed().toLower();
        unit_ = unitFactor(units, root.lineNumber());
        t.title = root.attribute(QStringLiteral("title"));
        readZoom(root, t.zoom);
        // Default margins of 0.4 in (28.8 pt) on every side, used when the template has no <page>;
        // readPage overwrites them.
        t.margins = QMarginsF(0.4 * 72, 0.4 * 72, 0.4 * 72, 0.4 * 72);

        // First pass: page, default font and styles, which the bands use.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("page"))
                readPage(e, t);
            else if (tag == QLatin1String("font")) {
                checkAttributes(e, {"family", "size", "bold", "italic", "underline"});
                readFont(e, font_, false);
            } else if (tag == QLatin1String("style")) {
                // A <style> takes any attribute besides its name and is not checked here; its
                // attributes are only checked where an object uses them. A later style of the same
                // name replaces the earlier one whole.
                const QString name = e.attribute(QStringLiteral("name")).trimmed();
                if (name.isEmpty())
                    throw ParseError(e.lineNumber(), QStringLiteral("a <style> needs a name"));
                QHash<QString, QString> attrs;
                const QDomNamedNodeMap map = e.attributes();
                for (int i = 0; i < map.count(); ++i) {
                    const QDomAttr a = map.item(i).toAttr();
                    if (a.name() != QLatin1String("name"))
                        attrs.insert(a.name(), a.value());
                }
                styles_.insert(name, attrs);
            }
        }
        // Second pass. Elements handled in the first pass are skipped; any other tag not listed
        // below is an error.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("page") || tag == QLatin1String("font") || tag == QLatin1String("style"))
                continue;
            // Parameters keep document order. Duplicate names are not rejected here.
            if (tag == QLatin1String("parameter")) {
                checkAttributes(e, {"name", "value"});
                ParamDef p;
                p.name = e.attribute(QStringLiteral("name")).trimmed();
                if (p.name.isEmpty())
                    throw ParseError(e.lineNumber(), QStringLiteral("a <parameter> needs a name"));
                p.value = e.attribute(QStringLiteral("value"));
                bool ok = false;
                // A value that is a whole number becomes a number, so value="12" gives 12 while
                // "12.5" and "" stay text.
                const qlonglong n = p.value.toString().toLongLong(&ok);
                if (ok)
                    p.value = n;
                t.params.push_back(p);
            } else if (tag == QLatin1String("overlay"))
                single(t.overlay, e, BandDef::Kind::Overlay);
            else if (tag == QLatin1String("pageHeader"))
                single(t.pageHeader, e, BandDef::Kind::PageHeader);
            else if (tag == QLatin1String("title"))
                single(t.title_, e, BandDef::Kind::Title);
            else if (tag == QLatin1String("summary"))
                single(t.summary, e, BandDef::Kind::Summary);
            else if (tag == QLatin1String("pageFooter"))
                single(t.pageFooter, e, BandDef::Kind::PageFooter);
            else if (tag == QLatin1String("data"))
                t.sections.push_back(readSection(e, static_cast<int>(t.sections.size())));
            else
                throw ParseError(e.lineNumber(), QStringLiteral("unknown element <%1>").arg(tag));
        }
        // Section names must differ without regard to case: "Data1" and "DATA1" clash. The error
        // names the line of the later section. A default name such as "Data2" can clash with one
        // written out.
        QSet<QString> names;
        for (const auto& s : t.sections) {
            if (names.contains(s.name.toUpper()))
                throw ParseError(s.line, QStringLiteral("two data sections are named \"%1\"").arg(s.name));
            names.insert(s.name.toUpper());
        }
    }

private:
    // Points per unit: in 72, mm 72/25.4 (about 2.835), cm 72/2.54 (about 28.35), pt 1. So 3mm
    // becomes about 8.50 pt.
    double unitFactor(const QString& u, int line) const
    {
        if (u == QLatin1String("in"))
            return 72.0;
        if (u == QLatin1String("mm"))
            return 72.0 / 25.4;
        if (u == QLatin1String("cm"))
            return 72.0 / 2.54;
        if (u == QLatin1String("pt"))
            return 1.0;
        throw ParseError(line, QStringLiteral("unknown unit \"%1\" (in, mm, cm or pt)").arg(u));
    }

    // Names must match exactly, including case. Any attribute not listed is an error, and an empty
    // list rejects every attribute.
    static void checkAttributes(const QDomElement& e, std::initializer_list<const char*> allowed)
    {
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i) {
            const QString n = map.item(i).toAttr().name();
            bool ok = false;
            for (const char* a : allowed)
                if (n == QLatin1String(a))
                    ok = true;
            if (!ok)
                throw ParseError(e.lineNumber(), QStringLiteral("<%1> has no attribute \"%2\"").arg(e.tagName(), n));
        }
    }

    // An attribute of the element, else of its styles (the last named style first).
    QString attr(const QDomElement& e, const QString& name, bool* found = nullptr) const
    {
        // The element's own attribute wins over every style, even when its value is empty.
        if (e.hasAttribute(name)) {
            if (found)
                *found = true;
            return e.attribute(name);
        }
        // With style="base bold", "bold" is searched before "base", so the last named style wins.
        // Names not in styles_ are passed over here; readObject reports them afterwards.
        const QStringList st = e.attribute(QStringLiteral("style")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (auto it = st.rbegin(); it != st.rend(); ++it) {
            const auto s = styles_.constFind(*it);
            if (s != styles_.constEnd() && s->contains(name)) {
                if (found)
                    *found = true;
                return s->value(name);
            }
        }
        if (found)
            *found = false;
        return {};
    }

    // True when the element or one of its styles sets the attribute, whatever the value.
    bool has(const QDomElement& e, const QString& name) const
    {
        bool f = false;
        attr(e, name, &f);
        return f;
    }

    // A length in the template's unit, or with its own unit ("6pt", "3mm", "0.5in").
    double length(const QDomElement& e, const QString& name, double deflt, bool required = false) const
    {
        // A required length that is missing, on the element and in its styles, is an error. An
        // optional one returns deflt, which the caller already gives in points.
        bool found = false;
        const QString v = attr(e, name, &found).trimmed();
        if (!found) {
            if (required)
                throw ParseError(e.lineNumber(), QStringLiteral("<%1> needs \"%2\"").arg(e.tagName(), name));
            return deflt;
        }
        return parseLength(v, unit_, e, name);
    }

    // Like length, but a bare number counts as points whatever the template's unit. With
    // units="mm", pen="1" is 1 pt while pen="1mm" is about 2.835 pt.
    double points(const QDomElement& e, const QString& name, double deflt) const
    {
        bool found = false;
        const QString v = attr(e, name, &found).trimmed();
        return found ? parseLength(v, 1.0, e, name) : deflt;
    }

    // Returns points. A bare number is multiplied by unit: with units="cm", "2" gives about 56.7.
    // A trailing unit replaces it: "0.5in" gives 36 whatever the template unit.
    double parseLength(const QString& v, double unit, const QDomElement& e, const QString& name) const
    {
        QString num = v;
        double f = unit;
        // The suffix test is case-sensitive, so "3MM" keeps its letters and fails as a number
        // below.
        for (const char* u : {"in", "mm", "cm", "pt"}) {
            if (v.endsWith(QLatin1String(u))) {
                num = v.left(v.size() - 2).trimmed();
                f = unitFactor(QLatin1String(u), e.lineNumber());
                break;
            }
        }
        bool ok = false;
        const double d = num.toDouble(&ok);
        if (!ok)
            throw ParseError(e.lineNumber(), QStringLiteral("\"%1\" of <%2> is not a length: \"%3\"").arg(name, e.tagName(), v));
        return d * f;
    }

    // Found values go through parseBool; a missing attribute gives deflt, so a missing value and a
    // bad value are treated differently.
    bool boolean(const QDomElement& e, const QString& name, bool deflt) const
    {
        bool found = false;
        const QString v = attr(e, name, &found);
        if (!found)
            return deflt;
        bool b = false;
        if (!parseBool(v, b))
            throw ParseError(e.lineNumber(), QStringLiteral("\"%1\" of <%2> must be true or false").arg(name, e.tagName()));
        return b;
    }

    // Accepts what QColor accepts from a string (colour names, "#rrggbb" and the like).
    QColor color(const QDomElement& e, const QString& name, const QColor& deflt) const
    {
        bool found = false;
        const QString v = attr(e, name, &found).trimmed();
        if (!found)
            return deflt;
        // "none" in any case gives an invalid QColor, the same value used as the default fill,
        // meaning no colour is drawn.
        if (v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            return QColor();
        const QColor c(v);
        if (!c.isValid())
            throw ParseError(e.lineNumber(), QStringLiteral("unknown colour \"%1\"").arg(v));
        return c;
    }

    // Returns null when the attribute is absent, so callers that need one test for it. A parsed
    // expression is held once and shared by every copy of the definition.
    std::shared_ptr<Expr> expression(const QDomElement& e, const QString& name) const
    {
        bool found = false;
        const QString v = attr(e, name, &found);
        if (!found)
            return nullptr;
        QString err;
        auto ex = Expr::parse(v, &err);
        if (!ex)
            throw ParseError(e.lineNumber(), QStringLiteral("\"%1\": %2").arg(name, err));
        return std::shared_ptr<Expr>(std::move(ex));
    }

    // With viaStyles the object's styles may supply font settings. Without it, as for the root
    // <font>, only the element's own attributes count. Fields the element does not set keep the
    // value f already has.
    void readFont(const QDomElement& e, FontSpec& f, bool viaStyles) const
    {
        auto get = [&](const char* n, bool* found) {
            if (viaStyles)
                return attr(e, QLatin1String(n), found);
            *found = e.hasAttribute(QLatin1String(n));
            return e.attribute(QLatin1String(n));
        };
        bool found = false;
        QString v = get("family", &found);
        // An empty or blank family leaves the inherited family in place rather than clearing it.
        if (found && !v.trimmed().isEmpty())
            f.family = v.trimmed();
        v = get("size", &found);
        if (found) {
            bool ok = false;
            const double s = v.trimmed().toDouble(&ok);
            // Sizes must lie in (0, 200] points: "0", "-3" and "abc" are errors, "200" is
            // accepted.
            if (!ok || s <= 0 || s > 200)
                throw ParseError(e.lineNumber(), QStringLiteral("bad font size \"%1\"").arg(v));
            f.size = s;
        }
        for (const char* n : {"bold", "italic", "underline"}) {
            v = get(n, &found);
            if (!found)
                continue;
            bool b = false;
            if (!parseBool(v, b))
                throw ParseError(e.lineNumber(), QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(n)));
            if (!qstrcmp(n, "bold"))
                f.bold = b;
            else if (!qstrcmp(n, "italic"))
                f.italic = b;
            else
                f.underline = b;
        }
    }

    // The value is lower-cased first, so "PageWidth" and "WHOLEPAGE" are accepted. A missing zoom
    // counts as "100".
    void readZoom(const QDomElement& e, DefaultZoom& z) const
    {
        const QString v = e.attribute(QStringLiteral("zoom"), QStringLiteral("100")).trimmed().toLower();
        if (v == QLatin1String("pagewidth"))
            z.mode = DefaultZoom::Mode::PageWidth;
        else if (v == QLatin1String("wholepage"))
            z.mode = DefaultZoom::Mode::WholePage;
        else {
            // A percent sign anywhere is dropped, so "150%" and "150" both give 150. Values
            // outside 10 to 800 are refused.
            QString n = v;
            n.remove(QLatin1Char('%'));
            bool ok = false;
            const double p = n.toDouble(&ok);
            if (!ok || p < 10 || p > 800)
                throw ParseError(e.lineNumber(), QStringLiteral("zoom must be pageWidth, wholePage or a percentage from 10 to 800"));
            z.mode = DefaultZoom::Mode::Percent;
            z.percent = p;
        }
    }

    // A later <page> overwrites what an earlier one set. This also resets the margins, because
    // each side falls back to the defaults again.
    void readPage(const QDomElement& e, TemplateDef& t) const
    {
        checkAttributes(e, {"size", "width", "height", "orientation", "margin", "marginLeft", "marginTop",
                            "marginRight", "marginBottom"});
        const QString size = e.attribute(QStringLiteral("size"), QStringLiteral("letter")).trimmed().toLower();
        // Either width or height switches to a custom paper size, which then needs both and
        // ignores "size". Both are given in template units and converted to points.
        if (e.hasAttribute(QStringLiteral("width")) || e.hasAttribute(QStringLiteral("height"))) {
            const double w = length(e, QStringLiteral("width"), 0, true);
            const double h = length(e, QStringLiteral("height"), 0, true);
            if (w <= 0 || h <= 0)
                throw ParseError(e.lineNumber(), QStringLiteral("the paper size must be positive"));
            t.pageSize = QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch);
        } else if (size == QLatin1String("letter"))
            t.pageSize = QPageSize(QPageSize::Letter);
        else if (size == QLatin1String("legal"))
            t.pageSize = QPageSize(QPageSize::Legal);
        else if (size == QLatin1String("a4"))
            t.pageSize = QPageSize(QPageSize::A4);
        else
            throw ParseError(e.lineNumber(), QStringLiteral("unknown paper size \"%1\" (letter, legal, a4, or width and height)").arg(size));
        const QString o = e.attribute(QStringLiteral("orientation"), QStringLiteral("portrait")).trimmed().toLower();
        if (o == QLatin1String("portrait"))
            t.orientation = QPageLayout::Portrait;
        else if (o == QLatin1String("landscape"))
            t.orientation = QPageLayout::Landscape;
        else
            throw ParseError(e.lineNumber(), QStringLiteral("orientation must be portrait or landscape"));
        // Each side defaults to "margin", which defaults to 0.4 in. For example, margin="10mm"
        // marginTop="0.5in" gives left, right and bottom of about 28.35 pt and a top of 36 pt.
        const double m = length(e, QStringLiteral("margin"), 0.4 * 72);
        t.margins = QMarginsF(length(e, QStringLiteral("marginLeft"), m), length(e, QStringLiteral("marginTop"), m),
                              length(e, QStringLiteral("marginRight"), m), length(e, QStringLiteral("marginBottom"), m));
    }

    // Enforces one of each top-level band (overlay, page header, title, summary, page footer); a
    // second one is an error.
    void single(std::optional<BandDef>& slot, const QDomElement& e, BandDef::Kind kind)
    {
        if (slot)
            throw ParseError(e.lineNumber(), QStringLiteral("a report has one <%1>").arg(e.tagName()));
        slot = readBand(e, kind);
    }

    // Bands only read their own attributes. "style" is not allowed on any band, so attr never
    // reaches a style here.
    BandDef readBand(const QDomElement& e, BandDef::Kind kind)
    {
        BandDef b;
        b.kind = kind;
        b.line = e.lineNumber();
        // Each kind allows only its own options. firstPage, repeat and newPage are still read
        // below for every kind, but a band that may not carry them gets the defaults true, false
        // and false.
        switch (kind) {
        case BandDef::Kind::Overlay:
            checkAttributes(e, {});
            break;
        case BandDef::Kind::PageHeader:
            checkAttributes(e, {"height", "visible", "firstPage"});
            break;
        case BandDef::Kind::DataHeader:
            checkAttributes(e, {"height", "visible", "repeat"});
            break;
        case BandDef::Kind::GroupHeader:
            checkAttributes(e, {"height", "visible", "newPage"});
            break;
        default:
            checkAttributes(e, {"height", "visible"});
        }
        // Every band except the overlay must state its height. The overlay allows no attributes,
        // so its height stays as BandDef sets it.
        if (kind != BandDef::Kind::Overlay)
            b.height = length(e, QStringLiteral("height"), 0, true);
        if (b.height < 0)
            throw ParseError(e.lineNumber(), QStringLiteral("a band height cannot be negative"));
        b.visible = expression(e, QStringLiteral("visible"));
        // These are read for every kind, but checkAttributes has already refused the ones the kind
        // does not allow.
        b.firstPage = boolean(e, QStringLiteral("firstPage"), true);
        b.repeat = boolean(e, QStringLiteral("repeat"), false);
        b.newPage = boolean(e, QStringLiteral("newPage"), false);
        for (QDomElement o = e.firstChildElement(); !o.isNull(); o = o.nextSiblingElement()) {
            b.objects.push_back(readObject(o));
            if (b.objects.back().stretch) {
                // The overlay and the page footer have a fixed place on the page.
                if (kind == BandDef::Kind::Overlay || kind == BandDef::Kind::PageFooter)
                    throw ParseError(o.lineNumber(), QStringLiteral("a text in the <%1> cannot stretch").arg(e.tagName()));
                b.stretches = true;
            }
        }
        return b;
    }

    // index is the section's position among the <data> elements read so far, so an unnamed third
    // section is called "Data3".
    SectionDef readSection(const QDomElement& e, int index)
    {
        checkAttributes(e, {"name", "dataset", "printIfEmpty"});
        SectionDef s;
        s.line = e.lineNumber();
        // The name and dataset are trimmed, so dataset=" BOL " names the set "BOL".
        s.name = e.attribute(QStringLiteral("name"), QStringLiteral("Data%1").arg(index + 1)).trimmed();
        s.dataSet = e.attribute(QStringLiteral("dataset")).trimmed();
        if (s.dataSet.isEmpty())
            throw ParseError(e.lineNumber(), QStringLiteral("<data> needs a dataset"));
        s.printIfEmpty = boolean(e, QStringLiteral("printIfEmpty"), false);
        bool haveDetail = false;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            // Header, footer and detail may each appear once. Groups are kept in document order
            // and may repeat.
            if (tag == QLatin1String("header")) {
                if (s.header)
                    throw ParseError(c.lineNumber(), QStringLiteral("a data section has one <header>"));
                s.header = readBand(c, BandDef::Kind::DataHeader);
            } else if (tag == QLatin1String("footer")) {
                if (s.footer)
                    throw ParseError(c.lineNumber(), QStringLiteral("a data section has one <footer>"));
                s.footer = readBand(c, BandDef::Kind::DataFooter);
            } else if (tag == QLatin1String("detail")) {
                if (haveDetail)
                    throw ParseError(c.lineNumber(), QStringLiteral("a data section has one <detail>"));
                s.detail = readBand(c, BandDef::Kind::Detail);
                haveDetail = true;
            } else if (tag == QLatin1String("group")) {
                checkAttributes(c, {"expr"});
                GroupDef g;
                g.key = expression(c, QStringLiteral("expr"));
                if (!g.key)
                    throw ParseError(c.lineNumber(), QStringLiteral("<group> needs an expr"));
                // A group holds at most one <header> and one <footer> in either order. A second of
                // either, or any other child, gives the same error.
                for (QDomElement gb = c.firstChildElement(); !gb.isNull(); gb = gb.nextSiblingElement()) {
                    if (gb.tagName() == QLatin1String("header") && !g.header)
                        g.header = readBand(gb, BandDef::Kind::GroupHeader);
                    else if (gb.tagName() == QLatin1String("footer") && !g.footer)
                        g.footer = readBand(gb, BandDef::Kind::GroupFooter);
                    else
                        throw ParseError(gb.lineNumber(), QStringLiteral("a <group> holds one <header> and one <footer>"));
                }
                s.groups.push_back(std::move(g));
            } else if (tag == QLatin1String("labels")) {
                // Columns and rows must be integers of at least 1. Width and height are required
                // lengths of a cell.
                checkAttributes(c, {"columns", "rows", "width", "height", "pitchX", "pitchY", "left", "top", "skip", "order"});
                LabelDef l;
                bool ok1 = false, ok2 = false;
                l.columns = c.attribute(QStringLiteral("columns")).toInt(&ok1);
                l.rows = c.attribute(QStringLiteral("rows")).toInt(&ok2);
                if (!ok1 || !ok2 || l.columns < 1 || l.rows < 1)
                    throw ParseError(c.lineNumber(), QStringLiteral("<labels> needs columns and rows of at least 1"));
                l.width = length(c, QStringLiteral("width"), 0, true);
                l.height = length(c, QStringLiteral("height"), 0, true);
                // The pitches default to the cell size, so cells sit edge to edge. With
                // width="2in" and no pitchX, columns start 144 pt apart.
                l.pitchX = length(c, QStringLiteral("pitchX"), l.width);
                l.pitchY = length(c, QStringLiteral("pitchY"), l.height);
                l.left = length(c, QStringLiteral("left"), 0);
                l.top = length(c, QStringLiteral("top"), 0);
                l.skip = expression(c, QStringLiteral("skip"));
                const QString order = c.attribute(QStringLiteral("order"), QStringLiteral("across")).toLower();
                if (order != QLatin1String("across") && order != QLatin1String("down"))
                    throw ParseError(c.lineNumber(), QStringLiteral("order must be across or down"));
                l.down = order == QLatin1String("down");
                s.labels = l;
            } else
                throw ParseError(c.lineNumber(), QStringLiteral("unknown element <%1> in <data>").arg(tag));
        }
        if (!haveDetail)
            throw ParseError(e.lineNumber(), QStringLiteral("<data> needs a <detail>"));
        // A label section lays out its detail band in fixed cells, so it can have no header,
        // footer or group, and its texts cannot grow.
        if (s.labels && (s.header || s.footer || !s.groups.empty()))
            throw ParseError(e.lineNumber(), QStringLiteral("a label section has only a <detail> and <labels>"));
        if (s.labels && s.detail.stretches)
            throw ParseError(s.detail.line, QStringLiteral("a text on a label cannot stretch (the cells have a fixed size)"));
        return s;
    }

    // Turns "\n    Total: [Sum]\n  " into "Total: [Sum]". Inner blank lines are kept. The text of
    // child elements is included, because QDomElement::text joins all descendant text.
    static QString elementText(const QDomElement& e)
    {
        // Each line is trimmed; blank first and last lines are dropped.
        QStringList lines = e.text().split(QLatin1Char('\n'));
        for (QString& l : lines)
            l = l.trimmed();
        while (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.join(QLatin1Char('\n'));
    }

    // Reads x, y, w and h in template units. x and y default to 0.
    void readGeometry(const QDomElement& e, ObjectDef& o) const
    {
        const double x = length(e, QStringLiteral("x"), 0);
        const double y = length(e, QStringLiteral("y"), 0);
        double w = length(e, QStringLiteral("w"), 0, o.kind != ObjectDef::Kind::CheckBox);
        double h = length(e, QStringLiteral("h"), 0, o.kind != ObjectDef::Kind::CheckBox);
        // A checkbox needs no w or h. A missing or non-positive side takes "size", which defaults
        // to 0.12 in (8.64 pt): size="3mm" alone gives a square of about 8.50 pt.
        if (o.kind == ObjectDef::Kind::CheckBox) {
            const double size = length(e, QStringLiteral("size"), 0.12 * 72);
            if (w <= 0)
                w = size;
            if (h <= 0)
                h = size;
        }
        if (w < 0 || h < 0)
            throw ParseError(e.lineNumber(), QStringLiteral("<%1> has a negative size").arg(e.tagName()));
        o.geom = QRectF(x, y, w, h);
    }

    // The horizontal and vertical parts of deflt are kept separately, and each attribute replaces
    // only its own part. A text defaulting to left and middle with align="right" becomes right and
    // middle.
    int alignment(const QDomElement& e, int deflt) const
    {
        int h = deflt & Qt::AlignHorizontal_Mask;
        int v = deflt & Qt::AlignVertical_Mask;
        bool found = false;
        QString a = attr(e, QStringLiteral("align"), &found).trimmed().toLower();
        if (found) {
            if (a == QLatin1String("left"))
                h = Qt::AlignLeft;
            else if (a == QLatin1String("center") || a == QLatin1String("centre"))
                h = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                h = Qt::AlignRight;
            else
                throw ParseError(e.lineNumber(), QStringLiteral("align must be left, center or right"));
        }
        a = attr(e, QStringLiteral("valign"), &found).trimmed().toLower();
        if (found) {
            if (a == QLatin1String("top"))
                v = Qt::AlignTop;
            else if (a == QLatin1String("middle") || a == QLatin1String("center"))
                v = Qt::AlignVCenter;
            else if (a == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            else
                throw ParseError(e.lineNumber(), QStringLiteral("valign must be top, middle or bottom"));
        }
        return h | v;
    }

    // A missing frame, an empty one or "none" draws no frame, and "all" draws all four sides. The
    // test ignores case, and styles may supply the value.
    unsigned frameSides(const QDomElement& e) const
    {
        const QString f = attr(e, QStringLiteral("frame")).trimmed().toUpper();
        if (f.isEmpty() || f == QLatin1String("NONE"))
            return 0;
        if (f == QLatin1String("ALL"))
            return FrameAll;
        unsigned s = 0;
        // Any mix of L, T, R and B combines sides: "lb" gives left and bottom, and repeats do no
        // harm. A space or any other letter is an error.
        for (const QChar c : f) {
            switch (c.toLatin1()) {
            case 'L': s |= FrameLeft; break;
            case 'T': s |= FrameTop; break;
            case 'R': s |= FrameRight; break;
            case 'B': s |= FrameBottom; break;
            default:
                throw ParseError(e.lineNumber(), QStringLiteral("frame must be all, none or letters of LTRB"));
            }
        }
        return s;
    }

    // Reads one band object. Each kind checks its allowed attributes, then reads its geometry and
    // its own settings; "visible" and the style names are handled the same way for every kind at
    // the end.
    ObjectDef readObject(const QDomElement& e) const
    {
        ObjectDef o;
        o.line = e.lineNumber();
        const QString tag = e.tagName();
        // <text> and <memo> take the same attributes and differ only in their defaults.
        if (tag == QLatin1String("text") || tag == QLatin1String("memo")) {
            checkAttributes(e, {"x", "y", "w", "h", "style", "visible", "family", "size", "bold", "italic", "underline",
                                "color", "fill", "align", "valign", "wrap", "shrink", "stretch", "padding", "frame", "frameColor", "pen"});
            o.kind = ObjectDef::Kind::Text;
            // A memo defaults to wrapped text aligned top-left. A plain text defaults to one line,
            // left-aligned and vertically centred.
            const bool memo = tag == QLatin1String("memo");
            readGeometry(e, o);
            o.font = font_;
            readFont(e, o.font, true);
            o.color = color(e, QStringLiteral("color"), Qt::black);
            o.fill = color(e, QStringLiteral("fill"), QColor());
            o.align = alignment(e, memo ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignVCenter));
            o.wrap = boolean(e, QStringLiteral("wrap"), memo);
            o.shrink = boolean(e, QStringLiteral("shrink"), false);
            o.stretch = boolean(e, QStringLiteral("stretch"), false);
            // Only wrapped text can grow taller. Growing and shrinking exclude each other.
            if (o.stretch && !o.wrap)
                throw ParseError(e.lineNumber(), QStringLiteral("stretch needs wrapped text (a memo, or wrap=\"true\")"));
            if (o.stretch && o.shrink)
                throw ParseError(e.lineNumber(), QStringLiteral("a text cannot both stretch and shrink"));
            o.padding = points(e, QStringLiteral("padding"), 1.0);
            o.frameSides = frameSides(e);
            o.frameColor = color(e, QStringLiteral("frameColor"), Qt::black);
            o.penWidth = points(e, QStringLiteral("pen"), 0.5);
            // The content is the element's text, not an attribute. Its parse error is reported at
            // the element's line.
            const QString err = o.text.parse(elementText(e));
            if (!err.isEmpty())
                throw ParseError(e.lineNumber(), err);
        } else if (tag == QLatin1String("line")) {
            checkAttributes(e, {"x1", "y1", "x2", "y2", "style", "visible", "color", "pen"});
            o.kind = ObjectDef::Kind::Line;
            const double x1 = length(e, QStringLiteral("x1"), 0, true), y1 = length(e, QStringLiteral("y1"), 0, true);
            const double x2 = length(e, QStringLiteral("x2"), 0, true), y2 = length(e, QStringLiteral("y2"), 0, true);
            // The two end points make the rectangle as given, not normalized, so a line drawn from
            // right to left keeps a negative width and its direction.
            o.geom = QRectF(QPointF(x1, y1), QPointF(x2, y2));
            o.frameColor = color(e, QStringLiteral("color"), Qt::black);
            o.penWidth = points(e, QStringLiteral("pen"), 0.5);
        } else if (tag == QLatin1String("rect")) {
            checkAttributes(e, {"x", "y", "w", "h", "style", "visible", "color", "fill", "pen"});
            o.kind = ObjectDef::Kind::Rect;
            readGeometry(e, o);
            o.frameColor = color(e, QStringLiteral("color"), Qt::black);
            o.fill = color(e, QStringLiteral("fill"), QColor());
            o.penWidth = points(e, QStringLiteral("pen"), 0.5);
        } else if (tag == QLatin1String("picture")) {
            checkAttributes(e, {"x", "y", "w", "h", "style", "visible", "field", "file", "mode", "align", "valign", "dpi",
                                "caption", "captionSize"});
            o.kind = ObjectDef::Kind::Picture;
            readGeometry(e, o);
            o.value = expression(e, QStringLiteral("field"));
            const QString file = attr(e, QStringLiteral("file")).trimmed();
            // Exactly one of field and file must be given. The test fails both when both are
            // missing (true == true) and when both are present (false == false).
            if (!o.value == file.isEmpty())
                throw ParseError(e.lineNumber(), QStringLiteral("<picture> needs either a field or a file"));
            if (!file.isEmpty()) {
                // The file name is resolved against the template's folder; an absolute name stays
                // as it is.
                const QString path = QDir(baseFolder_).filePath(file);
                // Any picture file marks the template, so loadFile parses it again every time
                // instead of keeping it, since the picture may have changed.
                def_->readsFiles = true;
                // Read as a template is (never waiting on a FIFO or a device), then decoded.
                const auto bytes = ReadFileBytes(path, kPictureFileCap);
                if (!bytes)
                    throw ParseError(e.lineNumber(), QStringLiteral("cannot read the picture \"%1\": %2").arg(path, bytes.detail));
                if (!o.fileImage.loadFromData(bytes.value))
                    throw ParseError(e.lineNumber(), QStringLiteral("cannot read the picture \"%1\"").arg(path));
            }
            // The mode may come from a style. A missing mode means native.
            const QString mode = attr(e, QStringLiteral("mode")).trimmed().toLower();
            if (mode.isEmpty() || mode == QLatin1String("native"))
                o.mode = ObjectDef::PictureMode::Native;
            else if (mode == QLatin1String("fit"))
                o.mode = ObjectDef::PictureMode::Fit;
            else if (mode == QLatin1String("stretch"))
                o.mode = ObjectDef::PictureMode::Stretch;
            else
                throw ParseError(e.lineNumber(), QStringLiteral("mode must be native, fit or stretch"));
            o.align = alignment(e, Qt::AlignLeft | Qt::AlignTop);
            // dpi defaults to 0. Like padding, it is read with points(), so a bare number is taken
            // as it stands.
            o.dpi = points(e, QStringLiteral("dpi"), 0);
            if (const QString err = o.caption.parse(attr(e, QStringLiteral("caption"))); !err.isEmpty())
                throw ParseError(e.lineNumber(), err);
            // The caption size must lie in (0, 200] points and defaults to 8.
            o.captionSize = points(e, QStringLiteral("captionSize"), 8);
            if (!(o.captionSize > 0 && o.captionSize <= 200))
                throw ParseError(e.lineNumber(), QStringLiteral("bad caption size"));
        } else if (tag == QLatin1String("checkbox")) {
            checkAttributes(e, {"x", "y", "w", "h", "size", "style", "visible", "checked", "color", "pen", "fill"});
            o.kind = ObjectDef::Kind::CheckBox;
            readGeometry(e, o);
            o.value = expression(e, QStringLiteral("checked"));
            if (!o.value)
                throw ParseError(e.lineNumber(), QStringLiteral("<checkbox> needs \"checked\""));
            o.frameColor = color(e, QStringLiteral("color"), Qt::black);
            o.fill = color(e, QStringLiteral("fill"), QColor());
            o.penWidth = points(e, QStringLiteral("pen"), 0.75);
        } else
            throw ParseError(e.lineNumber(), QStringLiteral("unknown object <%1>").arg(tag));
        // Read for every kind of object; null when absent.
        o.visible = expression(e, QStringLiteral("visible"));
        // Every name in the element's style list must be a defined style, even though attr passes
        // over unknown ones quietly.
        if (has(e, QStringLiteral("style"))) {
            for (const QString& st : e.attribute(QStringLiteral("style")).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (!styles_.contains(st))
                    throw ParseError(e.lineNumber(), QStringLiteral("unknown style \"%1\"").arg(st));
        }
        return o;
    }

    // The folder that picture file names are resolved against.
    QString baseFolder_;
    // The definition being filled, kept so readObject can mark readsFiles. It is set by read
    // before any object is read.
    TemplateDef* def_ = nullptr;
    // Points per template unit, 72 (inches) until the root's "units" sets it.
    double unit_ = 72.0;
    // The template's default font: each <font> element changes the fields it names, and every text
    // object starts from a copy.
    FontSpec font_;
    // Style name to its attributes (all but "name"). Names are case-sensitive.
    QHash<QString, QHash<QString, QString>> styles_;
};

} // namespace

// Returns an empty string on success, otherwise a message naming fileName and, for a template
// fault, the line.
QString parseTemplate(const QByteArray& xml, const QString& fileName, const QString& baseFolder, TemplateDef& out)
{
    QDomDocument doc;
    QString msg;
    int line = 0, column = 0;
    // out is reset first, so after any failure it holds only the file and the name, and nothing of
    // a template parsed earlier.
    out = TemplateDef();
    out.file = fileName;
    // The name is the file name without its folder and last suffix: ".../BOLBoth.fr3" gives
    // "BOLBoth".
    out.name = QFileInfo(fileName).completeBaseName();
    // Malformed XML is reported with the parser's line and column, before any template rule is
    // checked.
    if (!doc.setContent(xml, &msg, &line, &column))
        return QStringLiteral("The report template \"%1\" is not valid XML (line %2, column %3: %4).")
            .arg(fileName).arg(line).arg(column).arg(msg);
    try {
        // A fresh Reader per call, so units, fonts and styles never carry over from another
        // template.
        Reader(baseFolder).read(doc.documentElement(), out);
    } catch (const ParseError& e) {
        return QStringLiteral("The report template \"%1\" has an error at line %2: %3.").arg(fileName).arg(e.line).arg(e.text);
    }
    return {};
}

} // namespace hv::report::detail
