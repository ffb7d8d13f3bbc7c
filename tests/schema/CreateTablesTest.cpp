// The creation routines and the tables they make, on a real SQLite file and a real PostgreSQL
// database.
#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "DbTest.h"
#include "PlainUser.h"
#include "ServerRole.h"
#include "TableDefs.h"
#include "TestSupport.h"
#include "TextRoutines.h"
#include "Workstations.h"

#include <QDateTime>
#include <QElapsedTimer>

using hv::Money;
using hv::MsgAnswer;
using hv::db::ColumnDef;
using hv::db::ColumnType;
using hv::db::Dialect;
using hv::db::TableDef;

namespace {

// Looks up a table description by name and throws std::runtime_error carrying the name when none
// exists, so a misspelt name stops the test instead of dereferencing null.
const TableDef& table(const char* name)
{
    const TableDef* t = hv::schema::findTable(QString::fromLatin1(name));
    if (!t)
        throw std::runtime_error(name);
    return *t;
}

class CreateTablesTest : public hvtest::DbTest {
protected:
    // Creates a table under its own name through its routine.
    void create(const char* name)
    {
        // The routine is found by table name; a null result means no creation routine is
        // registered under that name.
        const auto routine = hv::FindTableRoutine(QString::fromLatin1(name));
        ASSERT_NE(routine, nullptr) << name;
        QString used;
        // Arguments false, false ask for the table under its own name with no question, so a table
        // left by an earlier step is replaced silently; the routine reports the name it used
        // through the out parameter.
        ASSERT_TRUE(routine(used, false, false, conn())) << name << ": " << qPrintable(conn().lastError());
        ASSERT_EQ(used, QString::fromLatin1(name));
    }

    bool insert(const QString& tableName, const QVariantMap& values)
    {
        // Every insert in the tests goes through insertOn on the fixture's own connection unless
        // another connection is named.
        return insertOn(conn(), tableName, values);
    }

    static bool insertOn(hv::db::Connection& c, const QString& tableName, const QVariantMap& values)
    {
        // One positional mark per value, e.g. three columns give "?, ?, ?".
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        // A QVariantMap iterates in sorted key order, and keys() and values() share that order, so
        // each mark lines up with the value bound for its column; the table name goes through
        // Dialect::tableRef while column names are joined as given.
        return c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(Dialect::tableRef(tableName), values.keys().join(u", "), marks.join(u", ")),
                      values.values());
    }

    int count(const QString& tableName)
    {
        // Counts through the connection's scalar query; a failed query yields an invalid variant,
        // whose toInt() is 0.
        return conn().scalar(QStringLiteral("SELECT count(*) FROM ") + Dialect::tableRef(tableName)).toInt();
    }

    // A value every column of this type accepts; key columns get values that differ by seed.
    static QVariant sample(const ColumnDef& c, int seed, bool key)
    {
        // Text key columns get "K" plus the seed, e.g. seed 7 gives "K7", so rows built from
        // different seeds differ in every text and integer key.
        switch (c.type) {
        case ColumnType::VarChar:
        case ColumnType::Char: return key ? QStringLiteral("K%1").arg(seed) : QStringLiteral("v");
        case ColumnType::Text:
        case ColumnType::NText: return QStringLiteral("memo");
        case ColumnType::Int:
        case ColumnType::SmallInt:
        case ColumnType::BigInt: return seed;
        // The remainder keeps the value inside 0..255, the range the TinyInt column must accept
        // (see SmallNumberTypesKeepTheirRange).
        case ColumnType::TinyInt: return seed % 256;
        case ColumnType::Bit: return true;
        // Raw money carries four decimal places, as the comment at the CODAmt value below shows,
        // so this is 12.3456.
        case ColumnType::Money: return QVariant::fromValue(Money::fromRaw(123456));
        // A whole amount taken from the seed keeps decimal key columns distinct between seeds.
        case ColumnType::Decimal: return QVariant::fromValue(Money::fromWhole(seed));
        case ColumnType::DateTime: return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6));
        case ColumnType::Image: return QByteArray("\x01\x00\x02", 3);
        case ColumnType::Float:
        case ColumnType::Real: return 1.5;
        }
        // A type not listed above gets a null variant.
        return {};
    }

    // A complete valid row; the identity column only when asked.
    static QVariantMap validRow(const TableDef& def, int seed, bool withIdentity = false)
    {
        // Identity columns are left out by default so the database numbers the row; passing
        // withIdentity sets them to the seed like any other integer column.
        QVariantMap row;
        for (const ColumnDef& c : def.columns)
            if (!c.identity || withIdentity)
                row.insert(c.name, sample(c, seed, def.isKeyColumn(c.name)));
        return row;
    }

    // The table's columns as the database's catalogue lists them, in the table's order.
    QStringList catalogueColumns(const QString& tableName)
    {
        // The catalogue query takes the table name as its one parameter and returns one row per
        // column with a "name" field.
        const auto rows = conn().query(conn().dialect().tableColumnsSql(), {tableName});
        // EXPECT rather than ASSERT: a gtest ASSERT can only be used in functions returning void,
        // and this one returns the list.
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        QStringList names;
        if (rows)
            for (const auto r : *rows)
                names << r.text(u"name");
        return names;
    }
};

TEST_P(CreateTablesTest, CreatesEveryTableWithItsColumnsInOrder)
{
    // Collects any message a routine shows; confirm is true below, but on a freshly prepared
    // database no table exists yet, so no question is expected.
    hvtest::ScriptedMessages msgs;
    ASSERT_TRUE(hv::PrepareDatabase(conn())) << qPrintable(conn().lastError());
    for (const hv::TableRoutine& r : hv::TableRoutines()) {
        // Seeded with a value no routine would produce, so the check below proves the routine
        // wrote its name back.
        QString used = QStringLiteral("unchanged");
        ASSERT_TRUE(r.create(used, false, true, conn())) << qPrintable(r.table) << ": " << qPrintable(conn().lastError());
        EXPECT_EQ(used, r.table);
    }
    EXPECT_TRUE(msgs.shown.empty());
    // Second pass over the descriptions, after every routine ran, so each table is checked in the
    // database that holds them all.
    for (const TableDef* t : hv::schema::allTables()) {
        SCOPED_TRACE(t->name.toStdString());
        EXPECT_TRUE(hv::TableExists(conn(), t->name));
        QStringList canonical;
        // The catalogue may spell a column in other capitals than the description (the server
        // folds names), so each name is mapped back to its described spelling before the order is
        // compared.
        for (const QString& n : catalogueColumns(t->name))
            canonical << t->canonicalColumnName(n);
        EXPECT_EQ(canonical, t->columnNames());
        EXPECT_EQ(count(t->name), 0);
    }
    // The count of user tables must equal the count of descriptions, so the routines make no table
    // beyond the described ones.
    EXPECT_EQ(conn().userTables().size(), static_cast<qsizetype>(hv::schema::allTables().size()));
}

// One loop over every keyed table: a duplicate key and a NULL in any key column are refused,
// and text keys compare without regard to case ('New' and 'NEW' are the same key).
TEST_P(CreateTablesTest, KeysRefuseDuplicatesNullsAndOtherCapitals)
{
    for (const TableDef* t : hv::schema::allTables()) {
        SCOPED_TRACE(t->name.toStdString());
        create(t->name.toLatin1().constData());
        // Tables with an identity column get it filled explicitly so that the repeated row below
        // carries the same number and collides on it too.
        const bool withId = t->identityColumn() != nullptr;
        ASSERT_TRUE(insert(t->name, validRow(*t, 1, withId))) << qPrintable(conn().lastError());
        if (t->key.isEmpty()) {
            // A table without a key must accept the same row twice, so the refusals below come
            // from the key and not from some other rule.
            EXPECT_TRUE(insert(t->name, validRow(*t, 1))) << "a table without a key takes equal rows";
            continue;
        }
        // The row from seed 1 again: refused as a duplicate key.
        EXPECT_FALSE(insert(t->name, validRow(*t, 1, withId)));
        // Seed 2 changes every text and integer key, so this row must be accepted and proves the
        // refusal above was about the key.
        ASSERT_TRUE(insert(t->name, validRow(*t, 2, withId))) << qPrintable(conn().lastError());
        for (const QString& k : t->key) {
            if (t->column(k)->identity)
                continue;   // a missing number is given by the database
            // Seed 3 is new, so the only reason left for a refusal is the NULL in column k.
            QVariantMap row = validRow(*t, 3, withId);
            row[k] = QVariant();
            EXPECT_FALSE(insert(t->name, row)) << "NULL in " << qPrintable(k);
        }
        for (const QString& k : t->key) {
            if (!t->column(k)->isText())
                continue;
            // Seed 4 is new; the first insert stores "New", the second differs only in capitals
            // and must be refused as the same key.
            QVariantMap row = validRow(*t, 4, withId);
            row[k] = QStringLiteral("New");
            ASSERT_TRUE(insert(t->name, row)) << qPrintable(conn().lastError());
            row[k] = QStringLiteral("NEW");
            EXPECT_FALSE(insert(t->name, row)) << "'NEW' after 'New' in " << qPrintable(k);
        }
    }
}

// Every text column of every table takes its width in characters and refuses one more.
TEST_P(CreateTablesTest, EveryTextColumnRefusesValuesOverItsWidth)
{
    // Each row takes a fresh seed, so key columns never repeat across rows and a refusal can only
    // come from the width.
    int seed = 10;
    for (const TableDef* t : hv::schema::allTables()) {
        create(t->name.toLatin1().constData());
        for (const ColumnDef& c : t->columns) {
            if (!c.hasWidth())
                continue;
            SCOPED_TRACE((t->name + u'.' + c.name).toStdString());
            QVariantMap row = validRow(*t, ++seed);
            // Exactly size characters: must fit.
            row[c.name] = QString(c.size, u'x');
            EXPECT_TRUE(insert(t->name, row)) << qPrintable(conn().lastError());
            row = validRow(*t, ++seed);
            // One character over the width must be refused.
            row[c.name] = QString(c.size + 1, u'x');
            EXPECT_FALSE(insert(t->name, row));
        }
    }
    // Width counts characters, not bytes.
    EXPECT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", QString(30, QChar(0xE9))}})) << qPrintable(conn().lastError());
}

TEST_P(CreateTablesTest, SmallNumberTypesKeepTheirRange)
{
    create("Lading");
    struct Case {
        const char* column;
        QVariant value;
        bool accepted;
    };
    // Accepted and refused pairs mark each range: 0..255 for LaPrepaid, 1 accepted and 2 refused
    // for LaHistory, and the 32-bit limits 2147483647 and -2147483648 for LaCopies and
    // LaTrackStatus.
    const Case cases[] = {
        {"LaPrepaid", 0, true},           {"LaPrepaid", 255, true},       {"LaPrepaid", 256, false},
        {"LaPrepaid", -1, false},         {"LaHistory", 1, true},         {"LaHistory", 2, false},
        {"LaCODEnabled", false, true},    {"LaCopies", 2147483647, true}, {"LaCopies", qint64(2147483648LL), false},
        {"LaTrackStatus", -2147483647 - 1, true},
    };
    // Numbers the rows "1", "2", … so each case gets its own LaNo and no refusal comes from a
    // duplicate key.
    int n = 0;
    for (const Case& c : cases) {
        const bool ok = insert(QStringLiteral("Lading"), {{"LaNo", QString::number(++n)}, {c.column, c.value}});
        EXPECT_EQ(ok, c.accepted) << c.column << " = " << qPrintable(c.value.toString());
    }
}

TEST_P(CreateTablesTest, ValuesOfEveryTypeRoundTripExactly)
{
    create("Lading");
    create("CarInfo");
    create("Defaults");
    QString work;
    // A work copy of the BOL table, used below for binary columns; its generated name is stored in
    // work.
    ASSERT_TRUE(hv::CreateBOLTable(work, true, false, conn(), false));
    const QDateTime stamp(QDate(2011, 2, 17), QTime(14, 5, 9, 42));
    // With four decimal places the raw 123456789012345 needs all fifteen digits back, so any
    // rounding in storage shows up.
    const Money cod = Money::fromRaw(123456789012345LL);   // 12,345,678,901.2345
    // Mixes a non-ASCII letter, a line break and single quotes, which must come back unchanged
    // through bound parameters.
    const QString memo = QStringLiteral("Zoë\nline 2 'quoted'");
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", "B1"}, {"LaDate", stamp}, {"LaCODAmt", QVariant::fromValue(cod)},
                                                  {"LaNotes", memo}, {"LaMasterBOL", true}, {"LaPrepaid", 2}}))
        << qPrintable(conn().lastError());
    // 9007199254740993 exceeds 2^53, so it only compares equal if it is stored and read as a
    // 64-bit integer rather than a double.
    ASSERT_TRUE(insert(QStringLiteral("CarInfo"), {{"CFLaNo", "B1"}, {"CFSubNo", 1}, {"CFInvNo", qint64(9007199254740993LL)}}));
    ASSERT_TRUE(insert(QStringLiteral("Defaults"), {{"DefNo", QVariant::fromValue(Money::parse(u"123456789012.34").value())}}));
    const QByteArray picture("BM\x00\xff\x7f'\"", 7);
    // A typed null byte array must be stored as NULL, which the isNull check below reads back.
    ASSERT_TRUE(insert(work, {{"BOLLaBarcode", picture}, {"BOLCaProNoBarcode", QVariant(QMetaType(QMetaType::QByteArray))}}));

    // Looked up as "b1" though stored as "B1": the key compares without regard to case, so exactly
    // one row must match.
    const auto bill = conn().query(QStringLiteral("SELECT * FROM Lading WHERE LaNo = ?"), {"b1"});
    ASSERT_TRUE(bill && bill->size() == 1);
    const auto r = bill->first();
    EXPECT_EQ(r.dateTime(u"LaDate"), stamp);
    EXPECT_EQ(r.money(u"LaCODAmt"), cod);
    EXPECT_EQ(r.text(u"LaNotes"), memo);
    EXPECT_TRUE(r.flag(u"LaMasterBOL"));
    EXPECT_EQ(r.int32(u"LaPrepaid"), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CFInvNo FROM CarInfo")).toLongLong(), 9007199254740993LL);
    const auto defaults = conn().query(QStringLiteral("SELECT DefNo FROM Defaults"));
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->first().money(u"DefNo"), Money::parse(u"123456789012.34").value());
    const auto page = conn().query(QStringLiteral("SELECT * FROM ") + Dialect::tableRef(work));
    ASSERT_TRUE(page && page->size() == 1);
    EXPECT_EQ(page->first().bytes(u"BOLLaBarcode"), picture);
    EXPECT_TRUE(page->first().isNull(u"BOLCaProNoBarcode"));
}

TEST_P(CreateTablesTest, LongAndShortTextCompareAndSortWithoutCase)
{
    create("Lading");
    create("LookCarDesc");
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", "B1"}, {"LaNotes", "Fragile load"}, {"LaCaTrailer", "Tr-9"}}));
    // The pattern is in capitals while the stored memo is not, so the count of 1 shows LIKE on
    // long text ignores case.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Lading WHERE LaNotes LIKE ?"), {"%FRAGILE%"}).toInt(), 1);
    // Same for a short text column compared with =.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Lading WHERE LaCaTrailer = ?"), {"TR-9"}).toInt(), 1);
    for (const char* d : {"b pallets", "A crates", "C drums"})
        ASSERT_TRUE(insert(QStringLiteral("LookCarDesc"), {{"LUCarDesc", d}}));
    // A plain binary order would put "C drums" before "b pallets"; the expected list requires the
    // column's ordering to ignore case.
    const auto rows = conn().query(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc"));
    ASSERT_TRUE(rows);
    QStringList order;
    for (const auto row : *rows)
        order << row.text(u"LUCarDesc");
    EXPECT_EQ(order, (QStringList{"A crates", "b pallets", "C drums"}));
}

TEST_P(CreateTablesTest, BolRowsAreNumberedOneTwoThreeInEveryKindOfCopy)
{
    QString own, permanent, temporary;
    // Arguments: the table under its own name, a permanent work copy, and a temporary work copy
    // (the last argument), whose name starts with "#".
    ASSERT_TRUE(hv::CreateBOLTable(own, false, false, conn(), false));
    ASSERT_TRUE(hv::CreateBOLTable(permanent, true, false, conn(), false));
    ASSERT_TRUE(hv::CreateBOLTable(temporary, true, false, conn(), true));
    EXPECT_EQ(own, QStringLiteral("BOL"));
    EXPECT_TRUE(permanent.startsWith(u"WORK"));
    EXPECT_TRUE(temporary.startsWith(u"#WORK"));
    for (const QString& name : {own, permanent, temporary}) {
        SCOPED_TRACE(name.toStdString());
        // Only the page is given; BOLNo must be numbered by the database, 1, 2, 3 in each of the
        // three tables independently.
        for (int page : {10, 20, 30})
            ASSERT_TRUE(insert(name, {{"BOLPage", page}})) << qPrintable(conn().lastError());
        const auto rows = conn().query(QStringLiteral("SELECT BOLNo, BOLPage FROM %1 ORDER BY BOLNo").arg(Dialect::tableRef(name)));
        ASSERT_TRUE(rows && rows->size() == 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ((*rows)[i].int32(u"BOLNo"), i + 1);
            EXPECT_EQ((*rows)[i].int32(u"BOLPage"), (i + 1) * 10);
        }
    }
}

// A restore stores the numbers it read; rows added later continue above them.
TEST_P(CreateTablesTest, GivenNumbersAreKeptAndLaterRowsContinueAboveThem)
{
    create("BOL");
    // Explicit numbers 5 and 9 bypass the identity counter, as a restore would.
    for (int no : {5, 9})
        ASSERT_TRUE(insert(QStringLiteral("BOL"), {{"BOLNo", no}, {"BOLPage", no}})) << qPrintable(conn().lastError());
    // Moves the identity counter past the largest stored number, here 9.
    ASSERT_TRUE(hv::ResyncIdentity(hv::schema::bolTable(), QStringLiteral("BOL"), conn())) << qPrintable(conn().lastError());
    ASSERT_TRUE(insert(QStringLiteral("BOL"), {{"BOLPage", 1}})) << qPrintable(conn().lastError());
    // The added row takes 10, one above 9; without the resync it could have taken a number already
    // stored.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT max(BOLNo) FROM BOL")).toInt(), 10);
    // Also expected to succeed on the Lading table.
    EXPECT_TRUE(hv::ResyncIdentity(table("Lading"), QStringLiteral("Lading"), conn()));
}

TEST_P(CreateTablesTest, TemporaryWorkCopyBelongsToItsConnectionPermanentOneToEveryone)
{
    hvtest::ScriptedMessages msgs;
    create("Lading");
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", "KEEP"}}));
    // A second connection, to see which work copies other workstations can reach.
    auto second = connect(QStringLiteral("second"));

    QString temp;
    // A temporary work copy; its name is returned in temp.
    ASSERT_TRUE(hv::CreateLadingTable(temp, true, true, conn())) << qPrintable(conn().lastError());
    EXPECT_TRUE(temp.startsWith(u"#WORK"));
    // "#WORK" plus 17 characters; the permanent copy below is "WORK" plus the same 17, giving 21.
    EXPECT_EQ(temp.size(), 22);
    // The temporary table is not reported by TableExists even on the connection that made it, yet
    // inserts and counts on it work.
    EXPECT_FALSE(hv::TableExists(conn(), temp));
    EXPECT_TRUE(insert(temp, {{"LaNo", "T1"}})) << qPrintable(conn().lastError());
    EXPECT_EQ(count(temp), 1);
    // Another connection cannot query the temporary table at all.
    EXPECT_FALSE(second->query(QStringLiteral("SELECT count(*) FROM ") + Dialect::tableRef(temp)));
    EXPECT_FALSE(hv::TableExists(*second, temp));

    QString work;
    ASSERT_TRUE(hv::CreateBOLTable(work, true, true, conn(), false)) << qPrintable(conn().lastError());
    EXPECT_TRUE(work.startsWith(u"WORK"));
    EXPECT_EQ(work.size(), 21);
    EXPECT_TRUE(hv::TableExists(conn(), work));
    EXPECT_TRUE(hv::TableExists(*second, work));
    // The permanent work copy takes rows from the second connection, and the first one counts
    // them.
    EXPECT_TRUE(insertOn(*second, work, {{"BOLPage", 1}})) << qPrintable(second->lastError());
    EXPECT_EQ(count(work), 1);

    // Work copies neither ask nor touch the table of their kind; each gets a name of its own.
    QString other;
    // A second temporary copy must get a different name from the first one.
    ASSERT_TRUE(hv::CreateLadingTable(other, true, true, conn()));
    EXPECT_NE(other, temp);
    EXPECT_TRUE(msgs.shown.empty());
    // The KEEP row is still there, so neither work copy touched Lading itself.
    EXPECT_EQ(count(QStringLiteral("Lading")), 1);
}

TEST_P(CreateTablesTest, WorkCopyIsMadeWhenTheTableItselfDoesNotExist)
{
    QString work;
    // Carriers does not exist, yet a work copy of it is made and takes a valid row.
    ASSERT_TRUE(hv::CreateCarriersTable(work, true, false, conn()));
    EXPECT_FALSE(hv::TableExists(conn(), QStringLiteral("Carriers")));
    EXPECT_TRUE(insert(work, validRow(table("Carriers"), 1))) << qPrintable(conn().lastError());
}

TEST_P(CreateTablesTest, AnExistingTableIsDroppedOnlyWhenTheAnswerIsYes)
{
    struct Case {
        bool confirm;
        MsgAnswer answer;
        bool created;
    };
    // Yes drops and recreates; No and Cancel leave the table with its row; without confirmation
    // the table is recreated and no question is shown.
    const Case cases[] = {
        {true, MsgAnswer::Yes, true},
        {true, MsgAnswer::No, false},
        {true, MsgAnswer::Cancel, false},
        {false, MsgAnswer::No, true},   // no question: dropped silently
    };
    // Made once; the loop reinserts B1 whenever the previous case left the table empty.
    create("Lading");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "confirm " << c.confirm << " answer " << int(c.answer));
        // Case Yes empties the table, so case No starts by inserting B1 again; case Cancel finds
        // the row kept by No and inserts nothing.
        if (count(QStringLiteral("Lading")) == 0) {
            ASSERT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", "B1"}}));
        }
        hvtest::ScriptedMessages msgs;
        msgs.answer(c.answer);
        QString used;
        // The return tells whether the table was made again; used is "Lading" in all cases,
        // declined ones included.
        EXPECT_EQ(hv::CreateLadingTable(used, false, c.confirm, conn()), c.created);
        EXPECT_EQ(used, QStringLiteral("Lading"));
        if (c.confirm) {
            ASSERT_EQ(msgs.shown.size(), 1u);
            EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Lading table already exists. Delete it?"));
            EXPECT_EQ(msgs.shown[0].buttons, hv::MsgButtons::YesNoCancel);
            EXPECT_EQ(msgs.shown[0].kind, hv::MsgKind::Confirmation);
        } else {
            EXPECT_TRUE(msgs.shown.empty());
        }
        EXPECT_TRUE(hv::TableExists(conn(), QStringLiteral("Lading")));
        // A new table is empty; a declined one keeps its single row.
        EXPECT_EQ(count(QStringLiteral("Lading")), c.created ? 0 : 1);
    }
}

TEST_P(CreateTablesTest, ClosedConnectionCreatesNothing)
{
    // A default-constructed connection, never opened.
    hv::db::Connection closed;
    QString name = QStringLiteral("as before");
    EXPECT_FALSE(hv::CreateLadingTable(name, false, true, closed));
    EXPECT_FALSE(hv::CreateBOLTable(name, true, false, closed, false));
    // Failing calls leave the out parameter as it was.
    EXPECT_EQ(name, QStringLiteral("as before"));
}

// The table rebuild renames a table to a work name and creates it again under its own name.
TEST_P(CreateTablesTest, RenamedTableLeavesItsNameFreeForANewOne)
{
    for (const char* name : {"Lading", "BOL", "Path"}) {
        const TableDef& def = table(name);
        const QString own = def.name;
        SCOPED_TRACE(name);
        create(name);
        // Two rounds, so the second rename must find a free work name and succeed although the
        // first round's work table still exists.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(insert(own, validRow(def, 1))) << qPrintable(conn().lastError());
            // A fresh "WORK" name each round, so the second rename does not clash with the first
            // round's work table.
            const QString work = hv::TimeStampName(QStringLiteral("WORK"));
            ASSERT_TRUE(hv::RenameTable(own, work, conn())) << qPrintable(conn().lastError());
            EXPECT_FALSE(hv::TableExists(conn(), own));
            QString used;
            // Confirmation is asked for, but the table's name is free after the rename, so it is
            // created without a question.
            ASSERT_TRUE(hv::CreateTable(def, used, false, true, conn())) << qPrintable(conn().lastError());
            EXPECT_TRUE(hv::TableExists(conn(), own));
            EXPECT_TRUE(hv::TableExists(conn(), work));
            // Both keep a working key.
            EXPECT_FALSE(insert(work, validRow(def, 1, def.identityColumn() != nullptr)));
            // The work table holds the one row moved by the rename; the new table under the own
            // name starts empty.
            EXPECT_EQ(count(work), 1);
            EXPECT_EQ(count(own), 0);
        }
    }
}

TEST_P(CreateTablesTest, RowInsertedWithItsKeyAloneGetsTheStatedDefaults)
{
    create("Lading");
    create("Defaults");
    create("Control");
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", "00123456700000017"}}));
    const auto bill = conn().query(QStringLiteral("SELECT * FROM Lading"));
    ASSERT_TRUE(bill && bill->size() == 1);
    // The columns whose default is zero; every other column of Lading except the key must come
    // back NULL.
    const QStringList zero = {"LaPrintStyle", "LaTrackStatus", "LaHistory", "LaShipped", "LaExported"};
    for (const ColumnDef& c : table("Lading").columns) {
        if (c.name == u"LaNo")
            continue;
        const bool isNull = bill->first().isNull(c.name);
        EXPECT_EQ(isNull, !zero.contains(c.name)) << qPrintable(c.name);
        if (!isNull) {
            EXPECT_EQ(bill->first().int64(c.name, -1), 0) << qPrintable(c.name);
        }
    }

    ASSERT_TRUE(insert(QStringLiteral("Defaults"), {{"DefNoPrefix", "0012345"}}));
    const auto defaults = conn().query(QStringLiteral("SELECT * FROM Defaults"));
    ASSERT_TRUE(defaults && defaults->size() == 1);
    EXPECT_EQ(defaults->first().int64(u"DefLabelPrintCarrier", -1), 0);
    // DefNoEANLength defaults to 7, DefLabelPrintCarrier to 0, and DefNo has no default.
    EXPECT_EQ(defaults->first().int64(u"DefNoEANLength", -1), 7);
    EXPECT_TRUE(defaults->first().isNull(u"DefNo"));

    // Control keeps one row: its key defaults to 1.
    ASSERT_TRUE(insert(QStringLiteral("Control"), {{"Ctrl_Junk03", hv::ScrambleText(QStringLiteral("3.2"))}}));
    // Neither insert gives Ctrl_Key, so both take the default 1 and the second is refused as a
    // duplicate key.
    EXPECT_FALSE(insert(QStringLiteral("Control"), {{"Ctrl_Junk01", "x"}}));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Ctrl_Key FROM Control")).toInt(), 1);
}

TEST_P(CreateTablesTest, KeysOfSeveralColumnsTellRowsApartByEveryColumn)
{
    create("Path");
    create("Inventory");
    create("CarInfo");
    struct Case {
        const char* table;
        QVariantMap row;
        bool accepted;
    };
    // Path rows are told apart by user and report link together: the second row differs only in
    // Path_Path and is refused, the third only in capitals and is refused too; the fourth and
    // fifth change one key column each and are accepted.
    const Case cases[] = {
        {"Path", {{"Path_UserID", "$SYS"}, {"Path_ReportLink", "EMAIL_SMTP"}, {"Path_Path", "mail"}}, true},
        {"Path", {{"Path_UserID", "$SYS"}, {"Path_ReportLink", "EMAIL_SMTP"}, {"Path_Path", "other"}}, false},
        {"Path", {{"Path_UserID", "$sys"}, {"Path_ReportLink", "email_smtp"}}, false},
        {"Path", {{"Path_UserID", "JOE"}, {"Path_ReportLink", "EMAIL_SMTP"}}, true},
        {"Path", {{"Path_UserID", "$SYS"}, {"Path_ReportLink", "EMAIL_NAME"}}, true},
        {"Inventory", {{"InvItemNo", "ITEM"}, {"InvNo", 1}, {"InvLaNo", "*"}, {"InvOrigQty", 10}}, true},
        {"Inventory", {{"InvItemNo", "ITEM"}, {"InvNo", 1}, {"InvLaNo", "00123456700000017"}, {"InvBOLQty", 4}}, true},
        {"Inventory", {{"InvItemNo", "item"}, {"InvNo", 1}, {"InvLaNo", "*"}}, false},
        {"CarInfo", {{"CFLaNo", "B1"}, {"CFSubNo", 1}}, true},
        {"CarInfo", {{"CFLaNo", "B1"}, {"CFSubNo", 1}, {"CFDesc", "again"}}, false},
        {"CarInfo", {{"CFLaNo", "B2"}, {"CFSubNo", 1}}, true},
    };
    // The trace shows the row's first value in key order, since a QVariantMap iterates sorted by
    // key.
    for (const Case& c : cases)
        EXPECT_EQ(insert(QString::fromLatin1(c.table), c.row), c.accepted) << c.table << " " << qPrintable(c.row.values().first().toString());
    // Three Path rows, two Inventory rows and two CarInfo rows were accepted above.
    EXPECT_EQ(count(QStringLiteral("Path")), 3);
    EXPECT_EQ(count(QStringLiteral("Inventory")), 2);
    EXPECT_EQ(count(QStringLiteral("CarInfo")), 2);
}

TEST_P(CreateTablesTest, FailedCreateAfterTheDropKeepsTheOldTable)
{
    create("Lading");
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{"LaNo", "B1"}}));
    // A description whose statement the database refuses (a key column that does not exist).
    TableDef broken = table("Lading");
    // The description names a key column that the table does not have, so the create statement
    // fails after the drop.
    broken.key = QStringList{QStringLiteral("NoSuchColumn")};
    QString used;
    // No confirmation, so the existing table is dropped without a question before the failing
    // create.
    EXPECT_FALSE(hv::CreateTable(broken, used, false, false, conn()));
    EXPECT_EQ(used, QStringLiteral("Lading"));
    // The drop is expected to be undone with the failed create: the old table keeps its row and no
    // transaction stays open.
    EXPECT_EQ(count(QStringLiteral("Lading")), 1);
    EXPECT_FALSE(conn().inTransaction());
}

// The secondary indexes of a table, by name in lower case (the server folds names).
QStringList indexesOf(hv::db::Connection& c, hv::db::Backend backend, const QString& table)
{
    // On SQLite, entries with NULL sql are the indexes SQLite makes by itself for keys, so only
    // declared indexes remain; on the server the primary key's index is left out by its name,
    // compared in lower case because the server folds unquoted names.
    const QString sql = backend == hv::db::Backend::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL ORDER BY name")
        : QStringLiteral("SELECT indexname AS name FROM pg_indexes WHERE schemaname = current_schema() AND tablename = lower(?) "
                         "AND indexname <> lower(?) ORDER BY indexname");
    // The table name fills the first mark; the server query has a second mark for the primary
    // key's name.
    QVariantList params{table};
    if (backend == hv::db::Backend::PostgreSQL)
        params << Dialect::primaryKeyName(table);
    const auto rows = c.query(sql, params);
    QStringList names;
    if (rows)
        for (int i = 0; i < rows->size(); ++i)
            names << rows->raw(i).value(0).toString().toLower();
    // Sorted and in lower case, so the list compares directly with describedIndexes.
    names.sort();
    return names;
}

QStringList describedIndexes(const TableDef& def)
{
    QStringList names;
    // Each described index becomes the name the dialect gives it, in lower case and sorted,
    // matching indexesOf.
    for (const QStringList& index : def.indexes)
        names << Dialect::indexName(def.name, index).toLower();
    names.sort();
    return names;
}

TEST_P(CreateTablesTest, BillIndexesComeWithTheTableAfterARenameAndWhenMissing)
{
    const QStringList wanted = describedIndexes(table("Lading"));
    ASSERT_FALSE(wanted.isEmpty());
    // A database without the bills table: nothing to make.
    EXPECT_TRUE(hv::CreateMissingIndexes(conn()).ok);
    create("Lading");
    EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Lading")), wanted);

    // A rebuild renames the table and makes it again under its name: the new one has the indexes.
    ASSERT_TRUE(hv::RenameTable(QStringLiteral("Lading"), QStringLiteral("WORKLading"), conn())) << qPrintable(conn().lastError());
    create("Lading");
    EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Lading")), wanted);
    // After the rename, the index names are expected on the new Lading and none on WORKLading.
    EXPECT_TRUE(indexesOf(conn(), backend(), QStringLiteral("WORKLading")).isEmpty());

    // A database made before the indexes: they are made when missing, and only once.
    for (const QStringList& index : table("Lading").indexes)
        ASSERT_TRUE(conn().exec(Dialect::dropIndexSql(u"Lading", index))) << qPrintable(conn().lastError());
    EXPECT_TRUE(indexesOf(conn(), backend(), QStringLiteral("Lading")).isEmpty());
    // Called twice: the second pass finds every index present and must still succeed without
    // changing the list.
    EXPECT_TRUE(hv::CreateMissingIndexes(conn()).ok);
    EXPECT_TRUE(hv::CreateMissingIndexes(conn()).ok);
    EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Lading")), wanted);
}

// The indexes that the server holds unfinished (a build that stopped), by name in lower case.
QStringList unfinishedIndexes(hv::db::Connection& c)
{
    QStringList names;
    // SQLite has no notion of an unfinished index, so the list is empty there.
    if (c.backend() == hv::db::Backend::SQLite)
        return names;
    // pg_index marks an index that is kept but not used for reads with indisvalid false, as after
    // a failed CREATE INDEX CONCURRENTLY; the query covers the whole database, not one table.
    const auto rows = c.query(QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                             "WHERE NOT i.indisvalid ORDER BY c.relname"));
    EXPECT_TRUE(rows) << qPrintable(c.lastError());
    if (rows)
        for (int i = 0; i < rows->size(); ++i)
            names << rows->raw(i).value(0).toString();
    return names;
}

// Every index of the database with what tells a rebuilt one from the one that was there (on SQLite
// its pages and the schema's version; on the server its object number and state).
QString indexCatalogue(hv::db::Connection& c)
{
    // Two snapshots are equal only if no index was dropped or rebuilt: on SQLite a rebuild moves
    // the root page and raises the schema version, on the server it gives a new oid.
    return c.backend() == hv::db::Backend::SQLite
        ? hvtest::tableSnapshot(c, {"SELECT name, rootpage, sql FROM sqlite_master WHERE type = 'index' ORDER BY name", "PRAGMA schema_version"})
        : hvtest::tableSnapshot(c, {"SELECT c.relname, c.oid, i.indisvalid, i.indisready FROM pg_index i "
                                    "JOIN pg_class c ON c.oid = i.indexrelid ORDER BY c.relname"});
}

// The first column of each index that a pass announced it builds.
struct Announced {
    // Entries read "table.firstColumn", e.g. "Lading.LaDate".
    QStringList columns;
    hv::IndexBuildNotice notice()
    {
        // The callback captures this, so the Announced object must outlive every pass it is handed
        // to.
        return [this](const QString& table, const QStringList& index) { columns << table + u'.' + index.value(0); };
    }
};

TEST_P(CreateTablesTest, IndexesThatAreThereAreReadWithoutWaitingForAWorkstationThatWrites)
{
    create("Lading");
    create("Cons");
    // Taken with all described indexes present, to compare after the other connection commits.
    const QString before = indexCatalogue(conn());
    // Another workstation has added a bill and not committed it.
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("1")}}));
    // A workstation that starts: a short lock timeout, so that a wait for the table fails at once.
    hv::db::ConnectParams quick = database().params();
    quick.lockTimeoutMs = 1000;
    hv::db::Connection starting(QStringLiteral("starting"));
    ASSERT_TRUE(starting.open(quick)) << qPrintable(starting.lastError());
    Announced announced;
    QElapsedTimer timer;
    timer.start();
    // Every index exists, so the pass must finish inside the lock timeout without waiting on the
    // open transaction, and announce nothing.
    const hv::Result r = hv::CreateMissingIndexes(starting, announced.notice());
    EXPECT_TRUE(r.ok) << qPrintable(r.detail);
    EXPECT_LT(timer.elapsed(), quick.lockTimeoutMs);
    EXPECT_TRUE(announced.columns.isEmpty()) << qPrintable(announced.columns.join(u' '));
    ASSERT_TRUE(conn().commit());
    // Nothing was dropped or rebuilt.
    EXPECT_EQ(indexCatalogue(conn()), before);
}

TEST_P(CreateTablesTest, LackingAndUnfinishedIndexesAreMadeAsDescribedAndAnnounced)
{
    const TableDef& lading = table("Lading");
    const QStringList laDate{QStringLiteral("LaDate"), QStringLiteral("LaNo"), QStringLiteral("LaHistory")};
    // Makes sure laDate is one of Lading's described indexes, so the cases below refer to a real
    // one.
    ASSERT_NE(std::find(lading.indexes.begin(), lading.indexes.end(), laDate), lading.indexes.end());
    struct Case {
        const char* what;
        bool serverOnly;
        std::function<void()> spoil;   // leaves the database lacking indexes
        QStringList announced;
    };
    QStringList everyLadingIndex;
    for (const QStringList& index : lading.indexes)
        everyLadingIndex << QStringLiteral("Lading.") + index.value(0);
    // Each case spoils a fresh Lading, lets a pass repair it, and lists the indexes that pass must
    // announce.
    const Case cases[] = {
        {"a database made before the indexes", false,
         [&] {
             for (const QStringList& index : lading.indexes)
                 ASSERT_TRUE(conn().exec(Dialect::dropIndexSql(u"Lading", index))) << qPrintable(conn().lastError());
         },
         everyLadingIndex},
        // A build of another kind of index under the name that stopped on its way: the server
        // keeps it, unfinished and never read; a create "if not exists" would keep it for ever.
        {"a build that stopped", true,
         [&] {
             ASSERT_TRUE(conn().exec(Dialect::dropIndexSql(u"Lading", laDate)));
             // Two bills with the same date make a unique index on LaDate impossible.
             for (const char* no : {"1", "2"})
                 ASSERT_TRUE(insert(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QString::fromLatin1(no)},
                                                              {QStringLiteral("LaDate"), QDateTime(QDate(2024, 5, 6), QTime(7, 0))}}));
             // The concurrent unique build fails on the duplicate dates and leaves an invalid
             // index under the name the described index uses.
             EXPECT_FALSE(conn().exec(QStringLiteral("CREATE UNIQUE INDEX CONCURRENTLY Lading_LaDate_idx ON Lading (LaDate)")));
             ASSERT_EQ(unfinishedIndexes(conn()), QStringList{QStringLiteral("lading_ladate_idx")});
         },
         {QStringLiteral("Lading.LaDate")}},
    };
    for (const Case& c : cases) {
        // The unfinished-index case needs the server; SQLite only runs the first case.
        if (c.serverOnly && backend() == hv::db::Backend::SQLite)
            continue;
        SCOPED_TRACE(c.what);
        // create recreates Lading without a question, so each case starts from a table with every
        // index and no rows.
        create("Lading");
        c.spoil();
        Announced announced;
        const hv::Result r = hv::CreateMissingIndexes(conn(), announced.notice());
        EXPECT_TRUE(r.ok) << qPrintable(r.detail);
        EXPECT_EQ(announced.columns, c.announced);
        // The invalid index must be replaced, not kept: the list matches the description and
        // nothing is left unfinished.
        EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Lading")), describedIndexes(lading));
        EXPECT_TRUE(unfinishedIndexes(conn()).isEmpty());
        // Made as described: two bills of one date are allowed.
        EXPECT_TRUE(insert(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("3")},
                                                     {QStringLiteral("LaDate"), QDateTime(QDate(2024, 5, 6), QTime(7, 0))}}));
        // Rows 3 and 4 share a date, so a unique index on LaDate left behind would refuse the
        // second.
        EXPECT_TRUE(insert(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("4")},
                                                     {QStringLiteral("LaDate"), QDateTime(QDate(2024, 5, 6), QTime(7, 0))}}));
        Announced again;
        // A second pass finds nothing to make and announces nothing.
        EXPECT_TRUE(hv::CreateMissingIndexes(conn(), again.notice()).ok);
        EXPECT_TRUE(again.columns.isEmpty());
    }
}

// A build that waits for another workstation's open transaction gives up after the lock timeout
// and leaves the index to the next start; on SQLite, where the transaction holds the write lock
// that a build needs, it waits for none at all. On the server it holds up no other workstation
// meanwhile: their writes go on, and one that starts meanwhile leaves the build alone.
TEST_P(CreateTablesTest, ABuildHeldUpByAnOpenTransactionGivesUpAndTheNextStartMakesTheIndex)
{
    const TableDef& lading = table("Lading");
    const QStringList laDate{QStringLiteral("LaDate"), QStringLiteral("LaNo"), QStringLiteral("LaHistory")};
    create("Lading");
    // Only the LaDate index is missing, so the build below has exactly one index to make.
    ASSERT_TRUE(conn().exec(Dialect::dropIndexSql(u"Lading", laDate)));
    // The open bill of another workstation.
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(insert(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("1")}}));

    hv::db::ConnectParams building = database().params();
    building.lockTimeoutMs = 3000;
    hv::Result first;
    qint64 firstMs = 0;
    // The starting workstation runs on its own thread and connection, since its build may block
    // while the fixture's transaction stays open.
    std::thread start = hvtest::onOwnConnection(building, QStringLiteral("starting"), [&](hv::db::Connection& c) {
        QElapsedTimer timer;
        timer.start();
        first = hv::CreateMissingIndexes(c);
        firstMs = timer.elapsed();
    });
    if (backend() == hv::db::Backend::PostgreSQL) {
        auto observer = connect(QStringLiteral("observer"));
        // Continues once the starting connection is seen waiting for a lock, so the writes below
        // happen while the build waits.
        ASSERT_TRUE(hvtest::waitUntilAnotherWaitsForALock(*observer));
        // While the build waits: a third workstation adds a bill, and a fourth one starts; each
        // would fail rather than wait past its short lock timeout.
        hv::db::ConnectParams quick = database().params();
        quick.lockTimeoutMs = 1000;
        hv::db::Connection third(QStringLiteral("third"));
        ASSERT_TRUE(third.open(quick));
        // Adding a bill must still succeed while the build waits.
        EXPECT_TRUE(insertOn(third, QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("2")}})) << qPrintable(third.lastError());
        QElapsedTimer timer;
        timer.start();
        // A pass started meanwhile must fail within its own short timeout, and with a reason other
        // than the lock text the waiting build reports.
        const hv::Result fourth = hv::CreateMissingIndexes(third);
        EXPECT_FALSE(fourth.ok);
        EXPECT_NE(fourth.detail, hv::db::Connection::lockedText());
        EXPECT_LT(timer.elapsed(), quick.lockTimeoutMs);
    }
    start.join();
    EXPECT_FALSE(first.ok);
    // The build that waited fails with the connection's lock text.
    EXPECT_EQ(first.detail, hv::db::Connection::lockedText());
    // On SQLite the failure must come within a third of the timeout, 1000 ms of the 3000; on the
    // server within twice the timeout, 6000 ms.
    EXPECT_LT(firstMs, backend() == hv::db::Backend::SQLite ? building.lockTimeoutMs / 3 : 2 * building.lockTimeoutMs);
    ASSERT_TRUE(conn().commit());

    // The next start, with no transaction in its way, makes it (the server drops what the
    // stopped build left).
    Announced announced;
    // With the transaction committed, this pass makes only the LaDate index.
    const hv::Result next = hv::CreateMissingIndexes(conn(), announced.notice());
    EXPECT_TRUE(next.ok) << qPrintable(next.detail);
    EXPECT_EQ(announced.columns, QStringList{QStringLiteral("Lading.LaDate")});
    EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Lading")), describedIndexes(lading));
    EXPECT_TRUE(unfinishedIndexes(conn()).isEmpty());
}

// A connection that may not build a table's indexes neither announces nor tries them, builds
// those of the tables it may, and answers a failure; a later pass that may builds the rest. On the
// server a log-on that owns the consignees' table but not the bills'; on SQLite a database file
// the workstation may only read, where it may build none.
TEST_P(CreateTablesTest, OnlyTheIndexesAConnectionMayBuildAreAnnouncedAndBuilt)
{
    const QStringList laDate{QStringLiteral("LaDate"), QStringLiteral("LaNo"), QStringLiteral("LaHistory")};
    const QStringList coCity{QStringLiteral("CoCity")};
    create("Lading");
    create("Cons");
    // Both tables lose one index each, so there is something to build on each.
    ASSERT_TRUE(conn().exec(Dialect::dropIndexSql(u"Lading", laDate)));
    ASSERT_TRUE(conn().exec(Dialect::dropIndexSql(u"Cons", coCity)));
    const QString before = indexCatalogue(conn());
    const bool server = backend() == hv::db::Backend::PostgreSQL;
    Announced announced;
    hv::Result refused;
    std::optional<hvtest::ServerRole> clerk;
    if (server) {
        // A separate server role for the clerk, removed when the optional goes out of scope; the
        // %1 in each statement stands for its name.
        clerk.emplace(conn(), QStringLiteral("hvclerk"), true);
        // The clerk owns Cons but not Lading.
        clerk->run(QStringLiteral("ALTER TABLE Cons OWNER TO %1"));
        clerk->run(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1"));
        hv::db::ConnectParams asClerk = database().params();
        asClerk.user = clerk->name();
        hv::db::Connection c(QStringLiteral("clerk"));
        ASSERT_TRUE(c.open(asClerk)) << qPrintable(c.lastError());
        refused = hv::CreateMissingIndexes(c, announced.notice());
    } else {
        // The fixture's connection is closed while the file is opened as a plain user, and
        // reopened afterwards for the checks.
        conn().close();
        hvtest::asPlainUserOf(database().params().sqliteFile, false, [&] {
            hv::db::Connection c(QStringLiteral("reader"));
            ASSERT_TRUE(c.open(database().params())) << qPrintable(c.lastError());
            refused = hv::CreateMissingIndexes(c, announced.notice());
        });
        ASSERT_TRUE(conn().open(database().params())) << qPrintable(conn().lastError());
    }
    EXPECT_FALSE(refused.ok);
    // The message names the index that could not be made, between these two fixed parts.
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("The index ")) && refused.message.endsWith(QStringLiteral(" could not be made.")))
        << qPrintable(refused.message);
    if (server) {
        // The server pass skipped Lading's index without announcing it, built the one on Cons, and
        // reported Lading's.
        EXPECT_EQ(refused.message, QStringLiteral("The index Lading_LaDate_idx could not be made."));
        EXPECT_EQ(announced.columns, QStringList{QStringLiteral("Cons.CoCity")});
        EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Cons")), describedIndexes(table("Cons")));
        EXPECT_FALSE(indexesOf(conn(), backend(), QStringLiteral("Lading")).contains(QStringLiteral("lading_ladate_idx")));
    } else {
        EXPECT_TRUE(announced.columns.isEmpty()) << qPrintable(announced.columns.join(u' '));
        // On SQLite the pass announced and built nothing: the index catalogue is as before.
        EXPECT_EQ(indexCatalogue(conn()), before);
    }

    // The owner's pass makes what is left, saying so.
    Announced owner;
    const hv::Result made = hv::CreateMissingIndexes(conn(), owner.notice());
    EXPECT_TRUE(made.ok) << qPrintable(made.detail);
    // What the owner's pass must make: on the server only Lading's index, on SQLite both.
    QStringList rest = server ? QStringList{QStringLiteral("Lading.LaDate")} : QStringList{QStringLiteral("Cons.CoCity"), QStringLiteral("Lading.LaDate")};
    // Sorted so the comparison does not depend on the order the tables are visited in.
    owner.columns.sort();
    EXPECT_EQ(owner.columns, rest);
    EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Lading")), describedIndexes(table("Lading")));
    EXPECT_EQ(indexesOf(conn(), backend(), QStringLiteral("Cons")), describedIndexes(table("Cons")));
}

// TEST_P tests only run once the suite is instantiated; this macro is the suite's only
// instantiation in this file.
HV_BOTH_BACKENDS(CreateTablesTest);

} // namespace
