#pragma once
// The log-on window: a user identifier and password checked against the Users table.
#include "MainSession.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace hv::mainprog {

class TFormLogon : public QDialog {
    Q_OBJECT
public:
    explicit TFormLogon(MainSession& session, QWidget* parent = nullptr);
    // Shows the window until a user has logged on (true) or the user cancelled (false). On
    // success the session's record holds the stored identifier and the user's rights.
    bool Logon();

    QLineEdit* userIdEdit() const { return UserID; }
    QLineEdit* passwordEdit() const { return Password; }
    QLabel* messageLabel() const { return LblMessage; }
    // One attempt with the texts in the boxes (what OK does): true when logged on.
    bool tryLogon();

private:
    MainSession& session_;
    QLineEdit* UserID;
    QLineEdit* Password;
    QLabel* LblMessage;
};

} // namespace hv::mainprog
