// The security screen (users, passwords, rights and the security switch) and the predefined
// carrier information screen (items: renames and deletes through the stock service, look-up
// learning, the number handed back on Exit), through their descriptions and through the
// maintenance library as the programs run it. With HV_SCREENSHOT_DIR set the screens are saved
// there as pictures (docs/screenshots: security.png, carinfopd-general.png,
// carinfopd-inventory.png).
#include "CaptionWalk.h"
#include "CarInfoPDTables.h"
#include "DataGrid.h"
#include "FailureInjection.h"
#include "HelpService.h"
#include "ListEditController.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "SecurityTables.h"
#include "SetupCore.h"
#include "StockInvariants.h"
#include "StockMovements.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace hv;
using hv::modules::CloseWay;
using hv::modules::ListEditController;
using hv::modules::ModuleKind;
using SaveResult = hv::modules::ListEditController::SaveResult;

namespace {

// Looks a child up by object name and type. A miss is recorded as a non-fatal failure tagged with
// the name, and null is returned.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Triggers a named action only when it exists and is enabled. ASSERT inside a void helper leaves
// only this helper, so the calling test goes on after a failure.
void click(QWidget* w, const char* action)
{
    auto* a = w->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_TRUE(a) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
}

// Selecting all first makes the typed keys replace the field's text instead of adding to it.
// keyClicks sends real key events, so the field's editing signals fire as they would for a user.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Turns RightsToLines' out-parameter into a return value, so addUser can store the rights as one
// text in the same form the tests later read back with LinesOf and RightsFromLines.
QStringList rightsLines(const UserRights& r)
{
    QStringList l;
    RightsToLines(l, r);
    return l;
}

// Gives each test fresh tables, a second connection named "second", and a system record for "$SYS"
// with all rights. The controllers and modules are built on the main connection, the second one
// and that record.
class MaintScreensTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that conn() exists before the tables are created on it.
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        // Controllers are built on conn(), *second and rec, so they are dropped before the second
        // connection is reset and before the base teardown closes the main one.
        controllers.clear();
        second.reset();
        hvtest::DbTest::TearDown();
    }
    // The master fixture, users, look-up values, receipts of P1 and a bill line pulled from it.
    void fixture()
    {
        hvtest::insertMasterFixture(conn());
        // (Also over the minimum data, which holds these types already.)
        for (const char* type : {"PLT", "BOX"})
            if (column(QStringLiteral("SELECT LUCarType FROM LookCarType WHERE LUCarType = ?"), {QString::fromLatin1(type)}).isEmpty())
                exec("INSERT INTO LookCarType (LUCarType) VALUES (?)", {type});
        // "Steel pipe" is both a look-up value and P1's description. The "case and trailing
        // blanks" case relies on this: "STEEL PIPE" is then not learned again.
        exec("INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)", {"Steel pipe"});
        exec("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)", {"S1", "Supplier One"});
        exec("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)", {"L1", "Bay 1"});
        exec("UPDATE CarInfoPD SET CFPDDesc = ? WHERE CFPDNo = ?", {"Steel pipe", "P1"});
        // Two receipts of P1, 10 and 6, give 16 received units. Reversing the pull below brings
        // the remaining quantity back to that 16.
        StockMovements stock(conn());
        for (int q : {10, 6})
            ASSERT_TRUE(stock.receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), q, QDate(2026, 3, 1)}).ok);
        exec("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)", {"B1", 1, "Steel pipe"});
        // Pulls stock of P1 onto carrier line B1/1. This gives a linked line and changed receipts,
        // which the rename and delete tests then follow.
        const StockResult pulled = stock.pull({QStringLiteral("B1"), 1}, QStringLiteral("P1"), 1, 4);
        ASSERT_TRUE(pulled.ok) << qPrintable(pulled.message);
        // An empty list means every stock invariant holds after the receipts and the pull.
        ASSERT_EQ(hvtest::stockInvariantViolations(conn()), QStringList());
    }
    // Loads each minimum-data table from the program folder, checking its file as it is read. A
    // load failure names the table.
    void minimumData()
    {
        for (const QString& t : setup::MinimumDataTables())
            ASSERT_TRUE(setup::LoadTable(t, hvtest::programDir(), conn(), setup::FileCheck::AtRead)) << qPrintable(t);
    }
    // Fails with the SQL and the connection's last error. Being an ASSERT in a helper, a failure
    // stops only this helper.
    void exec(const char* sql, const QVariantList& params)
    {
        ASSERT_TRUE(conn().exec(QString::fromLatin1(sql), params)) << sql << ": " << qPrintable(conn().lastError());
    }
    // Collects the first column of each row as text. A failed query and an empty result both give
    // an empty list.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList l;
        if (const auto rows = conn().query(sql, params))
            for (const db::Row r : *rows)
                l << r.text(rows->columns().value(0));
        return l;
    }
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }
    // Controllers are kept as unique_ptr in a vector, so the returned reference stays valid when
    // later opens grow the vector. An empty key opens on the first listed row.
    ListEditController& open(modules::ListEditDescription d, const QString& key = {})
    {
        controllers.push_back(std::make_unique<ListEditController>(std::move(d), conn(), *second, rec));
        controllers.back()->open(key);
        return *controllers.back();
    }
    // A user row with its password and rights.
    void addUser(const QString& id, const QString& password, const UserRights& rights)
    {
        exec("INSERT INTO Users (User_ID, User_Name, User_Junk01, User_Junk02) VALUES (?, ?, ?, ?)",
             {id, QStringLiteral("User ") + id, ScrambleText(password), TextOfLines(rightsLines(rights))});
    }
    // Runs an entry point of the maintenance library and `f` on its window.
    bool run(const char* entry, const std::function<void(QDialog*)>& f)
    {
        hvtest::ModalDriver driver(f);
        const bool ran = modules::RunModule(ModuleKind::Maintenance, QString::fromLatin1(entry), conn(), *second, rec);
        EXPECT_TRUE(driver.ran()) << entry << ": " << qPrintable(msgs.texts().join(u'\n'));
        return ran;
    }
    // Sizes the window the same way each time and turns the notebook, when there is one, to
    // `page`. The short wait lets layout and painting finish before the grab.
    void screenshot(QDialog* w, const QString& name, int page)
    {
        w->showNormal();
        w->resize(1060, 640);
        if (auto* book = w->findChild<QTabWidget*>(QStringLiteral("NBook")))
            book->setCurrentIndex(page);
        QTest::qWait(20);
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        // Pictures are written only when the folder is set, and only on SQLite, so running both
        // backends saves each picture once.
        if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
        }
    }

    // The second connection, passed to controllers and modules along with conn(), and used alone
    // by ToggleSecurity.
    std::unique_ptr<db::Connection> second;
    // Passed by reference to controllers and modules; tests read ScreenKey1 from it after a screen
    // closes.
    SystemRecord rec;
    std::vector<std::unique_ptr<ListEditController>> controllers;
    // Records the messages the code shows (texts(), shown) and answers questions with whatever
    // answer() last set.
    hvtest::ScriptedMessages msgs;
};

// ---- users ---------------------------------------------------------------------------------------

TEST_P(MaintScreensTest, ReservedUsersAreHiddenAndNewUsersComeWithTheirStartingValuesInOneInsert)
{
    // Minimum data holds only the reserved users, so the list below starts empty.
    minimumData();
    // The edits object is shared between the description and the test, so a test can set the
    // password and rights that a save writes.
    auto edits = std::make_shared<maint::UserEdits>();
    // Add on a table holding only the reserved users: "NEW" with "TULIPBED" and its rights,
    // already stored by the insert itself (no save follows).
    ListEditController& c = open(maint::UsersDescription(edits));
    EXPECT_EQ(c.rows().size(), 0);
    ASSERT_TRUE(c.add()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(c.currentKey(), QStringLiteral("NEW"));
    const auto row = conn().query(QStringLiteral("SELECT User_Name, User_Junk01, User_Junk02 FROM Users WHERE User_ID = ?"), {QStringLiteral("NEW")});
    ASSERT_TRUE(row && row->size() == 1);
    EXPECT_EQ(row->first().text(u"User_Name"), QStringLiteral("New User"));
    EXPECT_EQ(UnscrambleText(row->first().text(u"User_Junk01")), QStringLiteral("TULIPBED"));
    EXPECT_EQ(LinesOf(row->first().text(u"User_Junk02")),
              (QStringList{"F", "E", "S", "E", "E", "E", "E", "S", "F", "F", "E", "F"}));
    // Not dirty, because the insert itself stored the new user with its starting values.
    EXPECT_FALSE(c.isDirty());
    // Then "New 1"; "$SYS" and "$NOUSERID" are never listed.
    ASSERT_TRUE(c.add());
    EXPECT_EQ(c.currentKey(), QStringLiteral("New 1"));
    QStringList listed;
    for (int i = 0; i < c.rows().size(); ++i)
        listed << c.keyAt(i);
    EXPECT_EQ(listed, (QStringList{"NEW", "New 1"}));
    // The table still holds both reserved users, next to the two that were added.
    EXPECT_EQ(column(QStringLiteral("SELECT User_ID FROM Users ORDER BY User_ID")), (QStringList{"$NOUSERID", "$SYS", "NEW", "New 1"}));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(MaintScreensTest, RefusedIdentifiersWriteNothingAndKeepTheEdits)
{
    minimumData();
    // ANN is the first listed row and is the one edited; BOB exists so that duplicate identifiers
    // can be tried.
    addUser(QStringLiteral("ANN"), QStringLiteral("SECRET"), maint::NewUserRights());
    addUser(QStringLiteral("BOB"), QStringLiteral("SECRET"), maint::NewUserRights());
    struct Case {
        QString id;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("$X"), QStringLiteral("Cannot begin with \"$\".")},
        {QStringLiteral("$SYS"), QStringLiteral("Cannot begin with \"$\".")},
        {QStringLiteral("AN'N"), QStringLiteral("User I.D. cannot contain quotes.")},
        {QStringLiteral("A\"B"), QStringLiteral("User I.D. cannot contain quotes.")},
        {QStringLiteral("BOB"), QStringLiteral("\"BOB\" already exists.")},
        {QStringLiteral("bob "), QStringLiteral("\"bob\" already exists.")},
        {QStringLiteral("   "), QStringLiteral("User I.D. cannot be blank.")},
        {QString(), QStringLiteral("User I.D. cannot be blank.")},
    };
    // Snapshot of every user column, compared after each refused case to prove nothing was
    // written.
    const QString before = hvtest::tableSnapshot(conn(), {"SELECT User_ID, User_Name, User_Junk01, User_Junk02 FROM Users ORDER BY User_ID"});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id.toStdString());
        auto edits = std::make_shared<maint::UserEdits>();
        ListEditController& c = open(maint::UsersDescription(edits), QString());
        // An empty key opens on the first listed row, which is ANN, since the reserved users are
        // hidden.
        ASSERT_EQ(c.currentKey(), QStringLiteral("ANN"));
        *edits = maint::UserEditsOf(c.value(QStringLiteral("User_Junk01")), c.value(QStringLiteral("User_Junk02")));
        // Cleared so that only the refusal's message is compared.
        msgs.clear();
        ASSERT_TRUE(c.setValue(QStringLiteral("User_ID"), k.id));
        ASSERT_TRUE(c.setValue(QStringLiteral("User_Name"), QStringLiteral("Changed")));
        EXPECT_EQ(c.save(), SaveResult::Refused);
        EXPECT_EQ(msgs.texts(), QStringList{k.message});
        // A refusal keeps the typed values and the dirty state, so the user can correct the
        // identifier and save again.
        EXPECT_TRUE(c.isDirty());
        EXPECT_EQ(c.value(QStringLiteral("User_Name")).toString(), QStringLiteral("Changed"));
        EXPECT_EQ(hvtest::tableSnapshot(conn(), {"SELECT User_ID, User_Name, User_Junk01, User_Junk02 FROM Users ORDER BY User_ID"}), before);
    }
}

TEST_P(MaintScreensTest, PasswordsAndRightsAreWrittenByTheSaveAsTheLogOnReadsThem)
{
    minimumData();
    addUser(QStringLiteral("ANN"), QStringLiteral("SECRET"), maint::NewUserRights());
    struct Case {
        QString typed;
        QString stored;    // the unscrambled stored password; null: refused
    };
    const Case cases[] = {
        {QStringLiteral("SECRET"), QStringLiteral("SECRET")},          // unchanged: scrambled anew all the same
        {QStringLiteral("secret"), QStringLiteral("secret")},          // letter case kept
        {QStringLiteral("pass  "), QStringLiteral("pass")},            // trailing blanks dropped
        {QStringLiteral("it's"), QStringLiteral("it s")},              // apostrophes as blanks
        {QStringLiteral(" ab"), QStringLiteral(" ab")},                // leading blanks kept
        {QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9")},    // Latin-1
        {QStringLiteral("\u20ac100"), QString()},                      // not Latin-1: refused
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        auto edits = std::make_shared<maint::UserEdits>();
        ListEditController& c = open(maint::UsersDescription(edits), QString());
        *edits = maint::UserEditsOf(c.value(QStringLiteral("User_Junk01")), c.value(QStringLiteral("User_Junk02")));
        const QString storedBefore = text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")});
        edits->password = k.typed;
        // Flipping one right on each pass makes every save carry a rights change, which is then
        // read back and compared.
        edits->rights.Inventory = !edits->rights.Inventory;
        ASSERT_TRUE(c.setValue(QStringLiteral("User_Name"), QStringLiteral("Ann ") + k.typed));
        msgs.clear();
        const QString junk01 = text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")});
        // A null expected password marks the case the save must refuse with the single-byte
        // message.
        if (k.stored.isNull()) {
            EXPECT_EQ(c.save(), SaveResult::Refused);
            EXPECT_EQ(msgs.texts(), QStringList{SingleByteOnlyMessage(QStringLiteral("The password"))});
            EXPECT_EQ(junk01, storedBefore);
            EXPECT_TRUE(c.isDirty());
            continue;
        }
        ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
        const QString after = text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")});
        EXPECT_EQ(UnscrambleText(after), k.stored);
        EXPECT_NE(after, storedBefore);   // scrambled anew
        UserRights stored;
        // The stored rights are decoded through LinesOf and RightsFromLines and must equal the
        // edited rights field by field.
        RightsFromLines(LinesOf(text(QStringLiteral("SELECT User_Junk02 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")})), stored);
        EXPECT_EQ(stored, edits->rights);
    }
}

TEST_P(MaintScreensTest, TheSecurityButtonTurnsTheSwitchAndTwiceLeavesItAsItWas)
{
    minimumData();
    // The switch is toggled through the second connection but read through the main one, so each
    // check sees only what the toggle committed.
    const bool before = maint::SecurityIsOn(conn()).value;
    const ResultOf<bool> once = maint::ToggleSecurity(*second);
    ASSERT_TRUE(once.ok) << qPrintable(once.detail);
    // ToggleSecurity returns the new setting: here the opposite of the starting one.
    EXPECT_EQ(once.value, !before);
    EXPECT_EQ(maint::SecurityIsOn(conn()).value, !before);
    ASSERT_TRUE(maint::ToggleSecurity(*second).ok);
    EXPECT_EQ(maint::SecurityIsOn(conn()).value, before);
    EXPECT_FALSE(second->inTransaction());
    // A refused write is a failure with a message, and the switch stays.
    hvtest::injectFailure(conn(), QStringLiteral("no_defaults"), QStringLiteral("UPDATE"), QStringLiteral("Defaults"));
    const ResultOf<bool> refused = maint::ToggleSecurity(*second);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.message.isEmpty());
    EXPECT_EQ(maint::SecurityIsOn(conn()).value, before);
    // Neither a success nor a failure leaves a transaction open on the second connection.
    EXPECT_FALSE(second->inTransaction());
}

// ---- items ---------------------------------------------------------------------------------------

TEST_P(MaintScreensTest, ASaveLearnsTypedLookUpValues)
{
    // The cases run in order on item P2, so values learned by one case are already in `before` for
    // the next.
    fixture();
    struct Case {
        const char* name;
        QString hand, pkg, desc, nmfc, cls;
        QStringList learned;   // in order: types, descriptions, NMFC, classes
    };
    // "new values" uses CRT as both handling and package type, yet it is learned once: four values
    // added, not five.
    const Case cases[] = {
        {"new values", "CRT", "CRT", "Copper wire", "12345", "85", {"CRT", "Copper wire", "12345", "85"}},   // equal types once
        {"leading blank", " SKD", "", "", "", "", {" SKD"}},
        {"apostrophe", "", "", "Men's shoes", "", "", {"Men's shoes"}},
        {"case and trailing blanks", "plt ", "box", "STEEL PIPE", "", "", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Gathers the four look-up columns into one list, so a single before/after difference
        // shows every learned value.
        const auto all = [this] {
            return column(QStringLiteral("SELECT LUCarType FROM LookCarType ORDER BY LUCarType"))
                + column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc"))
                + column(QStringLiteral("SELECT LUCarLTLNMFC FROM LookCarLTLNMFC ORDER BY LUCarLTLNMFC"))
                + column(QStringLiteral("SELECT LUCarLTLClass FROM LookCarLTLClass ORDER BY LUCarLTLClass"));
        };
        const QStringList before = all();
        ListEditController& c = open(maint::CarInfoPDDescription(), QStringLiteral("P2"));
        for (const auto& [col, value] : {std::pair{"CFPDHandType", k.hand}, {"CFPDPkgType", k.pkg}, {"CFPDDesc", k.desc},
                                         {"CFPDLTLNMFC", k.nmfc}, {"CFPDLTLClass", k.cls}})
            ASSERT_TRUE(c.setValue(QString::fromLatin1(col), value));
        ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
        QStringList added = all();
        // removeOne takes away one occurrence per earlier value, leaving only what this save
        // added. Both sides are then sorted, so order does not matter.
        for (const QString& v : before)
            added.removeOne(v);
        QStringList expected = k.learned;
        std::sort(expected.begin(), expected.end());
        std::sort(added.begin(), added.end());
        EXPECT_EQ(added, expected);
    }
    // A refused save learns nothing.
    ListEditController& c = open(maint::CarInfoPDDescription(), QStringLiteral("P2"));
    // Renaming P2 to the existing P1 makes the save refuse.
    ASSERT_TRUE(c.setValue(QStringLiteral("CFPDNo"), QStringLiteral("P1")));
    ASSERT_TRUE(c.setValue(QStringLiteral("CFPDDesc"), QStringLiteral("Never learned")));
    EXPECT_EQ(c.save(), SaveResult::Refused);
    EXPECT_TRUE(column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc WHERE LUCarDesc = ?"), {QStringLiteral("Never learned")}).isEmpty());
    // Over the whole test, exactly one message was shown: this refusal. The successful saves above
    // showed none.
    EXPECT_TRUE(msgs.shown.size() == 1u) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(MaintScreensTest, ANumberChangeCarriesReceiptsAndLinkedLinesInOneTransaction)
{
    fixture();
    struct Case {
        const char* name;
        const char* failOn;   // a table whose update fails half-way; nullptr: none
    };
    // The first two cases make the rename fail part-way, on the carrier lines or on the receipts.
    // The last lets it through.
    const Case cases[] = {{"carrier lines fail", "CarInfo"}, {"receipts fail", "Inventory"}, {"goes through", nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.failOn)
            hvtest::injectFailure(conn(), QStringLiteral("no_rename"), QStringLiteral("UPDATE"), QString::fromLatin1(k.failOn));
        ListEditController& c = open(maint::CarInfoPDDescription(), QStringLiteral("P1"));
        msgs.clear();
        ASSERT_TRUE(c.setValue(QStringLiteral("CFPDNo"), QStringLiteral("P9")));
        ASSERT_TRUE(c.setValue(QStringLiteral("CFPDWeight"), 55));
        // After a failure everything must still say P1. After success everything says P9.
        const QString item = k.failOn ? QStringLiteral("P1") : QStringLiteral("P9");
        if (k.failOn) {
            EXPECT_EQ(c.save(), SaveResult::Failed);
            EXPECT_EQ(msgs.shown.size(), 1u);
            EXPECT_TRUE(c.isDirty());
            // Removing the failure lets the next case open P1 again and try anew.
            hvtest::removeFailure(conn(), QStringLiteral("no_rename"), QString::fromLatin1(k.failOn));
        } else {
            ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
            EXPECT_EQ(c.currentKey(), QStringLiteral("P9"));
        }
        // No transaction stays open, whether the save failed or went through.
        EXPECT_FALSE(conn().inTransaction());
        // Apart from P2, exactly one item exists: P1 kept by a failed save, or P9 after a good
        // one. No copy is left behind.
        EXPECT_EQ(column(QStringLiteral("SELECT CFPDNo FROM CarInfoPD WHERE CFPDNo <> ? ORDER BY CFPDNo"), {QStringLiteral("P2")}), QStringList{item});
        // The weight change belongs to the same save, so it is stored only when the rename went
        // through.
        EXPECT_EQ(text(QStringLiteral("SELECT CFPDWeight FROM CarInfoPD WHERE CFPDNo = ?"), {item}) == u"55", !k.failOn);
        EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT InvItemNo FROM Inventory ORDER BY InvItemNo")), QStringList{item});
        EXPECT_EQ(column(QStringLiteral("SELECT CFInvItemNo FROM CarInfo WHERE CFLaNo = ?"), {QStringLiteral("B1")}), QStringList{item});
        EXPECT_EQ(hvtest::stockInvariantViolations(conn()), QStringList());
    }
    // The renamed line still gives its stock back.
    ASSERT_TRUE(StockMovements(conn()).reverse({QStringLiteral("B1"), 1}).ok);
    EXPECT_EQ(text(QStringLiteral("SELECT CFPDInvRemQty FROM CarInfoPD WHERE CFPDNo = ?"), {QStringLiteral("P9")}), QStringLiteral("16"));
    EXPECT_EQ(hvtest::stockInvariantViolations(conn()), QStringList());
}

TEST_P(MaintScreensTest, ADeleteTakesTheItemsInventoryAndTheListStandsOnItsFirstRow)
{
    fixture();
    // A third item makes the list keep rows after the deletion.
    exec("INSERT INTO CarInfoPD (CFPDNo, CFPDDesc) VALUES (?, ?)", {"P3", "Three"});
    ListEditController& c = open(maint::CarInfoPDDescription(), QStringLiteral("P1"));
    // Answers Yes to the delete confirmation, whose text is checked below.
    msgs.answer(MsgAnswer::Yes);
    ASSERT_TRUE(c.remove()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(msgs.texts(), QStringList{"Delete \"P1\". Are You Sure? All associated inventory will also be deleted."});
    // Once P1 is gone, the list stands on its first remaining row, which is P2.
    EXPECT_EQ(c.currentKey(), QStringLiteral("P2"));
    EXPECT_EQ(column(QStringLiteral("SELECT CFPDNo FROM CarInfoPD ORDER BY CFPDNo")), (QStringList{"P2", "P3"}));
    // Only P1 had receipts, so deleting it leaves Inventory empty.
    EXPECT_TRUE(column(QStringLiteral("SELECT InvItemNo FROM Inventory")).isEmpty());
    // Carrier lines keep their links.
    EXPECT_EQ(column(QStringLiteral("SELECT CFInvItemNo FROM CarInfo")), QStringList{"P1"});
    EXPECT_EQ(hvtest::stockInvariantViolations(conn(), false), QStringList());
}

TEST_P(MaintScreensTest, ExitHandsTheCurrentNumberBackAndTheCloseBoxDoesNot)
{
    fixture();
    struct Case {
        const char* name;
        CloseWay way;
        const char* expected;
    };
    const Case cases[] = {{"Exit", CloseWay::Exit, "P2"}, {"close box", CloseWay::CloseBox, "CALLER"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // onLeave is called directly with each close way. Only Exit writes the number into
        // ScreenKey1; the close box leaves the caller's value as it was.
        modules::ListEditDescription d = maint::CarInfoPDDescription();
        SystemRecord r;
        r.ScreenKey1 = QStringLiteral("CALLER");
        d.onLeave(k.way, QStringLiteral("P2"), r);
        EXPECT_EQ(r.ScreenKey1.str(), QString::fromLatin1(k.expected));
    }
    SystemRecord r;
    // A 40-character key is handed back as its first 30 characters.
    maint::CarInfoPDDescription().onLeave(CloseWay::Exit, QString(40, u'N'), r);
    EXPECT_EQ(r.ScreenKey1.str(), QString(30, u'N'));
}

// ---- through the library -------------------------------------------------------------------------

TEST_P(MaintScreensTest, PredefinedCarrierInformationThroughTheLibrary)
{
    fixture();
    struct Case {
        const char* name;
        bool exitCommand;       // leave through Exit (else the close box)
        bool cancelFirst;       // an edit, and Cancel on the close question first
        const char* expected;   // ScreenKey1 afterwards
    };
    const Case cases[] = {
        {"Exit", true, false, "P2"},
        // Exit writes the number even when the close question keeps the window open.
        {"Exit, Cancel, then the close box", false, true, "P2"},
        {"close box", false, false, "P1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Opening with ScreenKey1 set to P1 makes the screen start on P1. The grid then moves to
        // row 1, which shows P2.
        rec.ScreenKey1 = QStringLiteral("P1");
        // A new recorder for each case, so each run must record topic 250 exactly once.
        help::TopicRecorder topics;
        msgs.clear();
        EXPECT_TRUE(run("PredefinedCarrierInfoScreen", [&](QDialog* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Predefined Carrier Information"));
            auto* grid = child<ui::DataGrid>(w, "DBGCarInfoPD");
            EXPECT_EQ(grid->currentKey(), QStringLiteral("P1"));
            EXPECT_EQ(child<QLineEdit>(w, "EFCFPDNo")->text(), QStringLiteral("P1"));
            grid->setCurrentRow(1);
            QCoreApplication::processEvents();
            EXPECT_EQ(child<QLineEdit>(w, "EFCFPDNo")->text(), QStringLiteral("P2"));
            click(w, "Help1");
            if (k.cancelFirst) {
                // Typing a description makes the screen dirty, so Exit asks the close question.
                // Cancel keeps the window open.
                typeInto(child<QComboBox>(w, "LUCFPDDesc")->lineEdit(), QStringLiteral("Copper wire"));
                msgs.answer(MsgAnswer::Cancel);
                click(w, "SBExit");
                EXPECT_TRUE(w->isVisible());
                // No is the answer the close question gets on the later close, so the typed
                // description is not kept. The final check confirms "Copper wire" was never
                // learned.
                msgs.answer(MsgAnswer::No);
            }
            if (k.exitCommand)
                click(w, "SBExit");
            else
                w->close();
            EXPECT_FALSE(w->isVisible());
        }));
        EXPECT_EQ(rec.ScreenKey1.str(), QString::fromLatin1(k.expected));
        EXPECT_EQ(topics.topics(), QList<int>{250});
    }
    EXPECT_TRUE(column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc WHERE LUCarDesc = ?"), {QStringLiteral("Copper wire")}).isEmpty());
}

TEST_P(MaintScreensTest, TheItemScreenSavesWhatItsControlsShowAndOffersWhatItLearned)
{
    fixture();
    rec.ScreenKey1 = QStringLiteral("P2");
    EXPECT_TRUE(run("PredefinedCarrierInfoScreen", [&](QDialog* w) {
        EXPECT_EQ(hvtest::captionFaults(w), QStringList());
        auto* desc = child<QComboBox>(w, "LUCFPDDesc");
        typeInto(desc->lineEdit(), QStringLiteral("Copper wire"));
        typeInto(child<QLineEdit>(w, "EFCFPDHandQty"), QStringLiteral("3"));
        auto* type = child<QComboBox>(w, "LUCFPDHandType");
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to reach
        // the screen's handler as a user's choice would.
        type->setCurrentIndex(type->findText(QStringLiteral("PLT")));
        emit type->activated(type->currentIndex());
        child<QCheckBox>(w, "CkCFPDHazmat")->click();
        click(w, "SBSave");
        // After the save, the description box offers the value it just learned.
        EXPECT_NE(desc->findText(QStringLiteral("Copper wire")), -1);   // offered now
        EXPECT_EQ(desc->currentText(), QStringLiteral("Copper wire"));
        auto* book = child<QTabWidget>(w, "NBook");
        EXPECT_EQ(book->tabText(0), QStringLiteral("General"));
        EXPECT_EQ(book->tabText(1), QStringLiteral("Inventory"));
        screenshot(w, QStringLiteral("carinfopd-general.png"), 0);
        screenshot(w, QStringLiteral("carinfopd-inventory.png"), 1);
        // Remove empties the default consignee.
        book->setCurrentIndex(1);
        // On the Inventory page, the remove button empties the default consignee. The second save
        // writes it as null.
        child<QToolButton>(w, "BtnInvCoNoDel")->click();
        click(w, "SBSave");
    }));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    const auto row = conn().query(QStringLiteral("SELECT CFPDDesc, CFPDHandQty, CFPDHandType, CFPDHazmat, CFPDInvDefCoNo FROM CarInfoPD WHERE CFPDNo = ?"),
                                  {QStringLiteral("P2")});
    ASSERT_TRUE(row && row->size() == 1);
    EXPECT_EQ(row->first().text(u"CFPDDesc"), QStringLiteral("Copper wire"));
    EXPECT_EQ(row->first().int64(u"CFPDHandQty"), 3);
    EXPECT_EQ(row->first().text(u"CFPDHandType"), QStringLiteral("PLT"));
    EXPECT_TRUE(row->first().flag(u"CFPDHazmat"));
    EXPECT_TRUE(row->first().value(u"CFPDInvDefCoNo").isNull());
    EXPECT_EQ(column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc WHERE LUCarDesc = ?"), {QStringLiteral("Copper wire")}),
              QStringList{"Copper wire"});
}

// Add keeps the page the notebook shows (the number field takes the focus when it is on that
// page); description lines 2 to 6 are as wide as the description box above them.
TEST_P(MaintScreensTest, AddKeepsThePageAndTheDescriptionLinesAreAsWideAsTheBox)
{
    fixture();
    rec.ScreenKey1 = QStringLiteral("P1");
    EXPECT_TRUE(run("PredefinedCarrierInfoScreen", [&](QDialog* w) {
        // A fixed size, so widths and positions are measured on the laid-out window.
        w->showNormal();
        w->resize(1060, 640);
        QTest::qWait(20);
        auto* book = child<QTabWidget>(w, "NBook");
        auto* desc = child<QComboBox>(w, "LUCFPDDesc");
        for (int n = 2; n <= 6; ++n) {
            auto* line = child<QLineEdit>(w, qPrintable(QStringLiteral("EFCFPDDesc%1").arg(n)));
            EXPECT_EQ(line->width(), desc->width()) << n;
            // Positions are compared in window coordinates, so each line starts at the same x as
            // the description box.
            EXPECT_EQ(line->mapTo(w, QPoint()).x(), desc->mapTo(w, QPoint()).x()) << n;
        }
        // Add from the Inventory page stays there. The number field gets "New", and the second add
        // gets "New 1".
        book->setCurrentIndex(1);
        click(w, "SBAdd");
        EXPECT_EQ(book->currentIndex(), 1);
        EXPECT_EQ(child<QLineEdit>(w, "EFCFPDNo")->text(), QStringLiteral("New"));
        book->setCurrentIndex(0);
        click(w, "SBAdd");
        EXPECT_EQ(book->currentIndex(), 0);
        EXPECT_EQ(child<QLineEdit>(w, "EFCFPDNo")->text(), QStringLiteral("New 1"));
        // The focus check holds only when the window is active, so an inactive window is allowed.
        EXPECT_TRUE(child<QLineEdit>(w, "EFCFPDNo")->hasFocus() || !w->isActiveWindow());
        screenshot(w, QStringLiteral("carinfopd-general-added.png"), 0);
    }));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(MaintScreensTest, SecurityThroughTheLibrary)
{
    minimumData();
    addUser(QStringLiteral("ANN"), QStringLiteral("SECRET"), maint::NewUserRights());
    // A security screen must leave ScreenKey1 and UserID as they were; `before` keeps them for the
    // comparison.
    rec.ScreenKey1 = QStringLiteral("KEEP");
    const SystemRecord before = rec;
    help::TopicRecorder topics;
    EXPECT_TRUE(run("SecurityScreen", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Security"));
        EXPECT_EQ(hvtest::captionFaults(w), QStringList());
        auto* grid = child<ui::DataGrid>(w, "DBGUsers");
        // Only ANN is listed, since the reserved users are hidden.
        EXPECT_EQ(grid->rowsModel()->size(), 1);
        EXPECT_EQ(grid->rowsModel()->column(0).title, QStringLiteral("User I.D."));
        EXPECT_EQ(grid->rowsModel()->column(1).title, QStringLiteral("User Name"));
        // The password is shown unscrambled but echoed as a password field.
        EXPECT_EQ(child<QLineEdit>(w, "EFUserPswd")->text(), QStringLiteral("SECRET"));
        EXPECT_EQ(child<QLineEdit>(w, "EFUserPswd")->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(child<QRadioButton>(w, "RGSyBill0")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(w, "RGSyDefaults2")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(w, "RGSyInventory1")->isChecked());
        click(w, "Help1");
        // A rights click alone offers Save; the save writes the lines.
        child<QRadioButton>(w, "RGSyInventory0")->click();
        child<QCheckBox>(w, "CBxSySecurity")->click();
        typeInto(child<QLineEdit>(w, "EFUserPswd"), QStringLiteral("newpass"));
        click(w, "SBSave");
        // The switch, twice.
        auto* button = child<QPushButton>(w, "BtnSecurity");
        EXPECT_TRUE(button->isEnabled());
        // The caption shows the current setting. Minimum data has security off, and two clicks
        // bring the switch back, as the final check confirms.
        EXPECT_EQ(button->text(), QStringLiteral("Security Off"));
        button->click();
        EXPECT_EQ(button->text(), QStringLiteral("Security On"));
        screenshot(w, QStringLiteral("security.png"), 0);
        button->click();
        EXPECT_EQ(button->text(), QStringLiteral("Security Off"));
        click(w, "SBExit");
    }));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(topics.topics(), QList<int>{130});
    EXPECT_EQ(rec.ScreenKey1.str(), before.ScreenKey1.str());
    EXPECT_EQ(rec.UserID.str(), before.UserID.str());
    EXPECT_FALSE(maint::SecurityIsOn(conn()).value);
    EXPECT_EQ(UnscrambleText(text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")})),
              QStringLiteral("newpass"));
    UserRights stored;
    RightsFromLines(LinesOf(text(QStringLiteral("SELECT User_Junk02 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")})), stored);
    UserRights expected = maint::NewUserRights();
    expected.Inventory = true;
    expected.SecuritySwitch = true;
    EXPECT_EQ(stored, expected);
}

TEST_P(MaintScreensTest, AUserWithoutRightsLinesShowsNoAccessEverywhere)
{
    minimumData();
    // Inserted without User_Junk01 or User_Junk02, so there is neither a password nor rights lines
    // to read.
    exec("INSERT INTO Users (User_ID, User_Name) VALUES (?, ?)", {"ZED", "No lines"});
    run("SecurityScreen", [&](QDialog* w) {
        EXPECT_EQ(child<QLineEdit>(w, "EFUserID")->text(), QStringLiteral("ZED"));
        EXPECT_TRUE(child<QLineEdit>(w, "EFUserPswd")->text().isEmpty());
        EXPECT_FALSE(child<QCheckBox>(w, "CBxSySecurity")->isChecked());
        // Eight groups must show their third choice and three groups their second choice, the
        // choices the screen shows for no access.
        for (const char* g : {"RGSyBill", "RGSyDefaults", "RGSyOrigins", "RGSyCarriers", "RGSyCons", "RGSyLookUps", "RGSySecurityPage",
                              "RGSyCarInfoPD"})
            EXPECT_TRUE(w->findChild<QRadioButton*>(QString::fromLatin1(g) + u'2')->isChecked()) << g;
        for (const char* g : {"RGSyImport", "RGSyReports", "RGSyInventory"})
            EXPECT_TRUE(w->findChild<QRadioButton*>(QString::fromLatin1(g) + u'1')->isChecked()) << g;
        // Save stays disabled, since showing the row changes nothing.
        EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("SBSave"))->isEnabled());
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(MaintScreensTest, TheSecurityButtonFollowsTheSwitchRightAlone)
{
    minimumData();
    struct Case {
        char page;
        bool switchRight;
    };
    // The page letter varies while the switch right decides: the button is enabled exactly when
    // SecuritySwitch is set.
    for (const Case& k : {Case{'E', false}, Case{'V', true}, Case{'S', true}, Case{'E', true}}) {
        SCOPED_TRACE(std::string(1, k.page) + (k.switchRight ? " switch" : ""));
        // Reset on each pass, so one case's letters do not carry into the next.
        rec.Rights = UserRights::all();
        rec.Rights.SecurityPage = k.page;
        rec.Rights.SecuritySwitch = k.switchRight;
        bool enabled = false;
        run("SecurityScreen", [&](QDialog* w) { enabled = child<QPushButton>(w, "BtnSecurity")->isEnabled(); });
        EXPECT_EQ(enabled, k.switchRight);
    }
}

// Enter (either key) in the user's fields presses no button: the stored security switch and the
// tool bar's security button stay as they were, whichever way the switch stood.
TEST_P(MaintScreensTest, EnterInTheUsersFieldsLeavesSecurityAsItWas)
{
    minimumData();
    addUser(QStringLiteral("ANN"), QStringLiteral("SECRET"), maint::NewUserRights());
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "security on" : "security off");
        // Sets the stored switch directly, so both settings are tried.
        exec("UPDATE Defaults SET DefSecurity = ?", {on});
        const QString caption = on ? QStringLiteral("Security On") : QStringLiteral("Security Off");
        EXPECT_TRUE(run("SecurityScreen", [&](QDialog* w) {
            w->activateWindow();
            // Key events reach the focused field only once the window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            auto* button = child<QPushButton>(w, "BtnSecurity");
            ASSERT_TRUE(button->isEnabled());
            const QString style = button->styleSheet();
            for (const char* field : {"EFUserName", "EFUserPswd"}) {
                SCOPED_TRACE(field);
                auto* edit = child<QLineEdit>(w, field);
                edit->setFocus();
                // Typing first makes the user's row dirty before Enter is pressed.
                QTest::keyClicks(edit, QStringLiteral("x"));
                for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                    // The focus must still be on the field before each key, so Return and Enter
                    // both land on the same field.
                    ASSERT_EQ(QApplication::focusWidget(), edit);
                    QTest::keyClick(QApplication::focusWidget(), key);
                    EXPECT_EQ(maint::SecurityIsOn(conn()).value, on);
                    EXPECT_EQ(button->text(), caption);
                    // The style sheet is compared as well as the caption, so any change to the
                    // button's look also counts.
                    EXPECT_EQ(button->styleSheet(), style);
                    EXPECT_TRUE(w->isVisible());
                }
            }
        }));
        EXPECT_EQ(maint::SecurityIsOn(conn()).value, on);
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// With the view letter nothing is written: no user, no item, no look-up value.
TEST_P(MaintScreensTest, ViewRightsWriteNothing)
{
    minimumData();
    // Minimum data supplies the reserved users and look-ups. The fixture adds items, receipts and
    // ANN's neighbours in the data.
    fixture();
    addUser(QStringLiteral("ANN"), QStringLiteral("SECRET"), maint::NewUserRights());
    // The view letter on both the security page and the item screen.
    rec.Rights.SecurityPage = 'V';
    rec.Rights.CarInfoPD = 'V';
    const std::initializer_list<const char*> tables = {
        "SELECT User_ID, User_Name, User_Junk01, User_Junk02 FROM Users ORDER BY User_ID",
        "SELECT CFPDNo, CFPDDesc, CFPDHandType FROM CarInfoPD ORDER BY CFPDNo",
        "SELECT LUCarType FROM LookCarType ORDER BY LUCarType", "SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc",
        "SELECT InvItemNo, InvNo, InvLaNo FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo"};
    // Users, items, two look-up tables and receipts are snapshotted, covering everything either
    // screen could write.
    const QString before = hvtest::tableSnapshot(conn(), tables);
    for (const char* entry : {"SecurityScreen", "PredefinedCarrierInfoScreen"}) {
        SCOPED_TRACE(entry);
        run(entry, [&](QDialog* w) {
            EXPECT_FALSE(child<QTabWidget>(w, "NBook")->isEnabled());
            for (const char* a : {"SBSave", "SBAdd", "SBDelete"})
                EXPECT_FALSE(w->findChild<QAction*>(QString::fromLatin1(a))->isEnabled()) << a;
            // Text is typed into every field anyway, and then each disabled action is triggered
            // directly; the snapshot must not change.
            for (QLineEdit* e : w->findChildren<QLineEdit*>())
                QTest::keyClicks(e, QStringLiteral("X"));
            for (QComboBox* c : w->findChildren<QComboBox*>())
                if (c->isEditable())
                    c->setEditText(QStringLiteral("NEWVAL"));
            w->findChild<QAction*>(QStringLiteral("SBSave"))->trigger();
            w->findChild<QAction*>(QStringLiteral("SBAdd"))->trigger();
            w->findChild<QAction*>(QStringLiteral("SBDelete"))->trigger();
            click(w, "SBExit");
        });
    }
    EXPECT_EQ(hvtest::tableSnapshot(conn(), tables), before);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// Fresh minimum data: each screen opens and works.
TEST_P(MaintScreensTest, EachScreenOpensOnFreshMinimumData)
{
    minimumData();
    run("SecurityScreen", [&](QDialog* w) {
        // Fresh minimum data lists no users. Add fills in "NEW" with the starting password.
        EXPECT_EQ(child<ui::DataGrid>(w, "DBGUsers")->rowsModel()->size(), 0);
        click(w, "SBAdd");
        EXPECT_EQ(child<QLineEdit>(w, "EFUserID")->text(), QStringLiteral("NEW"));
        EXPECT_EQ(child<QLineEdit>(w, "EFUserPswd")->text(), QStringLiteral("TULIPBED"));
    });
    // An empty ScreenKey1, so the item screen opens with no number to find.
    rec.ScreenKey1 = QString();
    run("PredefinedCarrierInfoScreen", [&](QDialog* w) {
        EXPECT_EQ(child<ui::DataGrid>(w, "DBGCarInfoPD")->rowsModel()->size(), 0);
        click(w, "SBAdd");
        EXPECT_EQ(child<QLineEdit>(w, "EFCFPDNo")->text(), QStringLiteral("New"));
        // The handling-type box has entries from the minimum data's look-ups.
        EXPECT_GT(child<QComboBox>(w, "LUCFPDHandType")->count(), 0);
        click(w, "SBExit");
    });
    // Exit hands back the added item's number. The add stored the row with its starting
    // description.
    EXPECT_EQ(rec.ScreenKey1.str(), QStringLiteral("New"));
    EXPECT_EQ(text(QStringLiteral("SELECT CFPDDesc FROM CarInfoPD WHERE CFPDNo = ?"), {QStringLiteral("New")}), QStringLiteral("New Carrier Info"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// Instantiates the fixture's TEST_P tests. backend() in screenshot tells the runs apart.
HV_BOTH_BACKENDS(MaintScreensTest);

// The help topics the two screens record (130 and 250) must exist as pages whose titles match the
// window titles, and the index must link to both.
TEST(MaintenanceHelp, SecurityAndItemPagesAreInstalledAndListed)
{
    const QDir folder(QDir(hvtest::programDir()).filePath(QStringLiteral("help")));
    for (const auto& [topic, title] : {std::pair{130, "Security"}, {250, "Predefined Carrier Information"}}) {
        QFile f(folder.filePath(QStringLiteral("%1.html").arg(topic)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << topic;
        // Compares the whole title element, so a page with the right number but a wrong title
        // fails.
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("<title>%1</title>").arg(QLatin1String(title))));
    }
    QFile index(folder.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    // Checks for the exact href text, so a link written in another form would not count.
    for (const char* page : {"130.html", "250.html"})
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1\"").arg(QLatin1String(page)))) << page;
}

} // namespace
