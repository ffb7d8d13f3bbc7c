/*
 * Tests for hv::RowDraft, an edit buffer for one table row described by a TableDef. open reads the
 * row by its key values, and setValue marks a column changed only when the new value differs from
 * the stored one. save writes only the changed columns and reports Saved, NothingToSave, Conflict,
 * RowGone or Failed; reload refreshes columns that were not edited. The fixture creates Bill with
 * the single row B1 before each test. Connections opened with connect stand in for other
 * workstations, and HV_BOTH_BACKENDS runs every test on each backend.
 */
#include "DbTest.h"
#include "RowDraft.h"
#include "Workstations.h"

#include <QDateTime>

using hv::Money;
using hv::RowDraft;

namespace {

// The test's own table, described at run time as the edit buffer needs it.
const hv::db::TableDef& billTable()
{
    using hv::db::ColumnDef;
    using hv::db::ColumnType;
    // Built once on first use. No is the only key column, and only No is explicitly declared not
    // nullable.
    static const hv::db::TableDef t{QStringLiteral("Bill"),
                                    {ColumnDef{.name = QStringLiteral("No"), .type = ColumnType::VarChar, .size = 17, .nullable = false},
                                     ColumnDef{.name = QStringLiteral("Name"), .type = ColumnType::VarChar, .size = 40},
                                     ColumnDef{.name = QStringLiteral("Memo"), .type = ColumnType::VarChar, .size = 40},
                                     ColumnDef{.name = QStringLiteral("Amount"), .type = ColumnType::Money},
                                     ColumnDef{.name = QStringLiteral("Stamp"), .type = ColumnType::DateTime},
                                     ColumnDef{.name = QStringLiteral("Flag"), .type = ColumnType::Int}},
                                    {QStringLiteral("No")}};
    return t;
}

class RowDraftTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // On PostgreSQL, Amount and Stamp get NUMERIC(19,4) and TIMESTAMP(3), so four decimals and
        // milliseconds are stored exactly. Otherwise Stamp is kept as TEXT.
        const bool pg = backend() == hv::db::Backend::PostgreSQL;
        const auto& d = conn().dialect();
        ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE Bill (") + d.textColumnSql(u"No", 17) + QStringLiteral(" NOT NULL PRIMARY KEY, ")
                                + d.textColumnSql(u"Name", 40) + QStringLiteral(", ") + d.textColumnSql(u"Memo", 40)
                                + QStringLiteral(", Amount %1, Stamp %2, Flag INTEGER)").arg(pg ? "NUMERIC(19,4)" : "NUMERIC", pg ? "TIMESTAMP(3)" : "TEXT")))
            << qPrintable(conn().lastError());
        // The amount is 1.5000, and the stamp carries 6 ms. Both values are set again unchanged by
        // SettingTheStoredValueAgainIsNoChange. Memo is bound from a null QString.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Bill VALUES (?, ?, ?, ?, ?, ?)"),
                                {QStringLiteral("B1"), QStringLiteral("Acme"), QString(), QVariant::fromValue(Money::fromRaw(15000)),
                                 QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)), 0}));
    }
    // Reads one column of row B1 as text through the fixture connection, bypassing the draft.
    QString stored(const char* column)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM Bill WHERE No = ?").arg(QLatin1String(column)), {QStringLiteral("B1")}).toString();
    }
};

TEST_P(RowDraftTest, SavesOnlyChangedColumnsAndKeepsOthersWrites)
{
    RowDraft draft(billTable());
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    EXPECT_FALSE(draft.isChanged());
    // The column name matches without regard to case.
    ASSERT_TRUE(draft.setValue(QStringLiteral("name"), QStringLiteral("Acme Freight")));
    EXPECT_TRUE(draft.isChanged());
    EXPECT_EQ(draft.changedColumns().size(), 1);
    // Meanwhile another workstation changes two other columns; nothing waits.
    auto other = connect(QStringLiteral("other"));
    // The other connection commits changes to two columns the draft never edited. Because the save
    // writes only Name, their values stay.
    ASSERT_TRUE(other->exec(QStringLiteral("UPDATE Bill SET Memo = ?, Flag = ? WHERE No = ?"), {QStringLiteral("theirs"), 1, QStringLiteral("B1")}));
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Saved);
    EXPECT_FALSE(draft.isChanged());
    EXPECT_EQ(stored("Name"), QStringLiteral("Acme Freight"));
    EXPECT_EQ(stored("Memo"), QStringLiteral("theirs"));
    EXPECT_EQ(stored("Flag"), QStringLiteral("1"));
    // After saving, the draft holds the row's current values, including the other workstation's
    // Memo.
    EXPECT_EQ(draft.value(QStringLiteral("Memo")).toString(), QStringLiteral("theirs"));
}

TEST_P(RowDraftTest, SettingTheStoredValueAgainIsNoChange)
{
    RowDraft draft(billTable());
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Amount"), QVariant::fromValue(Money::fromRaw(15000))));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Stamp"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6))));
    // Memo was inserted from a null QString, so an invalid QVariant counts as the stored value.
    ASSERT_TRUE(draft.setValue(QStringLiteral("Memo"), QVariant()));
    EXPECT_FALSE(draft.isChanged()) << qPrintable(draft.changedColumns().join(u','));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Amount"), QVariant::fromValue(Money::fromRaw(15001))));
    // columns()[3] is Amount in the description's order, and only that column counts as changed.
    EXPECT_EQ(draft.changedColumns(), QStringList{draft.columns()[3]});
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Saved);
    EXPECT_EQ(hv::db::variantToMoney(conn().scalar(QStringLiteral("SELECT Amount FROM Bill"))).value(), Money::fromRaw(15001));
    // The successful save cleared the changes, so a second save has nothing to write.
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::NothingToSave);
}

TEST_P(RowDraftTest, ConflictAndRowGoneWriteNothingAndKeepTheEdit)
{
    RowDraft draft(billTable());
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Name"), QStringLiteral("Mine")));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Flag"), 1));
    auto other = connect(QStringLiteral("other"));
    ASSERT_TRUE(other->exec(QStringLiteral("UPDATE Bill SET Name = ? WHERE No = ?"), {QStringLiteral("Theirs"), QStringLiteral("B1")}));
    // The other connection changed Name, which this draft also edited, so the whole save is
    // refused: Flag is not written either.
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Conflict);
    // A refused save leaves no transaction open on the connection.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(draft.isChanged());
    EXPECT_EQ(stored("Name"), QStringLiteral("Theirs"));
    EXPECT_EQ(stored("Flag"), QStringLiteral("0"));
    ASSERT_TRUE(other->exec(QStringLiteral("DELETE FROM Bill")));
    // Once the row is deleted, the save reports RowGone and the edit is still kept.
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::RowGone);
    EXPECT_TRUE(draft.isChanged());
}

// Another workstation changes the row and commits while this save waits for it: the save never
// writes over that change nor reports a save that wrote nothing.
TEST_P(RowDraftTest, ASaveWaitingForAnotherWorkstationsChangeSeesIt)
{
    struct Case {
        const char* what;
        const char* theirs;   // their statement, with the key as its one parameter
        RowDraft::SaveResult result;
        const char* after;    // every row of Bill afterwards (No|Name|Memo)
    };
    const Case cases[] = {
        {"a rename", "UPDATE Bill SET No = 'B2' WHERE No = ?", RowDraft::SaveResult::RowGone, "B2|Acme|"},
        {"a change of the same column", "UPDATE Bill SET Name = 'Theirs' WHERE No = ?", RowDraft::SaveResult::Conflict, "B1|Theirs|"},
        {"a delete", "DELETE FROM Bill WHERE No = ?", RowDraft::SaveResult::RowGone, ""},
        {"a change of another column", "UPDATE Bill SET Memo = 'theirs' WHERE No = ?", RowDraft::SaveResult::Saved, "B1|Mine|theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Bill")));
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Bill (No, Name, Flag) VALUES (?, ?, ?)"), {QStringLiteral("B1"), QStringLiteral("Acme"), 0}));
        RowDraft draft(billTable());
        ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
        ASSERT_TRUE(draft.setValue(QStringLiteral("Name"), QStringLiteral("Mine")));
        auto other = connect(QStringLiteral("other"));
        // The other connection keeps its change uncommitted inside a transaction, so it holds the
        // row's lock.
        ASSERT_TRUE(other->begin());
        ASSERT_TRUE(other->exec(QString::fromLatin1(c.theirs), {QStringLiteral("B1")})) << qPrintable(other->lastError());
        RowDraft::SaveResult result = RowDraft::SaveResult::Failed;
        // The save runs on its own thread and connection, so it can block on that lock while the
        // test goes on.
        std::thread saving = hvtest::onOwnConnection(database().params(), QStringLiteral("saving"),
                                                     [&](hv::db::Connection& c) { result = draft.save(c); });
        // Commits only once the save is waiting, so the save must see a change made after it
        // started.
        EXPECT_TRUE(hvtest::waitUntilAnotherWaitsForALock(conn()));
        ASSERT_TRUE(other->commit()) << qPrintable(other->lastError());
        saving.join();
        EXPECT_EQ(result, c.result) << qPrintable(draft.lastError());
        // The edit is cleared only by a successful save.
        EXPECT_EQ(draft.isChanged(), c.result != RowDraft::SaveResult::Saved);
        const auto rows = conn().query(QStringLiteral("SELECT No, Name, Memo FROM Bill ORDER BY No"));
        ASSERT_TRUE(rows);
        QStringList texts;
        for (const hv::db::Row r : *rows)
            texts << r.text(u"No") + u'|' + r.text(u"Name") + u'|' + r.text(u"Memo");
        // The rename case leaves only B2: a draft keyed on B1 reports RowGone and writes nothing
        // to the renamed row.
        EXPECT_EQ(texts.join(u'\n'), QString::fromLatin1(c.after));
    }
}

TEST_P(RowDraftTest, FailedWriteIsReportedAndKeepsTheEdit)
{
    RowDraft draft(billTable());
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    // The text is 41 characters, one more than the column's size of 40.
    ASSERT_TRUE(draft.setValue(QStringLiteral("Name"), QString(41, u'x')));   // too long for the column
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Failed);
    EXPECT_FALSE(draft.lastError().isEmpty());
    EXPECT_TRUE(draft.isChanged());
    EXPECT_FALSE(conn().inTransaction());
    // The failed write was rolled back, so the stored name is unchanged.
    EXPECT_EQ(stored("Name"), QStringLiteral("Acme"));
}

TEST_P(RowDraftTest, ReloadTakesNewValuesButKeepsEdits)
{
    RowDraft draft(billTable());
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Memo"), QStringLiteral("typed")));
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Bill SET Name = ?, Memo = ? WHERE No = ?"), {QStringLiteral("Renamed"), QStringLiteral("db"), QStringLiteral("B1")}));
    // Both columns are reloaded. Name takes the database value; Memo keeps the typed edit, so
    // exactly one column stays changed.
    ASSERT_TRUE(draft.reload(conn(), {QStringLiteral("Name"), QStringLiteral("Memo")}));
    EXPECT_EQ(draft.value(QStringLiteral("Name")).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(draft.value(QStringLiteral("Memo")).toString(), QStringLiteral("typed"));
    EXPECT_EQ(draft.changedColumns().size(), 1);
    // Opening with a key that no row has fails.
    EXPECT_FALSE(draft.open(conn(), {QStringLiteral("nope")}));
}

TEST_P(RowDraftTest, ATableDescribedAtRunTimeIsCheckedAgainstItsOwnDescription)
{
    // The key names a column the description lacks, which the constructor refuses by throwing.
    EXPECT_THROW((RowDraft{billTable(), {QStringLiteral("Number")}}), hv::db::UnknownColumn);
    // The description names a column the stored table lacks: refused, nothing changes.
    hv::db::TableDef wider = billTable();
    wider.columns.push_back(hv::db::ColumnDef{.name = QStringLiteral("Extra")});
    RowDraft draft(wider);
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    // The draft still opens, but a column missing from the stored table is reported absent, and
    // setting it returns false rather than throwing.
    EXPECT_FALSE(draft.hasColumn(QStringLiteral("Extra")));
    EXPECT_FALSE(draft.setValue(QStringLiteral("Extra"), 1));
    // A name the description lacks throws, even where the stored table has it.
    hv::db::TableDef narrow = billTable();
    narrow.columns.pop_back();   // Flag
    RowDraft partial(narrow);
    ASSERT_TRUE(partial.open(conn(), {QStringLiteral("B1")}));
    EXPECT_THROW((void)partial.setValue(QStringLiteral("Flag"), 1), hv::db::UnknownColumn);
    // Both setValue and value throw for a column left out of the description.
    EXPECT_THROW(partial.value(QStringLiteral("Flag")), hv::db::UnknownColumn);
    ASSERT_TRUE(partial.setValue(QStringLiteral("Memo"), QStringLiteral("kept")));
    EXPECT_EQ(partial.save(conn()), RowDraft::SaveResult::Saved) << qPrintable(partial.lastError());
    EXPECT_EQ(stored("Memo"), QStringLiteral("kept"));
    // The save writes only Memo; Flag, which the description omits, keeps its stored 0.
    EXPECT_EQ(stored("Flag"), QStringLiteral("0"));
    // The wider draft was never successfully edited, so it has no changes.
    EXPECT_FALSE(draft.isChanged());
}

// A table of one row without a key: the row is read and saved without key values; a table of
// no row or of two rows cannot be opened, and a second row added meanwhile makes the save a
// conflict that writes nothing.
TEST_P(RowDraftTest, AOneRowTableIsEditedWithoutAKey)
{
    hv::db::TableDef keyless = billTable();
    keyless.key.clear();
    struct Case {
        int rows;
        bool opens;
    };
    // Only a table of exactly one row can be opened without a key.
    for (const Case& k : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(k.rows);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Bill")));
        for (int i = 0; i < k.rows; ++i)
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Bill (No, Name) VALUES (?, ?)"), {QStringLiteral("B%1").arg(i + 1), QStringLiteral("Acme")}));
        RowDraft draft(keyless, RowDraft::OneRow);
        EXPECT_TRUE(draft.isOneRow());
        // A one-row draft is opened with an empty list of key values.
        EXPECT_EQ(draft.open(conn(), {}), k.opens);
    }
    RowDraft draft(keyless, RowDraft::OneRow);
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Bill WHERE No <> ?"), {QStringLiteral("B1")}));
    ASSERT_TRUE(draft.open(conn(), {}));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Name"), QStringLiteral("Acme Freight")));
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Saved);
    EXPECT_EQ(stored("Name"), QStringLiteral("Acme Freight"));
    ASSERT_TRUE(draft.setValue(QStringLiteral("Name"), QStringLiteral("Other")));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Bill (No, Name) VALUES (?, ?)"), {QStringLiteral("B2"), QStringLiteral("Acme Freight")}));
    // A second row inserted after the open makes the save a conflict.
    EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Conflict);
    // Two rows named Acme Freight mean B1 kept its saved name, so the conflicting save wrote
    // nothing.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Bill WHERE Name = ?"), {QStringLiteral("Acme Freight")}).toInt(), 2);
    EXPECT_TRUE(draft.isChanged());
    // The keyed constructor still wants its key.
    EXPECT_THROW(RowDraft{keyless}, std::logic_error);
}

// Registers every RowDraftTest case to run once on each backend.
HV_BOTH_BACKENDS(RowDraftTest);

} // namespace
