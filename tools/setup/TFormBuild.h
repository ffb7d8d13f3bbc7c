#pragma once
// The dataset build program's window: creates the empty tables one by one or all at once,
// rebuilds a table under its current definition, and keeps the password of the settings file.
#include "SetupWidgets.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

namespace hv::setup {

class PasswordPanel;

class TFormBuild : public QMainWindow {
    Q_OBJECT
public:
    // `programFolder`: where the settings file search starts (the program file's folder).
    explicit TFormBuild(const QString& programFolder, QWidget* parent = nullptr);
    ~TFormBuild() override;

    SystemRecord& record() { return rec_; }
    db::Connection& connection() { return conn_; }
    bool lastCreateResult() const { return lastResult_; }

public slots:
    void BtnConnectClick();
    void BtnCreateSingleClick();
    void BtnCreateAllClick();
    void BtnRebuildClick();
    void BtnUpdateINIClick();
    void BtnRemovePswdClick();
    void Exit1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormActivate();
    void refreshMarks();
    void markItem(QListWidgetItem* item, bool created);
    QList<QWidget*> actionControls() const;

    SystemRecord rec_;
    db::Connection conn_{QStringLiteral("main")};
    bool firstActivation_ = true;
    bool lastResult_ = false;

    QLabel* lblConnected_ = nullptr;
    QListWidget* files_ = nullptr;
    QPushButton* btnConnect_ = nullptr;
    QPushButton* btnCreateSingle_ = nullptr;
    QPushButton* btnCreateAll_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    QWidget* pnlRebuild_ = nullptr;
    QProgressBar* mtrRebuild_ = nullptr;
    QPushButton* btnRebuild_ = nullptr;
    PasswordPanel* pnlPswd_ = nullptr;
};

} // namespace hv::setup
