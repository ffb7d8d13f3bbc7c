// The look-up lists screen, the password dialog and the preferences screen, on a database that
// holds the minimum data and nothing else, through the maintenance library's entry points and
// through their controllers. With HV_SCREENSHOT_DIR set the screens are saved there as pictures
// (docs/screenshots: lookups.png, password.png, preferences.png).
#include "CaptionWalk.h"
#include "DataGrid.h"
#include "FailureInjection.h"
#include "HelpService.h"
#include "LogonCheck.h"
#include "LookUpLists.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "ModuleScreen.h"
#include "OwnUser.h"
#include "SetupCore.h"
#include "StatusPanel.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace hv;
using namespace hv::modules;
using hv::maint::PasswordChange;
using hv::maint::PreferencesChange;

namespace {

// Tests the look-up list maintenance screen, the password change dialog and the preferences
// screen, each on a fresh database that holds only the minimum data tables. Some tests drive a
// screen through a maintenance library entry point: a ModalDriver runs a callback on the modal
// window while RunModule waits. Others call the controllers ListEditController, PasswordChange and
// PreferencesChange directly, with no window. The fixture shares three things across a test: the
// caller's SystemRecord, a second connection handed to the library beside the main one, and a
// ScriptedMessages object that collects the messages shown and supplies scripted answers. Checks
// read values back through the main connection, and injected UPDATE failures on Users cover the
// error paths. child finds a named descendant widget, records a failure that names it when there
// is none, and still returns the null pointer, so callers assert before they use it.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// F1 as the user presses it in `focus`, with the window active.
void pressF1(QDialog* w, QWidget* focus)
{
    // The wait fails the test if the window is not active within a second, but the key is still
    // sent, so the help expectations that follow still show what happened. Focus is set only after
    // activation.
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w, 1000));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_F1);
}

// Compares only these fields: each recent bill by its text, ScreenKey1, ReportFolder, ReportZoom,
// PrintStyle and UserID. Rights and ProgramFolder are not compared. The loop runs over the entries
// of a and reads b at the same positions, so both records must hold lists of the same length, as a
// copy of the record does.
bool sameRecord(const SystemRecord& a, const SystemRecord& b)
{
    for (size_t i = 0; i < a.RecentBOLs.size(); ++i)
        if (a.RecentBOLs[i].str() != b.RecentBOLs[i].str())
            return false;
    return a.ScreenKey1.str() == b.ScreenKey1.str() && a.ReportFolder == b.ReportFolder && a.ReportZoom == b.ReportZoom
        && a.PrintStyle == b.PrintStyle && a.UserID.str() == b.UserID.str();
}

// Each test gets its own database with the schema and the minimum data. It also gets a caller's
// record for the $SYS user with every right, and an empty message log.
class LookUpAndUserScreensTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it provides conn(), which every later step uses.
        hvtest::DbTest::SetUp();
        // The tables must exist before LoadTable can write into them. A failed load stops SetUp
        // and prints the table's name.
        hvtest::createAllTables(conn());
        // The minimum data as the initialization loads it, and nothing more.
        for (const QString& table : setup::MinimumDataTables())
            ASSERT_TRUE(setup::LoadTable(table, hvtest::programDir(), conn(), setup::FileCheck::BeforeStart)) << qPrintable(table);
        // Loading may have shown messages. Clearing them means each test's msgs checks see only
        // that test's own messages.
        msgs.clear();
        // The controllers read and write users through this second connection, while the helpers
        // below read through conn(). A value a check sees has therefore reached the database and
        // is not only held by a controller.
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        // All rights, so the look-up screen opens for editing unless a test lowers a right, as the
        // view-rights test does.
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        // The extra connection is closed before the base TearDown removes the database it points
        // at.
        second.reset();
        hvtest::DbTest::TearDown();
    }
    // Answers the first column of the first row as text. The tests use it for single values and
    // for counts, which come back as text such as "1".
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }
    // Answers the values sorted by the column, the order the look-up grid is expected to list them
    // in. Table and column are spliced into the SQL text, so only the literal names the tests pass
    // belong here. A failed query records a failure and answers an empty list.
    QStringList column(const QString& table, const QString& col)
    {
        QStringList values;
        const auto rows = conn().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(col, table));
        EXPECT_TRUE(rows.has_value());
        if (rows)
            for (const db::Row r : *rows)
                values << r.text(col);
        return values;
    }
    // Deletes before inserting, so exactly one row exists for the ID. It holds the scrambled
    // password and the preferences joined into one text. The row's other columns take the table's
    // defaults.
    void setUser(const QString& id, const QString& password, const QStringList& preferences = {})
    {
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Users WHERE User_ID = ?"), {id}));
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk01, User_Junk03) VALUES (?, ?, ?)"),
                                {id, ScrambleText(password), TextOfLines(preferences)}));
    }
    // Unscrambles the stored value so the tests compare plain text, for example "SECRET" after
    // setUser("ANN", "SECRET").
    QString storedPassword(const QString& id)
    {
        return UnscrambleText(text(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {id}));
    }
    QStringList storedPreferences(const QString& id)
    {
        return LinesOf(text(QStringLiteral("SELECT User_Junk03 FROM Users WHERE User_ID = ?"), {id}));
    }
    // Runs an entry point of the maintenance library on `r`; `f` works on its window. Answers
    // whether a window was shown.
    bool run(const char* entry, SystemRecord& r, const std::function<void(QDialog*)>& f)
    {
        // The driver must exist before RunModule opens its modal window. ran() tells whether the
        // callback got a window at all. RunModule itself is expected to succeed even when no
        // window shows, as in the unknown-list test.
        hvtest::ModalDriver driver(f);
        EXPECT_TRUE(RunModule(ModuleKind::Maintenance, QLatin1String(entry), conn(), *second, r));
        return driver.ran();
    }
    // A maximized window is shown at 900 x 520 so the pictures share a size. The short wait and
    // processEvents let the layout settle before grab. The grab is checked on every run, but the
    // file is written only when HV_SCREENSHOT_DIR is set and only on the SQLite backend, so each
    // picture is written once.
    void screenshot(QDialog* w, const QString& name)
    {
        if (w->windowState() & Qt::WindowMaximized) {
            w->showNormal();
            w->resize(900, 520);
        }
        QTest::qWait(20);
        QCoreApplication::processEvents();
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
        }
    }

    // The library's second connection, opened in SetUp and closed in TearDown.
    std::unique_ptr<db::Connection> second;
    // The caller's record handed to every entry point and controller. Tests change ScreenKey1,
    // UserID and the zoom, style and bills as needed.
    SystemRecord rec;
    // Collects each message the code under test shows and answers questions with whatever the test
    // sets through answer().
    hvtest::ScriptedMessages msgs;
};

// ---- Look-up lists ------------------------------------------------------------------------------

TEST_P(LookUpAndUserScreensTest, EachKeyOpensItsOwnListWithItsCaptionLengthAndWidth)
{
    // length is the field's maxLength and width its pixel width, which must also equal
    // LookUpFieldWidth(length): 40 gives 304, 6 gives 45, 10 gives 76, 5 gives 38.
    struct Case {
        const char* key;
        const char* table;
        const char* column;
        const char* caption;
        const char* label;
        const char* hint;
        int length;
        int width;
    };
    const Case cases[] = {
        {"CarrierDescriptions1", "LookCarDesc", "LUCarDesc", "Carrier Description Look Up", "Description",
         "Carrier Description Look Ups", 40, 304},
        {"CarrierLTLClass1", "LookCarLTLClass", "LUCarLTLClass", "Carrier LTL Class Look Up", "LTL Class",
         "Carrier LTL Class Look Ups", 6, 45},
        {"CarrierLTLNMFC1", "LookCarLTLNMFC", "LUCarLTLNMFC", "Carrier LTL NMFC Look Up", "LTL NMFC", "Carrier LTL NMFC Look Ups",
         10, 76},
        {"CarrierTypeCodes1", "LookCarType", "LUCarType", "Carrier Type Code Look Up", "Type", "Carrier Type Look Ups", 5, 38},
    };
    // The expected values come straight from the table, sorted by the column. The grid must list
    // the same values in the same order, and the field must show the first one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const QStringList values = column(QLatin1String(k.table), QLatin1String(k.column));
        ASSERT_FALSE(values.isEmpty());   // the minimum data fills every list
        // The key names the list, and is no position: the list opens on its first value.
        rec.ScreenKey1 = QLatin1String(k.key);
        // A copy taken before the screen runs, so the test can check the screen hands the record
        // back untouched.
        const SystemRecord before = rec;
        QList<int> topics;
        const bool shown = run("LookUpMaintScreen", rec, [&](QDialog* w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("TFormLookUp"));
            EXPECT_EQ(w->windowTitle(), QLatin1String(k.caption));
            auto* grid = child<ui::DataGrid>(w, "DBGLookUp");
            auto* field = child<QLineEdit>(w, "EFLookUpField");
            // An ASSERT inside the callback ends only the callback. The loop and the checks after
            // run still go on.
            ASSERT_TRUE(grid && field);
            EXPECT_EQ(grid->toolTip(), QLatin1String(k.hint));
            EXPECT_EQ(grid->model()->columnCount(), 1);
            EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QLatin1String(k.label));
            // The headers cannot be clicked, so the user cannot re-sort the grid away from the
            // order compared above.
            EXPECT_FALSE(grid->horizontalHeader()->sectionsClickable());
            QStringList listed;
            for (int i = 0; i < grid->model()->rowCount(); ++i)
                listed << grid->model()->index(i, 0).data().toString();
            EXPECT_EQ(listed, values);
            EXPECT_EQ(grid->currentIndex().row(), 0);
            EXPECT_EQ(field->text(), values.first());
            EXPECT_EQ(field->maxLength(), k.length);
            EXPECT_EQ(field->width(), k.width);
            // Checked against both the case table and the library's function, so a change to
            // either one shows here.
            EXPECT_EQ(field->width(), maint::LookUpFieldWidth(k.length));
            auto* label = child<QLabel>(w, "LblLookUpField");
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), QLatin1String(k.label));
            EXPECT_EQ(hvtest::captionFaults(w), QStringList{});
            EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("SBAdd"))->toolTip(), QStringLiteral("Add new look up"));
            help::TopicRecorder help;
            pressF1(w, field);
            // F1 in the value field must open help topic 90 and no other topic.
            EXPECT_EQ(help.topics(), QList<int>{90});
            // Only the last case writes the picture, so lookups.png shows the carrier type list.
            if (QLatin1String(k.key) == "CarrierTypeCodes1")
                screenshot(w, QStringLiteral("lookups.png"));
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(sameRecord(rec, before));
    }
    // Checked once after all four lists, so any message from any case fails the test and is
    // printed.
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// The list shows whole rows, at least ten, however large the window is: maximized, at its own
// size, and at sizes in between.
TEST_P(LookUpAndUserScreensTest, TheListShowsWholeRows)
{
    // Forty extra values make the list longer than any window tested here, so the grid never runs
    // out of rows to show. The rowCount check below needs more than ten rows from the minimum data
    // as well.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QStringLiteral("Z%1").arg(i)}));
    rec.ScreenKey1 = QStringLiteral("CarrierTypeCodes1");
    EXPECT_TRUE(run("LookUpMaintScreen", rec, [&](QDialog* w) {
        auto* grid = child<ui::DataGrid>(w, "DBGLookUp");
        ASSERT_TRUE(grid);
        ASSERT_GT(grid->model()->rowCount(), 50);
        // The first row's height is taken as the height of every row.
        const int rowHeight = grid->rowHeight(0);
        const auto check = [&](const char* what) {
            SCOPED_TRACE(what);
            QTest::qWait(20);
            QCoreApplication::processEvents();
            // With rows of 20 pixels, a viewport of 440 passes as 22 whole rows, while 450 fails
            // because its last row would be cut.
            const int shown = grid->viewport()->height();
            EXPECT_EQ(shown % rowHeight, 0) << shown << " for rows of " << rowHeight;
            EXPECT_GE(shown / rowHeight, 10);
            // No further whole row would fit below the list.
            const QWidget* body = w->findChild<QWidget*>(QStringLiteral("PnlBody"));
            ASSERT_TRUE(body);
            // The room left below the grid inside the body must be less than one row plus 12
            // pixels, or the list could have shown another whole row.
            EXPECT_LT(body->height() - grid->geometry().bottom(), rowHeight + 12);
            // The last row drawn ends inside the list (or the list ends above its bottom).
            if (const int last = grid->rowAt(shown - 1); last >= 0)
                EXPECT_LE(grid->visualRect(grid->model()->index(last, 0)).bottom(), shown - 1);
        };
        // The first check runs on the window as it opens, which the test treats as maximized.
        check("maximized");
        w->showNormal();
        w->resize(w->sizeHint());
        check("its own size");
        for (const int height : {430, 520, 611, 700}) {
            w->resize(900, height);
            check(qPrintable(QStringLiteral("900 x %1").arg(height)));
        }
        // Back at its own size. Since the window is no longer maximized, screenshot() does not
        // resize it, and the picture shows the size hint.
        w->resize(w->sizeHint());
        QTest::qWait(20);
        screenshot(w, QStringLiteral("lookups-own-size.png"));
    }));
}

TEST_P(LookUpAndUserScreensTest, AnUnknownListIsToldAndNoWindowShows)
{
    // The names compare with case.
    for (const char* key : {"carriertypecodes1", "CarrierTypeCodes", "", "Origins"}) {
        SCOPED_TRACE(key);
        msgs.clear();
        rec.ScreenKey1 = QLatin1String(key);
        const SystemRecord before = rec;
        // run() answers false because the callback never got a window.
        EXPECT_FALSE(run("LookUpMaintScreen", rec, [](QDialog*) {}));
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Unknown look-up list \"%1\".").arg(QLatin1String(key))});
        EXPECT_TRUE(sameRecord(rec, before));
    }
}

TEST_P(LookUpAndUserScreensTest, AddCountsUpToNew9ThenRefusesTheValueThatDoesNotFit)
{
    const auto list = maint::FindLookUpList(QStringLiteral("CarrierTypeCodes1"));
    ASSERT_TRUE(list);
    // The controller works without a window, on the list's description and the same two
    // connections the screen would use.
    ListEditController c(maint::LookUpDescription(*list), conn(), *second, rec);
    // Opened with no key, so the controller starts on the list's first value.
    c.open({});
    const QStringList before = column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType"));
    QStringList added;
    // Ten adds name the new rows New, New 1 and so on up to New 9. "New 9" has five characters and
    // fits this five-character list, while "New 10" has six and is refused with the list's limit
    // in the message.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(c.add()) << i << qPrintable(msgs.texts().join(u'\n'));
        added << c.currentKey();
    }
    EXPECT_EQ(added, (QStringList{"New", "New 1", "New 2", "New 3", "New 4", "New 5", "New 6", "New 7", "New 8", "New 9"}));
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_FALSE(c.add());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("\"New 10\" does not fit this list (at most 5 characters).")});
    QStringList expected = before + added;
    // Both sides are sorted the same way in C++, so the comparison does not depend on how each
    // backend's ORDER BY collates.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList after = column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType"));
    std::sort(after.begin(), after.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(after, expected);
    EXPECT_EQ(c.currentKey(), QStringLiteral("New 9"));   // the list stays where it was

    // In a longer list the same value fits.
    const auto classes = maint::FindLookUpList(QStringLiteral("CarrierLTLClass1"));
    // The LTL class list allows six characters, so its eleventh add is "New 10" and it is
    // accepted.
    ListEditController longer(maint::LookUpDescription(*classes), conn(), *second, rec);
    longer.open({});
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(longer.add());
    EXPECT_EQ(longer.currentKey(), QStringLiteral("New 10"));
}

TEST_P(LookUpAndUserScreensTest, RefusedValuesWriteNothing)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"", "Field cannot be blank."},
        {"   ", "Field cannot be blank."},
        {"BO'X", "Field cannot contain quotes."},
        {"B\"X", "Field cannot contain quotes."},
        {"bag", "\"bag\" already exists."},
    };
    const auto list = maint::FindLookUpList(QStringLiteral("CarrierTypeCodes1"));
    ListEditController c(maint::LookUpDescription(*list), conn(), *second, rec);
    c.open({});
    // The third row. The check below keeps the duplicate case honest: "bag" must clash with
    // another row, not with the edited row's own value.
    ASSERT_TRUE(c.moveTo(2));
    const QString current = c.currentKey();
    ASSERT_NE(current.compare(QStringLiteral("BAG"), Qt::CaseInsensitive), 0);
    const QStringList before = column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        msgs.clear();
        // setValue takes the text into the edit, and only save() checks it. That is why the blank,
        // quoted and duplicate values all get this far.
        ASSERT_TRUE(c.setValue(QStringLiteral("LUCarType"), QLatin1String(k.typed)));
        EXPECT_EQ(c.save(), ListEditController::SaveResult::Refused);
        EXPECT_EQ(msgs.texts(), QStringList{QLatin1String(k.message)});
        EXPECT_EQ(column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType")), before);
        EXPECT_TRUE(c.isDirty());   // the edit stays for the user to correct
        // Each case starts again from the unedited row.
        c.dropChanges();
    }
}

TEST_P(LookUpAndUserScreensTest, RenameAndDeleteLeaveCarrierLinesAndPredefinedRecordsAlone)
{
    // The carrier line and the predefined record use PLT, and the predefined record also uses SKD.
    // These are the same two values the test renames and deletes.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandType, CFPkgType, CFDesc) VALUES (?, ?, ?, ?, ?)"),
                            {QStringLiteral("B1"), 1, QStringLiteral("PLT"), QStringLiteral("PLT"), QStringLiteral("PLT")}));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CarInfoPD (CFPDNo, CFPDHandType, CFPDPkgType) VALUES (?, ?, ?)"),
                            {QStringLiteral("P1"), QStringLiteral("PLT"), QStringLiteral("SKD")}));
    // The four carrier values joined with '/'. Any change to any of them changes the text.
    const auto lines = [&] {
        return text(QStringLiteral("SELECT CFHandType FROM CarInfo")) + u'/' + text(QStringLiteral("SELECT CFPkgType FROM CarInfo")) + u'/'
            + text(QStringLiteral("SELECT CFPDHandType FROM CarInfoPD")) + u'/' + text(QStringLiteral("SELECT CFPDPkgType FROM CarInfoPD"));
    };
    const QString before = lines();
    const auto list = maint::FindLookUpList(QStringLiteral("CarrierTypeCodes1"));
    ListEditController c(maint::LookUpDescription(*list), conn(), *second, rec);
    c.open({});
    const QStringList values = column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType"));
    // The test relies on the controller's rows following the same order as column().
    ASSERT_TRUE(c.moveTo(int(values.indexOf(QStringLiteral("PLT")))));
    ASSERT_EQ(c.currentKey(), QStringLiteral("PLT"));
    // PALT has four characters, within the list's five.
    ASSERT_TRUE(c.setValue(QStringLiteral("LUCarType"), QStringLiteral("PALT")));
    EXPECT_EQ(c.save(), ListEditController::SaveResult::Saved);
    EXPECT_EQ(c.currentKey(), QStringLiteral("PALT"));
    EXPECT_EQ(lines(), before);
    ASSERT_TRUE(c.moveTo(int(column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType")).indexOf(QStringLiteral("SKD")))));
    // Answers Yes to the question remove() asks before it deletes.
    msgs.answer(MsgAnswer::Yes);
    EXPECT_TRUE(c.remove());
    EXPECT_EQ(lines(), before);
    QStringList expected = values;
    expected.removeAll(QStringLiteral("SKD"));
    expected[expected.indexOf(QStringLiteral("PLT"))] = QStringLiteral("PALT");
    std::sort(expected.begin(), expected.end());
    QStringList after = column(QStringLiteral("LookCarType"), QStringLiteral("LUCarType"));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
}

TEST_P(LookUpAndUserScreensTest, WithViewRightsTheScreenWritesNothing)
{
    // 'V' grants view rights on look-ups only. The other rights stay as every right.
    rec.Rights.LookUps = 'V';
    rec.ScreenKey1 = QStringLiteral("CarrierLTLClass1");
    const QStringList before = column(QStringLiteral("LookCarLTLClass"), QStringLiteral("LUCarLTLClass"));
    EXPECT_TRUE(run("LookUpMaintScreen", rec, [&](QDialog* w) {
        auto* screen = qobject_cast<ModuleScreen*>(w);
        ASSERT_TRUE(screen);
        EXPECT_FALSE(screen->addCommand()->isEnabled());
        EXPECT_FALSE(screen->deleteCommand()->isEnabled());
        auto* field = child<QLineEdit>(w, "EFLookUpField");
        ASSERT_TRUE(field);
        EXPECT_FALSE(field->isEnabled());
        // Whatever reaches the screen is not taken.
        field->setText(QStringLiteral("999"));
        emit field->textEdited(QStringLiteral("999"));
        EXPECT_FALSE(screen->saveCommand()->isEnabled());
        // Each command is triggered directly, bypassing the disabled buttons. The table check
        // after run shows whether anything was written.
        for (QAction* a : {screen->saveCommand(), screen->addCommand(), screen->deleteCommand()})
            a->trigger();
        auto* grid = child<ui::DataGrid>(w, "DBGLookUp");
        grid->setCurrentRow(1);   // the list can still be browsed
        QCoreApplication::processEvents();
        // value(1) answers an empty string if the list has fewer than two rows.
        EXPECT_EQ(field->text(), before.value(1));
    }));
    EXPECT_EQ(column(QStringLiteral("LookCarLTLClass"), QStringLiteral("LUCarLTLClass")), before);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// ---- Password ------------------------------------------------------------------------------------

TEST_P(LookUpAndUserScreensTest, PasswordChecksAndStoresAsTheCasesSay)
{
    struct Case {
        const char* stored;
        const char* oldText;
        const char* new1;
        const char* new2;
        const char* message;   // nullptr: accepted
        PasswordChange::Field focus;
        const char* storedAfter;
    };
    using F = PasswordChange::Field;
    // The current password matches without regard to case and with trailing blanks dropped, so
    // "secret" stored accepts "SECRET" typed. A new password needs four characters once trailing
    // blanks are dropped, so "ABC   " is refused. An apostrophe counts as a blank, so "A'B"
    // becomes "A B", three characters, and is refused. "AB'CD" is stored as "AB CD".
    const Case cases[] = {
        {"secret", "SECRET", "WXYZ", "WXYZ", nullptr, F::None, "WXYZ"},   // stored in lower case, typed in capitals
        {"SECRET", "SECRET  ", "ABCD", "ABCD", nullptr, F::None, "ABCD"},   // exactly four
        {"SECRET", "SECRET", "ABC", "ABC", "Password must be at least 4 characters.", F::New1, "SECRET"},
        {"SECRET", "SECRET", "ABC   ", "ABC   ", "Password must be at least 4 characters.", F::New1, "SECRET"},
        {"SECRET", "SECRE", "ABCD", "ABCD", "Current password entered is incorrect.", F::Old, "SECRET"},
        {"SECRET", "", "ABCD", "ABCD", "Current password entered is incorrect.", F::Old, "SECRET"},
        {"SECRET", "SECRET", "ABCDEFGHIJ", "ABCDEFGHIJ", nullptr, F::None, "ABCDEFGHIJ"},   // ten characters
        {"TENCHARSXY", "TENCHARSXY", "NEWONE", "NEWONE", nullptr, F::None, "NEWONE"},   // a ten-character password passes
        {"SECRET", "SECRET", "WXYZ  ", "WXYZ", nullptr, F::None, "WXYZ"},   // trailing blanks do not count
        {"SECRET", "SECRET", "WXYZ", "WXYQ", "New password confirmation does not match. Please re-enter new password.", F::New2, "SECRET"},
        // Typed passwords are taken as the log-on takes them: an apostrophe is a blank.
        {"AB CD", "AB'CD", "WXYZ", "WXYZ", nullptr, F::None, "WXYZ"},
        {"SECRET", "SECRET", "AB'CD", "AB'CD", nullptr, F::None, "AB CD"},
        {"SECRET", "SECRET", "AB'CD", "AB CD", nullptr, F::None, "AB CD"},
        {"SECRET", "SECRET", "A'B", "A'B", "Password must be at least 4 characters.", F::New1, "SECRET"},
        {"SECRET", "SECRET", "W\u0100XYZ", "W\u0100XYZ", "A password can hold only letters, digits and signs of Western European text.",
         F::New1, "SECRET"},
    };
    // Each case resets ANN's row, so no case depends on the one before it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.new1);
        setUser(QStringLiteral("ANN"), QLatin1String(k.stored));
        PasswordChange p;
        ASSERT_TRUE(p.load(*second, QStringLiteral("ANN")));
        // fromUtf8 keeps the case with U+0100, which a Latin-1 reading would change. The expected
        // stored values are all ASCII.
        const PasswordChange::Check c = p.change(*second, QString::fromUtf8(k.oldText), QString::fromUtf8(k.new1), QString::fromUtf8(k.new2));
        EXPECT_EQ(c.result.ok, k.message == nullptr);
        if (k.message) {
            EXPECT_EQ(c.result.message, QString::fromUtf8(k.message));
        }
        // focus names the field the dialog should return to after a refusal, and None when the
        // change is accepted.
        EXPECT_EQ(c.focus, k.focus);
        EXPECT_EQ(storedPassword(QStringLiteral("ANN")), QLatin1String(k.storedAfter));
    }
}

TEST_P(LookUpAndUserScreensTest, AFailedPasswordUpdateKeepsTheOldOneAndAMissingUserIsTold)
{
    setUser(QStringLiteral("ANN"), QStringLiteral("SECRET"));
    PasswordChange p;
    ASSERT_TRUE(p.load(*second, QStringLiteral("ANN")));
    // From here, any UPDATE of Users fails until the failure is removed.
    hvtest::injectFailure(conn(), QStringLiteral("no_user_update"), QStringLiteral("UPDATE"), QStringLiteral("Users"));
    const PasswordChange::Check c = p.change(*second, QStringLiteral("SECRET"), QStringLiteral("NEWPASS"), QStringLiteral("NEWPASS"));
    EXPECT_FALSE(c.result);
    EXPECT_EQ(c.result.message, QStringLiteral("Cannot update password."));
    EXPECT_EQ(storedPassword(QStringLiteral("ANN")), QStringLiteral("SECRET"));
    // Once the database takes it, the same dialog goes on with the old password.
    hvtest::removeFailure(conn(), QStringLiteral("no_user_update"), QStringLiteral("Users"));
    // The same loaded object is used again. After the failed update it still accepts the unchanged
    // old password, and this time it stores the new one.
    EXPECT_TRUE(p.change(*second, QStringLiteral("SECRET"), QStringLiteral("NEWPASS"), QStringLiteral("NEWPASS")).result);
    EXPECT_EQ(storedPassword(QStringLiteral("ANN")), QStringLiteral("NEWPASS"));

    PasswordChange nobody;
    // load() answers a Result. A missing row is refused with the message the dialog shows.
    const Result r = nobody.load(*second, QStringLiteral("NOBODY"));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message, QStringLiteral("Cannot find Users record."));
}

TEST_P(LookUpAndUserScreensTest, ThePasswordDialogChangesThePasswordAndLeavesTheRecordAlone)
{
    setUser(QStringLiteral("ANN"), QStringLiteral("old1"));
    rec.UserID = QStringLiteral("ANN");
    // A value the dialog has no reason to touch, so sameRecord can show the record came back
    // untouched.
    rec.ScreenKey1 = QStringLiteral("KEEP");
    const SystemRecord before = rec;
    EXPECT_TRUE(run("PasswordScreen", rec, [&](QDialog* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TFormPassword"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("FormPassword"));
        // Unlike the look-up screen, this dialog does not open maximized.
        EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(hvtest::captionFaults(w), QStringList{});
        auto* oldField = child<QLineEdit>(w, "EFOldPswd");
        auto* new1 = child<QLineEdit>(w, "EFNewPswd1");
        auto* new2 = child<QLineEdit>(w, "EFNewPswd2");
        auto* ok = child<QPushButton>(w, "BtnOK");
        ASSERT_TRUE(oldField && new1 && new2 && ok);
        EXPECT_EQ(new1->maxLength(), 10);
        EXPECT_EQ(new1->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(ok->isDefault());
        help::TopicRecorder help;
        pressF1(w, oldField);
        // F1 in the current-password field must open help topic 140.
        EXPECT_EQ(help.topics(), QList<int>{140});
        QTest::keyClicks(oldField, QStringLiteral("old1"));
        EXPECT_EQ(oldField->text(), QStringLiteral("OLD1"));   // typed in capitals
        QTest::keyClicks(new1, QStringLiteral("longerpass99"));
        // "longerpass99" has twelve characters. The field keeps ten of them, in capitals.
        EXPECT_EQ(new1->text(), QStringLiteral("LONGERPASS"));   // ten characters at most
        // Nine characters, so the confirmation does not match the ten in the first new-password
        // field, and OK must refuse.
        QTest::keyClicks(new2, QStringLiteral("longerpas"));
        screenshot(w, QStringLiteral("password.png"));
        msgs.clear();
        ok->click();
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("New password confirmation does not match. Please re-enter new password.")});
        EXPECT_TRUE(w->isVisible());
        // Focus can only be checked while the window is active, so an inactive window passes this
        // check.
        EXPECT_TRUE(new2->hasFocus() || !w->isActiveWindow());
        // The extra "s" makes the confirmation LONGERPASS, matching the first field.
        QTest::keyClicks(new2, QStringLiteral("s"));
        msgs.clear();
        ok->click();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }));
    EXPECT_EQ(storedPassword(QStringLiteral("ANN")), QStringLiteral("LONGERPASS"));
    EXPECT_TRUE(sameRecord(rec, before));

    // Cancel changes nothing; a user without a row is told and the dialog closes.
    EXPECT_TRUE(run("PasswordScreen", rec, [&](QDialog* w) {
        QTest::keyClicks(child<QLineEdit>(w, "EFOldPswd"), QStringLiteral("longerpass"));
        QTest::keyClicks(child<QLineEdit>(w, "EFNewPswd1"), QStringLiteral("abcd"));
        QTest::keyClicks(child<QLineEdit>(w, "EFNewPswd2"), QStringLiteral("abcd"));
        child<QPushButton>(w, "BtnCancel")->click();
        EXPECT_FALSE(w->isVisible());
    }));
    EXPECT_EQ(storedPassword(QStringLiteral("ANN")), QStringLiteral("LONGERPASS"));
    msgs.clear();
    rec.UserID = QStringLiteral("NOBODY");
    // This dialog closes on its own, so the callback only waits for the window to hide.
    run("PasswordScreen", rec, [&](QDialog* w) { QTRY_VERIFY(!w->isVisible()); });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Cannot find Users record.")});
}

// A password typed with an apostrophe, through the dialog's own fields: the user logs on with it
// afterwards (typed either way, as the log-on reads it), and the dialog takes it as the current
// password the next time.
TEST_P(LookUpAndUserScreensTest, APasswordWithAnApostropheLogsOnAfterTheChange)
{
    // Stored with a blank, which the log-on accepts typed as "OLD 1".
    setUser(QStringLiteral("ANN"), QStringLiteral("old 1"));
    ASSERT_TRUE(mainprog::CheckLogon(conn(), QStringLiteral("ANN"), QStringLiteral("OLD 1")).ok);
    rec.UserID = QStringLiteral("ANN");
    const auto change = [&](const QString& oldText, const QString& newText) {
        QStringList shown;
        EXPECT_TRUE(run("PasswordScreen", rec, [&](QDialog* w) {
            QTest::keyClicks(child<QLineEdit>(w, "EFOldPswd"), oldText);
            QTest::keyClicks(child<QLineEdit>(w, "EFNewPswd1"), newText);
            QTest::keyClicks(child<QLineEdit>(w, "EFNewPswd2"), newText);
            msgs.clear();
            child<QPushButton>(w, "BtnOK")->click();
            shown = msgs.texts();
            if (w->isVisible())
                child<QPushButton>(w, "BtnCancel")->click();
        }));
        return shown;
    };
    // The current password typed as the log-on accepts it.
    EXPECT_EQ(change(QStringLiteral("old'1"), QStringLiteral("ab'cd")), QStringList{});
    // The log-on accepts the new password with an apostrophe or a blank, and also in lower case
    // with trailing blanks.
    for (const QString& typed : {QStringLiteral("AB'CD"), QStringLiteral("AB CD"), QStringLiteral("ab'cd  ")}) {
        const auto logon = mainprog::CheckLogon(conn(), QStringLiteral("ANN"), typed);
        EXPECT_TRUE(logon.ok) << qPrintable(typed) << ": " << qPrintable(logon.message);
    }
    // The dialog accepts the apostrophe form as the current password too.
    EXPECT_EQ(change(QStringLiteral("ab'cd"), QStringLiteral("wxyz")), QStringList{});
    EXPECT_TRUE(mainprog::CheckLogon(conn(), QStringLiteral("ANN"), QStringLiteral("WXYZ")).ok);
}

// ---- Preferences ---------------------------------------------------------------------------------

TEST_P(LookUpAndUserScreensTest, PreferencesReadAndWriteTheFourteenLines)
{
    const QStringList stored = {"2", "0", "T", "1", "00000000000000007", "00000000000000005", "", "", "", "", "", "", "", ""};
    setUser(QStringLiteral("ANN"), QStringLiteral("X"), stored);
    SystemRecord r = rec;
    r.UserID = QStringLiteral("ANN");
    // A value of the caller's own, which open() replaces with the stored list.
    r.RecentBOLs[0] = QStringLiteral("00000000000000099");   // the caller's list gives way to the stored one
    PreferencesChange p;
    ASSERT_TRUE(p.open(conn(), *second, r));
    EXPECT_EQ(r.ReportZoom, 2);
    EXPECT_EQ(r.PrintStyle, 1);
    EXPECT_EQ(r.RecentBOLs[0].str(), QStringLiteral("00000000000000007"));
    EXPECT_EQ(r.RecentBOLs[1].str(), QStringLiteral("00000000000000005"));
    EXPECT_EQ(r.RecentBOLs[2].str(), QString());
    ASSERT_TRUE(p.save(conn(), r, 3, 0));
    EXPECT_EQ(storedPreferences(QStringLiteral("ANN")),
              (QStringList{"3", "0", "T", "0", "00000000000000007", "00000000000000005", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(r.ReportZoom, 3);
    EXPECT_EQ(r.PrintStyle, 0);

    // A failed write keeps the stored lines and the record's zoom and style.
    hvtest::injectFailure(conn(), QStringLiteral("no_user_update"), QStringLiteral("UPDATE"), QStringLiteral("Users"));
    // The update fails, so the stored zoom stays "3" and the record keeps 3 and 0, not the 1 and 1
    // that were asked for.
    const Result failed = p.save(conn(), r, 1, 1);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_EQ(storedPreferences(QStringLiteral("ANN")).value(0), QStringLiteral("3"));
    EXPECT_EQ(r.ReportZoom, 3);
    EXPECT_EQ(r.PrintStyle, 0);
}

TEST_P(LookUpAndUserScreensTest, PreferencesMakeTheSysRowAndRefuseAnUnknownUser)
{
    // Without the $SYS row, open() must create it rather than refuse.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Users WHERE User_ID = ?"), {QStringLiteral("$SYS")}));
    SystemRecord r = rec;
    r.ReportZoom = 2;
    PreferencesChange p;
    ASSERT_TRUE(p.open(conn(), *second, r));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Users WHERE User_ID = ?"), {QStringLiteral("$SYS")}), QStringLiteral("1"));
    // The caller's zoom of 2 is replaced by 0, because the new row has no lines.
    EXPECT_EQ(r.ReportZoom, 0);   // no lines: zoom and style 0
    ASSERT_TRUE(p.save(conn(), r, 1, 1));
    EXPECT_EQ(storedPreferences(QStringLiteral("$SYS")).size(), 14);

    SystemRecord other = rec;
    other.UserID = QStringLiteral("NOBODY");
    other.ReportZoom = 2;
    PreferencesChange q;
    // Any user other than $SYS without a row is refused. No row is created and the caller's record
    // stays as it was.
    const Result refused = q.open(conn(), *second, other);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message, QStringLiteral("User NOBODY not found."));
    EXPECT_EQ(other.ReportZoom, 2);
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Users WHERE User_ID = ?"), {QStringLiteral("NOBODY")}), QStringLiteral("0"));
}

TEST_P(LookUpAndUserScreensTest, ThePreferencesScreenGivesTheCallerTheStoredPreferences)
{
    // The minimum data's "$SYS" row: zoom 0, style 0, no recent bills.
    rec.RecentBOLs[0] = QStringLiteral("00000000000000042");
    rec.ReportZoom = 3;
    rec.ScreenKey1 = QStringLiteral("KEEP");
    EXPECT_TRUE(run("PreferencesScreen", rec, [&](QDialog* w) {
        auto* screen = qobject_cast<ModuleScreen*>(w);
        ASSERT_TRUE(screen);
        EXPECT_EQ(w->objectName(), QStringLiteral("TFormPreferences"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Preferences"));
        EXPECT_TRUE(child<QRadioButton>(w, "RGRptZoom0")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(w, "RGPrintStyle0")->isChecked());
        // Save stays disabled until a choice changes.
        EXPECT_FALSE(screen->saveCommand()->isEnabled());
        help::TopicRecorder help;
        pressF1(w, child<QRadioButton>(w, "RGRptZoom0"));
        EXPECT_EQ(help.topics(), QList<int>{160});
        child<QRadioButton>(w, "RGRptZoom1")->click();
        child<QRadioButton>(w, "RGPrintStyle1")->click();
        EXPECT_TRUE(screen->saveCommand()->isEnabled());
        screenshot(w, QStringLiteral("preferences.png"));
        // After a successful save, the panel reports it and save is disabled again until the next
        // change.
        screen->saveCommand()->trigger();
        EXPECT_EQ(screen->messagePanel()->text(), QStringLiteral("User saved."));
        EXPECT_FALSE(screen->saveCommand()->isEnabled());
    }));
    EXPECT_EQ(storedPreferences(QStringLiteral("$SYS")), (QStringList{"1", "0", "T", "1", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(rec.ReportZoom, 1);
    EXPECT_EQ(rec.PrintStyle, 1);
    // The empty stored list replaced the caller's bill, while ScreenKey1 stays the caller's.
    EXPECT_EQ(rec.RecentBOLs[0].str(), QString());   // the stored list replaces the caller's
    EXPECT_EQ(rec.ScreenKey1.str(), QStringLiteral("KEEP"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(LookUpAndUserScreensTest, AFailedPreferencesSaveIsToldAndNotCalledSaved)
{
    // The failure is injected before the screen opens, so reading the row still works and only the
    // save fails.
    hvtest::injectFailure(conn(), QStringLiteral("no_user_update"), QStringLiteral("UPDATE"), QStringLiteral("Users"));
    const QStringList before = storedPreferences(QStringLiteral("$SYS"));
    EXPECT_TRUE(run("PreferencesScreen", rec, [&](QDialog* w) {
        auto* screen = qobject_cast<ModuleScreen*>(w);
        child<QRadioButton>(w, "RGRptZoom2")->click();
        screen->saveCommand()->trigger();
        // One message reports the failure, the panel does not claim the save, and save stays
        // enabled so the user can retry.
        EXPECT_NE(screen->messagePanel()->text(), QStringLiteral("User saved."));
        EXPECT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(screen->saveCommand()->isEnabled());
        // Leaving: the close question, No drops the change.
        msgs.answer(MsgAnswer::No);
        screen->exitCommand()->trigger();
        EXPECT_FALSE(w->isVisible());
    }));
    EXPECT_EQ(storedPreferences(QStringLiteral("$SYS")), before);
    // The record carries the stored zoom of 0 read when the screen opened, not the unsaved 2.
    EXPECT_EQ(rec.ReportZoom, 0);

    // A user without a row: told, the screen closes, the caller's record comes back unchanged.
    msgs.clear();
    rec.UserID = QStringLiteral("NOBODY");
    rec.ReportZoom = 2;
    rec.RecentBOLs[0] = QStringLiteral("00000000000000042");
    // A copy to compare against once the screen has refused NOBODY and closed.
    const SystemRecord caller = rec;
    run("PreferencesScreen", rec, [&](QDialog* w) { QTRY_VERIFY(!w->isVisible()); });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("User NOBODY not found.")});
    EXPECT_TRUE(sameRecord(rec, caller));
}

} // namespace

// Creates the test instances from the parameterised tests. screenshot() writes pictures only on
// the SQLite backend.
HV_BOTH_BACKENDS(LookUpAndUserScreensTest);
