/*
 * Checks that a table holding every column type passes unchanged from the database into a
 * RecordSet, through writeRecordSet and readRecordSet on an in-memory buffer, and back into a
 * second table. Each stage is compared exactly against the hand-built expected rows. The fixture
 * is parameterised by backend, so createTable picks column types per backend while tableFields
 * stays the single expected schema. The last checks count rows in SQL to show that NULL and empty
 * text stay apart inside the database as well.
 */
#include "DbTest.h"
#include "RecordSetCompare.h"
#include "RecordSetRows.h"

#include <QBuffer>
#include <climits>

using hv::Money;
using hv::db::Backend;
using namespace hv::recordset;

namespace {

// nullable and autoIncrement keep Field's defaults; size, precision and scale default to 0.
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

// The order must match columnList and the CREATE TABLE column order, because rows from the SELECT
// reach fromRows by position. Only Id is marked not nullable, matching its NOT NULL column.
QList<Field> tableFields()
{
    Field id = field("Id", FieldType::Integer);
    id.nullable = false;
    return {id,
            field("Name", FieldType::Text, 40),
            field("Memo", FieldType::LongText),
            field("Qty", FieldType::Integer),
            field("Small", FieldType::SmallInt),
            field("Tiny", FieldType::TinyInt),
            field("Big", FieldType::BigInt),
            field("Flag", FieldType::Bit),
            field("Amount", FieldType::Money),
            field("Rate", FieldType::Decimal, 0, 14, 2),
            field("Ratio", FieldType::Decimal, 0, 17, 5),
            field("Weight", FieldType::Float),
            field("Stamp", FieldType::DateTime),
            field("Pic", FieldType::LongBinary)};
}

// Shared by insert and load, so each value in a row goes in and comes out at the same position.
const char* const columnList = "Id, Name, Memo, Qty, Small, Tiny, Big, Flag, Amount, Rate, Ratio, Weight, Stamp, Pic";

class RecordSetDbTest : public hvtest::DbTest {
protected:
    // A table of every column type, written by hand per backend.
    void createTable(const QString& table)
    {
        // PostgreSQL gets typed columns. The other backend gets loose types: NUMERIC for all three
        // decimals, REAL, TEXT for Stamp and BLOB. The test still expects identical value types
        // after loading.
        const bool pg = backend() == Backend::PostgreSQL;
        // %3 stands for Small, Tiny and Flag; QString::arg replaces every occurrence of a marker,
        // so all three columns get the same type.
        const QString sql = QStringLiteral("CREATE TABLE %1 (Id INTEGER NOT NULL PRIMARY KEY, %2, Memo TEXT, Qty INTEGER, Small %3, "
                                           "Tiny %3, Big BIGINT, Flag %3, Amount %4, Rate %5, Ratio %6, Weight %7, Stamp %8, Pic %9)")
                                .arg(table, conn().dialect().textColumnSql(u"Name", 40), pg ? "SMALLINT" : "INTEGER",
                                     pg ? "NUMERIC(19,4)" : "NUMERIC", pg ? "NUMERIC(14,2)" : "NUMERIC", pg ? "NUMERIC(17,5)" : "NUMERIC",
                                     pg ? "DOUBLE PRECISION" : "REAL", pg ? "TIMESTAMP(3)" : "TEXT", pg ? "BYTEA" : "BLOB");
        ASSERT_TRUE(conn().exec(sql)) << conn().lastError().toStdString();
    }

    void insert(const QString& table, const QVariantList& values)
    {
        // One placeholder per value, so each row passed in must hold exactly one value per column
        // in columnList.
        QString marks = QStringLiteral("?");
        for (int i = 1; i < values.size(); ++i)
            marks += QStringLiteral(", ?");
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, QLatin1String(columnList), marks), values))
            << conn().lastError().toStdString();
    }

    std::optional<RecordSet> load(const QString& table)
    {
        // ORDER BY Id keeps rows in the order 1, 2, 3, because the comparison goes row by row.
        const auto rows = conn().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY Id").arg(QLatin1String(columnList), table));
        EXPECT_TRUE(rows) << conn().lastError().toStdString();
        if (!rows)
            return std::nullopt;
        QString error;
        // A failure is recorded with EXPECT and the empty optional is returned, so the caller's
        // ASSERT ends the test.
        auto rs = fromRows(*rows, tableFields(), &error);
        EXPECT_TRUE(rs) << error.toStdString();
        return rs;
    }
};

TEST_P(RecordSetDbTest, TableSurvivesExportToXmlAndImportIntoAnotherTable)
{
    createTable(QStringLiteral("RsSource"));
    createTable(QStringLiteral("RsTarget"));
    // Every byte value from 0 to 255, so the binary column must survive the XML file without any
    // byte being lost or changed.
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(static_cast<char>(b));

    RecordSet expected;
    expected.fields = tableFields();
    // Row 1 puts quotes, an ampersand, angle brackets, CR LF, mixed line endings, the text ]]>, a
    // four-byte UTF-8 character and trailing spaces into the text columns. It pairs them with the
    // lowest int and SmallInt values and a Money with a large raw value.
    expected.rows.push_back({1, QStringLiteral("O'Hare & \"Sons\" <Dock>\r\nZoë"),
                             QString::fromUtf8("Line one\r\nline two\nthree\r ]]> \xF0\x9F\x9A\x9A Ünïcödé  "), INT_MIN, -32768, 255,
                             QVariant(qint64(9007199254740993LL)), true, QVariant::fromValue(Money::fromRaw(123456789012345)),
                             QVariant::fromValue(Money::fromRaw(-1234567890123400)), QStringLiteral("-123456789012.34567"), 0.1,
                             QDateTime(QDate(2011, 2, 17), QTime(14, 5, 9, 43)), allBytes});
    // Row 2 holds only Id 2; every other column is NULL.
    QVariantList nulls(expected.fields.size());
    nulls[0] = 2;
    expected.rows.push_back(nulls);
    // Row 3 holds empty text and an empty byte array, which must not come back as the NULLs of row
    // 2. It also holds the largest int, the lowest qint64, a Money of raw -1 and a tiny negative
    // double.
    expected.rows.push_back({3, QStringLiteral(""), QStringLiteral(""), INT_MAX, 32767, 0, QVariant(qint64(LLONG_MIN)), false,
                             QVariant::fromValue(Money::fromRaw(-1)), QVariant::fromValue(Money()), QStringLiteral("0.00001"), -2.5e-300,
                             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QByteArray("")});
    for (const QVariantList& row : expected.rows)
        insert(QStringLiteral("RsSource"), row);

    const auto source = load(QStringLiteral("RsSource"));
    ASSERT_TRUE(source);
    hvtest::expectSameRecordSet(expected, *source);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(writeRecordSet(*source, buffer, &error)) << error.toStdString();
    buffer.close();
    // The buffer is reopened read-only after close, so readRecordSet starts at the first byte
    // written.
    buffer.open(QIODevice::ReadOnly);
    const auto file = readRecordSet(buffer, &error);
    ASSERT_TRUE(file) << error.toStdString();
    hvtest::expectSameRecordSet(expected, *file);

    {
        // All rows read back from the file go into the target inside one transaction, and the
        // commit must succeed.
        hv::db::Transaction t(conn());
        ASSERT_TRUE(t.ok());
        for (const QVariantList& row : file->rows)
            insert(QStringLiteral("RsTarget"), row);
        ASSERT_TRUE(t.commit()) << conn().lastError().toStdString();
    }
    const auto target = load(QStringLiteral("RsTarget"));
    ASSERT_TRUE(target);
    hvtest::expectSameRecordSet(expected, *target);
    // NULL and empty text stay apart in the database too.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM RsTarget WHERE Name IS NULL")).toInt(), 1);
    // Exactly one row has empty Name (row 3) and exactly one has NULL Name (row 2), checked by the
    // database itself rather than through the comparison helpers.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM RsTarget WHERE Name = ?"), {QStringLiteral("")}).toInt(), 1);
}

HV_BOTH_BACKENDS(RecordSetDbTest);

} // namespace
