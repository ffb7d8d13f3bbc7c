#pragma once
// The order file import without its window: reading and checking an order file (32 columns a
// line, split with "," keeping apostrophes), and turning its orders into bills.
//
// Each order (a run of lines with the same order number) is one transaction on the main
// connection: the new bill's number and defaults, the origin, consignee and carrier found or
// added, the predefined carrier information found or added, the carrier lines and the look-up
// values learned all join it as inner levels. A failure rolls the order back whole (its bill
// number stays free), is written as a result line and ends the run; orders before it stay.
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <vector>

namespace hv::import {

inline constexpr int kOrderFileColumns = 32;

struct OrderFileLine {
    int number = 0;        // its line number in the file, counting every line
    QStringList values;    // its 32 values
};

// The lines of an order file. Fails with "Order file cannot be found" or 'Cannot open file
// "<file>".'.
ResultOf<QStringList> ReadOrderFile(const QString& path);

// The lines to process, after checking every line that is not empty or blank (the header line
// too): 32 values, an order number in column 1, and, on the lines to process, every value that is
// stored as it stands fitting its field and every quantity and weight fitting 32 bits. The first
// fault refuses the file with its message; so does a file without lines ("Order file selected has
// no data"). The header line (line 1 when `headerPresent`) is not among the answer's lines.
ResultOf<std::vector<OrderFileLine>> PrescanOrderLines(const QStringList& lines, bool headerPresent);

// The fault of a line to process, or the empty text: a value that is stored uncut and is longer
// than its field, or a quantity or weight beyond 32 bits.
QString OrderLineFault(const QStringList& values, int lineNumber);

// The carrier line values of a line (columns 16 to 30) as the import takes them.
struct OrderCarrierValues {
    QStringList desc;       // descriptions 1 to 6, each cut to 40
    qint64 handQty = 0;     // the whole part of column 22
    QString handType;       // column 23 cut to 5
    qint64 pkgQty = 0;      // the whole part of column 24
    QString pkgType;        // column 25 cut to 5
    qint64 weight = 0;      // see OrderLineWeight
    bool hazmat = false;    // column 28
    QString nmfc;           // column 29 cut to 10
    QString ltlClass;       // column 30 cut to 6
};
OrderCarrierValues OrderCarrierValuesOf(const QStringList& values);

// The whole part of an amount as order files write it (ParseAmount).
qint64 OrderWholeAmount(const QString& text);
// A number rounded to the nearest whole number, halves to even.
qint64 RoundHalfEven(double value);
// The carrier line's weight: the total weight (column 26), or, when the weight per handling unit
// (column 27) is given, the handling units times it, rounded (halves to even).
qint64 OrderLineWeight(const QString& handQty, const QString& totalWeight, const QString& unitWeight);
// Column 28: hazardous when its first character is "Y", "T", "X" (either case) or "1".
bool OrderHazardous(const QString& value);

struct OrderResultLine {
    QString text;
    bool failure = false;   // shown in red; the others in green
};

enum class OrderRunEnd {
    Completed,   // every line handled
    Refused,     // a new bill number was refused (its message shown); bills before it stay
    Failed,      // an order failed and was rolled back (its result line written); bills before it stay
};

class OrderImport {
public:
    // New bills are dated `billDate` and take their defaults with `rec`.
    OrderImport(db::Connection& main, const SystemRecord& rec, const QDate& billDate);
    ~OrderImport();

    // Handles the lines in order. `write` receives each result line as it is made; `afterLine`
    // runs after each line (the window repaints).
    OrderRunEnd run(const std::vector<OrderFileLine>& lines, const std::function<void(const OrderResultLine&)>& write,
                    const std::function<void()>& afterLine = {});
    // The bills made and kept by the last run, in order.
    const QStringList& bills() const { return bills_; }

private:
    class Run;
    db::Connection& conn_;
    const SystemRecord& rec_;
    QDate billDate_;
    QStringList bills_;
};

} // namespace hv::import
