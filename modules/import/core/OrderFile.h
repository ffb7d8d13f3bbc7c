#pragma once
// Order files: comma-separated text of 32 columns a line (split with "," keeping apostrophes),
// their reading, their check before any bill is made, and the values a line gives. No database.
// A file is held as its bytes only; its lines are decoded and split as they are walked.
#include "DelimitedLine.h"
#include "Result.h"

#include <QStringList>
#include <vector>

namespace hv::import {

inline constexpr int kOrderFileColumns = 32;

struct OrderFileLine {
    int number = 0;        // its line number in the file, counting every line
    QStringList values;    // its 32 values
};

// The most an order file may hold. A shipping department's order files hold thousands of lines of
// a few hundred bytes, a few MiB at most; the window shows a file at about ten times its size, and
// a file that is one long line at about forty-five times (some 700 MB at the cap).
constexpr qint64 kOrderFileCap = 16LL << 20;

// The bytes of an order file, read once. Fails with "Order file cannot be found" where nothing is
// there, or with 'Cannot open file "<file>"' and the reason (see ReadFileBytes) for a file that
// cannot be read, is not a plain file (a FIFO, a device, a folder), is larger than kOrderFileCap
// or whose memory cannot be had; the detail says why. `missing`, when given, tells whether
// nothing was there.
ResultOf<QByteArray> ReadOrderFile(const QString& path, bool* missing = nullptr);

// An order file that passed the prescan. It holds the file's bytes (shared with the caller's copy)
// and none of its lines: its lines to process are decoded and split again, one at a time, each
// time they are walked, so that the file is held once whatever its size.
class CheckedOrderFile {
public:
    // The lines to process in order, the header line and empty or blank lines left out.
    class Cursor {
    public:
        // The next line to process (its number and its 32 values); false after the last.
        bool next(OrderFileLine& line);

    private:
        friend class CheckedOrderFile;
        Cursor(const QByteArray& bytes, bool headerPresent) : reader_(bytes), header_(headerPresent) {}
        ImportLineReader reader_;
        QString text_;
        int number_ = 0;
        bool header_;
    };

    // The number of lines to process.
    int size() const { return count_; }
    // A walk from the first line; the file must outlive it.
    Cursor lines() const { return Cursor(bytes_, header_); }

private:
    friend ResultOf<CheckedOrderFile> PrescanOrderFile(const QByteArray& bytes, bool headerPresent);
    QByteArray bytes_;
    bool header_ = false;
    int count_ = 0;
};

// Checks every line of the file's bytes that is not empty or blank (the header line too): no
// control character (ControlCharacterFault), 32 values, an order number in column 1, and, on the
// lines to process, every value that is stored as it stands fitting its field and every quantity
// and weight fitting 32 bits. The first fault refuses the file with its message; so does a file
// without lines ("Order file selected has no data"). The header line (line 1 when
// `headerPresent`) is not among the lines to process.
ResultOf<CheckedOrderFile> PrescanOrderFile(const QByteArray& bytes, bool headerPresent);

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

} // namespace hv::import
