// Builds one minimum-data file (<Table>.xml, a record set) from its readable source
// (minimum/<Table>.json). Run by the build for each of the ten tables; any fault in a source
// file stops the build with the file, the row and the column named.
//
//   HvMinimumDataGen <source.json> <output.xml>
//
// Source file:
//   { "table": "LookCarType",
//     "rows": [ { "LUCarType": "PLT" }, ... ] }
// A row names columns by their own spelling; a column that no row names is not in the file
// (the table gives it its default when loaded). Values: text, numbers, true/false, null, and
//   {"scramble": "3.2"}           the text in scrambled form (as Control and passwords hold it)
//   {"lines": ["T", "E", ...]}    long text of lines (rights and preference lines)
#include "RecordSet.h"
#include "RecordSetRows.h"
#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>
#include <cstdio>

using namespace hv;
using recordset::Field;
using recordset::FieldType;
using recordset::fieldOf;

namespace {

// Carries a message from `build` to `main`, which prints it after the source path, deletes the
// output and exits with 1.
struct Failure {
    QString text;
};

// Every check calls this instead of returning an error code, so building stops at the first fault
// found.
[[noreturn]] void fail(const QString& text)
{
    throw Failure{text};
}

// The source value as the value handed to the record set.
QVariant sourceValue(const QJsonValue& v, const QString& where)
{
    switch (v.type()) {
    case QJsonValue::Null: return QVariant();
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // A double that survives the round trip through `qint64` unchanged is whole: 3.0 becomes
        // the integer 3, while 2.5 becomes the text "2.5", written with 17 significant digits so
        // the value reads back exactly.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String: return v.toString();
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        // An object value must have exactly one member. The scramble form is refused unless its
        // plain text is single-byte, and is checked before `ScrambleText` runs.
        if (o.size() == 1 && o.contains(u"scramble")) {
            const QString plain = o.value(u"scramble").toString();
            if (!IsSingleByteText(plain))
                fail(where + QStringLiteral(": only single-byte text can be scrambled"));
            return ScrambleText(plain);
        }
        // Every entry of the lines array must be a string; `TextOfLines` joins them into the one
        // long text value.
        if (o.size() == 1 && o.contains(u"lines") && o.value(u"lines").isArray()) {
            QStringList lines;
            for (const QJsonValue& l : o.value(u"lines").toArray()) {
                if (!l.isString())
                    fail(where + QStringLiteral(": every line must be text"));
                lines << l.toString();
            }
            return TextOfLines(lines);
        }
        fail(where + QStringLiteral(": an object value must be {\"scramble\": text} or {\"lines\": [text, ...]}"));
    }
    // Arrays, and anything else unknown, fall through to the final failure.
    case QJsonValue::Array:
    case QJsonValue::Undefined: break;
    }
    fail(where + QStringLiteral(": a value must be text, a number, true/false, null or an object"));
}

// Reads the JSON source and checks it against the schema's description of `expectedTable`. It
// returns a record set whose fields are the used columns in the table's own order, with one value
// list per row. Rows are numbered from 1 in every message.
recordset::RecordSet build(const QString& sourcePath, const QString& expectedTable)
{
    QFile f(sourcePath);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read: ") + f.errorString());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError)
        fail(QStringLiteral("not valid JSON at offset %1: %2").arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject())
        fail(QStringLiteral("the file must hold one object with \"table\" and \"rows\""));
    const QJsonObject top = doc.object();
    // Only table, rows and note are accepted at the top level; note is allowed but not read here.
    for (auto it = top.begin(); it != top.end(); ++it)
        if (it.key() != u"table" && it.key() != u"rows" && it.key() != u"note")
            fail(QStringLiteral("unknown entry \"%1\" (expected \"table\", \"rows\" and an optional \"note\")").arg(it.key()));
    const QString tableName = top.value(u"table").toString();
    // The same checked look-ups as every other place that names a table or column.
    const db::TableDef* table = nullptr;
    // An `UnknownColumn` thrown by the look-up leaves `table` null, and the test below reports the
    // name.
    try {
        table = &schema::requireTable(tableName);
    } catch (const db::UnknownColumn&) {
    }
    // The found table's name must equal the given text exactly, so a look-up that matches under
    // another spelling still fails.
    if (!table || table->name != tableName)
        fail(QStringLiteral("\"%1\" is not a table of the system (names are spelled as the table descriptions spell them)").arg(tableName));
    // `main` passes the source file's base name, so LookCarType.json must describe LookCarType.
    if (tableName != expectedTable)
        fail(QStringLiteral("the file %1.json describes the table \"%2\"").arg(expectedTable, tableName));
    if (!top.value(u"rows").isArray())
        fail(QStringLiteral("\"rows\" must be a list of objects"));
    const QJsonArray sourceRows = top.value(u"rows").toArray();

    // The columns that some row names, in the table's column order.
    QSet<QString> named;
    // First pass: every row must be an object, and every key must name a column spelled exactly as
    // the schema spells it; the names found are gathered for the column choice below.
    for (qsizetype r = 0; r < sourceRows.size(); ++r) {
        if (!sourceRows[r].isObject())
            fail(QStringLiteral("row %1 is not an object").arg(r + 1));
        const QJsonObject row = sourceRows[r].toObject();
        for (auto it = row.begin(); it != row.end(); ++it) {
            const db::ColumnDef* c = nullptr;
            try {
                c = &schema::requireColumn(tableName, it.key());
            } catch (const db::UnknownColumn&) {
                fail(QStringLiteral("row %1: the table %2 has no column \"%3\"").arg(r + 1).arg(tableName, it.key()));
            }
            if (c->name != it.key())
                fail(QStringLiteral("row %1: the column \"%2\" is spelled \"%3\"").arg(r + 1).arg(it.key(), c->name));
            named.insert(c->name);
        }
    }
    recordset::RecordSet rs;
    std::vector<const db::ColumnDef*> columns;
    // Columns follow the table's order, not the order the rows name them in. With no rows at all
    // every column is kept, so an empty table still carries its full field list.
    for (const db::ColumnDef& c : table->columns) {
        if (!named.contains(c.name) && !sourceRows.isEmpty())
            continue;
        columns.push_back(&c);
        rs.fields << fieldOf(c);
    }

    QSet<QString> keys;
    for (qsizetype r = 0; r < sourceRows.size(); ++r) {
        const QJsonObject row = sourceRows[r].toObject();
        QVariantList values;
        QStringList keyParts;
        for (qsizetype i = 0; i < rs.fields.size(); ++i) {
            const db::ColumnDef& c = *columns[static_cast<size_t>(i)];
            const QString where = QStringLiteral("row %1, column %2").arg(r + 1).arg(c.name);
            // A column that a row leaves out is given as null, which `typedValue` then converts or
            // rejects like any other value.
            const QVariant given = row.contains(c.name) ? sourceValue(row.value(c.name), where) : QVariant();
            QString why;
            const auto value = recordset::typedValue(rs.fields[i], given, &why);
            if (!value)
                fail(where + QStringLiteral(": ") + why);
            // Null is refused for a non-nullable column or a key column unless the column has a
            // default. E.g. a key column without a default fails here, while a nullable non-key
            // column accepts null.
            if (value->isNull() && (!c.nullable || table->isKeyColumn(c.name)) && !c.defaultValue)
                fail(where + QStringLiteral(": the column takes no empty (NULL) value"));
            // Width, single-byte and trailing-blank checks work on the value's text form and skip
            // nulls.
            if (c.hasWidth() && !value->isNull()) {
                const QString text = value->toString();
                if (text.size() > c.size)
                    fail(where + QStringLiteral(": \"%1\" has %2 characters; the column holds at most %3")
                                     .arg(text).arg(text.size()).arg(c.size));
                if (!IsSingleByteText(text))
                    fail(where + QStringLiteral(": the column holds single-byte text only"));
                if (table->isKeyColumn(c.name) && TrimTrailingBlanks(text) != text)
                    fail(where + QStringLiteral(": a key value ends with blanks"));
            }
            if (table->isKeyColumn(c.name))
                keyParts << value->toString().toUpper();
            values << *value;
        }
        // Tables without a key skip the duplicate check.
        if (!table->key.isEmpty()) {
            // Parts are joined with U+001F, so the keys ("AB","C") and ("A","BC") stay distinct.
            const QString key = keyParts.join(QChar(0x1f));
            if (keys.contains(key))
                fail(QStringLiteral("row %1: the key %2 is there twice (keys compare without regard to case)")
                         .arg(r + 1).arg(keyParts.join(QStringLiteral(", "))));
            keys.insert(key);
        }
        rs.rows.push_back(std::move(values));
    }
    return rs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Wrong usage exits with 2, keeping it apart from a data fault, which exits with 1.
    if (args.size() != 3) {
        err << "usage: HvMinimumDataGen <source.json> <output.xml>" << Qt::endl;
        return 2;
    }
    const QString source = args[1];
    const QString output = args[2];
    try {
        // The expected table is the complete base name, e.g. minimum/LookCarType.json gives
        // LookCarType.
        const recordset::RecordSet rs = build(source, QFileInfo(source).completeBaseName());
        QString error;
        if (!recordset::writeRecordSetFile(rs, output, &error))
            fail(QStringLiteral("cannot write %1: %2").arg(output, error));
    } catch (const Failure& f) {
        err << source << ": " << f.text << Qt::endl;
        QFile::remove(output);
        return 1;
    }
    return 0;
}
