#include "DefaultButton.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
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

// The push button, or tool button, that a key press went to, when it has the focus and can be
// pressed; else null. Check boxes and radio buttons are no such buttons.
QAbstractButton* focusedButton(QObject* receiver)
{
    auto* b = qobject_cast<QAbstractButton*>(receiver);
    if (!b || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
        return nullptr;
    if (!b->hasFocus() || !b->isEnabled() || !b->isVisible())
        return nullptr;
    return b;
}

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Return or Enter as Qt's dialogs take it: without a modifier, the keypad's Enter with the keypad's
// alone.
bool plainEnter(const QKeyEvent* key)
{
    return key->modifiers() == Qt::NoModifier || (key->key() == Qt::Key_Enter && key->modifiers() == Qt::KeypadModifier);
}

// An editable text of several lines, where a held Return types one line after another.
bool typesLines(const QObject* w)
{
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->isReadOnly();
    return false;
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
// focused button press that button, as Space does, and go no further. Qt's own dialogs keep their
// handling of a plain Enter.
//
// A key held down presses once, in every window: the first press may open a question (a message
// box whose default answer is Yes), and the repeats of Return, Enter or Space would answer it. So
// a repeat of Return or Enter reaches nothing but an editable text of several lines, and a repeat
// of Space no button. The display repeats a held key as a release and a press of one moment; the
// press is flagged as a repeat only when both had come in when the release was read (on X, under
// load, most are not), so a press stamped with the very moment of the same key's release counts as
// a repeat too (a finger needs far longer to let go and press again).
//
// Return or Enter with a modifier (Shift, Ctrl, Alt, Meta) presses no button: not a focused one, in
// any window, and not a dialog's default, which Qt's dialogs would press for the keypad's Enter
// with a modifier besides the keypad's.
class PlainPushButtons final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* b = qobject_cast<QPushButton*>(watched))
                makePlain(b);
            break;
        case QEvent::ShowToParent:
            if (watched->isWidgetType() && (static_cast<QWidget*>(watched)->isWindow() || qobject_cast<QDialogButtonBox*>(watched)))
                for (QPushButton* b : watched->findChildren<QPushButton*>())
                    makePlain(b);
            break;
        case QEvent::KeyRelease:
            if (watched->isWidgetType())
                noteRelease(static_cast<QKeyEvent*>(event));
            break;
        case QEvent::KeyPress:
            return watched->isWidgetType() && takesPress(watched, static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return false;
    }

private:
    static bool watchedKey(const QKeyEvent* key) { return isEnter(key) || key->key() == Qt::Key_Space; }

    void noteRelease(const QKeyEvent* key)
    {
        if (watchedKey(key))
            released_[key->key()] = key->timestamp();
    }
    bool repeated(const QKeyEvent* key) const
    {
        return key->isAutoRepeat() || (key->timestamp() != 0 && released_.value(key->key()) == key->timestamp());
    }

    // Whether the press goes no further than `receiver` (and is done here, if at all).
    bool takesPress(QObject* receiver, const QKeyEvent* key) const
    {
        if (!watchedKey(key))
            return false;
        if (repeated(key))
            return isEnter(key) ? !typesLines(receiver) : qobject_cast<QAbstractButton*>(receiver) != nullptr;
        if (!isEnter(key))
            return false;
        const bool plain = plainEnter(key);
        if (QAbstractButton* b = focusedButton(receiver)) {
            if (!plain)
                return true;
            if (inQtDialog(b))
                return false;   // Qt's dialogs press their focused button themselves
            b->click();
            return true;
        }
        return !plain && qobject_cast<QDialog*>(receiver);
    }

    // The moment each watched key was last let go.
    QHash<int, quint64> released_;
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
