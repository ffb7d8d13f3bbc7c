// The embedded backend runs its statements on the SQLite handle directly. Callers were written
// against the values Qt's SQLite driver hands back, so the connection must give the very same
// values (type and content), column names and failures for every kind of value, both ways.
#include "db/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using hv::db::Backend;
using hv::db::Connection;

namespace {

// Each test gets a fresh database file, opened twice: by Qt's SQLite driver under the name
// parity-qt and by the Connection under test, so rows written through one are read through the
// other.
class SqliteDriverParity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("parity.db"));
        {
            // The handle lives only in this block, so no QSqlDatabase copy remains when TearDown
            // removes the named connection; qt() fetches a new copy each time.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("parity-qt"));
            db.setDatabaseName(file_);
            ASSERT_TRUE(db.open());
        }
        hv::db::ConnectParams p;
        p.backend = Backend::SQLite;
        p.sqliteFile = file_;
        ASSERT_TRUE(conn_.open(p)) << qPrintable(conn_.lastError());
        // A column for each declared type and X with none, so values pass through each of SQLite's
        // column affinities.
        ASSERT_TRUE(conn_.exec(QStringLiteral("CREATE TABLE V (N INTEGER, R REAL, T TEXT, B BLOB, D NUMERIC, X)")));
    }
    void TearDown() override
    {
        conn_.close();
        QSqlDatabase::removeDatabase(QStringLiteral("parity-qt"));
    }
    QSqlDatabase qt() const { return QSqlDatabase::database(QStringLiteral("parity-qt")); }

    // Every row of a statement as Qt's driver reads it, with the connection's settings.
    std::pair<QStringList, std::vector<QVariantList>> readByQt(const QString& sql)
    {
        QSqlQuery q(qt());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // EXPECT, not ASSERT: gtest's ASSERT macros return from the function and compile only in
        // functions returning void.
        EXPECT_TRUE(q.exec(sql)) << qPrintable(q.lastError().text());
        QStringList names;
        // Names come from the record, so a statement with no rows still gives its columns.
        for (int i = 0; i < q.record().count(); ++i)
            names << q.record().fieldName(i);
        std::vector<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < names.size(); ++i)
                row << q.value(i);
            rows.push_back(row);
        }
        return {names, rows};
    }

    void expectSameRead(const QString& sql)
    {
        const auto [names, expected] = readByQt(sql);
        const auto rows = conn_.query(sql);
        ASSERT_TRUE(rows) << qPrintable(conn_.lastError());
        EXPECT_EQ(rows->columns(), names) << qPrintable(sql);
        ASSERT_EQ(size_t(rows->size()), expected.size()) << qPrintable(sql);
        for (int r = 0; r < rows->size(); ++r) {
            for (int c = 0; c < names.size(); ++c) {
                const QVariant& mine = rows->raw(r).at(c);
                const QVariant& theirs = expected[size_t(r)].at(c);
                // Type and null-ness are checked apart because QVariant equality can hold across
                // numeric types, such as int 1 and double 1.0.
                EXPECT_EQ(mine.metaType(), theirs.metaType()) << qPrintable(sql) << " row " << r << " column " << c;
                EXPECT_EQ(mine.isNull(), theirs.isNull()) << qPrintable(sql) << " row " << r << " column " << c;
                EXPECT_EQ(mine, theirs) << qPrintable(sql) << " row " << r << " column " << c;
            }
        }
    }

    QTemporaryDir dir_;
    QString file_;
    Connection conn_;
};

TEST_F(SqliteDriverParity, ReadsEveryStorageClassAsTheDriverDoes)
{
    // Row two holds the smallest 64-bit integer and an empty text and blob; row three holds 2^53 +
    // 1, which a double cannot hold exactly, non-ASCII text and '12.50', which the NUMERIC
    // column's affinity stores as a number; the last row is all NULL.
    ASSERT_TRUE(conn_.exec(QStringLiteral(
        "INSERT INTO V (N, R, T, B, D, X) VALUES "
        "(1, 12.5, 'plain', X'00FF10', 12.3456, NULL),"
        "(-9223372036854775808, 0.1, '', X'', 100, 'text in an untyped column'),"
        "(9007199254740993, 1e300, 'Zürich – ½ “quoted”', NULL, '12.50', 7),"
        "(NULL, NULL, NULL, NULL, NULL, NULL)")));
    expectSameRead(QStringLiteral("SELECT * FROM V ORDER BY rowid"));
    // Expression columns have no declared type, and unaliased ones are named by SQLite, such as
    // count(*), so both sides must agree without a table column behind them.
    expectSameRead(QStringLiteral("SELECT count(*), sum(R), max(T) AS \"Quoted Name\", N * 2 AS Twice, 1.0 * 3, length(B) FROM V"));
    // An empty result must still give its one column name.
    expectSameRead(QStringLiteral("SELECT N FROM V WHERE 1 = 0"));
}

TEST_F(SqliteDriverParity, BindsEveryValueKindAsTheDriverDoes)
{
    const QVariantList kinds{QVariant(true), QVariant(int(-7)), QVariant(uint(4000000000u)), QVariant(qlonglong(1) << 40),
                             QVariant(2.25), QVariant(QString()), QVariant(QStringLiteral("")), QVariant(QStringLiteral("é'\"")),
                             QVariant(QByteArray()), QVariant(QByteArray("", 0)), QVariant(QByteArray("\0a\xff", 3)),
                             QVariant(QTime(23, 59, 59, 999)), QVariant(QDate(2011, 3, 31)), QVariant(QMetaType(QMetaType::Int)),
                             QVariant(float(1.5f)), QVariant(qulonglong(18446744073709551615ull))};
    int n = 0;
    for (const QVariant& v : kinds) {
        ++n;
        // The same value through the driver and through the connection, into twin rows.
        QSqlQuery q(qt());
        // Qt's row gets key -n and the connection's row n, so ordering by abs(N), N places each
        // driver row just before its twin: -3, then 3.
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO V (N, X) VALUES (?, ?)")));
        q.bindValue(0, -n);
        // The driver gets the value after Connection::toBindValue and the connection gets it raw,
        // so the connection's own binding must store the same thing.
        q.bindValue(1, Connection::toBindValue(v, Backend::SQLite));
        ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text());
        ASSERT_TRUE(conn_.exec(QStringLiteral("INSERT INTO V (N, X) VALUES (?, ?)"), {n, v})) << qPrintable(conn_.lastError());
    }
    const auto rows = conn_.query(QStringLiteral("SELECT N, X, typeof(X) AS K FROM V ORDER BY abs(N), N"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2 * n);
    for (int i = 0; i < rows->size(); i += 2) {
        const QVariantList& byQt = rows->raw(i);
        const QVariantList& byUs = rows->raw(i + 1);
        // typeof(X) shows the storage class SQLite chose, which equal-looking values could hide.
        EXPECT_EQ(byUs.at(2), byQt.at(2)) << "value " << byUs.at(0).toInt();
        EXPECT_EQ(byUs.at(1), byQt.at(1)) << "value " << byUs.at(0).toInt();
    }
}

TEST_F(SqliteDriverParity, BatchesAndFailuresReadAsBefore)
{
    ASSERT_TRUE(conn_.exec(QStringLiteral("CREATE TABLE K (Id INTEGER NOT NULL PRIMARY KEY, Name TEXT NOT NULL)")));
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 500; ++i)
        rows.push_back({i, QStringLiteral("row %1").arg(i)});
    // All 500 rows go through one statement; 1 + 2 + ... + 500 = 500 * 501 / 2 = 125250 shows each
    // key arrived once.
    ASSERT_TRUE(conn_.execBatch(QStringLiteral("INSERT INTO K (Id, Name) VALUES (?, ?)"), rows));
    EXPECT_EQ(conn_.rowsAffected(), 500);
    EXPECT_EQ(conn_.scalar(QStringLiteral("SELECT sum(Id) FROM K")).toLongLong(), 125250);

    // A key that exists: the database's own words, as the driver reported them.
    QSqlQuery q(qt());
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO K (Id, Name) VALUES (1, 'again')")));
    EXPECT_FALSE(conn_.exec(QStringLiteral("INSERT INTO K (Id, Name) VALUES (?, ?)"), {1, QStringLiteral("again")}));
    // The connection must report SQLite's own message, equal to the driver's database text once
    // trimmed.
    EXPECT_EQ(conn_.lastError(), q.lastError().databaseText().trimmed());
    EXPECT_TRUE(conn_.lastError().contains(QStringLiteral("UNIQUE")));
    // A batch stops at its first failure.
    EXPECT_FALSE(conn_.execBatch(QStringLiteral("INSERT INTO K (Id, Name) VALUES (?, ?)"),
                                 {{1000, QStringLiteral("new")}, {1001, QVariant(QMetaType(QMetaType::QString))}, {1002, QStringLiteral("x")}}));
    // Row 1000 went in before the typed null string for 1001 broke NOT NULL; 1002 was never tried,
    // and 1000 is not rolled back, hence 501 rows below.
    EXPECT_TRUE(conn_.lastError().contains(QStringLiteral("NOT NULL")));
    EXPECT_EQ(conn_.scalar(QStringLiteral("SELECT count(*) FROM K WHERE Id >= 1001")).toInt(), 0);
    // Wrong statements fail and leave the connection usable.
    EXPECT_FALSE(conn_.query(QStringLiteral("SELECT nothing FROM nowhere")));
    EXPECT_FALSE(conn_.lastError().isEmpty());
    // Two statements in one call are refused whole: the DELETE never runs, as the count of 501
    // shows.
    EXPECT_FALSE(conn_.exec(QStringLiteral("DELETE FROM K; DROP TABLE K")));
    EXPECT_FALSE(conn_.exec(QStringLiteral("SELECT ?"), {}));
    EXPECT_EQ(conn_.scalar(QStringLiteral("SELECT count(*) FROM K")).toInt(), 501);
    // Rows changed are the statement's own.
    ASSERT_TRUE(conn_.exec(QStringLiteral("UPDATE K SET Name = ? WHERE Id <= ?"), {QStringLiteral("low"), 10}));
    // Ten, not the batch's 500: rowsAffected covers only the latest statement.
    EXPECT_EQ(conn_.rowsAffected(), 10);
}

TEST_F(SqliteDriverParity, SchemaChangesAndTransactionsSeeTheSameHandle)
{
    ASSERT_TRUE(conn_.exec(QStringLiteral("CREATE TABLE S (A INTEGER)")));
    ASSERT_TRUE(conn_.exec(QStringLiteral("INSERT INTO S (A) VALUES (?)"), {1}));
    const auto before = conn_.query(QStringLiteral("SELECT * FROM S"));
    ASSERT_TRUE(before);
    EXPECT_EQ(before->columns().size(), 1);
    ASSERT_TRUE(conn_.exec(QStringLiteral("ALTER TABLE S ADD COLUMN B TEXT")));
    // Same text as the first SELECT, so a statement kept from before the ALTER must not report the
    // old single column.
    const auto after = conn_.query(QStringLiteral("SELECT * FROM S"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->columns(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    {
        hv::db::Transaction tx(conn_);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(conn_.exec(QStringLiteral("INSERT INTO S (A) VALUES (?)"), {2}));
        tx.rollback();
    }
    EXPECT_EQ(conn_.scalar(QStringLiteral("SELECT count(*) FROM S")).toInt(), 1);
    {
        hv::db::Transaction tx(conn_);
        ASSERT_TRUE(conn_.exec(QStringLiteral("INSERT INTO S (A) VALUES (?)"), {3}));
        ASSERT_TRUE(conn_.query(QStringLiteral("SELECT A FROM S ORDER BY A")));
        // The commit must succeed even though a query ran inside the transaction.
        ASSERT_TRUE(tx.commit()) << qPrintable(conn_.lastError());
    }
    QSqlQuery q(qt());
    // Read through the driver's own handle, so a count of 2 (rows 1 and 3) shows the commit
    // reached the file.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM S")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    // Closing with statements kept closes the database cleanly; it opens again.
    conn_.close();
    hv::db::ConnectParams p;
    p.sqliteFile = file_;
    ASSERT_TRUE(conn_.open(p)) << qPrintable(conn_.lastError());
    EXPECT_EQ(conn_.scalar(QStringLiteral("SELECT count(*) FROM S")).toInt(), 2);
}

} // namespace
