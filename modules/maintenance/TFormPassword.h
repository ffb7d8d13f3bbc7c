#pragma once
// The password dialog: the logged-on user changes his own password (a small centred dialog).
#include "ModuleScreen.h"
#include "OwnUser.h"

class QPushButton;

namespace hv::ui {
class UpperCaseEdit;
}

namespace hv::maint {

class TFormPassword : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormPassword(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

public slots:
    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormActivate() override;

private:
    db::Connection& second_;
    SystemRecord& rec_;
    PasswordChange change_;
    ui::UpperCaseEdit* EFOldPswd = nullptr;
    ui::UpperCaseEdit* EFNewPswd1 = nullptr;
    ui::UpperCaseEdit* EFNewPswd2 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};

} // namespace hv::maint
