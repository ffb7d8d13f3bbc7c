#pragma once
// A record set: typed columns and rows of values, read from and written to the XML persistence
// format of ADO record sets (the table files of backups, the minimum-data files and the XML
// export of query results). docs/recordset-format.md describes the file as we write and read it.
//
// Values in rows, by field type (a null QVariant is NULL):
//   Text, LongText            QString (never a null QString: empty text is "" and differs from NULL)
//   Integer, SmallInt, TinyInt int
//   BigInt                    qint64
//   Bit                       bool
//   Money                     hv::Money
//   Decimal                   hv::Money when holdsMoney(field), else QString with the exact
//                             decimal text ("12.5", "-0.00001", "3": no exponent, no trailing zeros)
//   Float                     double
//   DateTime                  QDateTime (wall clock without zone, milliseconds kept)
//   Binary, LongBinary        QByteArray
#include "db/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace hv::recordset {

enum class FieldType {
    Text,        // string with a width (varchar)
    LongText,    // string without a width (ntext)
    Integer,     // 32 bits (int, i4)
    SmallInt,    // 16 bits (i2)
    TinyInt,     // 0 to 255 (ui1)
    BigInt,      // 64 bits (i8)
    Bit,         // boolean
    Money,       // currency: four decimals
    Decimal,     // numeric with precision and scale
    Float,       // 64-bit floating point (r8)
    DateTime,    // date and time
    Binary,      // bytes with a width (varbinary)
    LongBinary,  // bytes without a width (image)
};

// The longest value, in characters as a file writes it, that a record set holds: longer text
// or bytes are refused when written and when read, so that reading takes bounded memory.
inline constexpr qint64 kLongestValue = 16 * 1024 * 1024;

// "text", "integer", ... for messages.
QString fieldTypeName(FieldType type);

struct Field {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;        // characters of Text, bytes of Binary; 0 when unknown or not applicable
    int precision = 0;   // Decimal only: total digits
    int scale = 0;       // Decimal only: digits after the point
    bool nullable = true;
    bool autoIncrement = false;

    bool operator==(const Field&) const = default;
};

// Whether the field's values are hv::Money: Money fields, and Decimal fields whose values always
// fit (at most four decimals and at most fourteen digits before the point).
bool holdsMoney(const Field& field);

struct RecordSet {
    QList<Field> fields;
    std::vector<QVariantList> rows;   // each row holds one value per field, in field order

    // Position of the field of that name, compared without regard to case; -1 when missing.
    int fieldIndex(QStringView name) const;
};

// The value as the field keeps it (see the table above), converted from what a caller or a
// database hands over: numbers as text or double, dates as text ("yyyy-MM-dd HH:mm:ss.zzz", with
// or without "T" and fraction), bits as 0/1 or true/false, money as text, integer or double.
// NULL stays NULL. Nothing (with the reason in `why`) for a value that does not fit the field.
std::optional<QVariant> typedValue(const Field& field, const QVariant& value, QString* why = nullptr);

// Writes a record set row by row (the whole table never needs to be in memory): begin() writes the
// schema, writeRow() one row, finish() closes the document. Values are checked as writeRecordSet()
// checks them; a refused row writes nothing of itself and the writer refuses everything after it.
class RecordSetWriter {
public:
    explicit RecordSetWriter(QIODevice& device);
    ~RecordSetWriter();
    RecordSetWriter(const RecordSetWriter&) = delete;
    RecordSetWriter& operator=(const RecordSetWriter&) = delete;
    bool begin(const QList<Field>& fields, QString* error = nullptr);
    bool writeRow(const QVariantList& row, QString* error = nullptr);
    bool finish(QString* error = nullptr);
    qint64 rowsWritten() const;
    // The position of the field whose value was refused; -1 when no value was.
    int failedField() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Reads a record set row by row: open() reads the schema, next() one row at a time. The file is
// checked as it is read with the rules of readRecordSet(); next() answers false at the end of the
// data and on the first fault, after which error() tells why (empty at a clean end, which also
// checks the rest of the document).
class RecordSetReader {
public:
    explicit RecordSetReader(QIODevice& device);
    ~RecordSetReader();
    RecordSetReader(const RecordSetReader&) = delete;
    RecordSetReader& operator=(const RecordSetReader&) = delete;
    bool open();
    const QList<Field>& fields() const;
    bool next(QVariantList& row);
    QString error() const;
    // Whether the failure is the file's: not well-formed XML or not a record set, rather than a
    // value that does not fit its column.
    bool unreadable() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Writes the record set as UTF-8 XML without an XML declaration, as ADO writes it. Every value
// goes through typedValue(); a value that does not fit its field, or one longer than
// kLongestValue, stops the write with an error that names the row and the column. What was
// written to the device up to then stays. Text that XML cannot carry (control characters other
// than tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates) is written
// escaped, with a mark on its row that the reader follows (docs/recordset-format.md).
bool writeRecordSet(const RecordSet& recordSet, QIODevice& device, QString* error = nullptr);
// Writes through a temporary file that replaces `path` only when everything was written. The name
// is looked at first (hv::OpenNamedFile): anything but a plain file or nothing there (a FIFO, a
// device, a folder) is refused ('Cannot open file "<path>": it is not a file.') and left as it
// is; a link to a plain file keeps the link and has its file replaced.
bool writeRecordSetFile(const RecordSet& recordSet, const QString& path, QString* error = nullptr);

// Reads a record set; nothing (with the reason in `error`, naming the line) for a file that is not
// a well-formed record set: no schema, no data section, a row value of a column that the schema
// does not declare, a value that does not fit its column's type, an unsupported column type.
std::optional<RecordSet> readRecordSet(QIODevice& device, QString* error = nullptr);
// The file is opened through hv::OpenNamedFile: only a plain file is read, anything else at the
// name is refused unopened ('Cannot open file "<path>": it is not a file.'). `missing`, when
// given, tells whether nothing was at the name.
std::optional<RecordSet> readRecordSetFile(const QString& path, QString* error = nullptr, bool* missing = nullptr);

} // namespace hv::recordset
