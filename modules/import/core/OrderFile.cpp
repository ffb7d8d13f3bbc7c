/*
 * Reads an order file's bytes under a size cap, checks every non-blank line before any bill is
 * made, and turns a line's carrier columns into the values the import stores. PrescanOrderFile
 * walks the lines once, refuses the file at the first fault and keeps only the bytes, the header
 * flag and a count of lines to process. CheckedOrderFile::Cursor later decodes the same bytes
 * again with the same blank-line and header rules, so it yields exactly the lines the prescan
 * passed. The widths of the uncut columns come from the table descriptions, read once on first
 * use.
 */
#include "OrderFile.h"

#include "DelimitedLine.h"
#include "FileBytes.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QHash>
#include <cfenv>
#include <cmath>
#include <limits>

namespace hv::import {

namespace {

// Columns stored as they stand (never cut), with the field each one fills.
struct UncutColumn {
    int column;
    const char* table;
    const char* field;
};
constexpr UncutColumn kUncut[] = {
    {1, "Lading", "LaCoCID"}, {2, "Origins", "OrName"},  {3, "Origins", "OrAddr1"}, {4, "Origins", "OrCity"},
    {5, "Origins", "OrState"}, {6, "Origins", "OrPostal"}, {8, "Cons", "CoName"},    {9, "Cons", "CoAddr1"},
    {10, "Cons", "CoAddr2"},   {11, "Cons", "CoCity"},     {12, "Cons", "CoState"},  {13, "Cons", "CoPostal"},
    {32, "Carriers", "CaName"},
};

struct ColumnWidth {
    int column;
    int width;
};

const std::vector<ColumnWidth>& uncutWidths()
{
    // Built on the first call only; later calls return the same vector, so each width is looked up
    // in the table descriptions once per process.
    static const std::vector<ColumnWidth> widths = [] {
        std::vector<ColumnWidth> w;
        for (const UncutColumn& c : kUncut)
            w.push_back({c.column, schema::requireTable(QString::fromLatin1(c.table))
                                       .requireColumn(QString::fromLatin1(c.field))
                                       .size});
        return w;
    }();
    return widths;
}

bool fits32(double v)
{
    // NaN and infinities fail isfinite; the bounds are inclusive, so 2147483647.0 passes and
    // 2147483648.0 fails.
    return std::isfinite(v) && v >= static_cast<double>(std::numeric_limits<qint32>::min())
        && v <= static_cast<double>(std::numeric_limits<qint32>::max());
}

// Only spaces and tabs count as blank, and an empty line is blank because the loop never runs.
bool isBlankLine(const QString& line)
{
    for (const QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

// Column n (from 1) of a line.
const QString& col(const QStringList& v, int n)
{
    // No bounds check: callers pass lines of 32 values, which the prescan requires before any line
    // reaches them.
    return v[n - 1];
}

} // namespace

ResultOf<QByteArray> ReadOrderFile(const QString& path, bool* missing)
{
    using R = ResultOf<QByteArray>;
    // As the file import's file: the opened file alone says what the name stands for.
    bool nothing = false;
    auto read = ReadFileBytes(path, kOrderFileCap, &nothing);
    if (missing)
        *missing = nothing;
    if (nothing)
        return R::failure(QStringLiteral("Order file cannot be found"));
    return read;
}

qint64 OrderWholeAmount(const QString& text)
{
    // trunc cuts toward zero, so "12.9" gives 12 and "-3.7" gives -3.
    const double v = std::trunc(ParseAmount(text));
    if (!fits32(v))   // refused by the prescan; never converted out of range
        return 0;
    return static_cast<qint64>(v);
}

qint64 RoundHalfEven(double value)
{
    // The 9.0e18 limit stays below the qint64 maximum of about 9.22e18, so the cast below stays in
    // range; NaN, infinities and larger values give 0.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    // The caller's rounding mode is saved and restored so that nearbyint rounds halves to even
    // here whatever mode is set: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return static_cast<qint64>(r);
}

qint64 OrderLineWeight(const QString& handQty, const QString& totalWeight, const QString& unitWeight)
{
    if (unitWeight.isEmpty())
        return OrderWholeAmount(totalWeight);
    // The handling quantity's whole part times the unit weight: quantity "3" and unit "2.5" give
    // 7.5, rounded to 8; "5" and "2.5" give 12.5, rounded to 12.
    return RoundHalfEven(static_cast<double>(OrderWholeAmount(handQty)) * ParseAmount(unitWeight));
}

bool OrderHazardous(const QString& value)
{
    if (value.isEmpty())
        return false;
    const QChar c = value[0].toUpper();
    return c == u'Y' || c == u'T' || c == u'X' || c == u'1';
}

QString OrderLineFault(const QStringList& v, int lineNumber)
{
    const auto fault = [&](int column) {
        return QStringLiteral("Line %1, column %2 does not fit: \"%3\".").arg(lineNumber).arg(column).arg(col(v, column));
    };
    for (const ColumnWidth& c : uncutWidths())
        if (col(v, c.column).size() > c.width)
            return fault(c.column);
    // Columns 22, 24 and 26 are checked after truncation, as OrderWholeAmount will convert them.
    for (int column : {22, 24, 26})
        if (!fits32(std::trunc(ParseAmount(col(v, column)))))
            return fault(column);
    if (!col(v, 27).isEmpty()) {
        const double unit = ParseAmount(col(v, 27));
        // The unit weight is stored rounded, and the line's weight is the units times it.
        if (!fits32(std::nearbyint(unit)) || !fits32(std::nearbyint(std::trunc(ParseAmount(col(v, 22))) * unit)))
            return fault(27);
    }
    return {};
}

ResultOf<CheckedOrderFile> PrescanOrderFile(const QByteArray& bytes, bool headerPresent)
{
    using Answer = ResultOf<CheckedOrderFile>;
    CheckedOrderFile file;
    bool anyLine = false;
    ImportLineReader reader(bytes);
    QStringList values;
    int n = 0;
    // n counts every line, blank ones too, so messages and line numbers match the file.
    for (QString line; reader.next(line);) {
        ++n;
        if (isBlankLine(line))
            continue;
        anyLine = true;
        const QString control = ControlCharacterFault(line, u',', n);
        if (!control.isEmpty())
            return Answer::failure(control);
        qsizetype position = 0;
        ParseData(line, u',', values, 0, position);
        if (values.size() != kOrderFileColumns)
            return Answer::failure(QStringLiteral("Expecting %1 fields on line %2. Got %3.").arg(kOrderFileColumns).arg(n).arg(values.size()));
        // The header line is held to the field count and the order number as well, before it is
        // passed over.
        if (values[0].isEmpty())
            return Answer::failure(QStringLiteral("Line %1is missing the order number in column 1.").arg(n));
        if (headerPresent && n == 1)
            continue;
        const QString fault = OrderLineFault(values, n);
        if (!fault.isEmpty())
            return Answer::failure(fault);
        ++file.count_;
    }
    // A header-only file passes with a count of 0; only a file without any non-blank line is
    // refused here.
    if (!anyLine)
        return Answer::failure(QStringLiteral("Order file selected has no data"));
    file.bytes_ = bytes;
    file.header_ = headerPresent;
    return Answer::success(std::move(file));
}

bool CheckedOrderFile::Cursor::next(OrderFileLine& line)
{
    while (reader_.next(text_)) {
        ++number_;
        // The same skip rules as the prescan, so the lines walked are the ones it counted and
        // checked.
        if (isBlankLine(text_) || (header_ && number_ == 1))
            continue;
        qsizetype position = 0;
        ParseData(text_, u',', line.values, 0, position);
        line.number = number_;
        return true;
    }
    return false;
}

OrderCarrierValues OrderCarrierValuesOf(const QStringList& v)
{
    OrderCarrierValues c;
    for (int n = 16; n <= 21; ++n)
        c.desc << col(v, n).left(40);
    c.handQty = OrderWholeAmount(col(v, 22));
    c.handType = col(v, 23).left(5);
    c.pkgQty = OrderWholeAmount(col(v, 24));
    c.pkgType = col(v, 25).left(5);
    c.weight = OrderLineWeight(col(v, 22), col(v, 26), col(v, 27));
    c.hazmat = OrderHazardous(col(v, 28));
    c.nmfc = col(v, 29).left(10);
    c.ltlClass = col(v, 30).left(6);
    return c;
}

} // namespace hv::import
