// Enter presses a push button only where the window makes it its default (the log-on's OK and
// the password dialog's OK) or where the button has the focus. Every window of the main program,
// every screen of the module libraries (each line of the runner's manifests) and the windows of
// the setup and backup programs are opened on one database, with the dialogs they open, and every
// push button that is default or auto-default is listed as "window (name): button "caption"". On
// each page of each window every push and tool button that takes the focus is given it and must
// take Return, Enter and Space itself, and Enter in a text field must press nothing but the
// window's marked button; held down (the display's repeats) or with Ctrl, Shift or Alt, Return and
// Enter press nothing, there or in a field, and nor does a held Space on a button. Each button
// pressed is kept from acting, so no command of the window runs.
#include "BillNotebook.h"
#include "BillNumbering.h"
#include "DbTest.h"
#include "HelpService.h"
#include "LookupCombo.h"
#include "MasterRows.h"
#include "ModuleEntry.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "RowsModel.h"
#include "SchemaSupport.h"
#include "SetupCore.h"
#include "StockMovements.h"
#include "TFormBackup.h"
#include "TFormBuild.h"
#include "TFormInit.h"
#include "TFormLading.h"
#include "TFormLoad.h"
#include "TFormLogon.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace hv;
using hv::modules::ModuleKind;

namespace {

const QString kBill = MakeBOLNumber(7, QStringLiteral("0614141"), 17);

// The push buttons that a window makes its default, by window and button name.
const QSet<QString> kDefaultButtons = {QStringLiteral("TFormLogon/BtnOK"), QStringLiteral("TFormPassword/BtnOK")};

QString windowName(const QWidget* window)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(window->metaObject()->className()), window->objectName());
}

QString buttonName(const QAbstractButton* b)
{
    return b->objectName().isEmpty() ? u'"' + b->text() + u'"' : b->objectName();
}

// The buttons of a window that are pressed while this lives, by name. A pressed button is kept
// from acting: a click sends pressed, released and clicked in turn, and the button's signals are
// blocked from its pressed on, so the window's own handlers never run. The buttons are let go at
// the end.
class PressedButtons {
public:
    explicit PressedButtons(QWidget* window)
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            connections_ << QObject::connect(b, &QAbstractButton::pressed, [this, b] {
                names << buttonName(b);
                b->blockSignals(true);
                blocked_ << b;
            });
    }
    ~PressedButtons()
    {
        for (const QMetaObject::Connection& c : connections_)
            QObject::disconnect(c);
        for (const QPointer<QAbstractButton>& b : blocked_)
            if (b)
                b->blockSignals(false);
    }
    PressedButtons(const PressedButtons&) = delete;
    PressedButtons& operator=(const PressedButtons&) = delete;

    QStringList names;

private:
    QList<QMetaObject::Connection> connections_;
    QList<QPointer<QAbstractButton>> blocked_;
};

// How a key comes: pressed; held, as the display's repeats (flagged as repeats, or on X, when the
// flag was not set, a release and a press of one moment); or pressed with a modifier.
enum class Way { Pressed, Repeated, RepeatedUnflagged, WithCtrl, WithShift, WithAlt };
constexpr Way kEveryWay[] = {Way::Pressed, Way::Repeated, Way::RepeatedUnflagged, Way::WithCtrl, Way::WithShift, Way::WithAlt};

QString wayName(Way way)
{
    const char* names[] = {"", "repeated ", "repeated (unflagged) ", "Ctrl+", "Shift+", "Alt+"};
    return QLatin1String(names[int(way)]);
}

// The key as the keyboard sends it (the keypad's Enter with its modifier), the way given.
void pressKey(QWidget* to, Qt::Key key, Way way = Way::Pressed)
{
    static quint64 clock = 1000000;
    Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    switch (way) {
    case Way::Pressed:
        QTest::keyClick(to, key, mods);
        break;
    case Way::Repeated:
        hvtest::sendKey(to, QEvent::KeyPress, key, mods, clock += 40, true);
        hvtest::sendKey(to, QEvent::KeyRelease, key, mods, clock += 40, false);
        break;
    case Way::RepeatedUnflagged:
        hvtest::sendKey(to, QEvent::KeyRelease, key, mods, clock += 40, false);
        hvtest::sendKey(to, QEvent::KeyPress, key, mods, clock, false);
        hvtest::sendKey(to, QEvent::KeyRelease, key, mods, clock += 40, false);
        break;
    case Way::WithCtrl:
    case Way::WithShift:
    case Way::WithAlt:
        mods |= way == Way::WithCtrl ? Qt::ControlModifier : way == Way::WithShift ? Qt::ShiftModifier : Qt::AltModifier;
        QTest::keyClick(to, key, mods);
        break;
    }
}

// Notes every push button that Enter would press, in every window that hides while it lives (a
// closed or finished dialog) and in every window shown when check() is called; and, through
// tryKeys(), every button of a window that does not take its own keys and every text field whose
// Enter presses more than the window's marked button. Message boxes keep their usual default
// buttons and are passed over. visitPages() tries the keys on each page it shows.
class EnterButtons final : public QObject {
public:
    EnterButtons()
    {
        qApp->installEventFilter(this);
        current_ = this;
    }
    ~EnterButtons() override
    {
        qApp->removeEventFilter(this);
        current_ = nullptr;
    }
    static EnterButtons* current() { return current_; }

    // Gives each push and tool button of the window that is shown and takes the focus the focus,
    // and presses Return, Enter and Space on it: it alone must be pressed; held (the display's
    // repeats) or with Ctrl, Shift or Alt they press nothing. Then presses Return and Enter in each
    // text field shown: only the window's marked button may be pressed, and nothing when held or
    // modified. A button or field is tried once while it lives.
    void tryKeys(QWidget* window)
    {
        if (qobject_cast<QMessageBox*>(window))
            return;
        // A dialog just shown may not be the active window yet.
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; })) {
                found_.insert(windowName(window) + QStringLiteral(": does not become active"));
                return;
            }
        }
        QStringList marked;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->window() == window && kDefaultButtons.contains(window->objectName() + u'/' + b->objectName()))
                marked << buttonName(b);
        QPointer<QWidget> focus = QApplication::focusWidget();
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (!(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) || !shown(window, b) || !(b->focusPolicy() & Qt::TabFocus)
                || hasMenu(b) || !firstTry(b))
                continue;
            b->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != b) {
                found_.insert(QStringLiteral("%1: %2 does not take the focus").arg(windowName(window), buttonName(b)));
                continue;
            }
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                for (const Way way : kEveryWay)
                    if (key != Qt::Key_Space || way == Way::Pressed || way == Way::RepeatedUnflagged)
                        press(window, b, key, way, way == Way::Pressed ? QStringList{buttonName(b)} : QStringList());
        }
        for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
            if (!shown(window, e) || qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QAbstractSpinBox*>(e->parentWidget())
                || !firstTry(e))
                continue;
            e->setFocus(Qt::TabFocusReason);
            // The field's own signals are held, so that only the key's way to the buttons shows.
            const QSignalBlocker hold(e);
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
                for (const Way way : kEveryWay)
                    press(window, e, key, way, way == Way::Pressed ? marked : QStringList());
        }
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    }

    void check()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                note(w);
    }
    QStringList found() const
    {
        QStringList l(found_.begin(), found_.end());
        l.sort();
        return l;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            note(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static bool shown(QWidget* window, QWidget* w) { return w->window() == window && w->isVisible() && w->isEnabled(); }
    static bool hasMenu(QAbstractButton* b)
    {
        if (auto* p = qobject_cast<QPushButton*>(b))
            return p->menu();
        auto* t = qobject_cast<QToolButton*>(b);
        return t->menu() || (t->defaultAction() && t->defaultAction()->menu());
    }
    // Whether `w` was not tried yet (a widget made at the address of a deleted one counts as new).
    bool firstTry(QObject* w)
    {
        auto it = tried_.find(w);
        if (it != tried_.end() && *it)
            return false;
        tried_.insert(w, w);
        return true;
    }
    void press(QWidget* window, QWidget* to, Qt::Key key, Way way, const QStringList& expected)
    {
        const QString keyName = wayName(way) + QKeySequence(key).toString();
        if (QApplication::focusWidget() != to) {
            found_.insert(QStringLiteral("%1: %2 lost the focus before %3").arg(windowName(window), to->objectName(), keyName));
            return;
        }
        PressedButtons pressed(window);
        pressKey(to, key, way);
        if (pressed.names != expected)
            found_.insert(QStringLiteral("%1: %2 on %3 pressed [%4]").arg(windowName(window), keyName, to->objectName(), pressed.names.join(u',')));
    }

    void note(QWidget* window)
    {
        if (qobject_cast<QMessageBox*>(window))
            return;
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->window() != window || !(b->isDefault() || b->autoDefault())
                || kDefaultButtons.contains(window->objectName() + u'/' + b->objectName()))
                continue;
            found_.insert(QStringLiteral("%1: %2 \"%3\"").arg(windowName(window), b->objectName(), b->text()));
        }
    }

    QSet<QString> found_;
    QHash<QObject*, QPointer<QObject>> tried_;
    static inline EnterButtons* current_ = nullptr;
};

// Shows every page of every notebook of the window in turn (a page may make its controls when it
// is shown), then the page shown before; the keys are tried on the window and on each page.
void visitPages(QWidget* window)
{
    EnterButtons* enter = EnterButtons::current();
    if (enter)
        enter->tryKeys(window);
    for (QTabWidget* book : window->findChildren<QTabWidget*>()) {
        const int was = book->currentIndex();
        for (int i = 0; i < book->count(); ++i) {
            if (!book->isTabEnabled(i))
                continue;
            book->setCurrentIndex(i);
            QCoreApplication::processEvents();
            if (enter)
                enter->tryKeys(window);
        }
        book->setCurrentIndex(was);
    }
}

template <class T>
T* child(QObject* in, const QString& name)
{
    T* c = in->findChild<T*>(name);
    EXPECT_TRUE(c) << qPrintable(name);
    return c;
}

// Runs `open`, which shows a modal window, and on that window `f` after its pages were shown;
// the window is closed afterwards unless `f` closed it. Fails when no window opened.
void onModal(const QString& what, const std::function<void()>& open, const std::function<void(QDialog*)>& f = {})
{
    hvtest::ModalDriver driver([&](QDialog* d) {
        visitPages(d);
        if (f)
            f(d);
    });
    open();
    EXPECT_TRUE(driver.ran()) << qPrintable(what);
}

class DefaultButtonsTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The per-user work folder (the print run's PDF files) inside the test's own folder.
        oldCache_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        for (const QString& t : setup::MinimumDataTables())
            ASSERT_TRUE(setup::LoadTable(t, hvtest::programDir(), conn(), setup::FileCheck::AtRead)) << qPrintable(t);
        QStringList rights;
        RightsToLines(rights, UserRights::all());
        QString err;
        ASSERT_TRUE(hvtest::insertRows(
            conn(),
            {hvtest::originRow(QStringLiteral("O1"), {{QStringLiteral("OrName"), "Origin One"}}),
             hvtest::consigneeRow(QStringLiteral("K1"), {{QStringLiteral("CoName"), "Consignee One"},
                                                         {QStringLiteral("CoEMail"), "dock@consignee.example"}}),
             hvtest::carrierRow(QStringLiteral("C1"), {{QStringLiteral("CaName"), "Carrier One"}}),
             hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), kBill}, {QStringLiteral("LaOrNo"), "O1"},
                                                        {QStringLiteral("LaCoNo"), "K1"}, {QStringLiteral("LaCaNo"), "C1"},
                                                        {QStringLiteral("LaDate"), QDate(2026, 3, 2).startOfDay()}}),
             hvtest::seedRow(QStringLiteral("CarInfo"), {{QStringLiteral("CFLaNo"), kBill}, {QStringLiteral("CFSubNo"), 1},
                                                         {QStringLiteral("CFDesc"), "Crates"}}),
             hvtest::seedRow(QStringLiteral("CustOrderInfo"), {{QStringLiteral("CILaNo"), kBill}, {QStringLiteral("CISubNo"), 1},
                                                               {QStringLiteral("CIOrderNo"), "PO-1"}}),
             hvtest::seedRow(QStringLiteral("CarInfoPD"), {{QStringLiteral("CFPDNo"), "P1"}, {QStringLiteral("CFPDDesc"), "Steel pipe"},
                                                           {QStringLiteral("CFPDHandQty"), 1}, {QStringLiteral("CFPDWeight"), 10},
                                                           {QStringLiteral("CFPDHazmat"), 0}}),
             hvtest::seedRow(QStringLiteral("InvenSupp"), {{QStringLiteral("InvSNo"), "S1"}, {QStringLiteral("InvSName"), "Supplier One"}}),
             hvtest::seedRow(QStringLiteral("InvenLoc"), {{QStringLiteral("InvLNo"), "L1"}, {QStringLiteral("InvLDesc"), "Bay 1"}}),
             hvtest::seedRow(QStringLiteral("Users"), {{QStringLiteral("User_ID"), "ANN"}, {QStringLiteral("User_Name"), "Ann"},
                                                       {QStringLiteral("User_Junk01"), ScrambleText(QStringLiteral("SECRET"))},
                                                       {QStringLiteral("User_Junk02"), TextOfLines(rights)}}),
             // A query of the reports window's query page, over the bill's date.
             hvtest::seedRow(QStringLiteral("QueryMaster"), {{QStringLiteral("QyMast_ReportLink"), "Query000001"},
                                                             {QStringLiteral("QyMast_UserID"), "$NOUSERID"},
                                                             {QStringLiteral("QyMast_Title"), "Bills"},
                                                             {QStringLiteral("QyMast_FieldDateAffects"), "LadingDate"},
                                                             {QStringLiteral("QyMast_Data"), "LaNo~~~~~~~"},
                                                             {QStringLiteral("QyMast_Show"), 0}})},
            &err))
            << qPrintable(err);
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Users SET User_RptStartDate = ?, User_RptEndDate = ? WHERE User_ID = ?"),
                                {QDate(2026, 1, 1).startOfDay(), QDate(2026, 12, 31).startOfDay(), QStringLiteral("$NOUSERID")}));
        const StockResult received =
            StockMovements(conn()).receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 10, QDate(2026, 3, 1)});
        ASSERT_TRUE(received.ok) << qPrintable(received.message);
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        rec.ReportFolder = hvtest::programDir() + QStringLiteral("/reports");
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        if (window) {
            window->bills().discard();
            window.reset();
        }
        second.reset();
        QDir::setCurrent(saved_);
        hvtest::DbTest::TearDown();
        if (oldCache_.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", oldCache_);
    }

    // The main window after its start-up, shown.
    void startMainWindow()
    {
        window = std::make_unique<mainprog::TFormLading>(nullptr, false);
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        window->session().today = QDate(2026, 3, 14);
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
        ASSERT_EQ(window->runStartup(), mainprog::StartupResult::Ready) << qPrintable(msgs.texts().join(u'\n'));
        window->session().rec.ReportFolder = rec.ReportFolder;
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    template <class T>
    T* find(const char* name)
    {
        return child<T>(window.get(), QString::fromLatin1(name));
    }
    void showPage(const char* page)
    {
        mainprog::BillNotebook* book = window->notebook();
        book->setCurrentWidget(child<QWidget>(book, QString::fromLatin1(page)));
        QCoreApplication::processEvents();
    }

    QTemporaryDir cache_;
    QByteArray oldCache_;
    QString saved_ = QDir::currentPath();
    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    hvtest::ScriptedMessages msgs;
    std::unique_ptr<mainprog::TFormLading> window;
};

// The main window with the bill list and the open bill's pages, and the dialogs it opens: the
// line dialogs, the predefined carrier information pick window and its receipt chooser, the
// look-up search, the print control window with the preview and the report e-mail dialog, About
// and the help window; and the log-on, whose OK takes Enter.
TEST_P(DefaultButtonsTest, TheMainProgramsWindowsAndTheirDialogs)
{
    EnterButtons enter;
    startMainWindow();
    window->showBillList();
    QCoreApplication::processEvents();
    enter.tryKeys(window.get());
    ASSERT_TRUE(window->bills().openBill(kBill));
    window->notebook()->showBill();
    window->showNotebook();
    visitPages(window.get());

    showPage("PageCustomer");
    onModal(QStringLiteral("customer order line"), [&] { find<QToolButton>("SBCINew")->click(); });
    showPage("PageCarrierInfo");
    onModal(QStringLiteral("carrier line"), [&] { find<QToolButton>("SBCFNew")->click(); }, [](QDialog* line) {
        onModal(QStringLiteral("predefined carrier information"), [&] { child<QToolButton>(line, QStringLiteral("SBCFPDGet"))->click(); },
                [](QDialog* pick) {
                    child<QLineEdit>(pick, QStringLiteral("EFInvQty"))->setText(QStringLiteral("1"));
                    onModal(QStringLiteral("receipt chooser"), [&] { child<QPushButton>(pick, QStringLiteral("SBInvenPull"))->click(); });
                });
    });
    showPage("PageBill");
    onModal(QStringLiteral("consignee search"), [&] { find<ui::LookupCombo>("LULaCoNo")->searchButton()->click(); });
    showPage("PagePrint");
    onModal(QStringLiteral("print control"), [&] { find<QToolButton>("SBBOLPortrait")->click(); }, [](QDialog* print) {
        onModal(QStringLiteral("preview"), [&] { child<QPushButton>(print, QStringLiteral("BtnView"))->click(); }, [](QDialog* preview) {
            onModal(QStringLiteral("report e-mail"), [&] { child<QToolButton>(preview, QStringLiteral("BtnEmail"))->click(); });
        });
    });
    onModal(QStringLiteral("about"), [&] { qobject_cast<QAction*>(window->control(QStringLiteral("About1")))->trigger(); });
    help::HelpService::instance().showTopic(100, window.get());
    enter.check();
    if (QWidget* help = help::HelpService::instance().window()) {
        visitPages(help);
        help->close();
    }

    // With security on the start-up asks for a user; Enter in the password presses OK.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefSecurity = 1")));
    window->bills().discard();
    window.reset();
    bool loggedOn = false;
    hvtest::ModalDriver logon([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("TFormLogon"));
        visitPages(d);
        EXPECT_TRUE(child<QPushButton>(d, QStringLiteral("BtnOK"))->isDefault());
        QTest::keyClicks(child<QLineEdit>(d, QStringLiteral("UserID")), QStringLiteral("ann"));
        auto* password = child<QLineEdit>(d, QStringLiteral("Password"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        loggedOn = !d->isVisible() && d->result() == QDialog::Accepted;
    });
    startMainWindow();
    EXPECT_TRUE(logon.ran());
    EXPECT_TRUE(loggedOn);
    EXPECT_EQ(window->session().rec.UserID.str(), QStringLiteral("ANN"));

    enter.check();
    EXPECT_TRUE(enter.found().isEmpty()) << "Enter presses:\n" << qPrintable(enter.found().join(u'\n'));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// Each line of each module library's manifest, run through the runner as the main program runs
// it, with the dialogs its screen opens: the notes of the list-and-edit screens, the query
// page's selector dialog and query view. Enter in a field of the password dialog presses its OK.
TEST_P(DefaultButtonsTest, EveryScreenOfTheModuleLibraries)
{
    EnterButtons enter;
    // What a screen needs in the record, and what is tried on it beyond its pages.
    const auto keys = [&](const QString& entry, SystemRecord& r) {
        if (entry == u"LookUpMaintScreen")
            r.ScreenKey1 = QStringLiteral("CarrierTypeCodes1");
        else if (entry == u"PushToBOLScreen" || entry == u"AddInventoryScreen" || entry == u"PredefinedCarrierInfoScreen") {
            r.ScreenKey1 = QStringLiteral("P1");
            r.ScreenKey2 = kBill;
            r.ScreenNumber = 1;
        }
    };
    const auto tryOn = [&](const QString& entry, QDialog* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == u"Notes" && b->isEnabled())
                onModal(entry + QStringLiteral(" notes"), [b] { b->click(); });
        if (entry == u"PasswordScreen") {
            EXPECT_TRUE(child<QPushButton>(w, QStringLiteral("BtnOK"))->isDefault());
            auto* old = child<QLineEdit>(w, QStringLiteral("EFOldPswd"));
            old->setFocus();
            QTest::keyClicks(old, QStringLiteral("wrong"));
            msgs.clear();
            QTest::keyClick(old, Qt::Key_Return);
            EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Current password entered is incorrect.")});
        } else if (entry == u"ReportMenu") {
            child<QTabWidget>(w, QStringLiteral("NBook"))->setCurrentWidget(child<QWidget>(w, QStringLiteral("PgQuery")));
            QCoreApplication::processEvents();
            auto* tree = child<QTreeWidget>(w, QStringLiteral("TreeQCFields"));
            ASSERT_GT(tree->topLevelItemCount(), 0);
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
            onModal(QStringLiteral("query field selectors"),
                    [&] { child<QToolButton>(w, QStringLiteral("SBQueryEditSelectors"))->click(); });
            onModal(QStringLiteral("query view"), [&] { child<QToolButton>(w, QStringLiteral("SBQueryRun"))->click(); });
        }
    };
    for (const ModuleKind kind : {ModuleKind::ImportExport, ModuleKind::Maintenance, ModuleKind::Reports, ModuleKind::Inventory}) {
        const auto manifest = modules::LoadModuleManifest(kind);
        ASSERT_TRUE(manifest) << qPrintable(manifest.message);
        for (int i = 0; i < manifest.value->count; ++i) {
            const QString entry = QLatin1String(manifest.value->lines[i].name);
            SCOPED_TRACE(qPrintable(entry));
            SystemRecord r = rec;
            keys(entry, r);
            onModal(entry, [&] { modules::RunModule(kind, entry, conn(), *second, r); }, [&](QDialog* w) { tryOn(entry, w); });
        }
    }
    enter.check();
    EXPECT_TRUE(enter.found().isEmpty()) << "Enter presses:\n" << qPrintable(enter.found().join(u'\n'));
}

// The log-on and the password dialog, each with the right texts typed in it: the key pressed
// with the focus on a control, moved there with Tab as the user moves it, either does what OK
// does (logs on, changes the password) or cancels and changes nothing. A focused Cancel takes
// Enter itself.
TEST_P(DefaultButtonsTest, TheLogOnAndPasswordDialogsDoWhatTheFocusedControlDoes)
{
    enum class Dialog { LogOn, Password };
    struct Case {
        Dialog dialog;
        const char* focus;
        Qt::Key key;
        bool ok;   // logged on, or the password changed
    };
    const Case cases[] = {
        {Dialog::LogOn, "BtnCancel", Qt::Key_Return, false},
        {Dialog::LogOn, "BtnCancel", Qt::Key_Enter, false},
        {Dialog::LogOn, "BtnCancel", Qt::Key_Space, false},
        {Dialog::LogOn, "UserID", Qt::Key_Escape, false},
        {Dialog::LogOn, "BtnOK", Qt::Key_Return, true},
        {Dialog::LogOn, "BtnOK", Qt::Key_Space, true},
        {Dialog::LogOn, "UserID", Qt::Key_Enter, true},
        {Dialog::LogOn, "Password", Qt::Key_Return, true},
        {Dialog::Password, "BtnCancel", Qt::Key_Return, false},
        {Dialog::Password, "BtnCancel", Qt::Key_Enter, false},
        {Dialog::Password, "BtnCancel", Qt::Key_Space, false},
        {Dialog::Password, "EFNewPswd2", Qt::Key_Escape, false},
        {Dialog::Password, "BtnOK", Qt::Key_Return, true},
        {Dialog::Password, "BtnOK", Qt::Key_Space, true},
        {Dialog::Password, "EFOldPswd", Qt::Key_Enter, true},
        {Dialog::Password, "EFNewPswd2", Qt::Key_Return, true},
    };
    // The log-on window on the main window's session, as its start-up opens it with security on (a
    // cancelled log-on would end the program).
    startMainWindow();
    mainprog::MainSession& session = window->session();
    const auto storedPassword = [&] {
        return UnscrambleText(conn().scalar(QStringLiteral("SELECT User_Junk01 FROM Users WHERE User_ID = ?"), {QStringLiteral("ANN")}).toString());
    };
    // Types each text into the focused control and moves on with Tab, then tabs on to the control
    // named `focus` and presses `key` there; notes how the dialog ended.
    int result = -1;
    const auto drive = [&](QDialog* d, const QStringList& texts, const char* focus, Qt::Key key) {
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
        for (const QString& text : texts) {
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (int i = 0; i < 12 && QApplication::focusWidget()->objectName() != QLatin1String(focus); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(focus));
        pressKey(QApplication::focusWidget(), key);
        result = d->isVisible() ? -1 : d->result();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog == Dialog::LogOn ? "log-on" : "password") + ", focus on " + c.focus + ", key "
                     + QKeySequence(c.key).toString().toStdString());
        result = -1;
        msgs.clear();
        if (c.dialog == Dialog::LogOn) {
            session.rec.UserID = QStringLiteral("$SYS");
            bool loggedOn = false;
            onModal(QStringLiteral("log-on"), [&] {
                mainprog::TFormLogon logon(session, window.get());
                loggedOn = logon.Logon();
            }, [&](QDialog* d) { drive(d, {QStringLiteral("ann"), QStringLiteral("secret")}, c.focus, c.key); });
            EXPECT_EQ(loggedOn, c.ok);
            EXPECT_EQ(session.rec.UserID.str(), c.ok ? QStringLiteral("ANN") : QStringLiteral("$SYS"));
        } else {
            SystemRecord r = rec;
            r.UserID = QStringLiteral("ANN");
            onModal(QStringLiteral("password"), [&] { modules::RunModule(ModuleKind::Maintenance, QStringLiteral("PasswordScreen"), conn(), *second, r); },
                    [&](QDialog* d) {
                        ASSERT_EQ(d->objectName(), QStringLiteral("TFormPassword"));
                        drive(d, {QStringLiteral("secret"), QStringLiteral("newpw1"), QStringLiteral("newpw1")}, c.focus, c.key);
                    });
            EXPECT_EQ(storedPassword(), c.ok ? QStringLiteral("NEWPW1") : QStringLiteral("SECRET"));
            ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Users SET User_Junk01 = ? WHERE User_ID = ?"),
                                    {ScrambleText(QStringLiteral("SECRET")), QStringLiteral("ANN")}));
        }
        EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    }
}

// The setup programs' windows and the backup program's window, on the test's database.
TEST_P(DefaultButtonsTest, TheSetupAndBackupProgramsWindows)
{
    EnterButtons enter;
    const QString folder = database().writeSettingsFile();
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<setup::TFormBuild>(folder));
    windows.push_back(std::make_unique<setup::TFormLoad>(folder));
    windows.push_back(std::make_unique<setup::TFormInit>(folder, hvtest::programDir()));
    auto backup = std::make_unique<backup::TFormBackup>(folder);
    backup::TFormBackup* b = backup.get();
    windows.push_back(std::move(backup));
    for (const auto& w : windows) {
        w->resize(1000, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        if (w.get() == b)
            b->FormActivate();
        visitPages(w.get());
    }
    enter.check();
    for (const auto& w : windows)
        w->hide();
    EXPECT_TRUE(enter.found().isEmpty()) << "Enter presses:\n" << qPrintable(enter.found().join(u'\n'));
}

HV_BOTH_BACKENDS(DefaultButtonsTest);

} // namespace
