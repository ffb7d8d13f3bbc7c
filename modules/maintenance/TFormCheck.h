#pragma once
// Check For Updates: fetches the update information file on request and shows the version and
// date it offers. The check itself is UpdateCheck's; the screen shows its answer.
#include "ModuleScreen.h"
#include "SystemRecord.h"

class QFrame;
class QLabel;
class QPushButton;

namespace hv::db {
class Connection;
}

namespace hv::maint {

class TFormCheck : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormCheck(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

public slots:
    void SBCheckClick();
    void LblWebsiteClick();

protected:
    void FormActivate() override;

private:
    void clearPanel();

    const SystemRecord& rec_;
    QPushButton* SBCheck = nullptr;
    QFrame* PnlVersion = nullptr;
    QLabel* LblVersion = nullptr;
    QLabel* LblVDate = nullptr;
    QLabel* LblWebsite = nullptr;
};

} // namespace hv::maint
