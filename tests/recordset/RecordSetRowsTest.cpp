/*
 * Tests fromRows, which turns a query result of column names and raw value lists into a RecordSet
 * typed by a given field list. The first test feeds rows in backend shapes and compares them with
 * hand-built typed rows through expectSameRecordSet. The second checks that a missing column and
 * an unreadable value both fail, each with its own message.
 */
#include "RecordSetCompare.h"
#include "RecordSetRows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using hv::Money;
using namespace hv::recordset;

namespace {

// Builds a Field from a name and type. Size, precision and scale default to zero, which the list
// below leaves in place for types that take none.
Field field(const char* name, FieldType type, int size = 0, int precision = 0, int scale = 0)
{
    Field f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    f.precision = precision;
    f.scale = scale;
    return f;
}

// Column list shared by both tests. Rate has precision 14 and scale 2 while Ratio has precision 17
// and scale 5, and that difference decides below whether a decimal comes back as Money or as text.
const QList<Field> fields = {
    field("Id", FieldType::Integer),       field("Name", FieldType::Text, 40),        field("Amount", FieldType::Money),
    field("Stamp", FieldType::DateTime),   field("Flag", FieldType::Bit),             field("Rate", FieldType::Decimal, 0, 14, 2),
    field("Ratio", FieldType::Decimal, 0, 17, 5), field("Big", FieldType::BigInt), field("Pic", FieldType::LongBinary),
};

} // namespace

TEST(RecordSetRows, RawBackendValuesBecomeTypedValues)
{
    // As SQLite hands them over: names in another case, dates as text, money as double, bits as
    // integers, decimals as text, typed NULLs, an empty blob as a null byte array.
    const QStringList columns = {"id", "NAME", "amount", "stamp", "flag", "rate", "ratio", "big", "pic", "Unused"};
    // Row 1 has a value in every column, row 2 has typed NULLs everywhere but the Id, and row 3
    // has empty and zero values. The trailing Unused column matches no field, so each expected row
    // has only the nine field values.
    std::vector<QVariantList> data;
    data.push_back({qint64(1), QStringLiteral("Zoë"), 12345678901.2345, QStringLiteral("2011-02-17 14:05:09.043"), qint64(1),
                    QStringLiteral("1234.50"), QStringLiteral("12345.67890"), QStringLiteral("9007199254740993"),
                    QByteArray("\x00\x01", 2), QStringLiteral("x")});
    QVariantList nulls;
    for (int i = 0; i < columns.size(); ++i)
        nulls.append(QVariant(QMetaType(QMetaType::QString)));
    nulls[0] = qint64(2);
    data.push_back(nulls);
    data.push_back({qint64(3), QVariant(QString()), qint64(0), QStringLiteral("2011-02-17 00:00:00.000"), qint64(0), 0.5, 0.00001,
                    qint64(-1), QVariant(QByteArray()), QVariant()});
    const hv::db::Rows rows(columns, data);

    QString error;
    const auto rs = fromRows(rows, fields, &error);
    ASSERT_TRUE(rs) << error.toStdString();

    RecordSet expected;
    expected.fields = fields;
    // The amount 12345678901.2345 is expected as raw 123456789012345, in ten-thousandths. Rate
    // 1234.50 comes back as Money raw 12345000, Ratio stays text with its trailing zero dropped,
    // and .043 becomes 43 milliseconds.
    expected.rows.push_back({1, QStringLiteral("Zoë"), QVariant::fromValue(Money::fromRaw(123456789012345)),
                             QDateTime(QDate(2011, 2, 17), QTime(14, 5, 9, 43)), true, QVariant::fromValue(Money::fromRaw(12345000)),
                             QStringLiteral("12345.6789"), QVariant(qint64(9007199254740993LL)), QByteArray("\x00\x01", 2)});
    // The typed NULLs read in row 2 are expected as plain invalid QVariants.
    QVariantList expectedNulls(fields.size());
    expectedNulls[0] = 2;
    expected.rows.push_back(expectedNulls);
    // An empty QString comes back as an empty string rather than a null one, 0.5 becomes Money raw
    // 5000, and the null byte array becomes an empty one.
    expected.rows.push_back({3, QStringLiteral(""), QVariant::fromValue(Money()), QDateTime(QDate(2011, 2, 17), QTime(0, 0)), false,
                             QVariant::fromValue(Money::fromRaw(5000)), QStringLiteral("0.00001"), QVariant(qint64(-1)),
                             QByteArray("")});
    hvtest::expectSameRecordSet(expected, *rs);
}

TEST(RecordSetRows, MissingColumnsAndUnreadableValuesAreReported)
{
    const hv::db::Rows rows({"Id", "Stamp"}, {{qint64(1), QStringLiteral("2011-02-17 14:05:09.000")}, {qint64(2), QStringLiteral("soon")}});
    QString error;
    // The field list asks for Name, which the result lacks, and the error names that column.
    EXPECT_FALSE(fromRows(rows, {field("Id", FieldType::Integer), field("Name", FieldType::Text)}, &error));
    EXPECT_EQ(error, QStringLiteral("The query result has no column \"Name\"."));
    // Row 1 converts but row 2 holds "soon". The error counts rows from 1 and names both the
    // column and the raw value.
    EXPECT_FALSE(fromRows(rows, {field("Id", FieldType::Integer), field("Stamp", FieldType::DateTime)}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Row 2, column \"Stamp\": \"soon\" is not a date and time"))) << error.toStdString();
}
