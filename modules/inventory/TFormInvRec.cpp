/*
 * Dialog that adds a stock receipt for one item, or edits an existing one: a supplier and a
 * location, each chosen from a look-up list or from five quick picks, plus a quantity and a
 * received date. The constructor builds the widgets and binds them through a FieldBinder to the
 * row of a ReceiptForm. FormActivate then fills the look-up lists and picks, opens the form and
 * loads its row into the widgets. Clicking a quick pick, or returning from the supplier or
 * location maintenance screen, stores the chosen number into the row through choose. Saving
 * commits the focused widget, lets ReceiptForm check and write the row, and closes when the form
 * says so.
 */
#include "TFormInvRec.h"

#include "FieldBinder.h"
#include "InventoryScreens.h"
#include "LookupCombo.h"
#include "LookupSource.h"
#include "Messages.h"
#include "RowsModel.h"
#include "StatusPanel.h"
#include "TextRoutines.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::inventory {

namespace {

const QString kAddCaption = QStringLiteral("Halvern Add Inventory");
const QString kEditCaption = QStringLiteral("Halvern Edit Existing Inventory");
constexpr int kHelpTopic = 280;
// The narrowest width of the look-up dialogs' name and description columns, in characters.
constexpr int kNameChars = 30;

// Creates a label; a buddy lets the label's mnemonic move focus to that widget.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Read-only value label, bold blue and selectable with the mouse so its text can be copied.
QLabel* blueValue(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Flat tool button with a standard style icon; the hint serves both as accessible name and as the
// tooltip set through ui::setHint.
QToolButton* speedButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setAccessibleName(hint);
    ui::setHint(b, hint);
    return b;
}

// Builds an empty model whose columns follow LookupSource's key order for the list, with titles
// matched by position; a missing title becomes an empty string through QStringList::value.
ui::RowsModel* listModel(QObject* parent, const char* name, LookupList list, const QStringList& titles)
{
    auto* m = new ui::RowsModel(parent);
    m->setObjectName(QLatin1String(name));
    const QStringList keys = LookupSource::columns(list);
    QList<ui::GridColumn> columns;
    for (int i = 0; i < keys.size(); ++i) {
        ui::GridColumn g;
        g.key = keys[i];
        g.title = titles.value(i);
        // The numbers 12 characters; the name or description as wide as readList finds it.
        g.widthChars = keys[i].endsWith(u"No") ? 12 : kNameChars;
        columns << g;
    }
    m->setColumns(columns);
    return m;
}

} // namespace

// item_ is built from ScreenKey1 with trailing blanks trimmed, and form_ is built from item_, so
// item_ must be declared before form_ for the form to receive the trimmed number.
TFormInvRec::TFormInvRec(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(kAddCaption, kHelpTopic, Save, parent, modules::ScreenFrame::CentredWithTools), main_(main), second_(second),
      rec_(rec), item_(TrimTrailingBlanks(rec.ScreenKey1.str())), description_(rec.ScreenKey2.str()),
      form_(std::make_unique<ReceiptForm>(main, item_, static_cast<qint64>(rec.ScreenNumber)))
{
    setObjectName(QStringLiteral("TFormInvRec"));
    // In action text a single & marks a mnemonic, so && is needed to show one ampersand; tooltip
    // and status tip take the text literally.
    saveCommand()->setText(QStringLiteral("Save && Exit"));
    saveCommand()->setToolTip(QStringLiteral("Save & Exit"));
    saveCommand()->setStatusTip(QStringLiteral("Save & Exit"));
    saveCommand()->setEnabled(true);
    connect(saveCommand(), &QAction::triggered, this, &TFormInvRec::SBSaveClick);

    // The binder and both list models must exist before the sides table below, which copies the
    // model pointers, and before its loop, whose lookupField call registers each combo with
    // fields_.
    fields_ = new ui::FieldBinder(ReceiptForm::table(), this);
    SuppliersLU = listModel(this, "SuppliersLU", LookupList::Suppliers, {QStringLiteral("Name"), QStringLiteral("Number")});
    LocationsLU = listModel(this, "LocationsLU", LookupList::Locations, {QStringLiteral("Number"), QStringLiteral("Description")});

    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(8);
    {
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(8);
        LblItemNo = blueValue(body(), "LblItemNo");
        LblItemDesc = blueValue(body(), "LblItemDesc");
        g->addWidget(caption(body(), QStringLiteral("Item Number")), 0, 0);
        g->addWidget(LblItemNo, 0, 1);
        g->addWidget(caption(body(), QStringLiteral("Description")), 1, 0);
        g->addWidget(LblItemDesc, 1, 1);
        g->setColumnStretch(1, 1);
        outer->addLayout(g);
    }
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    outer->addLayout(columns, 1);

    // Supplier and location, each with its look-up, its buttons, its note and its quick picks.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    columns->addLayout(left, 1);
    // Each entry of this table drives one pass of the same layout loop; field points at the member
    // that receives the created combo.
    struct Side {
        const char* name;
        const char* remove;
        const char* maintain;
        QString title;
        QString hint;
        QString removeHint;
        QString maintainHint;
        QString dialog;
        QString note;
        QString picksTitle;
        const char* pickPrefix;
        ui::RowsModel* list;
        QString column;
        Picks* picks;
        ui::LookupCombo** field;
    };
    const Side sides[] = {
        {"LUInvSuppNo", "SBSuppDel", "SBSuppliers", QStringLiteral("Supplier"), QStringLiteral("Supplier (select from list)"),
         QStringLiteral("Removes supplier selection"), QStringLiteral("Suppliers Maintenance"), QStringLiteral("Lookup Supplier"),
         QStringLiteral("(Suppliers must be added before they may be used.)"),
         QStringLiteral("Last 5 Suppliers Used for this Item (Quick Pick)"), "Supp", SuppliersLU, QStringLiteral("InvSuppNo"),
         &supplierPicks_, &LUInvSuppNo},
        {"LUInvLocNo", "SBLocDel", "SBLocations", QStringLiteral("Location"), QStringLiteral("Location (select from list)"),
         QStringLiteral("Removes location selection"), QStringLiteral("Locations Maintenance"), QStringLiteral("Lookup Location"),
         QStringLiteral("(Locations must be added before they may be used.)"),
         QStringLiteral("Last 5 Locations Used for this Item (Quick Pick)"), "Loc", LocationsLU, QStringLiteral("InvLocNo"),
         &locationPicks_, &LUInvLocNo},
    };
    for (const Side& s : sides) {
        ui::LookupCombo* combo = lookupField(body(), s.name, s.remove, s.removeHint, s.hint, s.dialog, s.list, s.column);
        *s.field = combo;
        combo->comboBox()->setAccessibleName(s.title);
        QToolButton* maintainButton = speedButton(body(), s.maintain, s.maintainHint, QStyle::SP_FileDialogDetailedView);
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        h->addWidget(caption(body(), s.title, combo->comboBox()));
        h->addWidget(combo, 1);
        // The remove button was created inside lookupField with body() as parent, so it is found
        // again here by its object name.
        h->addWidget(body()->findChild<QToolButton*>(QLatin1String(s.remove)));
        h->addWidget(maintainButton);
        left->addLayout(h);
        auto* note = new QLabel(s.note, body());
        note->setStyleSheet(QStringLiteral("color: #505050;"));
        left->addWidget(note);
        left->addWidget(pickBox(body(), s.picksTitle, s.pickPrefix, *s.picks));
        left->addSpacing(6);
        // The side is recognised by its picks pointer, which selects the matching maintenance
        // slot.
        if (s.picks == &supplierPicks_)
            connect(maintainButton, &QToolButton::clicked, this, &TFormInvRec::SBSuppliersClick);
        else
            connect(maintainButton, &QToolButton::clicked, this, &TFormInvRec::SBLocationsClick);
    }
    left->addStretch(1);

    // Quantity, receipt number and date received.
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    columns->addLayout(right);
    {
        EFQty = new QLineEdit(body());
        EFQty->setObjectName(QStringLiteral("EFQty"));
        fields_->int32(EFQty, u"InvOrigQty");
        EFQty->setMaxLength(11);
        // Room for the eleven characters the field accepts plus two, and a few pixels for the
        // frame.
        EFQty->setFixedWidth(fontMetrics().averageCharWidth() * 13 + 14);
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(8);
        g->addWidget(caption(body(), QStringLiteral("Quantity"), EFQty), 0, 0);
        g->addWidget(EFQty, 0, 1, Qt::AlignLeft);
        LblInvNoLbl = caption(body(), QStringLiteral("Inventory #"));
        LblInvNoLbl->setObjectName(QStringLiteral("LblInvNoLbl"));
        LblInvNo = blueValue(body(), "LblInvNo");
        g->addWidget(LblInvNoLbl, 1, 0);
        g->addWidget(LblInvNo, 1, 1);
        g->setColumnStretch(2, 1);
        right->addLayout(g);
        // The receipt number stays hidden for a new receipt; FormActivate shows it only when the
        // form is editing.
        LblInvNoLbl->hide();
        LblInvNo->hide();
    }
    EFDate = new QCalendarWidget(body());
    EFDate->setObjectName(QStringLiteral("EFDate"));
    EFDate->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    EFDate->setGridVisible(true);
    right->addWidget(caption(body(), QStringLiteral("Date Received"), EFDate));
    right->addWidget(EFDate);
    right->addStretch(1);
    fields_->custom(
        EFDate, u"InvDateRecd",
        [this](const QVariant& v) {
            // The stored value may already be a QDate or another type converted through
            // db::variantToDateTime; an invalid date leaves the calendar's selection as it was.
            const QDate d = v.metaType().id() == QMetaType::QDate ? v.toDate() : db::variantToDateTime(v).date();
            if (d.isValid())
                EFDate->setSelectedDate(d);
        },
        [this]() { return QVariant(EFDate->selectedDate()); });
    // Every change of selection is written to the row at once, so the date needs no separate
    // commit at save.
    connect(EFDate, &QCalendarWidget::selectionChanged, this, [this] { fields_->store(EFDate); });
}

TFormInvRec::~TFormInvRec() = default;

ui::LookupCombo* TFormInvRec::lookupField(QWidget* parent, const char* name, const char* removeName, const QString& removeHint,
                                          const QString& hint, const QString& dialog, ui::RowsModel* list, const QString& column)
{
    auto* lu = new ui::LookupCombo(parent);
    lu->setObjectName(QLatin1String(name));
    // Which list's keys are used follows from which model was passed, so only SuppliersLU and
    // LocationsLU are expected here.
    const QStringList keys = LookupSource::columns(list == SuppliersLU ? LookupList::Suppliers : LookupList::Locations);
    // Suppliers show their name, locations their number; both hold the number.
    lu->setList(list, column == u"InvSuppNo" ? keys.value(1) : keys.value(0), keys.value(0));
    lu->setDialogCaption(dialog);
    lu->comboBox()->setMinimumContentsLength(28);
    ui::setHint(lu->comboBox(), hint);
    QToolButton* remove = speedButton(parent, removeName, removeHint, QStyle::SP_DialogDiscardButton);
    // Binds the combo and its remove button to the row column, which is why fields_ must already
    // exist.
    fields_->lookupDialog(lu, remove, column);
    return lu;
}

QWidget* TFormInvRec::pickBox(QWidget* parent, const QString& title, const char* prefix, Picks& picks)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("GBQP%1").arg(QLatin1String(prefix)));
    auto* v = new QVBoxLayout(box);
    v->setSpacing(2);
    for (int i = 0; i < 5; ++i) {
        auto* shown = new QLabel(box);
        // eventFilter finds a pick's hidden number by rebuilding this name from the prefix and the
        // last character of the shown label's name, so the two naming patterns must stay in step
        // and the count must stay below ten.
        shown->setObjectName(QStringLiteral("LblQP%1%2").arg(QLatin1String(prefix)).arg(i + 1));
        shown->setStyleSheet(QStringLiteral("color: teal;"));
        shown->setCursor(Qt::PointingHandCursor);
        // Clicks on the shown label reach this dialog's eventFilter.
        shown->installEventFilter(this);
        auto* number = new QLabel(box);
        number->setObjectName(QStringLiteral("LblQP%1No%2").arg(QLatin1String(prefix)).arg(i + 1));
        number->hide();
        picks.shown[i] = shown;
        picks.numbers[i] = number;
        v->addWidget(shown);
    }
    v->addStretch(1);
    // The box keeps the height of five picks when fewer are shown.
    const int line = fontMetrics().height();
    // With a 16-pixel line, 2-pixel spacing and 9-pixel margins this gives 6 × 18 + 18 = 126
    // pixels.
    box->setMinimumHeight(6 * (line + v->spacing()) + v->contentsMargins().top() + v->contentsMargins().bottom());
    return box;
}

void TFormInvRec::FormActivate()
{
    LblItemNo->setText(item_);
    LblItemDesc->setText(description_);
    // Lists and picks are filled before the row loads, so the combos already hold the rows that
    // the loaded supplier and location numbers are matched against.
    readList(PickKind::Suppliers);
    readList(PickKind::Locations);
    showPicks(PickKind::Suppliers);
    showPicks(PickKind::Locations);
    form_->open(QDate::currentDate());
    // The binder is pointed at the form's row only after open; load then copies the row into the
    // widgets.
    fields_->setRow(&form_->row());
    fields_->load();
    // An existing receipt keeps its original quantity: the field is locked, and the caption and
    // receipt number switch to edit mode.
    if (form_->editing()) {
        fields_->setEnabled(u"InvOrigQty", false);
        setWindowTitle(kEditCaption);
        LblInvNo->setText(QString::number(form_->receipt()));
        LblInvNoLbl->show();
        LblInvNo->show();
    }
    if (form_->editing())
        LUInvSuppNo->comboBox()->setFocus();
    else
        EFQty->setFocus();
}

void TFormInvRec::readList(PickKind kind)
{
    const LookupList list = kind == PickKind::Suppliers ? LookupList::Suppliers : LookupList::Locations;
    LookupSource source(main_);
    if (const auto rows = source.read(list)) {
        ui::RowsModel* model = kind == PickKind::Suppliers ? SuppliersLU : LocationsLU;
        // The look-up dialog shows every name or description whole.
        QList<ui::GridColumn> columns = model->columns();
        // Number columns keep their fixed width of 12; only text columns grow.
        for (ui::GridColumn& c : columns) {
            if (c.key.endsWith(u"No"))
                continue;
            // Clamped to 1 so the rounding division below can never divide by zero.
            const int charWidth = std::max(1, fontMetrics().averageCharWidth());
            int widest = 0;
            for (const db::Row r : *rows)
                widest = std::max(widest, fontMetrics().horizontalAdvance(r.text(c.key)));
            // Rounds the pixel width up to whole characters and adds one: a widest text of 400
            // pixels at 7 pixels a character gives (400 + 6) / 7 + 1 = 59, which is kept because
            // it exceeds 30.
            c.widthChars = std::max(kNameChars, (widest + charWidth - 1) / charWidth + 1);
        }
        model->setColumns(columns);
        model->setRows(*rows);
    } else {
        // On a failed read the model keeps its previous rows and columns.
        showError(QStringLiteral("The list could not be read.\n%1").arg(source.lastError()));
    }
}

void TFormInvRec::showPicks(PickKind kind)
{
    Picks& picks = kind == PickKind::Suppliers ? supplierPicks_ : locationPicks_;
    // All five slots are emptied and hidden first, so a failed or shorter read leaves no stale
    // picks.
    for (int i = 0; i < 5; ++i) {
        picks.shown[i]->clear();
        picks.shown[i]->hide();
        picks.numbers[i]->clear();
    }
    const auto read = ReadQuickPicks(main_, item_, kind);
    if (!read) {
        showError(read.message + u'\n' + read.detail);
        return;
    }
    // At most five picks are shown, however many the read returns.
    for (int i = 0; i < read.value.size() && i < 5; ++i) {
        picks.numbers[i]->setText(read.value[i].number);
        picks.shown[i]->setText(read.value[i].text);
        picks.shown[i]->show();
    }
}

bool TFormInvRec::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Only left-button releases on one of the ten shown pick labels are handled; everything
        // else goes to the base class.
        for (const auto& [kind, picks] : {std::pair{PickKind::Suppliers, &supplierPicks_}, {PickKind::Locations, &locationPicks_}})
            for (int i = 0; i < 5; ++i)
                if (watched == picks->shown[i]) {
                    // The digit at the end of the label's name names its hidden number.
                    const QString name = watched->objectName();
                    // Relies on a single trailing digit, which holds for the names 1 to 5 made in
                    // pickBox.
                    const QString digit = name.right(1);
                    const QString prefix = kind == PickKind::Suppliers ? QStringLiteral("Supp") : QStringLiteral("Loc");
                    if (auto* number = findChild<QLabel*>(QStringLiteral("LblQP%1No%2").arg(prefix, digit)))
                        choose(kind, number->text());
                    // The click is consumed even when no number label is found; in that case
                    // nothing is chosen.
                    return true;
                }
    }
    return ModuleScreen::eventFilter(watched, event);
}

void TFormInvRec::choose(PickKind kind, const QString& number)
{
    ui::LookupCombo* combo = kind == PickKind::Suppliers ? LUInvSuppNo : LUInvLocNo;
    // Setting the key alone does not change the row; store writes the combo's value into it.
    combo->setKey(number);
    fields_->store(combo);
}

void TFormInvRec::maintain(PickKind kind)
{
    const bool suppliers = kind == PickKind::Suppliers;
    ui::LookupCombo* combo = suppliers ? LUInvSuppNo : LUInvLocNo;
    const QString previous = TrimTrailingBlanks(combo->key());
    // The current choice is handed to the maintenance screen through the shared record, and the
    // screen may overwrite it with its own choice.
    rec_.ScreenKey1 = previous;
    // Through the module's manifest, as the list window starts its screens: the line's copy-back
    // flag, caption and help topic.
    RunInventoryScreen(suppliers ? QStringLiteral("SuppliersScreen") : QStringLiteral("LocationsScreen"), main_, second_, rec_);
    readList(kind);
    // A number renamed or deleted there is no longer offered.
    showPicks(kind);
    // The previous choice again; when it is gone (or there was none), what the screen handed back.
    combo->setKey(previous);
    // currentListRow is negative when the reloaded list no longer holds the previous number, and
    // then the record's key is taken instead. For example, if "S10" is deleted in the screen and
    // "S12" is handed back, S12 is chosen.
    const QString chosen = combo->currentListRow() >= 0 ? previous : TrimTrailingBlanks(rec_.ScreenKey1.str());
    choose(kind, chosen);
}

void TFormInvRec::SBSuppliersClick()
{
    maintain(PickKind::Suppliers);
}

void TFormInvRec::SBLocationsClick()
{
    maintain(PickKind::Locations);
    // Quantity is disabled when editing an existing receipt, so focus only moves there for a new
    // one.
    if (EFQty->isEnabled())
        EFQty->setFocus();
}

void TFormInvRec::SBSaveClick()
{
    // Pushes any edit still pending in the focused widget into the row before the form reads it.
    fields_->commit(focusWidget());
    // A number the box's list does not hold shows as empty and counts as empty.
    const ReceiptForm::SaveOutcome out = form_->save([this](ReceiptForm::Field field, const QString&) {
        // The callback answers true only when the combo's key matches a row of its list.
        return (field == ReceiptForm::Field::Supplier ? LUInvSuppNo : LUInvLocNo)->currentListRow() >= 0;
    });
    if (!out.result.ok) {
        ShowStockResult(out.result);
        // Focus moves to the field the form reported, and a rejected quantity is selected so it
        // can be retyped.
        switch (out.focus) {
        case ReceiptForm::Field::Supplier:
            LUInvSuppNo->comboBox()->setFocus();
            break;
        case ReceiptForm::Field::Location:
            LUInvLocNo->comboBox()->setFocus();
            break;
        case ReceiptForm::Field::Quantity:
            EFQty->setFocus();
            EFQty->selectAll();
            break;
        case ReceiptForm::Field::None:
            break;
        }
    }
    // Closing depends only on the form's close flag, not on whether the result was ok.
    if (out.close)
        accept();
}

} // namespace hv::inventory

namespace hv::modules {

template <>
std::unique_ptr<QDialog> makeScreen<inventory::TFormInvRec>(db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    // A blank or all-space item number yields no dialog, and the caller receives nullptr.
    if (rec.ScreenKey1.str().trimmed().isEmpty())
        return nullptr;
    return std::make_unique<inventory::TFormInvRec>(main, second, rec);
}

} // namespace hv::modules
