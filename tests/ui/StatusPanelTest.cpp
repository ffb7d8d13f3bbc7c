// The status panel's busy and hint behaviour, and the busy cursor.
#include "StatusPanel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hv::ui;

namespace {

// Returns the shape of the topmost override cursor, or ArrowCursor when the stack is empty.
Qt::CursorShape overrideShape()
{
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

// Counts the override cursor stack by popping each cursor, then pushes them back. taken holds the
// top cursor first, so walking it in reverse pushes the bottom one first and rebuilds the same
// order.
int overrideDepth()
{
    int n = 0;
    QList<QCursor> taken;
    while (QApplication::overrideCursor()) {
        taken << *QApplication::overrideCursor();
        QApplication::restoreOverrideCursor();
        ++n;
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        QApplication::setOverrideCursor(*it);
    return n;
}

// SetUp requires an empty cursor stack so that a cursor leaked by an earlier test is caught.
// TearDown ends any busy phase and checks that no override cursor remains.
class StatusPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::overrideCursor(), nullptr);
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton("Exit", &window);
        // hover() sends the button's status tip, so this hint is the text the panel shows on
        // hover.
        setHint(button, "Exit");
        panel = new StatusPanel(&window);
        panel->setObjectName("PnlMessage");
        layout->addWidget(button);
        layout->addWidget(panel);
        window.show();
        // The colour is recorded before any message, so tests can check that it returns.
        normal = panel->textColor();
    }
    void TearDown() override
    {
        panel->displayMessage({}, false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    void hover(QWidget* w)
    {
        // What Qt sends when the mouse enters a control with a status tip.
        QStatusTipEvent tip(w->statusTip());
        QApplication::sendEvent(w, &tip);
    }

    QWidget window;
    QPushButton* button = nullptr;
    StatusPanel* panel = nullptr;
    QColor normal;
};

TEST_F(StatusPanelTest, BusyTextIsRedWithWaitCursorAndHintsDoNotOverwriteIt)
{
    panel->displayMessage("Retrieving bills . . .", true);
    EXPECT_EQ(panel->text(), "Retrieving bills . . .");
    EXPECT_TRUE(panel->isBusy());
    EXPECT_EQ(panel->textColor(), QColor(Qt::red));
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);

    // Neither a status tip nor displayHint may replace a busy text.
    hover(button);
    panel->displayHint("Start a new Bill of Lading");
    EXPECT_EQ(panel->text(), "Retrieving bills . . .");

    // A second busy text replaces the first and does not stack another cursor.
    panel->displayMessage("Opening files . . .", true);
    EXPECT_EQ(panel->text(), "Opening files . . .");
    EXPECT_EQ(overrideDepth(), 1);

    // An empty text, not busy, ends the busy phase.
    panel->displayMessage({}, false);
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(panel->text(), "");
    EXPECT_EQ(panel->textColor(), normal);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    hover(button);
    EXPECT_EQ(panel->text(), "Exit");
    panel->displayHint("Origins");
    EXPECT_EQ(panel->text(), "Origins");
}

TEST_F(StatusPanelTest, NotBusyTextUsesTheNormalColourAndKeepsOtherCursors)
{
    // This outer cursor sits below the panel's own. Ending the busy phase must take back only the
    // panel's cursor and leave this one.
    BusyCursor outer;   // somebody else's wait cursor
    panel->displayMessage("Working", true);
    panel->displayMessage("Done", false);
    EXPECT_EQ(panel->textColor(), normal);
    EXPECT_EQ(panel->text(), "Done");
    EXPECT_EQ(overrideDepth(), 1);   // only the panel's own cursor was taken back
    outer.release();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// restoreCursor pops only the panel's cursor and does nothing when called again. The busy text,
// red colour and busy state stay until the phase ends.
TEST_F(StatusPanelTest, RestoringTheCursorKeepsTheBusyTextAndTakesBackOnlyItsOwnCursor)
{
    BusyCursor outer;   // somebody else's wait cursor
    panel->displayMessage("Opening files . . .", true);
    ASSERT_EQ(overrideDepth(), 2);
    panel->restoreCursor();
    EXPECT_EQ(overrideDepth(), 1);
    panel->restoreCursor();   // a second call takes nothing more
    EXPECT_EQ(overrideDepth(), 1);
    EXPECT_EQ(panel->text(), "Opening files . . .");
    EXPECT_EQ(panel->textColor(), QColor(Qt::red));
    EXPECT_TRUE(panel->isBusy());
    // The next busy text sets the wait cursor again; ending the phase takes it back.
    panel->displayMessage("Security . . .", true);
    EXPECT_EQ(overrideDepth(), 2);
    panel->displayMessage({}, false);
    EXPECT_EQ(overrideDepth(), 1);
    outer.release();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StatusPanelTest, HintsOfOtherWindowsAreNotShown)
{
    // The button lives in a separate top-level window, so its tip never reaches this panel.
    QWidget other;
    auto* b = new QPushButton(&other);
    setHint(b, "Somewhere else");
    hover(b);
    EXPECT_EQ(panel->text(), "");
}

// Nested cursors come off in reverse order. release() takes back the outer cursor before its scope
// ends.
TEST(BusyCursor, RestoresOnScopeExitInOrder)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyCursor a;
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        {
            BusyCursor b(Qt::BusyCursor);
            EXPECT_EQ(overrideShape(), Qt::BusyCursor);
        }
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        a.release();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
