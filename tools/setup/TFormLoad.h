#pragma once
// The table load program's window: loads one or all of the ten minimum-data tables into tables
// that the dataset build program created.
#include "SetupWidgets.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

namespace hv::setup {

class TFormLoad : public QMainWindow {
    Q_OBJECT
public:
    // `programFolder`: where the settings file search starts and the minimum-data files lie.
    explicit TFormLoad(const QString& programFolder, QWidget* parent = nullptr);

    SystemRecord& record() { return rec_; }
    db::Connection& connection() { return conn_; }
    bool lastLoadResult() const { return lastResult_; }

public slots:
    void BtnConnectClick();
    void BtnLoadSingleClick();
    void BtnLoadAllClick();
    void Exit1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormActivate();
    QList<QWidget*> actionControls() const;

    SystemRecord rec_;
    QString dataFolder_;
    db::Connection conn_{QStringLiteral("main")};
    bool firstActivation_ = true;
    bool lastResult_ = false;

    QLabel* lblConnected_ = nullptr;
    QListWidget* files_ = nullptr;
    QPushButton* btnConnect_ = nullptr;
    QPushButton* btnLoadSingle_ = nullptr;
    QPushButton* btnLoadAll_ = nullptr;
    QPushButton* btnExit_ = nullptr;
};

} // namespace hv::setup
