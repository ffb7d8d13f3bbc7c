// The main window's bill commands: the tool-bar buttons BtnBillPost, BtnBillAdd and BtnBillEdit,
// the bill list's commands, the bill notebook's close button, the recent-bill items, and the
// state of those buttons (the changed marker). The decisions are the bill controller's.
#include "BillListPanel.h"
#include "BillNotebook.h"
#include "Messages.h"
#include "RightsMap.h"
#include "StatusPanel.h"
#include "TFormLading.h"

#include <QAction>
#include <QPushButton>
#include <QStackedWidget>

namespace hv::mainprog {

QWidget* TFormLading::billListPanel() const
{
    return PnlBillLU;
}

QTabWidget* TFormLading::billNotebook() const
{
    return NBBill;
}

void TFormLading::wireBills()
{
    // Actions are looked up by object name among this window's children, so wireBills must run
    // after the tool-bar actions exist.
    auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    connect(action("BtnBillPost"), &QAction::triggered, this, [this] { BtnBillPostClick(); });
    connect(action("BtnBillAdd"), &QAction::triggered, this, &TFormLading::BtnBillAddClick);
    connect(action("BtnBillEdit"), &QAction::triggered, this, &TFormLading::BtnBillEditClick);
    for (QAction* a : lastBOLs_)
        connect(a, &QAction::triggered, this, [this, a] { LastBOLsClick(a->data().toString()); });

    // The list panel's rebuild goes through BtnBillEditClick, which discards the open bill and
    // rebuilds the list.
    connect(PnlBillLU, &BillListPanel::rebuildRequested, this, &TFormLading::BtnBillEditClick);
    connect(PnlBillLU, &BillListPanel::selectRequested, this, &TFormLading::BtnLadLUSelectClick);
    connect(PnlBillLU, &BillListPanel::addRequested, this, &TFormLading::BtnBillAddClick);
    connect(PnlBillLU, &BillListPanel::copyRequested, this, &TFormLading::BtnLadLUCopyClick);
    connect(PnlBillLU, &BillListPanel::closeRequested, this, [this] { BtnBillCloseClick(); });

    connect(NBBill, &BillNotebook::fieldChanged, this, &TFormLading::LadingFieldChanged);
    connect(NBBill, &BillNotebook::closeRequested, this, [this] { BtnBillCloseClick(); });
    connect(NBBill, &BillNotebook::saveRequested, this, [this] { BtnBillPostClick(); });
    // NBBillPageChange: the page gets the newest recent bill as its hint.
    connect(NBBill, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = NBBill->widget(index))
            page->setStatusTip(lastBOLs_.value(0) ? lastBOLs_[0]->text() : QString());
    });
}

void TFormLading::billsAfterStartup()
{
    NBBill->refreshLookupLists();
    NBBill->refreshSavedInstructions();
    NBBill->showBill();
    updateBillButtons();
}

void TFormLading::updateBillButtons()
{
    const RightsEffect e = EffectOfRights(session_.rec.Rights);
    const bool changed = bills_->isChanged();
    auto allow = [&](const char* name, bool state) {
        const QString n = QString::fromLatin1(name);
        // A button is enabled only when its bill state allows it and the rights do not list its
        // name as disabled; Post needs unsaved changes, while Add and Edit need none.
        setControlEnabled(n, state && !e.disabled.contains(n));
    };
    allow("BtnBillPost", changed);
    allow("BtnBillAdd", !changed);
    allow("BtnBillEdit", !changed);
    // The close button follows whether a bill is open, not whether it has changes.
    NBBill->closeButton()->setEnabled(bills_->isOpen());
}

void TFormLading::showOpenBill()
{
    NBBill->refreshLookupLists();
    NBBill->showBill();
    showNotebook();
    updateBillButtons();
    // The recent list is refreshed first, so the hint reads its newest entry; the hint is empty
    // while that item is hidden.
    GetLastBOLs();
    NBBill->setStatusTip(lastBOLs_[0]->isVisible() ? lastBOLs_[0]->text() : QString());
}

void TFormLading::LadingFieldChanged()
{
    if (bills_->isOpen())
        updateBillButtons();
}

bool TFormLading::BtnBillPostClick()
{
    // An edit still pending in an editor is committed first, so it becomes part of the save.
    NBBill->commitPendingEdit();
    const BillController::SaveOutcome r = bills_->save();
    // Nothing to save counts as success, so callers that go on after a save, such as a close, are
    // not stopped.
    const bool ok = r == BillController::SaveOutcome::Saved || r == BillController::SaveOutcome::NothingToSave;
    if (ok)
        NBBill->refreshFields();   // the row as stored, with what others changed in other fields
    updateBillButtons();
    GetLastBOLs();
    NBBill->setStatusTip(lastBOLs_[0]->isVisible() ? lastBOLs_[0]->text() : QString());
    return ok;
}

void TFormLading::BtnBillAddClick()
{
    if (bills_->isChanged())
        return;   // the button is disabled while the open bill has unsaved changes
    // If no new bill is made, the notebook shows the controller's state over an empty page and the
    // buttons are refreshed.
    PnlBillLU->clearList();
    ui::BusyCursor busy;
    if (bills_->newBill()) {
        showOpenBill();
        return;
    }
    NBBill->showBill();
    showEmptyPage();
    updateBillButtons();
}

void TFormLading::BtnLadLUCopyClick()
{
    const QString listed = PnlBillLU->currentBillNo();
    // currentBillNo is empty when no row is selected; nothing happens then, or while the open bill
    // has unsaved changes.
    if (listed.isEmpty() || bills_->isChanged())
        return;
    PnlBillLU->clearList();
    ui::BusyCursor busy;
    if (bills_->copyBill(listed)) {
        showOpenBill();
        return;
    }
    NBBill->showBill();
    showEmptyPage();
    updateBillButtons();
}

void TFormLading::BtnLadLUSelectClick()
{
    const QString listed = PnlBillLU->currentBillNo();
    if (listed.isEmpty() || bills_->isChanged())
        return;
    ui::BusyCursor busy;
    if (bills_->openBill(listed)) {
        PnlBillLU->clearList();
        showOpenBill();
        return;
    }
    // The busy cursor is dropped before any message box is shown.
    busy.release();
    // A failed open without a database error is taken to mean the bill is gone; in either case the
    // list is rebuilt, so a removed bill drops out of it.
    if (bills_->draft().lastError().isEmpty())
        showError(QStringLiteral("The bill \"%1\" no longer exists.").arg(listed));
    BtnBillEditClick();
}

void TFormLading::BtnBillEditClick()
{
    // Does nothing before startup has finished or while changes are unsaved; the open bill,
    // unchanged at this point, is discarded before the list is rebuilt.
    if (!session_.startupDone || bills_->isChanged())
        return;
    DisplayMessage(QStringLiteral("Retrieving bills . . ."), true);
    bills_->discard();
    NBBill->showBill();
    PnlBillLU->rebuild();
    showBillList();
    updateBillButtons();
    PnlBillLU->resetSearch();
    DisplayMessage(QString(), false);
}

bool TFormLading::BtnBillCloseClick()
{
    // Only Cancelled leaves the bill open and answers false; every other outcome is treated as
    // closed.
    if (bills_->close() == BillController::CloseOutcome::Cancelled) {
        updateBillButtons();
        return false;
    }
    PnlBillLU->clearList();
    NBBill->showBill();
    showEmptyPage();
    updateBillButtons();
    return true;
}

void TFormLading::LastBOLsClick(const QString& billNo)
{
    ui::BusyCursor busy;
    switch (bills_->openRecent(billNo)) {
    case BillController::RecentOutcome::Opened:
        PnlBillLU->clearList();
        showOpenBill();
        break;
    // A missing bill also refreshes the recent list; Cancelled and NotAllowed only refresh the
    // buttons.
    case BillController::RecentOutcome::Missing:
        PnlBillLU->clearList();
        NBBill->showBill();
        showEmptyPage();
        updateBillButtons();
        GetLastBOLs();
        break;
    case BillController::RecentOutcome::Cancelled:
    case BillController::RecentOutcome::NotAllowed:
        updateBillButtons();
        break;
    }
}

bool TFormLading::confirmCloseWithOpenBill()
{
    // Answers true at once when nothing is unsaved; otherwise the answer is whether the close of
    // the bill went through.
    if (!bills_->isChanged())
        return true;
    return BtnBillCloseClick();
}

} // namespace hv::mainprog
