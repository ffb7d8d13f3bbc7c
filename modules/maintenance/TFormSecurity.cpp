/*
 * The Users master screen, with each user's password and rights. The rows' User_Junk01 and
 * User_Junk02 columns hold the scrambled password and the rights lines. A shared UserEdits, handed
 * to the description as well, holds the password and rights of the current row. GetData fills the
 * controls from it each time the controller loads a row. rightsEdited and passwordEdited write the
 * controls back into UserEdits and into the row, so that Save is offered. A toolbar button toggles
 * the system-wide security switch over the second connection and shows its state by colour and
 * text.
 */
#include "TFormSecurity.h"

#include "FieldBinder.h"
#include "FieldEdits.h"
#include "Messages.h"
#include "StatusPanel.h"
#include "TextRoutines.h"
#include "UserLines.h"
#include "ui/PasswordEcho.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace hv::maint {

namespace {

// Item 0, 1 and 2 of a letter group stand for 'E', 'V' and 'S'; any other letter shows item 2.
int letterItem(char letter)
{
    return letter == 'E' ? 0 : letter == 'V' ? 1 : 2;
}

char itemLetter(int item)
{
    // The reverse of letterItem; any item other than 0 or 1, including -1 for no checked button,
    // gives 'S'.
    return item == 0 ? 'E' : item == 1 ? 'V' : 'S';
}

// Lays the buttons out side by side in a captioned box, puts the box in the given grid cell and
// returns the group, with ids numbered from 0.
QButtonGroup* radioGroup(QWidget* page, QGridLayout* grid, int row, int column, const char* name, const QString& caption,
                         const QStringList& items)
{
    auto* box = new QGroupBox(caption, page);
    box->setObjectName(QString::fromLatin1(name));
    auto* h = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(QString::fromLatin1(name) + QString::number(i));
        group->addButton(b, i);
        h->addWidget(b);
    }
    h->addStretch(1);
    grid->addWidget(box, row, column);
    return group;
}

} // namespace

// The delegation makes one UserEdits before the base class is built, so the description and this
// screen share the same object.
TFormSecurity::TFormSecurity(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : TFormSecurity(std::make_shared<UserEdits>(), main, second, rec, parent)
{
}

// The description's before-save step writes what this screen shows for the row (`edits`).
TFormSecurity::TFormSecurity(std::shared_ptr<UserEdits> edits, db::Connection& main, db::Connection& second, SystemRecord& rec,
                             QWidget* parent)
    : MasterScreen(UsersDescription(edits), main, second, rec, QStringLiteral("DBGUsers"), parent), second_(second),
      edits_(std::move(edits))
{
    setObjectName(QStringLiteral("TFormSecurity"));

    QWidget* page = addPage(QStringLiteral("General"), QStringLiteral("PgGeneral"));
    auto* outer = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    outer->addLayout(g);
    auto label = [page](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, page);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(field);
        return l;
    };
    auto* id = new ui::UpperCaseEdit(page);
    id->setObjectName(QStringLiteral("EFUserID"));
    fields().upperText(id, QStringLiteral("User_ID"));
    id->setFixedWidth(charWidth(12));
    QLineEdit* name = textField(page, QStringLiteral("User_Name"), 32);
    name->setObjectName(QStringLiteral("EFUserName"));
    EFUserPswd = new QLineEdit(page);
    EFUserPswd->setObjectName(QStringLiteral("EFUserPswd"));
    ui::showStarsForPassword(EFUserPswd);
    // The password is limited to 10 characters.
    EFUserPswd->setMaxLength(10);
    EFUserPswd->setFixedWidth(charWidth(12));
    // Each caption goes right-aligned in column 0, with its field packed left by a stretch in
    // column 1.
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("User I.D."), id}, {QStringLiteral("Name"), name},
                                                 {QStringLiteral("Password"), EFUserPswd}};
    int row = 0;
    for (const auto& [caption, field] : rows) {
        g->addWidget(label(caption, field), row, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(field);
        h->addStretch(1);
        g->addLayout(h, row++, 1);
    }
    g->setColumnStretch(1, 1);
    CBxSySecurity = new QCheckBox(QStringLiteral("Turn security on and off"), page);
    CBxSySecurity->setObjectName(QStringLiteral("CBxSySecurity"));
    ui::setHint(CBxSySecurity, QStringLiteral("Allow user to enable or disable overall security"));
    outer->addWidget(CBxSySecurity);

    auto* groups = new QGridLayout;
    groups->setHorizontalSpacing(8);
    groups->setVerticalSpacing(4);
    outer->addLayout(groups);
    const QStringList evs{QStringLiteral("Edit"), QStringLiteral("View"), QStringLiteral("No Access")};
    const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
    const struct {
        const char* name;
        const char* caption;
        char UserRights::*right;
    } letterGroups[] = {
        {"RGSyBill", "Bill", &UserRights::Bill},
        {"RGSyDefaults", "Defaults", &UserRights::Defaults},
        {"RGSyOrigins", "Origins", &UserRights::Origins},
        {"RGSyCarriers", "Carriers", &UserRights::Carriers},
        {"RGSyCons", "Consignees", &UserRights::Cons},
        {"RGSyLookUps", "Look Ups", &UserRights::LookUps},
        {"RGSySecurityPage", "Security", &UserRights::SecurityPage},
        {"RGSyCarInfoPD", "Predefined Carrier Information", &UserRights::CarInfoPD},
    };
    // n runs on across both tables. The eight letter groups fill rows 0 to 3 in two columns; the
    // Yes/No groups take cells 8, 9 and 10, which are row 4 in both columns and row 5 in column 0.
    int n = 0;
    for (const auto& lg : letterGroups) {
        // Each group is paired with a pointer to the UserRights member it edits, so GetData and
        // rightsEdited walk the same list.
        letters_ << LetterGroup{radioGroup(page, groups, n / 2, n % 2, lg.name, QString::fromLatin1(lg.caption), evs), lg.right};
        ++n;
    }
    const struct {
        const char* name;
        const char* caption;
        bool UserRights::*right;
    } flagGroups[] = {
        {"RGSyImport", "Import/Export", &UserRights::ImportExport},
        {"RGSyReports", "Reports", &UserRights::Reports},
        {"RGSyInventory", "Inventory", &UserRights::Inventory},
    };
    for (const auto& fg : flagGroups) {
        flags_ << FlagGroup{radioGroup(page, groups, n / 2, n % 2, fg.name, QString::fromLatin1(fg.caption), yesNo), fg.right};
        ++n;
    }
    outer->addStretch(1);

    for (const LetterGroup& lg : letters_)
        connect(lg.group, &QButtonGroup::idClicked, this, &TFormSecurity::rightsEdited);
    for (const FlagGroup& fg : flags_)
        connect(fg.group, &QButtonGroup::idClicked, this, &TFormSecurity::rightsEdited);
    connect(CBxSySecurity, &QCheckBox::clicked, this, &TFormSecurity::rightsEdited);
    connect(EFUserPswd, &QLineEdit::textEdited, this, &TFormSecurity::passwordEdited);
    // Each row the controller loads refills the controls.
    connect(&controller(), &modules::ListEditController::rowLoaded, this, &TFormSecurity::GetData);

    BtnSecurity = new QPushButton(QStringLiteral("Security Off"), this);
    BtnSecurity->setObjectName(QStringLiteral("BtnSecurity"));
    BtnSecurity->setAutoFillBackground(true);
    if (toolBar())
        toolBar()->addWidget(BtnSecurity);
    connect(BtnSecurity, &QPushButton::clicked, this, &TFormSecurity::BtnSecurityClick);
}

void TFormSecurity::FormActivate()
{
    // The security button depends on the switch right alone, not on the screen's letter.
    BtnSecurity->setEnabled(record().Rights.SecuritySwitch);
    // A failed read shows the button as off.
    const ResultOf<bool> on = SecurityIsOn(second_);
    SetSecurityButtonColor(on.ok && on.value);
    MasterScreen::FormActivate();
}

void TFormSecurity::GetData()
{
    *edits_ = controller().hasRow()
        ? UserEditsOf(controller().value(QStringLiteral("User_Junk01")), controller().value(QStringLiteral("User_Junk02")))
        : UserEdits{};
    if (EFUserPswd->text() != edits_->password)
        EFUserPswd->setText(edits_->password);
    const UserRights& r = edits_->rights;
    CBxSySecurity->setChecked(r.SecuritySwitch);
    for (const LetterGroup& lg : letters_)
        lg.group->button(letterItem(r.*lg.right))->setChecked(true);
    for (const FlagGroup& fg : flags_)
        fg.group->button(r.*fg.right ? 0 : 1)->setChecked(true);
}

void TFormSecurity::rightsEdited()
{
    UserRights& r = edits_->rights;
    // The rights are rebuilt from every control, not only the one that was clicked.
    r.SecuritySwitch = CBxSySecurity->isChecked();
    for (const LetterGroup& lg : letters_)
        r.*lg.right = itemLetter(lg.group->checkedId());
    for (const FlagGroup& fg : flags_)
        r.*fg.right = fg.group->checkedId() == 0;
    QStringList lines;
    RightsToLines(lines, r);
    // Writing the column changes the row, so Save is offered.
    controller().setValue(QStringLiteral("User_Junk02"), TextOfLines(lines));
}

void TFormSecurity::passwordEdited(const QString& text)
{
    edits_->password = text;
    // The row changes now, so that Save is offered; the save scrambles the password again.
    controller().setValue(QStringLiteral("User_Junk01"), ScrambleText(StoredPassword(text)));
}

void TFormSecurity::BtnSecurityClick()
{
    notebook()->setFocus();
    const ResultOf<bool> on = ToggleSecurity(second_);
    // Even after a failed toggle, the switch is read again, so the button shows the switch's
    // stored state.
    if (!on)
        showError(on.message);
    const ResultOf<bool> now = SecurityIsOn(second_);
    SetSecurityButtonColor(now.ok && now.value);
}

void TFormSecurity::SetSecurityButtonColor(bool on)
{
    BtnSecurity->setText(on ? QStringLiteral("Security On") : QStringLiteral("Security Off"));
    BtnSecurity->setStyleSheet(on ? QStringLiteral("QPushButton { background-color: green; color: white; }")
                                  : QStringLiteral("QPushButton { background-color: red; color: black; }"));
}

} // namespace hv::maint
