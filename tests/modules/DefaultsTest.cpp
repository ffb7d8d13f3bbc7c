// The defaults screen through its entry point, and its editor without windows: the settings made
// on opening, the pallet label order, the sample number, the one-transaction save and its
// failures, the report folder, values kept as stored, the view-only user, the caller's record.
// With HV_SCREENSHOT_DIR set the pages are saved there (defaults-<page>.png).
#include "BillNumbering.h"
#include "CaptionWalk.h"
#include "DefaultsEditor.h"
#include "HelpService.h"
#include "LookupCombo.h"
#include "RowsModel.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "PathRows.h"
#include "SetupCore.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace hv;
using hv::maint::DefaultsEditor;
using hv::modules::ModuleKind;

namespace {

// The fifteen settings the screen makes, with the value a new row gets.
const std::pair<const char*, const char*> kSettingDefaults[] = {
    {"WEIGHTLBL", "0"},       {"CHECK", "0"},           {"LIABILITY", "0"},      {"PALLETLABELORDER", "0"}, {"PALLETLABELQTY", "0"},
    {"CONS_FREIGHT", "1"},    {"EMAIL_ADDRESS", ""},    {"EMAIL_NAME", ""},      {"EMAIL_ORG", ""},         {"EMAIL_SMTP", ""},
    {"EMAIL_AUTH", "0"},      {"EMAIL_AUTH_NAME", ""},  {"EMAIL_AUTH_PSWD", ""}, {"EMAIL_SMTP_PORT", "25"}, {"STARTUP_DEFPRINTER", "0"},
};

// Finds a child of type T with that object name anywhere under `w`. A missing widget is a
// non-fatal failure that names it, and the null pointer is still returned, so the helper can be
// used inside expressions.
template <class T>
T* child(QWidget* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << qPrintable(name);
    return c;
}

// Replaces the field's whole text with real key events, so the screen's editing handlers run as
// they would for a user. selectAll makes the first key overwrite the old text. Empty text sends
// Delete to clear the selection, because keyClicks with an empty string sends no key at all.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Returns null when no action has that name. PagesCopiesArrowsAndHelp relies on this to show that
// the screen has no Add or Delete command.
QAction* command(QWidget* w, const char* name)
{
    return w->findChild<QAction*>(QString::fromLatin1(name));
}

// The bill number of a prefix and counter written out, with its check digit.
QString numbered(const QString& digits16)
{
    // Gs1CheckDigit is computed over all sixteen digits and appended, giving the seventeen
    // characters the sample label is compared with.
    return digits16 + QString::number(Gs1CheckDigit(digits16));
}

// Each test runs once per database backend (see HV_BOTH_BACKENDS). Every run starts from the full
// schema, the minimum data, two origins, a second connection and a SystemRecord with all rights.
class DefaultsTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // The tables must exist before LoadTable can fill them.
        hvtest::createAllTables(conn());
        // A fresh database: the minimum data as the initialization loads it.
        for (const QString& table : setup::MinimumDataTables())
            ASSERT_TRUE(setup::LoadTable(table, hvtest::programDir(), conn(), setup::FileCheck::BeforeStart)) << qPrintable(table);
        // Two origins give the remit-to lookup exactly two entries, and let O2 be shown by its
        // name "Origin Two".
        ASSERT_TRUE(hvtest::insertRows(conn(), {hvtest::originRow(QStringLiteral("O1"), {{QStringLiteral("OrName"), "Origin One"}}),
                                        hvtest::originRow(QStringLiteral("O2"), {{QStringLiteral("OrName"), "Origin Two"}})}));
        // RunModule is given this connection, and InsertNewBOL numbers bills through it, acting as
        // another session while the editor works on conn().
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        // A folder the Defaults row never holds. A test can then tell whether a save wrote the
        // resolved stored folder back into the record.
        rec.ReportFolder = QStringLiteral("/callers/reports");
        rec.Rights = UserRights::all();
        // The settings are Path rows under this user ID, and setting() and settingRows() read with
        // the same ID.
        rec.UserID = QStringLiteral("$SYS");
        // Each test then sees only the messages its own steps produce.
        msgs.clear();
    }
    void TearDown() override
    {
        // The extra connection is released before the base fixture's teardown runs.
        second.reset();
        hvtest::DbTest::TearDown();
    }
    // A NULL comes back as empty text, so checks that must tell NULL from empty call scalar() and
    // isNull() instead.
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }
    QString setting(const char* key)
    {
        // One Path row per setting: the setting name is in Path_ReportLink and its value is in
        // Path_Path.
        return text(QStringLiteral("SELECT Path_Path FROM Path WHERE Path_UserID = ? AND Path_ReportLink = ?"),
                    {QStringLiteral("$SYS"), QString::fromLatin1(key)});
    }
    // Counts every Path row of $SYS. A fresh database gives 0, and opening the screen gives 15.
    int settingRows() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Path WHERE Path_UserID = ?"), {QStringLiteral("$SYS")}).toInt(); }
    // Everything the screen could write, as text.
    QString stored()
    {
        // Snapshot used for "nothing was written" checks. NULL is spelled out so that a NULL and
        // an empty value differ, and Path is ordered so two reads of unchanged data compare equal.
        QStringList out;
        for (const char* sql : {"SELECT * FROM Defaults", "SELECT * FROM Path ORDER BY Path_UserID, Path_ReportLink"}) {
            const auto rows = conn().query(QString::fromLatin1(sql));
            // A failed query records a failure. The `rows &&` in the loop then skips that table
            // instead of reading from an empty result.
            EXPECT_TRUE(rows);
            for (int r = 0; rows && r < rows->size(); ++r) {
                QStringList values;
                for (const QVariant& v : rows->raw(r))
                    values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                out << values.join(u'|');
            }
        }
        return out.join(u'\n');
    }
    // Runs DefaultsMenu through the maintenance library and `f` on its window.
    void runDefaults(const std::function<void(QDialog*)>& f)
    {
        // The lambda is expected to run on the dialog RunModule shows. Its title is checked first,
        // and driver.ran() afterwards confirms that it ran at all.
        hvtest::ModalDriver driver([&](QDialog* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Default Values"));
            f(w);
        });
        // `rec` is passed in and inspected afterwards, because a successful save updates its
        // ReportFolder.
        ASSERT_TRUE(modules::RunModule(ModuleKind::Maintenance, QStringLiteral("DefaultsMenu"), conn(), *second, rec));
        // If the window never appeared, the messages shown instead are printed to explain why.
        EXPECT_TRUE(driver.ran()) << qPrintable(msgs.texts().join(u'\n'));
    }
    // Closes the window through its close box, answering the close question.
    void closeAnswering(QDialog* w, MsgAnswer answer)
    {
        // The answer is queued before close() so the "Save Your Changes?" question asked during
        // closing receives it.
        msgs.answer(answer);
        w->close();
    }

    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    hvtest::ScriptedMessages msgs;
};

TEST_P(DefaultsTest, OpeningMakesTheFifteenSettingsEvenWhenLeftWithNo)
{
    // A fresh database has no settings rows, so any rows counted later were made by the screen.
    ASSERT_EQ(settingRows(), 0);
    const QString defaultsBefore = text(QStringLiteral("SELECT DefCopies FROM Defaults"));
    runDefaults([&](QDialog* w) {
        // Checked while the window is still open: the rows exist before any save.
        EXPECT_EQ(settingRows(), 15);   // made on opening, before anything is saved
        typeInto(child<QLineEdit>(w, QStringLiteral("EFDefCopies")), QStringLiteral("3"));
        EXPECT_TRUE(command(w, "SBSave")->isEnabled());
        // No discards the edit, and the window still closes.
        closeAnswering(w, MsgAnswer::No);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save Your Changes?")});
    EXPECT_EQ(settingRows(), 15);
    // Every setting row holds its value from kSettingDefaults, e.g. EMAIL_SMTP_PORT is "25" and
    // CONS_FREIGHT is "1".
    for (const auto& [key, value] : kSettingDefaults)
        EXPECT_EQ(setting(key), QString::fromLatin1(value)) << key;
    // The typed 3 was never saved.
    EXPECT_EQ(text(QStringLiteral("SELECT DefCopies FROM Defaults")), defaultsBefore);
    EXPECT_EQ(rec.ReportFolder, QStringLiteral("/callers/reports"));   // nothing saved: the record as it went in
}

// The pallet label order waits for Save: No leaves it, Yes stores it with the rest, and the
// caller's report folder follows the saved folder only then.
TEST_P(DefaultsTest, ThePalletLabelOrderWaitsForSave)
{
    // The answer to the close question, the PALLETLABELORDER value expected afterwards, and
    // whether the record's folder should change.
    struct Case {
        MsgAnswer answer;
        const char* order;
        bool saved;
    };
    // The Yes case runs second, on the same database, so it finds the "0" that the No case left.
    for (const Case& k : {Case{MsgAnswer::No, "0", false}, Case{MsgAnswer::Yes, "1", true}}) {
        SCOPED_TRACE(k.order);
        rec.ReportFolder = QStringLiteral("/callers/reports");
        msgs.clear();
        runDefaults([&](QDialog* w) {
            // Index 2 is the "Print" page, which holds the pallet label order.
            child<QTabWidget>(w, QStringLiteral("NBook"))->setCurrentIndex(2);
            child<QRadioButton>(w, QStringLiteral("RGPalletLabelOrder1"))->click();
            EXPECT_TRUE(command(w, "SBSave")->isEnabled());
            // The click changes only the editor; the database still holds the default.
            EXPECT_EQ(setting("PALLETLABELORDER"), QStringLiteral("0"));   // not yet
            closeAnswering(w, k.answer);
        });
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save Your Changes?")});
        EXPECT_EQ(setting("PALLETLABELORDER"), QLatin1String(k.order));
        // After Yes, the record holds the stored "reports" resolved against the program folder;
        // after No, it holds what went in.
        EXPECT_EQ(rec.ReportFolder, k.saved ? ResolveReportFolder(QStringLiteral("reports"), rec.ProgramFolder)
                                            : QStringLiteral("/callers/reports"));
    }
}

// The sample follows every keystroke of the three numbering fields.
TEST_P(DefaultsTest, TheSampleFollowsTheNumberingFields)
{
    // The three field texts in the order they are typed, and the expected sample.
    struct Case {
        const char* length;
        const char* prefix;
        const char* next;
        QString sample;
    };
    // The counter fills the sixteen digits left after the prefix length. For length 9, prefix
    // 061414112 and next 25, the counter is padded to 7 digits, giving 0614141120000025 before the
    // check digit. The last case expects what MakeBOLNumber gives with a length of 0.
    const Case cases[] = {
        {"7", "0614141", "1", numbered(QStringLiteral("0614141000000001"))},
        {"7", "4", "1", numbered(QStringLiteral("0400000000000001"))},          // "4": "04" and 14 digits
        {"9", "061414112", "25", numbered(QStringLiteral("0614141120000025"))},
        {"7", "06141", "12", numbered(QStringLiteral("0006141000000012"))},      // a half-typed prefix
        {"", "0614141", "7", MakeBOLNumber(0, QStringLiteral("0614141"), 7)},   // a half-typed length
    };
    runDefaults([&](QDialog* w) {
        auto* sample = child<QLabel>(w, QStringLiteral("LblDefNo"));
        // On opening, the label is built from the stored row, and matches the length-7 case with
        // next number 1.
        EXPECT_EQ(sample->text(), numbered(QStringLiteral("0614141000000001")));   // as stored
        for (const Case& k : cases) {
            SCOPED_TRACE(k.prefix);
            typeInto(child<QLineEdit>(w, QStringLiteral("EFDefNoEANLength")), QLatin1String(k.length));
            typeInto(child<QLineEdit>(w, QStringLiteral("EFDefNoPrefix")), QLatin1String(k.prefix));
            typeInto(child<QLineEdit>(w, QStringLiteral("EFDefNo")), QLatin1String(k.next));
            EXPECT_EQ(sample->text(), k.sample);
            // The static sample function gives the same text as the label for the same three
            // inputs.
            EXPECT_EQ(DefaultsEditor::sample(QLatin1String(k.length), QLatin1String(k.prefix), QLatin1String(k.next)), k.sample);
        }
        // Each keystroke: "1" then "12".
        typeInto(child<QLineEdit>(w, QStringLiteral("EFDefNoEANLength")), QStringLiteral("7"));
        // The last loop case leaves "7" in EFDefNo, which selectAll below replaces.
        auto* next = child<QLineEdit>(w, QStringLiteral("EFDefNo"));
        typeInto(child<QLineEdit>(w, QStringLiteral("EFDefNoPrefix")), QStringLiteral("4"));
        // The first key then replaces "7"; the second appends, so the label is checked after "1"
        // and after "12".
        next->selectAll();
        QTest::keyClick(next, Qt::Key_1);
        EXPECT_EQ(sample->text(), numbered(QStringLiteral("0400000000000001")));
        QTest::keyClick(next, Qt::Key_2);
        EXPECT_EQ(sample->text(), numbered(QStringLiteral("0400000000000012")));
        // Yes saves the last typed values: length 7, prefix "4" and next number 12.
        closeAnswering(w, MsgAnswer::Yes);
    });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save Your Changes?")});
    EXPECT_EQ(text(QStringLiteral("SELECT DefNoPrefix FROM Defaults")), QStringLiteral("4"));
    // DefNo is read as a number rather than text.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 12.0);
}

// A save that cannot write everything writes nothing: the Path table renamed away after the
// screen opened. The message is shown, Save stays on, the caller's folder stays; once the table
// is back the same edits are saved.
TEST_P(DefaultsTest, AFailedSaveWritesNothing)
{
    // While the table has this name, every write to Path fails.
    const QString hidden = QStringLiteral("PathAway");
    QString before;
    runDefaults([&](QDialog* w) {
        // Taken inside the window, so the snapshot already holds the fifteen settings made on
        // opening.
        before = stored();
        typeInto(child<QLineEdit>(w, QStringLiteral("EFDefCopies")), QStringLiteral("4"));
        typeInto(child<QLineEdit>(w, QStringLiteral("EFEMailName")), QStringLiteral("Shipping Desk"));
        child<QRadioButton>(w, QStringLiteral("RGPalletLabelOrder1"))->click();
        // Renamed after opening, so the editor has already loaded everything. The failing Path
        // writes must take the Defaults change down with them, which the snapshot comparison below
        // shows.
        ASSERT_TRUE(conn().exec(conn().dialect().renameTableSql(u"Path", hidden)));
        command(w, "SBSave")->trigger();
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("The defaults could not be saved: "))) << qPrintable(msgs.last());
        // Save stays on because the edits are still pending.
        EXPECT_TRUE(command(w, "SBSave")->isEnabled());
        // Path is restored before comparing, since stored() reads it.
        ASSERT_TRUE(conn().exec(conn().dialect().renameTableSql(hidden, u"Path")));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(rec.ReportFolder, QStringLiteral("/callers/reports"));
        // The edits are still there and go in with the next save.
        msgs.clear();
        // The same pending edits now save without any message, and Save turns off because nothing
        // is left to save.
        command(w, "SBSave")->trigger();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_FALSE(command(w, "SBSave")->isEnabled());
    });
    EXPECT_EQ(text(QStringLiteral("SELECT DefCopies FROM Defaults")), QStringLiteral("4"));
    EXPECT_EQ(setting("EMAIL_NAME"), QStringLiteral("Shipping Desk"));
    EXPECT_EQ(setting("PALLETLABELORDER"), QStringLiteral("1"));
    // The record follows the saved folder only after this successful save.
    EXPECT_EQ(rec.ReportFolder, ResolveReportFolder(QStringLiteral("reports"), rec.ProgramFolder));
}

// A bill numbered while the screen is open keeps its counter: the save writes only what was
// changed here. A counter the user changed too is refused once, then written on purpose.
TEST_P(DefaultsTest, ABillMadeMeanwhileKeepsItsCounter)
{
    // The editor used without a window: open() loads, the setValue calls edit, and save() writes.
    DefaultsEditor editor(conn(), rec);
    ASSERT_TRUE(editor.open());
    // Only DefCopies and EMAIL_ORG are changed here; DefNo is left untouched.
    ASSERT_TRUE(editor.row().setValue(QStringLiteral("DefCopies"), 2));
    ASSERT_TRUE(editor.settings().setValue(QStringLiteral("EMAIL_ORG"), QStringLiteral("Acme")));
    // The other session numbers a bill, which advances DefNo in the database behind the editor's
    // back.
    const auto bill = InsertNewBOL(*second);
    ASSERT_TRUE(bill) << qPrintable(bill.message);
    const QString advanced = text(QStringLiteral("SELECT DefNo FROM Defaults"));
    // Guards that the counter really moved away from the 1 the editor loaded; otherwise the next
    // check would prove nothing.
    ASSERT_NE(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 1.0);
    const Result saved = editor.save();
    ASSERT_TRUE(saved) << qPrintable(saved.message);
    // The save wrote the two edits but not DefNo, so the other session's counter survives.
    EXPECT_EQ(text(QStringLiteral("SELECT DefNo FROM Defaults")), advanced);
    EXPECT_EQ(text(QStringLiteral("SELECT DefCopies FROM Defaults")), QStringLiteral("2"));
    EXPECT_EQ(setting("EMAIL_ORG"), QStringLiteral("Acme"));

    // The user changed the counter too: refused, nothing written; saved on the second try.
    ASSERT_TRUE(editor.row().setValue(QStringLiteral("DefNo"), 500));
    // This time DefNo (set to 500 above) is also edited here, while the other session advances it
    // again.
    ASSERT_TRUE(editor.settings().setValue(QStringLiteral("EMAIL_ORG"), QStringLiteral("Acme Two")));
    ASSERT_TRUE(InsertNewBOL(*second));
    const QString advancedAgain = text(QStringLiteral("SELECT DefNo FROM Defaults"));
    // Refused as a whole: the counter keeps the other session's value, and EMAIL_ORG keeps "Acme"
    // rather than "Acme Two".
    const Result refused = editor.save();
    EXPECT_FALSE(refused);
    EXPECT_EQ(text(QStringLiteral("SELECT DefNo FROM Defaults")), advancedAgain);
    EXPECT_EQ(setting("EMAIL_ORG"), QStringLiteral("Acme"));
    // The second save of the same edits goes through: 500 replaces the advanced counter, and
    // EMAIL_ORG is written too.
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 500.0);
    EXPECT_EQ(setting("EMAIL_ORG"), QStringLiteral("Acme Two"));
}

// The prefix length and the copies are saved only within their ranges; a refused save writes
// nothing and keeps the edit.
TEST_P(DefaultsTest, NumbersOutsideTheirRangesAreRefused)
{
    // An empty message means the value must be saved; otherwise it is the exact refusal text.
    struct Case {
        const char* column;
        QVariant value;
        const char* message;   // empty: saved
    };
    // Each range is probed just outside and at its limits. For example, DefNoEANLength 5 is
    // refused and 11 is saved, and a null DefNo is refused like -1.
    const Case cases[] = {
        {"DefNoEANLength", 5, "\"EAN/UCC Company Prefix Length\" must be 6 through 11."},
        {"DefNoEANLength", QVariant(), "\"EAN/UCC Company Prefix Length\" must be 6 through 11."},
        {"DefNoEANLength", 11, ""},
        {"DefCopies", 0, "\"On new bills, copies to print\" must be 1 through 9999."},
        {"DefCopies", 9999, ""},
        {"DefNo", QVariant(), "\"Next BOL # to Use\" must be 0 through 9999999999."},
        {"DefNo", -1, "\"Next BOL # to Use\" must be 0 through 9999999999."},
        {"DefNo", 10000000000LL, "\"Next BOL # to Use\" must be 0 through 9999999999."},
        {"DefNo", 0, ""},
        {"DefNo", 9999999999LL, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        DefaultsEditor editor(conn(), rec);
        ASSERT_TRUE(editor.open());
        // Every case opens a fresh editor on the same database, so values saved by earlier cases
        // are part of this snapshot.
        const QString before = stored();
        ASSERT_TRUE(editor.row().setValue(QLatin1String(k.column), k.value));
        const Result saved = editor.save();
        EXPECT_EQ(saved.message, QLatin1String(k.message));
        // True when the first character is not the terminator, i.e. a refusal is expected.
        if (*k.message) {
            EXPECT_EQ(stored(), before);
            // The refused edit stays marked as changed, so a later save would still carry it.
            EXPECT_TRUE(editor.row().isChanged(QLatin1String(k.column)));
        } else {
            // Read back as a number, so 9999999999 and 0 are compared by value.
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT %1 FROM Defaults").arg(QLatin1String(k.column))).toDouble(),
                      k.value.toDouble());
        }
    }
}

// Emptying "Next BOL # to Use" on the screen is refused with the message; nothing is written and
// the next bill keeps its number.
TEST_P(DefaultsTest, AnEmptyNextNumberIsRefusedOnTheScreen)
{
    runDefaults([&](QDialog* w) {
        // Taken after opening, so it holds the settings made then, and the refused save is
        // compared against them.
        const QString before = stored();   // with the settings made on opening
        auto* next = child<QLineEdit>(w, QStringLiteral("EFDefNo"));
        EXPECT_EQ(next->text(), QStringLiteral("1"));
        // An empty string makes typeInto send Delete, leaving the field empty.
        typeInto(next, QString());
        EXPECT_TRUE(next->text().isEmpty());
        EXPECT_TRUE(command(w, "SBSave")->isEnabled());
        command(w, "SBSave")->trigger();
        // An emptied field is refused with the same message as a null DefNo in
        // NumbersOutsideTheirRangesAreRefused.
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("\"Next BOL # to Use\" must be 0 through 9999999999.")});
        EXPECT_TRUE(command(w, "SBSave")->isEnabled());
        EXPECT_EQ(stored(), before);
        // A typed number goes in with the next save.
        typeInto(next, QStringLiteral("0"));
        msgs.clear();
        command(w, "SBSave")->trigger();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_FALSE(command(w, "SBSave")->isEnabled());
    });
    // 0 is stored as a number, not as NULL.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 0.0);
    EXPECT_FALSE(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).isNull());
}

// The report folder: only a folder that can be reached and fits is taken; the caller gets the
// folder the row then holds.
TEST_P(DefaultsTest, TheReportFolderIsPickedAndChecked)
{
    // The folder and everything under it are removed when `base` goes out of scope.
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString good = QDir(base.path()).filePath(QStringLiteral("templates"));
    ASSERT_TRUE(QDir().mkpath(good));
    // Appends "deeper-folder" until the path exceeds 100 characters. Each step adds 14, so a
    // 20-character base ends at 104.
    QString deep = base.path();
    while (deep.size() <= 100)
        deep = QDir(deep).filePath(QStringLiteral("deeper-folder"));
    ASSERT_TRUE(QDir().mkpath(deep));
    struct Case {
        QString folder;
        QString message;   // empty: taken
    };
    // Refused cases come first, so Save is still off until the good folder is taken.
    const Case cases[] = {
        {QStringLiteral("/no/such/folder/here"), QStringLiteral("The folder \"/no/such/folder/here\" cannot be reached.")},
        {deep, QStringLiteral("The folder \"%1\" is too long to be stored (at most 100 characters).").arg(deep)},
        {good, QString()},
    };
    runDefaults([&](QDialog* w) {
        auto* folder = child<QLineEdit>(w, QStringLiteral("DLBQueryDirFolder"));
        EXPECT_EQ(folder->text(), QStringLiteral("reports"));
        for (const Case& k : cases) {
            SCOPED_TRACE(k.folder.toStdString());
            msgs.clear();
            // The folder the chooser opened by Browse will return.
            msgs.chooseFileAnswer(k.folder);
            child<QPushButton>(w, QStringLiteral("BtnQueryDirBrowse"))->click();
            EXPECT_EQ(msgs.texts(), k.message.isEmpty() ? QStringList() : QStringList{k.message});
            // A refused folder leaves the field at "reports" and Save off; the taken folder
            // appears in the field and turns Save on.
            EXPECT_EQ(folder->text(), k.message.isEmpty() ? k.folder : QStringLiteral("reports"));
            EXPECT_EQ(command(w, "SBSave")->isEnabled(), k.message.isEmpty());
        }
        command(w, "SBSave")->trigger();
    });
    // The full chosen path is stored, and the record gets the same text.
    EXPECT_EQ(text(QStringLiteral("SELECT DefQueryFolder FROM Defaults")), good);
    EXPECT_EQ(rec.ReportFolder, good);
}

// What no control can show is written back as stored; the password is stored as typed.
TEST_P(DefaultsTest, StoredValuesNoControlShowsAreKept)
{
    // Values that no control on the screen can show, e.g. a port that is not a number.
    for (const auto& [key, value] : {std::pair{"WEIGHTLBL", "7"}, {"CONS_FREIGHT", "x"}, {"EMAIL_SMTP_PORT", "abc"}})
        ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QString::fromLatin1(key), QString::fromLatin1(value), QString()));
    // A DefOrigins and a fractional DefNo that must survive the save unchanged.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefOrigins = ?, DefNo = ?"), {QStringLiteral("Z"), 12.5}));
    runDefaults([&](QDialog* w) {
        // A quote and a space in the password check that it is stored exactly as typed.
        typeInto(child<QLineEdit>(w, QStringLiteral("EFEMailAuthPswd")), QStringLiteral("Pa'ss w0rd"));
        EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFEMailAuthPswd"))->echoMode(), QLineEdit::Password);
        // One edit, so the save must write every other value back as it was read.
        command(w, "SBSave")->trigger();
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(setting("WEIGHTLBL"), QStringLiteral("7"));
    EXPECT_EQ(setting("CONS_FREIGHT"), QStringLiteral("x"));
    EXPECT_EQ(setting("EMAIL_SMTP_PORT"), QStringLiteral("abc"));
    EXPECT_EQ(setting("EMAIL_AUTH_PSWD"), QStringLiteral("Pa'ss w0rd"));
    EXPECT_EQ(text(QStringLiteral("SELECT DefOrigins FROM Defaults")), QStringLiteral("Z"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 12.5);
}

// A user who may only view: every value shown, nothing changeable, nothing written.
TEST_P(DefaultsTest, AViewOnlyUserWritesNothing)
{
    {
        // Opening an editor once makes the fifteen settings. The view-only screen then has nothing
        // to create, and `before` already holds them.
        DefaultsEditor first(conn(), rec);   // the settings exist already
        ASSERT_TRUE(first.open());
    }
    // 'V' is the right to view the defaults only.
    rec.Rights.Defaults = 'V';
    const QString before = stored();
    runDefaults([&](QDialog* w) {
        EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFDefNoPrefix"))->text(), QStringLiteral("0614141"));
        EXPECT_FALSE(command(w, "SBSave")->isEnabled());
        // Typing and clicking are attempted, but the controls take no change; Save and the
        // controls checked below stay off.
        typeInto(child<QLineEdit>(w, QStringLiteral("EFDefNoPrefix")), QStringLiteral("4"));
        typeInto(child<QLineEdit>(w, QStringLiteral("EFEMailName")), QStringLiteral("Desk"));
        child<QRadioButton>(w, QStringLiteral("RGPalletLabelOrder1"))->click();
        EXPECT_FALSE(child<QRadioButton>(w, QStringLiteral("RGPalletLabelOrder1"))->isEnabled());
        EXPECT_FALSE(child<QToolButton>(w, QStringLiteral("SpnDefCopiesUp"))->isEnabled());
        EXPECT_FALSE(child<QPushButton>(w, QStringLiteral("BtnQueryDirBrowse"))->isEnabled());
        EXPECT_FALSE(command(w, "SBSave")->isEnabled());
        // Closing asks nothing, since nothing can have changed.
        w->close();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(rec.ReportFolder, QStringLiteral("/callers/reports"));
}

// The copies arrows stop at 1 and 9999; Help opens topic 50, whose page is in the help folder.
// With HV_SCREENSHOT_DIR set every page is saved as a picture.
TEST_P(DefaultsTest, PagesCopiesArrowsAndHelp)
{
    // 9998 lets one Up click reach the 9999 limit; remit-to O2 must be shown by the origin's name.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefCopies = ?, DefLaRemitToOrNo = ?"), {9998, QStringLiteral("O2")}));
    // Records every help topic opened while it exists.
    help::TopicRecorder topics;
    runDefaults([&](QDialog* w) {
        auto* book = child<QTabWidget>(w, QStringLiteral("NBook"));
        QStringList titles;
        for (int i = 0; i < book->count(); ++i)
            titles << book->tabText(i);
        EXPECT_EQ(titles, (QStringList{QStringLiteral("General"), QStringLiteral("Bill"), QStringLiteral("Print"),
                                       QStringLiteral("Consignees"), QStringLiteral("Folders"), QStringLiteral("E-mail")}));
        // The screen edits one row, so it has no Add or Delete command.
        EXPECT_EQ(command(w, "SBAdd"), nullptr);
        EXPECT_EQ(command(w, "SBDelete"), nullptr);
        auto* copies = child<QLineEdit>(w, QStringLiteral("EFDefCopies"));
        auto* up = child<QToolButton>(w, QStringLiteral("SpnDefCopiesUp"));
        auto* down = child<QToolButton>(w, QStringLiteral("SpnDefCopiesDown"));
        // 9998 rises to 9999, and the next click stays at 9999.
        up->click();
        EXPECT_EQ(copies->text(), QStringLiteral("9999"));
        up->click();
        EXPECT_EQ(copies->text(), QStringLiteral("9999"));
        // From 2, one Down click reaches 1, and the next stays at 1.
        typeInto(copies, QStringLiteral("2"));
        down->click();
        EXPECT_EQ(copies->text(), QStringLiteral("1"));
        down->click();
        EXPECT_EQ(copies->text(), QStringLiteral("1"));
        EXPECT_EQ(child<QToolButton>(w, QStringLiteral("BtnBillRemitToOrNoDel"))->toolTip(), QStringLiteral("Removes this reference"));
        EXPECT_EQ(child<QWidget>(w, QStringLiteral("RGSUDefPrinter"))->toolTip(), QStringLiteral("Ask to set default printer on start-up?"));
        auto* remitTo = child<ui::LookupCombo>(w, QStringLiteral("LULaRemitToOrNo"));
        EXPECT_EQ(remitTo->displayText(), QStringLiteral("Origin Two"));
        EXPECT_EQ(remitTo->dialogCaption(), QStringLiteral("Lookup Origin"));
        EXPECT_EQ(remitTo->list()->size(), 2);
        EXPECT_EQ(hvtest::captionFaults(w), QStringList());
        command(w, "Help1")->trigger();
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        // Only on SQLite: the test runs once per backend, and the same file names would otherwise
        // be written twice.
        if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
            // Shown at one fixed size so every page is grabbed with the same layout.
            w->showNormal();
            w->resize(900, 600);
            const char* names[] = {"general", "bill", "print", "consignees", "folders", "e-mail"};
            for (int i = 0; i < book->count(); ++i) {
                book->setCurrentIndex(i);
                // Gives the newly selected page time to paint before it is grabbed.
                QTest::qWait(20);
                EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("defaults-%1.png").arg(QLatin1String(names[i])))));
            }
        }
        // The delete button clears the remit-to reference, which the save stores as NULL.
        child<QToolButton>(w, QStringLiteral("BtnBillRemitToOrNoDel"))->click();
        EXPECT_TRUE(remitTo->key().isEmpty());
        // Yes saves copies 1 and the cleared reference.
        closeAnswering(w, MsgAnswer::Yes);
    });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save Your Changes?")});
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT DefLaRemitToOrNo FROM Defaults")).isNull());
    EXPECT_EQ(text(QStringLiteral("SELECT DefCopies FROM Defaults")), QStringLiteral("1"));
    EXPECT_EQ(topics.topics(), QList<int>{50});
    // Topic 50 has its page under the program folder's help directory.
    EXPECT_TRUE(QFileInfo(QDir(hvtest::programDir()).filePath(QStringLiteral("help/50.html"))).isFile());
}

// Instantiates every TEST_P in the file for both database backends, which backend() tells apart.
HV_BOTH_BACKENDS(DefaultsTest);

} // namespace
