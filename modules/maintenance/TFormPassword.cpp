/*
 * A small centred dialog in which the logged-on user changes his own password through a
 * PasswordChange that lives as long as the dialog. FormActivate loads the change for the record's
 * UserID over the second connection. If the load fails, the dialog shows the error and closes
 * itself. OK passes the three masked, upper-case edits to the change. Success accepts the dialog;
 * otherwise the dialog shows the message and moves focus to the field that the check names.
 */
#include "TFormPassword.h"

#include "DefaultButton.h"
#include "FieldEdits.h"
#include "Messages.h"
#include "PasswordEcho.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace hv::maint {

TFormPassword::TFormPassword(db::Connection&, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("FormPassword"), 140, 0, parent, modules::ScreenFrame::CentredDialog), second_(second),
      rec_(rec)
{
    setObjectName(QStringLiteral("TFormPassword"));
    auto* g = new QGridLayout(body());
    g->setContentsMargins(12, 12, 12, 12);
    int row = 0;
    // The lambda captures row by reference, so each call places its label and edit one grid row
    // lower and leaves row at the next free row for the buttons.
    const auto field = [&](const char* name, const char* caption) {
        auto* edit = new ui::UpperCaseEdit(PasswordChange::kLength, body());
        edit->setObjectName(QLatin1String(name));
        ui::showStarsForPassword(edit);
        // Each edit is as wide as kLength + 2 'W' characters: room for a full-length password with
        // some slack.
        edit->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * (PasswordChange::kLength + 2));
        auto* label = new QLabel(QLatin1String(caption), body());
        label->setBuddy(edit);
        g->addWidget(label, row, 0);
        g->addWidget(edit, row++, 1);
        return edit;
    };
    EFOldPswd = field("EFOldPswd", "1. Type in your current password:");
    EFNewPswd1 = field("EFNewPswd1", "2. Type in your new password:");
    EFNewPswd2 = field("EFNewPswd2", "3. Re-type in your new password:");

    BtnOK = new QPushButton(QStringLiteral("OK"), body());
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    ui::setDefaultButton(BtnOK);
    BtnOK->setToolTip(QStringLiteral("Enter all three passwords and press this button."));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), body());
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setToolTip(QStringLiteral("Press this to CANCEL changing your password."));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    g->addLayout(buttons, row, 0, 1, 2);
    connect(BtnOK, &QPushButton::clicked, this, &TFormPassword::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormPassword::BtnCancelClick);
}

void TFormPassword::FormActivate()
{
    const Result r = change_.load(second_, rec_.UserID.str());
    if (!r) {
        showError(r.message);
        // The close is queued to the next turn of the event loop, so the dialog closes after
        // FormActivate returns rather than from within it.
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    EFOldPswd->setFocus();
}

void TFormPassword::BtnOKClick()
{
    const PasswordChange::Check c = change_.change(second_, EFOldPswd->text(), EFNewPswd1->text(), EFNewPswd2->text());
    // A passing check has already done the change, so the dialog only has to accept.
    if (c.result) {
        done(QDialog::Accepted);
        return;
    }
    showError(c.result.message);
    switch (c.focus) {
    case PasswordChange::Field::Old: EFOldPswd->setFocus(); break;
    case PasswordChange::Field::New1: EFNewPswd1->setFocus(); break;
    case PasswordChange::Field::New2: EFNewPswd2->setFocus(); break;
    // Field::None leaves the focus where it is.
    case PasswordChange::Field::None: break;
    }
}

void TFormPassword::BtnCancelClick()
{
    done(QDialog::Rejected);
}

} // namespace hv::maint
