// The options of a list-and-edit description that the later screens use: a one-column look-up
// list in key order, the list's columns, the first new key, the steps before and after a save,
// the delete question and the row after a delete, renames and deletes through the stock service,
// Exit told apart from the close box, the centred dialog's frame, the Add hint and title sorting.
#include "DataGrid.h"
#include "ListEditController.h"
#include "ListEditScreen.h"
#include "MasterTables.h"
#include "ModuleFixtures.h"
#include "StockMovements.h"
#include "TextRoutines.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

using namespace hv;
using hv::modules::CloseWay;
using hv::modules::ListEditController;
using hv::modules::ListEditDescription;
using hv::modules::ListEditScreen;
using hv::modules::ScreenFrame;
using SaveResult = hv::modules::ListEditController::SaveResult;

namespace {

// The stock service's answer as the description's hooks answer.
template <class StockAnswer>
Result fromStock(const StockAnswer& r)
{
    // Works for any answer type with ok, message and detail. Success carries nothing; a failure
    // keeps the message for the user and the detail separately.
    return r.ok ? Result::success() : Result::failure(r.message, r.detail);
}

// A look-up list: one column that is key and value at once, always in key order.
ListEditDescription lookUpTypes()
{
    ListEditDescription d;
    d.table = QStringLiteral("LookCarType");
    d.keyColumn = QStringLiteral("LUCarType");
    d.keyWidth = 5;
    // Title clicks do not re-sort, so the list stays in key order.
    d.titleClickSorts = false;
    // ScreenKey1 is not used to find the starting row. The frame test opens this list on its first
    // row even though ScreenKey1 names a code it holds.
    d.screenKeyPositions = false;
    // Replaces the standard wording of the quote refusal, as the look-up test checks.
    d.quotesMessage = QStringLiteral("Field cannot contain quotes.");
    d.caption = QStringLiteral("Carrier Type Code Look Up");
    d.keyTitle = QStringLiteral("Type");
    d.listHint = QStringLiteral("Carrier Type Look Ups");
    d.addHint = QStringLiteral("Add new look up");
    // Edit rights for this list come from the LookUps letter.
    d.rightsLetter = [](const UserRights& r) { return r.LookUps; };
    return d;
}

ListEditDescription users()
{
    ListEditDescription d;
    d.table = QStringLiteral("Users");
    d.keyColumn = QStringLiteral("User_ID");
    d.nameColumn = QStringLiteral("User_Name");
    // The first new key is "NEW"; later ones count from the usual base, giving "New 1" and "New
    // 2", as the new-key test shows.
    d.newKeyFirst = QStringLiteral("NEW");
    d.newName = QStringLiteral("New User");
    // Keys that begin with "$" are left out of the list; the LIKE pattern goes in as a bound
    // parameter.
    d.listCondition = QStringLiteral("User_ID NOT LIKE ?");
    d.listParams = {QStringLiteral("$%")};
    d.rightsLetter = [](const UserRights& r) { return r.SecurityPage; };
    return d;
}

ListEditDescription items()
{
    ListEditDescription d;
    d.table = QStringLiteral("CarInfoPD");
    d.keyColumn = QStringLiteral("CFPDNo");
    d.nameColumn = QStringLiteral("CFPDDesc");
    d.keyWidth = 20;
    d.newName = QStringLiteral("New Carrier Info");
    // %1 is filled with the row's key when the question is shown.
    d.deleteQuestion = QStringLiteral("Delete \"%1\". Are You Sure? All associated inventory will also be deleted.");
    // After a delete, the list goes to its first row rather than to the next one.
    d.afterDelete = ListEditDescription::AfterDelete::FirstRow;
    // A rename is handed to the stock service on the connection the controller passes in. The
    // rename test shows this is the main connection, inside the save's transaction.
    d.renameThrough = [](db::Connection& c, const QString& from, const QString& to) {
        return fromStock(StockMovements(c).renameItem(from, to));
    };
    // Deletes go through the stock service too, and the item's receipts go with it.
    d.deleteThrough = [](db::Connection& c, const QString& key) { return fromStock(StockMovements(c).deleteItem(key)); };
    d.rightsLetter = [](const UserRights& r) { return r.CarInfoPD; };
    return d;
}

ListEditDescription suppliers()
{
    ListEditDescription d;
    d.table = QStringLiteral("InvenSupp");
    d.keyColumn = QStringLiteral("InvSNo");
    d.nameColumn = QStringLiteral("InvSName");
    d.newName = QStringLiteral("New Supplier");
    d.renameThrough = [](db::Connection& c, const QString& from, const QString& to) {
        return fromStock(StockMovements(c).renameSupplier(from, to));
    };
    d.deleteThrough = [](db::Connection& c, const QString& key) { return fromStock(StockMovements(c).deleteSupplier(key)); };
    // Edit rights follow the Inventory flag: E when it is set, V otherwise.
    d.rightsLetter = [](const UserRights& r) { return r.Inventory ? 'E' : 'V'; };
    return d;
}

// No rename or delete hooks, so these rows take the controller's own path; the delete-question
// test uses it.
ListEditDescription locations()
{
    ListEditDescription d;
    d.table = QStringLiteral("InvenLoc");
    d.keyColumn = QStringLiteral("InvLNo");
    d.nameColumn = QStringLiteral("InvLDesc");
    d.rightsLetter = [](const UserRights& r) { return r.Inventory ? 'E' : 'V'; };
    return d;
}

// Lower-cases each name so the column checks do not depend on the case in which column names come
// back.
QStringList lower(QStringList l)
{
    for (QString& s : l)
        s = s.toLower();
    return l;
}

class ListEditOptionsTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        hvtest::insertMasterFixture(conn());
        // Items P1 (receipts from supplier S1 at location L1) and P2 (none); suppliers S1, S2;
        // locations L1 to L4; type codes out of key order.
        for (const char* type : {"PLT", "BOX", "DRUM", "CTN"})
            exec("INSERT INTO LookCarType (LUCarType) VALUES (?)", {type});
        for (const auto& [no, name] : {std::pair{"S1", "Supplier One"}, {"S2", "Supplier Two"}})
            exec("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)", {no, name});
        for (const auto& [no, name] : {std::pair{"L1", "Bay 1"}, {"L2", "Bay 2"}, {"L3", "Bay 3"}, {"L4", "Bay 4"}})
            exec("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)", {no, name});
        // P1's remaining quantity, 15, equals the 5 plus 10 still left on its two receipts.
        exec("UPDATE CarInfoPD SET CFPDDesc = ?, CFPDInvRemQty = ? WHERE CFPDNo = ?", {"Steel pipe", 15, "P1"});
        // Receipts InvNo 1 and 2 are both for item P1, from supplier S1 at location L1, so renames
        // and deletes of P1 or S1 reach both of them.
        for (int n : {1, 2})
            exec("INSERT INTO Inventory (InvItemNo, InvNo, InvLaNo, InvSuppNo, InvLocNo, InvOrigQty, InvRemQty) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {"P1", n, "*", "S1", "L1", 10, n == 1 ? 5 : 10});
        // The second connection stands for another user in the concurrency cases.
        second = connect(QStringLiteral("second"));
        rec.Rights = UserRights::all();
    }
    // Screens and controllers hold references to both connections, so they are destroyed first,
    // screens before controllers.
    void TearDown() override
    {
        screens.clear();
        controllers.clear();
        second.reset();
        hvtest::DbTest::TearDown();
    }
    // Reports the SQL and the connection's last error when a statement fails.
    void exec(const char* sql, const QVariantList& params)
    {
        ASSERT_TRUE(conn().exec(QString::fromLatin1(sql), params)) << sql << ": " << qPrintable(conn().lastError());
    }
    // The description is moved into the controller. Holding it through a unique_ptr keeps the
    // returned reference valid as more controllers are opened.
    ListEditController& open(ListEditDescription d, const QString& key = {})
    {
        controllers.push_back(std::make_unique<ListEditController>(std::move(d), conn(), *second, rec));
        controllers.back()->open(key);
        return *controllers.back();
    }
    // Shows the window and lets pending events run before the test inspects it.
    ListEditScreen& show(ListEditDescription d)
    {
        screens.push_back(std::make_unique<ListEditScreen>(std::move(d), conn(), *second, rec, QStringLiteral("DBGList")));
        screens.back()->show();
        QCoreApplication::processEvents();
        return *screens.back();
    }
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList l;
        if (const auto rows = conn().query(sql, params))
            for (const db::Row r : *rows)
                l << r.text(rows->columns().value(0));
        return l;
    }
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }
    // Keys in display order, read through keyAt.
    static QStringList listed(const ListEditController& c)
    {
        QStringList l;
        for (int i = 0; i < c.rows().size(); ++i)
            l << c.keyAt(i);
        return l;
    }
    // Ordered by InvNo, so receipt 1 comes before receipt 2.
    QStringList inventory(const char* columnName)
    {
        return column(QStringLiteral("SELECT %1 FROM Inventory ORDER BY InvNo").arg(QLatin1String(columnName)));
    }

    SystemRecord rec;
    std::unique_ptr<db::Connection> second;
    std::vector<std::unique_ptr<ListEditController>> controllers;
    std::vector<std::unique_ptr<ListEditScreen>> screens;
    hvtest::ScriptedMessages msgs;
};

// The codes were inserted as PLT, BOX, DRUM, CTN, yet they are listed in key order.
TEST_P(ListEditOptionsTest, ALookUpListStaysInKeyOrderAndItsTitleDoesNotSort)
{
    ListEditController& c = open(lookUpTypes(), QStringLiteral("PLT"));
    EXPECT_EQ(listed(c), (QStringList{"BOX", "CTN", "DRUM", "PLT"}));
    // The rows carry only the key column.
    EXPECT_EQ(lower(c.rows().columns()), QStringList{"lucartype"});
    // An edited value: a title click neither asks nor sorts.
    ASSERT_TRUE(c.setValue(QStringLiteral("LUCarType"), QStringLiteral("AAA")));
    // sortBy refuses without asking, because title sorting is off, and the edit stays.
    EXPECT_FALSE(c.sortBy(QStringLiteral("LUCarType")));
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_TRUE(c.isDirty());
    // Its own refusal text; a renamed value is listed in key order at once.
    c.setValue(QStringLiteral("LUCarType"), QStringLiteral("A'B"));
    // Refused with the description's own wording rather than the number-field text.
    EXPECT_EQ(c.save(), SaveResult::Refused);
    EXPECT_EQ(msgs.texts(), QStringList{"Field cannot contain quotes."});
    // Row PLT is saved as ZIP, which then sorts last, and the cursor stays on it.
    c.setValue(QStringLiteral("LUCarType"), QStringLiteral("ZIP"));
    ASSERT_EQ(c.save(), SaveResult::Saved);
    EXPECT_EQ(listed(c), (QStringList{"BOX", "CTN", "DRUM", "ZIP"}));
    EXPECT_EQ(c.currentKey(), QStringLiteral("ZIP"));
}

// With sorting on, name order puts O2 last. With it off, the click is refused and the key column
// remains the sort. The cursor stays on O2 either way.
TEST_P(ListEditOptionsTest, TitleClickSortingIsAnOption)
{
    struct Case {
        bool sorts;
        QStringList order;   // after a click on the name's title
    };
    const Case cases[] = {
        {true, {"O4", "O1", "O3", "O2"}},    // Origin Four, One, Three, Two
        {false, {"O1", "O2", "O3", "O4"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sorts);
        ListEditDescription d = hv::maint::OriginsDescription();
        d.titleClickSorts = k.sorts;
        ListEditController& c = open(d, QStringLiteral("O2"));
        EXPECT_EQ(c.sortBy(QStringLiteral("OrName")), k.sorts);
        EXPECT_EQ(listed(c), k.order);
        EXPECT_EQ(c.sortColumn(), k.sorts ? QStringLiteral("OrName") : QStringLiteral("OrNo"));
        EXPECT_EQ(c.currentKey(), QStringLiteral("O2"));
    }
}

TEST_P(ListEditOptionsTest, TheListReadsOnlyTheColumnsItShows)
{
    // A column the list does not show, added to the table.
    ASSERT_TRUE(conn().exec(QStringLiteral("ALTER TABLE Origins ADD COLUMN OrExtra VARCHAR(10)")));
    // Fills the extra column and O1's e-mail and web columns.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Origins SET OrExtra = ?, OrEMail = ?, OrWeb = ? WHERE OrNo = ?"),
                            {QStringLiteral("x"), QStringLiteral("o1@acme.example"), QStringLiteral("acme.example"), QStringLiteral("O1")}));
    struct Case {
        ListEditDescription (*describe)();
        QStringList columns;
    };
    const Case cases[] = {
        {hv::maint::OriginsDescription, {"orno", "orname", "oremail", "orweb"}},
        {hv::maint::ConsDescription, {"cono", "coname", "coemail", "coweb"}},
        {items, {"cfpdno", "cfpddesc"}},
        {lookUpTypes, {"lucartype"}},
    };
    for (const Case& k : cases) {
        ListEditController& c = open(k.describe());
        SCOPED_TRACE(c.description().table.toStdString());
        // Both the loaded rows and listColumns name just the shown columns, so the extra column
        // never enters the list.
        EXPECT_EQ(lower(c.rows().columns()), k.columns);
        EXPECT_EQ(lower(c.listColumns()), k.columns);
    }
    // The edit row holds every described column (a column no description names is refused); the
    // buttons read the list row.
    ListEditController& o = open(hv::maint::OriginsDescription(), QStringLiteral("O1"));
    // No description names OrExtra, so asking the edit row for it throws.
    EXPECT_THROW(o.value(QStringLiteral("OrExtra")), hv::db::UnknownColumn);
    // OrCity is not a list column but is described, so the edit row holds it.
    EXPECT_EQ(o.value(QStringLiteral("OrCity")).toString(), QStringLiteral("Springfield"));
    // mailLink builds its link from the stored e-mail, and webText gives the stored web text
    // unchanged.
    EXPECT_EQ(o.mailLink(), QStringLiteral("mailto:o1@acme.example"));
    EXPECT_EQ(o.webText(), QStringLiteral("acme.example"));
}

TEST_P(ListEditOptionsTest, TheFirstNewKeyStandsApartFromTheCountedBase)
{
    // The $SYS user exists, but the list condition hides it, so the list opens empty.
    exec("INSERT INTO Users (User_ID, User_Name) VALUES (?, ?)", {"$SYS", "System"});
    ListEditController& c = open(users());
    EXPECT_TRUE(c.rows().empty());   // reserved users are not listed
    QStringList added;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.add()) << qPrintable(msgs.texts().join(u'\n'));
        added << c.currentKey();
        EXPECT_EQ(c.value(QStringLiteral("User_Name")).toString(), QStringLiteral("New User"));
    }
    EXPECT_EQ(added, (QStringList{"NEW", "New 1", "New 2"}));
    // "NEW" gone: the next one is "NEW" again.
    ASSERT_TRUE(c.moveTo(0));
    ASSERT_EQ(c.currentKey(), QStringLiteral("NEW"));
    ASSERT_TRUE(c.remove());
    ASSERT_TRUE(c.add());
    EXPECT_EQ(c.currentKey(), QStringLiteral("NEW"));
    // FirstFreeKey works from the table without a controller: with NEW, New 1 and New 2 taken, it
    // gives New 3.
    EXPECT_EQ(ListEditController::FirstFreeKey(conn(), users()), QStringLiteral("New 3"));
}

// beforeSave writes two columns that no control on the screen holds.
TEST_P(ListEditOptionsTest, ABeforeSaveStepWritesColumnsNoControlHolds)
{
    exec("INSERT INTO Users (User_ID, User_Name, User_Junk01) VALUES (?, ?, ?)", {"ANN", "Ann", ScrambleText("OLDPW")});
    // The step captures this variable by reference, so it scrambles whatever the variable holds
    // when the save runs.
    QString password = QStringLiteral("TULIPBED");   // what the screen's password field holds
    int runs = 0;
    ListEditDescription d = users();
    // Counts its runs, so the test can show the step runs on every save made with edit rights and
    // never without them.
    d.beforeSave = [&](RowDraft& row) {
        ++runs;
        row.setValue(QStringLiteral("User_Junk01"), ScrambleText(password));
        row.setValue(QStringLiteral("User_Junk02"), QStringLiteral("T\nE\nS"));
        return Result::success();
    };
    ListEditController& c = open(d, QStringLiteral("ANN"));
    c.setValue(QStringLiteral("User_Name"), QStringLiteral("Ann Lee"));
    ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
    const QString first = text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")});
    EXPECT_EQ(UnscrambleText(first), QStringLiteral("TULIPBED"));
    EXPECT_EQ(text(QStringLiteral("SELECT User_Junk02 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")}), QStringLiteral("T\nE\nS"));
    EXPECT_EQ(text(QStringLiteral("SELECT User_Name FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")}), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(c.isDirty());
    // A save without edits runs the step too: the password is scrambled afresh.
    ASSERT_EQ(c.save(), SaveResult::Saved);
    // A second save with no edits still runs the step. The stored text differs from the first
    // save's, yet it unscrambles to the same password.
    const QString second = text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")});
    EXPECT_NE(second, first);
    EXPECT_EQ(UnscrambleText(second), QStringLiteral("TULIPBED"));
    EXPECT_EQ(runs, 2);
    // Without the right to edit nothing runs.
    rec.Rights.SecurityPage = 'V';
    // The rights are lowered after open, and save follows them: NothingToSave, the step does not
    // run and no message is shown.
    EXPECT_EQ(c.save(), SaveResult::NothingToSave);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(msgs.shown.empty());
}

// The step sets a column and then fails. Save reports Refused and shows only the message, not the
// detail. It writes nothing, keeps the typed edits and undoes the step's change in the row.
TEST_P(ListEditOptionsTest, AFailingBeforeSaveStepWritesNothingAndKeepsTheEdits)
{
    exec("INSERT INTO Users (User_ID, User_Name, User_Junk01) VALUES (?, ?, ?)", {"ANN", "Ann", "stored"});
    ListEditDescription d = users();
    d.beforeSave = [](RowDraft& row) {
        row.setValue(QStringLiteral("User_Junk01"), QStringLiteral("half done"));
        return Result::failure(QStringLiteral("Cannot begin with \"$\"."), QStringLiteral("detail for the log"));
    };
    ListEditController& c = open(d, QStringLiteral("ANN"));
    c.setValue(QStringLiteral("User_ID"), QStringLiteral("$ANN"));
    c.setValue(QStringLiteral("User_Name"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(c.save(), SaveResult::Refused);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.last(), QStringLiteral("Cannot begin with \"$\"."));
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    // A single row whose key, name and stored column are all as before.
    EXPECT_EQ(column(QStringLiteral("SELECT User_ID || '|' || User_Name || '|' || User_Junk01 FROM Users")), QStringList{"ANN|Ann|stored"});
    EXPECT_TRUE(c.isDirty());
    EXPECT_EQ(c.value(QStringLiteral("User_Name")).toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(c.value(QStringLiteral("User_Junk01")).toString(), QStringLiteral("stored"));   // the step's change undone
    EXPECT_EQ(c.currentKey(), QStringLiteral("ANN"));
    EXPECT_FALSE(conn().inTransaction());
}

// afterSave runs once for each successful save, on the main connection with no transaction open.
// Its failure shows a message but does not turn Saved into a failure.
TEST_P(ListEditOptionsTest, AnAfterSaveStepRunsOnlyAfterASuccessfulSave)
{
    // Look-up learning: a description the list lacks is added in a transaction of its own.
    QStringList learnt;
    ListEditDescription d = items();
    d.afterSave = [&](const RowDraft& saved, db::Connection& main) {
        EXPECT_EQ(&main, &conn());
        EXPECT_FALSE(main.inTransaction());
        const QString desc = saved.value(QStringLiteral("CFPDDesc")).toString();
        learnt << desc;
        if (!main.exec(QStringLiteral("INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)"), {desc}))
            return Result::failure(QStringLiteral("The description was not learnt."));
        return Result::success();
    };
    struct Case {
        const char* name;
        QString key;        // the number typed
        QString desc;       // the description typed
        bool otherUser;     // another user changes the description first
        SaveResult result;
        QString message;    // the start of the message shown; empty: none
    };
    // The quoted number is refused before any write. The 41-character description fails in the
    // database, and the other user's change fails the save. Copper wire is saved and learnt. Steel
    // pipe is saved too, but its insert, of a value added before the loop, is expected to fail, so
    // the message shows while the result stays Saved.
    const Case cases[] = {
        {"refused number", QStringLiteral("P'9"), QStringLiteral("Copper wire"), false, SaveResult::Refused,
         QStringLiteral("Number field cannot contain quotes.")},
        {"refused by the database", QStringLiteral("P1"), QString(41, u'x'), false, SaveResult::Failed,
         QStringLiteral("Your changes could not be saved.")},
        {"changed meanwhile", QStringLiteral("P1"), QStringLiteral("Copper wire"), true, SaveResult::Failed,
         QStringLiteral("\"P1\" was changed by another user.")},
        {"saved", QStringLiteral("P1"), QStringLiteral("Copper wire"), false, SaveResult::Saved, QString()},
        {"saved again, learning fails", QStringLiteral("P1"), QStringLiteral("Steel pipe"), false, SaveResult::Saved,
         QStringLiteral("The description was not learnt.")},
    };
    exec("INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)", {"Steel pipe"});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        msgs.clear();
        learnt.clear();
        // A fresh controller for each case reads P1 as the previous case left it.
        ListEditController& c = open(d, QStringLiteral("P1"));
        c.setValue(QStringLiteral("CFPDNo"), k.key);
        c.setValue(QStringLiteral("CFPDDesc"), k.desc);
        if (k.otherUser) {
            ASSERT_TRUE(second->exec(QStringLiteral("UPDATE CarInfoPD SET CFPDDesc = ? WHERE CFPDNo = ?"), {QStringLiteral("Theirs"), QStringLiteral("P1")}));
        }
        EXPECT_EQ(c.save(), k.result);
        if (k.result == SaveResult::Saved) {
            EXPECT_EQ(learnt, QStringList{k.desc});
        } else {
            EXPECT_TRUE(learnt.isEmpty());
        }
        if (k.message.isEmpty()) {
            EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
        } else {
            ASSERT_EQ(msgs.shown.size(), 1u);
            EXPECT_TRUE(msgs.last().startsWith(k.message)) << qPrintable(msgs.last());
        }
        // Puts P1's description back after the other user's change, so the later cases start from
        // Steel pipe.
        if (k.otherUser) {
            ASSERT_TRUE(second->exec(QStringLiteral("UPDATE CarInfoPD SET CFPDDesc = ? WHERE CFPDNo = ?"), {QStringLiteral("Steel pipe"), QStringLiteral("P1")}));
        }
    }
    // Only Copper wire was learnt, since Steel pipe was there before the loop. P1 ends on Steel
    // pipe from the last case.
    EXPECT_EQ(column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc")), (QStringList{"Copper wire", "Steel pipe"}));
    EXPECT_EQ(text(QStringLiteral("SELECT CFPDDesc FROM CarInfoPD WHERE CFPDNo = ?"), {QStringLiteral("P1")}), QStringLiteral("Steel pipe"));
}

// With NextRow, deleting L2 goes to L3, and deleting the last row, L4, goes back to L3. With
// FirstRow, deleting L3 goes to L1, and deleting L1 goes to the new first row, L2.
TEST_P(ListEditOptionsTest, TheDeleteQuestionAndTheRowShownAfterADelete)
{
    using After = ListEditDescription::AfterDelete;
    struct Case {
        After after;
        const char* question;
        const char* deleted;
        const char* shown;   // afterwards
    };
    const Case cases[] = {
        {After::NextRow, "Delete \"%1\". Are You Sure?", "L2", "L3"},
        {After::NextRow, "Delete \"%1\". Are You Sure?", "L4", "L3"},   // the last row: the previous one
        {After::FirstRow, "Delete \"%1\" now?", "L3", "L1"},
        {After::FirstRow, "Delete \"%1\" now?", "L1", "L2"},             // the first row went: the new first row
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.deleted);
        // Each case deletes one location, so all four are put back before it, each with a
        // description equal to its key.
        exec("DELETE FROM InvenLoc", {});
        for (const char* no : {"L1", "L2", "L3", "L4"})
            exec("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)", {no, no});
        ListEditDescription d = locations();
        d.afterDelete = k.after;
        // The question is the description's text with the key filled in for %1, shown as a
        // Confirmation.
        d.deleteQuestion = QString::fromLatin1(k.question);
        ListEditController& c = open(d, QString::fromLatin1(k.deleted));
        msgs.clear();
        msgs.answer(MsgAnswer::Yes);
        ASSERT_TRUE(c.remove());
        EXPECT_EQ(msgs.texts(), QStringList{QString::fromLatin1(k.question).arg(QString::fromLatin1(k.deleted))});
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Confirmation);
        EXPECT_EQ(c.currentKey(), QString::fromLatin1(k.shown));
        EXPECT_EQ(c.keyAt(c.currentRow()), QString::fromLatin1(k.shown));
        EXPECT_EQ(c.value(QStringLiteral("InvLDesc")).toString(), QString::fromLatin1(k.shown));
        EXPECT_EQ(c.rows().size(), 3);
    }
    // Any answer but Yes: nothing is deleted.
    ListEditController& c = open(locations(), QStringLiteral("L3"));
    // The last case left L2, L3 and L4; an answer of No or Cancel deletes nothing and keeps L3
    // current.
    for (MsgAnswer a : {MsgAnswer::No, MsgAnswer::Cancel}) {
        msgs.answer(a);
        EXPECT_FALSE(c.remove());
    }
    EXPECT_EQ(column(QStringLiteral("SELECT InvLNo FROM InvenLoc ORDER BY InvLNo")), (QStringList{"L2", "L3", "L4"}));
    EXPECT_EQ(c.currentKey(), QStringLiteral("L3"));
}

// The wrapper records whether the service ran on the main connection inside a transaction, and
// each from>to pair it got. "Z9  " arrives as Z9, the receipts follow it, the old key is gone, and
// renaming back makes the second call.
TEST_P(ListEditOptionsTest, ARenameThroughTheStockServiceRunsInsideTheSave)
{
    struct Case {
        ListEditDescription (*describe)();
        const char* from;
        const char* name;             // the name column
        const char* inventoryColumn;  // the receipts' column that follows the rename
    };
    const Case cases[] = {
        {suppliers, "S1", "InvSName", "InvSuppNo"},
        {items, "P1", "CFPDDesc", "InvItemNo"},
    };
    for (const Case& k : cases) {
        ListEditDescription d = k.describe();
        SCOPED_TRACE(d.table.toStdString());
        bool inside = false;
        QStringList calls;
        auto service = d.renameThrough;
        // Calls the service copied out of the description, so the real rename still runs after the
        // check.
        d.renameThrough = [&](db::Connection& c, const QString& from, const QString& to) {
            inside = &c == &conn() && c.inTransaction();
            calls << from + QStringLiteral(">") + to;
            return service(c, from, to);
        };
        ListEditController& c = open(d, QString::fromLatin1(k.from));
        c.setValue(d.keyColumn, QStringLiteral("Z9  "));
        c.setValue(QString::fromLatin1(k.name), QStringLiteral("Renamed"));
        ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_TRUE(inside);
        EXPECT_EQ(inventory(k.inventoryColumn), (QStringList{"Z9", "Z9"}));
        EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(k.name), d.table, d.keyColumn), {QStringLiteral("Z9")}),
                  QStringList{"Renamed"});
        EXPECT_TRUE(column(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(d.keyColumn, d.table), {QString::fromLatin1(k.from)}).isEmpty());
        EXPECT_EQ(c.currentKey(), QStringLiteral("Z9"));
        EXPECT_EQ(c.value(QString::fromLatin1(k.name)).toString(), QStringLiteral("Renamed"));
        EXPECT_FALSE(c.isDirty());
        // Back again for the next table.
        c.setValue(d.keyColumn, QString::fromLatin1(k.from));
        ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(inventory(k.inventoryColumn), (QStringList{QString::fromLatin1(k.from), QString::fromLatin1(k.from)}));
        EXPECT_EQ(calls, (QStringList{QString::fromLatin1(k.from) + QStringLiteral(">Z9"), QStringLiteral("Z9>") + QString::fromLatin1(k.from)}));
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_FALSE(conn().inTransaction());
}

// In one case the service reports a failure after making its changes; in the other the row's write
// fails after the service succeeded. Either way the rollback leaves suppliers, receipts and the
// controller's key as they were, and the edits are kept.
TEST_P(ListEditOptionsTest, AFailedRenameThroughTheServiceLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        bool serviceFails;    // the service answers a failure after its own changes
        bool rowFails;        // the service succeeds, then the row's own write fails
        QString message;      // the start of the message shown
    };
    const Case cases[] = {
        {"service fails", true, false, QStringLiteral("The stock service refused.")},
        {"row fails after the service", false, true, QStringLiteral("Your changes could not be saved.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ListEditDescription d = suppliers();
        auto service = d.renameThrough;
        d.renameThrough = [&](db::Connection& c, const QString& from, const QString& to) {
            const Result r = service(c, from, to);
            // The real service must succeed, so any failure comes from the case itself.
            EXPECT_TRUE(r.ok) << qPrintable(r.message);
            return k.serviceFails ? Result::failure(QStringLiteral("The stock service refused.")) : r;
        };
        ListEditController& c = open(d, QStringLiteral("S1"));
        msgs.clear();
        c.setValue(QStringLiteral("InvSNo"), QStringLiteral("S9"));
        c.setValue(QStringLiteral("InvSName"), k.rowFails ? QString(31, u'x') : QStringLiteral("Renamed"));
        EXPECT_EQ(c.save(), SaveResult::Failed);
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(msgs.last().startsWith(k.message)) << qPrintable(msgs.last());
        EXPECT_EQ(column(QStringLiteral("SELECT InvSNo || '|' || InvSName FROM InvenSupp ORDER BY InvSNo")),
                  (QStringList{"S1|Supplier One", "S2|Supplier Two"}));
        EXPECT_EQ(inventory("InvSuppNo"), (QStringList{"S1", "S1"}));
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_TRUE(c.isDirty());
        EXPECT_EQ(c.currentKey(), QStringLiteral("S1"));
        // The row is still the old one: a corrected save goes through.
        if (k.rowFails) {
            // With the name corrected, the same rename saves, and both receipts move to S9.
            c.setValue(QStringLiteral("InvSName"), QStringLiteral("Renamed"));
            ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
            EXPECT_EQ(inventory("InvSuppNo"), (QStringList{"S9", "S9"}));
            EXPECT_EQ(text(QStringLiteral("SELECT InvSName FROM InvenSupp WHERE InvSNo = ?"), {QStringLiteral("S9")}), QStringLiteral("Renamed"));
        }
    }
}

// P0 is added so that the first row after deleting P1 is P0. The service deletes P1 and both its
// receipts inside the controller's transaction, and the question includes the inventory warning.
TEST_P(ListEditOptionsTest, ADeleteThroughTheStockServiceRunsInsideTheDelete)
{
    // An item goes with its receipts, in the delete's transaction.
    ListEditDescription d = items();
    bool inside = false;
    auto service = d.deleteThrough;
    d.deleteThrough = [&](db::Connection& c, const QString& key) {
        inside = &c == &conn() && c.inTransaction();
        return service(c, key);
    };
    exec("INSERT INTO CarInfoPD (CFPDNo, CFPDDesc) VALUES (?, ?)", {"P0", "Zero"});
    ListEditController& c = open(d, QStringLiteral("P1"));
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(c.remove()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(msgs.texts(), QStringList{"Delete \"P1\". Are You Sure? All associated inventory will also be deleted."});
    EXPECT_TRUE(inside);
    EXPECT_TRUE(inventory("InvItemNo").isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT CFPDNo FROM CarInfoPD ORDER BY CFPDNo")), (QStringList{"P0", "P2"}));
    EXPECT_EQ(c.currentKey(), QStringLiteral("P0"));   // the first row
    EXPECT_FALSE(conn().inTransaction());
}

// Each case shows two messages: the question, then an Error. The service's own check refuses
// supplier S1 because P1's receipts name it. The item case forces a failure after the service has
// done its work, and the receipts are still there after the rollback.
TEST_P(ListEditOptionsTest, AFailedDeleteThroughTheServiceLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        ListEditDescription (*describe)();
        const char* key;
        bool forceFailure;   // the service does its work, then answers a failure
        QString message;
    };
    const Case cases[] = {
        // The service's own reference check: a receipt names the supplier.
        {"supplier in use", suppliers, "S1", false, QStringLiteral("Delete Not Allowed. \"S1\" is referenced by \"P1\".")},
        {"item, service fails", items, "P1", true, QStringLiteral("The stock service refused.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ListEditDescription d = k.describe();
        auto service = d.deleteThrough;
        d.deleteThrough = [&](db::Connection& c, const QString& key) {
            const Result r = service(c, key);
            // Only a successful answer is turned into a failure; a real refusal passes through as
            // it is.
            return k.forceFailure && r.ok ? Result::failure(QStringLiteral("The stock service refused.")) : r;
        };
        const QString listSql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(d.keyColumn, d.table);
        const QStringList before = column(listSql);
        ListEditController& c = open(d, QString::fromLatin1(k.key));
        msgs.clear();
        msgs.answer(MsgAnswer::Yes);
        EXPECT_FALSE(c.remove());
        ASSERT_EQ(msgs.shown.size(), 2u) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(msgs.last(), k.message);
        EXPECT_EQ(msgs.shown[1].kind, MsgKind::Error);
        EXPECT_EQ(column(listSql), before);
        EXPECT_EQ(inventory("InvItemNo"), (QStringList{"P1", "P1"}));
        EXPECT_EQ(c.currentKey(), QString::fromLatin1(k.key));
        EXPECT_FALSE(conn().inTransaction());
    }
}

// The screen opens on ScreenKey1, O1, and moves to O3. onLeave hears Exit for the Exit command and
// CloseBox for both the close box and Escape. Only the Exit case's hook hands the current key back
// in ScreenKey1, and Cancel on the save question keeps the window open.
TEST_P(ListEditOptionsTest, ExitIsToldApartFromTheCloseBox)
{
    enum class Way { Exit, CloseBox, Escape };
    struct Case {
        const char* name;
        Way way;
        const char* rename;     // an unsaved new number; nullptr: no edit
        MsgAnswer answer;       // to "Save Your Changes?"
        const char* handedBack; // ScreenKey1 afterwards
        bool open;              // the window stays open
    };
    const Case cases[] = {
        {"exit", Way::Exit, nullptr, MsgAnswer::Yes, "O3", false},
        {"exit cancelled", Way::Exit, "O9", MsgAnswer::Cancel, "O3", true},
        {"close box", Way::CloseBox, nullptr, MsgAnswer::Yes, "O1", false},
        {"close box cancelled", Way::CloseBox, "O9", MsgAnswer::Cancel, "O1", true},
        {"escape", Way::Escape, nullptr, MsgAnswer::Yes, "O1", false},
        {"exit saving a new number", Way::Exit, "O9", MsgAnswer::Yes, "O9", false},   // last: it renames O3
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Reset for each case, since an Exit case writes the key into it.
        rec.ScreenKey1 = QStringLiteral("O1");
        QList<CloseWay> ways;
        ListEditDescription d = hv::maint::OriginsDescription();
        d.onLeave = [&ways](CloseWay way, const QString& key, SystemRecord& r) {
            ways << way;
            if (way == CloseWay::Exit)
                r.ScreenKey1 = key;
        };
        ListEditScreen& s = show(d);
        ASSERT_EQ(s.controller().currentKey(), QStringLiteral("O1"));
        ASSERT_TRUE(s.controller().moveTo(2));
        if (k.rename) {
            ASSERT_TRUE(s.controller().setValue(QStringLiteral("OrNo"), QString::fromLatin1(k.rename)));
        }
        msgs.clear();
        if (k.rename)
            msgs.answer(k.answer);
        switch (k.way) {
        case Way::Exit:
            s.exitCommand()->trigger();
            break;
        case Way::CloseBox:
            s.close();
            break;
        case Way::Escape:
            s.reject();
            break;
        }
        // The save question is shown only when there was an edit.
        EXPECT_EQ(msgs.shown.size(), k.rename ? 1u : 0u);
        EXPECT_EQ(ways, QList<CloseWay>{k.way == Way::Exit ? CloseWay::Exit : CloseWay::CloseBox});
        EXPECT_EQ(rec.ScreenKey1.str(), QString::fromLatin1(k.handedBack));
        EXPECT_EQ(s.isVisible(), k.open);
        if (k.open) {
            // The edits are dropped first so the close that follows asks nothing.
            s.controller().dropChanges();
            s.close();
        }
    }
    // Only the last case saved its rename, turning O3 into O9 for good, which is why it has to run
    // after the others.
    EXPECT_EQ(column(QStringLiteral("SELECT OrNo FROM Origins ORDER BY OrNo")), (QStringList{"O1", "O2", "O4", "O9"}));
}

// The maximized frame has a menu bar and a tool bar. The centred dialog has neither and sits
// within 2 pixels of the screen's centre. Both frames have Exit1 with Alt+X; without a menu it is
// added to the window's own actions so the shortcut still works.
TEST_P(ListEditOptionsTest, TheFrameTheAddHintAndTheListTitlesFollowTheDescription)
{
    struct Case {
        const char* name;
        ListEditDescription (*describe)();
        ScreenFrame frame;
    };
    const Case cases[] = {
        {"origins", hv::maint::OriginsDescription, ScreenFrame::Maximized},
        {"look-up list", lookUpTypes, ScreenFrame::Maximized},
        {"small dialog", lookUpTypes, ScreenFrame::CentredDialog},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ListEditDescription d = k.describe();
        d.frame = k.frame;
        const bool full = k.frame == ScreenFrame::Maximized;
        rec.ScreenKey1 = QStringLiteral("PLT");   // names a look-up list's row: not a position there
        ListEditScreen& s = show(d);
        EXPECT_EQ(s.windowTitle(), d.caption);
        EXPECT_EQ(s.findChild<QMenuBar*>() != nullptr, full);
        EXPECT_EQ(s.findChild<QToolBar*>() != nullptr, full);
        EXPECT_EQ(s.toolBar() != nullptr, full);
        EXPECT_EQ(bool(s.windowState() & Qt::WindowMaximized), full);
        if (!full) {
            const QPoint centre = s.frameGeometry().center();
            const QPoint screenCentre = s.screen()->availableGeometry().center();
            EXPECT_LE((centre - screenCentre).manhattanLength(), 2) << centre.x() << "," << centre.y();
        }
        // The commands are there in either frame, and Alt+X works without the menu too.
        auto* exit = s.findChild<QAction*>(QStringLiteral("Exit1"));
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
        EXPECT_EQ(s.actions().contains(exit), !full);
        ASSERT_TRUE(s.addCommand());
        ASSERT_TRUE(s.exitCommand());
        EXPECT_EQ(s.addCommand()->toolTip(), d.addHint);
        EXPECT_EQ(s.addCommand()->statusTip(), d.addHint);
        EXPECT_EQ(s.grid()->toolTip(), d.listHint);
        // The header is clickable only when title sorting is on, and the grid then sorts by the
        // key column.
        EXPECT_EQ(s.grid()->horizontalHeader()->sectionsClickable(), d.titleClickSorts);
        EXPECT_EQ(s.grid()->sortColumn(), d.titleClickSorts ? d.keyColumn : QString());
        // Origins are positioned by the screen key, and PLT is no origin, so they start on O1. The
        // look-up list ignores the key and starts on its first row, BOX.
        EXPECT_EQ(s.grid()->currentKey(), d.screenKeyPositions ? QStringLiteral("O1") : QStringLiteral("BOX"));
        s.close();
    }
}

HV_BOTH_BACKENDS(ListEditOptionsTest);

} // namespace
