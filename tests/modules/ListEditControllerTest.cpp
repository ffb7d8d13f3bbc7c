// The list-and-edit controller on the origins, carriers and consignees tables: renames with
// their cascade, refusals, new keys, deletes and their refusals, rights.
#include "ListEditController.h"
#include "MasterTables.h"
#include "ModuleFixtures.h"
#include "PathRows.h"
#include "QuotesToBlanks.h"
#include "ShowAlreadyExists.h"

#include <QSignalSpy>
#include <QUrl>

using namespace hv;
using hv::modules::ListEditController;
using hv::modules::ListEditDescription;

namespace {

// One table of the three, with the columns of other tables that name its keys.
struct Table {
    // The table's name, pasted into the SQL that keys() and the rename check build, and the label
    // of each SCOPED_TRACE.
    const char* name;
    // Builds the description that each new controller is given; open() calls it again every time,
    // so no controller shares a description with another.
    ListEditDescription (*describe)();
    const char* key;
    const char* nameColumn;
    const char* ladingColumn;
    // The CarInfoPD column that names this table's key. Read in CFPDNo order, its first row
    // follows a rename of used, while its second row keeps pdOnly.
    const char* carInfoPDColumn;
    const char* used;        // named by bills B1, B2 and predefined P1
    const char* pdOnly;      // named by predefined P2 only
    const char* free;        // named by nothing
    // What add() writes into the name column of each new row.
    const char* newName;
    const char* referenced;  // the refusal's wording
};

// Other tests pick entries by position: 0 is origins, 1 carriers and 2 consignees. The consignees'
// refusal says "on bill" where the other two say "by".
const Table kTables[] = {
    {"Origins", hv::maint::OriginsDescription, "OrNo", "OrName", "LaOrNo", "CFPDInvDefOrNo", "O1", "O2", "O4", "New Origin",
     "Delete Not Allowed. \"%1\" is referenced by \"%2\"."},
    {"Carriers", hv::maint::CarriersDescription, "CaNo", "CaName", "LaCaNo", "CFPDInvDefCaNo", "C1", "C2", "C3", "New Carriers",
     "Delete Not Allowed. \"%1\" is referenced by \"%2\"."},
    {"Cons", hv::maint::ConsDescription, "CoNo", "CoName", "LaCoNo", "CFPDInvDefCoNo", "K1", "K2", "K3", "New Consignee",
     "Delete Not Allowed. \"%1\" is referenced on bill \"%2\"."},
};

// Each test starts from newly created tables filled with the master rows. Each controller is
// handed both conn() and the second connection, and the tests also use second to act as another
// user.
class ListEditTest : public hvtest::DbTest {
protected:
    // The tables must exist before the master rows go in. Full rights let every command through
    // unless a test lowers a letter before it opens a controller.
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        hvtest::insertMasterFixture(conn());
        second = connect(QStringLiteral("second"));
        rec.Rights = UserRights::all();
    }
    void TearDown() override
    {
        // Controllers hold references to conn() and *second, so they are destroyed before the
        // second connection is reset and before the base class tears down the main one.
        controllers.clear();
        second.reset();
        hvtest::DbTest::TearDown();
    }
    // The vector owns each controller through a unique_ptr, so the returned reference stays valid
    // when a later open() grows the vector. A key that matches no row leaves the controller on row
    // 0, as the first test checks.
    ListEditController& open(const Table& t, const QString& key = {})
    {
        controllers.push_back(std::make_unique<ListEditController>(t.describe(), conn(), *second, rec));
        controllers.back()->open(key);
        return *controllers.back();
    }
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }
    // Collects the first column of each row in the order the query returns them; a failed query
    // gives an empty list.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList l;
        if (const auto rows = conn().query(sql, params))
            for (const db::Row r : *rows)
                l << r.text(rows->columns().value(0));
        return l;
    }
    // Sorted by key so whole lists can be compared: any added, lost or renamed key changes the
    // result.
    QStringList keys(const Table& t)
    {
        return column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(QLatin1String(t.key), QLatin1String(t.name)));
    }
    // Ordered by LaNo, so bill B1's value comes before B2's.
    QStringList ladingColumn(const Table& t)
    {
        return column(QStringLiteral("SELECT %1 FROM Lading ORDER BY LaNo").arg(QLatin1String(t.ladingColumn)));
    }
    // Ordered by CFPDNo, so P1's value comes before P2's.
    QStringList pdColumn(const Table& t)
    {
        return column(QStringLiteral("SELECT %1 FROM CarInfoPD ORDER BY CFPDNo").arg(QLatin1String(t.carInfoPDColumn)));
    }

    // Given to each controller; the rights set here before open() decide what that controller may
    // do.
    SystemRecord rec;
    std::unique_ptr<db::Connection> second;
    std::vector<std::unique_ptr<ListEditController>> controllers;
    // Records every message shown, with its kind and buttons, and hands back the answers queued
    // through answer().
    hvtest::ScriptedMessages msgs;
};

// The screen key "o3 " finds O3 despite the lower case and the trailing blank. "NOPE" matches
// nothing, so the controller falls back to row 0, key O1, without showing a message.
TEST_P(ListEditTest, OpensOnTheScreenKeyOrOnTheFirstRow)
{
    ListEditController& c = open(kTables[0], QStringLiteral("o3 "));
    EXPECT_EQ(c.currentKey(), QStringLiteral("O3"));
    EXPECT_EQ(c.value(QStringLiteral("OrName")).toString(), QStringLiteral("Origin Three"));
    ListEditController& d = open(kTables[0], QStringLiteral("NOPE"));
    EXPECT_EQ(d.currentRow(), 0);
    EXPECT_EQ(d.currentKey(), QStringLiteral("O1"));
    EXPECT_TRUE(msgs.shown.empty());
}

// The used key is named by both bills and by predefined P1. After it is renamed to "Z9   ", both
// bill columns read Z9 and CarInfoPD reads Z9 and then pdOnly. The key and the name change go in
// the same save.
TEST_P(ListEditTest, RenameCarriesIntoBillsAndPredefinedRecordsWithTheRowsOtherChanges)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        ListEditController& c = open(t, QString::fromLatin1(t.used));
        // setValue returns true because SetUp grants every right; the three trailing blanks are
        // trimmed before the key is stored.
        ASSERT_TRUE(c.setValue(QString::fromLatin1(t.key), QStringLiteral("Z9   ")));
        ASSERT_TRUE(c.setValue(QString::fromLatin1(t.nameColumn), QStringLiteral("Renamed")));
        ASSERT_EQ(c.save(), ListEditController::SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(ladingColumn(t), (QStringList{"Z9", "Z9"}));
        EXPECT_EQ(pdColumn(t), (QStringList{"Z9", QString::fromLatin1(t.pdOnly)}));
        // Stored without the trailing blanks, with the other change of the same save.
        EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(t.nameColumn), QLatin1String(t.name), QLatin1String(t.key)),
                       {QStringLiteral("Z9")}),
                  QStringLiteral("Renamed"));
        // The old key is gone rather than kept beside the new one, so the row was renamed in
        // place.
        EXPECT_FALSE(keys(t).contains(QString::fromLatin1(t.used)));
        EXPECT_EQ(c.currentKey(), QStringLiteral("Z9"));
        // keyAt of the current row checks that the reloaded list and the cursor both stand on Z9.
        EXPECT_EQ(c.keyAt(c.currentRow()), QStringLiteral("Z9"));
        EXPECT_FALSE(c.isDirty());
    }
    // A bill's remit-to origin and the defaults' third party origin do not follow a rename.
    EXPECT_EQ(column(QStringLiteral("SELECT LaRemitToOrNo FROM Lading ORDER BY LaNo")), (QStringList{"O1", "O4"}));
    // The loop renamed O1 to Z9, yet LaRemitToOrNo still reads O1 and O4. In the same way,
    // renaming O3 to O3X leaves DefLaRemitToOrNo at O3.
    ListEditController& o = open(kTables[0], QStringLiteral("O3"));
    o.setValue(QStringLiteral("OrNo"), QStringLiteral("O3X"));
    ASSERT_EQ(o.save(), ListEditController::SaveResult::Saved);
    EXPECT_EQ(text(QStringLiteral("SELECT DefLaRemitToOrNo FROM Defaults")), QStringLiteral("O3"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// For each table, the snapshots of keys, bill column and CarInfoPD column must match after the
// failed save. The controller must also keep its edits and leave no transaction open.
TEST_P(ListEditTest, AFailureInsideTheSaveChangesNothingAnywhere)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        const QStringList keysBefore = keys(t);
        const QStringList billsBefore = ladingColumn(t);
        const QStringList pdBefore = pdColumn(t);
        ListEditController& c = open(t, QString::fromLatin1(t.used));
        c.setValue(QString::fromLatin1(t.key), QStringLiteral("Z9"));
        // The cascade runs first; then the row's write fails on the name's width.
        c.setValue(QString::fromLatin1(t.nameColumn), QString(31, u'x'));
        // Cleared so that the count of one covers only the save's own message.
        msgs.clear();
        EXPECT_EQ(c.save(), ListEditController::SaveResult::Failed);
        ASSERT_EQ(msgs.shown.size(), 1u);
        // Only the opening words are fixed; the message may go on after them.
        EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("Your changes could not be saved."))) << qPrintable(msgs.last());
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
        EXPECT_EQ(keys(t), keysBefore);
        EXPECT_EQ(ladingColumn(t), billsBefore);
        EXPECT_EQ(pdColumn(t), pdBefore);
        EXPECT_TRUE(c.isDirty());   // the edits stay for the user to correct
        // A failed save must not leave a transaction open on the main connection.
        EXPECT_FALSE(conn().inTransaction());
    }
    // A failure in the middle of the cascade: the bills' update is undone as well.
    ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE CarInfoPD")));
    ListEditController& c = open(kTables[1], QStringLiteral("C1"));
    c.setValue(QStringLiteral("CaNo"), QStringLiteral("C9"));
    EXPECT_EQ(c.save(), ListEditController::SaveResult::Failed);
    EXPECT_EQ(ladingColumn(kTables[1]), (QStringList{"C1", "C1"}));
    EXPECT_TRUE(keys(kTables[1]).contains(QStringLiteral("C1")));
}

TEST_P(ListEditTest, RefusesKeysWithQuotesTakenKeysAndBlankKeys)
{
    struct Case {
        QString key;
        QString message;
    };
    // Both kinds of quote are refused. "o2" clashes with O2 regardless of case, and the message
    // repeats the text as typed. Three blanks count as a blank key.
    const Case cases[] = {
        {QStringLiteral("It's"), QStringLiteral("Number field cannot contain quotes.")},
        {QStringLiteral("A\"B"), QStringLiteral("Number field cannot contain quotes.")},
        {QStringLiteral("o2"), QStringLiteral("\"o2\" already exists.")},
        {QStringLiteral("   "), QStringLiteral("Number field cannot be blank.")},
    };
    ListEditController& c = open(kTables[0], QStringLiteral("O1"));
    // keyRefused is emitted once for each refused save, so the four cases give a count of 4.
    QSignalSpy refused(&c, &ListEditController::keyRefused);
    // Each refusal comes before any write: the name "Changed" is refused along with the key, O1
    // keeps "Origin One", and no key is added.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key.toStdString());
        msgs.clear();
        c.setValue(QStringLiteral("OrNo"), k.key);
        c.setValue(QStringLiteral("OrName"), QStringLiteral("Changed"));
        EXPECT_EQ(c.save(), ListEditController::SaveResult::Refused);
        EXPECT_EQ(msgs.texts(), QStringList{k.message});
        EXPECT_TRUE(c.isDirty());
        EXPECT_EQ(keys(kTables[0]), (QStringList{"O1", "O2", "O3", "O4"}));
        EXPECT_EQ(text(QStringLiteral("SELECT OrName FROM Origins WHERE OrNo = ?"), {QStringLiteral("O1")}), QStringLiteral("Origin One"));
    }
    EXPECT_EQ(refused.count(), 4);
    // The row's own key in another case is not "taken": the rename goes through.
    c.setValue(QStringLiteral("OrNo"), QStringLiteral("o1"));
    // "o1" differs from the row's own O1 only in case, so it does not count as taken. The key is
    // stored as typed, together with the name "Changed" still pending from the loop.
    EXPECT_EQ(c.save(), ListEditController::SaveResult::Saved);
    EXPECT_EQ(text(QStringLiteral("SELECT OrNo FROM Origins WHERE OrName = ?"), {QStringLiteral("Changed")}), QStringLiteral("o1"));
}

// O1 is named by bills and by P1, and the message names bill B1; O2 is named only by P2. O3's
// refusal uses the defaults' own wording, and the delete question is never asked.
TEST_P(ListEditTest, DeleteIsRefusedWhileBillsPredefinedRecordsOrTheDefaultsNameTheKey)
{
    struct Case {
        int table;
        const char* key;
        QString message;
    };
    const Case cases[] = {
        {0, "O1", QStringLiteral("Delete Not Allowed. \"O1\" is referenced by \"B1\".")},
        {0, "O2", QStringLiteral("Delete Not Allowed. \"O2\" is referenced by \"P2\".")},
        {0, "O3",
         QStringLiteral("Delete not allowed. This is referenced by the default third party freight charges field. This is "
                        "changed in Defaults maintenance.")},
        {1, "C1", QStringLiteral("Delete Not Allowed. \"C1\" is referenced by \"B1\".")},
        {1, "C2", QStringLiteral("Delete Not Allowed. \"C2\" is referenced by \"P2\".")},
        {2, "K1", QStringLiteral("Delete Not Allowed. \"K1\" is referenced on bill \"B1\".")},
        {2, "K2", QStringLiteral("Delete Not Allowed. \"K2\" is referenced on bill \"P2\".")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const Table& t = kTables[k.table];
        const QStringList before = keys(t);
        ListEditController& c = open(t, QString::fromLatin1(k.key));
        msgs.clear();
        EXPECT_FALSE(c.remove());
        ASSERT_EQ(msgs.shown.size(), 1u);   // no question: the refusal only
        EXPECT_EQ(msgs.last(), k.message);
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
        // The refusal deletes nothing.
        EXPECT_EQ(keys(t), before);
    }
}

// A bill that names the key between the question and the delete refuses the delete.
class AddBillOnQuestion final : public MessageService {
public:
    // Saves the current message service and installs this one. The destructor puts the saved
    // service back, so this one lasts only as long as the block around it.
    explicit AddBillOnQuestion(db::Connection& other) : other_(other) { previous_ = &messages(); setMessageService(this); }
    ~AddBillOnQuestion() override { setMessageService(previous_); }
    // Answers Yes to every message. On the delete question, it first adds bill B9 naming O4
    // through the other connection, so the reference appears after the controller asked and before
    // it deletes.
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons, const QString&) override
    {
        shown << text;
        if (kind == MsgKind::Confirmation) {
            EXPECT_TRUE(other_.exec(QStringLiteral("INSERT INTO Lading (LaNo, LaOrNo) VALUES (?, ?)"), {QStringLiteral("B9"), QStringLiteral("O4")}));
        }
        return MsgAnswer::Yes;
    }
    QString chooseFile(const FileDialogRequest&) override { return {}; }
    QStringList shown;

private:
    db::Connection& other_;
    MessageService* previous_;
};

TEST_P(ListEditTest, ABillAddedWhileTheQuestionIsOpenRefusesTheDelete)
{
    // A connection of its own, so the bill is written the way another user would write it.
    auto other = connect(QStringLiteral("other"));
    ListEditController& c = open(kTables[0], QStringLiteral("O4"));
    {
        AddBillOnQuestion service(*other);
        EXPECT_FALSE(c.remove());
        // The question comes first, then a refusal naming B9. So the references are checked again
        // after the Yes, not only before the question.
        EXPECT_EQ(service.shown, (QStringList{QStringLiteral("Delete \"O4\". Are You Sure?"),
                                              QStringLiteral("Delete Not Allowed. \"O4\" is referenced by \"B9\".")}));
    }
    EXPECT_TRUE(keys(kTables[0]).contains(QStringLiteral("O4")));
    // No transaction is left open after the refusal.
    EXPECT_FALSE(conn().inTransaction());
}

// Keys come as "New", then "New 1" and "New 2". Once "New" is deleted, the next add takes "New"
// again rather than "New 3", so the first free key wins over the next count.
TEST_P(ListEditTest, NewKeysAreTheFirstFreeOfNewNew1New2)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        ListEditController& c = open(t);
        QStringList added;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(c.add()) << qPrintable(msgs.texts().join(u'\n'));
            added << c.currentKey();
            EXPECT_EQ(c.keyAt(c.currentRow()), c.currentKey());
            EXPECT_EQ(c.value(QString::fromLatin1(t.nameColumn)).toString(), QString::fromLatin1(t.newName));
        }
        EXPECT_EQ(added, (QStringList{"New", "New 1", "New 2"}));
        ListEditController& d = open(t, QStringLiteral("New"));
        // The delete question must be answered Yes, or nothing is deleted.
        msgs.answer(MsgAnswer::Yes);
        ASSERT_TRUE(d.remove());
        EXPECT_EQ(msgs.last(), QStringLiteral("Delete \"New\". Are You Sure?"));
        ASSERT_TRUE(d.add());
        EXPECT_EQ(d.currentKey(), QStringLiteral("New"));
    }
}

TEST_P(ListEditTest, ANewConsigneesFreightTermsComeFromTheConsFreightSetting)
{
    struct Case {
        const char* stored;   // nullptr: no row
        int terms;
    };
    // With no setting row, the terms are 1 and the setting is written as "1". Stored values 0, 2
    // and 1 are used as they are; 7 and an empty value fall back to 1.
    const Case cases[] = {{nullptr, 1}, {"0", 0}, {"2", 2}, {"1", 1}, {"7", 1}, {"", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored ? k.stored : "(missing)");
        // Path is emptied so each case sees only its own setting, or none.
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path")));
        if (k.stored) {
            ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("CONS_FREIGHT"), QString::fromLatin1(k.stored), {}));
        }
        ListEditController& c = open(kTables[2]);
        ASSERT_TRUE(c.add());
        const auto row = conn().query(QStringLiteral("SELECT CoFreightPrepaid, CoCODPrepaid, CoAcceptCheck, CoName FROM Cons WHERE CoNo = ?"),
                                      {c.currentKey()});
        ASSERT_TRUE(row && !row->empty());
        EXPECT_EQ(row->first().int32(u"CoFreightPrepaid", -1), k.terms);
        // Whatever the setting, the other two flags start at 0.
        EXPECT_EQ(row->first().int32(u"CoCODPrepaid", -1), 0);
        EXPECT_EQ(row->first().int32(u"CoAcceptCheck", -1), 0);
        if (!k.stored) {
            EXPECT_EQ(SystemSetting(conn(), QStringLiteral("CONS_FREIGHT"), false), std::optional<QString>(QStringLiteral("1")));
        }
        msgs.answer(MsgAnswer::Yes);
        // The new row is deleted again, so the next case's add makes "New" once more.
        ASSERT_TRUE(c.remove());
    }
}

// Starting from O1 to O4: deleting O2 lands on O3. Moving to row 2 gives O4, and deleting that
// last row lands on the previous one, O3. Two more deletes remove O3 and then O1, leaving an empty
// list.
TEST_P(ListEditTest, AfterADeleteTheListStandsOnTheNextRowOrThePreviousOne)
{
    const Table& t = kTables[0];
    // Defaults, bills and predefined records are emptied first, so no reference refuses any of the
    // four deletes.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Defaults")));
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Lading")));
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM CarInfoPD")));
    ListEditController& c = open(t, QStringLiteral("O2"));
    ASSERT_TRUE(c.remove());
    EXPECT_EQ(c.currentKey(), QStringLiteral("O3"));   // the next row
    EXPECT_EQ(c.value(QStringLiteral("OrName")).toString(), QStringLiteral("Origin Three"));
    ASSERT_TRUE(c.moveTo(2));
    EXPECT_EQ(c.currentKey(), QStringLiteral("O4"));
    ASSERT_TRUE(c.remove());
    EXPECT_EQ(c.currentKey(), QStringLiteral("O3"));   // the last row went: the previous one
    ASSERT_TRUE(c.remove());
    ASSERT_TRUE(c.remove());
    EXPECT_TRUE(c.rows().empty());
    // With no rows left, hasRow is false and currentRow is -1.
    EXPECT_FALSE(c.hasRow());
    EXPECT_EQ(c.currentRow(), -1);
    // An empty list: Save and Delete do nothing, Add makes "New".
    msgs.clear();
    EXPECT_EQ(c.save(), ListEditController::SaveResult::NothingToSave);
    // Delete on an empty list returns false and shows nothing, not even the question.
    EXPECT_FALSE(c.remove());
    EXPECT_TRUE(msgs.shown.empty());
    ASSERT_TRUE(c.add());
    EXPECT_EQ(keys(t), QStringList{"New"});
}

// With the letter V on all three tables, rows load and can be moved through and sorted. Edits,
// saves, adds and deletes do nothing, show nothing and open no transaction on either connection.
TEST_P(ListEditTest, ViewRightsShowRowsButWriteNothing)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        rec.Rights = UserRights::all();
        rec.Rights.Origins = rec.Rights.Carriers = rec.Rights.Cons = 'V';
        const QStringList before = keys(t);
        // free is named by nothing, so the refused delete comes from the rights, not from a
        // reference.
        ListEditController& c = open(t, QString::fromLatin1(t.free));
        EXPECT_FALSE(c.canEdit());
        EXPECT_TRUE(c.hasRow());
        EXPECT_FALSE(c.setValue(QString::fromLatin1(t.nameColumn), QStringLiteral("X")));
        EXPECT_FALSE(c.isDirty());
        EXPECT_EQ(c.save(), ListEditController::SaveResult::NothingToSave);
        EXPECT_FALSE(c.add());
        EXPECT_FALSE(c.remove());
        EXPECT_TRUE(c.moveTo(0));
        EXPECT_TRUE(c.sortBy(QString::fromLatin1(t.nameColumn)));
        EXPECT_EQ(keys(t), before);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_FALSE(second->inTransaction());
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// A key holding an apostrophe, inserted straight into the table, is found on open and saved with a
// changed name. Its delete is refused while bill B7 names it, and it is deleted once B7 is gone.
TEST_P(ListEditTest, AKeyWithAnApostropheCanBeEditedAndDeleted)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Carriers (CaNo, CaName) VALUES (?, ?)"), {QStringLiteral("Joe's"), QStringLiteral("Joe")}));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo, LaCaNo) VALUES (?, ?)"), {QStringLiteral("B7"), QStringLiteral("Joe's")}));
    ListEditController& c = open(kTables[1], QStringLiteral("Joe's"));
    ASSERT_EQ(c.currentKey(), QStringLiteral("Joe's"));
    c.setValue(QStringLiteral("CaName"), QStringLiteral("Joe's Trucking"));
    // The key itself is not edited, so the quote refusal seen with typed keys does not stop this
    // save.
    EXPECT_EQ(c.save(), ListEditController::SaveResult::Saved);
    EXPECT_EQ(text(QStringLiteral("SELECT CaName FROM Carriers WHERE CaNo = ?"), {QStringLiteral("Joe's")}), QStringLiteral("Joe's Trucking"));
    EXPECT_FALSE(c.remove());
    EXPECT_EQ(msgs.last(), QStringLiteral("Delete Not Allowed. \"Joe's\" is referenced by \"B7\"."));
    // Removing B7 clears the only reference, so the next delete gets as far as the question.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {QStringLiteral("B7")}));
    msgs.answer(MsgAnswer::Yes);
    EXPECT_TRUE(c.remove());
    EXPECT_FALSE(keys(kTables[1]).contains(QStringLiteral("Joe's")));
}

// Moving off a changed row asks first. Yes with the taken key O2 is refused, so the list stays on
// O1 with its edits; No drops them and moves on.
TEST_P(ListEditTest, LeavingAChangedRowAsksAndARefusedSaveKeepsTheRow)
{
    ListEditController& c = open(kTables[0], QStringLiteral("O1"));
    c.setValue(QStringLiteral("OrNo"), QStringLiteral("O2"));   // taken
    msgs.answer(MsgAnswer::Yes);
    EXPECT_FALSE(c.moveTo(3));
    EXPECT_EQ(msgs.texts(), (QStringList{"Save Your Changes?", "\"O2\" already exists."}));
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Warning);
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(c.currentKey(), QStringLiteral("O1"));
    EXPECT_EQ(c.keyAt(c.currentRow()), QStringLiteral("O1"));
    EXPECT_TRUE(c.isDirty());
    // No drops the edits and moves on.
    msgs.clear();
    msgs.answer(MsgAnswer::No);
    EXPECT_TRUE(c.moveTo(3));
    EXPECT_EQ(c.currentKey(), QStringLiteral("O4"));
    EXPECT_FALSE(c.isDirty());
    EXPECT_EQ(keys(kTables[0]), (QStringList{"O1", "O2", "O3", "O4"}));
    // Yes saves a rename and the list stays on the row the user chose.
    c.setValue(QStringLiteral("OrNo"), QStringLiteral("A0"));
    // The row being renamed is O4, row 3. After the reload A0 sorts first, so O1 moves from row 0
    // to row 1, and the controller follows the key rather than the index.
    msgs.answer(MsgAnswer::Yes);
    EXPECT_TRUE(c.moveTo(0));   // "O1"; after the rename's reload it is the second row
    EXPECT_EQ(c.currentKey(), QStringLiteral("O1"));
    EXPECT_EQ(c.keyAt(c.currentRow()), QStringLiteral("O1"));
    EXPECT_EQ(keys(kTables[0]), (QStringList{"A0", "O1", "O2", "O3"}));
    // The window's close: Cancel keeps it open, a refused save too.
    c.setValue(QStringLiteral("OrNo"), QStringLiteral("It's"));
    // Closing with edits: Cancel keeps the window open. Yes tries the save, which the quote
    // refuses, so the window stays open as well. No drops the edits and lets it close.
    msgs.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(c.confirmClose());
    msgs.answer(MsgAnswer::Yes);
    EXPECT_FALSE(c.confirmClose());
    msgs.answer(MsgAnswer::No);
    EXPECT_TRUE(c.confirmClose());
    EXPECT_FALSE(c.isDirty());
}

// Add and a sort ask with Yes, No and Cancel. Cancel stops both and keeps the edits and the key
// sort; Yes saves before sorting by name.
TEST_P(ListEditTest, AddAndAResortAskFirstWhenTheRowHasUnsavedChanges)
{
    ListEditController& c = open(kTables[0], QStringLiteral("O2"));
    c.setValue(QStringLiteral("OrName"), QStringLiteral("Edited"));
    msgs.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(c.add());
    EXPECT_EQ(msgs.texts(), QStringList{"Save Your Changes?"});
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(keys(kTables[0]).size(), 4);
    EXPECT_TRUE(c.isDirty());
    msgs.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(c.sortBy(QStringLiteral("OrName")));
    EXPECT_EQ(c.sortColumn(), QStringLiteral("OrNo"));
    msgs.answer(MsgAnswer::Yes);
    EXPECT_TRUE(c.sortBy(QStringLiteral("OrName")));
    EXPECT_EQ(text(QStringLiteral("SELECT OrName FROM Origins WHERE OrNo = ?"), {QStringLiteral("O2")}), QStringLiteral("Edited"));
    // Ordered by name now, still on the same row.
    QStringList names;
    for (int i = 0; i < c.rows().size(); ++i)
        names << c.rows()[i].text(u"OrName");
    // Alphabetical by name, so O2's "Edited" comes first, then Four, One and Three.
    EXPECT_EQ(names, (QStringList{"Edited", "Origin Four", "Origin One", "Origin Three"}));
    EXPECT_EQ(c.currentKey(), QStringLiteral("O2"));
    // An unknown column does not sort.
    EXPECT_FALSE(c.sortBy(QStringLiteral("OrName; DROP TABLE Origins")));
    // No drops the second name edit, so O2 keeps "Edited" and the add goes ahead with "New".
    c.setValue(QStringLiteral("OrName"), QStringLiteral("Edited again"));
    msgs.answer(MsgAnswer::No);
    ASSERT_TRUE(c.add());
    EXPECT_EQ(c.currentKey(), QStringLiteral("New"));
    EXPECT_EQ(text(QStringLiteral("SELECT OrName FROM Origins WHERE OrNo = ?"), {QStringLiteral("O2")}), QStringLiteral("Edited"));
}

// The controller read O2 before the second connection changed its name, so the save is refused.
// The other user's value stays in the table, and the controller reloads it in place of the edit.
TEST_P(ListEditTest, AChangeByAnotherUserIsNotOverwritten)
{
    ListEditController& c = open(kTables[0], QStringLiteral("O2"));
    c.setValue(QStringLiteral("OrName"), QStringLiteral("Mine"));
    ASSERT_TRUE(second->exec(QStringLiteral("UPDATE Origins SET OrName = ? WHERE OrNo = ?"), {QStringLiteral("Theirs"), QStringLiteral("O2")}));
    EXPECT_EQ(c.save(), ListEditController::SaveResult::Failed);
    EXPECT_EQ(msgs.last(), QStringLiteral("\"O2\" was changed by another user. Your changes were not saved; the record is shown as it is now."));
    EXPECT_EQ(text(QStringLiteral("SELECT OrName FROM Origins WHERE OrNo = ?"), {QStringLiteral("O2")}), QStringLiteral("Theirs"));
    EXPECT_EQ(c.value(QStringLiteral("OrName")).toString(), QStringLiteral("Theirs"));
}

HV_BOTH_BACKENDS(ListEditTest);

TEST(ListEditLinks, WebButtonOpensOnlyHttpAndHttps)
{
    struct Case {
        const char* text;
        const char* link;   // nullptr: refused
    };
    const Case cases[] = {
        {"www.acme.example", "http://www.acme.example"},
        {"  https://acme.example/track?id=1 ", "https://acme.example/track?id=1"},
        {"HTTP://acme.example", "http://acme.example"},
        {"acme.example:8080/x", "http://acme.example:8080/x"},
        {"ftp://acme.example", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const auto link = ListEditController::WebLinkOf(QString::fromLatin1(k.text));
        if (k.link) {
            ASSERT_TRUE(link.has_value());
            EXPECT_EQ(*link, QString::fromLatin1(k.link));
        } else {
            EXPECT_FALSE(link.has_value()) << qPrintable(link.value_or(QString()));
        }
    }
}

// MailLinkOf trims and prefixes mailto:, even for empty text. A question mark is percent-encoded,
// so the link has no query part to carry headers.
TEST(ListEditLinks, MailButtonOpensOnlyAMailtoAddress)
{
    EXPECT_EQ(ListEditController::MailLinkOf(QStringLiteral(" sales@acme.example ")), QStringLiteral("mailto:sales@acme.example"));
    EXPECT_EQ(ListEditController::MailLinkOf(QString()), QStringLiteral("mailto:"));
    // Nothing after the address becomes a header or an attachment.
    const QString l = ListEditController::MailLinkOf(QStringLiteral("a@b.example?attach=/etc/passwd"));
    EXPECT_TRUE(l.startsWith(QStringLiteral("mailto:a@b.example%3Fattach"))) << qPrintable(l);
    EXPECT_TRUE(QUrl(l).query().isEmpty());
}

// Each single and double quote becomes one blank, so the length is kept; empty text and text
// without quotes come back unchanged. ShowAlreadyExists shows one Error message with only an Ok
// button.
TEST(QuoteAndDuplicateRoutines, QuotesBecomeBlanksAndTakenKeysAreTold)
{
    EXPECT_EQ(QuotesToBlanks(QStringLiteral("It's \"x\"")), QStringLiteral("It s  x "));
    EXPECT_EQ(QuotesToBlanks(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(QuotesToBlanks(QString()), QString());
    hvtest::ScriptedMessages msgs;
    ShowAlreadyExists(QStringLiteral("New 1"));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.last(), QStringLiteral("\"New 1\" already exists."));
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::Ok);
}

} // namespace
