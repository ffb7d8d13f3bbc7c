// The message service's two sides: code without windows calls the service; a program with
// windows that registered the widget kit's WindowMessages shows real message boxes, and without
// it (or without a QApplication) the terminal takes the safe answer.
#include "TestSupport.h"

#include "Messages.h"
#include "WindowMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Records what one message box showed. It is filled by onMessageBox, and shown stays false if no
// box was caught.
struct BoxSeen {
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Waits for the next message box, notes what it shows and presses `press`.
void onMessageBox(BoxSeen& seen, QMessageBox::StandardButton press)
{
    // The call under test blocks in the box's own modal loop, so a 10 ms timer running inside that
    // loop is what finds the box. After 30 seconds with no box, the timer stops, deletes itself
    // and leaves `seen` untouched.
    auto* timer = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // `seen` is captured by reference, so the caller must keep it alive until the box is handled.
    // The loop below does this by calling c.call() in the same iteration.
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, &seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && elapsed->elapsed() < 30000)
            return;
        timer->stop();
        timer->deleteLater();
        if (!box)
            return;
        seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        // Clicking the chosen standard button closes the box and ends its loop, so the call under
        // test then returns that button's answer.
        box->button(press)->click();
    });
    timer->start(10);
}

class WindowMessagesTest : public ::testing::Test {
protected:
    // Installing in both SetUp and TearDown makes each test start with the kit's service. It also
    // restores the service after tests that cleared it with setWindowMessageService(nullptr).
    void SetUp() override { hv::ui::installWindowMessages(); }
    void TearDown() override { hv::ui::installWindowMessages(); }
};

TEST_F(WindowMessagesTest, ProgramsWithWindowsGetTheWidgetKitsService)
{
    EXPECT_NE(dynamic_cast<hv::ui::WindowMessages*>(&hv::messages()), nullptr);
    {
        // Once the scripted service leaves this block, messages() again returns the WindowMessages
        // installed in SetUp.
        hvtest::ScriptedMessages scripted;   // a test's script comes first
        EXPECT_EQ(&hv::messages(), &scripted);
    }
    EXPECT_NE(dynamic_cast<hv::ui::WindowMessages*>(&hv::messages()), nullptr);
}

TEST_F(WindowMessagesTest, MessagesAndQuestionsAreMessageBoxes)
{
    struct Case {
        const char* name;
        std::function<hv::MsgAnswer()> call;
        QMessageBox::StandardButton press;
        QString title, text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        hv::MsgAnswer answer;
    };
    // The quotes and the line break check that the text reaches the box unchanged.
    const QString text = QStringLiteral("Bill \"0000017\" is open.\nSave it?");
    // Only showError's case passes its own title. The other cases expect the application's display
    // name as the title, and ask without buttons expects Yes and No.
    const Case cases[] = {
        {"error", [&] { hv::showError(text, QStringLiteral("Print")); return hv::MsgAnswer::Ok; }, QMessageBox::Ok,
         QStringLiteral("Print"), text, QMessageBox::Critical, QMessageBox::Ok, hv::MsgAnswer::Ok},
        {"information", [&] { hv::showInfo(text); return hv::MsgAnswer::Ok; }, QMessageBox::Ok,
         QApplication::applicationDisplayName(), text, QMessageBox::Information, QMessageBox::Ok, hv::MsgAnswer::Ok},
        {"question no", [&] { return hv::ask(text); }, QMessageBox::No, QApplication::applicationDisplayName(), text,
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, hv::MsgAnswer::No},
        {"warning yes", [&] { return hv::askWarning(text, hv::MsgButtons::YesNoCancel, QStringLiteral("Delete")); },
         QMessageBox::Yes, QStringLiteral("Delete"), text, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, hv::MsgAnswer::Yes},
        {"ok cancel", [&] { return hv::ask(text, hv::MsgButtons::OkCancel); }, QMessageBox::Cancel,
         QApplication::applicationDisplayName(), text, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
         hv::MsgAnswer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        // The watcher is armed before the call because the call returns only after the box is
        // closed.
        onMessageBox(seen, c.press);
        EXPECT_EQ(c.call(), c.answer);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

// OK, Cancel and a third button "All": each answers its own.
TEST_F(WindowMessagesTest, TheAllButtonAnswersAll)
{
    const struct {
        const char* press;   // the button's text, "All" or a standard button
        hv::MsgAnswer answer;
    } cases[] = {{"All", hv::MsgAnswer::All}, {"OK", hv::MsgAnswer::Ok}, {"Cancel", hv::MsgAnswer::Cancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        QStringList captions;
        QMessageBox::StandardButtons standard;
        const QString press = QString::fromUtf8(c.press);
        // The zero-delay shot runs inside the box's modal loop, so the referenced locals are still
        // alive when it fills them.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            standard = box->standardButtons();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                // Removing '&' mnemonic markers lets a caption such as "&OK" compare equal to
                // "OK".
                const QString caption = b->text().remove(u'&');
                captions << caption;
                if (caption == press)
                    chosen = b;
            }
            ASSERT_NE(chosen, nullptr);
            chosen->click();
        });
        EXPECT_EQ(hv::ask(QStringLiteral("Move them all?"), hv::MsgButtons::OkCancelAll), c.answer);
        // Only Ok and Cancel are standard buttons; "All" is an extra button, found by its caption.
        EXPECT_EQ(standard, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_TRUE(captions.contains(QStringLiteral("All"))) << qPrintable(captions.join(u'|'));
    }
    hv::setWindowMessageService(nullptr);
    // Without the window side, OkCancelAll falls back to Cancel instead of showing a box.
    EXPECT_EQ(hv::ask(QStringLiteral("Move them all?"), hv::MsgButtons::OkCancelAll), hv::MsgAnswer::Cancel);
}

TEST_F(WindowMessagesTest, WithoutTheWindowSideQuestionsTakeTheSafeAnswer)
{
    // Clearing the window side gives the safe answers: a plain question gets No, OkCancel and
    // YesNoCancel get Cancel, and chooseFile returns an empty path.
    hv::setWindowMessageService(nullptr);
    EXPECT_EQ(dynamic_cast<hv::ui::WindowMessages*>(&hv::messages()), nullptr);
    EXPECT_EQ(hv::ask(QStringLiteral("Delete the bill?")), hv::MsgAnswer::No);
    EXPECT_EQ(hv::ask(QStringLiteral("Go on?"), hv::MsgButtons::OkCancel), hv::MsgAnswer::Cancel);
    EXPECT_EQ(hv::ask(QStringLiteral("Save?"), hv::MsgButtons::YesNoCancel), hv::MsgAnswer::Cancel);
    EXPECT_EQ(hv::messages().chooseFile({}), QString());
}

} // namespace
