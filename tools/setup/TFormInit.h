#pragma once
// The initialization program's window: drops and creates the database that the settings file
// names, creates the tables and loads the minimum data, showing each step's progress.
#include "SetupCore.h"
#include "SetupWidgets.h"

#include <QWidget>
#include <QLabel>
#include <QPushButton>

namespace hv::setup {

class TFormInit : public QWidget, private InitObserver {
    Q_OBJECT
public:
    // `programFolder`: where the settings file search starts; `dataFolder`: the minimum-data files.
    TFormInit(const QString& programFolder, const QString& dataFolder, QWidget* parent = nullptr);

    Initializer& initializer() { return init_; }
    InitOutcome lastOutcome() const { return lastOutcome_; }
    // The step's caption label and status label.
    QLabel* stepLabel(InitStep step) const;
    QLabel* statusLabel(InitStep step) const;

public slots:
    void BtnInitializeClick();
    void BtnUpdateINIClick();
    void BtnRemovePswdClick();

private:
    void stepStarted(InitStep step) override;
    void status(InitStep step, const QString& text) override;
    void stepDone(InitStep step) override;
    void colour(InitStep step, const QString& colour);

    QString programFolder_;
    Initializer init_;
    InitOutcome lastOutcome_ = InitOutcome::Failed;
    QLabel* steps_[3] = {};
    QLabel* statuses_[3] = {};
    QPushButton* btnInitialize_ = nullptr;
    PasswordPanel* pnlPswd_ = nullptr;
};

} // namespace hv::setup
