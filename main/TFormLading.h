#pragma once
// The main window: tool bar, menus, the bill list and bill notebook places, the status panel,
// start-up, rights, help, exit and shut-down.
#include "BillController.h"
#include "MainSession.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>

class QAction;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QWidget;

namespace hv::ui {
class StatusPanel;
}

namespace hv::mainprog {

class BillListPanel;
class BillNotebook;

class TFormLading : public QMainWindow {
    Q_OBJECT
public:
    // With `autoStart` the start-up steps run once after the window is first shown.
    explicit TFormLading(QWidget* parent = nullptr, bool autoStart = true);
    ~TFormLading() override;

    MainSession& session() { return session_; }
    ui::StatusPanel* statusPanel() const { return PnlMessage; }
    // The named control or menu item (a QAction for tool-bar buttons and menu items).
    QObject* control(const QString& name) const;
    // Controls that the rights name but that this build of the window does not have.
    QStringList missingRightsControls() const;
    bool isHidden(const QString& name) const;
    bool isDisabled(const QString& name) const;

    // Start-up (normally run once after the window is shown and painted). Stop runs the closing
    // clean-up, closes the window and ends the program.
    StartupResult runStartup();
    void applyRights();
    void DisplayMessage(const QString& text, bool busy);
    // The topic the Help command opens: 150 with the bill list shown, 100 with the notebook, 40 else.
    int helpTopic() const;
    void GetLastBOLs();

    QWidget* billListPanel() const;
    QTabWidget* billNotebook() const;
    // The open bill and the bill commands (BillCommands.cpp).
    BillController& bills() { return *bills_; }
    BillListPanel* billList() const { return PnlBillLU; }
    BillNotebook* notebook() const { return NBBill; }
    void showEmptyPage();
    void showBillList();
    void showNotebook();

    // Where the start-up's hooks can be replaced by tests.
    StartupHooks& hooks() { return hooks_; }

public slots:
    void Exit1Click();
    void Help2Click();
    void PrinterSetupClick();
    // The bill commands (BillCommands.cpp). Save and close answer false when the bill stays
    // open with its changes (a failed save, or Cancel).
    bool BtnBillPostClick();
    void BtnBillAddClick();
    void BtnLadLUCopyClick();
    void BtnLadLUSelectClick();
    void BtnBillEditClick();
    bool BtnBillCloseClick();
    void LastBOLsClick(const QString& billNo);
    void LadingFieldChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(QToolBar* bar, const QString& name, const QString& caption, const QString& hint, int icon);
    QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, const QString& hint = {});
    void buildMenus();
    void buildToolBar();
    void buildPages();
    // The Print page's commands: the bill of lading, pallet labels, the bar-code file, the pick list.
    void buildPrintCommands();
    void setControlVisible(const QString& name, bool visible);
    void setControlEnabled(const QString& name, bool enabled);
    // Bill commands (BillCommands.cpp).
    void wireBills();
    void billsAfterStartup();
    void updateBillButtons();
    void showOpenBill();
    bool confirmCloseWithOpenBill();
    // Runs the start-up once the window is exposed and painted (waiting at most a short while).
    void startWhenPainted(int waitedMs);
    // The closing steps (preference lines, old work files), once, whatever ends the window.
    void runClosingSteps();

    MainSession session_;
    StartupHooks hooks_;
    bool autoStart_;
    bool firstActivation_ = true;
    bool closing_ = false;
    QToolBar* ToolBar1 = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    std::unique_ptr<BillController> bills_;
    BillListPanel* PnlBillLU = nullptr;
    BillNotebook* NBBill = nullptr;
    ui::StatusPanel* PnlMessage = nullptr;
    QList<QAction*> lastBOLs_;
    QAction* lastBOLsSep_ = nullptr;
};

} // namespace hv::mainprog
