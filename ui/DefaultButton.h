#pragma once
// Which push button Enter presses. Qt makes every push button of a dialog auto-default: the
// dialog shows with the first of them as its default button, a button that takes the focus
// becomes it, and a button box makes its first accepting button the default. Enter in a field
// then pressed whatever button that was. In our windows Enter presses only a button marked with
// setDefaultButton; every other push button of every window is neither default nor
// auto-default. Qt's own dialogs (message boxes, file and print dialogs) keep their usual
// default buttons.
//
// Loading the widget kit installs this on the application of every program, from its
// construction: a filter clears both flags of every unmarked push button when it is polished and
// again when its button box or its window has shown, so windows and buttons made later are
// covered without a word of their own.

class QPushButton;

namespace hv::ui {

// Makes `button` its window's default button: Enter in the window presses it.
void setDefaultButton(QPushButton* button);

} // namespace hv::ui
