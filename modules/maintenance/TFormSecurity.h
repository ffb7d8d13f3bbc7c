#pragma once
// Security: the users who may log on, their passwords and rights, and the switch that turns
// logging on for the whole system on and off.
#include "MasterScreen.h"
#include "SecurityTables.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace hv::maint {

class TFormSecurity : public MasterScreen {
    Q_OBJECT
public:
    TFormSecurity(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

    // Turns the system's security switch to its opposite.
    void BtnSecurityClick();

protected:
    void FormActivate() override;

private:
    TFormSecurity(std::shared_ptr<UserEdits> edits, db::Connection& main, db::Connection& second, SystemRecord& rec,
                  QWidget* parent);
    // The password and rights of the row in the edit buffer into the controls.
    void GetData();
    // The controls into the working rights, and into the row so that Save sees a change.
    void rightsEdited();
    void passwordEdited(const QString& text);
    void SetSecurityButtonColor(bool on);

    db::Connection& second_;
    std::shared_ptr<UserEdits> edits_;
    QLineEdit* EFUserPswd = nullptr;
    QCheckBox* CBxSySecurity = nullptr;
    QPushButton* BtnSecurity = nullptr;
    // The eight letter groups (Edit, View, No Access) and the three Yes/No groups.
    struct LetterGroup {
        QButtonGroup* group;
        char UserRights::*right;
    };
    struct FlagGroup {
        QButtonGroup* group;
        bool UserRights::*right;
    };
    QList<LetterGroup> letters_;
    QList<FlagGroup> flags_;
};

} // namespace hv::maint
