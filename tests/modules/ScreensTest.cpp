// The maintenance screens as the main window opens them, the main window's module commands,
// and the About window. With HV_SCREENSHOT_DIR set the screens are saved there as pictures
// (docs/screenshots: origins.png, carriers.png, consignees.png, about.png).
#include "BillController.h"
#include "CaptionWalk.h"
#include "DataGrid.h"
#include "FailureInjection.h"
#include "FieldEdits.h"
#include "HelpService.h"
#include "ModuleCommands.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "PathRows.h"
#include "TFormAbout.h"
#include "TFormLading.h"
#include "TextRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace hv;
using namespace hv::mainprog;
using hv::modules::ModuleKind;

namespace {

// Links the desktop would open.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Registers this object for five URL schemes, so QDesktopServices sends links to open() and
    // records them instead of handing them to the desktop.
    LinkRecorder()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters every scheme, so no handler is left pointing at a destroyed recorder.
    ~LinkRecorder() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // The links in the order they were opened, each as a fully encoded URL string.
    QStringList opened;
public slots:
    // Named by the string "open" in setUrlHandler, so it must stay a slot with this signature.
    void open(const QUrl& url) { opened << url.toString(QUrl::FullyEncoded); }
};

// Finds a child by object name and reports a missing one through EXPECT, returning null so the
// caller decides whether to go on.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Fails the test at the click if the command is missing or disabled, rather than at a later check
// that it had an effect. The ASSERTs end only this helper.
void click(QWidget* w, const char* action)
{
    auto* a = w->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_TRUE(a) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
}

// Selecting all first makes the key clicks replace the whole text, e.g. "O1" becomes "O9", through
// real key events that the screen's edit handling sees.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Every visible control of the page lies inside it: nothing is cut off.
void expectNothingCutOff(QWidget* page)
{
    // The page's own rectangle; every child below is compared with it in page coordinates.
    const QRect area = page->rect();
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Hidden controls and tab widgets are skipped; a tab widget's pages are checked one by one
        // by the caller.
        if (!w->isVisibleTo(page) || qobject_cast<QTabWidget*>(w))
            continue;
        // Only edits, buttons, labels, group boxes and memo fields are checked; other widgets,
        // such as the grid's inner parts, are left out.
        if (!(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)
              || qobject_cast<QGroupBox*>(w) || qobject_cast<QPlainTextEdit*>(w)))
            continue;
        // The child's rectangle mapped into the page, so nested controls are checked against the
        // page, not their parent.
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area.contains(r)) << qPrintable(w->objectName()) << " of " << qPrintable(page->objectName()) << " at "
                                      << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // A single-line label with text must be at least as wide as its size hint; a narrower
        // label clips its text even if it lies inside the page.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(w->width(), label->sizeHint().width()) << qPrintable(label->text());
        }
    }
}

class ScreensTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // A Control row whose version field holds the scrambled text of "3.2"; the
        // check-for-updates command later passes "3.2" as its key.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))}));
        hvtest::insertMasterFixture(conn());
        // Gives origin O1 an address, phone, e-mail, web address and contact, so the screens, the
        // link buttons and the emptied-field test have values to show.
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Origins SET OrAddr1 = ?, OrState = ?, OrPostal = ?, OrPhone = ?, OrEMail = ?, OrWeb = ?, "
                                               "OrContact1 = ?, OrPhone1 = ?, OrCountry = ? WHERE OrNo = ?"),
                                {QStringLiteral("1200 Harbor Road"), QStringLiteral("IL"), QStringLiteral("62701"), QStringLiteral("217-555-0100"),
                                 QStringLiteral("ship@acme.example"), QStringLiteral("www.acme.example"), QStringLiteral("Dana Miles"),
                                 QStringLiteral("217-555-0101"), QStringLiteral("USA"), QStringLiteral("O1")}));
        // The main window is created by the fixture; ProgramFolder is set to the folder where the
        // test database wrote its settings file.
        window = std::make_unique<TFormLading>(nullptr, false);
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        // Help requests from the main window are swallowed, so no help viewer opens during tests.
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
        // Startup must reach Ready; on failure the messages it showed are printed.
        ASSERT_EQ(window->runStartup(), StartupResult::Ready) << qPrintable(msgs.texts().join(u'\n'));
        // The main window's module commands; every command test goes through these hooks.
        commands = ModuleCommands::of(window.get());
        ASSERT_TRUE(commands);
        // Startup messages are cleared so each test counts only its own.
        msgs.clear();
    }
    void TearDown() override
    {
        // Resets the module folder and destroys the window before restoring the working directory
        // and running the base teardown.
        modules::SetModuleFolder({});
        window.reset();
        // Restores the working directory captured when the fixture was built, in case the run
        // changed it.
        QDir::setCurrent(saved);
        hvtest::DbTest::TearDown();
    }
    // One value of a query, as text; e.g. a COUNT of 4 comes back as "4".
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }
    // Opens a maintenance screen through its main-window command and runs `f` on it.
    void openScreen(const char* command, const std::function<void(QDialog*)>& f)
    {
        hvtest::ModalDriver driver(f);
        auto* a = qobject_cast<QAction*>(window->control(QString::fromLatin1(command)));
        ASSERT_TRUE(a) << command;
        a->trigger();
        EXPECT_TRUE(driver.ran()) << command << ": " << qPrintable(msgs.texts().join(u'\n'));
    }
    void screenshot(QDialog* w, const QString& name)
    {
        // Shown normal at a fixed 1060x640 and given a short wait, so layout has settled before
        // sizes are checked.
        w->showNormal();
        w->resize(1060, 640);
        QTest::qWait(20);
        // Every page of every tab widget is brought up in turn and checked for cut-off controls;
        // then the first page is selected again for the picture.
        for (QTabWidget* book : w->findChildren<QTabWidget*>()) {
            for (int i = 0; i < book->count(); ++i) {
                book->setCurrentIndex(i);
                QCoreApplication::processEvents();
                expectNothingCutOff(book->widget(i));
            }
            book->setCurrentIndex(0);
        }
        QCoreApplication::processEvents();
        // The grab is always taken and checked; it is saved only when HV_SCREENSHOT_DIR is set.
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
        }
    }

    // Captured when the fixture is built, before SetUp runs, and restored in TearDown.
    QString saved = QDir::currentPath();
    hvtest::ScriptedMessages msgs;
    std::unique_ptr<TFormLading> window;
    ModuleCommands* commands = nullptr;
};

TEST_P(ScreensTest, OriginsFromTheMainWindowARenameCarriesIntoTheBill)
{
    int reloads = 0;
    // Fakes an open bill whose values come from bill B1 in the database, and counts how often the
    // bill's keys are reloaded.
    commands->hooks().billOpen = [] { return true; };
    commands->hooks().billValue = [this](const QString& column) {
        return text(QStringLiteral("SELECT %1 FROM Lading WHERE LaNo = ?").arg(column), {QStringLiteral("B1")});
    };
    commands->hooks().reloadBillKeys = [&reloads] { ++reloads; };
    QString positionedOn;
    openScreen("SBOrigins", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Origins"));
        auto* grid = child<ui::DataGrid>(w, "DBGOrigins");
        // The key the grid sits on when the screen opens, which is the open bill's origin.
        positionedOn = grid->currentKey();
        // Add one: it comes as "New" with the focus on its number.
        click(w, "SBAdd");
        auto* number = child<QLineEdit>(w, "EFOrNo");
        EXPECT_EQ(number->text(), QStringLiteral("New"));
        // Also accepts no focus widget at all, for runs where the window never becomes active.
        EXPECT_TRUE(number->hasFocus() || QApplication::focusWidget() == nullptr);
        typeInto(number, QStringLiteral("WH1"));
        typeInto(child<QLineEdit>(w, "EFOrName"), QStringLiteral("North Warehouse"));
        click(w, "SBSave");
        EXPECT_EQ(grid->currentKey(), QStringLiteral("WH1"));
        // A bill uses it meanwhile; the rename follows into the bill.
        EXPECT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaOrNo = ? WHERE LaNo = ?"), {QStringLiteral("WH1"), QStringLiteral("B2")}));
        typeInto(number, QStringLiteral("WH2"));
        click(w, "SBSave");
        EXPECT_EQ(grid->currentKey(), QStringLiteral("WH2"));
        // After a save nothing is pending, so Save is disabled.
        EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("SBSave"))->isEnabled());
        click(w, "SBExit");
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(positionedOn, QStringLiteral("O1"));   // the open bill's origin
    // The session's key is still O1, the value set for the call, so the screen's moves through the
    // rows were not copied back.
    EXPECT_EQ(window->session().rec.ScreenKey1.str(), QStringLiteral("O1"));
    EXPECT_EQ(text(QStringLiteral("SELECT LaOrNo FROM Lading WHERE LaNo = ?"), {QStringLiteral("B2")}), QStringLiteral("WH2"));
    EXPECT_EQ(text(QStringLiteral("SELECT OrName FROM Origins WHERE OrNo = ?"), {QStringLiteral("WH2")}), QStringLiteral("North Warehouse"));
    // One reload of the bill's keys follows the screen, matching the "billkeys" step the command
    // cases expect.
    EXPECT_EQ(reloads, 1);
}

TEST_P(ScreensTest, TheOpenBillShowsARenamedOriginAtOnce)
{
    // A real open bill this time, shown in the notebook, instead of the hook-fed one above.
    ASSERT_TRUE(window->bills().openBill(QStringLiteral("B1")));
    window->showNotebook();
    openScreen("Origins1", [&](QDialog* w) {
        EXPECT_EQ(child<ui::DataGrid>(w, "DBGOrigins")->currentKey(), QStringLiteral("O1"));
        typeInto(child<QLineEdit>(w, "EFOrNo"), QStringLiteral("O9"));
        click(w, "SBSave");
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(window->session().rec.ScreenKey1.str(), QStringLiteral("O1"));
    // Both the stored bill and the open bill show the renamed number O9, and the open bill is not
    // marked changed by it.
    EXPECT_EQ(text(QStringLiteral("SELECT LaOrNo FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}), QStringLiteral("O9"));
    ASSERT_TRUE(window->bills().isOpen());
    EXPECT_EQ(window->bills().value(QStringLiteral("LaOrNo")).toString(), QStringLiteral("O9"));
    EXPECT_FALSE(window->bills().isChanged());
    // Its remit-to origin stays as it was.
    EXPECT_EQ(window->bills().value(QStringLiteral("LaRemitToOrNo")).toString(), QStringLiteral("O1"));
}

// The defaults from the main window: a saved folder and pallet label order reach the session.
TEST_P(ScreensTest, SavedDefaultsReachTheMainWindow)
{
    QTemporaryDir templates;
    ASSERT_TRUE(templates.isValid());
    // The file chooser's answer is queued, so the browse button receives the temporary folder's
    // path.
    msgs.chooseFileAnswer(templates.path());
    openScreen("SBDefaults", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Default Values"));
        child<QPushButton>(w, "BtnQueryDirBrowse")->click();
        child<QRadioButton>(w, "RGPalletLabelOrder1")->click();
        click(w, "SBSave");
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    // Saving the defaults updates the session's report folder and pallet label order without
    // restarting the window.
    EXPECT_EQ(window->session().rec.ReportFolder, templates.path());
    EXPECT_EQ(window->session().palletLabelOrder, QStringLiteral("1"));
}

TEST_P(ScreensTest, ARenamedOriginReachesAChangedBillWithoutLosingItsEdits)
{
    ASSERT_TRUE(window->bills().openBill(QStringLiteral("B1")));
    window->showNotebook();
    // An unsaved edit on the open bill, which the rename must not lose.
    ASSERT_TRUE(window->bills().setValue(QStringLiteral("LaCaTrailer"), QStringLiteral("TRL-77")));
    ASSERT_TRUE(window->bills().isChanged());
    openScreen("Origins1", [&](QDialog* w) {
        typeInto(child<QLineEdit>(w, "EFOrNo"), QStringLiteral("O9"));
        click(w, "SBSave");
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    // The open bill takes the new origin number, keeps the trailer edit and is still marked
    // changed.
    EXPECT_EQ(window->bills().value(QStringLiteral("LaOrNo")).toString(), QStringLiteral("O9"));
    EXPECT_EQ(window->bills().value(QStringLiteral("LaCaTrailer")).toString(), QStringLiteral("TRL-77"));
    EXPECT_TRUE(window->bills().isChanged());
    // Saving afterwards stores the edit and keeps the renamed number.
    EXPECT_TRUE(window->BtnBillPostClick());
    EXPECT_EQ(text(QStringLiteral("SELECT LaCaTrailer FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}), QStringLiteral("TRL-77"));
    EXPECT_EQ(text(QStringLiteral("SELECT LaOrNo FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}), QStringLiteral("O9"));
}

TEST_P(ScreensTest, ScreensShowTheirPagesTidily)
{
    // A COD fee of raw 125000, which the carriers screen shows as "$12.50", together with other
    // values for the second page.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Carriers SET CaSCAC = ?, CaCODFee = ?, CaNMFC = ?, CaPhone = ?, CaWeb = ? WHERE CaNo = ?"),
                            {QStringLiteral("RDWY"), QVariant::fromValue(Money::fromRaw(125000)), 1, QStringLiteral("800-555-0199"),
                             QStringLiteral("www.roadway.example"), QStringLiteral("C1")}));
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Cons SET CoAddr1 = ?, CoCounty = ?, CoCODPrepaid = ?, CoSpclInst = ? WHERE CoNo = ?"),
                            {QStringLiteral("48 Mill Street"), QStringLiteral("Sangamon"), 1, QStringLiteral("Call before delivery."),
                             QStringLiteral("K1")}));
    // No preset key, so each screen opens without positioning on a given row.
    window->session().rec.ScreenKey1 = QString();
    struct Case {
        const char* command;
        const char* caption;
        const char* grid;
        const char* shot;
        int topic;
    };
    // Each case names the command, the expected caption, the grid, the picture's file name and the
    // help topic.
    const Case cases[] = {
        {"Origins1", "Origins", "DBGOrigins", "origins.png", 65},
        {"Carriers1", "Carriers", "DBGCarriers", "carriers.png", 70},
        {"Consignees1", "Consignees", "DBGCons", "consignees.png", 80},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        // A recorder per case, so each case sees only the topic opened by its own Help press.
        help::TopicRecorder topics;
        openScreen(k.command, [&](QDialog* w) {
            EXPECT_EQ(w->windowTitle(), QString::fromLatin1(k.caption));
            EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
            auto* grid = child<ui::DataGrid>(w, k.grid);
            ASSERT_TRUE(grid);
            // The origins grid holds four rows and the others three; topic 65 marks the origins
            // case.
            EXPECT_EQ(grid->rowsModel()->size(), k.topic == 65 ? 4 : 3);
            EXPECT_EQ(grid->rowsModel()->column(0).title, QStringLiteral("Number"));
            EXPECT_EQ(grid->rowsModel()->column(1).title, QStringLiteral("Name"));
            auto* book = child<QTabWidget>(w, "NBook");
            EXPECT_EQ(book->tabText(0), QStringLiteral("General"));
            EXPECT_EQ(book->tabText(1), QStringLiteral("Other"));
            // Pressing Help records the screen's topic, which is checked after the screen has
            // closed.
            click(w, "Help1");
            for (const char* hint : {"SBExit", "SBSave", "SBAdd", "SBDelete", "SBHelp"})
                EXPECT_FALSE(w->findChild<QAction*>(QString::fromLatin1(hint))->toolTip().isEmpty()) << hint;
            EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("SBExit"))->toolTip(), QStringLiteral("Close and return"));
            EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("SBSave"))->toolTip(), QStringLiteral("Save your edits"));
            // Only the carriers screen has the fee edit; for the others the check is skipped.
            if (auto* fee = w->findChild<ui::MoneyEdit*>(QStringLiteral("EFCaCODFee"))) {
                EXPECT_EQ(fee->text(), QStringLiteral("$12.50"));
            }
            // Checks every tab page for cut-off controls, and saves the picture when a screenshot
            // folder is set.
            screenshot(w, QString::fromLatin1(k.shot));
        });
        EXPECT_EQ(topics.topics(), QList<int>{k.topic});
    }
}

// Every caption of the three screens is tied to the field beside it, and every field has a name.
TEST_P(ScreensTest, EveryCaptionIsTiedToItsField)
{
    window->session().rec.ScreenKey1 = QString();
    for (const char* command : {"Origins1", "Carriers1", "Consignees1"}) {
        SCOPED_TRACE(command);
        openScreen(command, [&](QDialog* w) {
            // captionFaults lists each caption not tied to its field; an empty list means all of
            // them are tied.
            EXPECT_EQ(hvtest::captionFaults(w), QStringList());
            // The second address line and the e-mail and web fields are named too.
            for (QLineEdit* e : w->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^EF..(Addr2|EMail|Web)$"))))
                EXPECT_FALSE(hvtest::captionwalk::accessibleName(e).isEmpty()) << qPrintable(e->objectName());
        });
    }
}

TEST_P(ScreensTest, ControlsHandTheirValuesToTheRow)
{
    // No preset key, so the screen opens on its first row, which the checks below take to be C1.
    window->session().rec.ScreenKey1 = QString();
    openScreen("Carriers1", [&](QDialog* w) {
        auto* fee = child<ui::MoneyEdit>(w, "EFCaCODFee");
        // The fee, SCAC and NMFC controls are on the second page.
        child<QTabWidget>(w, "NBook")->setCurrentIndex(1);
        // Typing "12.5" shows as "$12.50" and is stored as raw 125000.
        typeInto(fee, QStringLiteral("12.5"));
        typeInto(child<QLineEdit>(w, "EFCaSCAC"), QStringLiteral("abcd"));
        child<QCheckBox>(w, "CBxCaNMFC")->click();
        click(w, "SBSave");
        EXPECT_EQ(fee->text(), QStringLiteral("$12.50"));   // "$##,###.##"
        // The extra picture of the second page is saved only for the SQLite backend, so the two
        // backends do not both write the same file.
        if (const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR"); !dir.isEmpty() && backend() == db::Backend::SQLite) {
            EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("carriers-other.png"))));
        }
    });
    const auto carrier = conn().query(QStringLiteral("SELECT CaCODFee, CaSCAC, CaNMFC FROM Carriers WHERE CaNo = ?"), {QStringLiteral("C1")});
    ASSERT_TRUE(carrier && !carrier->empty());
    EXPECT_EQ(carrier->first().money(u"CaCODFee"), Money::fromRaw(125000));
    // "abcd" is stored upper case as "ABCD".
    EXPECT_EQ(carrier->first().text(u"CaSCAC"), QStringLiteral("ABCD"));
    EXPECT_TRUE(carrier->first().flag(u"CaNMFC"));

    // A freight value of 2 selects the third radio button, and a NULL COD value selects neither
    // COD button.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Cons SET CoFreightPrepaid = ? WHERE CoNo = ?"), {2, QStringLiteral("K1")}));
    openScreen("Consignees1", [&](QDialog* w) {
        EXPECT_TRUE(child<QRadioButton>(w, "RGCoFreightPrepaid2")->isChecked());   // 3rd Party
        EXPECT_FALSE(child<QRadioButton>(w, "RGCoCODPrepaid0")->isChecked());      // NULL: none
        EXPECT_FALSE(child<QRadioButton>(w, "RGCoCODPrepaid1")->isChecked());
        child<QTabWidget>(w, "NBook")->setCurrentIndex(1);
        child<QRadioButton>(w, "RGCoFreightPrepaid1")->click();   // Collect
        child<QRadioButton>(w, "RGCoCODPrepaid0")->click();       // Prepaid
        child<QCheckBox>(w, "CBxCoAcceptCheck")->click();
        QTest::keyClicks(child<QPlainTextEdit>(w, "MmoCoSpclInst"), QStringLiteral("Dock 4"));
        // Radio, check box and memo edits each enable Save, so all of them reach the row.
        EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("SBSave"))->isEnabled());
        click(w, "SBSave");
    });
    const auto cons = conn().query(QStringLiteral("SELECT CoFreightPrepaid, CoCODPrepaid, CoAcceptCheck, CoSpclInst FROM Cons WHERE CoNo = ?"),
                                   {QStringLiteral("K1")});
    ASSERT_TRUE(cons && !cons->empty());
    EXPECT_EQ(cons->first().int32(u"CoFreightPrepaid"), 0);
    EXPECT_TRUE(cons->first().flag(u"CoCODPrepaid"));
    EXPECT_TRUE(cons->first().flag(u"CoAcceptCheck"));
    EXPECT_EQ(cons->first().text(u"CoSpclInst"), QStringLiteral("Dock 4"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// An emptied field that held text is saved as the empty text; one that was NULL stays NULL.
TEST_P(ScreensTest, EmptiedFieldsKeepNullWhereTheRowHadNull)
{
    // Positions on O1, which has a first address line but no second one.
    window->session().rec.ScreenKey1 = QStringLiteral("O1");
    openScreen("SBOrigins", [&](QDialog* w) {
        // The first address line held text, so emptying it saves the empty text; the second was
        // NULL, so emptying it leaves NULL.
        auto* address = child<QLineEdit>(w, "EFOrAddr1");
        EXPECT_EQ(address->text(), QStringLiteral("1200 Harbor Road"));
        typeInto(address, QStringLiteral("x"));
        QTest::keyClick(address, Qt::Key_Backspace);
        auto* second = child<QLineEdit>(w, "EFOrAddr2");
        typeInto(second, QStringLiteral("x"));
        QTest::keyClick(second, Qt::Key_Backspace);
        click(w, "SBSave");
    });
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM Origins WHERE OrNo = ? AND OrAddr1 = ? AND OrAddr2 IS NULL"),
                            {QStringLiteral("O1"), QString("")})
                  .toInt(),
              1);
}

TEST_P(ScreensTest, ARefusedSaveOnARowChangeKeepsTheListOnTheEditedRow)
{
    // Starts on O1 and types the number O2, which is already taken.
    window->session().rec.ScreenKey1 = QStringLiteral("O1");
    openScreen("Origins1", [&](QDialog* w) {
        auto* grid = child<ui::DataGrid>(w, "DBGOrigins");
        auto* number = child<QLineEdit>(w, "EFOrNo");
        typeInto(number, QStringLiteral("O2"));   // taken
        // Yes to the prompt on a row change tries to save. The save is refused as a duplicate, so
        // the list stays on O1 with the edit kept and Save still enabled.
        msgs.answer(MsgAnswer::Yes);
        // The short wait lets the row change and its prompt run before the checks.
        grid->setCurrentRow(2);
        QTest::qWait(10);
        EXPECT_EQ(msgs.texts(), (QStringList{"Save Your Changes?", "\"O2\" already exists."}));
        EXPECT_EQ(grid->currentKey(), QStringLiteral("O1"));
        EXPECT_EQ(number->text(), QStringLiteral("O2"));
        EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("SBSave"))->isEnabled());
        // No drops the edit and moves on.
        msgs.clear();
        // No drops the edit and lets the list move to row 2, which holds O3.
        msgs.answer(MsgAnswer::No);
        grid->setCurrentRow(2);
        QTest::qWait(10);
        EXPECT_EQ(grid->currentKey(), QStringLiteral("O3"));
        EXPECT_EQ(number->text(), QStringLiteral("O3"));
        EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("SBSave"))->isEnabled());
    });
    // Still four origins: neither the refused save nor the dropped edit added or changed a row.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Origins")), QStringLiteral("4"));
}

TEST_P(ScreensTest, WebAndMailButtonsOpenOnlyWhatTheyShould)
{
    LinkRecorder links;
    // Gives O2 a web value with a script scheme, which the web button must not open.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Origins SET OrWeb = ? WHERE OrNo = ?"), {QStringLiteral("javascript:alert(1)"), QStringLiteral("O2")}));
    window->session().rec.ScreenKey1 = QStringLiteral("O1");
    openScreen("Origins1", [&](QDialog* w) {
        child<QPushButton>(w, "BtnOriginsWeb")->click();
        child<QPushButton>(w, "BtnOriginsEMail")->click();
        child<ui::DataGrid>(w, "DBGOrigins")->setCurrentRow(1);
        QCoreApplication::processEvents();
        // On O2 the web button opens nothing and shows "Link was not successful." instead.
        child<QPushButton>(w, "BtnOriginsWeb")->click();
    });
    EXPECT_EQ(links.opened, (QStringList{"http://www.acme.example", "mailto:ship@acme.example"}));
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Link was not successful.")});
}

TEST_P(ScreensTest, WithViewRightsNothingCanBeEdited)
{
    // 'V' gives view-only rights on consignees.
    window->session().rec.Rights.Cons = 'V';
    openScreen("Consignees1", [&](QDialog* w) {
        EXPECT_FALSE(child<QTabWidget>(w, "NBook")->isEnabled());
        for (const char* a : {"SBSave", "SBAdd", "SBDelete"})
            EXPECT_FALSE(w->findChild<QAction*>(QString::fromLatin1(a))->isEnabled()) << a;
        // The notes button counts as unusable if it is disabled, hidden, or inside the disabled
        // notebook.
        EXPECT_FALSE(child<QPushButton>(w, "BtnCoNotes")->isEnabled() && child<QPushButton>(w, "BtnCoNotes")->isVisible()
                     && child<QTabWidget>(w, "NBook")->isEnabled());
        auto* grid = child<ui::DataGrid>(w, "DBGCons");
        // Moving through rows still works and shows the third consignee's name.
        grid->setCurrentRow(2);
        EXPECT_EQ(child<QLineEdit>(w, "EFCoName")->text(), QStringLiteral("Consignee Three"));
    });
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_P(ScreensTest, NotesAreEditedInADialog)
{
    openScreen("Carriers1", [&](QDialog* w) {
        // A second driver handles the notes dialog that opens inside the carriers screen; it fills
        // in the memo and accepts.
        hvtest::ModalDriver notes([](QDialog* d) {
            auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("MmoNotes"));
            ASSERT_TRUE(memo);
            memo->setPlainText(QStringLiteral("Pick-ups before noon."));
            d->accept();
        });
        child<QPushButton>(w, "BtnCaNotes")->click();
        EXPECT_TRUE(notes.ran());
        // Accepting the notes marks the screen changed, so Save becomes enabled.
        EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("SBSave"))->isEnabled());
        // Closing asks, and Yes saves.
        msgs.answer(MsgAnswer::Yes);
        w->close();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save Your Changes?")});
    // Yes saved the notes to carrier C1.
    EXPECT_EQ(text(QStringLiteral("SELECT CaNotes FROM Carriers WHERE CaNo = ?"), {QStringLiteral("C1")}), QStringLiteral("Pick-ups before noon."));
}

// ---- the main window's module commands -------------------------------------------------------

struct CommandCase {
    const char* control;
    ModuleKind kind;
    const char* entry;
    bool billOpen;
    bool billChanged;
    const char* key;       // ScreenKey1 at the call; nullptr: unchanged
    QStringList steps;     // what the window did around the call, in order
    // When true, the save hook leaves the bill changed, as a failed save would.
    bool saveFails = false;   // the save leaves the bill changed
    // When true, the close hook leaves the bill open, as a refused close would.
    bool closeFails = false;  // the close leaves the bill open
};

TEST_P(ScreensTest, EveryModuleCommandPreparesAndReloadsAsItShould)
{
    // The six reloads the import, predefined-carrier and inventory commands run after their
    // module.
    const QStringList refreshFiles = {"carriers", "cons", "defaults", "lookups", "pick", "origins"};
    // Concatenates two step lists, e.g. with({"run"}, refreshFiles) gives run followed by the six
    // reloads.
    auto with = [](QStringList a, const QStringList& b) { return a + b; };
    // Each case sets the bill's state, triggers one control and expects the hooks to fire in
    // order. An open bill that is changed is saved and then closed before an import runs. The
    // origins, carriers and consignee screens get the open bill's key, or "" with no bill open.
    // The lookup screens get their control's name as key, and check-for-updates gets "3.2".
    const CommandCase cases[] = {
        {"Import1", ModuleKind::ImportExport, "ImportMenu", true, false, nullptr, with({"close", "run"}, refreshFiles)},
        {"SBImport", ModuleKind::ImportExport, "ImportMenu", true, true, nullptr, with({"save", "close", "run"}, refreshFiles)},
        {"SBImportOrders", ModuleKind::ImportExport, "ImportOrdersMenu", false, false, nullptr, with({"run"}, refreshFiles)},
        {"ExportFreightforAccrual1", ModuleKind::ImportExport, "ExportFreightMenu", true, true, nullptr,
         with({"save", "close", "run"}, refreshFiles)},
        {"SBDefaults", ModuleKind::Maintenance, "DefaultsMenu", true, true, nullptr, {"run", "defaults"}},
        {"Origins1", ModuleKind::Maintenance, "OriginsScreen", true, true, "O1", {"run", "origins", "billkeys"}},
        {"SBOrigins", ModuleKind::Maintenance, "OriginsScreen", false, false, "", {"run", "origins", "billkeys"}},
        {"SBCarriers", ModuleKind::Maintenance, "CarriersScreen", true, false, "C1", {"run", "carriers", "billkeys"}},
        {"Consignees1", ModuleKind::Maintenance, "ConsScreen", true, false, "K1", {"run", "cons", "billkeys"}},
        {"CarrierDescriptions1", ModuleKind::Maintenance, "LookUpMaintScreen", true, false, "CarrierDescriptions1", {"run", "lookups", "pick"}},
        {"CarrierLTLClass1", ModuleKind::Maintenance, "LookUpMaintScreen", false, false, "CarrierLTLClass1", {"run", "lookups", "pick"}},
        {"CarrierLTLNMFC1", ModuleKind::Maintenance, "LookUpMaintScreen", false, false, "CarrierLTLNMFC1", {"run", "lookups", "pick"}},
        {"CarrierTypeCodes1", ModuleKind::Maintenance, "LookUpMaintScreen", false, false, "CarrierTypeCodes1", {"run", "lookups", "pick"}},
        {"Security1", ModuleKind::Maintenance, "SecurityScreen", true, true, nullptr, {"run"}},
        {"ChangePassword1", ModuleKind::Maintenance, "PasswordScreen", true, true, nullptr, {"run"}},
        {"Preferences1", ModuleKind::Maintenance, "PreferencesScreen", true, true, nullptr, {"run", "recent"}},
        {"CheckForUpdates1", ModuleKind::Maintenance, "CheckForUpdatesScreen", true, true, "3.2", {"run"}},
        {"SBCarInfoPD", ModuleKind::Maintenance, "PredefinedCarrierInfoScreen", true, true, "", with({"run"}, refreshFiles)},
        {"PredefinedCarrierInformation1", ModuleKind::Maintenance, "PredefinedCarrierInfoScreen", false, false, "",
         with({"run"}, refreshFiles)},
        {"Reports1", ModuleKind::Reports, "ReportMenu", true, true, nullptr, {"run"}},
        {"SBReports", ModuleKind::Reports, "ReportMenu", false, false, nullptr, {"run"}},
        {"SBInventory", ModuleKind::Inventory, "InventoryList", true, false, nullptr,
         with(with({"save", "run"}, refreshFiles), {"recent", "newest"})},
        {"Inventory1", ModuleKind::Inventory, "InventoryList", false, false, nullptr, {"run"}},
        // A failed save or a refused close stops the command: no module runs, nothing reloads.
        {"SBImport", ModuleKind::ImportExport, "ImportMenu", true, true, nullptr, {"save"}, true},
        {"ImportOrders1", ModuleKind::ImportExport, "ImportOrdersMenu", true, true, nullptr, {"save"}, true},
        {"ExportFreightforAccrual1", ModuleKind::ImportExport, "ExportFreightMenu", true, false, nullptr, {"close"}, false, true},
        {"SBImport", ModuleKind::ImportExport, "ImportMenu", true, true, nullptr, {"save", "close"}, false, true},
        {"SBInventory", ModuleKind::Inventory, "InventoryList", true, true, nullptr, {"save"}, true},
    };
    QStringList steps;
    bool open = false;
    bool changed = false;
    QString runKind;
    ModuleCommandHooks& h = commands->hooks();
    h.billOpen = [&] { return open; };
    h.billChanged = [&] { return changed; };
    bool saveFails = false;
    bool closeFails = false;
    // The bill stays changed only when the case makes the save fail.
    h.saveBill = [&] { steps << "save"; changed = changed && saveFails; };
    // The bill stays open only when the case makes the close fail.
    h.closeBill = [&] { steps << "close"; open = closeFails; };
    // Every column but origin and carrier reads as consignee K1, so the consignee screen's key is
    // K1.
    h.billValue = [&](const QString& column) {
        return column == u"LaOrNo" ? QStringLiteral("O1") : column == u"LaCaNo" ? QStringLiteral("C1") : QStringLiteral("K1");
    };
    h.reloadBillKeys = [&] { steps << "billkeys"; };
    h.rebuildRecentMenu = [&] { steps << "recent"; };
    h.openNewestRecentBill = [&] { steps << "newest"; };
    h.reopenOrigins = [&] { steps << "origins"; };
    h.reopenCarriers = [&] { steps << "carriers"; };
    h.reopenCons = [&] { steps << "cons"; };
    h.reopenDefaults = [&] { steps << "defaults"; };
    h.reopenLookups = [&] { steps << "lookups"; };
    h.refreshCarInfoPDPick = [&] { steps << "pick"; };
    ModuleKind calledKind{};
    QString calledEntry;
    QString keyAtCall;
    // Records the kind, the entry and the session's key at the moment of the call, in place of
    // loading a library.
    h.run = [&](ModuleKind kind, const QString& entry) {
        steps << "run";
        calledKind = kind;
        calledEntry = entry;
        keyAtCall = window->session().rec.ScreenKey1.str();
        return true;
    };
    for (const CommandCase& k : cases) {
        SCOPED_TRACE(k.control);
        steps.clear();
        open = k.billOpen;
        changed = k.billChanged;
        saveFails = k.saveFails;
        closeFails = k.closeFails;
        calledEntry.clear();
        // Set before each trigger, so a command that does not set the key leaves "BEFORE" visible
        // at the call.
        window->session().rec.ScreenKey1 = QStringLiteral("BEFORE");
        auto* a = qobject_cast<QAction*>(window->control(QString::fromLatin1(k.control)));
        ASSERT_TRUE(a);
        a->trigger();
        // Cases whose steps have no "run" must not have called the module; calledEntry was cleared
        // before the trigger to show that.
        if (k.steps.contains(QStringLiteral("run"))) {
            EXPECT_EQ(calledKind, k.kind);
            EXPECT_EQ(calledEntry, QString::fromLatin1(k.entry));
            EXPECT_EQ(keyAtCall, k.key ? QString::fromLatin1(k.key) : QStringLiteral("BEFORE"));
        } else {
            EXPECT_TRUE(calledEntry.isEmpty()) << qPrintable(calledEntry);
        }
        EXPECT_EQ(steps, k.steps);
    }
    // A key longer than 30 characters is cut.
    open = true;
    // A 40-character origin number comes through the bill, and the key passed is its first 30
    // characters.
    h.billValue = [](const QString&) { return QString(40, u'A'); };
    commands->trigger(QStringLiteral("SBOrigins"));
    EXPECT_EQ(keyAtCall, QString(30, u'A'));
    // The defaults command re-reads the pallet-label order (not adding the row when missing).
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("PALLETLABELORDER"), QStringLiteral("1"), {}));
    commands->trigger(QStringLiteral("Defaults1"));
    EXPECT_EQ(window->session().palletLabelOrder, QStringLiteral("1"));
    // With the row gone, the order keeps its last value and no row is added.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path")));
    commands->trigger(QStringLiteral("Defaults1"));
    EXPECT_EQ(window->session().palletLabelOrder, QStringLiteral("1"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Path")).toInt(), 0);
}

TEST_P(ScreensTest, AFailedSaveOfTheOpenBillStopsTheModuleCommand)
{
    ASSERT_TRUE(window->bills().openBill(QStringLiteral("B1")));
    window->showNotebook();
    ASSERT_TRUE(window->bills().setValue(QStringLiteral("LaCaTrailer"), QStringLiteral("TRL-77")));
    // Every UPDATE of Lading now fails, so saving the edited bill fails.
    hvtest::injectFailure(conn(), QStringLiteral("no_bill_save"), QStringLiteral("UPDATE"), QStringLiteral("Lading"));
    QStringList ran;
    commands->hooks().run = [&](ModuleKind, const QString& entry) {
        ran << entry;
        return true;
    };
    // Each of these commands saves a changed bill first; the failed save shows a message, keeps
    // the bill open and changed with its edit, and runs no module.
    for (const char* control : {"SBImport", "ExportFreightforAccrual1", "SBInventory"}) {
        SCOPED_TRACE(control);
        msgs.clear();
        ASSERT_TRUE(commands->trigger(QString::fromLatin1(control)));
        EXPECT_FALSE(msgs.shown.empty());   // the save told why it failed
        EXPECT_TRUE(window->bills().isOpen());
        EXPECT_TRUE(window->bills().isChanged());
        EXPECT_EQ(window->bills().value(QStringLiteral("LaCaTrailer")).toString(), QStringLiteral("TRL-77"));
    }
    EXPECT_TRUE(ran.isEmpty()) << qPrintable(ran.join(u','));
    // Once the save goes through, the command runs.
    hvtest::removeFailure(conn(), QStringLiteral("no_bill_save"), QStringLiteral("Lading"));
    msgs.clear();
    ASSERT_TRUE(commands->trigger(QStringLiteral("SBInventory")));
    EXPECT_EQ(ran, QStringList{QStringLiteral("InventoryList")});
    EXPECT_FALSE(window->bills().isChanged());
    EXPECT_EQ(text(QStringLiteral("SELECT LaCaTrailer FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}), QStringLiteral("TRL-77"));
}

TEST_P(ScreensTest, AMissingModuleLibraryIsToldAndTheWindowGoesOn)
{
    QTemporaryDir empty;
    // An empty module folder, so every library load fails.
    modules::SetModuleFolder(empty.path());
    QStringList steps;
    commands->hooks().reopenOrigins = [&] { steps << "origins"; };
    commands->hooks().reopenLookups = [&] { steps << "lookups"; };
    // The loader's message, then "(Error = N)" and the support line, as in the runner's own tests.
    static const QRegularExpression shape(QStringLiteral("^.+ \\(Error = \\d+\\) Please contact support\\.$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (const char* control : {"SBReports", "SBImport", "SBInventory", "SBOrigins"}) {
        SCOPED_TRACE(control);
        msgs.clear();
        steps.clear();
        // trigger() still returns true, and one error message is shown.
        ASSERT_TRUE(commands->trigger(QString::fromLatin1(control)));
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(shape.match(msgs.last()).hasMatch()) << qPrintable(msgs.last());
        if (QLatin1String(control) == "SBImport") {
            // The import command still runs its reloads after the failed call; only the lookup and
            // origin reloads are recorded here.
            EXPECT_EQ(steps, (QStringList{"lookups", "origins"}));   // the reloads run as after a completed call
        }
        if (QLatin1String(control) == "SBOrigins") {
            EXPECT_EQ(steps, (QStringList{"origins"}));
        }
    }
}

HV_BOTH_BACKENDS(ScreensTest);

TEST(MaintenanceHelp, TheScreensTopicsAreInstalledAndListed)
{
    // The help pages of topics 65, 70 and 80 are installed in the program folder's help folder,
    // each titled for its screen, and the index links all three.
    const QDir folder(QDir(hvtest::programDir()).filePath(QStringLiteral("help")));
    for (const auto& [topic, title] : {std::pair{65, "Origins"}, {70, "Carriers"}, {80, "Consignees"}}) {
        QFile f(folder.filePath(QStringLiteral("%1.html").arg(topic)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << topic;
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("<title>%1</title>").arg(QLatin1String(title))));
    }
    QFile index(folder.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    for (const char* page : {"65.html", "70.html", "80.html"})
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1\"").arg(QLatin1String(page)))) << page;
}

// ---- About -------------------------------------------------------------------------------------

TEST_P(ScreensTest, HelpAboutOpensTheAboutWindow)
{
    // The About window shows the session's data version in its version label.
    window->session().rec.DataVersion = QStringLiteral("3.2");
    QString version;
    openScreen("About1", [&](QDialog* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TFormAbout"));
        version = w->findChild<QLabel*>(QStringLiteral("LblVersion"))->text();
        // A click on the close button hides the window and ends the modal call.
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("SBClose")), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(version, QStringLiteral("3.2"));
}

TEST(AboutWindow, ShowsTitleVersionWebAndCopyright)
{
    SystemRecord rec;
    rec.DataVersion = QStringLiteral("3.2");
    TFormAbout about(rec);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Halvern SQL (tm)"));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("fcLabel1"))->text(), QStringLiteral("Halvern SQL (tm)"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblVerHdr"))->text(), QStringLiteral("Version"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblVersion"))->text(), QStringLiteral("3.2"));
    // The release label stays empty here, with data version 3.2.
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblRealVersion"))->text(), QString());
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblWebHdr"))->text(), QStringLiteral("Web"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblURL"))->text(), TFormAbout::WebAddress());
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblURL"))->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblCopyright"))->text(), TFormAbout::CopyrightLine());
    auto* close = about.findChild<QToolButton*>(QStringLiteral("SBClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("X"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close about"));
    // For data version "3.1" the release text is "(Release 3.2)".
    EXPECT_EQ(TFormAbout::ReleaseText(QStringLiteral("3.1")), QStringLiteral("(Release 3.2)"));

    QStringList opened;
    // A launcher in place of the desktop: clicked links are recorded and reported as opened.
    about.setLauncher([&opened](const QString& link) {
        opened << link;
        return true;
    });
    about.show();
    // Waits until the window is exposed, so label sizes are final before they are checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Every label lies inside the window, and single-line labels are wide enough for their text.
    for (QWidget* w : about.findChildren<QLabel*>()) {
        const QRect r(w->mapTo(&about, QPoint(0, 0)), w->size());
        EXPECT_TRUE(about.rect().contains(r)) << qPrintable(w->objectName());
        if (!static_cast<QLabel*>(w)->wordWrap()) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << qPrintable(w->objectName());
        }
    }
    const QPixmap shot = about.grab();
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("about.png"))));
    }
    QLabel* url = about.findChild<QLabel*>(QStringLiteral("LblURL"));
    // Clicking the address opens it through the launcher, and the window stays open.
    QTest::mouseClick(url, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{TFormAbout::WebAddress()});
    EXPECT_TRUE(about.isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    // A click on the picture closes it too.
    about.show();
    // A click on the window itself, 20 pixels from the left at mid height, closes it.
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(20, about.height() / 2));
    EXPECT_FALSE(about.isVisible());
}

TEST(AboutWindow, ShowsTheReleaseWhenTheDataVersionDiffers)
{
    SystemRecord rec;
    rec.DataVersion = QStringLiteral("3.1");
    TFormAbout about(rec);
    // With data version 3.1, the release label shows the program's release.
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LblRealVersion"))->text(), QStringLiteral("(Release 3.2)"));
}

} // namespace

#include "ScreensTest.moc"
