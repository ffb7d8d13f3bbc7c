/*
 * The logged-on user's preferences: two radio groups, report zoom and BOL print style, whose
 * button ids are the stored values. FormActivate opens the PreferencesChange and checks the
 * buttons for the record's ReportZoom and PrintStyle. After that, user clicks mark the screen
 * changed and enable Save, and save writes both values through prefs_. UserFieldChange counts
 * clicks only once FormActivate has set loading_ to true at its end. canClose asks the user before
 * closing while Save is enabled.
 */
#include "TFormPreferences.h"

#include "Messages.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hv::maint {

namespace {

// Builds a captioned box with one radio button per item and hands back the group through
// `buttons`, with ids numbered from 0. For example, "Normal" and "No Customer Section" become ids
// 0 and 1, named RGPrintStyle0 and RGPrintStyle1.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                      const QStringList& items, QButtonGroup*& buttons)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    box->setStatusTip(hint);
    auto* v = new QVBoxLayout(box);
    // The group is a child of the box, so Qt deletes it together with the box.
    buttons = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(QLatin1String(name) + QString::number(i));
        buttons->addButton(b, i);
        v->addWidget(b);
    }
    return box;
}

} // namespace

TFormPreferences::TFormPreferences(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Preferences"), 160, Save, parent), main_(main), second_(second), rec_(rec)
{
    setObjectName(QStringLiteral("TFormPreferences"));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(6, 6, 6, 6);
    NBook = new QTabWidget(body());
    NBook->setObjectName(QStringLiteral("NBook"));
    layout->addWidget(NBook);
    auto* page = new QWidget(NBook);
    page->setObjectName(QStringLiteral("PgGeneral"));
    NBook->addTab(page, QStringLiteral("General"));
    auto* v = new QVBoxLayout(page);
    RGRptZoom = radioGroup(page, "RGRptZoom", QStringLiteral("Zoom Level on Report View"), QStringLiteral("Report view initial zoom level"),
                           {QStringLiteral("100% Magnification"), QStringLiteral("Page Width"), QStringLiteral("Whole Page"),
                            QStringLiteral("Report Default")},
                           zoomButtons_);
    RGPrintStyle = radioGroup(page, "RGPrintStyle", QStringLiteral("BOL Print Style"), QStringLiteral("Default setting for BOL print style."),
                              {QStringLiteral("Normal"), QStringLiteral("No Customer Section")}, styleButtons_);
    for (QGroupBox* box : {RGRptZoom, RGPrintStyle}) {
        auto* h = new QHBoxLayout;
        h->addWidget(box);
        h->addStretch(1);
        v->addLayout(h);
    }
    v->addStretch(1);
    // idClicked follows clicks only; the setChecked calls in FormActivate do not raise it.
    connect(zoomButtons_, &QButtonGroup::idClicked, this, &TFormPreferences::UserFieldChange);
    connect(styleButtons_, &QButtonGroup::idClicked, this, &TFormPreferences::UserFieldChange);
    connect(saveCommand(), &QAction::triggered, this, &TFormPreferences::SBSaveClick);
}

int TFormPreferences::zoomShown() const
{
    // -1 when no button in the group is checked.
    return zoomButtons_->checkedId();
}

int TFormPreferences::printStyleShown() const
{
    return styleButtons_->checkedId();
}

void TFormPreferences::FormActivate()
{
    // Clicks are ignored until the stored values are shown, so showing them is never taken for a
    // user's change.
    loading_ = false;
    const Result r = prefs_.open(main_, second_, rec_);
    if (!r) {
        showError(r.message);
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    // A stored value outside a group's items checks none of them.
    const auto show = [](QButtonGroup* group, int id) {
        if (QAbstractButton* b = group->button(id)) {
            b->setChecked(true);
        } else if (QAbstractButton* checked = group->checkedButton()) {
            // An exclusive group will not let its checked button be unchecked, so exclusivity is
            // turned off for that one step.
            group->setExclusive(false);
            checked->setChecked(false);
            group->setExclusive(true);
        }
    };
    show(zoomButtons_, rec_.ReportZoom);
    show(styleButtons_, rec_.PrintStyle);
    // Save starts disabled; only a click enables it.
    saveCommand()->setEnabled(false);
    changed_ = false;
    loading_ = true;
}

void TFormPreferences::UserFieldChange()
{
    if (!loading_)
        return;
    changed_ = true;
    saveCommand()->setEnabled(true);
}

bool TFormPreferences::save()
{
    DisplayMessage(QStringLiteral("Saving notebook ..."), true);
    // With nothing changed, nothing is written, but the save still reports success.
    if (changed_) {
        // A group with nothing checked keeps the record's value. For example, a stored zoom of 7
        // checks none of the four items and is saved back as 7 unless a zoom is clicked.
        const int zoom = zoomShown() < 0 ? rec_.ReportZoom : zoomShown();
        const int style = printStyleShown() < 0 ? rec_.PrintStyle : printStyleShown();
        const Result r = prefs_.save(main_, rec_, zoom, style);
        if (!r) {
            // The "Saving" message is cleared before the error shows.
            DisplayMessage(QString(), false);
            showError(r.message);
            return false;
        }
    }
    changed_ = false;
    saveCommand()->setEnabled(false);
    DisplayMessage(QStringLiteral("User saved."), false);
    return true;
}

void TFormPreferences::SBSaveClick()
{
    save();
}

bool TFormPreferences::canClose()
{
    // An enabled Save is what marks unsaved edits.
    if (!saveCommand()->isEnabled())
        return true;
    switch (askWarning(QStringLiteral("Save Your Changes?"), MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        return save();
    case MsgAnswer::No:
        // Disabling Save makes the answer final: a later canClose returns true without asking.
        saveCommand()->setEnabled(false);
        return true;
    // Cancel, or any other answer, keeps the screen open.
    default:
        return false;
    }
}

} // namespace hv::maint
