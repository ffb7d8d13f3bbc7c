/*
 * Tests CheckLogon against a Users table on each backend, and tests EffectOfRights, which turns a
 * UserRights record into sets of control names to hide and to disable. The fixture creates the
 * Users columns that the logon reads. It stores each password through ScrambleText and the clerk's
 * rights as the lines RightsToLines gives. The logon table then covers blank input, unknown users,
 * wrong passwords, letter case, blanks and apostrophes. The rights test starts from all rights and
 * from none, then changes one letter at a time to see which controls each letter governs.
 */
#include "DbTest.h"
#include "LogonCheck.h"
#include "RightsMap.h"
#include "TextRoutines.h"
#include "UserLines.h"

using namespace hv;
using namespace hv::mainprog;

namespace {

// Each test gets a fresh Users table with five users, built before the test body runs.
class LogonTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // The dialect supplies the text column SQL for the current backend, so one CREATE TABLE
        // statement serves both.
        const auto& d = conn().dialect();
        ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE Users (") + d.textColumnSql(u"User_ID", 10)
                                + QStringLiteral(" NOT NULL PRIMARY KEY, ") + d.textColumnSql(u"User_Junk01", 61)
                                + QStringLiteral(", User_Junk02 TEXT, User_Junk03 TEXT)")));
        // Only Bill and Reports are set on the clerk; the test later expects Inventory to read
        // back false.
        UserRights r;
        r.Bill = 'V';
        r.Reports = true;
        QStringList lines;
        RightsToLines(lines, r);
        addUser(QStringLiteral("CLERK"), QStringLiteral("SECRET"), TextOfLines(lines));
        // Identifier and password are stored in lower case, to show that the stored identifier is
        // returned as stored while the typed case is ignored.
        addUser(QStringLiteral("lower"), QStringLiteral("pass"), {});
        addUser(QStringLiteral("O NEIL"), QStringLiteral("IT S ME"), {});
        addUser(QStringLiteral("QUOTED"), QStringLiteral("A'B"), {});   // stored with an apostrophe
        // An empty password goes in as a null column; the table expects every password to be
        // refused for this user.
        addUser(QStringLiteral("NOPW"), QString(), {});
    }
    // Scrambles a non-empty password before storing it, as CheckLogon compares against scrambled
    // text. The rights text goes into User_Junk02.
    void addUser(const QString& id, const QString& pw, const QString& rights)
    {
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk01, User_Junk02) VALUES (?, ?, ?)"),
                                {id, pw.isEmpty() ? QString() : ScrambleText(pw), rights}));
    }
};

TEST_P(LogonTest, Table)
{
    // An empty message means the logon should succeed; storedId is the identifier that CheckLogon
    // should then report.
    struct Case { const char* id; const char* pw; const char* message; const char* storedId; };
    const Case cases[] = {
        {"", "X", "Please enter User I.D.", ""},
        {"   ", "X", "Please enter User I.D.", ""},
        {"CLERK", "", "Please enter password", ""},
        {"CLERK", "   ", "Please enter password", ""},
        {"NOBODY", "X", "User I.D. not found", ""},
        {"CLERK", "WRONG", "Invalid Password", ""},
        {"CLERK  ", "SECRET  ", "", "CLERK"},          // trailing blanks ignored
        {" CLERK", "SECRET", "User I.D. not found", ""}, // leading blanks kept
        {"clerk", "secret", "", "CLERK"},                // stored identifier returned; case ignored
        {"LOWER", "PASS", "", "lower"},                  // stored password in lower case
        // An apostrophe is read as a blank, in the identifier and in the password alike.
        {"O'NEIL", "IT'S ME", "", "O NEIL"},
        {"O'NEIL", "IT S ME", "", "O NEIL"},
        {"O NEIL", "IT'S ME  ", "", "O NEIL"},
        {"O'NEIL", "ITS ME", "Invalid Password", ""},
        {"QUOTED", "A B", "Invalid Password", ""},       // the stored apostrophe is compared as it is
        {"QUOTED", "A'B", "Invalid Password", ""},
        {"NOPW", "X", "Invalid Password", ""},
    };
    for (const Case& c : cases) {
        const LogonOutcome o = CheckLogon(conn(), QString::fromLatin1(c.id), QString::fromLatin1(c.pw));
        // Success is expected exactly when the expected message is empty.
        EXPECT_EQ(o.ok, *c.message == 0) << c.id << "/" << c.pw;
        EXPECT_EQ(o.message, QString::fromLatin1(c.message)) << c.id << "/" << c.pw;
        if (o.ok) {
            EXPECT_EQ(o.userId, QString::fromLatin1(c.storedId));
        }
    }
    // The clerk's rights must come back from the stored lines: 'V' for bills, reports on,
    // inventory off.
    const LogonOutcome clerk = CheckLogon(conn(), QStringLiteral("CLERK"), QStringLiteral("SECRET"));
    EXPECT_EQ(clerk.rights.Bill, 'V');
    EXPECT_TRUE(clerk.rights.Reports);
    EXPECT_FALSE(clerk.rights.Inventory);
}

HV_BOTH_BACKENDS(LogonTest);

// Pure mapping checks, with no database involved.
TEST(RightsMap, TableOverLettersAndFlags)
{
    // With every right granted, nothing is hidden or disabled.
    const RightsEffect all = EffectOfRights(UserRights::all());
    EXPECT_TRUE(all.hidden.isEmpty());
    EXPECT_TRUE(all.disabled.isEmpty());

    // With no rights, the bill notebook, the bill commands and the recent bills are disabled, and
    // the other menu and tool-bar entries are hidden.
    const RightsEffect none = EffectOfRights(UserRights());
    EXPECT_TRUE(none.disabled.contains(QStringLiteral("NBBill")));
    for (const char* c : {"BtnBillAdd", "BtnLadLUSelect", "LastBOLs01", "LastBOLs10"})
        EXPECT_TRUE(none.disabled.contains(QString::fromLatin1(c))) << c;
    for (const char* c : {"Import1", "SBImport", "Reports1", "SBReports", "Inventory1", "SBInventory", "SBPrintPickList",
                          "SBOrigins", "SBCarriers", "SBCons", "SBCarInfoPD", "PredefinedCarrierInformation1", "SBDefaults",
                          "Defaults1", "Security1", "LookUpMaintenance1"})
        EXPECT_TRUE(none.hidden.contains(QString::fromLatin1(c))) << c;
    // The menu items for origins, carriers and consignees and the update check stay visible even
    // with no rights.
    for (const char* c : {"Origins1", "Carriers1", "Consignees1", "CheckForUpdates1"})
        EXPECT_FALSE(none.hidden.contains(QString::fromLatin1(c))) << c;

    // A view-only bill right leaves the notebook usable but disables its editing controls, except
    // the ones ControlsKeptByViewRight lists.
    UserRights view = UserRights::all();
    view.Bill = 'V';
    const RightsEffect v = EffectOfRights(view);
    EXPECT_FALSE(v.disabled.contains(QStringLiteral("NBBill")));
    for (const char* c : {"BtnBillAdd", "BtnLadLUDel", "EFLaDate", "SBCFNew", "SBBOLPortrait", "MmoLaTrackNotes"})
        EXPECT_TRUE(v.disabled.contains(QString::fromLatin1(c))) << c;
    for (const QString& kept : ControlsKeptByViewRight())
        EXPECT_FALSE(v.disabled.contains(kept)) << qPrintable(kept);

    // Without access to bills ('S') the notebook is disabled and so is every command that
    // creates, copies, opens, deletes or moves bills, and the recent bills: the list never lets a
    // user without access do what the view right forbids. Nothing is hidden.
    UserRights noBills = UserRights::all();
    noBills.Bill = 'S';
    const RightsEffect s = EffectOfRights(noBills);
    EXPECT_TRUE(s.hidden.isEmpty());
    QSet<QString> noBillsDisabled;
    for (const char* c : {"NBBill", "BtnBillAdd", "BtnBillEdit", "BtnBillPost", "BtnLadLUAdd", "BtnLadLUCopy", "BtnLadLUDel",
                          "BtnLadLUSelect", "BtnLadLUHistory"})
        noBillsDisabled.insert(QString::fromLatin1(c));
    // arg with width 2 and fill '0' gives LastBOLs01 through LastBOLs10.
    for (int i = 1; i <= 10; ++i)
        noBillsDisabled.insert(QStringLiteral("LastBOLs%1").arg(i, 2, 10, QLatin1Char('0')));
    // The set must match exactly: nine commands plus the ten recent bills, and nothing else.
    EXPECT_EQ(s.disabled, noBillsDisabled);

    // One letter at a time hides only its own controls.
    struct One { char UserRights::*field; const char* hidden; };
    // Pointers to the char fields let one loop set each letter in turn.
    const One ones[] = {{&UserRights::Origins, "SBOrigins"}, {&UserRights::Carriers, "SBCarriers"}, {&UserRights::Cons, "SBCons"},
                        {&UserRights::SecurityPage, "Security1"}, {&UserRights::LookUps, "LookUpMaintenance1"}};
    for (const One& o : ones) {
        UserRights r = UserRights::all();
        // 'S' on one letter hides exactly its one control.
        r.*o.field = 'S';
        const RightsEffect e = EffectOfRights(r);
        EXPECT_EQ(e.hidden, QSet<QString>{QString::fromLatin1(o.hidden)}) << o.hidden;
        // 'V' on that letter hides nothing.
        r.*o.field = 'V';
        EXPECT_TRUE(EffectOfRights(r).hidden.isEmpty()) << o.hidden;
    }
}

} // namespace
