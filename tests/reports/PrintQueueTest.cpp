// The print queue's database side on both backends: entry numbers, the "PrintQ" tables, marks,
// deletes, moves and the users an entry can be moved to.
#include "ConnectionSettings.h"
#include "DbTest.h"
#include "FailureInjection.h"
#include "MasterRows.h"
#include "PrintQueue.h"
#include "SchemaSupport.h"
#include "Workstations.h"

#include <QDir>

using namespace hv;
using namespace hv::reports;
using hvtest::seedRow;

namespace {

// Fixture for the print-queue tests; each TEST_P below runs once per backend through the
// instantiation at the end, and every test starts from a freshly created schema.
class PrintQueueTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // Runs after the base SetUp so the tables are created on the connection it opens; Queue
        // therefore starts empty and entry numbers start at 1.
        hvtest::createAllTables(conn());
    }

    // Builds a report record with a fixed March 2011 range, so tests can compare the stored start
    // and end dates exactly.
    ReportRecord report(const QString& title, const QString& link = QStringLiteral("CarrierReport"))
    {
        ReportRecord r;
        r.Title = title;
        r.ReportLink = link;
        r.StartDate = QDateTime(QDate(2011, 3, 1), QTime(0, 0));
        r.EndDate = QDateTime(QDate(2011, 3, 31), QTime(0, 0));
        return r;
    }

    // Goes through AddQueueEntry and returns the number it wrote into the record. A failed add is
    // only an EXPECT, so the test goes on with whatever QueueNo holds, which is 0 after a failure.
    int add(const QString& user, const QString& title = QStringLiteral("Carrier report"))
    {
        ReportRecord r = report(title);
        const Result res = AddQueueEntry(r, conn(), user);
        EXPECT_TRUE(res.ok) << qPrintable(res.message) << " " << qPrintable(res.detail);
        return r.QueueNo;
    }

    // An entry with a given number, as another user's runs leave them.
    void seedEntry(int number, const QString& user, bool mark = false)
    {
        // Writes the Queue row directly rather than through AddQueueEntry, so the number is chosen
        // freely and no PrintQ table is made. The ASSERT only returns from this helper, not from
        // the test.
        QString error;
        ASSERT_TRUE(hvtest::insertRows(conn(), {seedRow(QStringLiteral("Queue"), {{"Queue_FileNo", number}, {"Queue_Title", "Old"},
                                                                                   {"Queue_UserID", user}, {"Queue_Records", 0},
                                                                                   {"Queue_ReportLink", "CarrierReport"},
                                                                                   {"Queue_Check", mark}})},
                                       &error))
            << qPrintable(error);
    }

    // Creates a one-row table under the given name, as a run's work table would be. The name is
    // pasted into the SQL unquoted, so only plain table names belong here.
    void createTable(const QString& name)
    {
        ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE %1 (RCtr INT)").arg(name))) << qPrintable(conn().lastError());
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO %1 (RCtr) VALUES (1)").arg(name)));
    }

    // Passing false asks for all of the user's entries, marked or not; the tests expect them in
    // ascending number order.
    QList<int> numbers(const QString& user)
    {
        const auto sel = QueueSelection(conn(), user, false);
        EXPECT_TRUE(sel.ok) << qPrintable(sel.detail);
        return sel.value;
    }
    // Counts the rows of every user, not just one.
    int queueRows() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Queue")).toInt(); }
};

TEST_P(PrintQueueTest, FirstEntryIsOneWithItsDatesTitleCutTo40)
{
    // The title is 49 characters. Cutting to the first 40 ends it at "March " with the trailing
    // space kept.
    ReportRecord r = report(QStringLiteral("Carrier's report for the month of March 2011 (all)"));   // 49 characters
    r.ReportLink = QStringLiteral("O'Link");
    // One millisecond earlier, so a RunDate taken in the same clock tick still passes EXPECT_GE.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    ASSERT_TRUE(AddQueueEntry(r, conn(), QStringLiteral("CLERK")).ok);
    EXPECT_EQ(r.QueueNo, 1);
    EXPECT_EQ(r.WorkTable, QStringLiteral("PrintQ1"));
    EXPECT_EQ(r.Title.str(), QStringLiteral("Carrier's report for the month of March "));   // the record is cut too
    EXPECT_GE(r.RunDate, before);

    const auto rows = QueueRows(conn(), QStringLiteral("CLERK"), QStringLiteral("Queue_FileNo"));
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.value.size(), 1);
    const db::Row row = rows.value.first();
    EXPECT_EQ(row.text(u"Queue_Title"), QStringLiteral("Carrier s report for the month of March "));
    EXPECT_EQ(row.text(u"Queue_Title").size(), 40);
    EXPECT_EQ(row.text(u"Queue_ReportLink"), QStringLiteral("O Link"));
    EXPECT_EQ(row.text(u"Queue_UserID"), QStringLiteral("CLERK"));
    EXPECT_EQ(row.int32(u"Queue_Records", -1), 0);
    EXPECT_FALSE(row.flag(u"Queue_Check"));
    // The mark is written as false, not left NULL.
    EXPECT_FALSE(row.isNull(u"Queue_Check"));
    EXPECT_EQ(row.dateTime(u"Queue_RunDate"), r.RunDate);
    EXPECT_EQ(row.dateTime(u"Queue_StartDate"), QDateTime(QDate(2011, 3, 1), QTime(0, 0)));
    EXPECT_EQ(row.dateTime(u"Queue_EndDate"), QDateTime(QDate(2011, 3, 31), QTime(0, 0)));
    EXPECT_TRUE(row.isNull(u"Queue_Form"));

    // Viewing and exporting the entry start from its row: the export remembers its dates.
    const auto entry = QueueEntryRecord(conn(), 1);
    ASSERT_TRUE(entry.ok);
    EXPECT_EQ(entry.value.ReportLink.str(), QStringLiteral("O Link"));
    EXPECT_EQ(entry.value.WorkTable, QStringLiteral("PrintQ1"));
    EXPECT_EQ(entry.value.StartDate, QDateTime(QDate(2011, 3, 1), QTime(0, 0)));
    EXPECT_EQ(entry.value.EndDate, QDateTime(QDate(2011, 3, 31), QTime(0, 0)));
    // A number with no row is reported as a failure rather than as an empty record.
    EXPECT_FALSE(QueueEntryRecord(conn(), 99).ok);

    // A run without a date range leaves the dates empty.
    ReportRecord undated = report(QStringLiteral("Undated"));
    undated.StartDate = {};
    // An end date of 1899-12-30 is treated as no date, the same as the empty start date, and both
    // are stored as NULL.
    undated.EndDate = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    ASSERT_TRUE(AddQueueEntry(undated, conn(), QStringLiteral("CLERK")).ok);
    const auto second = QueueRows(conn(), QStringLiteral("CLERK"), QStringLiteral("Queue_FileNo"));
    // Index 1 is the undated entry, because the rows come back sorted by Queue_FileNo and it took
    // number 2.
    EXPECT_TRUE(second.value[1].isNull(u"Queue_StartDate"));
    EXPECT_TRUE(second.value[1].isNull(u"Queue_EndDate"));
}

TEST_P(PrintQueueTest, FortyFiveCharacterTitleIsStoredAsItsFirstForty)
{
    const QString title = QStringLiteral("Freight charges by carrier, March 2011 (East)");
    ASSERT_EQ(title.size(), 45);
    ReportRecord r = report(title);
    ASSERT_TRUE(AddQueueEntry(r, conn(), QStringLiteral("CLERK")).ok);
    EXPECT_EQ(r.Title.str(), title.left(40));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Queue_Title FROM Queue WHERE Queue_FileNo = 1")).toString(), title.left(40));
}

TEST_P(PrintQueueTest, FailedInsertAddsNothing)
{
    // Makes the INSERT into Queue fail. The add must then leave the record unnumbered with no work
    // table, write no row, and leave no transaction open.
    hvtest::injectFailure(conn(), QStringLiteral("no_insert"), QStringLiteral("INSERT"), QStringLiteral("Queue"));
    ReportRecord r = report(QStringLiteral("Carrier report"));
    const Result res = AddQueueEntry(r, conn(), QStringLiteral("CLERK"));
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.message, QStringLiteral("Cannot add new print queue entry."));
    EXPECT_EQ(r.QueueNo, 0);
    EXPECT_TRUE(r.WorkTable.isEmpty());
    EXPECT_EQ(queueRows(), 0);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

TEST_P(PrintQueueTest, NumbersAreSharedByAllUsers)
{
    // The next number is the highest in the whole table plus one, 8 + 1 = 9, whatever user owns
    // it. CLERK's list is then 3, 8, 9, without ADAM's 7.
    seedEntry(3, QStringLiteral("CLERK"));
    seedEntry(7, QStringLiteral("ADAM"));
    seedEntry(8, QStringLiteral("CLERK"));
    EXPECT_EQ(add(QStringLiteral("CLERK")), 9);
    EXPECT_EQ(numbers(QStringLiteral("CLERK")), (QList<int>{3, 8, 9}));
}

TEST_P(PrintQueueTest, DeletedHighestNumberComesBackDespiteALeftoverTable)
{
    EXPECT_EQ(add(QStringLiteral("CLERK")), 1);
    EXPECT_EQ(add(QStringLiteral("CLERK")), 2);
    // The table is created before the delete so there is one to drop.
    createTable(QStringLiteral("PrintQ2"));
    ASSERT_TRUE(DeleteQueueEntry(conn(), 2).ok);
    EXPECT_FALSE(TableExists(conn(), QStringLiteral("PrintQ2")));
    // A table left behind by an entry whose row went without it.
    createTable(QStringLiteral("PrintQ2"));
    // With 2 deleted, the highest number is 1, so 2 is handed out again. The add drops the stray
    // PrintQ2; otherwise the createTable that follows would fail its ASSERT.
    EXPECT_EQ(add(QStringLiteral("CLERK")), 2);
    EXPECT_FALSE(TableExists(conn(), QStringLiteral("PrintQ2")));
    // The run can now create its table under that name.
    createTable(QStringLiteral("PrintQ2"));
}

TEST_P(PrintQueueTest, DeleteDropsTableAndRowTogether)
{
    const int n = add(QStringLiteral("CLERK"));
    // QueueTableName gives the PrintQ name for an entry, the same name AddQueueEntry stores as
    // WorkTable.
    createTable(QueueTableName(n));
    ASSERT_TRUE(DeleteQueueEntry(conn(), n).ok);
    EXPECT_EQ(queueRows(), 0);
    EXPECT_FALSE(TableExists(conn(), QueueTableName(n)));
    // An entry without a table is deleted all the same.
    const int m = add(QStringLiteral("CLERK"));
    ASSERT_TRUE(DeleteQueueEntry(conn(), m).ok);
    EXPECT_EQ(queueRows(), 0);
    // A delete that fails keeps both.
    const int k = add(QStringLiteral("CLERK"));
    createTable(QueueTableName(k));
    // When the row delete fails, the table must survive as well, so the row and the table go
    // together or not at all.
    hvtest::injectFailure(conn(), QStringLiteral("no_delete"), QStringLiteral("DELETE"), QStringLiteral("Queue"));
    const Result r = DeleteQueueEntry(conn(), k);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Cannot delete print queue entry %1.").arg(k));
    EXPECT_EQ(queueRows(), 1);
    EXPECT_TRUE(TableExists(conn(), QueueTableName(k)));
}

TEST_P(PrintQueueTest, TwoWorkstationsAtOnceGetDifferentNumbers)
{
    // Number 4 is seeded so this connection takes 5 inside its open transaction.
    seedEntry(4, QStringLiteral("ADAM"));
    // This workstation takes 5 and holds its transaction open while the other one adds.
    ASSERT_TRUE(conn().begin());
    EXPECT_EQ(add(QStringLiteral("CLERK")), 5);
    int other = 0;
    // The second connection's add must wait on a lock held by the open transaction. Only after the
    // commit does it see 5 and take 6; without that wait both would compute 5.
    std::thread t = hvtest::onOwnConnection(database().params(), QStringLiteral("other"), [&](db::Connection& c) {
        ReportRecord r = report(QStringLiteral("Other"));
        const Result res = AddQueueEntry(r, c, QStringLiteral("ADAM"));
        EXPECT_TRUE(res.ok) << qPrintable(res.detail);
        other = r.QueueNo;
    });
    // Watched from a third connection: inside a transaction the server shows one snapshot of its
    // sessions.
    auto watcher = connect(QStringLiteral("watcher"));
    // Commit only once the other session is seen blocked, so the test really covers the overlap
    // and not two adds in turn.
    EXPECT_TRUE(hvtest::waitUntilAnotherWaitsForALock(*watcher));
    ASSERT_TRUE(conn().commit());
    t.join();
    EXPECT_EQ(other, 6);
    EXPECT_EQ(queueRows(), 3);
}

TEST_P(PrintQueueTest, DeleteMarkedAndDeleteAll)
{
    seedEntry(1, QStringLiteral("CLERK"));
    seedEntry(2, QStringLiteral("CLERK"));
    seedEntry(3, QStringLiteral("ADAM"), true);
    for (int n : {1, 2, 3})
        createTable(QueueTableName(n));
    // Captures each message box that is shown and supplies scripted answers in place of a user.
    hvtest::ScriptedMessages msgs;
    // Rows, none marked.
    EXPECT_TRUE(DeleteQueueEntries(conn(), QStringLiteral("CLERK"), true).isEmpty());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("There are no entries to delete.")});
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Information);

    ASSERT_TRUE(SetQueueMark(conn(), 2, true).ok);
    msgs.clear();
    // Answering No to the Yes/No/Cancel prompt deletes nothing; the count in the prompt is the
    // number of entries that would go.
    msgs.answer(MsgAnswer::No);
    EXPECT_TRUE(DeleteQueueEntries(conn(), QStringLiteral("CLERK"), true).isEmpty());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete ALL MARKED queue entries.  Are You Sure? (1 entries would be deleted.)")});
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(queueRows(), 3);

    // After clear the No answer no longer applies and the delete goes through, returning the
    // deleted numbers and dropping their tables.
    msgs.clear();
    EXPECT_EQ(DeleteQueueEntries(conn(), QStringLiteral("CLERK"), true), QList<int>{2});
    EXPECT_EQ(numbers(QStringLiteral("CLERK")), QList<int>{1});
    EXPECT_FALSE(TableExists(conn(), QueueTableName(2)));

    msgs.clear();
    // Passing false selects all of CLERK's entries, marked or not. ADAM's entry 3 is marked, but
    // it belongs to another user and is kept.
    EXPECT_EQ(DeleteQueueEntries(conn(), QStringLiteral("CLERK"), false), QList<int>{1});
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete ALL queue entries.  Are You Sure? (1 entries would be deleted.)")});
    // Another user's marked entry stays with its table.
    EXPECT_EQ(numbers(QStringLiteral("ADAM")), QList<int>{3});
    EXPECT_TRUE(TableExists(conn(), QueueTableName(3)));

    msgs.clear();
    // ConfirmQueueSelection uses the same prompts with the command's verb; CLERK has nothing left,
    // so only the notice is shown and the list is empty.
    EXPECT_TRUE(ConfirmQueueSelection(conn(), QStringLiteral("CLERK"), false, QueueCommand::Print).isEmpty());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("There are no entries to print.")});
    msgs.clear();
    EXPECT_EQ(ConfirmQueueSelection(conn(), QStringLiteral("ADAM"), true, QueueCommand::Print), QList<int>{3});
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Print ALL MARKED queue entries.  Are You Sure? (1 entries would be printed.)")});
}

TEST_P(PrintQueueTest, MarksAndSorts)
{
    seedEntry(1, QStringLiteral("CLERK"));
    seedEntry(2, QStringLiteral("CLERK"));
    seedEntry(3, QStringLiteral("ADAM"));
    // Titles "b" and "A" make the title sort put entry 2 before entry 1, the reverse of number
    // order.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Queue SET Queue_Title = ? WHERE Queue_FileNo = ?"), {QStringLiteral("b"), 1}));
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Queue SET Queue_Title = ? WHERE Queue_FileNo = ?"), {QStringLiteral("A"), 2}));
    // Marks every CLERK entry and only those; ADAM's entry stays unmarked.
    ASSERT_TRUE(SetQueueMarks(conn(), QStringLiteral("CLERK"), true).ok);
    EXPECT_EQ(QueueSelection(conn(), QStringLiteral("CLERK"), true).value, (QList<int>{1, 2}));
    EXPECT_TRUE(QueueSelection(conn(), QStringLiteral("ADAM"), true).value.isEmpty());
    ASSERT_TRUE(SetQueueMark(conn(), 1, false).ok);
    EXPECT_EQ(QueueSelection(conn(), QStringLiteral("CLERK"), true).value, QList<int>{2});

    const struct {
        const char* sort;
        QList<int> order;
    } cases[] = {
        {"Queue_FileNo", {1, 2}}, {"Queue_Title", {2, 1}}, {"Queue_Check", {1, 2}}, {"Queue_StartDate", {1, 2}},
        {"queue_title", {2, 1}}, {"Queue_FileNo; DROP TABLE Queue", {1, 2}},
    };
    for (const auto& c : cases) {
        const auto rows = QueueRows(conn(), QStringLiteral("CLERK"), QString::fromUtf8(c.sort));
        ASSERT_TRUE(rows.ok) << c.sort << ": " << qPrintable(rows.detail);
        QList<int> got;
        for (const auto& r : rows.value)
            got << r.int32(u"Queue_FileNo");
        EXPECT_EQ(got, c.order) << c.sort;
    }
    // Unlike the other calls, this one takes the entry number and count before the connection.
    ASSERT_TRUE(SetQueueRecordCount(2, 1234, conn()).ok);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Queue_Records FROM Queue WHERE Queue_FileNo = 2")).toInt(), 1234);
}

TEST_P(PrintQueueTest, MoveAllMovesOnlyTheModuleUsersEntries)
{
    seedEntry(1, QStringLiteral("CLERK"));
    seedEntry(2, QStringLiteral("$NOUSERID"));
    seedEntry(3, QStringLiteral("$NOUSERID"));
    seedEntry(4, QStringLiteral("EVE"));
    // With no entry number given, every entry of the from user moves; entries of CLERK and EVE are
    // untouched.
    ASSERT_TRUE(MoveQueueEntries(conn(), QStringLiteral("$NOUSERID"), QStringLiteral("ADAM"), std::nullopt).ok);
    EXPECT_TRUE(numbers(QStringLiteral("$NOUSERID")).isEmpty());
    EXPECT_EQ(numbers(QStringLiteral("ADAM")), (QList<int>{2, 3}));
    EXPECT_EQ(numbers(QStringLiteral("CLERK")), QList<int>{1});
    EXPECT_EQ(numbers(QStringLiteral("EVE")), QList<int>{4});
    // OK moves the one entry.
    ASSERT_TRUE(MoveQueueEntries(conn(), QStringLiteral("ADAM"), QStringLiteral("EVE"), 3).ok);
    EXPECT_EQ(numbers(QStringLiteral("ADAM")), QList<int>{2});
    EXPECT_EQ(numbers(QStringLiteral("EVE")), (QList<int>{3, 4}));
    // A value too long for the column fails on both backends.
    const Result failed = MoveQueueEntries(conn(), QStringLiteral("ADAM"), QStringLiteral("MUCHTOOLONGNAME"), std::nullopt);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, QStringLiteral("Move failed."));
    EXPECT_EQ(numbers(QStringLiteral("ADAM")), QList<int>{2});
}

TEST_P(PrintQueueTest, UsersToMoveToLeaveOutDollarIdentifiers)
{
    QList<hvtest::SeedRow> users;
    // Every ID starting with "$" must be left out, in any case; other leading symbols such as "#"
    // and "_" are kept.
    for (const char* id : {"$SYS", "$NOUSERID", "$a", "$Zed", "ADAM", "zoe", "#1", "_X"})
        users << seedRow(QStringLiteral("Users"), {{"User_ID", QString::fromUtf8(id)}, {"User_Name", QStringLiteral("Name of ") + id}});
    QString error;
    ASSERT_TRUE(hvtest::insertRows(conn(), users, &error)) << qPrintable(error);
    const auto rows = QueueMoveUsers(conn());
    ASSERT_TRUE(rows.ok) << qPrintable(rows.detail);
    QStringList ids;
    for (const auto& r : rows.value)
        ids << r.text(u"User_ID");
    // Sorted here because the backends may return the users in different orders.
    ids.sort(Qt::CaseInsensitive);
    EXPECT_EQ(ids, (QStringList{"#1", "_X", "ADAM", "zoe"}));
    // The user's name column must come back alongside the ID.
    EXPECT_GE(rows.value.columnIndex(u"User_Name"), 0);
}

// Instantiates every test above once for each backend.
HV_BOTH_BACKENDS(PrintQueueTest);

} // namespace
