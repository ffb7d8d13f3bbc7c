#pragma once
// Options of a module screen's frame that the screen's description chooses, and how a screen
// was left; shared by the frame (ModuleScreen) and the list-and-edit controller.

namespace hv::modules {

// The window around a screen.
enum class ScreenFrame {
    Maximized,       // menu, tool bar and message panel; the window opens maximized
    CentredDialog,   // a small dialog without menu and tool bar, centred on the screen
    CentredWithTools,   // a dialog with menu, tool bar and message panel, centred at its own size
};

// How the user left (or tried to leave) a screen.
enum class CloseWay {
    Exit,       // the Exit command: File, Exit (Alt+X) or the "X" button
    CloseBox,   // the window's close box or Escape
};

} // namespace hv::modules
