// Reading and writing record sets in the XML persistence format of ADO.
#include "RecordSet.h"
#include "FileBytes.h"
#include "ValueText.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace hv::recordset {

namespace {

// The writer declares these URIs with the prefixes s, dt, rs and z, and the reader compares
// element and attribute namespaces against them exactly. A change here makes files written before
// it unreadable.
const QString nsSchema = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString nsDataType = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString nsRowset = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString nsRow = QStringLiteral("#RowsetSchema");
// Our own mark on a row whose named text values are escaped (text::escapeText): declared on that
// row only, so files without such values stay as ADO writes them, and readers that pass over
// attributes of other namespaces read them as before.
const QString nsEscaped = QStringLiteral("urn:halvern:recordset:escaped");
// Prefix and local name of the row attribute that lists, separated by spaces, the data names of
// the columns written escaped.
const QString escapedPrefix = QStringLiteral("hv");
const QString escapedName = QStringLiteral("escaped");

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// ---------------------------------------------------------------------------------------------
// Writing

// How a field type is declared in the schema, as ADO declares the matching server types.
struct TypeForm {
    // The reader's type switch maps each of these names back to the same FieldType (dateTime after
    // lowering its case), so a written schema reads back with the same types.
    const char* dtType;
    const char* dbType;   // nullptr: none
    int maxLength;        // -1: the field's size (omitted when 0)
    int precision;        // -1: the field's precision; 0: none
    int scale;            // -1: the field's scale; -2: none
    // Written as rs:fixedlength; the reader does not read it back.
    bool fixedLength;
    bool isLong;
};

TypeForm typeForm(FieldType type)
{
    // For Text the maxLength comes from the field's size, so a Text field of size 40 gets
    // dt:maxLength="40" and one of size 0 gets none. Decimal takes both precision and scale from
    // the field.
    switch (type) {
    case FieldType::Text: return {"string", nullptr, -1, 0, -2, false, false};
    case FieldType::LongText: return {"string", nullptr, 1073741823, 0, -2, false, true};
    case FieldType::Integer: return {"int", nullptr, 4, 10, -2, true, false};
    case FieldType::SmallInt: return {"i2", nullptr, 2, 5, -2, true, false};
    case FieldType::TinyInt: return {"ui1", nullptr, 1, 3, -2, true, false};
    case FieldType::BigInt: return {"i8", nullptr, 8, 19, -2, true, false};
    case FieldType::Bit: return {"boolean", nullptr, 2, 0, -2, true, false};
    case FieldType::Money: return {"number", "currency", 8, 19, -2, true, false};
    case FieldType::Decimal: return {"number", "numeric", 19, -1, -1, true, false};
    case FieldType::Float: return {"float", nullptr, 8, 15, -2, true, false};
    case FieldType::DateTime: return {"dateTime", "timestamp", 16, 23, 3, true, false};
    case FieldType::Binary: return {"bin.hex", nullptr, -1, 0, -2, false, false};
    case FieldType::LongBinary: return {"bin.hex", nullptr, 2147483647, 0, -2, false, true};
    }
    // Fallback for a value outside the enumeration: an unbounded string.
    return {"string", nullptr, -1, 0, -2, false, false};
}

// The text of a value already made typed by typedValue().
QString formatValue(const Field& field, const QVariant& v)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::LongText:
        return v.toString();
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::TinyInt:
    case FieldType::BigInt:
        // All four integer types share one 64-bit conversion, so a TinyInt 255 and a large BigInt
        // both print as plain decimal digits.
        return QString::number(v.toLongLong());
    case FieldType::Bit:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Money:
    case FieldType::Decimal:
        // A Money variant prints through its own plain form. Any other variant, such as the
        // canonical decimal text kept for a Decimal field that holds no Money, prints through
        // toString().
        return v.userType() == qMetaTypeId<Money>() ? v.value<Money>().toPlainString() : v.toString();
    case FieldType::Float:
        // The shortest form that converts back to the same double, so a read-back yields exactly
        // the value written.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::DateTime:
        // A date that formatDateTime() cannot format becomes an empty string here rather than a
        // failure.
        return text::formatDateTime(v.toDateTime()).value_or(QString());
    case FieldType::Binary:
    case FieldType::LongBinary:
        return text::formatHex(v.toByteArray());
    }
    return {};
}

// Attribute names of the columns in the rows: the column name where XML allows it, else an alias
// ("c" and the column's position) with the real name in rs:name.
QStringList dataNames(const QList<Field>& fields)
{
    QStringList names(fields.size());
    QSet<QString> used;
    // First pass: plain names claim themselves and the first of two equal names wins, so a real
    // name always beats an alias made later.
    for (int i = 0; i < fields.size(); ++i)
        if (text::isPlainXmlName(fields[i].name) && !used.contains(fields[i].name)) {
            names[i] = fields[i].name;
            used.insert(fields[i].name);
        }
    // Example: fields "id", "my name", "id", "c1", where "my name" is not a plain XML name. The
    // first pass gives id, -, -, c1. Here field 1 gets "c1_1", because c1 is taken, and field 2
    // gets "c2".
    for (int i = 0; i < fields.size(); ++i) {
        if (!names[i].isEmpty())
            continue;
        QString alias = QStringLiteral("c%1").arg(i);
        // The suffix avoids a real column that is itself named like an alias.
        for (int k = 1; used.contains(alias); ++k)
            alias = QStringLiteral("c%1_%2").arg(i).arg(k);
        names[i] = alias;
        used.insert(alias);
    }
    return names;
}

void writeField(QXmlStreamWriter& w, const Field& f, const QString& dataName, int number)
{
    w.writeStartElement(nsSchema, QStringLiteral("AttributeType"));
    w.writeAttribute(QStringLiteral("name"), dataName);
    // rs:name carries the real name only when an alias stands in for it; the reader uses the data
    // name when rs:name is absent.
    if (dataName != f.name)
        w.writeAttribute(nsRowset, QStringLiteral("name"), f.name);
    w.writeAttribute(nsRowset, QStringLiteral("number"), QString::number(number));
    if (f.nullable)
        w.writeAttribute(nsRowset, QStringLiteral("nullable"), QStringLiteral("true"));
    w.writeAttribute(nsRowset, QStringLiteral("writeunknown"), QStringLiteral("true"));
    if (f.autoIncrement)
        w.writeAttribute(nsRowset, QStringLiteral("autoincrement"), QStringLiteral("true"));

    const TypeForm form = typeForm(f.type);
    w.writeEmptyElement(nsSchema, QStringLiteral("datatype"));
    w.writeAttribute(nsDataType, QStringLiteral("type"), QString::fromLatin1(form.dtType));
    if (form.dbType)
        w.writeAttribute(nsRowset, QStringLiteral("dbtype"), QString::fromLatin1(form.dbType));
    // A Text field of size 0 yields maxLength 0, which is left out, and reads back as a Text field
    // of size 0.
    const int maxLength = form.maxLength == -1 ? f.size : form.maxLength;
    if (maxLength > 0)
        w.writeAttribute(nsDataType, QStringLiteral("maxLength"), QString::number(maxLength));
    const int scale = form.scale == -1 ? f.scale : form.scale;
    // A scale form of -2 suppresses rs:scale altogether. DateTime writes its fixed scale of 3, and
    // Decimal writes its own scale, 0 included.
    if (form.scale != -2 && scale >= 0)
        w.writeAttribute(nsRowset, QStringLiteral("scale"), QString::number(scale));
    const int precision = form.precision == -1 ? f.precision : form.precision;
    // A precision of 0 is left out, so a Decimal field without precision writes none and reads
    // back with precision 0.
    if (precision > 0)
        w.writeAttribute(nsRowset, QStringLiteral("precision"), QString::number(precision));
    if (form.fixedLength)
        w.writeAttribute(nsRowset, QStringLiteral("fixedlength"), QStringLiteral("true"));
    // Nullability is written twice, as rs:nullable and as rs:maybenull; the reader prefers
    // rs:nullable when both are present.
    if (!f.nullable)
        w.writeAttribute(nsRowset, QStringLiteral("maybenull"), QStringLiteral("false"));
    if (form.isLong)
        w.writeAttribute(nsRowset, QStringLiteral("long"), QStringLiteral("true"));
    w.writeEndElement();   // AttributeType (the datatype element closes by itself)
}

// ---------------------------------------------------------------------------------------------
// Reading

// ---------------------------------------------------------------------------------------------
// Bounded reading

// Stands between a file and the XML reader so that reading takes bounded memory whatever the file
// holds: the XML reader keeps a whole token (a run of blanks, a start tag with its values, a
// comment) in memory. Blanks between elements beyond the first few of a run are passed over
// (they mean nothing in a record set); a value longer than the longest a column may hold, a
// start tag longer than the values of a row may make it, other text between elements, a comment,
// processing instruction or character-data section longer than any real file holds, and document
// type declarations are refused. Reads UTF-8 and UTF-16 alike (code units of one or two bytes).
class BoundedInput final : public QIODevice {
public:
    // Value: a row or value exceeds limits derived from the columns. Markup: stray text, a comment
    // or a section exceeds the fixed limits, or the file holds a document type declaration.
    // Reader::unreadable() counts Markup, but not Value, as the file's own failure.
    enum class Fault { None, Value, Markup };

    // Opens itself read-only at once, since QXmlStreamReader reads only from an open device.
    explicit BoundedInput(QIODevice& source) : source_(source) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // A fault counts as the end, so the XML reader stops asking. Otherwise the end comes only when
    // the source is drained, no part of a unit waits in pending_, and QIODevice's own buffer is
    // empty.
    bool atEnd() const override { return fault_ != Fault::None || (sourceDone_ && pending_.isEmpty() && QIODevice::bytesAvailable() == 0); }
    // Counts bytes at every stage: QIODevice's buffer, bytes read but not lexed, and what the
    // source still holds.
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + pending_.size() + source_.bytesAvailable(); }
    Fault fault() const { return fault_; }
    QString faultText() const { return faultText_; }
    // The longest value, in characters, that a column of the file may hold.
    void setLongestValue(qint64 characters)
    {
        longestValue_ = characters;
        // The tag limit is four times the longest value but never below the fixed floor. A longest
        // value of 64 leaves 1 048 576 units; one of 1 000 000 raises it to 4 000 000.
        longestTag_ = std::max<qint64>(kLongestTag, 4 * characters);
    }

protected:
    // The device is read-only; every write is refused.
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 readData(char* data, qint64 maxSize) override;

private:
    enum class State { Content, Open, Bang, Tag, Quoted, Comment, Instruction, CData };
    static constexpr qint64 kBlankRun = 256;          // blanks kept of a run between elements
    static constexpr qint64 kLongestText = 64 * 1024;  // other text between elements; comments
    static constexpr qint64 kLongestTag = 1024 * 1024;

    bool refuse(Fault fault, const QString& text)
    {
        // Also sets QIODevice's error string. It always returns false, so take() can return its
        // result directly.
        fault_ = fault;
        faultText_ = text;
        setErrorString(text);
        return false;
    }
    // Takes one code unit; answers whether it is passed on. Sets the fault on a refusal.
    bool take(char16_t u, bool& keep);
    void detectWidth();

    QIODevice& source_;
    QByteArray pending_;   // bytes read but not yet lexed (part of a unit, or the start)
    int width_ = 0;        // bytes a unit: 1 or 2; 0 before the start is seen
    bool bigEndian_ = false;
    bool sourceDone_ = false;
    State state_ = State::Content;
    char16_t quote_ = 0;
    // The two units before the current one, oldest first; they let take() recognise the closing
    // sequences -->, ?> and ]]>.
    char16_t last_[2] = {0, 0};
    qint64 run_ = 0;        // blanks (Content), units (Tag, comments), characters (Quoted)
    qint64 text_ = 0;       // other text between elements since the last element
    qint64 tag_ = 0;
    // Inside a quoted value, true from an '&' up to its ';', so a whole reference adds only one
    // character to run_.
    bool inReference_ = false;
    qint64 longestValue_ = kLongestValue;
    qint64 longestTag_ = 4 * kLongestValue;
    Fault fault_ = Fault::None;
    QString faultText_;
};

void BoundedInput::detectWidth()
{
    // The width is guessed from the first two bytes: a byte order mark, or a zero byte in just one
    // of them. Example: 3C 00 gives little-endian two-byte units, 00 3C big-endian, and EF BB
    // one-byte units. A file holding one non-zero byte counts as two-byte, and that byte later
    // reaches the XML reader as a stray last byte.
    const auto b0 = static_cast<unsigned char>(pending_.size() > 0 ? pending_[0] : 0);
    const auto b1 = static_cast<unsigned char>(pending_.size() > 1 ? pending_[1] : 0);
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 != 0)) {
        width_ = 2;
        bigEndian_ = true;
    } else if ((b0 == 0xFF && b1 == 0xFE) || (b0 != 0 && b1 == 0)) {
        width_ = 2;
        bigEndian_ = false;
    } else {
        width_ = 1;
    }
}

bool BoundedInput::take(char16_t u, bool& keep)
{
    keep = true;
    const bool blank = u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
    const char16_t before = last_[1];
    const char16_t twoBefore = last_[0];
    last_[0] = last_[1];
    last_[1] = u;
    // A small lexer that follows only what the limits need: content between elements, markup
    // openers, tags, quoted values and the three skipped constructs. Well-formedness stays the XML
    // reader's job.
    switch (state_) {
    case State::Content:
        if (u == u'<') {
            state_ = State::Open;
            run_ = 0;
            // Both counters restart at each '<', so their limits apply to each gap between markup.
            text_ = 0;
        } else if (blank) {
            // Blanks after the 256th of a run are dropped rather than refused; keep=false tells
            // readData() not to copy them.
            keep = ++run_ <= kBlankRun;
        } else {
            // A non-blank breaks the blank run and adds to the text counter. Only a '<' resets
            // that counter; blanks leave it alone.
            run_ = 0;
            if (++text_ > kLongestText)
                return refuse(Fault::Markup, QStringLiteral("the file holds more than %1 characters of text between two elements.").arg(kLongestText));
        }
        return true;
    case State::Open:
        // The unit after '<' chooses the construct. Anything but '!' or '?', the '/' of an end tag
        // included, is fed again as the first unit of a tag, so it counts toward tag_.
        if (u == u'!') {
            state_ = State::Bang;
        } else if (u == u'?') {
            state_ = State::Instruction;
        } else {
            state_ = State::Tag;
            tag_ = 0;
            return take(u, keep);
        }
        return true;
    case State::Bang:
        // After '<!' only '-' (comment) or '[' (character-data section) may follow; '<!DOCTYPE'
        // and any other declaration end up in the refusal.
        if (u == u'-')
            state_ = State::Comment;
        else if (u == u'[')
            state_ = State::CData;
        else
            return refuse(Fault::Markup, QStringLiteral("the file holds a document type declaration, which a record set does not use."));
        return true;
    case State::Comment:
    case State::Instruction:
    case State::CData: {
        // A construct ends at '>' preceded by its closer: "--" for comments, '?' for instructions,
        // "]]" for sections. last_ is shifted before this test, so before and twoBefore are the
        // units preceding u.
        const bool end = state_ == State::Comment ? (u == u'>' && before == u'-' && twoBefore == u'-')
            : state_ == State::Instruction        ? (u == u'>' && before == u'?')
                                                  : (u == u'>' && before == u']' && twoBefore == u']');
        if (end) {
            state_ = State::Content;
            run_ = 0;
        } else if (++run_ > kLongestText) {
            return refuse(Fault::Markup, QStringLiteral("the file holds a comment or section longer than %1 characters.").arg(kLongestText));
        }
        return true;
    }
    case State::Tag:
        // Every unit of a tag counts toward tag_, quoted ones included. The limit therefore bounds
        // a whole start tag, such as one row with all its values.
        if (++tag_ > longestTag_)
            return refuse(Fault::Value, QStringLiteral("a row of the file is longer than %1 characters.").arg(longestTag_));
        if (u == u'"' || u == u'\'') {
            state_ = State::Quoted;
            quote_ = u;
            run_ = 0;
            inReference_ = false;
        } else if (u == u'>') {
            state_ = State::Content;
            run_ = 0;
        }
        return true;
    case State::Quoted:
        if (++tag_ > longestTag_)
            return refuse(Fault::Value, QStringLiteral("a row of the file is longer than %1 characters.").arg(longestTag_));
        if (u == quote_) {
            state_ = State::Tag;
            return true;
        }
        // Characters as the XML reader will hold them: a reference counts once, a character
        // written in several units (UTF-8 continuation bytes, low surrogates) once.
        if (inReference_) {
            inReference_ = u != u';';
            return true;
        }
        if (u == u'&')
            inReference_ = true;
        // Example: 'é' in UTF-8 (C3 A9) adds 1 to run_, and "&amp;" adds 1 at its '&' and nothing
        // for the rest.
        if ((width_ == 1 && u >= 0x80 && u <= 0xBF) || (width_ == 2 && QChar::isLowSurrogate(u)))
            return true;
        // run_ counts the characters of the current value only and restarts at each opening quote.
        if (++run_ > longestValue_)
            return refuse(Fault::Value, QStringLiteral("a value of the file is longer than %1 characters.").arg(longestValue_));
        return true;
    }
    return true;
}

qint64 BoundedInput::readData(char* data, qint64 maxSize)
{
    // After a refusal every read reports failure, and finalError() puts the refusal text first.
    if (fault_ != Fault::None)
        return -1;
    qint64 out = 0;
    QByteArray chunk;
    // Loops until some unit is passed on, because a chunk made only of dropped blanks would
    // otherwise return 0, which looks like no data. The breaks below end the loop at the source's
    // end or when the buffer is full.
    while (out == 0) {
        // Refills only when fewer than 4 bytes wait, which keeps pending_ small. Each read asks
        // for at least 4 bytes and at most 64 KiB.
        if (!sourceDone_ && pending_.size() < 4) {
            chunk.resize(std::min<qint64>(std::max<qint64>(maxSize, 4), 64 * 1024));
            const qint64 n = source_.read(chunk.data(), chunk.size());
            // A read of 0 bytes and an error both end the source.
            if (n <= 0)
                sourceDone_ = true;
            else
                pending_.append(chunk.constData(), n);
        }
        if (width_ == 0) {
            // Width detection waits for two bytes unless the source ends with fewer.
            if (pending_.size() < 2 && !sourceDone_)
                continue;
            detectWidth();
        }
        qsizetype at = 0;
        // Copies whole units only and never more than maxSize; half a unit stays in pending_ for
        // the next call.
        while (at + width_ <= pending_.size() && out + width_ <= maxSize) {
            const auto b0 = static_cast<unsigned char>(pending_[at]);
            char16_t u = b0;
            if (width_ == 2) {
                const auto b1 = static_cast<unsigned char>(pending_[at + 1]);
                // Bytes 3C 00 give '<' read little-endian, and 0x3C00 read big-endian.
                u = bigEndian_ ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0);
            }
            bool keep = true;
            if (!take(u, keep)) {
                pending_.clear();
                // Units already copied are still handed out; because of the fault, the following
                // call fails.
                return out > 0 ? out : -1;
            }
            if (keep) {
                // The raw bytes are copied, not the assembled unit, so the XML reader decodes the
                // file's own encoding.
                std::memcpy(data + out, pending_.constData() + at, static_cast<size_t>(width_));
                out += width_;
            }
            at += width_;
        }
        pending_.remove(0, at);
        if (sourceDone_ && pending_.size() < std::max(width_, 1)) {
            // The end: a stray last byte of a two-byte file goes to the XML reader, which refuses it.
            if (!pending_.isEmpty() && out < maxSize) {
                data[out++] = pending_[0];
                pending_.clear();
            }
            break;
        }
        // With a buffer smaller than one unit nothing can be copied; this break returns 0 instead
        // of looping forever.
        if (out + width_ > maxSize)
            break;
    }
    return out;
}

// How a binary column's values appear in rows (bin.hex or bin.base64); every other type is Plain.
enum class Encoding { Plain, Hex, Base64 };

// A schema column as read: its field, the attribute name rows use for it, its rs:number if given
// (which orders the columns) and its binary encoding.
struct Column {
    Field field;
    QString dataName;
    std::optional<int> number;
    Encoding encoding = Encoding::Plain;
};

// The type facets of a column; those of s:datatype override those of s:AttributeType.
struct Facets {
    // Each member stays a null string while its attribute is absent. Later that means "not given"
    // rather than a parse error.
    QString dtType, dbType, maxLength, precision, scale, isLong, maybeNull;
};

QString attributeValue(const QXmlStreamAttributes& attributes, QStringView ns, QStringView name)
{
    // A present but empty attribute yields an empty non-null string, which differs from the null
    // string returned for an absent one; callers tell the two apart with isNull().
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name && a.namespaceUri() == ns)
            return a.value().isEmpty() ? QStringLiteral("") : a.value().toString();
    return QString();   // null: absent
}

void takeFacets(const QXmlStreamAttributes& a, Facets& f)
{
    // Only the facets found are overwritten. Because s:datatype is read after s:AttributeType, its
    // values win.
    auto take = [&](QString& into, QStringView ns, QStringView name) {
        const QString v = attributeValue(a, ns, name);
        if (!v.isNull())
            into = v;
    };
    take(f.dtType, nsDataType, u"type");
    take(f.dbType, nsRowset, u"dbtype");
    take(f.maxLength, nsDataType, u"maxLength");
    take(f.precision, nsRowset, u"precision");
    take(f.scale, nsRowset, u"scale");
    take(f.isLong, nsRowset, u"long");
    take(f.maybeNull, nsRowset, u"maybenull");
}

// Pulls a record set through BoundedInput. open() reads schemas up to the data element, and each
// call to next() then returns one row. The first failure sticks: later calls return false, and
// error() keeps the first message.
class Reader {
public:
    explicit Reader(QIODevice& device) : input_(device), r_(&input_) {}
    // Reads up to the first row of the data section.
    bool open();
    // The next row; false at the end of the data (error() empty) or on a failure.
    bool next(QVariantList& row);
    const QList<Field>& fields() const { return fields_; }
    // error() is empty after a clean end, which is how callers tell the end of the data from a
    // failure.
    QString error() const { return failed_ ? finalError() : QString(); }
    // Whether the failure is the file's (not well-formed, not a record set) rather than a value's.
    bool unreadable() const { return failed_ && !valueFault_ && input_.fault() != BoundedInput::Fault::Value; }

private:
    bool isElement(const QString& ns, QStringView name) const { return r_.namespaceUri() == ns && r_.name() == name; }
    // Keeps only the first message and prefixes it with the XML reader's current line.
    bool fail(const QString& text)
    {
        failed_ = true;
        if (error_.isEmpty())
            error_ = QStringLiteral("Line %1: %2").arg(r_.lineNumber()).arg(text);
        return false;
    }
    // Like fail() but without a line number, for messages about the whole file.
    bool failWith(const QString& text)
    {
        failed_ = true;
        if (error_.isEmpty())
            error_ = text;
        return false;
    }
    // After a reading loop: false when the XML itself is broken.
    bool xmlOk()
    {
        if (r_.hasError())
            failed_ = true;
        return !r_.hasError();
    }
    QString finalError() const;

    bool readSchema();
    bool readElementType();
    bool readAttributeType();
    bool finishSchema();
    bool readRow(QVariantList& values);
    // After the data section: the rest of the document must hold no second schema or data.
    bool finishDocument();

    std::optional<bool> flag(const QString& value, QStringView what, const QString& column);
    std::optional<int> number(const QString& value, QStringView what, const QString& column);
    std::optional<QVariant> value(const Column& c, QStringView text, QString* why) const;

    // Must stay declared before r_: members are built in declaration order, and r_ is given
    // &input_.
    BoundedInput input_;
    QXmlStreamReader r_;
    QString error_;
    bool valueFault_ = false;
    bool failed_ = false;
    bool done_ = false;
    bool nested_ = false;   // inside rs:insert or rs:update
    std::vector<Column> columns_;
    // Maps a data name to its index in columns_ after sorting, for rows whose attributes come out
    // of order.
    QHash<QString, int> byDataName_;
    bool sawElementType_ = false;
    QList<Field> fields_;
};

QString Reader::finalError() const
{
    // Precedence: a refusal of the input first (the XML reader would otherwise report the failed
    // read as its own error), then the first recorded message, then the XML error, then a generic
    // text.
    if (input_.fault() != BoundedInput::Fault::None)
        return QStringLiteral("Line %1: %2").arg(r_.lineNumber()).arg(input_.faultText());
    if (!error_.isEmpty())
        return error_;
    if (r_.hasError())
        return QStringLiteral("Line %1: the file is not well-formed XML: %2").arg(r_.lineNumber()).arg(r_.errorString());
    return QStringLiteral("The file is not a readable record set.");
}

bool Reader::open()
{
    // The first start element is the document root, whatever its name; the loop below scans its
    // children.
    if (!r_.readNextStartElement()) {
        // For a malformed document the message is left to finalError(), which quotes the XML
        // reader's error.
        if (r_.error() != QXmlStreamReader::NotWellFormedError)
            error_ = QStringLiteral("The file holds no XML element.");
        failed_ = true;
        return false;
    }
    bool schemaSeen = false;
    while (r_.readNextStartElement()) {
        if (isElement(nsSchema, u"Schema")) {
            if (schemaSeen)
                return fail(QStringLiteral("the file holds a second schema."));
            if (!readSchema() || !finishSchema())
                return false;
            schemaSeen = true;
        } else if (isElement(nsRowset, u"data")) {
            if (!schemaSeen)
                return fail(QStringLiteral("the data section comes before any record-set schema (s:Schema)."));
            // Returns inside rs:data, so that next() reads its children.
            return true;
        } else {
            // Unknown children of the root are skipped whole.
            r_.skipCurrentElement();
        }
    }
    // Here the root closed without rs:data. Reading on to the end still lets a well-formedness
    // error take precedence over the messages below.
    while (!r_.atEnd() && !r_.hasError())
        r_.readNext();
    if (!xmlOk())
        return false;
    if (!schemaSeen)
        return failWith(QStringLiteral("The file holds no record-set schema (s:Schema)."));
    return failWith(QStringLiteral("The file holds no data section (rs:data)."));
}

bool Reader::next(QVariantList& row)
{
    if (failed_ || done_)
        return false;
    for (;;) {
        // readNextStartElement() returns false at the end of the current parent. Inside rs:insert
        // or rs:update that ends the group and scanning resumes in rs:data; otherwise rs:data
        // itself has ended.
        if (!r_.readNextStartElement()) {
            if (!xmlOk())
                return false;
            if (nested_) {
                nested_ = false;
                continue;
            }
            done_ = true;
            // The rest of the document is still checked; a failure there shows in error(), though
            // this call returns false either way.
            finishDocument();
            return false;
        }
        if (isElement(nsRow, u"row"))
            return readRow(row);
        if (nested_) {
            // Rows added or changed before the record set was saved: their current values count.
            if (isElement(nsRowset, u"original")) {
                r_.skipCurrentElement();
                continue;
            }
            return fail(QStringLiteral("the data section holds the unexpected element <%1>.").arg(r_.qualifiedName()));
        }
        // An rs:insert inside another group is refused, since nested_ is already set and the check
        // above fails it.
        if (isElement(nsRowset, u"insert") || isElement(nsRowset, u"update")) {
            nested_ = true;
        } else if (isElement(nsRowset, u"delete")) {
            r_.skipCurrentElement();   // rows deleted before the record set was saved
        } else {
            return fail(QStringLiteral("the data section holds the unexpected element <%1>.").arg(r_.qualifiedName()));
        }
    }
}

bool Reader::finishDocument()
{
    // Scans the siblings after rs:data inside the root, skipping everything but a second schema or
    // data section.
    while (r_.readNextStartElement()) {
        if (isElement(nsSchema, u"Schema"))
            return fail(QStringLiteral("the file holds a second schema."));
        if (isElement(nsRowset, u"data"))
            return fail(QStringLiteral("the file holds a second data section."));
        r_.skipCurrentElement();
    }
    while (!r_.atEnd() && !r_.hasError())
        r_.readNext();
    return xmlOk();
}

bool Reader::readSchema()
{
    while (r_.readNextStartElement()) {
        if (isElement(nsSchema, u"ElementType")) {
            if (sawElementType_)
                return fail(QStringLiteral("the schema declares a second row type."));
            sawElementType_ = true;
            if (!readElementType())
                return false;
        } else {
            r_.skipCurrentElement();
        }
    }
    return xmlOk();
}

bool Reader::readElementType()
{
    while (r_.readNextStartElement()) {
        if (isElement(nsSchema, u"AttributeType")) {
            if (!readAttributeType())
                return false;
        } else {
            r_.skipCurrentElement();   // s:extends and the like
        }
    }
    return xmlOk();
}

// An absent attribute gives nullopt without failing. A present but unparsable one also gives
// nullopt but records the failure in error_, where readAttributeType() looks for it.
std::optional<bool> Reader::flag(const QString& value, QStringView what, const QString& column)
{
    if (value.isNull())
        return std::nullopt;
    if (const auto b = text::parseBool(value))
        return b;
    fail(QStringLiteral("the column \"%1\" has the invalid %2 \"%3\".").arg(column, what, value));
    return std::nullopt;
}

std::optional<int> Reader::number(const QString& value, QStringView what, const QString& column)
{
    if (value.isNull())
        return std::nullopt;
    // The text must parse as a whole number within the range of int.
    if (const auto n = text::parseInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return static_cast<int>(*n);
    fail(QStringLiteral("the column \"%1\" has the invalid %2 \"%3\".").arg(column, what, value));
    return std::nullopt;
}

bool Reader::readAttributeType()
{
    const QXmlStreamAttributes a = r_.attributes();
    Column c;
    // The unqualified name is the data name rows use; for a column written under an alias, rs:name
    // gives the real name.
    c.dataName = attributeValue(a, u"", u"name");
    if (c.dataName.isEmpty())
        return fail(QStringLiteral("a column of the schema has no name."));
    const QString realName = attributeValue(a, nsRowset, u"name");
    c.field.name = realName.isEmpty() ? c.dataName : realName;
    const QString& name = c.field.name;

    Facets facets;
    takeFacets(a, facets);
    const QString numberText = attributeValue(a, nsRowset, u"number");
    const QString nullableText = attributeValue(a, nsRowset, u"nullable");
    const QString autoText = attributeValue(a, nsRowset, u"autoincrement");
    // Each child is skipped after its facets are taken, s:datatype included, so anything nested
    // deeper is ignored.
    while (r_.readNextStartElement()) {
        if (isElement(nsSchema, u"datatype"))
            takeFacets(r_.attributes(), facets);
        r_.skipCurrentElement();
    }
    if (!xmlOk())
        return false;

    // Every attribute is parsed before error_ is checked below. Since fail() keeps the first
    // message, only the first bad attribute is reported.
    c.number = number(numberText, u"rs:number", name);
    const auto nullable = flag(nullableText, u"rs:nullable", name);
    const auto maybeNull = flag(facets.maybeNull, u"rs:maybenull", name);
    const auto autoIncrement = flag(autoText, u"rs:autoincrement", name);
    const auto isLong = flag(facets.isLong, u"rs:long", name);
    const auto maxLength = number(facets.maxLength, u"dt:maxLength", name);
    const auto precision = number(facets.precision, u"rs:precision", name);
    const auto scale = number(facets.scale, u"rs:scale", name);
    if (!error_.isEmpty())
        return false;
    // Without a word on it, a column may hold NULL (the values of a row may always be left out).
    c.field.nullable = nullable.value_or(maybeNull.value_or(true));
    c.field.autoIncrement = autoIncrement.value_or(false);
    const bool longData = isLong.value_or(false);
    // A negative maxLength counts as 0, which means no width for Text and Binary.
    const int size = std::max(0, maxLength.value_or(0));

    // No type at all means a variable-length string.
    const QString type = facets.dtType.isEmpty() ? QStringLiteral("string") : facets.dtType.toLower();
    const QString dbType = facets.dbType.toLower();
    Field& f = c.field;
    if (type == u"string" || type == u"char" || type == u"uuid") {
        f.type = longData ? FieldType::LongText : FieldType::Text;
        // Example: dt:type="char" without maxLength gives Text of size 1, "string" with
        // dt:maxLength="30" gives Text of size 30, and any long data has size 0.
        f.size = longData ? 0 : type == u"char" && size == 0 ? 1 : size;
    } else if (type == u"int" || type == u"i4" || type == u"ui2") {
        // ui2 and ui4 go to wider signed types that hold their range; i1 goes to SmallInt.
        f.type = FieldType::Integer;
    } else if (type == u"i2" || type == u"i1") {
        f.type = FieldType::SmallInt;
    } else if (type == u"ui1") {
        f.type = FieldType::TinyInt;
    } else if (type == u"i8" || type == u"ui4" || type == u"ui8") {
        f.type = FieldType::BigInt;
    } else if (type == u"boolean") {
        f.type = FieldType::Bit;
    } else if (type == u"fixed.14.4" || (type == u"number" && dbType == u"currency")) {
        f.type = FieldType::Money;
    } else if (type == u"number") {
        f.type = FieldType::Decimal;
        f.precision = std::max(0, precision.value_or(0));
        f.scale = std::max(0, scale.value_or(0));
    } else if (type == u"float" || type == u"r8" || type == u"r4") {
        f.type = FieldType::Float;
    } else if (type == u"datetime" || type == u"date") {
        f.type = FieldType::DateTime;
    } else if (type == u"bin.hex" || type == u"bin.base64") {
        f.type = longData ? FieldType::LongBinary : FieldType::Binary;
        f.size = longData ? 0 : size;
        // The encoding is kept so that row values decode the way they were written.
        c.encoding = type == u"bin.hex" ? Encoding::Hex : Encoding::Base64;
    } else {
        return fail(QStringLiteral("the column \"%1\" has the data type \"%2\", which is not supported.").arg(name, facets.dtType));
    }
    columns_.push_back(std::move(c));
    return true;
}

bool Reader::finishSchema()
{
    if (columns_.empty())
        return fail(QStringLiteral("the schema declares no columns."));
    // Columns are sorted by rs:number only when every column has one; stable_sort keeps file order
    // among equal numbers.
    if (std::all_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.number.has_value(); }))
        std::stable_sort(columns_.begin(), columns_.end(), [](const Column& a, const Column& b) { return *a.number < *b.number; });
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        const Column& c = columns_[static_cast<size_t>(i)];
        // Two columns with the same data name could not be told apart in a row.
        if (byDataName_.contains(c.dataName))
            return fail(QStringLiteral("the schema declares the column \"%1\" twice.").arg(c.dataName));
        if (i > 0 && c.number && *c.number == *columns_[static_cast<size_t>(i - 1)].number)
            return fail(QStringLiteral("two columns of the schema have the number %1.").arg(*c.number));
        byDataName_.insert(c.dataName, i);
        fields_.append(c.field);
    }
    // The longest value a column may hold as the file writes it: text of a width escaped
    // (text::escapeText writes at most six characters for one), bytes as hexadecimal digits.
    qint64 longest = 64;
    // Example: Text of size 50 and Binary of size 100 give max(64, 300, 200) = 300 characters. Any
    // column without a width lifts the limit to kLongestValue.
    for (const Column& c : columns_) {
        const Field& f = c.field;
        if ((f.type == FieldType::Text && f.size > 0) || (f.type == FieldType::Binary && f.size > 0))
            longest = std::max<qint64>(longest, qint64(f.size) * (f.type == FieldType::Text ? 6 : 2));
        else if (f.type == FieldType::Text || f.type == FieldType::LongText || f.type == FieldType::Binary || f.type == FieldType::LongBinary)
            longest = std::max<qint64>(longest, kLongestValue);
    }
    // The cap keeps a huge declared width from lifting the limit above kLongestValue.
    input_.setLongestValue(std::min<qint64>(longest, kLongestValue));
    return true;
}

bool Reader::readRow(QVariantList& values)
{
    const int count = static_cast<int>(columns_.size());
    // Columns the row leaves out stay default QVariants, which are null and stand for NULL.
    values = QVariantList(count);
    const QXmlStreamAttributes attributes = r_.attributes();
    // Columns whose values this row writes escaped.
    QStringList escaped;
    // The escaped marker is found first because it may come after the values it names.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.namespaceUri() == nsEscaped && a.name() == escapedName)
            escaped = a.value().toString().split(u' ', Qt::SkipEmptyParts);
    int expected = 0;   // the columns usually come in schema order
    for (const QXmlStreamAttribute& a : attributes) {
        if (!a.namespaceUri().isEmpty())
            continue;   // markers of the rowset namespace and ours, no column values
        const QStringView name = a.name();
        int index = -1;
        // Fast path: the next schema column matches. Otherwise the hash lookup handles attributes
        // that are reordered or left out.
        if (expected < count && columns_[static_cast<size_t>(expected)].dataName == name)
            index = expected;
        else
            index = byDataName_.value(name.toString(), -1);
        if (index < 0)
            return fail(QStringLiteral("a row has a value for \"%1\", which the schema does not declare.").arg(name));
        // The guess continues from the column found, so one value out of order does not slow the
        // rest.
        expected = index + 1;
        const Column& c = columns_[static_cast<size_t>(index)];
        QString why;
        std::optional<QVariant> v;
        // A listed value is unescaped before the usual checks, and only text columns may be
        // escaped.
        if (escaped.contains(c.dataName)) {
            const auto text = text::unescapeText(a.value());
            if (c.field.type != FieldType::Text && c.field.type != FieldType::LongText)
                why = QStringLiteral("escaped, though the column holds no text");
            else if (!text)
                why = QStringLiteral("not escaped text");
            else
                v = value(c, *text, &why);
        } else {
            v = value(c, a.value(), &why);
        }
        if (!v) {
            valueFault_ = true;
            // The quoted value is cut to 60 characters to keep the message short.
            return fail(QStringLiteral("the column \"%1\" has the value \"%2\": %3.").arg(c.field.name, a.value().left(60), why));
        }
        values[index] = std::move(*v);
    }
    // A row carries its values in attributes; skipCurrentElement() also passes over any children.
    r_.skipCurrentElement();
    return xmlOk();
}

// A value as the file writes it: stricter than typedValue(), which also takes database forms.
std::optional<QVariant> Reader::value(const Column& c, QStringView s, QString* why) const
{
    const Field& f = c.field;
    switch (f.type) {
    case FieldType::Text:
    case FieldType::LongText:
        // Length is measured in UTF-16 code units of the decoded value, against the column's width
        // or else the overall limit.
        if ((f.type == FieldType::Text && f.size > 0 && s.size() > f.size) || s.size() > kLongestValue) {
            *why = QStringLiteral("longer than the column's %1 characters").arg(f.type == FieldType::Text && f.size > 0 ? f.size : kLongestValue);
            return std::nullopt;
        }
        // Empty text becomes an empty non-null string, so an empty value stays distinct from NULL.
        return QVariant(s.isEmpty() ? QStringLiteral("") : s.toString());
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::TinyInt: {
        // SmallInt takes -32768..32767 and TinyInt 0..255, so 256 in a TinyInt column is refused.
        const qint64 low = f.type == FieldType::Integer ? std::numeric_limits<int>::min() : f.type == FieldType::SmallInt ? -32768 : 0;
        const qint64 high = f.type == FieldType::Integer ? std::numeric_limits<int>::max() : f.type == FieldType::SmallInt ? 32767 : 255;
        if (const auto n = text::parseInteger(s, low, high))
            return QVariant(static_cast<int>(*n));
        *why = QStringLiteral("not a whole number from %1 to %2").arg(low).arg(high);
        return std::nullopt;
    }
    case FieldType::BigInt:
        if (const auto n = text::parseInteger(s, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()))
            return QVariant(*n);
        *why = QStringLiteral("not a 64-bit whole number");
        return std::nullopt;
    case FieldType::Bit:
        if (const auto b = text::parseBool(s))
            return QVariant(*b);
        *why = QStringLiteral("not a bit (True, False, 1 or 0)");
        return std::nullopt;
    case FieldType::Money:
    case FieldType::Decimal: {
        const auto canonical = text::canonicalDecimal(s);
        if (!canonical) {
            *why = QStringLiteral("not a number");
            return std::nullopt;
        }
        // A Decimal field that holds no Money keeps the canonical text, which loses no digits.
        if (!holdsMoney(f))
            return QVariant(*canonical);
        // Example: 1.23456 has five decimals and is refused; 1.2345 goes on to typedValue().
        if (text::fractionDigits(*canonical) > 4) {
            *why = QStringLiteral("more than four decimals");
            return std::nullopt;
        }
        // Exact now: at most four decimals. typedValue() checks the range and the precision.
        auto v = typedValue(f, QVariant(*canonical), why);
        if (!v)
            *why = QStringLiteral("out of the column's range");
        return v;
    }
    case FieldType::Float: {
        bool ok = false;
        // Blanks around the number are allowed; infinities and NaN are refused.
        const double d = s.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return QVariant(d);
        *why = QStringLiteral("not a finite number");
        return std::nullopt;
    }
    case FieldType::DateTime:
        if (const auto dt = text::parseDateTime(s))
            return QVariant(*dt);
        *why = QStringLiteral("not a date and time (yyyy-mm-ddThh:mm:ss)");
        return std::nullopt;
    case FieldType::Binary:
    case FieldType::LongBinary:
        if (c.encoding == Encoding::Base64) {
            const auto result = QByteArray::fromBase64Encoding(s.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (result)
                return QVariant(result.decoded.isNull() ? QByteArray("") : result.decoded);
            *why = QStringLiteral("not base64 text");
            return std::nullopt;
        }
        if (const auto bytes = text::parseHex(s))
            return QVariant(*bytes);
        *why = QStringLiteral("not pairs of hexadecimal digits");
        return std::nullopt;
    }
    *why = QStringLiteral("unknown field type");
    return std::nullopt;
}

} // namespace

// ---- Streaming writer -------------------------------------------------------------------------

struct RecordSetWriter::Impl {
    explicit Impl(QIODevice& d) : device(d), w(&d) {}
    QIODevice& device;
    QXmlStreamWriter w;
    QList<Field> fields;
    QStringList names;
    std::vector<QString> texts;   // one row's value texts, kept between rows
    qint64 rows = 0;
    // Index of the field whose value made writeRow() fail; -1 until that happens.
    int failedField = -1;
    bool started = false;
    // Once set, every later writeRow() and finish() call refuses.
    bool failed = false;
};

RecordSetWriter::RecordSetWriter(QIODevice& device) : d_(std::make_unique<Impl>(device)) {}
// Defaulted here, where Impl is complete, as std::unique_ptr needs for its deleter.
RecordSetWriter::~RecordSetWriter() = default;

qint64 RecordSetWriter::rowsWritten() const
{
    return d_->rows;
}

int RecordSetWriter::failedField() const
{
    return d_->failedField;
}

bool RecordSetWriter::begin(const QList<Field>& fields, QString* error)
{
    if (fields.isEmpty()) {
        d_->failed = true;
        setError(error, QStringLiteral("A record set without columns cannot be written."));
        return false;
    }
    for (const Field& f : fields) {
        // Names must be carriable as XML text; those that are not plain XML names get aliases from
        // dataNames().
        if (f.name.isEmpty() || !text::isXmlText(f.name)) {
            d_->failed = true;
            setError(error, QStringLiteral("The column name \"%1\" cannot be written.").arg(f.name));
            return false;
        }
    }
    d_->fields = fields;
    d_->names = dataNames(fields);
    QXmlStreamWriter& w = d_->w;
    // Like ADO: no XML declaration, UTF-8, the root element first in the file.
    w.writeStartElement(QStringLiteral("xml"));
    w.writeNamespace(nsSchema, QStringLiteral("s"));
    w.writeNamespace(nsDataType, QStringLiteral("dt"));
    w.writeNamespace(nsRowset, QStringLiteral("rs"));
    w.writeNamespace(nsRow, QStringLiteral("z"));
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartElement(nsSchema, QStringLiteral("Schema"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    w.writeStartElement(nsSchema, QStringLiteral("ElementType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    // Fields are numbered from 1 in rs:number, which the reader uses to restore the column order.
    for (int i = 0; i < fields.size(); ++i)
        writeField(w, fields[i], d_->names[i], i + 1);
    w.writeEmptyElement(nsSchema, QStringLiteral("extends"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    w.writeEndElement();   // ElementType
    w.writeEndElement();   // Schema
    // rs:data stays open for writeRow(); finish() closes it along with the root element.
    w.writeStartElement(nsRowset, QStringLiteral("data"));
    d_->started = true;
    return true;
}

bool RecordSetWriter::writeRow(const QVariantList& row, QString* error)
{
    if (!d_->started || d_->failed) {
        setError(error, QStringLiteral("The record set writer has not begun or has failed."));
        return false;
    }
    const QList<Field>& fields = d_->fields;
    const int count = static_cast<int>(fields.size());
    const qint64 r = d_->rows;
    auto failed = [&](const QString& text) {
        d_->failed = true;
        setError(error, text);
        return false;
    };
    if (row.size() != count)
        return failed(QStringLiteral("Row %1 has %2 values for %3 columns.").arg(r + 1).arg(row.size()).arg(count));
    // Every value is checked before the row is written, so a refused row leaves no half row.
    std::vector<QString>& texts = d_->texts;
    // texts keeps its strings between rows to reuse their storage. Slots of NULL values keep stale
    // text, so the write loop tests the row again rather than the slot.
    texts.resize(static_cast<size_t>(count));
    QStringList escaped;
    for (int i = 0; i < count; ++i) {
        if (row[i].isNull())
            continue;   // NULL: the attribute is left out
        QString why;
        // typedValue() brings the value into the field's own typed form first, which is the form
        // formatValue() expects.
        const auto typed = typedValue(fields[i], row[i], &why);
        if (!typed) {
            d_->failedField = i;
            return failed(QStringLiteral("Row %1, column \"%2\": %3.").arg(r + 1).arg(fields[i].name, why));
        }
        QString text = formatValue(fields[i], *typed);
        // Text that XML cannot carry as it stands is written escaped, and the row says so.
        if (!text::isXmlText(text)) {
            text = text::escapeText(text);
            // The list holds data names, the names the reader matches attributes against.
            escaped << d_->names[i];
        }
        // The limit applies after escaping, so it bounds the text exactly as it will stand in the
        // file.
        if (text.size() > kLongestValue) {
            d_->failedField = i;
            return failed(QStringLiteral("Row %1, column \"%2\": the value is longer than %3 characters.").arg(r + 1).arg(fields[i].name).arg(kLongestValue));
        }
        texts[static_cast<size_t>(i)] = std::move(text);
    }
    QXmlStreamWriter& w = d_->w;
    w.writeEmptyElement(nsRow, QStringLiteral("row"));
    // The namespace is declared on this row only, before its first attribute.
    if (!escaped.isEmpty())
        w.writeNamespace(nsEscaped, escapedPrefix);
    for (int i = 0; i < count; ++i)
        if (!row[i].isNull())
            w.writeAttribute(d_->names[i], texts[static_cast<size_t>(i)]);
    if (!escaped.isEmpty())
        w.writeAttribute(nsEscaped, escapedName, escaped.join(u' '));
    ++d_->rows;
    // QXmlStreamWriter reports a failed device write through hasError(); the device's error string
    // gives the cause.
    if (w.hasError())
        return failed(QStringLiteral("The record set could not be written: %1").arg(d_->device.errorString()));
    return true;
}

bool RecordSetWriter::finish(QString* error)
{
    if (!d_->started || d_->failed) {
        setError(error, QStringLiteral("The record set writer has not begun or has failed."));
        return false;
    }
    // writeEndDocument() closes rs:data and the root element.
    d_->w.writeEndDocument();
    if (d_->w.hasError()) {
        d_->failed = true;
        setError(error, QStringLiteral("The record set could not be written: %1").arg(d_->device.errorString()));
        return false;
    }
    setError(error, QString());
    return true;
}

bool writeRecordSet(const RecordSet& recordSet, QIODevice& device, QString* error)
{
    RecordSetWriter writer(device);
    // Stops at the first refused row; whatever was already written stays on the device.
    if (!writer.begin(recordSet.fields, error))
        return false;
    for (const QVariantList& row : recordSet.rows)
        if (!writer.writeRow(row, error))
            return false;
    return writer.finish(error);
}

bool writeRecordSetFile(const RecordSet& recordSet, const QString& path, QString* error)
{
    // The save's rename would replace a FIFO or a device's link at the name: it is looked at first.
    if (const auto there = OpenNamedFile(path, FileUse::Look); !there) {
        setError(error, there.value.notAFile ? there.message : QStringLiteral("Cannot write the file \"%1\": %2").arg(path, there.detail));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Cannot write the file \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    if (!writeRecordSet(recordSet, file, error)) {
        // Drops the temporary file so that commit() is never reached for a partial record set.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("Cannot write the file \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// ---- Streaming reader -------------------------------------------------------------------------

struct RecordSetReader::Impl {
    explicit Impl(QIODevice& d) : reader(d) {}
    Reader reader;
    bool opened = false;
};

RecordSetReader::RecordSetReader(QIODevice& device) : d_(std::make_unique<Impl>(device)) {}
RecordSetReader::~RecordSetReader() = default;

bool RecordSetReader::open()
{
    d_->opened = d_->reader.open();
    return d_->opened;
}

const QList<Field>& RecordSetReader::fields() const
{
    return d_->reader.fields();
}

bool RecordSetReader::next(QVariantList& row)
{
    // next() returns false until open() has succeeded.
    return d_->opened && d_->reader.next(row);
}

QString RecordSetReader::error() const
{
    return d_->reader.error();
}

bool RecordSetReader::unreadable() const
{
    return d_->reader.unreadable();
}

std::optional<RecordSet> readRecordSet(QIODevice& device, QString* error)
{
    RecordSetReader reader(device);
    RecordSet result;
    if (reader.open()) {
        result.fields = reader.fields();
        QVariantList row;
        while (reader.next(row))
            result.rows.push_back(std::move(row));
    }
    // Success is judged by the error text, not by next(), which returns false both at the end and
    // on a failure.
    const QString why = reader.error();
    setError(error, why);
    if (!why.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<RecordSet> readRecordSetFile(const QString& path, QString* error, bool* missing)
{
    auto opened = OpenNamedFile(path, FileUse::Read);
    // missing is set before any failure is reported, so callers can tell an absent file from an
    // unreadable one.
    if (missing)
        *missing = opened.value.missing;
    QFile file;
    if (!opened || !opened.value.handTo(file)) {
        setError(error, opened.value.notAFile ? opened.message
                                              : QStringLiteral("Cannot open the file \"%1\": %2").arg(path, opened.ok ? file.errorString() : opened.detail));
        return std::nullopt;
    }
    QString why;
    auto result = readRecordSet(file, &why);
    if (!result)
        setError(error, QStringLiteral("The file \"%1\" is not a readable record set. %2").arg(path, why));
    else
        setError(error, QString());
    return result;
}

} // namespace hv::recordset
