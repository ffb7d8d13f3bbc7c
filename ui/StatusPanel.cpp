#include "StatusPanel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusTipEvent>

namespace hv::ui {

BusyCursor::BusyCursor(Qt::CursorShape shape)
{
    if (qApp) {
        QApplication::setOverrideCursor(QCursor(shape));
        active_ = true;
    }
}

BusyCursor::~BusyCursor()
{
    release();
}

void BusyCursor::release()
{
    if (active_) {
        QApplication::restoreOverrideCursor();
        active_ = false;
    }
}

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMargin(2);
    setTextFormat(Qt::PlainText);
    setMinimumHeight(fontMetrics().height() + 8);
    setFollowHints(true);
}

StatusPanel::~StatusPanel()
{
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
}

void StatusPanel::displayMessage(const QString& text, bool busy)
{
    busy_ = busy;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, busy ? QColor(Qt::red) : QApplication::palette(this).color(QPalette::WindowText));
    setPalette(pal);
    // One wait cursor of the panel's own at most; ending the busy phase takes back only that one.
    if (busy && !cursorSet_) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        cursorSet_ = true;
    } else if (!busy) {
        restoreCursor();
    }
    setText(text);
    repaint();
}

void StatusPanel::restoreCursor()
{
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void StatusPanel::displayHint(const QString& text)
{
    if (busy_)
        return;
    setText(text);
}

QColor StatusPanel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void StatusPanel::setFollowHints(bool on)
{
    if (on == followHints_)
        return;
    followHints_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StatusTip && watched->isWidgetType()) {
        // Tips of this panel's window and of the menus opened from it (a menu is a window of
        // its own whose parent is the menu bar or the menu it drops from).
        QWidget* w = static_cast<QWidget*>(watched)->window();
        while (qobject_cast<QMenu*>(w) && w->parentWidget())
            w = w->parentWidget()->window();
        if (w == window())
            displayHint(static_cast<QStatusTipEvent*>(event)->tip());
    }
    return QLabel::eventFilter(watched, event);
}

void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace hv::ui
