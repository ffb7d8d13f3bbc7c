// A result read whole on the embedded backend is kept compact and turns into QVariants only when
// asked; its typed accessors read numbers, texts and dates straight from it. Every accessor must
// answer exactly what it answers for the same values held as the driver's value lists.
#include "db/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using hv::db::Connection;
using hv::db::Row;
using hv::db::Rows;

namespace {

// Stored values of every storage class (bound as they are, so each keeps its own class in the
// untyped column), and texts that come near the forms the readers know.
struct Stored {
    const char* name;
    QVariant value;
};
const std::vector<Stored>& storedValues()
{
    auto text = [](const char* t) { return QVariant(QString::fromUtf8(t)); };
    static const std::vector<Stored> values = {
        {"null", QVariant(QMetaType::fromType<QString>())}, {"0", qlonglong(0)}, {"1", qlonglong(1)}, {"-5", qlonglong(-5)},
        {"max", std::numeric_limits<qlonglong>::max()}, {"min", std::numeric_limits<qlonglong>::min()}, {"0.0", 0.0},
        {"12.5", 12.5}, {"-0.5", -0.5}, {"1e300", 1e300}, {"0.00005", 0.00005}, {"empty text", text("")},
        {"plain", text("plain")}, {"non-ASCII", text("Zürich – ½")}, {"'12.50'", text("12.50")}, {"' 12 '", text(" 12 ")},
        {"'-3'", text("-3")}, {"abc12", text("abc12")}, {"T", text("T")}, {"y", text("y")}, {"True", text("True")},
        {"false", text("false")}, {"'0'", text("0")}, {"last millisecond", text("2026-02-28 23:59:59.999")},
        {"leap day", text("2024-02-29")}, {"no leap day", text("2023-02-29")}, {"30 February", text("2026-02-30 00:00:00")},
        {"T between", text("2026-01-05T08:30:00")}, {"T with ms", text("2026-01-05T08:30:00.250")},
        {"leading blank", text(" 2026-01-05 08:30:00.000")}, {"one ms digit", text("2026-01-05 08:30:00.5")},
        {"hour 24", text("2026-01-05 24:00:00")}, {"23 bytes not ASCII", text("é026-01-05 08:30:00.00")},
        {"wide digit", text("\xef\xbc\x92" "026-01-05")}, {"short date", text("2026-1-5")}, {"empty bytes", QByteArray("", 0)},
        {"bytes", QByteArray("\0\xff\x10", 3)}, {"date as bytes", QByteArray("2026-01-05")}, {"number as bytes", QByteArray("12")},
    };
    return values;
}

class CompactRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("compact.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("compact-qt"));
            db.setDatabaseName(file_);
            ASSERT_TRUE(db.open());
        }
        hv::db::ConnectParams p;
        p.sqliteFile = file_;
        ASSERT_TRUE(conn_.open(p)) << qPrintable(conn_.lastError());
        ASSERT_TRUE(conn_.exec(QStringLiteral("CREATE TABLE V (Id INTEGER PRIMARY KEY, X, D NUMERIC)")));
        int id = 0;
        for (const Stored& v : storedValues()) {
            // D holds the same value with numeric affinity.
            ASSERT_TRUE(conn_.exec(QStringLiteral("INSERT INTO V (Id, X, D) VALUES (?, ?, ?)"), {++id, v.value, v.value}))
                << v.name << ": " << qPrintable(conn_.lastError());
        }
    }
    void TearDown() override
    {
        conn_.close();
        QSqlDatabase::removeDatabase(QStringLiteral("compact-qt"));
    }

    // The statement's rows as Qt's driver hands them back, held as value lists.
    Rows readByQt(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("compact-qt")));
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        EXPECT_TRUE(q.prepare(sql)) << qPrintable(q.lastError().text());
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        EXPECT_TRUE(q.exec()) << qPrintable(q.lastError().text());
        QStringList names;
        for (int i = 0; i < q.record().count(); ++i)
            names << q.record().fieldName(i);
        std::vector<QVariantList> data;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < names.size(); ++i)
                row << q.value(i);
            data.push_back(row);
        }
        return Rows(names, std::move(data));
    }

    static void expectSameAccessors(const Row& mine, const Row& theirs, QStringView column, const std::string& what)
    {
        EXPECT_EQ(mine.value(column), theirs.value(column)) << what;
        EXPECT_EQ(mine.value(column).metaType(), theirs.value(column).metaType()) << what;
        EXPECT_EQ(mine.isNull(column), theirs.isNull(column)) << what;
        EXPECT_EQ(mine.text(column), theirs.text(column)) << what;
        EXPECT_EQ(mine.text(column).isNull(), theirs.text(column).isNull()) << what;
        EXPECT_EQ(mine.int64(column, -77), theirs.int64(column, -77)) << what;
        EXPECT_EQ(mine.int32(column), theirs.int32(column)) << what;
        EXPECT_EQ(mine.moneyOrNull(column), theirs.moneyOrNull(column)) << what;
        EXPECT_EQ(mine.money(column).raw(), theirs.money(column).raw()) << what;
        EXPECT_EQ(mine.flag(column), theirs.flag(column)) << what;
        EXPECT_EQ(mine.dateTime(column), theirs.dateTime(column)) << what;
        EXPECT_EQ(mine.dateTime(column).isValid(), theirs.dateTime(column).isValid()) << what;
        EXPECT_EQ(mine.bytes(column), theirs.bytes(column)) << what;
        EXPECT_EQ(mine.bytes(column).isNull(), theirs.bytes(column).isNull()) << what;
    }

    QTemporaryDir dir_;
    QString file_;
    Connection conn_;
};

TEST_F(CompactRows, AccessorsAnswerAsForTheDriversValues)
{
    const QString sql = QStringLiteral("SELECT Id, X, D, typeof(X) AS K FROM V ORDER BY Id");
    const Rows theirs = readByQt(sql);
    const auto mine = conn_.query(sql);
    ASSERT_TRUE(mine) << qPrintable(conn_.lastError());
    ASSERT_EQ(mine->size(), static_cast<int>(storedValues().size()));
    ASSERT_EQ(theirs.size(), mine->size());
    for (int r = 0; r < mine->size(); ++r) {
        for (const char* column : {"Id", "X", "d", "K"}) {
            const std::string what = std::string(storedValues()[static_cast<size_t>(r)].name) + " in " + column;
            expectSameAccessors((*mine)[r], theirs[r], QString::fromLatin1(column), what);
        }
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ((*mine)[r].value(c), theirs[r].value(c)) << storedValues()[static_cast<size_t>(r)].name << " at " << c;
    }
    // The value lists made from a compact result are the driver's, after the accessors were used.
    for (int r = 0; r < mine->size(); ++r)
        EXPECT_EQ(mine->raw(r), theirs.raw(r)) << storedValues()[static_cast<size_t>(r)].name;
    // ... and the accessors answer the same once it has turned into value lists.
    for (int r = 0; r < mine->size(); ++r)
        expectSameAccessors((*mine)[r], theirs[r], u"X", storedValues()[static_cast<size_t>(r)].name);
}

TEST_F(CompactRows, WideResultsEmptyResultsAndHandedOverRows)
{
    // More columns than a scan looks through: names are found without regard to case.
    QStringList terms;
    for (int i = 1; i <= 30; ++i)
        terms << QStringLiteral("X AS C%1").arg(i);
    const QString wide = QStringLiteral("SELECT Id, ") + terms.join(QStringLiteral(", ")) + QStringLiteral(" FROM V ORDER BY Id");
    const Rows theirs = readByQt(wide);
    auto mine = conn_.query(wide);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->columns(), theirs.columns());
    EXPECT_EQ(mine->columnIndex(u"c27"), 27);
    EXPECT_EQ(mine->columnIndex(u"C31"), -1);
    for (int r = 0; r < mine->size(); ++r)
        expectSameAccessors((*mine)[r], theirs[r], u"c27", storedValues()[static_cast<size_t>(r)].name);
    // Handing the values over gives the driver's lists and leaves the names.
    const std::vector<QVariantList> taken = mine->takeData();
    ASSERT_EQ(taken.size(), static_cast<size_t>(theirs.size()));
    for (int r = 0; r < theirs.size(); ++r)
        EXPECT_EQ(taken[static_cast<size_t>(r)], theirs.raw(r)) << storedValues()[static_cast<size_t>(r)].name;
    EXPECT_EQ(mine->size(), 0);
    EXPECT_TRUE(mine->empty());
    EXPECT_EQ(mine->columns().size(), 31);

    // No rows: the names only.
    auto none = conn_.query(QStringLiteral("SELECT Id, X FROM V WHERE Id < 0"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(none->columns(), (QStringList{QStringLiteral("Id"), QStringLiteral("X")}));
    EXPECT_TRUE(none->takeData().empty());

    // Rows handed over one at a time are the same value lists.
    int r = 0;
    ASSERT_TRUE(conn_.forEachRow(QStringLiteral("SELECT Id, X, D, typeof(X) AS K FROM V ORDER BY Id"), {}, [&](const QVariantList& row) {
        EXPECT_EQ(row, readByQt(QStringLiteral("SELECT Id, X, D, typeof(X) AS K FROM V WHERE Id = ?"), {r + 1}).raw(0)) << storedValues()[static_cast<size_t>(r)].name;
        ++r;
        return true;
    }));
    EXPECT_EQ(r, static_cast<int>(storedValues().size()));

    // A copy stays readable when the original turns into value lists.
    auto again = conn_.query(QStringLiteral("SELECT X FROM V ORDER BY Id"));
    ASSERT_TRUE(again);
    const Rows copy = *again;
    (void)again->raw(0);
    for (int i = 0; i < copy.size(); ++i)
        EXPECT_EQ(copy[i].text(u"X"), (*again)[i].text(u"X")) << storedValues()[static_cast<size_t>(i)].name;
}

} // namespace
