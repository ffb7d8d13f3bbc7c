#pragma once
// The frame every module screen shares: a menu with File, Exit (Alt+X) and Help (F1), a tool bar
// with the same commands ("X", help, and on editing screens save, add and delete), the message
// panel at the foot, the set-up that runs once on first activation, and the close question.
// A small dialog's frame has no menu and no tool bar (Alt+X and F1 still work) and opens centred;
// a centred frame with tools has both and opens centred at its own size.
#include "ScreenOptions.h"

#include <QDialog>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace hv::ui {
class StatusPanel;
}

namespace hv::modules {

class ModuleScreen : public QDialog {
    Q_OBJECT
public:
    enum Command { Save = 1, Add = 2, Delete = 4 };

    // `commands`: which of Save, Add and Delete the tool bar holds. The window opens maximized,
    // or, with the centred dialog's frame, at its own size in the middle of the screen; that
    // frame has no menu or tool bar (fileMenu() and toolBar() are nullptr), only the commands.
    ModuleScreen(const QString& caption, int helpTopic, int commands, QWidget* parent = nullptr,
                 ScreenFrame frame = ScreenFrame::Maximized);
    ~ModuleScreen() override;

    int helpTopic() const { return helpTopic_; }
    void setHelpTopic(int topic) { helpTopic_ = topic; }
    ui::StatusPanel* messagePanel() const { return PnlMessage; }
    QToolBar* toolBar() const { return ToolBar1; }
    QMenu* fileMenu() const { return File1; }
    // The tool bar's commands; nullptr for those the screen does not have.
    QAction* exitCommand() const { return SBExit; }
    QAction* helpCommand() const { return SBHelp; }
    QAction* saveCommand() const { return SBSave; }
    QAction* addCommand() const { return SBAdd; }
    QAction* deleteCommand() const { return SBDelete; }

    // Busy: red text, the wait cursor, no hints. Not busy: the normal colour and cursor, and the
    // hint of the control under the mouse shows in the panel.
    void DisplayMessage(const QString& text, bool busy);
    // Whether the first activation's set-up has run.
    bool activated() const { return !firstActivation_; }

public slots:
    void Exit1Click();
    void Help1Click();
    void reject() override;

protected:
    // Where the screen puts its controls (between the tool bar and the message panel).
    QWidget* body() const { return body_; }
    // The set-up of the first activation (connect and open data, position, apply rights).
    virtual void FormActivate() {}
    // Whether the window may close (the close question of screens with unsaved edits).
    virtual bool canClose() { return true; }
    // The user left the screen, or tried to: after the close question, whatever its answer.
    virtual void closeAttempted(CloseWay) {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* command(const QString& name, const QString& caption, const QString& hint, int icon);

    int helpTopic_;
    ScreenFrame frame_;
    bool firstActivation_ = true;
    bool closeConfirmed_ = false;
    bool exiting_ = false;         // inside the Exit command
    bool inCloseEvent_ = false;    // inside the close event's own reject
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* SBExit = nullptr;
    QAction* SBHelp = nullptr;
    QAction* SBSave = nullptr;
    QAction* SBAdd = nullptr;
    QAction* SBDelete = nullptr;
    QWidget* body_ = nullptr;
    ui::StatusPanel* PnlMessage = nullptr;
};

} // namespace hv::modules
