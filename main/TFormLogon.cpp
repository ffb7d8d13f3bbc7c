/*
 * Shows the log-on dialog and checks a user identifier and password with CheckLogon against the
 * session's main connection. Both fields take at most ten characters and turn letters into
 * capitals as they are typed. OK closes the dialog only when the check passes; the session record
 * then holds the identifier and rights that the check returned. A refusal puts the check's message
 * in the red label and leaves the dialog open for another try.
 */
#include "TFormLogon.h"
#include "ui/DefaultButton.h"
#include "ui/PasswordEcho.h"
#include "LogonCheck.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv::mainprog {

namespace {

// Turns every typed letter into a capital, keeping the caret where it was.
void upperCaseAsTyped(QLineEdit* edit)
{
    // textEdited fires only for the user's typing, not for setText, so writing the capitals back
    // does not fire it again. The caret is put back because setText moves it to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

} // namespace

TFormLogon::TFormLogon(MainSession& session, QWidget* parent)
    : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TFormLogon"));
    setWindowTitle(QStringLiteral("Halvern Log On"));
    setModal(true);
    auto* form = new QFormLayout;
    UserID = new QLineEdit(this);
    UserID->setObjectName(QStringLiteral("UserID"));
    UserID->setToolTip(QStringLiteral("Your Assigned User I.D."));
    UserID->setMaxLength(10);
    upperCaseAsTyped(UserID);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setToolTip(QStringLiteral("Your Password"));
    ui::showStarsForPassword(Password);
    Password->setMaxLength(10);
    upperCaseAsTyped(Password);
    auto* lblUser = new QLabel(QStringLiteral("User I.D."), this);
    lblUser->setObjectName(QStringLiteral("LblUserID"));
    auto* lblPswd = new QLabel(QStringLiteral("Password"), this);
    lblPswd->setObjectName(QStringLiteral("LblPswd"));
    form->addRow(lblUser, UserID);
    form->addRow(lblPswd, Password);
    LblMessage = new QLabel(this);
    LblMessage->setObjectName(QStringLiteral("LblMessage"));
    LblMessage->setStyleSheet(QStringLiteral("color: #c00000;"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
    ui::setDefaultButton(buttons->button(QDialogButtonBox::Ok));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    // Accepted only on a successful check; a refusal keeps the dialog open with the message shown.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (tryLogon())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LblMessage);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

bool TFormLogon::tryLogon()
{
    const LogonOutcome o = CheckLogon(session_.main, UserID->text(), Password->text());
    if (!o.ok) {
        LblMessage->setText(o.message);
        return false;
    }
    // The identifier stored is the check's userId, not the typed text.
    session_.rec.UserID = o.userId;
    session_.rec.Rights = o.rights;
    return true;
}

bool TFormLogon::Logon()
{
    // Clearing first lets one dialog object be used for several log-ons without showing the last
    // attempt's text.
    UserID->clear();
    Password->clear();
    LblMessage->clear();
    return exec() == QDialog::Accepted;
}

} // namespace hv::mainprog
