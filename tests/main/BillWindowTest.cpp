// The bill list panel and the bill notebook in the main window, offscreen, found by their
// control names. With HV_BILL_SCREENSHOTS naming a folder, the screenshot test also saves
// bill-list.png and bill-page-0.png ... bill-page-6.png there.
#include "BillFixture.h"
#include "BillListPanel.h"
#include "CaptionWalk.h"
#include "BillNotebook.h"
#include "DataGrid.h"
#include "FieldEdits.h"
#include "HelpService.h"
#include "IncrementalSearch.h"
#include "LookupCombo.h"
#include "RowsModel.h"
#include "TFormLading.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Fixture for the main window's bill pages and bill list. Each test fills the database first and
// then calls start(), because the window reads the preferences, control row and bills during
// runStartup. TearDown discards any open bill before the window is destroyed.
class BillWindowTest : public hvtest::BillDbTest {
protected:
    // Runs before every test, so the Control row with key 1 exists before any test can call
    // start(); its Ctrl_Junk03 value is stored through ScrambleText rather than as typed.
    void SetUp() override
    {
        hvtest::BillDbTest::SetUp();
        exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))});
    }
    // Starts the window (after the test has put its bills in place).
    void start(const SystemRecord& prefs = {})
    {
        QStringList lines;
        PreferencesToLines(lines, prefs);
        exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk03) VALUES (?, ?)"), {QStringLiteral("$SYS"), TextOfLines(lines)});
        window = std::make_unique<TFormLading>(nullptr, false);
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        window->session().today = QDate(2026, 3, 14);
        // Makes help requests do nothing, so no help viewer opens during a test.
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
        ASSERT_EQ(window->runStartup(), StartupResult::Ready);
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Clears the messages raised during startup, so each test's checks on msgs see only what
        // the test itself caused.
        msgs.clear();
    }
    void TearDown() override
    {
        // Discarding first throws away unsaved edits, so destroying the window cannot stop on the
        // "Save your changes?" question.
        if (window) {
            window->bills().discard();
            window.reset();
        }
        // Restores the working folder that was current when the fixture was built, so a change
        // made while the window ran cannot reach the next test.
        QDir::setCurrent(saved);
        hvtest::BillDbTest::TearDown();
    }
    // Finds a widget of the window by object name. A missing widget is reported as a failure under
    // that name, and null is returned.
    template <class T>
    T* find(const char* name)
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Looks controls up through the window's own registry by name rather than through findChild.
    // Actions such as the post and add buttons are reached this way.
    QAction* action(const char* name) { return qobject_cast<QAction*>(window->control(QString::fromLatin1(name))); }
    // Asks the window whether the named control is disabled, so the check follows the window's own
    // rules and works for actions as well as widgets.
    bool enabled(const char* name) { return !window->isDisabled(QString::fromLatin1(name)); }
    // The radio button of a group that is checked, by caption; empty when none.
    QString checkedRadio(const char* group)
    {
        // Returns the caption of the first checked radio button found among the group box's
        // children.
        for (QRadioButton* r : find<QGroupBox>(group)->findChildren<QRadioButton*>())
            if (r->isChecked())
                return r->text();
        return {};
    }
    // Picks the row whose key column holds key in the lookup's list. Return then commits the
    // choice the same way a user would, so the bill copies that party's values.
    void choose(const char* lookup, const QString& key)
    {
        auto* lu = find<ui::LookupCombo>(lookup);
        const int row = lu->list()->findRow(lu->list()->columnOf(lu->keyColumn()), key);
        ASSERT_GE(row, 0) << qPrintable(key);
        lu->comboBox()->setCurrentIndex(row + 1);   // the first entry is the empty one
        QTest::keyClick(lu->comboBox(), Qt::Key_Return);
    }

    // Captured when the fixture is constructed, before start() runs; TearDown restores it.
    QString saved = QDir::currentPath();
    std::unique_ptr<TFormLading> window;
    help::TopicRecorder topics;
};

// Adding a bill opens it in help topic 100, with the new number shown and origin "Halvern Works"
// prefilled. The first change enables Post and disables Add and Edit until the bill is saved.
TEST_P(BillWindowTest, ScacIsTypedInCapitalsAndAChangeEnablesSave)
{
    start();
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(window->helpTopic(), 100);
    EXPECT_EQ(find<QLabel>("LblLaNo")->text(), window->bills().billNo());
    EXPECT_FALSE(enabled("BtnBillPost"));
    EXPECT_TRUE(enabled("BtnBillAdd"));
    EXPECT_TRUE(enabled("BtnBillEdit"));
    EXPECT_TRUE(find<QPushButton>("BtnBillClose")->isEnabled());
    EXPECT_EQ(find<ui::LookupCombo>("LULaOrNo")->displayText(), QStringLiteral("Halvern Works"));
    EXPECT_EQ(checkedRadio("RGLaPrepaid"), QStringLiteral("Prepaid"));

    window->notebook()->setCurrentIndex(0);
    auto* scac = find<QLineEdit>("EFLaCaSCAC");
    scac->setFocus();
    // The SCAC field turns "rprlx" into "RPRL": the letters become capitals and the fifth
    // character is not accepted.
    QTest::keyClicks(scac, QStringLiteral("rprlx"));
    EXPECT_EQ(scac->text(), QStringLiteral("RPRL"));
    EXPECT_TRUE(enabled("BtnBillPost"));
    EXPECT_FALSE(enabled("BtnBillAdd"));
    EXPECT_FALSE(enabled("BtnBillEdit"));

    auto* amount = find<ui::MoneyEdit>("EFLaFreightCharges");
    amount->setFocus();
    // 1234567.5 is stored in ten-thousandths as 12,345,675,000 raw, and after the save it is shown
    // with grouping and two decimals.
    QTest::keyClicks(amount, QStringLiteral("1234567.5"));
    // Two-digit years are read 1950 to 2049; the save takes the field being edited.
    auto* date = find<ui::DateEdit>("EFLaDate");
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("7/4/49"));
    // Posting while the date is still being edited must take the typed text. "7/4/49" becomes
    // 07/04/2049 because 49 lies in the 1950–2049 window, and no message is raised.
    action("BtnBillPost")->trigger();
    EXPECT_EQ(date->text(), QStringLiteral("07/04/2049"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_FALSE(enabled("BtnBillPost"));
    EXPECT_TRUE(enabled("BtnBillAdd"));
    const QString no = window->bills().billNo();
    EXPECT_EQ(text(QStringLiteral("LaCaSCAC"), no), QStringLiteral("RPRL"));
    EXPECT_EQ(db::variantToMoney(scalar(QStringLiteral("SELECT LaFreightCharges FROM Lading WHERE LaNo = ?"), {no})),
              Money::fromRaw(12345675000));
    EXPECT_EQ(amount->text(), QStringLiteral("1,234,567.50"));
    EXPECT_EQ(db::variantToDateTime(scalar(QStringLiteral("SELECT LaDate FROM Lading WHERE LaNo = ?"), {no})),
              QDateTime(QDate(2049, 7, 4), QTime(0, 0)));
}

// Choosing consignee ACME copies its special instructions and hazmat statement and sets both the
// freight and COD terms to Collect. Choosing carrier RAIL then fills its SCAC and a 12.50 COD fee.
TEST_P(BillWindowTest, ChoosingAConsigneeShowsItsSettingsAndCodFollowsItsBox)
{
    start();
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    choose("LULaCoNo", QStringLiteral("ACME"));
    EXPECT_TRUE(enabled("BtnBillPost"));
    EXPECT_EQ(find<QPlainTextEdit>("MmoLaSpclInst")->toPlainText(), QStringLiteral("Call before delivery"));
    EXPECT_EQ(find<QPlainTextEdit>("MmoLaOrHazmatStmt")->toPlainText(), QStringLiteral("Origin statement"));
    EXPECT_EQ(checkedRadio("RGLaPrepaid"), QStringLiteral("Collect"));
    EXPECT_EQ(checkedRadio("RGLaCODPrepaid"), QStringLiteral("Collect"));
    EXPECT_FALSE(find<QCheckBox>("CkLaCoAcceptCheck")->isChecked());
    choose("LULaCaNo", QStringLiteral("RAIL"));
    EXPECT_EQ(find<QLineEdit>("EFLaCaSCAC")->text(), QStringLiteral("RPRL"));
    EXPECT_EQ(find<ui::MoneyEdit>("EFLaCODFee")->text(), QStringLiteral("12.50"));

    // The remove button empties the number; the copied values stay.
    find<QAbstractButton>("BtnBillCaNoDel")->click();
    EXPECT_TRUE(find<ui::LookupCombo>("LULaCaNo")->key().isEmpty());
    EXPECT_EQ(find<QLineEdit>("EFLaCaSCAC")->text(), QStringLiteral("RPRL"));

    // COD amount, fee and terms are usable only while "Enabled" is ticked.
    auto* cod = find<QCheckBox>("CkLaCODEnabled");
    EXPECT_FALSE(cod->isChecked());
    EXPECT_FALSE(find<ui::MoneyEdit>("EFLaCODAmt")->isEnabled());
    // The COD box sits on page 2, so that page is shown before clicking.
    window->notebook()->setCurrentIndex(2);
    cod->click();
    EXPECT_TRUE(find<ui::MoneyEdit>("EFLaCODAmt")->isEnabled());
    EXPECT_TRUE(find<QGroupBox>("RGLaCODPrepaid")->isEnabled());
    action("BtnBillPost")->trigger();
    const QString no = window->bills().billNo();
    EXPECT_EQ(text(QStringLiteral("LaCoNo"), no), QStringLiteral("ACME"));
    // LaPrepaid = 0 is the stored value of "Collect". LaCODEnabled = 1 confirms the click reached
    // the record.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaNo = ? AND LaCODEnabled = 1 AND LaPrepaid = 0"), {no}), 1);
    // The carrier number removed earlier is saved as NULL, while the SCAC copied from that carrier
    // is kept.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LaCaNo FROM Lading WHERE LaNo = ?"), {no}).isNull());
}

// Typing "S" then "m" in the closed consignee box passes over "Sable Lines" on the way to
// "Smithfield Foods": only the consignee chosen when the field is left is copied into the bill.
// The mouse wheel over a closed origin, consignee or carrier box changes nothing.
TEST_P(BillWindowTest, PassingOverPartiesChoosesNoneAndTheWheelChangesNone)
{
    // SAB and SMI are added so that "S" and then "Sm" land on two different consignees while
    // typing.
    exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoHazmatStmt, CoSpclInst) VALUES (?, ?, ?, ?)"),
         {QStringLiteral("SAB"), QStringLiteral("Sable Lines"), QStringLiteral("Sable statement"), QStringLiteral("Sable instructions")});
    exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoHazmatStmt, CoSpclInst) VALUES (?, ?, ?, ?)"),
         {QStringLiteral("SMI"), QStringLiteral("Smithfield Foods"), QStringLiteral("Smithfield statement"), QStringLiteral("Smithfield instructions")});
    // With no origin hazmat statement the memo starts empty, so any text that shows up later can
    // only come from the consignee.
    exec(QStringLiteral("UPDATE Origins SET OrHazmatStmt = NULL"));
    start();
    // The window must be active for keyboard focus and key clicks to reach the combo boxes.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    window->notebook()->setCurrentIndex(0);
    EXPECT_FALSE(enabled("BtnBillPost"));

    for (const char* name : {"LULaOrNo", "LULaCoNo", "LULaCaNo"}) {
        SCOPED_TRACE(name);
        auto* lu = find<ui::LookupCombo>(name);
        const QString key = lu->key();
        QComboBox* box = lu->comboBox();
        box->setFocus();
        // Two wheel steps down and one up are sent to each closed box. The key and the Post button
        // must stay as they were after focus moves away.
        for (const int delta : {-120, -120, 120}) {
            const QPoint at = box->rect().center();
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        }
        find<QLineEdit>("EFLaOrSID")->setFocus();
        EXPECT_EQ(lu->key(), key);
        EXPECT_FALSE(enabled("BtnBillPost"));
    }

    auto* consignee = find<ui::LookupCombo>("LULaCoNo");
    auto* statement = find<QPlainTextEdit>("MmoLaOrHazmatStmt");
    EXPECT_EQ(statement->toPlainText(), QString());
    consignee->comboBox()->setFocus();
    // Incremental typing only moves the shown entry. Nothing is copied into the bill and Post
    // stays disabled until focus leaves the box.
    QTest::keyClicks(consignee->comboBox(), QStringLiteral("S"));
    EXPECT_EQ(consignee->comboBox()->currentText(), QStringLiteral("Sable Lines"));
    QTest::keyClicks(consignee->comboBox(), QStringLiteral("m"));
    EXPECT_EQ(consignee->comboBox()->currentText(), QStringLiteral("Smithfield Foods"));
    EXPECT_EQ(statement->toPlainText(), QString());   // nothing chosen yet
    EXPECT_FALSE(enabled("BtnBillPost"));
    find<QLineEdit>("EFLaCoCID")->setFocus();
    EXPECT_EQ(consignee->key(), QStringLiteral("SMI"));
    EXPECT_EQ(statement->toPlainText(), QStringLiteral("Smithfield statement"));
    EXPECT_EQ(find<QPlainTextEdit>("MmoLaSpclInst")->toPlainText(), QStringLiteral("Smithfield instructions"));

    // A consignee passed over and saved without leaving the field is the one saved.
    action("BtnBillPost")->trigger();
    const QString no = window->bills().billNo();
    EXPECT_EQ(text(QStringLiteral("LaCoNo"), no), QStringLiteral("SMI"));
    EXPECT_EQ(text(QStringLiteral("LaOrHazmatStmt"), no), QStringLiteral("Smithfield statement"));
    auto* sid = find<QLineEdit>("EFLaOrSID");
    sid->setFocus();
    // Typing in the SID field changes the saved bill again, so the following Post has something to
    // save.
    QTest::keyClicks(sid, QStringLiteral("7"));
    consignee->comboBox()->setFocus();
    // Waiting longer than the keyboard input interval makes "a" start a new search instead of
    // extending "Sm". The box then lands on "Acme Supply".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(consignee->comboBox(), QStringLiteral("a"));
    EXPECT_EQ(consignee->comboBox()->currentText(), QStringLiteral("Acme Supply"));
    // Posting while still in the consignee box saves ACME along with ACME's special instructions,
    // which replace Smithfield's.
    action("BtnBillPost")->trigger();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(text(QStringLiteral("LaCoNo"), no), QStringLiteral("ACME"));
    EXPECT_EQ(text(QStringLiteral("LaSpclInst"), no), QStringLiteral("Call before delivery"));
}

// The bill's money fields show two decimals and take the four the money column holds; the
// amount typed is stored exactly.
TEST_P(BillWindowTest, MoneyFieldsTakeFourDecimals)
{
    // Each case gives a money field, its column, the text typed, the raw value expected in
    // ten-thousandths and the two-decimal text shown after the save. For example, "250.125" is
    // stored as 2,501,250 and shown as "250.13".
    struct Case {
        const char* field;
        const char* column;
        const char* typed;
        qint64 raw;   // stored, in ten-thousandths
        const char* shown;
    };
    const Case cases[] = {
        {"EFLaFreightCharges", "LaFreightCharges", "12.3456", 123456, "12.35"},
        {"EFLaFreightCharges", "LaFreightCharges", "1,234.00019", 12340001, "1,234.00"},   // a fifth decimal cannot be typed
        {"EFLaRating", "LaRating", "0.0049", 49, "0.00"},
        {"EFLaCODAmt", "LaCODAmt", "250.125", 2501250, "250.13"},
        {"EFLaCODFee", "LaCODFee", "7.5", 75000, "7.50"},
    };
    start();
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    const QString no = window->bills().billNo();
    window->notebook()->setCurrentIndex(2);
    // COD is switched on first, because its amount and fee fields can only be edited while it is
    // ticked.
    find<QCheckBox>("CkLaCODEnabled")->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = find<ui::MoneyEdit>(c.field);
        // Shows the notebook page that holds the field, so it can take focus and typed keys.
        for (int page = 0; page < window->notebook()->count(); ++page)
            if (window->notebook()->widget(page)->isAncestorOf(edit))
                window->notebook()->setCurrentIndex(page);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // Each case is posted on its own, and the stored column, the shown text and the field's
        // value are all checked against it. The same field used twice shows that select-all and
        // typing replace the previous amount.
        action("BtnBillPost")->trigger();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(db::variantToMoney(scalar(QStringLiteral("SELECT %1 FROM Lading WHERE LaNo = ?").arg(QString::fromLatin1(c.column)), {no})),
                  Money::fromRaw(c.raw));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(edit->value(), Money::fromRaw(c.raw));
    }
}

// A date being typed keeps its text when a party is picked in the search dialog meanwhile, and
// is finished afterwards.
TEST_P(BillWindowTest, HalfTypedDateSurvivesAPartyPick)
{
    // The window must be active so that the search dialog opens modal over it and becomes the
    // active modal widget.
    start();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    window->notebook()->setCurrentIndex(0);
    auto* date = find<ui::DateEdit>("EFLaDate");
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("07/04/20"));
    bool picked = false;
    // The zero-delay timer fires inside the modal loop of the search dialog opened by the click
    // below. Because click() returns only after that dialog closes, picked is already set when it
    // is checked.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::LookupDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no search dialog";
            return;
        }
        // Typing "zed" and pressing Return picks consignee ZED. The dialog is saved as a
        // screenshot only on the SQLite run, and only when a folder is named.
        QTest::keyClicks(dialog->searchBox(), QStringLiteral("zed"));
        if (const QString folder = qEnvironmentVariable("HV_BILL_SCREENSHOTS"); !folder.isEmpty() && backend() == db::Backend::SQLite) {
            EXPECT_TRUE(dialog->grab().save(QDir(folder).filePath(QStringLiteral("lookup-consignee.png"))));
        }
        QTest::keyClick(dialog->searchBox(), Qt::Key_Return);
        picked = true;
    });
    find<ui::LookupCombo>("LULaCoNo")->searchButton()->click();
    ASSERT_TRUE(picked);
    EXPECT_EQ(find<ui::LookupCombo>("LULaCoNo")->key(), QStringLiteral("ZED"));
    EXPECT_TRUE(find<QCheckBox>("CkLaCoAcceptCheck")->isChecked());   // copied from the consignee
    // The half-typed date keeps its text while the party is picked. Adding "26" at the end then
    // gives 07/04/2026, which is saved as 2026-07-04.
    EXPECT_EQ(date->text(), QStringLiteral("07/04/20"));
    date->setFocus();
    date->end(false);
    QTest::keyClicks(date, QStringLiteral("26"));
    action("BtnBillPost")->trigger();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    const QString no = window->bills().billNo();
    EXPECT_EQ(text(QStringLiteral("LaCoNo"), no), QStringLiteral("ZED"));
    EXPECT_EQ(db::variantToDateTime(scalar(QStringLiteral("SELECT LaDate FROM Lading WHERE LaNo = ?"), {no})),
              QDateTime(QDate(2026, 7, 4), QTime(0, 0)));
}

// Every caption of the notebook is tied to the field beside it, and every field has a name
// (the remove buttons too, after their field).
TEST_P(BillWindowTest, EveryCaptionIsTiedToItsField)
{
    // captionFaults returns an empty list when nothing is wrong. It is checked on the bill
    // notebook, then again on the whole window once the bill list is shown.
    start();
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    EXPECT_EQ(hvtest::captionFaults(window->notebook()), QStringList());
    window->showBillList();
    EXPECT_EQ(hvtest::captionFaults(window.get()), QStringList());
    // Each remove button's accessible name is "Remove " followed by the caption of the field it
    // clears.
    const struct {
        const char* button;
        const char* name;
    } removes[] = {{"BtnBillOrNoDel", "Remove Ship From (Origin)"},
                   {"BtnBillCoNoDel", "Remove Ship To (Consignee)"},
                   {"BtnBillRemitToOrNoDel", "Remove Third Party Freight Charges Bill To"},
                   {"BtnBillCaNoDel", "Remove Carrier"}};
    for (const auto& r : removes)
        EXPECT_EQ(find<QAbstractButton>(r.button)->accessibleName(), QString::fromLatin1(r.name));
    EXPECT_EQ(hvtest::captionwalk::accessibleName(find<ui::LookupCombo>("LULaCoNo")), QStringLiteral("Ship To (Consignee)"));
    // A caption's mnemonic reaches its field.
    auto* sid = find<QLineEdit>("EFLaOrSID");
    // Finds the label whose buddy is the SID field. That buddy link is what lets the label's
    // mnemonic move focus to the field.
    QLabel* sidCaption = nullptr;
    for (QLabel* l : window->notebook()->findChildren<QLabel*>())
        if (l->buddy() == sid)
            sidCaption = l;
    ASSERT_TRUE(sidCaption);
    EXPECT_EQ(sidCaption->text(), QStringLiteral("SID#"));
    EXPECT_EQ(hvtest::captionwalk::accessibleName(sid), QStringLiteral("SID#"));
}

// The fields write the values the Lading columns keep: the remit-to box "Y"/"N", each radio
// button its number, an emptied memo NULL; the COD box writes nothing without the bills letter 'E'.
TEST_P(BillWindowTest, FieldsWriteTheStoredValuesOfTheirColumns)
{
    // One save checks the stored form of every control type: the remit-to box writes "Y", the
    // radio captions write their numbers (Collect 0, Delivered 6, No Customer Section 1, Yes 1),
    // and the track notes memo, emptied by backspace, writes NULL.
    start();
    action("BtnBillAdd")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    const QString no = window->bills().billNo();
    find<QCheckBox>("CkLaUseCoRefAsRemitTo")->click();
    for (const auto& [group, caption] : {std::pair{"RGLaPrepaid", "Collect"}, std::pair{"RGLaTrackStatus", "Delivered"},
                                         std::pair{"RGLaPrintStyle", "No Customer Section"}, std::pair{"RGLaHistory", "Yes"}})
        for (QRadioButton* r : find<QGroupBox>(group)->findChildren<QRadioButton*>())
            if (r->text() == QLatin1String(caption))
                r->click();
    // The track notes memo is on page 6. Typing "x" and then deleting it leaves the memo empty but
    // counted as edited.
    window->notebook()->setCurrentIndex(6);
    auto* notes = find<QPlainTextEdit>("MmoLaTrackNotes");
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("x"));
    QTest::keyClick(notes, Qt::Key_Backspace);
    action("BtnBillPost")->trigger();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(text(QStringLiteral("LaUseCoRefAsRemitTo"), no), QStringLiteral("Y"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaNo = ? AND LaPrepaid = 0 AND LaTrackStatus = 6 "
                                   "AND LaPrintStyle = 1 AND LaHistory = 1 AND LaTrackNotes IS NULL"),
                    {no}),
              1);

    // Unticking the remit-to box here is saved by the second post below as "N".
    find<QCheckBox>("CkLaUseCoRefAsRemitTo")->click();
    // With the bills letter set to 'V', a click on the COD box must leave the record's value
    // unchanged. 'E' is restored before posting so the save can go through.
    window->session().rec.Rights.Bill = 'V';
    window->notebook()->setCurrentIndex(2);
    auto* cod = find<QCheckBox>("CkLaCODEnabled");
    const bool before = window->bills().value(QStringLiteral("LaCODEnabled")).toBool();
    cod->click();
    EXPECT_EQ(window->bills().value(QStringLiteral("LaCODEnabled")).toBool(), before);
    window->session().rec.Rights.Bill = 'E';
    action("BtnBillPost")->trigger();
    EXPECT_EQ(text(QStringLiteral("LaUseCoRefAsRemitTo"), no), QStringLiteral("N"));
}

// Bills A1, B2 and C3 show under the default "No" history filter; D4 is added in history and is
// hidden. The list opens on its last row, sorted by number, with the number title highlighted and
// the shipped B2 in green text.
TEST_P(BillWindowTest, ListSortsByTheClickedTitleAndStandsOnTheSameBill)
{
    addBill(QStringLiteral("A1"), QStringLiteral("ZED"), QStringLiteral("HOME"));
    addBill(QStringLiteral("B2"), QStringLiteral("ACME"), QStringLiteral("WEST"));
    addBill(QStringLiteral("C3"), {}, QStringLiteral("HOME"));
    addBill(QStringLiteral("D4"), QStringLiteral("ZED"), {}, {}, true);
    exec(QStringLiteral("UPDATE Lading SET LaShipped = 1 WHERE LaNo = ?"), {QStringLiteral("B2")});
    start();
    action("BtnBillEdit")->trigger();
    BillListPanel* list = window->billList();
    EXPECT_EQ(window->helpTopic(), 150);
    ASSERT_EQ(list->rowCount(), 3);   // "No": D4 is in history
    EXPECT_EQ(list->currentBillNo(), QStringLiteral("C3"));   // the last row
    ui::DataGrid* grid = list->grid();
    EXPECT_TRUE(grid->isTitleHighlighted(QStringLiteral("LaNo")));
    EXPECT_EQ(grid->titleBar()->titleBackground(), QColor(0, 128, 0));
    EXPECT_EQ(grid->rowColors(1).text, QColor(0, 128, 0));   // B2 has shipped

    // A click on the group title "Consignee" sorts by the consignee's name.
    ASSERT_TRUE(grid->locateKey(QStringLiteral("A1")));
    // The click goes to the group band above the consignee name column rather than to its title.
    // The sort field is kept in the session as ladLUSortField.
    const QRect band = grid->titleBar()->groupRect(grid->rowsModel()->columnOf(u"CoName"));
    ASSERT_TRUE(band.isValid());
    QTest::mouseClick(grid->titleBar()->viewport(), Qt::LeftButton, {}, band.center());
    EXPECT_EQ(window->session().ladLUSortField, QStringLiteral("CoName"));
    EXPECT_TRUE(grid->isTitleHighlighted(QStringLiteral("CoName")));
    EXPECT_FALSE(grid->isTitleHighlighted(QStringLiteral("LaNo")));
    EXPECT_EQ(list->currentBillNo(), QStringLiteral("A1"));
    EXPECT_EQ(grid->currentColumnKey(), QStringLiteral("CoName"));
    // C3 has no consignee, so it sorts ahead of the named ones; A1 stays current across the
    // re-sort.
    EXPECT_EQ(grid->rowsModel()->text(0, u"LaNo"), QStringLiteral("C3"));   // no consignee first
    EXPECT_EQ(list->searchBox()->searchColumn(), QStringLiteral("CoName"));

    // The search box searches consignee names now.
    QTest::keyClicks(list->searchBox(), QStringLiteral("acm"));
    EXPECT_EQ(list->currentBillNo(), QStringLiteral("B2"));

    // "Both" shows the bill in history, on a grey background.
    find<QGroupBox>("RGLadLUHistory")->findChildren<QRadioButton*>()[1]->click();
    ASSERT_EQ(list->rowCount(), 4);
    const int d4 = grid->rowsModel()->findRow(0, QStringLiteral("D4"));
    EXPECT_EQ(grid->rowColors(d4).background, QColor(128, 128, 128));
    EXPECT_EQ(list->currentBillNo(), QStringLiteral("A1"));   // the remembered bill
}

TEST_P(BillWindowTest, DeleteOfSeveralSelectedBillsAsksOnceAndRebuildsTheList)
{
    // Four bills are added for ACME with the same extra arguments, so the two being deleted and
    // the two kept start alike.
    for (const char* no : {"A1", "B2", "C3", "D4"})
        addBill(QString::fromLatin1(no), QStringLiteral("ACME"), {}, {}, false, 1, 1);
    start();
    action("BtnBillEdit")->trigger();
    ui::DataGrid* grid = window->billList()->grid();
    // The current row is set to 1 first, and then a click and a shift-click select rows 1 and 2,
    // which are B2 and C3.
    grid->setCurrentRow(1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->visualRect(grid->model()->index(2, 0)).center());
    ASSERT_EQ(window->billList()->chosenBillNos(), (QStringList{QStringLiteral("B2"), QStringLiteral("C3")}));
    find<QPushButton>("BtnLadLUDel")->click();
    // Deleting a multi-row selection asks one question for the whole batch. The list is then
    // reloaded with two rows, and the CarInfo rows of the deleted bills are gone as well.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete multiple records. Are you sure?")});
    EXPECT_EQ(window->billList()->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo")), 2);
}

// 10,000 bills "B00001" ... "B10000": every third without a consignee, the others by turns at
// ACME ("Acme Supply") and ZED ("zed Hardware"). The list reads them in pages as it shows them;
// what it shows must be the whole statement's order wherever the grid stands.
class LongBillListTest : public BillWindowTest {
protected:
    // Pads to five digits: no(9000) is "B09000" and no(10000) is "B10000", so text order matches
    // number order.
    static QString no(int i) { return QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')); }
    // Inserts the 10,000 rows inside a single transaction, 100 rows per INSERT. Bills where i % 3
    // == 0 get a NULL consignee, which gives 3,333 without a consignee, 3,334 for ACME and 3,333
    // for ZED.
    void addBills()
    {
        ASSERT_TRUE(conn().begin());
        for (int first = 1; first <= 10000; first += 100) {
            QString sql = QStringLiteral("INSERT INTO Lading (LaNo, LaCoNo) VALUES ");
            QVariantList params;
            for (int i = first; i < first + 100; ++i) {
                sql += i == first ? QStringLiteral("(?, ?)") : QStringLiteral(", (?, ?)");
                params << no(i) << (i % 3 == 0 ? QVariant() : QVariant(i % 3 == 1 ? QStringLiteral("ACME") : QStringLiteral("ZED")));
            }
            exec(sql, params);
        }
        ASSERT_TRUE(conn().commit());
    }
    // The bill numbers in the order of the list's whole statement.
    QStringList wholeList(const QString& sortField)
    {
        // Loads the complete list in a single call, with the same history filter and sort field as
        // the window, as the reference order for the paged grid.
        QStringList l;
        const auto rows = LoadBillList(session.main, HistoryFilter::No, sortField);
        EXPECT_TRUE(rows);
        if (rows)
            for (const db::Row r : *rows)
                l << r.text(u"LaNo");
        return l;
    }
    // When backwards is set, rows are read from the last one to the first, so the paged model
    // fetches each page before the one just read. The result is reversed afterwards so it can
    // still be compared in forward order.
    QStringList shown(bool backwards)
    {
        const ui::RowsModel* m = window->billList()->grid()->rowsModel();
        QStringList l;
        for (int r = 0; r < m->size(); ++r)
            l << m->text(backwards ? m->size() - 1 - r : r, u"LaNo");
        if (backwards)
            std::reverse(l.begin(), l.end());
        return l;
    }
    // Clicks either a column's own title or, with band set, the group band above it. The click
    // goes through the title bar's viewport, just as the mouse would.
    void clickTitle(const char* column, bool band = false)
    {
        ui::DataGrid* grid = window->billList()->grid();
        const int c = grid->rowsModel()->columnOf(QString::fromLatin1(column));
        const QRect r = band ? grid->titleBar()->groupRect(c) : grid->titleBar()->titleRect(c);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(grid->titleBar()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_P(LongBillListTest, SortLocateSearchRangeSelectAndDeleteFarDownTheList)
{
    addBills();
    start();
    action("BtnBillEdit")->trigger();
    BillListPanel* list = window->billList();
    ui::DataGrid* grid = list->grid();
    // The grid must be reading in pages here, or this test would not exercise paging.
    ASSERT_TRUE(grid->rowsModel()->isPaged());
    ASSERT_EQ(list->rowCount(), 10000);
    EXPECT_EQ(list->currentBillNo(), no(10000));   // the last row

    // The 9,000th bill, found by its number.
    ASSERT_TRUE(grid->locateKey(no(9000)));
    // In number order B09000 is at row 8999.
    EXPECT_EQ(grid->currentRow(), 8999);
    EXPECT_EQ(list->currentBillNo(), no(9000));

    // Sorted by the consignee's name the list stands on the same bill: no consignee first, then
    // the names, each run by bill number.
    clickTitle("CoName", true);
    ASSERT_EQ(window->session().ladLUSortField, QStringLiteral("CoName"));
    const QStringList byName = wholeList(QStringLiteral("CoName"));
    EXPECT_EQ(list->currentBillNo(), no(9000));
    EXPECT_EQ(grid->currentRow(), byName.indexOf(no(9000)));
    EXPECT_EQ(grid->currentRow(), 2999);
    EXPECT_EQ(shown(true), byName);   // read from the end back, each page before the one read
    // A rebuild keeps the same current bill, and the list is then read from the start forward.
    ASSERT_TRUE(list->rebuild());
    EXPECT_EQ(list->currentBillNo(), no(9000));
    EXPECT_EQ(shown(false), byName);   // read again from the start on, each page after the one read

    // The search box searches the names from the database.
    QTest::keyClicks(list->searchBox(), QStringLiteral("ZED h"));
    EXPECT_EQ(grid->currentRow(), 6667);
    EXPECT_EQ(list->currentBillNo(), byName[6667]);
    EXPECT_EQ(grid->rowsModel()->text(6666, u"CoName"), QStringLiteral("Acme Supply"));
    list->searchBox()->clear();
    QTest::keyClicks(list->searchBox(), QStringLiteral("acme"));
    EXPECT_EQ(grid->currentRow(), 3333);
    // A search with no match returns -1 and does not move the current row.
    EXPECT_EQ(list->searchBox()->search(QStringLiteral("acmex")), -1);
    EXPECT_EQ(grid->currentRow(), 3333);   // no match: the list stays

    // Back to the bill numbers, standing on the 9,000th bill again.
    ASSERT_TRUE(grid->locateKey(no(9000)));
    clickTitle("LaNo");
    ASSERT_EQ(window->session().ladLUSortField, QStringLiteral("LaNo"));
    EXPECT_EQ(grid->currentRow(), 8999);
    EXPECT_EQ(shown(false), wholeList(QStringLiteral("LaNo")));   // read from the start on

    // A range chosen with the mouse around it, then deleted with its lines.
    const QModelIndex from = grid->model()->index(8999, 0);
    const QModelIndex to = grid->model()->index(9001, 0);
    grid->scrollTo(from);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(from).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->visualRect(to).center());
    ASSERT_EQ(list->chosenBillNos(), (QStringList{no(9000), no(9001), no(9002)}));
    // A CarInfo line for B09001 shows that deleting a bill also deletes its lines.
    exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, 1, ?)"), {no(9001), QStringLiteral("Crates")});
    find<QPushButton>("BtnLadLUDel")->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete multiple records. Are you sure?")});
    EXPECT_EQ(list->rowCount(), 9997);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaNo IN (?, ?, ?)"), {no(9000), no(9001), no(9002)}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo")), 0);
    // After the delete the list has 9,997 rows. Everything after the gap moves up by three, so row
    // 8999 holds B09003, and row 8998 still holds B08999.
    EXPECT_EQ(grid->rowsModel()->text(8999, u"LaNo"), no(9003));
    EXPECT_EQ(grid->rowsModel()->text(8998, u"LaNo"), no(8999));
}

TEST_P(LongBillListTest, ABillDeletedElsewhereDoesNotEmptyTheRowsBeforeIt)
{
    addBills();
    start();
    // The sort field is set in the session before the list opens, so the list opens sorted by
    // name.
    window->session().ladLUSortField = QStringLiteral("CoName");
    action("BtnBillEdit")->trigger();
    const QStringList byName = wholeList(QStringLiteral("CoName"));
    const ui::RowsModel* m = window->billList()->grid()->rowsModel();
    ASSERT_EQ(window->billList()->currentBillNo(), byName.last());   // the last page is read
    // Another workstation deletes the first bill of that page, which the page before it would
    // be read from: that page is still read, a run of bills in the list's order (counted from
    // the end, so shifted by the bill that is gone until the next rebuild).
    exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {byName[9800]});
    // Finds where row 9799's bill sits in the old order. Rows 9600 to 9799 must then be 200
    // consecutive bills of that order that end there, with no empty rows.
    const int last = static_cast<int>(byName.indexOf(m->text(9799, u"LaNo")));
    ASSERT_GE(last, 9790);
    for (int r = 9600; r < 9800; ++r)
        ASSERT_EQ(m->text(r, u"LaNo"), byName[last - (9799 - r)]) << r;
}

// Instantiates the TEST_P cases of this fixture. backend() tells each run which database it uses.
HV_BOTH_BACKENDS(LongBillListTest);

TEST_P(BillWindowTest, ClosingTheWindowWithUnsavedChangesAsks)
{
    start();
    action("BtnBillAdd")->trigger();
    const QString no = window->bills().billNo();
    auto* trailer = find<QLineEdit>("EFLaCaTrailer");
    trailer->setFocus();
    QTest::keyClicks(trailer, QStringLiteral("T-100"));
    // First the question is answered with Cancel: the close is refused, and the window stays open
    // with its change. Then it is answered with No: the window closes and the typed trailer is
    // never saved.
    msgs.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->bills().isChanged());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save your changes?")});
    msgs.answer(MsgAnswer::No);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(text(QStringLiteral("LaCaTrailer"), no).isEmpty());
}

TEST_P(BillWindowTest, RecentItemOfABillDeletedMeanwhileReturnsToTheEmptyPage)
{
    addBill(QStringLiteral("00614141000000017"), QStringLiteral("ACME"));
    addBill(QStringLiteral("00614141000000024"), {});
    // Slot 0 of RecentBOLs appears as LastBOLs01 and slot 1 as LastBOLs02. A bill with a consignee
    // is shown with two spaces and then the consignee's name.
    SystemRecord prefs;
    prefs.RecentBOLs[0] = QStringLiteral("00614141000000024");
    prefs.RecentBOLs[1] = QStringLiteral("00614141000000017");
    start(prefs);
    ASSERT_TRUE(action("LastBOLs02")->isVisible());
    EXPECT_EQ(action("LastBOLs02")->text(), QStringLiteral("00614141000000017  Acme Supply"));
    EXPECT_EQ(action("LastBOLs01")->text(), QStringLiteral("00614141000000024"));
    action("LastBOLs02")->trigger();
    ASSERT_TRUE(window->bills().isOpen());
    EXPECT_EQ(window->bills().billNo(), QStringLiteral("00614141000000017"));
    EXPECT_EQ(window->helpTopic(), 100);
    // The opened bill is the newest recent bill now.
    EXPECT_EQ(action("LastBOLs01")->text(), QStringLiteral("00614141000000017  Acme Supply"));

    exec(QStringLiteral("DELETE FROM Lading WHERE LaNo = ?"), {QStringLiteral("00614141000000024")});
    // The bill behind LastBOLs02 was deleted in the meantime. Choosing it raises one message and
    // leaves no bill open; the window falls back to the empty page with help topic 40, and that
    // menu item is hidden.
    action("LastBOLs02")->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("The bill \"00614141000000024\" no longer exists.")});
    EXPECT_FALSE(window->bills().isOpen());
    EXPECT_EQ(window->helpTopic(), 40);
    EXPECT_FALSE(action("LastBOLs02")->isVisible());
    EXPECT_TRUE(enabled("BtnBillAdd"));
    EXPECT_FALSE(enabled("BtnBillPost"));
}

// Every page with a filled bill, and the list, at a usual window size: each page fits (nothing
// is cut off), and the pictures are saved when asked for.
TEST_P(BillWindowTest, ListAndPagesFitTheWindow)
{
    // The bills cycle through eight consignees with full addresses. Bills where i % 7 == 3 go into
    // history, and those where i % 4 == 1 are marked shipped, so the list shows every kind of row.
    const char* cities[] = {"Omaha", "Austin", "Duluth", "Fargo", "Tulsa", "Boise", "Reno", "Akron"};
    const char* names[] = {"Acme Supply", "Northwind Traders", "Bluewater Marine", "Prairie Grain Co-op", "Summit Tools",
                           "Redwood Lumber", "Keystone Plastics", "Harbor Freight Lines"};
    for (int i = 0; i < 8; ++i)
        exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoAddr1, CoCity, CoState, CoCountry, CoPhone) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("C%1").arg(i), QString::fromLatin1(names[i]), QStringLiteral("%1 Main Street").arg(100 + i * 7),
              QString::fromLatin1(cities[i]), QStringLiteral("NE"), QStringLiteral("USA"), QStringLiteral("402-555-01%1").arg(i, 2, 10, QLatin1Char('0'))});
    for (int i = 0; i < 24; ++i) {
        // Bill numbers are "0061414100000" followed by 1000 + 7·i in four digits. For i = 5 this
        // gives 00614141000001035, the bill opened below.
        const QString no = QStringLiteral("0061414100000%1").arg(1000 + i * 7, 4, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaOrNo, LaCaNo, LaOrSID, LaCoCID, LaHistory, LaShipped) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {no, QDateTime(QDate(2026, 2, 1).addDays(i), QTime(0, 0)), QStringLiteral("C%1").arg(i % 8), i % 3 ? QStringLiteral("HOME") : QStringLiteral("WEST"),
              QStringLiteral("RAIL"), QStringLiteral("SID-%1").arg(4400 + i), QStringLiteral("CUST-%1").arg(77 + i), i % 7 == 3, i % 4 == 1});
    }
    for (int n : {1, 2, 4})
        exec(QStringLiteral("INSERT INTO SpclInst (SINo, SIText) VALUES (?, ?)"),
             {n, QStringLiteral("Deliver to dock %1 between 8 and 4.\nCall the receiving office first.").arg(n)});
    start();
    const QString folder = qEnvironmentVariable("HV_BILL_SCREENSHOTS");
    const bool save = !folder.isEmpty() && backend() == db::Backend::SQLite;

    // "Both" is chosen so that the list holds the bills in history as well.
    find<QGroupBox>("RGLadLUHistory")->findChildren<QRadioButton*>()[1]->click();
    action("BtnBillEdit")->trigger();
    // Pending layout and paint events are processed before grabbing, so the image shows the list
    // at its final size.
    QApplication::processEvents();
    const QPixmap listShot = window->grab();
    EXPECT_FALSE(window->notebook()->isVisible());
    EXPECT_EQ(listShot.deviceIndependentSize().toSize(), window->size());
    EXPECT_LE(window->billList()->minimumSizeHint().height(), window->billList()->height());
    if (save) {
        EXPECT_TRUE(listShot.save(QDir(folder).filePath(QStringLiteral("bill-list.png"))));
    }

    // A filled bill.
    window->billList()->grid()->locateKey(QStringLiteral("00614141000001035"));
    find<QPushButton>("BtnLadLUSelect")->click();
    ASSERT_TRUE(window->bills().isOpen());
    BillController& b = window->bills();
    // Every page gets filled values, including long memos, so that the layout checks are made
    // against real content.
    b.chooseParty(BillParty::Carrier, QStringLiteral("RAIL"));
    b.setValue(QStringLiteral("LaPrepaid"), 1);
    b.setValue(QStringLiteral("LaCODPrepaid"), true);
    b.setValue(QStringLiteral("LaCoAcceptCheck"), true);
    b.setValue(QStringLiteral("LaOrFOB"), true);
    b.chooseParty(BillParty::RemitTo, QStringLiteral("WEST"));
    b.setText(QStringLiteral("LaCaTrailer"), QStringLiteral("TRL 48-2291"));
    b.setText(QStringLiteral("LaCaSealNos"), QStringLiteral("884512, 884513"));
    b.setText(QStringLiteral("LaCaProNo"), QStringLiteral("7734-0091-22"));
    b.setText(QStringLiteral("LaCoLocNo"), QStringLiteral("DOCK 4"));
    b.setValue(QStringLiteral("LaFreightCharges"), QVariant::fromValue(Money::fromRaw(18425000)));
    b.setValue(QStringLiteral("LaRating"), QVariant::fromValue(Money::fromRaw(17990000)));
    b.setText(QStringLiteral("LaDiv"), QStringLiteral("02"));
    b.setText(QStringLiteral("LaDept"), QStringLiteral("SHIPPING"));
    b.setValue(QStringLiteral("LaCaNMFC"), true);
    b.setValue(QStringLiteral("LaShipped"), true);
    b.setValue(QStringLiteral("LaExported"), true);
    b.setValue(QStringLiteral("LaExportDate"), QDateTime(QDate(2026, 3, 2), QTime(14, 5, 31)));
    b.setText(QStringLiteral("LaOrHazmatStmt"),
              QStringLiteral("This is to certify that the above-named materials are properly classified, packaged, marked and labeled, "
                             "and are in proper condition for transportation according to the applicable regulations."));
    b.setText(QStringLiteral("LaDecVal1"), QStringLiteral("2.50"));
    b.setText(QStringLiteral("LaDecVal2"), QStringLiteral("pound"));
    b.setText(QStringLiteral("LaSpclInst"), QStringLiteral("Deliver to dock 4 between 8 and 4.\nLift gate required."));
    b.setValue(QStringLiteral("LaCODEnabled"), true);
    b.setValue(QStringLiteral("LaCODAmt"), QVariant::fromValue(Money::fromRaw(25000000)));
    b.setValue(QStringLiteral("LaTrackStatus"), 3);
    b.setText(QStringLiteral("LaTrackNotes"), QStringLiteral("03/14 08:10 picked up at Duluth.\n03/14 17:45 at the Fargo terminal."));
    // The post must succeed. showBill then shows the saved record again, so the fields display the
    // stored values.
    ASSERT_TRUE(window->BtnBillPostClick()) << qPrintable(msgs.texts().join(u'\n'));
    window->notebook()->showBill();

    for (int page = 0; page < window->notebook()->count(); ++page) {
        window->notebook()->setCurrentIndex(page);
        QApplication::processEvents();
        QWidget* w = window->notebook()->widget(page);
        EXPECT_LE(w->minimumSizeHint().width(), w->width()) << page;
        EXPECT_LE(w->minimumSizeHint().height(), w->height()) << page;
        // Every visible child must lie inside its page's rectangle. A label that does not wrap
        // must be at least as wide as its minimum size hint, or its text would be cut off.
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(w) || child->isWindow())
                continue;
            const QRect r(child->mapTo(w, QPoint(0, 0)), child->size());
            EXPECT_TRUE(w->rect().contains(r)) << page << " " << qPrintable(child->objectName()) << " "
                                               << qPrintable(child->metaObject()->className());
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width()) << qPrintable(label->text());
            }
        }
        const QPixmap shot = window->grab();
        if (save) {
            EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("bill-page-%1.png").arg(page))));
        }
    }
    EXPECT_EQ(find<QLabel>("LblLaExportDate")->text(), QStringLiteral("03/02/2026 14:05:31"));
    // Track status 3, set above, is shown as the "In Transit" radio button.
    EXPECT_EQ(checkedRadio("RGLaTrackStatus"), QStringLiteral("In Transit"));
}

// Instantiates the TEST_P cases of BillWindowTest in the same way as LongBillListTest.
HV_BOTH_BACKENDS(BillWindowTest);

} // namespace
