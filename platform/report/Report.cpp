/*
 * Turns a parsed report template, named data sets and parameters into a laid-out Document of pages
 * holding positioned draw items. Report keeps the loaded template, the data sets, the parameters,
 * a title and a run date. prepare() builds a Layouter over them, binds every expression once with
 * bindAll(), then calls run(), which flows bands down the pages. Binding resolves names to indices
 * and creates one accumulator per SUM or COUNT, and evaluation reads the current row, page and
 * accumulators back through the same Layouter. When the template uses TotalPages, run() is
 * repeated with the last page count until the count holds or the passes run out.
 */
#include "Report.h"

#include "FileBytes.h"
#include "Render.h"
#include "Template.h"

#include <QFont>
#include <QFontMetricsF>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>

namespace hv::report {

using namespace detail;

// A landscape page swaps the width and the height of the paper size, so a portrait size of 595 by
// 842 points comes back as 842 by 595.
QSizeF Page::sizePoints() const
{
    const QSizeF s = pageSize.size(QPageSize::Point);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

// A slash is added only when the folder is not empty and does not already end in one, so "rep" and
// "Invoice" give "rep/Invoice.fr3", and an empty folder gives "Invoice.fr3".
QString templateFile(const QString& reportFolder, const QString& reportLink)
{
    QString f = reportFolder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + reportLink + QStringLiteral(".fr3");
}

namespace {

// Ids handed out by bindVariable: the built-ins take 0 to 4 in the order of its name table, which
// this order must match, and parameter k takes 100 + k.
enum Var { VarPage, VarTotalPages, VarLine, VarDate, VarTime, VarParamBase = 100 };

// One running SUM or COUNT, created by bindAggregate for each aggregate in the template. Its scope
// decides when it restarts: Group when a group of its level or an outer one opens, Section when
// its section starts, Page on each new page, and Report only at the start of run().
struct Accum {
    enum class Scope { Group, Section, Page, Report } scope = Scope::Section;
    int section = 0;
    int level = 0;
    AggregateKind kind = AggregateKind::Sum;
    const Expr* arg = nullptr;
    // Set once any value has gone into sumDec; from then on value() answers a decimal that
    // includes the whole-number part.
    bool decimal = false;
    qint64 sumInt = 0;
    hv::Money sumDec;
    qint64 count = 0;

    void reset()
    {
        decimal = false;
        sumInt = 0;
        sumDec = hv::Money();
        count = 0;
    }
    // COUNT answers the number of rows counted, whatever its argument. A sum answers sumInt alone
    // until a decimal appears; sumInt 5 with sumDec 2.50 answers 7.50.
    Value value() const
    {
        if (kind == AggregateKind::Count)
            return Value(count);
        return decimal ? Value(sumDec + hv::Money::fromWhole(sumInt)) : Value(sumInt);
    }
};

// As Binder it resolves fields, variables and aggregates to indices while bindAll() runs. As
// EvalContext it answers their values from the current row, page and accumulators while run() lays
// out. bindAll() must succeed before run(), and run() may be called again with a new page total.
class Layouter final : public EvalContext, public Binder {
public:
    // Template parameters are set first, so a caller's parameter with the same name, compared
    // case-insensitively, replaces the template's value.
    Layouter(TemplateDef& def, const std::vector<DataSet>& dataSets, const QVariantMap& params, const QDateTime& runDate)
        : def_(def), dataSets_(dataSets), runDate_(runDate)
    {
        for (const ParamDef& p : def.params)
            setParam(p.name, p.value);
        for (auto it = params.begin(); it != params.end(); ++it)
            setParam(it.key(), it.value());
    }

    // --- binding -------------------------------------------------------------------------

    QString bindAll()
    {
        // Every section's data set is resolved before any band is bound, so a missing data set is
        // reported before expression errors.
        sectionDataSet_.clear();
        for (const SectionDef& s : def_.sections) {
            int ds = findDataSet(s.dataSet);
            if (ds < 0)
                return QStringLiteral("The report \"%1\" needs the data set \"%2\" (line %3).").arg(def_.name, s.dataSet).arg(s.line);
            sectionDataSet_.push_back(ds);
        }
        // Each binding creates new accumulator slots, so the list starts empty on every bindAll().
        accums_.clear();
        QString err;
        // Only the first error is kept. Once one is set, the remaining bands are skipped.
        auto bandCtx = [&](std::optional<BandDef>& b, int section, int level) {
            if (err.isEmpty() && b)
                err = bindBand(*b, section, level);
        };
        // Page-level bands are bound with no section, so a SUM or COUNT in them uses the section
        // it names, else the first section.
        for (auto* b : {&def_.overlay, &def_.pageHeader, &def_.title_, &def_.summary, &def_.pageFooter})
            bandCtx(*b, -1, -1);
        for (int s = 0; s < static_cast<int>(def_.sections.size()) && err.isEmpty(); ++s) {
            SectionDef& sec = def_.sections[static_cast<size_t>(s)];
            bandCtx(sec.header, s, -1);
            for (int l = 0; l < static_cast<int>(sec.groups.size()) && err.isEmpty(); ++l) {
                GroupDef& g = sec.groups[static_cast<size_t>(l)];
                // Group keys are bound as group-header expressions, so bindAggregate refuses SUM
                // or COUNT inside a key.
                band_ = BandDef::Kind::GroupHeader;
                section_ = s;
                level_ = l;
                if (const QString e = g.key->bind(*this); !e.isEmpty())
                    err = located(e, sec.line);
                bandCtx(g.header, s, l);
                bandCtx(g.footer, s, l);
            }
            if (!err.isEmpty())
                break;
            if (err.isEmpty())
                err = bindBand(sec.detail, s, -1);
            bandCtx(sec.footer, s, -1);
            // The label skip expression is bound as a data header, where aggregates are refused.
            if (err.isEmpty() && sec.labels && sec.labels->skip) {
                band_ = BandDef::Kind::DataHeader;
                section_ = s;
                if (const QString e = sec.labels->skip->bind(*this); !e.isEmpty())
                    err = located(e, sec.line);
            }
        }
        // Accumulator indices are grouped by the section whose rows feed them, so accumulate() and
        // resetAccums() visit only that section's slots.
        sectionAccums_.assign(def_.sections.size(), {});
        for (int i = 0; i < static_cast<int>(accums_.size()); ++i)
            sectionAccums_[static_cast<size_t>(accums_[static_cast<size_t>(i)].section)].push_back(i);
        return err;
    }

    // The data set and the column are both looked up by name. The first miss answers an error text
    // and leaves the later indices unset.
    QString bindField(const QString& dataSet, const QString& column, int& ds, int& col) override
    {
        ds = findDataSet(dataSet);
        if (ds < 0)
            return QStringLiteral("unknown data set \"%1\" in the field \"%1.%2\"").arg(dataSet, column);
        col = dataSets_[static_cast<size_t>(ds)].columnIndex(column);
        if (col < 0)
            return QStringLiteral("unknown field \"%1.%2\"").arg(dataSet, column);
        return {};
    }

    // Built-in names are matched case-insensitively before parameters, so a parameter called
    // "Page" can never be reached. Binding TotalPages makes prepare() lay the report out again.
    QString bindVariable(const QString& name, int& id) override
    {
        static const char* builtins[] = {"Page", "TotalPages", "Line", "Date", "Time"};
        for (int i = 0; i < 5; ++i) {
            if (name.compare(QLatin1String(builtins[i]), Qt::CaseInsensitive) == 0) {
                id = i;
                if (i == VarTotalPages)
                    usesTotalPages_ = true;
                return {};
            }
        }
        const int p = paramIndex_.value(name.toUpper(), -1);
        if (p >= 0) {
            id = VarParamBase + p;
            return {};
        }
        return QStringLiteral("unknown name \"%1\" (not a variable or parameter; a field is written data set.field)").arg(name);
    }

    // Chooses the section whose rows feed the aggregate and how long it runs. A SUM in a level-1
    // group footer of its own section gets Group scope at level 1 and restarts whenever a group at
    // level 0 or 1 changes. A page footer bound with no section gets Page scope. A summary, or a
    // band summing another section, gets Report scope.
    QString bindAggregate(AggregateKind kind, const QString& section, const Expr* argument, int& slot) override
    {
        using K = BandDef::Kind;
        const char* fn = kind == AggregateKind::Sum ? "SUM" : "COUNT";
        if (band_ != K::Detail && band_ != K::GroupFooter && band_ != K::DataFooter && band_ != K::Summary
            && band_ != K::PageFooter)
            return QStringLiteral("%1 may only stand in a detail, footer or summary band").arg(QLatin1String(fn));
        int target = -1;
        if (!section.isEmpty()) {
            for (int s = 0; s < static_cast<int>(def_.sections.size()); ++s)
                if (def_.sections[static_cast<size_t>(s)].name.compare(section, Qt::CaseInsensitive) == 0)
                    target = s;
            if (target < 0)
                return QStringLiteral("%1 names the data section \"%2\", which the report does not have").arg(QLatin1String(fn), section);
        } else if (section_ >= 0)
            target = section_;
        else if (!def_.sections.empty())
            target = 0;
        else
            return QStringLiteral("%1 needs a data section").arg(QLatin1String(fn));
        Accum a;
        a.kind = kind;
        a.arg = argument;
        a.section = target;
        if (target == section_ && band_ == K::GroupFooter) {
            a.scope = Accum::Scope::Group;
            a.level = level_;
        } else if (target == section_)
            a.scope = Accum::Scope::Section;
        else if (band_ == K::PageFooter)
            a.scope = Accum::Scope::Page;
        else
            a.scope = Accum::Scope::Report;
        slot = static_cast<int>(accums_.size());
        accums_.push_back(a);
        return {};
    }

    // --- evaluation ----------------------------------------------------------------------

    Value field(int ds, int col) const override
    {
        // Reads the row last set for that data set. Data sets not in the running section stay on
        // the row they last had, which run() sets to 0.
        const int row = currentRow_[static_cast<size_t>(ds)];
        return Value::fromVariant(dataSets_[static_cast<size_t>(ds)].value(row, col));
    }

    Value variable(int id) const override
    {
        switch (id) {
        case VarPage: return Value(static_cast<qint64>(pageNo_));
        // On the first pass run(0) has no total yet, so TotalPages shows the current page number.
        case VarTotalPages: return Value(static_cast<qint64>(totalPages_ > 0 ? totalPages_ : pageNo_));
        case VarLine: return Value(static_cast<qint64>(lineNo_));
        // Date is the run date at midnight; Time is the full run timestamp.
        case VarDate: return Value(QDateTime(runDate_.date(), QTime(0, 0)));
        case VarTime: return Value(runDate_);
        default: return Value::fromVariant(paramValues_.value(id - VarParamBase));
        }
    }

    Value aggregate(int slot) const override { return accums_[static_cast<size_t>(slot)].value(); }

    bool usesTotalPages() const { return usesTotalPages_; }

    // --- layout --------------------------------------------------------------------------

    Document run(int totalPages)
    {
        // Every piece of layout state is reset here, so run() can be called again on the same
        // bound Layouter.
        totalPages_ = totalPages;
        doc_ = Document();
        doc_.defaultZoom = def_.zoom;
        pageNo_ = 0;
        lineNo_ = 0;
        currentRow_.assign(dataSets_.size(), 0);
        for (Accum& a : accums_)
            a.reset();
        repeatHeader_ = nullptr;
        const QSizeF paper = paperSize();
        paperHeight_ = paper.height();

        // The first page is opened before any section, so the title, headers and footer appear
        // even with no sections or no rows.
        startPage();
        for (int s = 0; s < static_cast<int>(def_.sections.size()); ++s)
            runSection(s);
        // The summary flows after the last section, and finishPage() then draws the page footer on
        // the last page.
        if (def_.summary)
            emitBand(*def_.summary);
        finishPage();
        return std::move(doc_);
    }

private:
    // Keys are upper-cased so lookups ignore case. A name already known keeps its index and only
    // takes the new value, so bound ids stay valid.
    void setParam(const QString& name, const QVariant& v)
    {
        const QString key = name.toUpper();
        auto it = paramIndex_.constFind(key);
        if (it != paramIndex_.constEnd()) {
            paramValues_[*it] = v;
            return;
        }
        paramIndex_.insert(key, static_cast<int>(paramValues_.size()));
        paramValues_.append(v);
    }

    // Answers the first data set whose name matches case-insensitively, else -1.
    int findDataSet(const QString& name) const
    {
        for (int i = 0; i < static_cast<int>(dataSets_.size()); ++i)
            if (dataSets_[static_cast<size_t>(i)].name().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QString located(const QString& err, int line) const
    {
        return QStringLiteral("The report \"%1\" has an error at line %2: %3.").arg(def_.name).arg(line).arg(err);
    }

    // Sets the binding context that bindAggregate reads, then binds the band's visibility and each
    // object's visibility, text, value and caption. The first error is answered with the line of
    // the band or object that caused it.
    QString bindBand(BandDef& b, int section, int level)
    {
        band_ = b.kind;
        section_ = section;
        level_ = level;
        if (b.visible) {
            if (const QString e = b.visible->bind(*this); !e.isEmpty())
                return located(e, b.line);
        }
        for (ObjectDef& o : b.objects) {
            QString e;
            if (o.visible)
                e = o.visible->bind(*this);
            if (e.isEmpty() && o.kind == ObjectDef::Kind::Text)
                e = o.text.bind(*this);
            if (e.isEmpty() && o.value)
                e = o.value->bind(*this);
            if (e.isEmpty() && o.kind == ObjectDef::Kind::Picture)
                e = o.caption.bind(*this);
            if (!e.isEmpty())
                return located(e, o.line);
        }
        return {};
    }

    QSizeF paperSize() const
    {
        Page p;
        p.pageSize = def_.pageSize;
        p.orientation = def_.orientation;
        return p.sizePoints();
    }

    // A band without a visibility expression is always shown.
    bool bandVisible(const BandDef& b) const { return !b.visible || b.visible->eval(*this).truthy(); }

    // Page-scope accumulators restart before anything is drawn on the new page. bottom_ keeps room
    // for the page footer. The overlay is drawn at the top-left margin without moving the flow.
    void startPage()
    {
        Page p;
        p.pageSize = def_.pageSize;
        p.orientation = def_.orientation;
        doc_.pages.push_back(std::move(p));
        ++pageNo_;
        for (Accum& a : accums_)
            if (a.scope == Accum::Scope::Page)
                a.reset();
        y_ = def_.margins.top();
        bottom_ = paperHeight_ - def_.margins.bottom() - (def_.pageFooter ? def_.pageFooter->height : 0.0);
        if (def_.overlay)
            drawBand(*def_.overlay, QPointF(def_.margins.left(), def_.margins.top()));
        // The report title opens the first page, above the page header.
        if (pageNo_ == 1 && def_.title_ && bandVisible(*def_.title_))
            placeBand(*def_.title_);
        // The page header skips the first page unless its firstPage flag is set.
        if (def_.pageHeader && (pageNo_ > 1 || def_.pageHeader->firstPage) && bandVisible(*def_.pageHeader))
            placeBand(*def_.pageHeader);
        // bodyTop_ marks where the body starts below the title and headers. A repeated section
        // header is put above it too, so emitBand does not count it as body when deciding whether
        // a page is still empty.
        bodyTop_ = y_;
        if (repeatHeader_ && bandVisible(*repeatHeader_)) {
            placeBand(*repeatHeader_);
            bodyTop_ = y_;
        }
    }

    // The footer is drawn at a fixed place just above the bottom margin, not in the flow.
    void finishPage()
    {
        if (def_.pageFooter && bandVisible(*def_.pageFooter))
            drawBand(*def_.pageFooter,
                     QPointF(def_.margins.left(), paperHeight_ - def_.margins.bottom() - def_.pageFooter->height));
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // Places a band in the flow: on a new page when it does not fit (unless the page holds no
    // body yet, so that an over-tall band cannot loop). `beforeDraw` runs once the page is known.
    void emitBand(const BandDef& b, const std::function<void()>& beforeDraw = {}, double keepWith = 0)
    {
        // With bottom_ at 800 and the flow at 770, a 15-point header kept with a 20-point detail
        // needs 805, so it starts a new page. A page still empty of body keeps any band; the 0.01
        // absorbs rounding.
        if (!bandVisible(b))
            return;
        // A stretching band is measured as it would stand at the top of a page's body.
        const double height = b.stretches ? fitBand(b, bottom_ - bodyTop_).height : b.height;
        if (y_ + height + keepWith > bottom_ + 0.01 && y_ > bodyTop_ + 0.01)
            newPage();
        // beforeDraw runs after any page break, so a detail row is counted in the Page-scope sums
        // of the page it lands on.
        if (beforeDraw)
            beforeDraw();
        placeBand(b);
    }

    // Draws a band at the flow's position and moves the flow below it.
    void placeBand(const BandDef& b)
    {
        // A stretching band is measured again with the room actually left below the flow, which
        // may be less than the room used to decide the page break.
        const QPointF origin(def_.margins.left(), y_);
        if (!b.stretches) {
            drawBand(b, origin);
            y_ += b.height;
            return;
        }
        const BandFit fit = fitBand(b, bottom_ - y_);
        drawBand(b, origin, &fit);
        y_ += fit.height;
    }

    // How a band with stretching texts stands: each stretching text grows downwards until its
    // wrapped text fits; what starts at or below a stretching text's bottom moves down by that
    // text's growth; the band grows by the most any object's bottom moved. No text grows by more
    // than the band may (`room`, the space left to the page's body bottom, less the band's own
    // height), so the lines that would run past the page are left out.
    struct BandFit {
        double height = 0;
        std::vector<double> grow;    // per object: extra height
        std::vector<double> shift;   // per object: moved down by
    };
    // A band 30 high with a text 20 high at the top whose wrap needs 35 gives that text a growth
    // of 15. An object starting at 20 or lower moves down 15, and the band becomes 45. With a room
    // of 40 the growth is capped at 10.
    BandFit fitBand(const BandDef& b, double room) const
    {
        BandFit f;
        f.height = b.height;
        const size_t n = b.objects.size();
        f.grow.assign(n, 0.0);
        f.shift.assign(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const ObjectDef& o = b.objects[i];
            if (!o.stretch || (o.visible && !o.visible->eval(*this).truthy()))
                continue;
            const double need = wrappedTextHeight(o.text.eval(*this), o.font, o.geom.width(), o.padding);
            // The growth is never negative, and it is zero when the room does not exceed the
            // band's own height.
            f.grow[i] = std::clamp(need - o.geom.height(), 0.0, std::max(0.0, room - b.height));
        }
        double moved = 0;
        for (size_t j = 0; j < n; ++j) {
            const QRectF& g = b.objects[j].geom;
            // A line's geometry may have a negative height, so its top is the smaller edge.
            const double top = std::min(g.top(), g.bottom());   // a line may run upwards
            for (size_t i = 0; i < n; ++i)
                if (f.grow[i] > 0 && i != j && top >= b.objects[i].geom.bottom() - 0.01)
                    f.shift[j] = std::max(f.shift[j], f.grow[i]);
            moved = std::max(moved, f.shift[j] + f.grow[j]);
        }
        f.height = b.height + moved;
        return f;
    }

    // Every slot of the section counts the row, including sums. Null values add nothing to a sum,
    // integers and booleans go into sumInt, and other values are added only when they convert to a
    // decimal.
    void accumulate(int section)
    {
        for (int i : sectionAccums_[static_cast<size_t>(section)]) {
            Accum& a = accums_[static_cast<size_t>(i)];
            ++a.count;
            if (a.kind != AggregateKind::Sum || !a.arg)
                continue;
            const Value v = a.arg->eval(*this);
            if (v.isNull())
                continue;
            if (v.type() == Value::Type::Int || v.type() == Value::Type::Bool) {
                qint64 n = 0;
                v.toInt(n);
                if (__builtin_add_overflow(a.sumInt, n, &a.sumInt)) {
                    a.decimal = true;
                    a.sumDec += hv::Money::fromWhole(n);
                }
            } else if (const auto d = v.toDecimal()) {
                a.decimal = true;
                a.sumDec += *d;
            }
        }
    }

    // For Group scope only the slots at minLevel or deeper restart, so closing an inner group
    // leaves the totals of outer groups running.
    void resetAccums(int section, Accum::Scope scope, int minLevel = 0)
    {
        for (int i : sectionAccums_[static_cast<size_t>(section)]) {
            Accum& a = accums_[static_cast<size_t>(i)];
            if (a.scope == scope && (scope != Accum::Scope::Group || a.level >= minLevel))
                a.reset();
        }
    }

    // A section with no rows is left out entirely unless printIfEmpty is set. Its Section-scope
    // sums and the line number restart for every section.
    void runSection(int s)
    {
        const SectionDef& sec = def_.sections[static_cast<size_t>(s)];
        const int ds = sectionDataSet_[static_cast<size_t>(s)];
        const int n = dataSets_[static_cast<size_t>(ds)].rowCount();
        if (n == 0 && !sec.printIfEmpty)
            return;
        resetAccums(s, Accum::Scope::Section);
        lineNo_ = 0;
        currentRow_[static_cast<size_t>(ds)] = 0;
        if (sec.labels) {
            runLabels(s, sec, ds, n);
            return;
        }
        if (sec.header) {
            // The section header is kept with one detail row only when rows follow. A repeating
            // header is remembered so startPage() draws it again on later pages.
            emitBand(*sec.header, {}, n > 0 ? sec.detail.height : 0.0);
            if (sec.header->repeat)
                repeatHeader_ = &*sec.header;
        }
        const int groups = static_cast<int>(sec.groups.size());
        std::vector<Value> keys(static_cast<size_t>(groups)), prev(static_cast<size_t>(groups));
        for (int i = 0; i < n; ++i) {
            currentRow_[static_cast<size_t>(ds)] = i;
            for (int l = 0; l < groups; ++l)
                keys[static_cast<size_t>(l)] = sec.groups[static_cast<size_t>(l)].key->eval(*this);
            // change becomes the outermost level whose key differs from the previous row, or the
            // number of groups when none differs. On the first row it stays 0, so every group
            // opens.
            int change = 0;
            if (i > 0) {
                change = groups;
                for (int l = 0; l < groups; ++l)
                    if (!keys[static_cast<size_t>(l)].sameAs(prev[static_cast<size_t>(l)])) {
                        change = l;
                        break;
                    }
                if (change < groups) {
                    // Closing footers are drawn innermost first while the previous row is current,
                    // so their fields show the last row of the closed group.
                    currentRow_[static_cast<size_t>(ds)] = i - 1;
                    for (int l = groups - 1; l >= change; --l)
                        if (sec.groups[static_cast<size_t>(l)].footer)
                            emitBand(*sec.groups[static_cast<size_t>(l)].footer);
                    currentRow_[static_cast<size_t>(ds)] = i;
                }
            }
            // Groups from the changed level inward open outermost first, each restarting its group
            // sums before its header is drawn.
            for (int l = change; l < groups; ++l) {
                resetAccums(s, Accum::Scope::Group, l);
                const auto& h = sec.groups[static_cast<size_t>(l)].header;
                if (!h)
                    continue;
                // Only the outermost opening group may force a page break, never on the first row
                // and never on a page with no body yet.
                if (h->newPage && i > 0 && l == change && y_ > bodyTop_ + 0.01 && bandVisible(*h))
                    newPage();
                // A group header stays with the first row of its group.
                emitBand(*h, {}, sec.detail.height);
            }
            // Line numbers count rows from 1 within the section.
            lineNo_ = i + 1;
            emitBand(sec.detail, [&] { accumulate(s); });
            // After the swap prev holds this row's keys, and keys is overwritten on the next row.
            prev.swap(keys);
        }
        // After the last row every group is closed, innermost first, on the last row.
        if (n > 0) {
            currentRow_[static_cast<size_t>(ds)] = n - 1;
            for (int l = groups - 1; l >= 0; --l)
                if (sec.groups[static_cast<size_t>(l)].footer)
                    emitBand(*sec.groups[static_cast<size_t>(l)].footer);
        }
        // The repeated header stops before the section footer, so pages the footer starts do not
        // repeat it.
        repeatHeader_ = nullptr;
        if (sec.footer)
            emitBand(*sec.footer);
    }

    // Lays labels on a grid of columns by rows per page, starting on a fresh page. A skip of 14 on
    // a 3-by-4 sheet starts at cell 2. A hidden row still uses its cell.
    void runLabels(int s, const SectionDef& sec, int ds, int n)
    {
        const LabelDef& L = *sec.labels;
        const int perPage = L.columns * L.rows;
        if (y_ > bodyTop_ + 0.01)
            newPage();
        qint64 skip = 0;
        if (L.skip) {
            const Value v = L.skip->eval(*this);
            if (!v.toInt(skip) || skip < 0)
                skip = 0;
        }
        int cell = static_cast<int>(skip % perPage);   // whole skipped sheets are not printed
        for (int i = 0; i < n; ++i) {
            currentRow_[static_cast<size_t>(ds)] = i;
            lineNo_ = i + 1;
            if (cell >= perPage) {
                newPage();
                cell = 0;
            }
            // Filling down, cell 5 with 4 rows is column 1, row 1. Filling across with 3 columns
            // it is column 2, row 1.
            const int col = L.down ? cell / L.rows : cell % L.columns;
            const int row = L.down ? cell % L.rows : cell / L.columns;
            if (bandVisible(sec.detail)) {
                accumulate(s);
                drawBand(sec.detail, QPointF(L.left + col * L.pitchX, L.top + row * L.pitchY));
            }
            ++cell;
        }
        // Labels do not move the flow, so the flow is pushed to the bottom and the next band
        // starts a new page.
        y_ = bottom_;   // whatever follows starts on a new page
    }

    // --- objects ---------------------------------------------------------------------------

    QImage imageFor(const QByteArray& bytes)
    {
        // No bytes give a null image, which drawBand leaves out.
        if (bytes.isEmpty())
            return {};
        // Decoded pictures are cached by their bytes, so a picture repeated on many rows is
        // decoded once for this Layouter, across runs as well.
        auto it = images_.constFind(bytes);
        if (it != images_.constEnd())
            return *it;
        QImage img;
        img.loadFromData(bytes);
        img = blackAndWhite(img);
        images_.insert(bytes, img);
        return img;
    }

    // Two-colour pictures (bar codes) become 1-bit black-on-white images, which a PDF keeps
    // exactly as they are.
    static QImage blackAndWhite(const QImage& img)
    {
        // Only indexed images with one or two palette colours are candidates. Any other image is
        // returned unchanged.
        if (img.isNull() || img.depth() > 8 || img.colorCount() == 0 || img.colorCount() > 2)
            return img;
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        // Alpha is ignored in the comparison. One colour that is neither black nor white keeps the
        // image as it is.
        for (const QRgb c : img.colorTable())
            if ((c | 0xff000000) != (black | 0xff000000) && (c | 0xff000000) != (white | 0xff000000))
                return img;
        QImage m = img.convertToFormat(QImage::Format_Mono);
        QImage out(m.size(), QImage::Format_Mono);
        // The palette is rebuilt with black at index 0 and white at index 1, and each pixel is set
        // from its grey level, with values under 128 becoming black.
        out.setColorTable({QColor(Qt::black).rgba(), QColor(Qt::white).rgba()});
        // The resolution is copied so nativeSize() gives the same size as for the source image.
        out.setDotsPerMeterX(img.dotsPerMeterX());
        out.setDotsPerMeterY(img.dotsPerMeterY());
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                out.setPixel(x, y, qGray(m.pixel(x, y)) < 128 ? 0 : 1);
        return out;
    }

    void drawBand(const BandDef& b, QPointF origin, const BandFit* fit = nullptr)
    {
        // Items go onto the last page opened. Drawing never moves the flow; callers do that.
        auto& items = doc_.pages.back().items;
        for (size_t i = 0; i < b.objects.size(); ++i) {
            const ObjectDef& o = b.objects[i];
            if (o.visible && !o.visible->eval(*this).truthy())
                continue;
            DrawItem it;
            it.rect = o.geom.translated(origin);
            // With a fit, each object moves down by its shift and grows by its growth, as fitBand
            // measured them.
            if (fit) {
                it.rect.translate(0, fit->shift[i]);
                it.rect.setHeight(it.rect.height() + fit->grow[i]);
            }
            switch (o.kind) {
            case ObjectDef::Kind::Text:
                it.kind = DrawItem::Kind::Text;
                it.text = o.text.eval(*this);
                it.font = o.font;
                it.color = o.color;
                it.align = o.align;
                it.wrap = o.wrap;
                it.shrink = o.shrink;
                it.padding = o.padding;
                it.fill = o.fill;
                it.frameSides = o.frameSides;
                it.frameColor = o.frameColor;
                it.penWidth = o.penWidth;
                // An empty text with no fill and no frame would draw nothing, so it is left out.
                if (it.text.isEmpty() && !it.fill.isValid() && !it.frameSides)
                    continue;
                break;
            case ObjectDef::Kind::Line:
                it.kind = DrawItem::Kind::Line;
                it.frameColor = o.frameColor;
                it.penWidth = o.penWidth;
                break;
            case ObjectDef::Kind::Rect:
                it.kind = DrawItem::Kind::Rect;
                it.frameColor = o.frameColor;
                it.fill = o.fill;
                it.penWidth = o.penWidth;
                break;
            case ObjectDef::Kind::CheckBox:
                it.kind = DrawItem::Kind::CheckBox;
                it.checked = o.value->eval(*this).truthy();
                it.frameColor = o.frameColor;
                it.fill = o.fill;
                it.penWidth = o.penWidth;
                break;
            case ObjectDef::Kind::Picture: {
                it.kind = DrawItem::Kind::Image;
                // A picture bound to a value takes its image from the value's bytes; otherwise it
                // uses the image loaded from the template's file.
                it.image = o.value ? imageFor(o.value->eval(*this).toBytes()) : o.fileImage;
                if (it.image.isNull())
                    continue;
                // Two-colour pictures (bar codes) keep their pixels sharp at any scale.
                it.smooth = it.image.format() != QImage::Format_Mono;
                const QString caption = o.caption.eval(*this);
                if (caption.isEmpty()) {
                    it.rect = placeImage(o, it.image, it.rect);
                } else {
                    // The picture is pushed before its caption, so the caption is drawn over it
                    // where they overlap.
                    DrawItem text = placeCaptioned(o, it, caption);
                    items.push_back(std::move(it));
                    items.push_back(std::move(text));
                    continue;
                }
                break;
            }
            }
            items.push_back(std::move(it));
        }
    }

    // The picture's own size in points (its resolution, or the template's `dpi`, else 96 dpi).
    static QSizeF nativeSize(const ObjectDef& o, const QImage& img)
    {
        // An image of 600 pixels at 300 dpi is 600 × 72 / 300 = 144 points wide. Dots per metre ×
        // 0.0254 gives dots per inch.
        double dpiX = o.dpi, dpiY = o.dpi;
        if (dpiX <= 0) {
            dpiX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() * 0.0254 : 96.0;
            dpiY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() * 0.0254 : 96.0;
        }
        return QSizeF(img.width() * 72.0 / dpiX, img.height() * 72.0 / dpiY);
    }

    // A picture with its caption centred under it, placed as one block: the caption's font is
    // measured as a 600 dpi printer sets it, with a gap of a fifth of the text height (at least
    // one picture pixel) and the block at least the text and a pixel on either side wide. The
    // block is placed like a picture of its size (scaled down evenly when larger than the box,
    // or to the box with `fit`); `stretch` pictures keep the box and put the caption under it.
    // Sets `pic`'s rect and answers the caption's text item.
    static DrawItem placeCaptioned(const ObjectDef& o, DrawItem& pic, const QString& caption)
    {
        constexpr double MeasureDpi = 600;
        const FontSpec font;   // the report's sans font
        QFont f(font.family);
        // A caption size of 8 points is set as 8 / 72 × 600 ≈ 66.7, rounded to 67 pixels. Width
        // and height are then scaled back to points.
        f.setPixelSize(std::max(1, int(std::lround(o.captionSize / 72.0 * MeasureDpi))));
        const QFontMetricsF fm(f);
        const double textWidth = fm.horizontalAdvance(caption) * 72.0 / MeasureDpi;
        const double textHeight = fm.height() * 72.0 / MeasureDpi;

        const QSizeF image = o.mode == ObjectDef::PictureMode::Stretch ? pic.rect.size() : nativeSize(o, pic.image);
        // pixel is the size in points of one picture pixel, and it also sets the side margins of
        // the block.
        const double pixel = pic.image.width() > 0 ? image.width() / pic.image.width() : 0;
        const double gap = std::max(pixel, textHeight / 5);
        const QSizeF block(std::max(image.width(), textWidth + 2 * pixel), image.height() + gap + textHeight);
        const QRectF placed = o.mode == ObjectDef::PictureMode::Stretch
            ? QRectF(pic.rect.topLeft(), block)
            : placeSize(o, block, pic.rect);
        // scale is how much the block was shrunk or grown to fit the box. The picture, the gap and
        // the caption font all follow it.
        const double scale = placed.width() / block.width();

        pic.rect = QRectF(placed.left() + (placed.width() - image.width() * scale) / 2, placed.top(), image.width() * scale,
                          image.height() * scale);
        DrawItem text;
        text.kind = DrawItem::Kind::Text;
        text.text = caption;
        text.font = font;
        text.font.size = o.captionSize * scale;
        text.align = Qt::AlignHCenter | Qt::AlignTop;
        text.padding = 0;
        text.rect = QRectF(placed.left(), pic.rect.bottom() + gap * scale, placed.width(), textHeight * scale);
        return text;
    }

    static QRectF placeImage(const ObjectDef& o, const QImage& img, const QRectF& box)
    {
        // Stretch fills the whole box and ignores the picture's own size and alignment.
        if (o.mode == ObjectDef::PictureMode::Stretch)
            return box;
        return placeSize(o, nativeSize(o, img), box);
    }

    // A block of its own size `size` in the box: scaled down evenly when larger than the box (or
    // to the box with `fit`) and aligned as the object says.
    static QRectF placeSize(const ObjectDef& o, QSizeF size, const QRectF& box)
    {
        // A box with no width or height keeps the block at its own size at the box's corner. A
        // 200-by-100 block in a 100-by-100 box centred vertically becomes 100 by 50 and moves down
        // 25.
        const bool hasBox = box.width() > 0 && box.height() > 0;
        if (hasBox && (o.mode == ObjectDef::PictureMode::Fit || size.width() > box.width() || size.height() > box.height()))
            size.scale(box.size(), Qt::KeepAspectRatio);
        if (!hasBox)
            return QRectF(box.topLeft(), size);
        double x = box.left(), y = box.top();
        if (o.align & Qt::AlignHCenter)
            x += (box.width() - size.width()) / 2;
        else if (o.align & Qt::AlignRight)
            x += box.width() - size.width();
        if (o.align & Qt::AlignVCenter)
            y += (box.height() - size.height()) / 2;
        else if (o.align & Qt::AlignBottom)
            y += box.height() - size.height();
        return QRectF(QPointF(x, y), size);
    }

    // The template is held without const because bindAll() binds the expressions stored inside it.
    TemplateDef& def_;
    const std::vector<DataSet>& dataSets_;
    QDateTime runDate_;
    QHash<QString, int> paramIndex_;
    QVariantList paramValues_;

    // binding context
    BandDef::Kind band_ = BandDef::Kind::Title;
    // Binding context: the section and group level of the band being bound, or -1 for page-level
    // bands.
    int section_ = -1;
    int level_ = -1;
    bool usesTotalPages_ = false;
    std::vector<int> sectionDataSet_;
    std::vector<Accum> accums_;
    std::vector<std::vector<int>> sectionAccums_;

    // layout state
    Document doc_;
    int pageNo_ = 0;
    int totalPages_ = 0;
    int lineNo_ = 0;
    // The current row of each data set, indexed like dataSets_.
    std::vector<int> currentRow_;
    // y_ is the flow's next free position, bottom_ the lowest point body bands may reach above the
    // footer, and bodyTop_ where the current page's body begins.
    double y_ = 0, bottom_ = 0, bodyTop_ = 0, paperHeight_ = 0;
    // Points into the template's section header while its section runs, and is null otherwise.
    const BandDef* repeatHeader_ = nullptr;
    QHash<QByteArray, QImage> images_;
};

} // namespace

Report::Report() = default;
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

// The read is capped at kTemplateFileCap. A failed read drops the loaded template, so a later
// prepare() reports that nothing is loaded.
QString Report::loadFile(const QString& path)
{
    // What the name stands for is asked of the opened file alone (a FIFO or a device in a report
    // folder is refused, never waited for); a failed read is told as a missing file when nothing
    // is there.
    bool missing = false;
    const auto read = ReadFileBytes(path, kTemplateFileCap, &missing);
    if (!read) {
        def_.reset();
        if (missing)
            return QStringLiteral("The report template \"%1\" does not exist.").arg(path);
        return QStringLiteral("The report template \"%1\" cannot be read: %2.").arg(path, read.detail);
    }
    const QByteArray& xml = read.value;
    // The same path with the same bytes keeps the parsed template, unless the template reads other
    // files that may have changed since it was parsed.
    if (def_ && !def_->readsFiles && path == filePath_ && xml == fileXml_)
        return {};
    // References in the template are resolved against the folder of the template file.
    const QString err = loadXml(xml, path, QFileInfo(path).absolutePath());
    if (err.isEmpty()) {
        filePath_ = path;
        fileXml_ = xml;
    }
    return err;
}

// The old template and the remembered file are dropped before parsing, so a failed parse leaves no
// template loaded.
QString Report::loadXml(const QByteArray& xml, const QString& name, const QString& baseFolder)
{
    def_.reset();
    filePath_.clear();
    fileXml_.clear();
    auto def = std::make_unique<TemplateDef>();
    const QString err = parseTemplate(xml, name, baseFolder, *def);
    if (!err.isEmpty())
        return err;
    def_ = std::move(def);
    return {};
}

bool Report::isLoaded() const
{
    return def_ != nullptr;
}

QString Report::name() const
{
    return def_ ? def_->name : QString();
}

// A data set whose name matches one already held, ignoring case, replaces it in place; otherwise
// it is added.
void Report::setDataSet(DataSet dataSet)
{
    for (DataSet& d : dataSets_) {
        if (d.name().compare(dataSet.name(), Qt::CaseInsensitive) == 0) {
            d = std::move(dataSet);
            return;
        }
    }
    dataSets_.push_back(std::move(dataSet));
}

void Report::clearDataSets()
{
    dataSets_.clear();
}

void Report::setParameter(const QString& name, const QVariant& value)
{
    params_.insert(name, value);
}

void Report::setTitle(const QString& title)
{
    title_ = title;
}

void Report::setRunDate(const QDateTime& when)
{
    runDate_ = when;
}

// prepare() binds and lays out a fresh Layouter each time, so changes to data sets or parameters
// since the last call take effect.
QString Report::prepare(Document& out)
{
    if (!def_)
        return QStringLiteral("No report template is loaded.");
    // Without a run date set, the current time is used, taken once so every page shows the same
    // date.
    Layouter lay(*def_, dataSets_, params_, runDate_.isValid() ? runDate_ : QDateTime::currentDateTime());
    if (const QString err = lay.bindAll(); !err.isEmpty())
        return err;
    Document doc = lay.run(0);
    // If the first pass gives 5 pages and run(5) gives 6, run(6) gives 6 and the loop stops. At
    // most three more passes are made, and the last document is kept even if the count never
    // settles.
    if (lay.usesTotalPages()) {
        // Visibility may depend on the total; lay out again until the count holds.
        for (int pass = 0; pass < 3; ++pass) {
            const int total = doc.pageCount();
            doc = lay.run(total);
            if (doc.pageCount() == total)
                break;
        }
    }
    // The title set on the Report wins, then the template's title, then the template's name.
    doc.title = title_.isEmpty() ? (def_->title.isEmpty() ? def_->name : def_->title) : title_;
    out = std::move(doc);
    return {};
}

} // namespace hv::report
