// Which push button Enter presses: in our windows only one marked with setDefaultButton, whether
// the buttons were made before the window showed or later (a page that makes its buttons when
// first shown, a button added to a shown window, a dialog opened from it); Qt's own message boxes,
// file and print dialogs keep their default buttons. A focused push or tool button takes Enter
// itself in every window, and the key goes no further. The widget kit arranges it for every window
// of the program.
#include "DefaultButton.h"
#include "Messages.h"
#include "TestSupport.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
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
    };
    const char* kinds[] = {"dialog with a marked OK", "dialog without a marked button", "main window"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kinds[int(c.kind)]) + ", focus on " + c.focus + ", key " + QKeySequence(c.key).toString().toStdString());
        const auto k = makeKeyWindow(c.kind);
        k->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k->window.get()));
        auto* focus = k->window->findChild<QWidget*>(QLatin1String(c.focus));
        ASSERT_NE(focus, nullptr);
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        // The keypad's Enter comes with its modifier.
        QTest::keyClick(focus, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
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
