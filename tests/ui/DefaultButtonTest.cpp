// Which push button Enter presses: in our windows only one marked with setDefaultButton, whether
// the buttons were made before the window showed or later (a page that makes its buttons when
// first shown, a button added to a shown window, a dialog opened from it); Qt's own message boxes,
// file and print dialogs keep their default buttons. A focused push or tool button takes Enter
// itself in every window, and the key goes no further. With a modifier Return and Enter press no
// button, and a key held down presses once, whatever the key: its repeats (flagged, or a release
// and a press of one moment) answer no question and no file dialog that its first press opened or
// that follows the one it answered (letters and Alt+letters included), trigger no shortcut and no
// mnemonic, and reach only a field where they type. The widget kit arranges it for every window of
// the program.
#include "DefaultButton.h"
#include "Messages.h"
#include "TestSupport.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The push buttons of the window that are default or auto-default, by caption.
QStringList enterButtons(QWidget* window)
{
    QStringList l;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->window() == window && (b->isDefault() || b->autoDefault()))
            l << b->text();
    return l;
}

// Presses Return and Enter in the field; answers the captions of the buttons that were pressed.
QStringList pressEnterIn(QLineEdit* field)
{
    QStringList pressed;
    QList<QMetaObject::Connection> connections;
    for (QPushButton* b : field->window()->findChildren<QPushButton*>())
        connections << QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed << b->text(); });
    field->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(field, key);
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    return pressed;
}

TEST(DefaultButtonTest, EnterInAFieldPressesNoButtonMadeBeforeOrAfterTheWindowShowed)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    auto* pages = new QTabWidget(&window);
    pages->addTab(new QWidget, QStringLiteral("One"));
    // The second page holds a button box, shown with the page, and makes a button when it is
    // first shown.
    auto* later = new QWidget;
    auto* laterLayout = new QVBoxLayout(later);
    laterLayout->addWidget(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Discard, later));
    pages->addTab(later, QStringLiteral("Two"));
    layout->addWidget(pages);
    layout->addWidget(new QPushButton(QStringLiteral("Plain"), &window));
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window));
    QObject::connect(pages, &QTabWidget::currentChanged, [later, laterLayout](int page) {
        if (page == 1 && !later->findChild<QPushButton*>(QStringLiteral("made"))) {
            auto* made = new QPushButton(QStringLiteral("On the page"), later);
            made->setObjectName(QStringLiteral("made"));
            laterLayout->addWidget(made);
        }
    });
    QSignalSpy accepted(&window, &QDialog::accepted);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(pressEnterIn(field), QStringList());

    pages->setCurrentIndex(1);
    // Added to the shown window: one that takes the focus, one never shown.
    auto* focused = new QPushButton(QStringLiteral("Focused"), &window);
    layout->addWidget(focused);
    focused->show();
    focused->setFocus();
    (new QPushButton(QStringLiteral("Hidden"), &window))->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(pressEnterIn(field), QStringList());
    EXPECT_EQ(enterButtons(&window), QStringList());
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(window.isVisible());

    // Made while the window was hidden and shown again at once: a dialog that shows makes the
    // first auto-default button its default, shown or not.
    window.hide();
    (new QPushButton(QStringLiteral("Made while hidden"), &window))->hide();
    window.show();
    EXPECT_EQ(enterButtons(&window), QStringList());

    // A dialog opened from the window.
    QDialog inner(&window);
    auto* innerField = new QLineEdit(&inner);
    auto* innerLayout = new QVBoxLayout(&inner);
    innerLayout->addWidget(innerField);
    innerLayout->addWidget(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, &inner));
    inner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inner));
    EXPECT_EQ(pressEnterIn(innerField), QStringList());
    EXPECT_EQ(enterButtons(&inner), QStringList());
    EXPECT_TRUE(inner.isVisible());
}

// The marked button takes Enter, on its own or in a button box, also after the focus was on
// another button; no other button becomes default.
TEST(DefaultButtonTest, EnterPressesTheMarkedButton)
{
    for (const bool inBox : {false, true}) {
        SCOPED_TRACE(inBox ? "button box" : "buttons");
        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        layout->addWidget(field);
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        if (inBox) {
            auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
            layout->addWidget(box);
            ok = box->button(QDialogButtonBox::Ok);
            cancel = box->button(QDialogButtonBox::Cancel);
        } else {
            cancel = new QPushButton(QStringLiteral("Cancel"), &window);
            ok = new QPushButton(QStringLiteral("OK"), &window);
            layout->addWidget(cancel);
            layout->addWidget(ok);
        }
        hv::ui::setDefaultButton(ok);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        cancel->setFocus();
        EXPECT_EQ(enterButtons(&window), QStringList{ok->text()});
        EXPECT_EQ(pressEnterIn(field), (QStringList{ok->text(), ok->text()}));
    }
}

// The windows of the key table: a dialog whose OK is marked, a dialog with no marked button and a
// main window. Each holds a field "Field", a check box "Check", a tool button "Tool" and two push
// buttons: "OK" and "Cancel" in a button box in the first, "Save" and "Close" in the others (Close
// closes a dialog).
enum class WindowKind { MarkedDialog, PlainDialog, MainWindow };

struct KeyWindow {
    std::unique_ptr<QWidget> window;
    QDialog* dialog = nullptr;
    QStringList pressed;   // the object names of the buttons clicked, in order
};

std::unique_ptr<KeyWindow> makeKeyWindow(WindowKind kind)
{
    auto k = std::make_unique<KeyWindow>();
    QWidget* body = nullptr;
    if (kind == WindowKind::MainWindow) {
        auto* main = new QMainWindow;
        body = new QWidget(main);
        main->setCentralWidget(body);
        k->window.reset(main);
    } else {
        k->dialog = new QDialog;
        body = k->dialog;
        k->window.reset(k->dialog);
    }
    auto* layout = new QVBoxLayout(body);
    const auto add = [&](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        layout->addWidget(w);
    };
    add(new QLineEdit(body), "Field");
    add(new QCheckBox(QStringLiteral("Check"), body), "Check");
    auto* tool = new QToolButton(body);
    tool->setText(QStringLiteral("Tool"));
    add(tool, "Tool");
    if (kind == WindowKind::MarkedDialog) {
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, body);
        box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
        box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
        hv::ui::setDefaultButton(box->button(QDialogButtonBox::Ok));
        QObject::connect(box, &QDialogButtonBox::accepted, k->dialog, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, k->dialog, &QDialog::reject);
        layout->addWidget(box);
    } else {
        add(new QPushButton(QStringLiteral("Save"), body), "Save");
        auto* close = new QPushButton(QStringLiteral("Close"), body);
        add(close, "Close");
        if (k->dialog)
            QObject::connect(close, &QPushButton::clicked, k->dialog, &QDialog::reject);
    }
    for (QAbstractButton* b : body->findChildren<QAbstractButton*>())
        QObject::connect(b, &QAbstractButton::clicked, [k = k.get(), b] { k->pressed << b->objectName(); });
    return k;
}

// What a key does with the focus on one control: the buttons it pressed, and how a dialog ended
// (-1: it is still open).
TEST(DefaultButtonTest, AFocusedButtonTakesEnterAndAFieldPassesItToTheMarkedButtonAlone)
{
    using K = WindowKind;
    constexpr int open = -1;
    constexpr int accepted = QDialog::Accepted;
    constexpr int rejected = QDialog::Rejected;
    struct Case {
        WindowKind kind;
        const char* focus;
        Qt::Key key;
        QStringList pressed;
        int result;
        Qt::KeyboardModifiers modifiers = {};   // besides the keypad's, which Enter always has
    };
    const Case cases[] = {
        // A focused button takes Enter, Return and Space, also where another button is marked.
        {K::MarkedDialog, "Cancel", Qt::Key_Return, {"Cancel"}, rejected},
        {K::MarkedDialog, "Cancel", Qt::Key_Enter, {"Cancel"}, rejected},
        {K::MarkedDialog, "Cancel", Qt::Key_Space, {"Cancel"}, rejected},
        {K::MarkedDialog, "Tool", Qt::Key_Return, {"Tool"}, open},
        {K::MarkedDialog, "Tool", Qt::Key_Enter, {"Tool"}, open},
        {K::MarkedDialog, "OK", Qt::Key_Return, {"OK"}, accepted},
        {K::MarkedDialog, "OK", Qt::Key_Space, {"OK"}, accepted},
        {K::PlainDialog, "Save", Qt::Key_Return, {"Save"}, open},
        {K::PlainDialog, "Close", Qt::Key_Enter, {"Close"}, rejected},
        {K::PlainDialog, "Tool", Qt::Key_Return, {"Tool"}, open},
        {K::PlainDialog, "Save", Qt::Key_Space, {"Save"}, open},
        {K::MainWindow, "Save", Qt::Key_Return, {"Save"}, open},
        {K::MainWindow, "Close", Qt::Key_Enter, {"Close"}, open},
        {K::MainWindow, "Tool", Qt::Key_Return, {"Tool"}, open},
        {K::MainWindow, "Save", Qt::Key_Space, {"Save"}, open},
        // Elsewhere Enter reaches the window: the marked button or nothing.
        {K::MarkedDialog, "Field", Qt::Key_Return, {"OK"}, accepted},
        {K::MarkedDialog, "Field", Qt::Key_Enter, {"OK"}, accepted},
        {K::MarkedDialog, "Check", Qt::Key_Return, {"OK"}, accepted},
        {K::PlainDialog, "Field", Qt::Key_Return, {}, open},
        {K::PlainDialog, "Field", Qt::Key_Enter, {}, open},
        {K::PlainDialog, "Check", Qt::Key_Return, {}, open},
        {K::MainWindow, "Field", Qt::Key_Return, {}, open},
        {K::MainWindow, "Check", Qt::Key_Enter, {}, open},
        // Escape closes a dialog without a button, wherever the focus is.
        {K::MarkedDialog, "OK", Qt::Key_Escape, {}, rejected},
        {K::MarkedDialog, "Field", Qt::Key_Escape, {}, rejected},
        {K::PlainDialog, "Save", Qt::Key_Escape, {}, rejected},
        // With Shift, Ctrl, Alt or Meta the key presses no button: not the focused one, not the
        // marked one.
        {K::MarkedDialog, "Cancel", Qt::Key_Return, {}, open, Qt::ControlModifier},
        {K::MarkedDialog, "Cancel", Qt::Key_Return, {}, open, Qt::ShiftModifier},
        {K::MarkedDialog, "OK", Qt::Key_Return, {}, open, Qt::AltModifier},
        {K::MarkedDialog, "Tool", Qt::Key_Enter, {}, open, Qt::ControlModifier},
        {K::PlainDialog, "Close", Qt::Key_Enter, {}, open, Qt::ShiftModifier},
        {K::PlainDialog, "Save", Qt::Key_Return, {}, open, Qt::MetaModifier},
        {K::MainWindow, "Save", Qt::Key_Return, {}, open, Qt::ControlModifier},
        {K::MainWindow, "Tool", Qt::Key_Enter, {}, open, Qt::AltModifier},
        {K::MarkedDialog, "Field", Qt::Key_Return, {}, open, Qt::ControlModifier},
        {K::MarkedDialog, "Field", Qt::Key_Enter, {}, open, Qt::ControlModifier},
        {K::MarkedDialog, "Field", Qt::Key_Enter, {}, open, Qt::ShiftModifier},
        {K::MarkedDialog, "Check", Qt::Key_Enter, {}, open, Qt::AltModifier},
    };
    const char* kinds[] = {"dialog with a marked OK", "dialog without a marked button", "main window"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kinds[int(c.kind)]) + ", focus on " + c.focus + ", key "
                     + QKeySequence(c.modifiers | c.key).toString().toStdString());
        const auto k = makeKeyWindow(c.kind);
        k->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
        auto* focus = k->window->findChild<QWidget*>(QLatin1String(c.focus));
        ASSERT_NE(focus, nullptr);
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        // The keypad's Enter comes with its modifier.
        QTest::keyClick(focus, c.key, c.modifiers | (c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
        EXPECT_EQ(k->pressed, c.pressed);
        if (k->dialog)
            EXPECT_EQ(k->dialog->isVisible() ? open : k->dialog->result(), c.result);
        else
            EXPECT_TRUE(k->window->isVisible());
    }
}

// Enter held down on a focused button presses it once; the repeats go neither to it nor to the
// window's marked button.
TEST(DefaultButtonTest, AHeldEnterPressesTheFocusedButtonOnce)
{
    const auto k = makeKeyWindow(WindowKind::MarkedDialog);
    k->window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
    auto* tool = k->window->findChild<QToolButton*>(QStringLiteral("Tool"));
    tool->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tool);
    for (const bool repeat : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QApplication::sendEvent(tool, &press);
    }
    QTest::keyRelease(tool, Qt::Key_Return);
    EXPECT_EQ(k->pressed, QStringList{QStringLiteral("Tool")});
    EXPECT_TRUE(k->dialog->isVisible());
}

// A key as the display sends it, to the widget that has the focus when its turn comes: a press or
// a release at a moment (in milliseconds), flagged as the display's repeat or not; or a look at
// the program between keys (`look` set); or a wait until something holds (`until` set: the steps
// after it wait, while the program runs on).
struct KeyStep {
    QEvent::Type type = QEvent::None;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    quint64 at = 0;
    bool repeat = false;
    std::function<void()> look;
    std::function<bool()> until;
};

// A wait of `ms` milliseconds between keys.
KeyStep pause(int ms)
{
    auto clock = std::make_shared<QElapsedTimer>();
    return {.until = [clock, ms] {
        if (!clock->isValid())
            clock->start();
        return clock->hasExpired(ms);
    }};
}

// How the display repeats a held key: presses flagged as repeats, or (on X, when the flag was
// not set) a release and a press of one moment each time.
enum class Held { Flagged, SameMoment };

// A moment later than any used before: each step is stamped after the previous ones.
quint64 later(quint64 by)
{
    static quint64 clock = 1000000;
    return clock += by;
}

// The key pressed, held (the display's first repeat after 660 ms, then one each 40 ms) and let go,
// with `mods` (a modifier key held down meanwhile).
std::vector<KeyStep> holdKey(Qt::Key key, Held held, int repeats = 6, Qt::KeyboardModifiers mods = {})
{
    mods |= key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    std::vector<KeyStep> steps{{QEvent::KeyPress, key, mods, later(100)}};
    for (int i = 0; i < repeats; ++i) {
        const quint64 at = later(i == 0 ? 660 : 40);
        steps.push_back({QEvent::KeyRelease, key, mods, at, held == Held::Flagged});
        steps.push_back({QEvent::KeyPress, key, mods, at, held == Held::Flagged});
    }
    steps.push_back({QEvent::KeyRelease, key, mods, later(40)});
    return steps;
}

// The key pressed and let go at once.
std::vector<KeyStep> pressKey(Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    mods |= key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    return {{QEvent::KeyPress, key, mods, later(300)}, {QEvent::KeyRelease, key, mods, later(80)}};
}

// Sends the steps one by one from the event loop, so that they go on inside the loop of a
// question or a dialog that a step opened: each to the focus of the modal window shown, else of
// `window`, once that window is active (a key for a window that has gone is dropped), or to a
// popup that shows, as Qt routes them (a completer's list over its field). (A timer does not fire
// again while its own call runs, so each key is sent from a call of its own.) Answers whether all were sent within ten seconds.
bool play(QWidget* window, const std::vector<KeyStep>& steps)
{
    size_t next = 0;
    bool sending = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next == steps.size() || sending)
            return;
        if (steps[next].until) {
            next += steps[next].until() ? 1 : 0;
            return;
        }
        QWidget* to = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window;
        if (!to->isVisible()) {
            ++next;   // the window went: its keys with it
            return;
        }
        if (QApplication::activeWindow() != to) {
            to->activateWindow();
            return;
        }
        const KeyStep& step = steps[next++];
        if (step.look) {
            step.look();
            return;
        }
        sending = true;
        QMetaObject::invokeMethod(
            qApp,
            [&sending, &step, to] {
                sending = false;
                // While a popup shows (a completer's list over its field), Qt gives it the keys.
                QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : to;
                if (QWidget* popup = QApplication::activePopupWidget())
                    receiver = popup->focusWidget() ? popup->focusWidget() : popup;
                hvtest::sendKey(receiver, step.type, step.key, step.modifiers, step.at, step.repeat);
            },
            Qt::QueuedConnection);
    });
    timer.start();
    return QTest::qWaitFor([&] { return next == steps.size() && !sending; }, 10000);
}

// The answer shown for a message box's result.
QString answerText(hv::MsgAnswer a)
{
    const char* names[] = {"Ok", "Cancel", "Yes", "No", "All"};
    return QLatin1String(names[int(a)]);
}

// A focused button of one of our windows whose press opens one of Qt's dialogs through the real
// message service (a question whose default answer is Yes or OK, or a file dialog proposing a
// name): the key that pressed it, held, or pressed again with a modifier in the dialog, answers
// nothing, and the dialog stays open; a fresh press then answers it (also from another button of
// a question, moved to with Tab). The window's button was pressed once.
TEST(DefaultButtonTest, AHeldKeyAnswersNoQuestionItsPressOpened)
{
    hv::ui::installWindowMessages();
    QTemporaryDir folder;
    using K = WindowKind;
    enum class Opens { YesNo, YesNoCancel, OkCancel, SaveFile };
    struct Case {
        WindowKind kind;
        const char* focus;
        Qt::Key key;
        Held held;
        Opens opens;
        const char* answer;              // the fresh press's answer (a file: its name)
        bool tabToNo = false;            // the focus moved on to the question's No first
        Qt::KeyboardModifiers inDialog;  // set: a press with these instead of a held key
    };
    const Case cases[] = {
        {K::MarkedDialog, "Tool", Qt::Key_Return, Held::Flagged, Opens::YesNo, "Yes"},
        {K::MarkedDialog, "Tool", Qt::Key_Enter, Held::SameMoment, Opens::YesNoCancel, "Yes"},
        {K::MarkedDialog, "Tool", Qt::Key_Return, Held::SameMoment, Opens::SaveFile, "held.txt"},
        {K::PlainDialog, "Save", Qt::Key_Return, Held::SameMoment, Opens::YesNo, "No", true},
        {K::PlainDialog, "Tool", Qt::Key_Space, Held::SameMoment, Opens::YesNoCancel, "Yes"},
        {K::PlainDialog, "Save", Qt::Key_Space, Held::Flagged, Opens::YesNo, "Yes"},
        {K::PlainDialog, "Save", Qt::Key_Enter, Held::Flagged, Opens::SaveFile, "held.txt"},
        {K::MainWindow, "Save", Qt::Key_Return, Held::SameMoment, Opens::OkCancel, "Ok"},
        {K::MainWindow, "Tool", Qt::Key_Enter, Held::Flagged, Opens::YesNoCancel, "No", true},
        {K::MainWindow, "Save", Qt::Key_Space, Held::SameMoment, Opens::YesNo, "No", true},
        {K::MarkedDialog, "Tool", Qt::Key_Return, Held::Flagged, Opens::YesNo, "Yes", false, Qt::ControlModifier},
        {K::MainWindow, "Save", Qt::Key_Enter, Held::Flagged, Opens::YesNoCancel, "Yes", false, Qt::ShiftModifier},
        {K::PlainDialog, "Save", Qt::Key_Return, Held::Flagged, Opens::YesNo, "No", true, Qt::AltModifier},
    };
    const char* kinds[] = {"dialog with a marked OK", "dialog without a marked button", "main window"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kinds[int(c.kind)]) + ", focus on " + c.focus + ", key " + QKeySequence(c.key).toString().toStdString()
                     + (c.inDialog ? ", again with " + QKeySequence(c.inDialog | c.key).toString().toStdString()
                                   : c.held == Held::Flagged ? ", held (flagged repeats)" : ", held (a release and a press of one moment)")
                     + ", answered " + c.answer);
        const auto k = makeKeyWindow(c.kind);
        k->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
        auto* button = k->window->findChild<QAbstractButton*>(QLatin1String(c.focus));
        ASSERT_NE(button, nullptr);
        QStringList answers;
        QObject::connect(button, &QAbstractButton::clicked, [&] {
            if (c.opens != Opens::SaveFile) {
                const hv::MsgButtons b[] = {hv::MsgButtons::YesNo, hv::MsgButtons::YesNoCancel, hv::MsgButtons::OkCancel};
                answers << answerText(hv::ask(QStringLiteral("Delete the bill?"), b[int(c.opens)]));
                return;
            }
            hv::FileDialogRequest r;
            r.mode = hv::FileDialogRequest::Mode::Save;
            r.folder = folder.path();
            r.fileName = QStringLiteral("held.txt");
            answers << QFileInfo(hv::messages().chooseFile(r)).fileName();
        });
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button);

        bool openAfterTheKey = false;
        QString stillOpen;   // the dialog left open after the fresh press
        std::vector<KeyStep> steps = c.inDialog ? pressKey(c.key) : holdKey(c.key, c.held);
        if (c.inDialog) {
            const std::vector<KeyStep> again = pressKey(c.key, c.inDialog);
            steps.insert(steps.end(), again.begin(), again.end());
        }
        steps.push_back({.look = [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            openAfterTheKey = dialog && dialog->isVisible();
            if (auto* box = qobject_cast<QMessageBox*>(dialog); box && c.tabToNo)
                while (QApplication::focusWidget() != box->button(QMessageBox::No) && QApplication::focusWidget())
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }});
        const std::vector<KeyStep> fresh = pressKey(c.key);
        steps.insert(steps.end(), fresh.begin(), fresh.end());
        steps.push_back({.look = [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                stillOpen = QLatin1String(dialog->metaObject()->className());
                dialog->reject();
            }
        }});
        EXPECT_TRUE(play(k->window.get(), steps));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == k->dialog; }));
        EXPECT_TRUE(openAfterTheKey);
        EXPECT_EQ(stillOpen, QString()) << "the fresh press answered nothing";
        EXPECT_EQ(answers, QStringList{QLatin1String(c.answer)});
        EXPECT_EQ(k->pressed, QStringList{QLatin1String(c.focus)});
    }
}

// A question whose Yes asks a second one, as a restore asks about each table it does not know.
// A key pressed and held answers the first question with its first press; its repeats, flagged
// or a release and a press of one moment, answer nothing: not the second question by its default
// button, nor by its button's mnemonic taken as a plain letter ("y" for "&Yes") or with Alt. A
// fresh press then answers it.
TEST(DefaultButtonTest, AHeldKeyAnswersOneQuestionOfAChain)
{
    hv::ui::installWindowMessages();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Held held;
        const char* answer;   // to each question
    };
    const Case cases[] = {
        {Qt::Key_Y, {}, Held::Flagged, "Yes"},
        {Qt::Key_Y, {}, Held::SameMoment, "Yes"},
        {Qt::Key_Y, Qt::AltModifier, Held::Flagged, "Yes"},
        {Qt::Key_Y, Qt::AltModifier, Held::SameMoment, "Yes"},
        {Qt::Key_N, {}, Held::SameMoment, "No"},
        {Qt::Key_N, Qt::AltModifier, Held::Flagged, "No"},
        {Qt::Key_Return, {}, Held::SameMoment, "Yes"},
        {Qt::Key_Enter, {}, Held::Flagged, "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.modifiers | c.key).toString().toStdString()
                     + (c.held == Held::Flagged ? ", flagged repeats" : ", a release and a press of one moment"));
        const auto k = makeKeyWindow(WindowKind::MainWindow);
        k->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
        const QString second = QStringLiteral("Skip the unknown table?");
        const auto asks = [](const QString& text) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible() && box->text() == text;
        };
        // Save asks the chain.
        QStringList answers;
        auto* save = k->window->findChild<QPushButton*>(QStringLiteral("Save"));
        QObject::connect(save, &QPushButton::clicked, [&] {
            for (const QString& q : {QStringLiteral("Restore the marked tables?"), second})
                answers << answerText(hv::ask(q, hv::MsgButtons::YesNoCancel));
        });
        save->setFocus(Qt::TabFocusReason);

        QString openAfterTheKey;   // the question open once the held key was let go
        std::vector<KeyStep> steps = pressKey(Qt::Key_Space);
        std::vector<KeyStep> held = holdKey(c.key, c.held, 6, c.modifiers);
        // The repeats come once the first press has answered the first question.
        held.insert(held.begin() + 1, {.until = [&] { return asks(second); }});
        steps.insert(steps.end(), held.begin(), held.end());
        // (A question answers a letter or a mnemonic with a click of a moment later.)
        steps.push_back(pause(150));
        steps.push_back({.look = [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                openAfterTheKey = box->text();
        }});
        const std::vector<KeyStep> fresh = pressKey(c.key, c.modifiers);
        steps.insert(steps.end(), fresh.begin(), fresh.end());
        steps.push_back(pause(150));
        // A question left open (the test fails below) is closed, and any after it.
        steps.push_back({.until = [] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                open->close();
                return false;
            }
            return true;
        }});
        EXPECT_TRUE(play(k->window.get(), steps));
        EXPECT_EQ(openAfterTheKey, second);
        EXPECT_EQ(answers, (QStringList{QLatin1String(c.answer), QLatin1String(c.answer)}));
        EXPECT_EQ(k->pressed, QStringList{QStringLiteral("Save")});
    }
}

// A key held where it types: each repeat types it (a letter, a blank) into an editable line, spin
// box or combo box, or edits with Ctrl (a word deleted each time); in a read-only line it reaches
// nothing, neither the line nor the window.
TEST(DefaultButtonTest, AHeldKeyTypesIntoAField)
{
    struct Case {
        const char* field;   // "line", "read-only line", "spin box", "combo box"
        Qt::Key key;
        Held held;
        QString typed;       // the field's text after the held key's first press and six repeats
        Qt::KeyboardModifiers modifiers = {};
    };
    const Case cases[] = {
        {"line", Qt::Key_Y, Held::Flagged, QStringLiteral("yyyyyyy")},
        {"line", Qt::Key_Y, Held::SameMoment, QStringLiteral("yyyyyyy")},
        {"line", Qt::Key_Space, Held::SameMoment, QStringLiteral("x       ")},
        {"spin box", Qt::Key_1, Held::SameMoment, QStringLiteral("1111111")},
        {"combo box", Qt::Key_N, Held::Flagged, QStringLiteral("nnnnnnn")},
        {"read-only line", Qt::Key_Y, Held::SameMoment, QStringLiteral("x")},
        {"line", Qt::Key_Backspace, Held::SameMoment, QStringLiteral("one "), Qt::ControlModifier},
        // A completer's list over the field takes the keys and hands them on: they type, delete
        // and move as in the field alone, while a held Return does no more than its first press.
        {"completed line", Qt::Key_Backspace, Held::SameMoment, QStringLiteral("a")},
        {"completed line", Qt::Key_Backspace, Held::Flagged, QStringLiteral("a")},
        {"completed line", Qt::Key_Delete, Held::SameMoment, QStringLiteral("alph")},
        {"completed line", Qt::Key_A, Held::SameMoment, QStringLiteral("alphabetaaaaaaa")},
        {"completed line", Qt::Key_A, Held::Flagged, QStringLiteral("alphabetaaaaaaa")},
        {"completed line", Qt::Key_Left, Held::SameMoment, QStringLiteral("alphabet")},
        {"completed line", Qt::Key_Return, Held::SameMoment, QStringLiteral("alphabet")},
        {"completed line", Qt::Key_Return, Held::Flagged, QStringLiteral("alphabet")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ", " + QKeySequence(c.key).toString().toStdString()
                     + (c.held == Held::Flagged ? ", flagged repeats" : ", a release and a press of one moment"));
        const auto k = makeKeyWindow(WindowKind::MarkedDialog);
        QWidget* field = nullptr;
        const QLatin1String kind(c.field);
        if (kind == u"spin box") {
            auto* spin = new QSpinBox;
            spin->setRange(0, 99999999);
            spin->clear();
            field = spin;
        } else if (kind == u"combo box") {
            auto* combo = new QComboBox;
            combo->setEditable(true);
            field = combo;
        } else if (kind == u"completed line") {
            // As a file dialog's name field: the names that begin as the field does.
            auto* line = new QLineEdit;
            line->setCompleter(new QCompleter(
                QStringList{QStringLiteral("alpha1.zip"), QStringLiteral("alpha2.zip"), QStringLiteral("alphabet.zip"),
                            QStringLiteral("alphabetaaaaaaaaaa.zip"), QStringLiteral("alphbet.zip"), QStringLiteral("alphet.zip"),
                            QStringLiteral("alpht.zip")},
                line));
            field = line;
        } else {
            auto* line = new QLineEdit(QStringLiteral("x"));
            line->setReadOnly(kind == u"read-only line");
            line->setText(c.key == Qt::Key_Space || line->isReadOnly() ? QStringLiteral("x") : QString());
            if (c.key == Qt::Key_Backspace)
                line->setText(QStringLiteral("one two three four five six seven eight"));
            field = line;
        }
        k->dialog->layout()->addWidget(field);
        k->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        const auto text = [field] {
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
                return spin->text();
            if (auto* combo = qobject_cast<QComboBox*>(field))
                return combo->currentText();
            return static_cast<QLineEdit*>(field)->text();
        };
        if (kind == u"line" && (c.key == Qt::Key_Space || c.key == Qt::Key_Backspace))
            static_cast<QLineEdit*>(field)->end(false);
        std::vector<KeyStep> steps = holdKey(c.key, c.held, 6, c.modifiers);
        bool listShown = false;
        if (kind == u"completed line") {
            // Typed as a user types it, so that the list shows; the key is held with the list
            // over the field (the Delete at the name's fourth letter).
            auto* line = static_cast<QLineEdit*>(field);
            QTest::keyClicks(line, QStringLiteral("alphabet"));
            if (c.key == Qt::Key_Delete)
                line->setCursorPosition(4);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
            // The list stands over the field at the first press and, but for Return, whose first
            // press closes it, at the repeats.
            const auto look = [&] { listShown = QApplication::activePopupWidget() != nullptr; };
            steps.insert(steps.begin() + (c.key == Qt::Key_Return ? 0 : 3), KeyStep{.look = look});
        }
        EXPECT_TRUE(play(k->window.get(), steps));
        if (kind == u"completed line")
            EXPECT_TRUE(listShown) << "the list stood over the field as the key was held";
        EXPECT_EQ(text(), c.typed);
        EXPECT_EQ(k->pressed, QStringList());
        EXPECT_TRUE(k->dialog->isVisible());
    }
}

// A shortcut (of a QShortcut or a QAction) or a button's mnemonic, held, acts once; a fresh press
// acts again. The repeats, flagged or a release and a press of one moment, act on nothing, with the
// focus on a button or in a field.
TEST(DefaultButtonTest, AHeldShortcutOrMnemonicActsOnce)
{
    enum class By { Shortcut, Action, Mnemonic };
    struct Case {
        By by;
        QKeySequence keys;
        const char* focus;
        Held held;
    };
    const Case cases[] = {
        {By::Shortcut, QKeySequence(Qt::Key_F5), "Tool", Held::Flagged},
        {By::Shortcut, QKeySequence(Qt::Key_F5), "Field", Held::SameMoment},
        {By::Action, QKeySequence(Qt::CTRL | Qt::Key_B), "Save", Held::SameMoment},
        {By::Action, QKeySequence(Qt::CTRL | Qt::Key_B), "Field", Held::Flagged},
        {By::Mnemonic, QKeySequence(Qt::ALT | Qt::Key_A), "Tool", Held::SameMoment},
        {By::Mnemonic, QKeySequence(Qt::ALT | Qt::Key_A), "Field", Held::Flagged},
    };
    const char* bys[] = {"shortcut", "action", "mnemonic"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(bys[int(c.by)]) + " " + c.keys.toString().toStdString() + ", focus on " + c.focus
                     + (c.held == Held::Flagged ? ", flagged repeats" : ", a release and a press of one moment"));
        const auto k = makeKeyWindow(WindowKind::MainWindow);
        int acted = 0;
        if (c.by == By::Shortcut) {
            QObject::connect(new QShortcut(c.keys, k->window.get()), &QShortcut::activated, [&acted] { ++acted; });
        } else if (c.by == By::Action) {
            auto* action = new QAction(QStringLiteral("Bold"), k->window.get());
            action->setShortcut(c.keys);
            k->window->addAction(action);
            QObject::connect(action, &QAction::triggered, [&acted] { ++acted; });
        } else {
            auto* apply = new QPushButton(QStringLiteral("&Apply"), k->window->findChild<QWidget*>(QStringLiteral("Field"))->parentWidget());
            k->window->findChild<QWidget*>(QStringLiteral("Field"))->parentWidget()->layout()->addWidget(apply);
            QObject::connect(apply, &QPushButton::clicked, [&acted] { ++acted; });
        }
        k->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
        auto* focus = k->window->findChild<QWidget*>(QLatin1String(c.focus));
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        const auto key = static_cast<Qt::Key>(c.keys[0].key());
        const Qt::KeyboardModifiers mods = c.keys[0].keyboardModifiers();
        std::vector<KeyStep> steps = holdKey(key, c.held, 3, mods);
        int afterTheHeldKey = -1;
        steps.push_back({.look = [&] {
            QTest::qWait(150);   // a mnemonic clicks a moment later
            afterTheHeldKey = acted;
        }});
        // Each repeat a moment after the one before: a mnemonic's click comes 100 ms after its
        // press, and a press meanwhile puts it off.
        for (size_t i = 1; c.by == By::Mnemonic && i < steps.size(); ++i)
            if (steps[i - 1].type == QEvent::KeyPress)
                steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(i), {.look = [] { QTest::qWait(150); }});
        const std::vector<KeyStep> fresh = pressKey(key, mods);
        steps.insert(steps.end(), fresh.begin(), fresh.end());
        EXPECT_TRUE(play(k->window.get(), steps));
        QTest::qWait(150);
        EXPECT_EQ(afterTheHeldKey, 1);
        EXPECT_EQ(acted, 2);
        EXPECT_EQ(k->pressed, QStringList());
        if (auto* field = qobject_cast<QLineEdit*>(focus))
            EXPECT_EQ(field->text(), QString());
    }
}

// Return held in an editable text of several lines types a line for each repeat and presses
// nothing; a read-only one passes no repeat on: neither to its dialog's marked button nor to a
// question's default answer (the text of a message box's details). A fresh press there reaches
// the dialog.
TEST(DefaultButtonTest, AHeldReturnTypesLinesAndReachesNoButton)
{
    struct Case {
        const char* kind;   // "QPlainTextEdit", "QTextEdit", or "details": a message box's
        bool readOnly;
        Held held;
        int lines;          // the lines of the text after the held key's six repeats
    };
    const Case cases[] = {
        {"QPlainTextEdit", false, Held::Flagged, 7},
        {"QPlainTextEdit", false, Held::SameMoment, 7},
        {"QTextEdit", false, Held::SameMoment, 7},
        {"QTextEdit", true, Held::Flagged, 1},
        {"QPlainTextEdit", true, Held::SameMoment, 1},
        {"details", true, Held::SameMoment, 1},
        {"details", true, Held::Flagged, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.readOnly ? ", read-only" : ", editable")
                     + (c.held == Held::Flagged ? ", flagged repeats" : ", a release and a press of one moment"));
        const bool details = QLatin1String(c.kind) == u"details";
        std::unique_ptr<KeyWindow> k;
        std::unique_ptr<QMessageBox> box;
        QDialog* dialog = nullptr;
        QStringList boxPressed;
        QWidget* text = nullptr;
        if (details) {
            box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Halvern"), QStringLiteral("Delete the bill?"),
                                                QMessageBox::Yes | QMessageBox::No);
            box->setDetailedText(QStringLiteral("The bill and its lines."));
            dialog = box.get();
            box->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::ActionRole)
                    b->click();   // "Show Details..."
            text = box->findChild<QTextEdit*>();
            QObject::connect(box.get(), &QMessageBox::buttonClicked, [&](QAbstractButton* b) { boxPressed << b->text(); });
        } else {
            k = makeKeyWindow(WindowKind::MarkedDialog);
            dialog = k->dialog;
            QAbstractScrollArea* area = QLatin1String(c.kind) == u"QTextEdit" ? static_cast<QAbstractScrollArea*>(new QTextEdit)
                                                                               : new QPlainTextEdit;
            area->setProperty("readOnly", c.readOnly);
            dialog->layout()->addWidget(area);
            text = area;
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        QStringList& pressed = k ? k->pressed : boxPressed;
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(text->isVisible());
        text->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), text);
        const auto lines = [text] { return text->property("plainText").toString().count(u'\n') + 1; };

        // The repeats alone, as when the first press went elsewhere (it opened the dialog).
        std::vector<KeyStep> steps = holdKey(Qt::Key_Return, c.held);
        steps.erase(steps.begin());
        EXPECT_TRUE(play(dialog, steps));
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(pressed, QStringList());
        EXPECT_TRUE(dialog->isVisible());
        if (c.readOnly) {
            EXPECT_TRUE(play(dialog, pressKey(Qt::Key_Return)));
            EXPECT_EQ(pressed, QStringList{details ? QStringLiteral("&Yes") : QStringLiteral("OK")});
            EXPECT_FALSE(dialog->isVisible());
        }
    }
}

// Qt's own dialogs keep their default buttons: Enter answers a question with its default answer,
// and the accepting button of a file dialog and of the print dialog stays its default.
TEST(DefaultButtonTest, QtsOwnDialogsKeepTheirDefaultButtons)
{
    hv::ui::installWindowMessages();
    bool yesIsDefault = false;
    QTimer::singleShot(0, [&yesIsDefault] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        yesIsDefault = qobject_cast<QPushButton*>(box->button(QMessageBox::Yes))->isDefault();
        QTest::keyClick(box, Qt::Key_Return);
        if (box->isVisible())
            box->done(QMessageBox::Cancel);   // Enter pressed nothing
    });
    EXPECT_EQ(hv::ask(QStringLiteral("Delete the bill?")), hv::MsgAnswer::Yes);
    EXPECT_TRUE(yesIsDefault);

    QFileDialog files(nullptr, QStringLiteral("Open"), QDir::tempPath());
    files.setOption(QFileDialog::DontUseNativeDialog);
    QPrinter printer;
    QPrintDialog print(&printer);
    const std::pair<QDialog*, QDialogButtonBox::StandardButton> dialogs[] = {{&files, QDialogButtonBox::Open},
                                                                             {&print, QDialogButtonBox::Ok}};
    for (const auto& [dialog, accepting] : dialogs) {
        SCOPED_TRACE(dialog->metaObject()->className());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(accepting), nullptr);
        EXPECT_TRUE(box->button(accepting)->isDefault());
        dialog->hide();
    }
}

} // namespace
