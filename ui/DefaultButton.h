#pragma once
// Which push button Enter presses. Qt makes every push button of a dialog auto-default: the
// dialog shows with the first of them as its default button, a button that takes the focus
// becomes it, and a button box makes its first accepting button the default. Enter in a field
// then pressed whatever button that was. In our windows Enter that reaches the window (typed in a
// field, say) presses only a button marked with setDefaultButton, or nothing; every other push
// button of every window is neither default nor auto-default. A push button or tool button that
// has the focus takes Enter and Return itself, as it takes Space, in every window: the key presses
// that button and goes no further, so it never reaches the window's marked button. Qt's own
// dialogs (message boxes, file and print dialogs) keep their usual default buttons and their own
// handling of a plain Enter.
//
// In every window, Qt's own dialogs included, only a plain Return or Enter presses a button: with
// Shift, Ctrl, Alt or Meta (the keypad's Enter may carry the keypad's modifier) it presses neither a
// focused button nor a window's default button. A key held down presses once, whatever the key:
// its repeats trigger no shortcut and no mnemonic (Alt+Y for "&Yes", a QShortcut's or a QAction's
// key), and reach only a field where they type (Return and Enter: an editable text of several
// lines; other keys without Alt or Meta: an editable line, text, spin box or combo box) or
// where they only move (arrows, pages, Home, End, Tab: anywhere but on a button). So they never
// answer a question that the first press opened or answered (a message box takes Return for its
// default answer and "y" for "&Yes"; a file dialog's Save), nor the questions after it. A repeat
// is a press flagged as one, or a press stamped with the very moment at which the same key was let
// go: the display repeats a held key as a release and a press of one moment, and on X Qt flags
// them only when both had come in when the release was read.
//
// Loading the widget kit installs this on the application of every program, from its
// construction: a filter clears both flags of every unmarked push button when it is polished and
// again when its button box or its window has shown, so windows and buttons made later are
// covered without a word of their own; the same filter gives a focused button its Enter and keeps
// the repeats and the modified presses away. With HV_REPORT_WIDGETS set (tests that drive a
// program as a process of its own) it also writes where the focus goes and where each button
// shows to the standard error.

class QPushButton;

namespace hv::ui {

// Makes `button` its window's default button: Enter in the window presses it, unless another
// button has the focus and takes the key itself.
void setDefaultButton(QPushButton* button);

} // namespace hv::ui
