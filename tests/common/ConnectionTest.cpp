#include "DbTest.h"
#include "ConnectionSettings.h"
#include "TestSupport.h"
#include "Workstations.h"

#include <QElapsedTimer>

#include <QDateTime>
#include <functional>

#include <limits>
#include <map>
#include <string>

using hv::Money;
using hv::db::Backend;

namespace {

class ConnectionTest : public hvtest::DbTest {
protected:
    void makeKeyedTable()
    {
        const auto& d = conn().dialect();
        ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE Keyed (") + d.textColumnSql(u"KeyNo", 10)
                                + QStringLiteral(" NOT NULL PRIMARY KEY, ") + d.textColumnSql(u"Name", 40) + u')'))
            << qPrintable(conn().lastError());
    }
};

TEST_P(ConnectionTest, ApostropheIsStoredAndFoundThroughBoundParameters)
{
    makeKeyedTable();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"),
                            {QStringLiteral("O'Hare"), QStringLiteral("Dock 'B'; DROP TABLE Keyed --")}));
    const auto rows = conn().query(QStringLiteral("SELECT Name FROM Keyed WHERE KeyNo = ?"), {QStringLiteral("O'Hare")});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().text(u"Name"), QStringLiteral("Dock 'B'; DROP TABLE Keyed --"));
}

TEST_P(ConnectionTest, TextComparesWithoutCaseAndKeysCollide)
{
    makeKeyedTable();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("New"), QStringLiteral("x")}));
    EXPECT_FALSE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("NEW"), QStringLiteral("y")}));
    EXPECT_FALSE(conn().lastError().isEmpty());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed WHERE KeyNo = ?"), {QStringLiteral("nEw")}).toInt(), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed WHERE Name LIKE ?"), {QStringLiteral("X%")}).toInt(), 1);
}

TEST_P(ConnectionTest, OverlongTextIsRefused)
{
    makeKeyedTable();
    EXPECT_FALSE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("ABCDEFGHIJK"), QString()}));
    EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("ABCDEFGHIJ"), QString()}));
}

TEST_P(ConnectionTest, ValuesRoundTripExactly)
{
    const bool pg = backend() == Backend::PostgreSQL;
    ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE Vals (Id INTEGER NOT NULL PRIMARY KEY, Big BIGINT, Amount %1, Stamp %2, Bit %3, Pic %4, Memo TEXT)")
                                .arg(pg ? "NUMERIC(19,4)" : "NUMERIC", pg ? "TIMESTAMP(3)" : "TEXT", pg ? "SMALLINT" : "INTEGER",
                                     pg ? "BYTEA" : "BLOB")))
        << qPrintable(conn().lastError());
    const QDateTime stamp(QDate(2011, 2, 17), QTime(14, 5, 9, 42));
    const QByteArray pic("\x00\x01\xff\x7f'\"", 6);
    const Money amount = Money::fromRaw(123456789012345);   // 12,345,678,901.2345
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Vals VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {1, qint64(9007199254740993LL), QVariant::fromValue(amount), stamp, true, pic, QStringLiteral("Zoë & <Ünïcödé>")}))
        << qPrintable(conn().lastError());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Vals (Id) VALUES (?)"), {2}));
    const auto rows = conn().query(QStringLiteral("SELECT * FROM Vals ORDER BY Id"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    const auto r = (*rows)[0];
    EXPECT_EQ(r.int64(u"Big"), 9007199254740993LL);
    EXPECT_EQ(r.money(u"Amount"), amount);
    EXPECT_EQ(r.dateTime(u"Stamp"), stamp);
    EXPECT_TRUE(r.flag(u"Bit"));
    EXPECT_EQ(r.bytes(u"Pic"), pic);
    EXPECT_EQ(r.text(u"Memo"), QStringLiteral("Zoë & <Ünïcödé>"));
    const auto n = (*rows)[1];
    for (const char* c : {"Big", "Amount", "Stamp", "Bit", "Pic", "Memo"})
        EXPECT_TRUE(n.isNull(QString::fromLatin1(c))) << c;
    // Dates compare in SQL in their stored form.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Vals WHERE Stamp >= ? AND Stamp < ?"),
                            {QDateTime(QDate(2011, 2, 17), QTime(0, 0)), QDateTime(QDate(2011, 2, 18), QTime(0, 0))}).toInt(), 1);
    // Sums of money stay exact.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Vals SET Amount = ? WHERE Id = 2"), {QVariant::fromValue(Money::fromRaw(1))}));
    const auto sum = hv::db::variantToMoney(conn().scalar(QStringLiteral("SELECT SUM(Amount) FROM Vals")));
    ASSERT_TRUE(sum);
    EXPECT_EQ(*sum, amount + Money::fromRaw(1));
}

// The UTF-16 code units of a text, for messages: "NULL", or e.g. "FEFF 004B 0031".
std::string units(const QVariant& v)
{
    if (v.isNull())
        return "NULL";
    QStringList out;
    for (const QChar c : v.toString())
        out << QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    return "\"" + out.join(u' ').toStdString() + "\"";
}

// Texts come back exactly as they were stored, whatever character they begin with: the
// characters a byte-order mark is made of are ordinary characters of a value, first, alone or
// inside. Each text stands in a key, a text column and a memo, written one insert a row, in a
// batch and in one bulk insert; every row is read back whole (query), row by row (forEachRow) and
// value by value (scalar), and what was read finds, updates and deletes its own row again through
// a bound comparison.
TEST_P(ConnectionTest, TextsComeBackAsStoredWhateverTheyBeginWith)
{
    using hv::db::ColumnType;
    const QString mark(QChar(0xFEFF));
    const QString swapped(QChar(0xFFFE));
    const QList<QVariant> texts = {mark + QStringLiteral("K1"), mark, mark + mark + QStringLiteral("x"),
                                   QStringLiteral("A") + mark + QStringLiteral("B"), QStringLiteral("A") + mark,
                                   swapped + QStringLiteral("Swapped"),
                                   swapped + mark + QStringLiteral("x"), QStringLiteral(""), QVariant(QMetaType(QMetaType::QString))};
    hv::db::TableDef def;
    def.name = QStringLiteral("Texts");
    def.columns = {{QStringLiteral("Pos"), ColumnType::Int}, {QStringLiteral("KeyNo"), ColumnType::VarChar, 12},
                   {QStringLiteral("Name"), ColumnType::VarChar, 40}, {QStringLiteral("Memo"), ColumnType::NText}};
    def.key = {QStringLiteral("Pos")};
    ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(def, def.name))) << qPrintable(conn().lastError());

    // Row `pos` holds texts[pos % 10] written the way pos / 10 names; its key is the text with a
    // suffix of its own.
    std::map<int, QVariantList> want;   // Pos, KeyNo, Name, Memo
    std::vector<QVariantList> byWay[3];
    for (int way = 0; way < 3; ++way)
        for (int i = 0; i < texts.size(); ++i) {
            const int pos = way * 10 + i;
            const QVariantList row{pos, texts[i].toString() + QString::number(pos), texts[i], texts[i]};
            want[pos] = row;
            byWay[way].push_back(row);
        }
    const QStringList columns = def.columnNames();
    for (const QVariantList& row : byWay[0])
        ASSERT_TRUE(conn().exec(hv::db::Dialect::insertSql(def, columns), row)) << qPrintable(conn().lastError());
    ASSERT_TRUE(conn().execBatch(hv::db::Dialect::insertSql(def, columns), byWay[1])) << qPrintable(conn().lastError());
    ASSERT_TRUE(conn().insertRows(def, def.name, columns, byWay[2])) << qPrintable(conn().lastError());

    const auto expectRow = [&](const QVariantList& got, const char* how) {
        ASSERT_EQ(got.size(), 4) << how;
        const QVariantList& w = want.at(got[0].toInt());
        for (int c = 1; c < 4; ++c)
            EXPECT_TRUE(got[c].isNull() == w[c].isNull() && got[c].toString() == w[c].toString())
                << how << " row " << got[0].toInt() << " column " << qPrintable(columns[c]) << ": read " << units(got[c])
                << ", stored " << units(w[c]);
    };
    const QString all = QStringLiteral("SELECT Pos, KeyNo, Name, Memo FROM Texts ORDER BY Pos");
    const auto rows = conn().query(all);
    ASSERT_TRUE(rows) << qPrintable(conn().lastError());
    ASSERT_EQ(rows->size(), int(want.size()));
    for (int i = 0; i < rows->size(); ++i)
        expectRow(rows->raw(i), "query");
    int streamed = 0;
    ASSERT_TRUE(conn().forEachRow(all, {}, [&](const QVariantList& v) {
        expectRow(v, "forEachRow");
        ++streamed;
        return true;
    })) << qPrintable(conn().lastError());
    EXPECT_EQ(streamed, int(want.size()));
    for (const auto& [pos, w] : want) {
        QVariantList one{pos};
        for (int c = 1; c < 4; ++c)
            one << conn().scalar(QStringLiteral("SELECT %1 FROM Texts WHERE Pos = ?").arg(columns[c]), {pos});
        expectRow(one, "scalar");
    }

    // What was read finds its row: the key alone, the name with its position; the key as read
    // updates and deletes exactly its row.
    for (int i = 0; i < rows->size(); ++i) {
        const hv::db::Row r = (*rows)[i];
        const int pos = int(r.int64(u"Pos"));
        const QString key = r.text(u"KeyNo");
        SCOPED_TRACE("row " + std::to_string(pos) + " key " + units(key));
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Pos FROM Texts WHERE KeyNo = ?"), {key}).toInt(), pos);
        if (!r.isNull(u"Name"))
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Texts WHERE Name = ? AND Memo = ? AND Pos = ?"),
                                    {r.text(u"Name"), r.text(u"Memo"), pos}).toInt(), 1);
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Texts SET Memo = ? WHERE KeyNo = ?"), {QStringLiteral("changed"), key}));
        EXPECT_EQ(conn().rowsAffected(), 1);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Memo FROM Texts WHERE Pos = ?"), {pos}).toString(), QStringLiteral("changed"));
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Texts WHERE KeyNo = ?"), {key}));
        EXPECT_EQ(conn().rowsAffected(), 1);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Texts")).toInt(), 0);
}

TEST_P(ConnectionTest, FailedStatementDoesNotSpoilTheTransaction)
{
    makeKeyedTable();
    ASSERT_TRUE(conn().begin());
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QStringLiteral("A")}));
    EXPECT_FALSE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QStringLiteral("a")}));
    EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QStringLiteral("B")}));
    ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 2);
}

TEST_P(ConnectionTest, RollbackUndoesAndTransactionGuardRollsBack)
{
    makeKeyedTable();
    {
        hv::db::Transaction t(conn());
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QStringLiteral("A")}));
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 0);
    EXPECT_FALSE(conn().rollback());
}

TEST_P(ConnectionTest, WritesOfAnotherConnectionAreSeenAfterCommit)
{
    makeKeyedTable();
    auto other = connect(QStringLiteral("second"));
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QStringLiteral("A")}));
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 0);
    ASSERT_TRUE(conn().commit());
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 1);
}

// A row another workstation holds is waited for as long as the connection's lock wait, then the
// statement fails with one text on both backends and the transaction around it stays usable.
TEST_P(ConnectionTest, AWaitForALockEndsWithOneTextOnBothBackends)
{
    makeKeyedTable();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("A"), QStringLiteral("old")}));
    auto holder = connect(QStringLiteral("holder"));
    ASSERT_TRUE(holder->begin());
    ASSERT_TRUE(holder->exec(QStringLiteral("UPDATE Keyed SET Name = ? WHERE KeyNo = ?"), {QStringLiteral("held"), QStringLiteral("A")}));

    hv::db::ConnectParams p = database().params();
    p.lockTimeoutMs = 400;
    hv::db::Connection waiting(QStringLiteral("waiting"));
    ASSERT_TRUE(waiting.open(p)) << qPrintable(waiting.lastError());
    QElapsedTimer timer;
    timer.start();
    // SQLite waits at the begin, PostgreSQL at the row.
    const bool begun = waiting.begin();
    const bool written = begun && waiting.exec(QStringLiteral("UPDATE Keyed SET Name = ? WHERE KeyNo = ?"), {QStringLiteral("mine"), QStringLiteral("A")});
    EXPECT_FALSE(written);
    EXPECT_EQ(waiting.lastError(), hv::db::Connection::lockedText());
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 5000);
    if (begun) {
        EXPECT_EQ(waiting.scalar(QStringLiteral("SELECT Name FROM Keyed WHERE KeyNo = ?"), {QStringLiteral("A")}).toString(), QStringLiteral("old"));
        EXPECT_TRUE(waiting.commit()) << qPrintable(waiting.lastError());
    }
    ASSERT_TRUE(holder->commit());
    EXPECT_TRUE(waiting.exec(QStringLiteral("UPDATE Keyed SET Name = ? WHERE KeyNo = ?"), {QStringLiteral("mine"), QStringLiteral("A")}))
        << qPrintable(waiting.lastError());
}

// A workstation that stalls inside a transaction (a machine suspended while it held a row) is
// ended by the server, and what it held is free again for the others.
TEST(ConnectionServerTest, AStalledTransactionIsEndedByTheServer)
{
    hvtest::TestDatabase database(Backend::PostgreSQL);
    auto setup = database.connect(QStringLiteral("setup"));
    ASSERT_TRUE(setup->exec(QStringLiteral("CREATE TABLE Held (KeyNo INTEGER PRIMARY KEY, Name VARCHAR(10))")));
    ASSERT_TRUE(setup->exec(QStringLiteral("INSERT INTO Held VALUES (1, 'old')")));
    hv::db::ConnectParams stalled = database.params();
    stalled.idleInTransactionTimeoutMs = 500;
    hv::db::Connection holder(QStringLiteral("holder"));
    ASSERT_TRUE(holder.open(stalled)) << qPrintable(holder.lastError());
    ASSERT_TRUE(holder.begin());
    ASSERT_TRUE(holder.exec(QStringLiteral("UPDATE Held SET Name = 'held' WHERE KeyNo = 1")));
    // The holder says nothing more; the other workstation gets the row once the server ended it.
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(setup->exec(QStringLiteral("UPDATE Held SET Name = 'mine' WHERE KeyNo = 1"))) << qPrintable(setup->lastError());
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(setup->scalar(QStringLiteral("SELECT Name FROM Held")).toString(), QStringLiteral("mine"));
    EXPECT_FALSE(holder.commit());
}

TEST_P(ConnectionTest, TableCatalogueIgnoresTemporaryTables)
{
    makeKeyedTable();
    ASSERT_TRUE(conn().exec(conn().dialect().createTableHead(u"#WORK02172011140509042") + QStringLiteral(" (A INTEGER)")))
        << qPrintable(conn().lastError());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO ") + hv::db::Dialect::tableRef(u"#WORK02172011140509042") + QStringLiteral(" VALUES (?)"), {7}));
    EXPECT_TRUE(hv::TableExists(conn(), QStringLiteral("keyed")));
    EXPECT_TRUE(hv::TableExists(conn(), QStringLiteral("KEYED")));
    EXPECT_FALSE(hv::TableExists(conn(), QStringLiteral("#WORK02172011140509042")));
    auto other = connect(QStringLiteral("second"));
    EXPECT_FALSE(other->exec(QStringLiteral("SELECT * FROM ") + hv::db::Dialect::tableRef(u"#WORK02172011140509042")));
    EXPECT_TRUE(hv::DropTable(QStringLiteral("Keyed"), conn()));
    EXPECT_FALSE(hv::TableExists(conn(), QStringLiteral("Keyed")));
}

TEST_P(ConnectionTest, DropTableOfMissingTableAnswersFalse)
{
    hvtest::ScriptedMessages msgs;
    EXPECT_FALSE(hv::DropTable(QStringLiteral("NoSuchTable"), conn()));
    EXPECT_FALSE(hv::DropTable(QStringLiteral("x; DROP TABLE y"), conn()));
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_P(ConnectionTest, NullsSortFirstAscendingAndLastDescending)
{
    makeKeyedTable();
    for (const char* k : {"B", "A", "C"})
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"),
                                {QString::fromLatin1(k), *k == 'C' ? QVariant() : QVariant(QString::fromLatin1(k).toLower())}));
    auto order = [&](bool desc) {
        QStringList keys;
        const auto rows = conn().query(QStringLiteral("SELECT KeyNo FROM Keyed ORDER BY ") + conn().dialect().orderTerm(u"Name", desc));
        for (const auto r : *rows)
            keys << r.text(u"KeyNo");
        return keys.join(u',');
    };
    EXPECT_EQ(order(false), QStringLiteral("C,A,B"));
    EXPECT_EQ(order(true), QStringLiteral("B,A,C"));
}

// Transactions nest: the outermost level is the transaction, inner levels are savepoints. Each
// case is a script: "b" begin, "c" commit, "r" rollback, "x" rollbackIfOpen, "+K" inserts key K,
// "!K" inserts key K and expects the statement to fail (a key that differs only in letter case
// from a stored one). After the script the connection must be back at depth 0, and the table
// holds exactly the keys that were committed.
TEST_P(ConnectionTest, NestedLevelsCommitAndRollBackOnTheirOwn)
{
    makeKeyedTable();
    struct Case {
        const char* what;
        const char* script;
        const char* kept;
    };
    const Case cases[] = {
        {"inner commit, outer commit", "b +A b +B c c", "A B"},
        {"inner rollback keeps the outer work, which goes on", "b +A b +B r +C c", "A C"},
        {"inner commit is undone by the outer rollback", "b +A b +B c r", ""},
        {"three deep: the innermost rolls back", "b +A b +B b +C r c c", "A B"},
        {"three deep: the middle rolls back with its committed inner level", "b +A b +B b +C c r +D c", "A D"},
        {"three deep: all commit", "b +A b +B b +C c c c", "A B C"},
        {"rollbackIfOpen ends every level", "b +A b +B b +C x", ""},
        {"a failed statement in an inner level leaves it usable", "b +A b !a +B c c", "A B"},
        {"a failed statement, then the inner level rolls back, the outer commits", "b +A b !a +B r +C c", "A C"},
        {"an inner level begun again after a rollback", "b +A b +B r b +C c c", "A C"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Keyed")));
        int depth = 0;
        for (const QString& step : QString::fromLatin1(k.script).split(u' ')) {
            SCOPED_TRACE(step.toStdString());
            const QChar op = step.at(0);
            if (op == u'b') {
                ASSERT_TRUE(conn().begin()) << qPrintable(conn().lastError());
                ++depth;
            } else if (op == u'c') {
                ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
                --depth;
            } else if (op == u'r') {
                EXPECT_TRUE(conn().rollback()) << qPrintable(conn().lastError());
                --depth;
            } else if (op == u'x') {
                conn().rollbackIfOpen();
                depth = 0;
            } else {
                const bool ok = conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {step.mid(1)});
                EXPECT_EQ(ok, op == u'+') << qPrintable(conn().lastError());
            }
            EXPECT_EQ(conn().transactionDepth(), depth);
            EXPECT_EQ(conn().inTransaction(), depth > 0);
        }
        EXPECT_EQ(conn().transactionDepth(), 0);
        QStringList keys;
        const auto rows = conn().query(QStringLiteral("SELECT KeyNo FROM Keyed ORDER BY KeyNo"));
        ASSERT_TRUE(rows) << qPrintable(conn().lastError());
        for (const hv::db::Row r : *rows)
            keys << r.text(u"KeyNo");
        EXPECT_EQ(keys.join(u' '), QString::fromLatin1(k.kept));
    }
}

TEST_P(ConnectionTest, AnInnerCommitPublishesNothingUntilTheOutermostCommits)
{
    makeKeyedTable();
    auto other = connect(QStringLiteral("second"));
    const auto seen = [&] { return other->scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(); };
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QStringLiteral("A")}));
    ASSERT_TRUE(conn().commit());
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(seen(), 0);
    ASSERT_TRUE(conn().commit());
    EXPECT_EQ(seen(), 1);
    // The outermost level is the write transaction: on SQLite another connection cannot begin
    // one while it is open, inner levels or not.
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().begin());
    if (backend() == Backend::SQLite) {
        ASSERT_TRUE(other->exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        EXPECT_FALSE(other->begin());
    }
    conn().rollbackIfOpen();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().rollback());
    EXPECT_FALSE(conn().commit());
}

TEST_P(ConnectionTest, TheTransactionGuardWorksAtAnyLevel)
{
    makeKeyedTable();
    const auto insert = [&](const char* key) {
        return conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo) VALUES (?)"), {QString::fromLatin1(key)});
    };
    const auto count = [&] { return conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(); };
    {
        hv::db::Transaction outer(conn());
        ASSERT_TRUE(outer.ok());
        ASSERT_TRUE(insert("A"));
        {
            hv::db::Transaction inner(conn());
            ASSERT_TRUE(inner.ok());
            EXPECT_EQ(conn().transactionDepth(), 2);
            ASSERT_TRUE(insert("B"));
        }   // not committed: its level alone is rolled back
        EXPECT_EQ(conn().transactionDepth(), 1);
        EXPECT_EQ(count(), 1);
        {
            hv::db::Transaction inner(conn());
            ASSERT_TRUE(insert("C"));
            // A level begun inside and left open goes with the guard's own.
            ASSERT_TRUE(conn().begin());
            ASSERT_TRUE(insert("D"));
            EXPECT_FALSE(inner.commit());
            EXPECT_FALSE(conn().lastError().isEmpty());
            EXPECT_EQ(conn().transactionDepth(), 1);
        }
        EXPECT_EQ(count(), 1);
        {
            hv::db::Transaction inner(conn());
            ASSERT_TRUE(insert("E"));
            ASSERT_TRUE(inner.commit());
        }
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_FALSE(conn().inTransaction());
    QStringList keys;
    const auto rows = conn().query(QStringLiteral("SELECT KeyNo FROM Keyed ORDER BY KeyNo"));
    ASSERT_TRUE(rows) << qPrintable(conn().lastError());
    for (const hv::db::Row r : *rows)
        keys << r.text(u"KeyNo");
    EXPECT_EQ(keys.join(u' '), QStringLiteral("A E"));
    // A guard whose transaction was ended by rollbackIfOpen leaves a later transaction alone.
    {
        hv::db::Transaction gone(conn());
        ASSERT_TRUE(insert("F"));
        conn().rollbackIfOpen();
        ASSERT_TRUE(conn().begin());
        ASSERT_TRUE(insert("G"));
        EXPECT_FALSE(gone.commit());
        EXPECT_TRUE(conn().inTransaction());
        ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
    }
    EXPECT_EQ(count(), 3);
}

// A bulk level runs its statements plain. On PostgreSQL a failed statement then spoils the level
// (every later statement fails until it is rolled back), where an ordinary level undoes the one
// statement and goes on; SQLite goes on either way. Levels keep their own mode: an ordinary level
// inside a bulk one recovers a failure, and rolling back a bulk level inside an ordinary one
// leaves the outer level usable and its work kept.
TEST_P(ConnectionTest, ABulkLevelRunsPlainStatementsAndOtherLevelsKeepTheirMode)
{
    using hv::db::TxMode;
    makeKeyedTable();
    const QString insert = QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)");
    const QString count = QStringLiteral("SELECT count(*) FROM Keyed");
    const bool pg = backend() == Backend::PostgreSQL;
    struct Case { const char* what; std::vector<TxMode> levels; bool goesOn; };
    const Case cases[] = {
        {"ordinary", {TxMode::Ordinary}, true},
        {"bulk", {TxMode::Bulk}, !pg},
        {"ordinary inside bulk", {TxMode::Bulk, TxMode::Ordinary}, true},
        {"bulk inside ordinary", {TxMode::Ordinary, TxMode::Bulk}, !pg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Keyed")));
        ASSERT_TRUE(conn().exec(insert, {QStringLiteral("A"), QStringLiteral("before")}));
        for (TxMode m : c.levels)
            ASSERT_TRUE(conn().begin(m)) << qPrintable(conn().lastError());
        ASSERT_TRUE(conn().exec(insert, {QStringLiteral("B"), QStringLiteral("inside")}));
        EXPECT_FALSE(conn().exec(insert, {QStringLiteral("a"), QStringLiteral("duplicate key")}));
        EXPECT_EQ(conn().exec(insert, {QStringLiteral("C"), QStringLiteral("after the failure")}), c.goesOn)
            << qPrintable(conn().lastError());
        if (c.goesOn) {
            while (conn().inTransaction())
                ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
            EXPECT_EQ(conn().scalar(count).toInt(), 3);
            continue;
        }
        // The spoilt level is rolled back; the level around it (if any) is usable again.
        ASSERT_TRUE(conn().rollback());
        EXPECT_EQ(conn().transactionDepth(), int(c.levels.size()) - 1);
        if (conn().inTransaction()) {
            EXPECT_TRUE(conn().exec(insert, {QStringLiteral("D"), QStringLiteral("outer level")})) << qPrintable(conn().lastError());
            ASSERT_TRUE(conn().commit());
        }
        EXPECT_EQ(conn().scalar(count).toInt(), conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed WHERE KeyNo IN ('A', 'D')")).toInt());
        EXPECT_EQ(conn().scalar(count).toInt(), c.levels.size() == 1 ? 1 : 2);
    }
    // The guard takes the mode too, and a bulk level ended by rollbackIfOpen leaves no trace.
    {
        hv::db::Transaction tx(conn(), TxMode::Bulk);
        ASSERT_TRUE(tx.ok());
        EXPECT_FALSE(conn().exec(insert, {QStringLiteral("A"), QStringLiteral("duplicate key")}));
        conn().rollbackIfOpen();
    }
    ASSERT_TRUE(conn().begin());
    EXPECT_FALSE(conn().exec(insert, {QStringLiteral("A"), QStringLiteral("duplicate key")}));
    EXPECT_TRUE(conn().exec(insert, {QStringLiteral("E"), QStringLiteral("ordinary again")})) << qPrintable(conn().lastError());
    ASSERT_TRUE(conn().commit());
}

// execBatch writes its rows in order with one prepared statement, NULLs of every kind included;
// a failing row stops it, and inside an ordinary level the whole batch is undone while the level
// goes on.
TEST_P(ConnectionTest, ExecBatchWritesRowsInOrderAndAFailureUndoesTheBatch)
{
    using hv::db::ColumnType;
    hv::db::TableDef batch;
    batch.name = QStringLiteral("Batch");
    batch.columns = {{QStringLiteral("KeyNo"), ColumnType::VarChar, 10}, {QStringLiteral("Pos"), ColumnType::Int},
                     {QStringLiteral("Amount"), ColumnType::Money}, {QStringLiteral("Pic"), ColumnType::Image},
                     {QStringLiteral("Stamp"), ColumnType::DateTime}};
    batch.key = {QStringLiteral("KeyNo")};
    ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(batch, batch.name))) << qPrintable(conn().lastError());
    const QString insert = QStringLiteral("INSERT INTO Batch (KeyNo, Pos, Amount, Pic, Stamp) VALUES (?, ?, ?, ?, ?)");
    const QDateTime stamp(QDate(2026, 2, 28), QTime(23, 59, 59, 999));
    std::vector<QVariantList> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back({QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), i,
                        i % 2 ? QVariant::fromValue(Money::fromRaw(12345678LL * i)) : QVariant(),
                        i % 3 ? QVariant(QByteArray(i, char(i))) : QVariant(QMetaType(QMetaType::QByteArray)),
                        i % 5 ? QVariant(stamp.addSecs(i)) : QVariant()});
    ASSERT_TRUE(conn().execBatch(insert, rows)) << qPrintable(conn().lastError());
    EXPECT_EQ(conn().rowsAffected(), 50);
    const auto back = conn().query(QStringLiteral("SELECT KeyNo, Pos, Amount, Pic, Stamp FROM Batch ORDER BY KeyNo"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 50);
    for (int i = 0; i < 50; ++i) {
        const hv::db::Row r = (*back)[i];
        EXPECT_EQ(r.int32(u"Pos"), i);
        EXPECT_EQ(r.isNull(u"Amount"), i % 2 == 0);
        if (i % 2)
            EXPECT_EQ(r.money(u"Amount"), Money::fromRaw(12345678LL * i));
        EXPECT_EQ(r.isNull(u"Pic"), i % 3 == 0);
        if (i % 3)
            EXPECT_EQ(r.bytes(u"Pic"), QByteArray(i, char(i)));
        EXPECT_EQ(r.isNull(u"Stamp"), i % 5 == 0);
        if (i % 5)
            EXPECT_EQ(r.dateTime(u"Stamp"), stamp.addSecs(i));
    }
    EXPECT_TRUE(conn().execBatch(insert, {}));

    // Row 3 of the next batch repeats a key: the batch fails and leaves nothing in the level.
    std::vector<QVariantList> bad;
    for (int i = 0; i < 5; ++i)
        bad.push_back({i == 2 ? QStringLiteral("K007") : QStringLiteral("N%1").arg(i), i, QVariant(), QVariant(), QVariant()});
    ASSERT_TRUE(conn().begin());
    EXPECT_FALSE(conn().execBatch(insert, bad));
    EXPECT_FALSE(conn().lastError().isEmpty());
    EXPECT_TRUE(conn().exec(insert, {QStringLiteral("AFTER"), 99, QVariant(), QVariant(), QVariant()})) << qPrintable(conn().lastError());
    ASSERT_TRUE(conn().commit());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Batch WHERE KeyNo LIKE 'N%'")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Batch")).toInt(), 51);
}

// insertRows (on the server one statement binding every row as one value) stores exactly what
// one insert a row stores: every column type, the texts and bytes its encoding must carry (quotes,
// backslashes, control characters, characters beyond the basic plane, text that looks like JSON or
// like the server's hex bytes), NULLs and the extremes of every number, in the order given, also
// into a connection-local table. A failing row undoes the whole call inside an ordinary level.
TEST_P(ConnectionTest, InsertRowsStoresEveryValueKindAsSingleInsertsDo)
{
    using hv::db::ColumnType;
    hv::db::TableDef def;
    def.name = QStringLiteral("Kinds");
    def.columns = {{QStringLiteral("Pos"), ColumnType::Int},        {QStringLiteral("Code"), ColumnType::VarChar, 12},
                   {QStringLiteral("Fixed"), ColumnType::Char, 3},  {QStringLiteral("Memo"), ColumnType::NText},
                   {QStringLiteral("Small"), ColumnType::SmallInt}, {QStringLiteral("Tiny"), ColumnType::TinyInt},
                   {QStringLiteral("Big"), ColumnType::BigInt},     {QStringLiteral("Flag"), ColumnType::Bit},
                   {QStringLiteral("Amount"), ColumnType::Money},   {QStringLiteral("Rate"), ColumnType::Decimal, 18, 6},
                   {QStringLiteral("Stamp"), ColumnType::DateTime}, {QStringLiteral("Pic"), ColumnType::Image},
                   {QStringLiteral("Ratio"), ColumnType::Float},    {QStringLiteral("Part"), ColumnType::Real}};
    def.key = {QStringLiteral("Pos")};
    const QStringList columns = def.columnNames();
    const QDateTime stamp(QDate(2026, 2, 28), QTime(23, 59, 59, 999));
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += char(b);
    const QVariant null;
    // One value list a case, in column order after Pos.
    const std::vector<QVariantList> cases = {
        {QStringLiteral("plain"), QStringLiteral("abc"), QStringLiteral("line one\nline two\ttab\r\n"), 0, 0, 0, false,
         QVariant::fromValue(Money::fromRaw(0)), QStringLiteral("0"), stamp, QByteArray("\x00\x01'\"\\", 5), 0.1, 0.5f},
        {QStringLiteral("O'Hare \"B\""), QStringLiteral("\\x4"), QStringLiteral("\\x41 is text, not bytes; \\\\ two; \\u0041"),
         -32768, 255, std::numeric_limits<qint64>::max(), true, QVariant::fromValue(Money::fromRaw(-999999999999999LL)),
         QStringLiteral("-123456789012.345678"), QDate(1999, 12, 31), allBytes, 1.0 / 3, -1.25e-7f},
        {QStringLiteral("\u00e9\u4e2d\U0001F69A"), QStringLiteral("\u00c5\u00e9"), QStringLiteral("[{\"json\":null}] null \x01\x1f\x7f"),
         32767, 1, std::numeric_limits<qint64>::min(), 1, QVariant::fromValue(Money::fromRaw(999999999999999LL)),
         QStringLiteral("0.000001"), stamp.addYears(-300), QByteArray(3000, '\\'), -2.5e300, 3.4e38f},
        {QString(), QString(), QString(), null, null, null, null, QVariant(), QVariant(), QVariant(),
         QVariant(QMetaType(QMetaType::QByteArray)), QVariant(), QVariant()},
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 7, 7, 7, 0, QVariant::fromValue(Money::fromRaw(12345)),
         QStringLiteral("1"), QDateTime(QDate(2024, 6, 14), QTime(0, 0)), QByteArray(""), 0.0, 0.0f},
    };
    std::vector<QVariantList> rows;
    for (size_t i = 0; i < cases.size(); ++i)
        rows.push_back(QVariantList{int(i) + 1} + cases[i]);

    const auto& d = conn().dialect();
    const auto read = [&](const QString& table) {
        const auto r = conn().query(QStringLiteral("SELECT * FROM ") + hv::db::Dialect::tableRef(table) + QStringLiteral(" ORDER BY Pos"));
        EXPECT_TRUE(r) << qPrintable(conn().lastError());
        return r ? *r : hv::db::Rows();
    };
    // The reference: one insert a row.
    ASSERT_TRUE(conn().exec(d.createTableSql(def, QStringLiteral("KindsOne")))) << qPrintable(conn().lastError());
    for (const QVariantList& row : rows)
        ASSERT_TRUE(conn().exec(hv::db::Dialect::insertSql(def, u"KindsOne", columns), row)) << qPrintable(conn().lastError());
    const hv::db::Rows one = read(QStringLiteral("KindsOne"));
    ASSERT_EQ(one.size(), int(rows.size()));
    EXPECT_EQ(one[1].text(u"Memo"), QStringLiteral("\\x41 is text, not bytes; \\\\ two; \\u0041"));
    EXPECT_EQ(one[1].bytes(u"Pic"), allBytes);
    EXPECT_EQ(one[2].text(u"Code"), QStringLiteral("\u00e9\u4e2d\U0001F69A"));

    for (const QString table : {QStringLiteral("Kinds"), QStringLiteral("#Kinds")}) {
        SCOPED_TRACE(qPrintable(table));
        ASSERT_TRUE(conn().exec(d.createTableSql(def, table))) << qPrintable(conn().lastError());
        // Columns may be named in any spelling.
        QStringList spelled = columns;
        spelled[1] = spelled[1].toUpper();
        ASSERT_TRUE(conn().insertRows(def, table, spelled, rows)) << qPrintable(conn().lastError());
        EXPECT_EQ(conn().rowsAffected(), qint64(rows.size()));
        EXPECT_TRUE(conn().insertRows(def, table, columns, {}));
        const hv::db::Rows bulk = read(table);
        ASSERT_EQ(bulk.size(), one.size());
        for (int i = 0; i < one.size(); ++i)
            for (const QString& c : columns) {
                SCOPED_TRACE(qPrintable(QStringLiteral("row %1 column %2").arg(i + 1).arg(c)));
                EXPECT_EQ(bulk[i].isNull(c), one[i].isNull(c));
                EXPECT_EQ(bulk[i].text(c), one[i].text(c));
                EXPECT_EQ(bulk[i].bytes(c), one[i].bytes(c));
            }
        EXPECT_EQ(bulk[0].money(u"Amount"), Money::fromRaw(0));
        EXPECT_EQ(bulk[1].money(u"Amount"), Money::fromRaw(-999999999999999LL));
        EXPECT_EQ(bulk[1].int64(u"Big"), std::numeric_limits<qint64>::max());
        EXPECT_EQ(bulk[2].dateTime(u"Stamp"), stamp.addYears(-300));
        EXPECT_EQ(bulk[2].bytes(u"Pic"), QByteArray(3000, '\\'));
        EXPECT_TRUE(bulk[3].isNull(u"Pic"));
        EXPECT_FALSE(bulk[4].isNull(u"Code"));

        // Row 2 of the next call repeats a key: nothing of the call stays, the level goes on.
        ASSERT_TRUE(conn().begin());
        EXPECT_FALSE(conn().insertRows(def, table, columns, {QVariantList{100} + cases[0], QVariantList{1} + cases[0]}));
        EXPECT_FALSE(conn().lastError().isEmpty());
        EXPECT_TRUE(conn().insertRows(def, table, columns, {QVariantList{101} + cases[1]})) << qPrintable(conn().lastError());
        ASSERT_TRUE(conn().commit());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM ") + hv::db::Dialect::tableRef(table)).toInt(),
                  int(rows.size()) + 1);
        // Some columns, in another order: the values land in their own columns, the rest stay NULL.
        const QString memo = QStringLiteral(" a\"b\\c,(d)\" ");
        ASSERT_TRUE(conn().insertRows(def, table, {QStringLiteral("Memo"), QStringLiteral("Flag"), QStringLiteral("Pos")},
                                      {QVariantList{memo, true, 200}}))
            << qPrintable(conn().lastError());
        const auto part = conn().query(QStringLiteral("SELECT * FROM ") + hv::db::Dialect::tableRef(table) + QStringLiteral(" WHERE Pos = 200"));
        ASSERT_TRUE(part && part->size() == 1) << qPrintable(conn().lastError());
        EXPECT_EQ((*part)[0].text(u"Memo"), memo);
        EXPECT_EQ((*part)[0].int64(u"Flag"), 1);
        for (const QString& c : columns.mid(1)) {
            if (c != QLatin1String("Memo") && c != QLatin1String("Flag")) {
                EXPECT_TRUE((*part)[0].isNull(c)) << qPrintable(c);
            }
        }
        EXPECT_TRUE(conn().exec(QStringLiteral("DROP TABLE ") + hv::db::Dialect::tableRef(table)));
    }
    // Names outside the description are refused before any statement is built.
    EXPECT_THROW(conn().insertRows(def, u"KindsOne", {QStringLiteral("Nope")}, rows), hv::db::UnknownColumn);
}

// More rows than one statement of the bulk form takes go in parts that stand or fall together:
// a row refused in the last part leaves none of the call's rows inside an ordinary level (which
// goes on) and spoils a Bulk level; otherwise every row is written, outside a transaction too.
TEST_P(ConnectionTest, InsertRowsBeyondOnePartStandOrFallTogether)
{
    using hv::db::ColumnType;
    hv::db::TableDef def;
    def.name = QStringLiteral("Parts");
    def.columns = {{QStringLiteral("PartNo"), ColumnType::VarChar, 12}, {QStringLiteral("Name"), ColumnType::VarChar, 20}};
    def.key = {QStringLiteral("PartNo")};
    ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(def, def.name))) << qPrintable(conn().lastError());
    const QStringList columns = def.columnNames();
    std::vector<QVariantList> rows;
    for (size_t i = 0; i < 2 * hv::db::kBulkInsertRows + 7; ++i)
        rows.push_back({QStringLiteral("P%1").arg(i), QStringLiteral("Part %1").arg(i)});
    std::vector<QVariantList> refused = rows;
    refused.back()[0] = rows.front()[0];   // the last row repeats the first key
    const auto count = [&] { return conn().scalar(QStringLiteral("SELECT count(*) FROM Parts")).toInt(); };

    enum class Around { Nothing, Ordinary, Bulk };
    for (const Around around : {Around::Nothing, Around::Ordinary, Around::Bulk}) {
        SCOPED_TRACE(int(around));
        if (around != Around::Nothing) {
            ASSERT_TRUE(conn().begin(around == Around::Bulk ? hv::db::TxMode::Bulk : hv::db::TxMode::Ordinary));
            EXPECT_FALSE(conn().insertRows(def, def.name, columns, refused));
            EXPECT_FALSE(conn().lastError().isEmpty());
            EXPECT_EQ(conn().transactionDepth(), 1);
        }
        if (around == Around::Ordinary) {
            EXPECT_EQ(count(), 0);
            EXPECT_TRUE(conn().insertRows(def, def.name, columns, {rows.front()})) << qPrintable(conn().lastError());
            ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
            EXPECT_EQ(count(), 1);
            ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Parts")));
        } else if (around == Around::Bulk) {
            ASSERT_TRUE(conn().rollback());
        }
        EXPECT_EQ(count(), 0);

        if (around != Around::Nothing)
            ASSERT_TRUE(conn().begin(around == Around::Bulk ? hv::db::TxMode::Bulk : hv::db::TxMode::Ordinary));
        ASSERT_TRUE(conn().insertRows(def, def.name, columns, rows)) << qPrintable(conn().lastError());
        EXPECT_EQ(conn().rowsAffected(), qint64(rows.size()));
        if (around != Around::Nothing)
            ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
        EXPECT_EQ(count(), int(rows.size()));
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Name FROM Parts WHERE PartNo = ?"), {rows.back()[0]}).toString(),
                  rows.back()[1].toString());
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Parts")));
    }
}

HV_BOTH_BACKENDS(ConnectionTest);

TEST_P(ConnectionTest, ForEachRowHandsOverEveryRowInOrderAndStopsWhenAsked)
{
    makeKeyedTable();
    std::vector<QVariantList> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), i % 7 ? QVariant(QStringLiteral("n%1").arg(i)) : QVariant()});
    ASSERT_TRUE(conn().execBatch(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), rows));
    const QString sql = QStringLiteral("SELECT KeyNo, Name FROM Keyed WHERE KeyNo >= ? ORDER BY KeyNo");
    const auto all = conn().query(sql, {QStringLiteral("K0100")});
    ASSERT_TRUE(all);
    int n = 0;
    ASSERT_TRUE(conn().forEachRow(sql, {QStringLiteral("K0100")}, [&](const QVariantList& v) {
        EXPECT_EQ(v, all->raw(n)) << n;
        ++n;
        return true;
    }));
    EXPECT_EQ(n, 400);
    n = 0;
    ASSERT_TRUE(conn().forEachRow(sql, {QStringLiteral("K0100")}, [&](const QVariantList&) { return ++n < 3; }));
    EXPECT_EQ(n, 3);
    // The connection goes on working after a stop, also inside a transaction.
    hv::db::Transaction tx(conn());
    EXPECT_FALSE(conn().forEachRow(QStringLiteral("SELECT Nothing FROM Keyed"), {}, [](const QVariantList&) { return true; }));
    EXPECT_FALSE(conn().lastError().isEmpty());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 500);
    EXPECT_TRUE(tx.commit());
}

TEST_P(ConnectionTest, AReadSnapshotSeesOneStateWhileAnotherConnectionWrites)
{
    makeKeyedTable();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("A"), QStringLiteral("1")}));
    auto other = connect(QStringLiteral("other"));
    ASSERT_TRUE(conn().beginReadSnapshot()) << qPrintable(conn().lastError());
    EXPECT_EQ(conn().transactionDepth(), 1);
    // Others write and commit at once: the snapshot holds no write lock.
    ASSERT_TRUE(other->begin());
    ASSERT_TRUE(other->exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("B"), QStringLiteral("2")}));
    ASSERT_TRUE(other->exec(QStringLiteral("UPDATE Keyed SET Name = ? WHERE KeyNo = ?"), {QStringLiteral("changed"), QStringLiteral("A")}));
    ASSERT_TRUE(other->commit()) << qPrintable(other->lastError());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Name FROM Keyed WHERE KeyNo = ?"), {QStringLiteral("A")}).toString(), QStringLiteral("1"));
    // No snapshot begins inside another transaction.
    EXPECT_FALSE(conn().beginReadSnapshot());
    ASSERT_TRUE(conn().commit());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Keyed")).toInt(), 2);
    ASSERT_TRUE(conn().begin());
    EXPECT_FALSE(conn().beginReadSnapshot());
    conn().rollbackIfOpen();
}

// A snapshot walks whole tables: the embedded database reads them without its memory map (whose
// pages would stay resident), and the connection has its map back however the snapshot ends.
TEST_P(ConnectionTest, AReadSnapshotReadsWithoutTheMemoryMapAndGivesItBack)
{
    if (backend() != Backend::SQLite)
        GTEST_SKIP() << "the server has no memory map of ours";
    makeKeyedTable();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Keyed (KeyNo, Name) VALUES (?, ?)"), {QStringLiteral("A"), QStringLiteral("1")}));
    const qint64 mapped = conn().scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong();
    ASSERT_GT(mapped, 0);
    const std::pair<const char*, std::function<void(hv::db::Connection&)>> ends[] = {
        {"commit", [](hv::db::Connection& c) { EXPECT_TRUE(c.commit()); }},
        {"rollback", [](hv::db::Connection& c) { EXPECT_TRUE(c.rollback()); }},
        {"rollbackIfOpen", [](hv::db::Connection& c) { c.rollbackIfOpen(); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(conn().beginReadSnapshot()) << qPrintable(conn().lastError());
        EXPECT_EQ(conn().scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong(), 0);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Name FROM Keyed WHERE KeyNo = ?"), {QStringLiteral("A")}).toString(), QStringLiteral("1"));
        end(conn());
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(conn().scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong(), mapped);
    }
    // A snapshot refused inside a transaction leaves the map alone.
    ASSERT_TRUE(conn().begin());
    EXPECT_FALSE(conn().beginReadSnapshot());
    EXPECT_EQ(conn().scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong(), mapped);
    conn().rollbackIfOpen();
    EXPECT_EQ(conn().scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong(), mapped);
}

TEST(ConnectionOpen, MissingSqliteFileIsNotCreated)
{
    QTemporaryDir dir;
    hv::db::ConnectParams p;
    p.sqliteFile = dir.filePath(QStringLiteral("absent.db"));
    hv::db::Connection c;
    EXPECT_FALSE(c.open(p));
    EXPECT_FALSE(QFile::exists(p.sqliteFile));
    EXPECT_FALSE(c.lastError().isEmpty());
}

TEST(ConnectionOpen, PasswordWithSemicolonIsPassedAsItIs)
{
    const QString db = hvtest::uniqueDatabaseName();
    ASSERT_TRUE(hvtest::createPostgresDatabase(db));
    hv::db::Connection admin;
    ASSERT_TRUE(admin.open(hvtest::postgresServer()));
    const QString pw = QStringLiteral("se;cr=et' x");
    ASSERT_TRUE(admin.exec(QStringLiteral("DROP ROLE IF EXISTS hv_pwuser")));
    // The role's password is a literal: roles cannot take bound parameters.
    ASSERT_TRUE(admin.exec(QStringLiteral("CREATE ROLE hv_pwuser LOGIN PASSWORD 'se;cr=et'' x'")));
    hv::db::ConnectParams p = hvtest::postgresServer();
    p.database = db;
    p.user = QStringLiteral("hv_pwuser");
    p.password = pw;
    hv::db::Connection c;
    // The test server asks this role for its password.
    EXPECT_TRUE(c.open(p)) << qPrintable(c.lastError());
    c.close();
    p.password = QStringLiteral("se");
    EXPECT_FALSE(c.open(p));
    hvtest::dropPostgresDatabase(db);
    admin.exec(QStringLiteral("DROP ROLE IF EXISTS hv_pwuser"));
}

} // namespace
