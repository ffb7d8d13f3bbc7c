/*
 * Runs a modal dialog that edits up to five selector entries and a selection type (letters A to J)
 * for one query field, working on its own copy of the field record. The constructor builds the
 * tool bar, the File menu, the entry grid and the type list. It then fills them from the record
 * while showing_ is set, so Save starts disabled. User edits and list changes enable Save through
 * markChanged. Save and the close prompt both go through save(), which checks the entries with
 * CheckSelectors and, on success, stores the checked selectors and type in record_ and sets
 * saved_. QuerySelectorsScreen runs the dialog and copies those two members back only when saved.
 */
#include "TFormSel.h"

#include "Messages.h"
#include "QuerySelectors.h"
#include "StatusPanel.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace hv::reports {

namespace {
// Help topic handed to ModuleScreen for this dialog.
constexpr int kHelpTopic = 230;
}

// "A" and "M" share one hint. Any other letter, "I" included, gives an empty string, so
// LblHowEnter shows nothing.
QString TFormSel::howToEnter(const QString& fieldType)
{
    if (fieldType == u"$")
        return QStringLiteral("Field is monetary. Selectors are entered without commas, but do include a decimal point if needed.");
    if (fieldType == u"A" || fieldType == u"M")
        return QStringLiteral("Field is character. Selectors are entered left to right and are case not sensitive.");
    if (fieldType == u"D")
        return QStringLiteral("Field is date. Selectors are entered in the format of mm/dd/yyyy.");
    if (fieldType == u"L")
        return QStringLiteral("Field is logical. Selectors are entered as 0 for False and 1 for True.");
    if (fieldType == u"N")
        return QStringLiteral("Field is numeric. Selectors do not include commas, but do include the decimal point if needed.");
    return {};
}

// The order is load-bearing: row index equals letter minus 'A' when the dialog opens, and save()
// takes the first character of the chosen item as the type letter.
QStringList TFormSel::selectorTypeItems()
{
    return {QStringLiteral("A - Include all selectors entered"),
            QStringLiteral("B - Exclude all selectors entered"),
            QStringLiteral("C - Include range (selectors 1 & 2 only)"),
            QStringLiteral("D - Exclude range (selectors 1 & 2 only)"),
            QStringLiteral("E - Greater than selector (selector 1 only)"),
            QStringLiteral("F - Less than selector (selector 1 only)"),
            QStringLiteral("G - Is null or blank (no selectors)"),
            QStringLiteral("H - Is not null nor blank (no selectors)"),
            QStringLiteral("I - Is like (selector 1 only)"),
            QStringLiteral("J - Is not like (selector 1 only)")};
}

TFormSel::TFormSel(const SystemRecord& rec, const QString& displayName, const QueryFieldRecord& record, const QString& fieldType,
                   QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Query Field Selectors"), kHelpTopic, Save, parent), rec_(rec),
      displayName_(displayName), fieldType_(fieldType), record_(record)
{
    setObjectName(QStringLiteral("TFormSel"));
    // A dialog of its own size, centred on the screen (with the menu and tool bar of the frame).
    setWindowState(Qt::WindowNoState);
    setSizeGripEnabled(false);

    const QString saveHint = QStringLiteral("Save your edits and return");
    saveCommand()->setToolTip(saveHint);
    saveCommand()->setStatusTip(saveHint);
    // SBSaveClick closes the dialog only after save() accepts the entries.
    connect(saveCommand(), &QAction::triggered, this, &TFormSel::SBSaveClick);
    SBErase = new QAction(style()->standardIcon(QStyle::SP_DialogResetButton), QStringLiteral("Erase"), this);
    SBErase->setObjectName(QStringLiteral("SBErase"));
    SBErase->setToolTip(QStringLiteral("Erase all selectors"));
    SBErase->setStatusTip(QStringLiteral("Erase all selectors"));
    // Erase sits just before Help on the tool bar, with a separator between them.
    toolBar()->insertAction(helpCommand(), SBErase);
    toolBar()->insertSeparator(helpCommand());
    if (QWidget* w = toolBar()->widgetForAction(SBErase)) {
        w->setObjectName(QStringLiteral("SBEraseButton"));
        w->setMinimumWidth(48);
    }
    connect(SBErase, &QAction::triggered, this, &TFormSel::SBEraseClick);

    // File: Save (F2), Erase Selectors, Exit ("Exit without saving").
    QAction* exit = fileMenu()->actions().value(0);
    auto* save1 = new QAction(QStringLiteral("&Save"), this);
    save1->setObjectName(QStringLiteral("Save1"));
    save1->setShortcut(QKeySequence(Qt::Key_F2));
    save1->setStatusTip(saveHint);
    connect(save1, &QAction::triggered, this, &TFormSel::SBSaveClick);
    connect(saveCommand(), &QAction::enabledChanged, save1, &QAction::setEnabled);   // saves what SBSave saves
    // enabledChanged fires only on a change, so the menu item is disabled explicitly to match the
    // Save command's disabled start.
    save1->setEnabled(false);
    auto* erase1 = new QAction(QStringLiteral("Erase Selectors"), this);
    erase1->setObjectName(QStringLiteral("EraseSelectors1"));
    erase1->setStatusTip(QStringLiteral("Erase all selectors"));
    connect(erase1, &QAction::triggered, this, &TFormSel::SBEraseClick);
    // If the File menu had no first action, exit is null and both items are appended at the end of
    // the menu.
    fileMenu()->insertAction(exit, save1);
    fileMenu()->insertAction(exit, erase1);
    if (exit)
        exit->setStatusTip(QStringLiteral("Exit without saving"));

    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(8);
    PnlName = new QLabel(displayName, body());
    PnlName->setObjectName(QStringLiteral("PnlName"));
    PnlName->setFrameShape(QFrame::Panel);
    PnlName->setFrameShadow(QFrame::Sunken);
    PnlName->setAlignment(Qt::AlignCenter);
    PnlName->setMinimumHeight(26);
    QFont bold = PnlName->font();
    bold.setBold(true);
    PnlName->setFont(bold);
    PnlName->setAccessibleName(QStringLiteral("Field"));
    v->addWidget(PnlName);
    auto* purpose = new QLabel(QStringLiteral("Selectors are used to limit the query to a specific value or range of values."), body());
    purpose->setObjectName(QStringLiteral("LblPurpose"));
    purpose->setWordWrap(true);
    v->addWidget(purpose);

    auto* h = new QHBoxLayout;
    h->setSpacing(16);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    // Five entries of at most 20 characters each, wide enough for about 24 average characters,
    // each labelled "1." to "5." and focused from its label.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QStringLiteral("%1.").arg(i + 1), body());
        label->setObjectName(QStringLiteral("LblSel%1").arg(i + 1));
        EFSel[i] = new QLineEdit(body());
        EFSel[i]->setObjectName(QStringLiteral("EFSel%1").arg(i + 1));
        EFSel[i]->setMaxLength(20);
        EFSel[i]->setMinimumWidth(EFSel[i]->fontMetrics().averageCharWidth() * 24);
        ui::setHint(EFSel[i], QStringLiteral("Selector #%1").arg(i + 1));
        label->setBuddy(EFSel[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(EFSel[i], i, 1);
        // textEdited fires for user typing only, not for setText, so filling and erasing never
        // reach markChanged through this connection.
        connect(EFSel[i], &QLineEdit::textEdited, this, &TFormSel::markChanged);
    }
    grid->setRowStretch(5, 1);
    h->addLayout(grid);
    auto* right = new QVBoxLayout;
    auto* how = new QLabel(QStringLiteral("How is selection to be made?"), body());
    how->setObjectName(QStringLiteral("LblHowSelect"));
    right->addWidget(how);
    LBSelType = new QListWidget(body());
    LBSelType->setObjectName(QStringLiteral("LBSelType"));
    LBSelType->addItems(selectorTypeItems());
    // Width fits the longest item text. The height shows all ten rows at once, with no scrolling.
    LBSelType->setMinimumWidth(LBSelType->sizeHintForColumn(0) + 2 * LBSelType->frameWidth() + 8);
    LBSelType->setFixedHeight(LBSelType->sizeHintForRow(0) * LBSelType->count() + 2 * LBSelType->frameWidth() + 4);
    how->setBuddy(LBSelType);
    right->addWidget(LBSelType);
    right->addStretch(1);
    h->addLayout(right, 1);
    v->addLayout(h);
    LblHowEnter = new QLabel(howToEnter(fieldType), body());
    LblHowEnter->setObjectName(QStringLiteral("LblHowEnter"));
    LblHowEnter->setWordWrap(true);
    // Leaves room for two wrapped lines even when the hint is empty or short.
    LblHowEnter->setMinimumHeight(LblHowEnter->fontMetrics().height() * 2 + 4);
    v->addWidget(LblHowEnter);

    // While showing_ is set, markChanged ignores every signal caused by filling the controls.
    showing_ = true;
    for (int i = 0; i < 5; ++i)
        EFSel[i]->setText(record.Selectors[i].str());
    const QString type = record.SelectorType.str();
    // The stored letter picks the row. For example, "C" gives 'C' - 'A' = 2. An empty type gives
    // row 0, and an out-of-range letter such as "Z" (row 25) falls back to 0 on the next line.
    const int row = type.isEmpty() ? 0 : int(type.at(0).unicode()) - 'A';
    LBSelType->setCurrentRow(row >= 0 && row < LBSelType->count() ? row : 0);
    showing_ = false;
    // Connected only after the fill, so the initial setCurrentRow cannot enable Save.
    connect(LBSelType, &QListWidget::currentRowChanged, this, &TFormSel::markChanged);
    saveCommand()->setEnabled(false);
    v->addStretch(1);
    // Word-wrapped labels make the layout height depend on width, so the height is recomputed for
    // the width adjustSize chose.
    adjustSize();
    if (layout()->hasHeightForWidth())
        resize(width(), layout()->totalHeightForWidth(width()));
}

// Centres on the available screen area on the first show only; centred_ keeps the window where the
// user left it on later shows.
void TFormSel::showEvent(QShowEvent* event)
{
    ModuleScreen::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen* s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
}

// Save enabled is the dialog's only "has unsaved changes" flag; canClose reads it.
void TFormSel::markChanged()
{
    if (!showing_)
        saveCommand()->setEnabled(true);
}

// Reads the five texts and uses the first letter of the chosen type item, or "A" when no item is
// current. A refusal shows the message and leaves both the controls and record_ untouched.
bool TFormSel::save()
{
    std::array<QString, 5> entries;
    for (int i = 0; i < 5; ++i)
        entries[i] = EFSel[i]->text();
    const QString item = LBSelType->currentItem() ? LBSelType->currentItem()->text() : QStringLiteral("A");
    const auto checked = CheckSelectors(entries, item.left(1), fieldType_, displayName_, record_.FieldName.str());
    if (!checked) {
        showError(checked.message);
        return false;
    }
    // Only the checked selectors and type are taken; FieldName and the rest of record_ stay as
    // passed in.
    record_.Selectors = checked.value.Selectors;
    record_.SelectorType = checked.value.SelectorType;
    saved_ = true;
    // Disabling Save marks the entries as saved, so canClose no longer asks.
    saveCommand()->setEnabled(false);
    return true;
}

void TFormSel::SBSaveClick()
{
    if (save())
        done(QDialog::Accepted);
}

// Clears all entries and resets the type to A (row 0) with marking suppressed, then enables Save
// by hand so the erase counts as a change.
void TFormSel::SBEraseClick()
{
    showing_ = true;
    for (QLineEdit* e : EFSel)
        e->clear();
    LBSelType->setCurrentRow(0);
    showing_ = false;
    saveCommand()->setEnabled(true);
}

// No changes closes at once. No discards them. Yes closes only if save() succeeds. Cancel or any
// other answer keeps the dialog open.
bool TFormSel::canClose()
{
    if (!saveCommand()->isEnabled())
        return true;
    switch (askWarning(QStringLiteral("Changes have been made. Would you like to save them?"), MsgButtons::YesNoCancel)) {
    case MsgAnswer::No:
        return true;
    case MsgAnswer::Yes:
        // A refused save keeps the dialog open with its entries.
        return save();
    default:
        return false;
    }
}

// The exec() result is not used: the Yes path of canClose saves without an Accepted result, so
// saved() alone tells whether anything was saved.
void QuerySelectorsScreen(const SystemRecord& rec, const QString& displayName, QueryFieldRecord& record, bool& saved,
                          const QString& fieldType, QWidget* parent)
{
    TFormSel dialog(rec, displayName, record, fieldType, parent);
    dialog.exec();
    saved = dialog.saved();
    if (saved) {
        record.Selectors = dialog.record().Selectors;
        record.SelectorType = dialog.record().SelectorType;
    }
}

} // namespace hv::reports
