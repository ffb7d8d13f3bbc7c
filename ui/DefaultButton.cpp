#include "DefaultButton.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

namespace hv::ui {

namespace {

// The property that marks a button as its window's default button.
constexpr char kDefaultButton[] = "hvDefaultButton";

// A button of one of Qt's own dialogs, or of a window one of them opened.
bool inQtDialog(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->inherits("QMessageBox") || w->inherits("QFileDialog") || w->inherits("QAbstractPrintDialog"))
            return true;
    return false;
}

void makePlain(QPushButton* b)
{
    if (b->property(kDefaultButton).toBool() || inQtDialog(b))
        return;
    b->setAutoDefault(false);
    b->setDefault(false);
}

// The push button, or tool button, of one of our windows that a key press went to, when it has the
// focus and can be pressed; else null. Check boxes and radio buttons are no such buttons.
QAbstractButton* focusedButton(QObject* receiver)
{
    auto* b = qobject_cast<QAbstractButton*>(receiver);
    if (!b || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
        return nullptr;
    if (!b->hasFocus() || !b->isEnabled() || !b->isVisible() || inQtDialog(b))
        return nullptr;
    return b;
}

// A button is polished before it can show or take the focus, and made plain there. Two things
// happen as widgets show: a button box makes its first accepting button the default (at its own
// Show), and a dialog makes the first auto-default button its default (once it has shown; a hidden
// button not yet polished counts too). ShowToParent comes after a widget's own Show and its
// children's: the buttons of a box or a window are made plain there, which undoes the box's choice
// and leaves the dialog none to pick.
//
// A plain button lets Enter pass to its window, where a dialog would press its default button even
// with the focus on another one (Cancel would change the password). So Enter and Return on a
// focused button press that button, as Space does, and go no further; a key held down presses it
// once.
class PlainPushButtons final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* b = qobject_cast<QPushButton*>(watched))
                makePlain(b);
        } else if (event->type() == QEvent::ShowToParent && watched->isWidgetType()
                   && (static_cast<QWidget*>(watched)->isWindow() || qobject_cast<QDialogButtonBox*>(watched))) {
            for (QPushButton* b : watched->findChildren<QPushButton*>())
                makePlain(b);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                return false;
            QAbstractButton* b = focusedButton(watched);
            if (!b)
                return false;
            if (!key->isAutoRepeat())
                b->click();
            return true;
        }
        return false;
    }
};

void installPlainPushButtons()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new PlainPushButtons(app));
}

// Every application of a program that loads the widget kit, from its construction on.
Q_COREAPP_STARTUP_FUNCTION(installPlainPushButtons)

} // namespace

void setDefaultButton(QPushButton* button)
{
    button->setProperty(kDefaultButton, true);
    button->setDefault(true);
}

} // namespace hv::ui
