// Which push button Enter presses: in our windows only one marked with setDefaultButton, whether
// the buttons were made before the window showed or later (a page that makes its buttons when
// first shown, a button added to a shown window, a dialog opened from it); Qt's own message boxes,
// file and print dialogs keep their default buttons. The widget kit arranges it for every window
// of the program.
#include "DefaultButton.h"
#include "Messages.h"
#include "TestSupport.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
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
