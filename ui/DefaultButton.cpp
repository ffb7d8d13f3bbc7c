#include "DefaultButton.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <cstdio>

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

// A field that types what is pressed in it: an editable line, text, spin box or combo box.
bool typesText(const QObject* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    return typesLines(w);
}

// A key that moves the focus or the current place (arrows, pages, Home and End, Tab) and presses
// nothing by itself; and the modifier keys alone.
bool movesOnly(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Tab: case Qt::Key_Backtab:
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// Where a key that `receiver` is given goes: a completer's list (the "File name:" field of a file
// dialog, any field with a popup completer) stands over its field while it shows and takes the
// keys in its place, handing its field every key it does not take itself, so such a key is the
// field's. The list is a popup whose focus stays with the field it serves (its focus proxy).
const QObject* keyTarget(const QObject* receiver)
{
    const auto* w = qobject_cast<const QWidget*>(receiver);
    if (w && w->windowType() == Qt::Popup && w->focusProxy())
        return w->focusProxy();
    return receiver;
}

// The modifiers that a key held in a field may carry: typing a character, or editing with Ctrl
// (Ctrl+Backspace deletes a word). A key the field does not take goes on to its window, where the
// repeat is taken here.
constexpr Qt::KeyboardModifiers kTypingModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;

// Where the display's repeat of a held key may go on: Return and Enter only into an editable text
// of several lines; a key that only moves, anywhere but to a button (an arrow moves a radio
// button's check); any other key, without Alt or Meta, only into a field that types it. A field's
// popup list passes on what it is given as its field would take it.
bool repeatReaches(const QObject* given, const QKeyEvent* key)
{
    const QObject* receiver = keyTarget(given);
    if (isEnter(key))
        return typesLines(receiver);
    if (movesOnly(key->key()))
        return qobject_cast<const QAbstractButton*>(receiver) == nullptr;
    return typesText(receiver) && (key->modifiers() & ~kTypingModifiers) == Qt::NoModifier;
}

// A widget's name in the test report: its object name, else its tool button's action's, else its
// class.
QString reportName(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (const auto* t = qobject_cast<const QToolButton*>(w); t && t->defaultAction() && !t->defaultAction()->objectName().isEmpty())
        return t->defaultAction()->objectName();
    return QLatin1String(w->metaObject()->className());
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
// box whose default answer is Yes), and its repeats would answer it, and every question after it:
// Return, Enter and Space press the focused or default button, a letter presses the button of a
// message box whose mnemonic it is ("y" for "&Yes"), Alt with a letter a button's mnemonic, and
// any key a shortcut. So no repeat of any key triggers a shortcut or a mnemonic: its
// ShortcutOverride is taken here, which makes Qt pass it on as a plain press instead of looking up
// a shortcut. And a repeated press goes on only where it types or only moves (repeatReaches):
// Return and Enter into an editable text of several lines, a key that moves (arrows, pages, Home,
// End, Tab) anywhere but to a button, any other key without Alt or Meta into an editable
// line, text, spin box or combo box, also where the field's completer list stands over it and
// passes the key on (keyTarget); the filter takes it everywhere else, so it reaches no button
// and no dialog (a message box takes a letter for its button's mnemonic, a dialog takes Escape).
// The display repeats a held key as a release and a press of one moment; the press is flagged as
// a repeat only when both had come in when the release was read (on X, under load, most are not),
// so a press stamped with the very moment of the same key's release counts as a repeat too (a
// finger needs far longer to let go and press again), whatever the key.
//
// Return or Enter with a modifier (Shift, Ctrl, Alt, Meta) presses no button: not a focused one, in
// any window, and not a dialog's default, which Qt's dialogs would press for the keypad's Enter
// with a modifier besides the keypad's.
//
// For tests that drive a program as a process of its own, HV_REPORT_WIDGETS set makes the filter
// write to the standard error where the keyboard focus goes ("focus NAME", each time a widget gets
// it) and where each button is once it has shown, moved or changed its size ("button NAME X Y":
// the middle of it, in its window), NAME being the object name of the widget or of a tool
// button's action.
class PlainPushButtons final : public QObject {
public:
    explicit PlainPushButtons(QObject* parent) : QObject(parent), report_(qEnvironmentVariableIsSet("HV_REPORT_WIDGETS")) {}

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
                released_[static_cast<QKeyEvent*>(event)->key()] = static_cast<QKeyEvent*>(event)->timestamp();
            break;
        case QEvent::ShortcutOverride:
            // Taken, a repeat goes on as a plain press, which triggers no shortcut.
            if (repeated(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            return watched->isWidgetType() && takesPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            if (report_ && watched->isWidgetType())
                say(QStringLiteral("focus %1").arg(reportName(static_cast<QWidget*>(watched))));
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (report_ && qobject_cast<QAbstractButton*>(watched))
                reportPlace(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void say(const QString& line)
    {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
    // Once the window has laid out what showed.
    static void reportPlace(QWidget* button)
    {
        QTimer::singleShot(0, button, [button] {
            if (!button->isVisible())
                return;
            const QPoint middle = button->mapTo(button->window(), button->rect().center());
            say(QStringLiteral("button %1 %2 %3").arg(reportName(button)).arg(middle.x()).arg(middle.y()));
        });
    }
    bool repeated(const QKeyEvent* key) const
    {
        return key->isAutoRepeat() || (key->timestamp() != 0 && released_.value(key->key()) == key->timestamp());
    }

    // Whether the press goes no further than `receiver` (and is done here, if at all).
    bool takesPress(QObject* receiver, const QKeyEvent* key) const
    {
        if (repeated(key))
            return !repeatReaches(receiver, key);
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

    // The moment each key was last let go.
    QHash<int, quint64> released_;
    const bool report_;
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
