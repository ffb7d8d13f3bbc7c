// Loading a table from its minimum-data file.
#include "CreateTables.h"
#include "db/Money.h"
#include "RecordSet.h"
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace hv;
using namespace hv::setup;
using recordset::Field;
using recordset::FieldType;

namespace {

// Fixture for LoadTable. Each test starts with an empty LookCarType table made in SetUp, and reads
// rows from a LookCarType minimum-data file that writeTypes puts in the temporary folder.
class LoadTableTest : public hvtest::DbTest {
protected:
    // Records every message LoadTable shows and gives it the answers queued with answer(). Tests
    // read shown, last() and texts() after a load.
    hvtest::ScriptedMessages messages;
    // The folder given to LoadTable as its data path. It is removed with the fixture, so no file
    // is carried from one test to the next.
    QTemporaryDir data;

    void SetUp() override
    {
        // The base SetUp runs first so that conn() is open before the table is created.
        hvtest::DbTest::SetUp();
        QString name;
        // A fatal failure in SetUp keeps the test body from running, so no test runs without the
        // table.
        ASSERT_TRUE(CreateLookCarTypeTable(name, false, false, conn()));
    }
    // Writes the LookCarType file with two fields: an Integer NotAColumn first and the text field
    // second. The defaults match the table's key column. Tests pass another name to check a case
    // difference or a missing column, and a larger width to get text longer than the column into
    // the file.
    void writeTypes(const QStringList& types, const QString& fieldName = QStringLiteral("LUCarType"), int width = 5)
    {
        recordset::RecordSet rs;
        Field f;
        f.name = fieldName;
        f.type = FieldType::Text;
        f.size = width;
        Field extra;
        extra.name = QStringLiteral("NotAColumn");
        extra.type = FieldType::Integer;
        // NotAColumn comes first so the table's column is not the first field. A load that matches
        // fields by position instead of by name would go wrong here.
        rs.fields = {extra, f};
        for (const QString& t : types)
            rs.rows.push_back({7, t});
        // An ASSERT in a void helper leaves only the helper. The calling test goes on, and its
        // later checks fail instead.
        ASSERT_TRUE(recordset::writeRecordSetFile(rs, MinimumDataFile(data.path(), QStringLiteral("LookCarType"))));
    }
    // Puts OLD0 … OLD(n-1) straight into the table, so LoadTable finds it not empty and asks
    // before deleting.
    void putRows(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QStringLiteral("OLD%1").arg(i)}));
    }
    // Reads back sorted, so the order of the file's rows does not matter. A failed query gives an
    // empty list, which fails the comparisons.
    QStringList types()
    {
        QStringList l;
        if (const auto rows = conn().query(QStringLiteral("SELECT LUCarType FROM LookCarType ORDER BY LUCarType")))
            for (const db::Row r : *rows)
                l << r.text(u"LUCarType");
        return l;
    }
    // The list putRows(n) leaves in the table. For n up to 10, text order equals number order
    // (OLD0 … OLD9), so it matches types() for the counts used here (2, 3, 5).
    static QStringList olds(int n)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("OLD%1").arg(i);
        return l;
    }
};

TEST_P(LoadTableTest, AnEmptyTableIsLoadedWithoutAQuestion)
{
    // Field names that differ from the columns in case, and a field the table lacks.
    writeTypes({QStringLiteral("PLT"), QStringLiteral("BOX")}, QStringLiteral("lucartype"));
    // The field is named lucartype, yet the rows load. NotAColumn is dropped without an error.
    EXPECT_TRUE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::AtRead));
    // BOX comes first because types() sorts, although the file lists PLT first.
    EXPECT_EQ(types(), (QStringList{QStringLiteral("BOX"), QStringLiteral("PLT")}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(LoadTableTest, ExistingRowsAreReplacedOnlyWithYes)
{
    writeTypes({QStringLiteral("PLT"), QStringLiteral("BOX")});
    putRows(5);
    // With No, the load returns false and shows only the question.
    messages.answer(MsgAnswer::No);
    EXPECT_FALSE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::AtRead));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last(), QStringLiteral("LookCarType table already has 5 records. Delete them?"));
    // The question offers Cancel as well as Yes and No, and both No and Cancel keep the old rows.
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(types(), olds(5));

    // Each call asks again, so an answer is queued before every load.
    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::AtRead));
    EXPECT_EQ(types(), olds(5));

    messages.answer(MsgAnswer::Yes);
    // Only Yes deletes the five OLD rows. Afterwards the table holds the file's rows and nothing
    // else.
    EXPECT_TRUE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::AtRead));
    EXPECT_EQ(types(), (QStringList{QStringLiteral("BOX"), QStringLiteral("PLT")}));
}

TEST_P(LoadTableTest, AFileThatCannotBeLoadedLeavesTheTableUntouched)
{
    // The three rows go in once, and every case must leave them. A case that changed them would
    // also break the cases after it.
    putRows(3);
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // One path for all cases. Each prepare removes or rewrites the file left by the case before.
    const QString file = MinimumDataFile(data.path(), QStringLiteral("LookCarType"));
    const Case cases[] = {
        {"missing", [&] { QFile::remove(file); }},
        {"malformed", [&] {
             // Writes a valid file first, then keeps only its first half, so the file ends part
             // way through.
             writeTypes({QStringLiteral("PLT")});
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray all = f.readAll();
             // Empties the file before writing the half back, so no trailing bytes of the full
             // file stay.
             f.resize(0);
             f.write(all.left(all.size() / 2));
         }},
        // The third row is too long for the column: nothing of the file stays, the old rows come back.
        {"refused row", [&] { writeTypes({QStringLiteral("PLT"), QStringLiteral("BOX"), QStringLiteral("PALLETS")}, QStringLiteral("LUCarType"), 10); }},
        // Two rows with one key.
        {"duplicate key", [&] { writeTypes({QStringLiteral("PLT"), QStringLiteral("plt")}); }},
        // Key text is stored without trailing blanks, so these are one key as well.
        {"duplicate key after trimming", [&] { writeTypes({QStringLiteral("PLT"), QStringLiteral("PLT  ")}); }},
        // No field of the file is a column of the table: nothing would replace the rows.
        {"no field of the table", [&] { writeTypes({QStringLiteral("PLT")}, QStringLiteral("LUCarDesc")); }},
    };
    for (const Case& c : cases) {
        // The cases run in order against the same table. The missing case comes first and removes
        // a file that does not exist yet.
        c.prepare();
        // Clearing before the answer is queued means shown counts only this load's messages.
        messages.clear();
        // Yes lets each load get as far as deleting. The rows must still come back when the file
        // fails.
        messages.answer(MsgAnswer::Yes);
        EXPECT_FALSE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::AtRead)) << c.what;
        EXPECT_EQ(types(), olds(3)) << c.what;
        ASSERT_EQ(messages.shown.size(), 2u) << c.what;   // the question, then why the load failed
        EXPECT_EQ(messages.shown[1].kind, MsgKind::Error) << c.what;
    }
}

// Width 5 lets "PLT  " into the file. It is stored as PLT, so the two rows give BOX and PLT.
TEST_P(LoadTableTest, KeyTextIsStoredWithoutTrailingBlanks)
{
    writeTypes({QStringLiteral("PLT  "), QStringLiteral("BOX")});
    EXPECT_TRUE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::AtRead));
    EXPECT_EQ(types(), (QStringList{QStringLiteral("BOX"), QStringLiteral("PLT")}));
}

// A file that does not hold the table's rows is refused before the table is emptied.
TEST_P(LoadTableTest, AFileOfAnotherTableLeavesTheUsersAsTheyAre)
{
    QString name;
    // Creates Users and fills it from the program's own minimum data. The failing loads then have
    // real rows to keep.
    ASSERT_TRUE(FindTableRoutine(QStringLiteral("Users"))(name, false, false, conn()));
    ASSERT_TRUE(LoadTable(QStringLiteral("Users"), hvtest::programDir(), conn(), FileCheck::BeforeStart));
    // A text snapshot of every Users row in key order. It is compared after each failing load.
    const auto users = [&] { return hvtest::tableSnapshot(conn(), {"SELECT * FROM Users ORDER BY User_ID"}); };
    const QString before = users();
    const QString file = MinimumDataFile(data.path(), QStringLiteral("Users"));
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* why;
    };
    const Case cases[] = {
        {"the rows of another table", [&] {
             // QFile::copy does not overwrite an existing file, so the old file is removed first.
             QFile::remove(file);
             ASSERT_TRUE(QFile::copy(MinimumDataFile(hvtest::programDir(), QStringLiteral("LookCarType")), file));
         }, "none of its fields is a column of the table Users."},
        {"no key field", [&] {
             Field f;
             f.name = QStringLiteral("User_Name");
             f.type = FieldType::Text;
             f.size = 30;
             recordset::RecordSet rs;
             rs.fields = {f};
             rs.rows.push_back({QStringLiteral("Somebody")});
             ASSERT_TRUE(recordset::writeRecordSetFile(rs, file));
         }, "it has no field User_ID, the key of the table Users."},
    };
    for (const Case& c : cases) {
        c.prepare();
        messages.clear();
        messages.answer(MsgAnswer::Yes);
        // The data path is the temporary folder, where each case left its file; the program folder
        // holds the good Users file.
        EXPECT_FALSE(LoadTable(QStringLiteral("Users"), data.path(), conn(), FileCheck::BeforeStart)) << c.what;
        EXPECT_EQ(users(), before) << c.what;
        // The last message names the file and the reason given in the case.
        EXPECT_EQ(messages.last(), QStringLiteral("The file %1 cannot be loaded: %2").arg(file, QLatin1String(c.why))) << c.what;
    }
}

// Values the column's type cannot hold are refused on both backends, and the load names the row.
TEST_P(LoadTableTest, ValuesTheColumnTypeCannotHoldAreRefused)
{
    QString name;
    // Creates Defaults. Each case empties it, so no question is asked and a failing load shows one
    // message.
    ASSERT_TRUE(FindTableRoutine(QStringLiteral("Defaults"))(name, false, false, conn()));
    struct Case {
        const char* column;
        const char* text;   // as a text field of the file, in the second row
        bool loads;
    };
    const Case cases[] = {
        {"DefNo", "abc", false},
        {"DefNo", "", false},
        {"DefNo", "1000000000000", false},   // more whole digits than the column holds
        {"DefNo", "12.50", true},
        {"DefLastTruncDate", "not a date", false},
        {"DefLastTruncDate", "", false},
        {"DefLastTruncDate", "2026-02-30 00:00:00.000", false},
        {"DefLastTruncDate", "2026-01-05 25:00:00.000", false},
        {"DefLastTruncDate", "2026-01-05 10:20:30.123", true},
    };
    const QString file = MinimumDataFile(data.path(), QStringLiteral("Defaults"));
    for (const Case& c : cases) {
        const QString what = QStringLiteral("%1 \"%2\"").arg(QLatin1String(c.column), QLatin1String(c.text));
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Defaults")));
        Field f;
        f.name = QLatin1String(c.column);
        f.type = FieldType::Text;
        f.size = 40;
        recordset::RecordSet rs;
        rs.fields = {f};
        // The first row is all null, so the bad value is in row 2 and the message must name row 2.
        // A load that passes gives two rows.
        rs.rows.push_back({QVariant()});
        rs.rows.push_back({QString::fromLatin1(c.text)});
        ASSERT_TRUE(recordset::writeRecordSetFile(rs, file));
        messages.clear();
        // The result must equal the case's loads flag: true for a value that fits, false for one
        // that does not.
        EXPECT_EQ(LoadTable(QStringLiteral("Defaults"), data.path(), conn(), FileCheck::AtRead), c.loads) << qPrintable(what);
        if (c.loads) {
            EXPECT_EQ(hvtest::rowCount(conn(), QStringLiteral("Defaults")), 2) << qPrintable(what);
            continue;
        }
        // Nothing of a failing file stays: not even the null first row is kept.
        EXPECT_EQ(hvtest::rowCount(conn(), QStringLiteral("Defaults")), 0) << qPrintable(what);
        ASSERT_EQ(messages.shown.size(), 1u) << qPrintable(what);
        // Only the start of the message is fixed. The whole text is printed when the check fails.
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("The table Defaults was not loaded: row 2 of %1 cannot be stored").arg(file)))
            << qPrintable(what) << ": " << qPrintable(messages.last());
    }
    // What loaded reads back as the value it was.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Defaults")));
    // Stores the two loadable texts directly to check that they read back typed: money for DefNo
    // and a date-time with milliseconds.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNo, DefLastTruncDate) VALUES (?, ?)"),
                            {QStringLiteral("12.50"), QStringLiteral("2026-01-05 10:20:30.123")}));
    const auto rows = conn().query(QStringLiteral("SELECT DefNo, DefLastTruncDate FROM Defaults"));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->first().money(u"DefNo"), Money::parse(QStringLiteral("12.50")).value());
    EXPECT_EQ(rows->first().dateTime(u"DefLastTruncDate"), QDateTime(QDate(2026, 1, 5), QTime(10, 20, 30, 123)));
}

TEST_P(LoadTableTest, TheInitializationLooksForTheFileFirst)
{
    putRows(2);
    // With BeforeStart and no file in the folder, the load returns false and asks nothing,
    // although the table has two rows.
    EXPECT_FALSE(LoadTable(QStringLiteral("LookCarType"), data.path(), conn(), FileCheck::BeforeStart));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(types(), olds(2));
}

TEST_P(LoadTableTest, AMissingTableIsReported)
{
    writeTypes({QStringLiteral("PLT")});
    // LookCarDesc gets a file but no table. The copy's result is not checked, and the only message
    // must be that the table is missing.
    QFile::copy(MinimumDataFile(data.path(), QStringLiteral("LookCarType")), MinimumDataFile(data.path(), QStringLiteral("LookCarDesc")));
    EXPECT_FALSE(LoadTable(QStringLiteral("LookCarDesc"), data.path(), conn(), FileCheck::AtRead));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("LookCarDesc table not found")});
}

TEST_P(LoadTableTest, TheMinimumDataLoadsIntoEachTable)
{
    // Every table of the minimum data is loaded from the program folder with BeforeStart, and no
    // message may be shown.
    for (const QString& table : MinimumDataTables()) {
        QString name;
        // LookCarType already exists from SetUp, so its create routine is skipped.
        if (table != u"LookCarType") {
            ASSERT_TRUE(FindTableRoutine(table)(name, false, false, conn()));
        }
        ASSERT_TRUE(LoadTable(table, hvtest::programDir(), conn(), FileCheck::BeforeStart)) << table.toStdString();
    }
    // Defaults without the two columns that have defaults would have them; the file gives both.
    const auto d = conn().query(QStringLiteral("SELECT * FROM Defaults"));
    ASSERT_TRUE(d && d->size() == 1);
    EXPECT_EQ(d->first().int32(u"DefNoEANLength"), 7);
    EXPECT_FALSE(d->first().flag(u"DefSecurity"));
    EXPECT_TRUE(messages.shown.empty());
}

// Runs every test of the fixture once on each backend.
HV_BOTH_BACKENDS(LoadTableTest);

} // namespace
