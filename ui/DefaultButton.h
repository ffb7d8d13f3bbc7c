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
// handling of Enter.
//
// Loading the widget kit installs this on the application of every program, from its
// construction: a filter clears both flags of every unmarked push button when it is polished and
// again when its button box or its window has shown, so windows and buttons made later are
// covered without a word of their own; the same filter gives a focused button its Enter.

class QPushButton;

namespace hv::ui {

// Makes `button` its window's default button: Enter in the window presses it, unless another
// button has the focus and takes the key itself.
void setDefaultButton(QPushButton* button);

} // namespace hv::ui
