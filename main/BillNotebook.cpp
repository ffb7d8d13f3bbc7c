/*
 * Builds the bill notebook's shared machinery, which is used by the page builders. BillRow
 * presents the bill controller as a RowSource, and a single FieldBinder over the Lading table ties
 * each control to a column through helper makers. Each party's look-up and remove button are
 * registered in parties_, and the pair is bound only once both exist. The constructor creates the
 * binder and the three look-up models before any page builder runs, because the builders bind
 * controls and hand the models to look-ups. showBill reloads the fields first and then updates the
 * number, export time, COD state and line totals.
 */
#include "BillNotebook.h"
#include "PartyColumns.h"
#include "BillNotebookParts.h"

#include "BillController.h"
#include "FieldBinder.h"
#include "FieldEdits.h"
#include "LinePages.h"
#include "LookupCombo.h"
#include "LookupSource.h"
#include "MainSession.h"
#include "RowsModel.h"
#include "RowSource.h"
#include "StatusPanel.h"
#include "TableDefs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

// The open bill as the fields see it: the bill controller's edit buffer, written through the
// controller so that every edit sets the changed marker. No bill open: a row without columns.
class BillNotebook::BillRow : public RowSource {
public:
    // BillRow keeps only a reference, so the controller must outlive it. hasColumn is false
    // whenever no bill is open.
    explicit BillRow(BillController& bills) : bills_(bills) {}
    bool hasColumn(const QString& column) const override { return bills_.isOpen() && bills_.draft().hasColumn(column); }
    QVariant value(const QString& column) const override { return bills_.value(column); }
    QVariant storedValue(const QString& column) const override { return bills_.draft().storedValue(column); }
    bool setValue(const QString& column, const QVariant& value) override { return bills_.setValue(column, value); }
    bool isChanged(const QString& column) const override { return bills_.draft().isChanged(column); }
    bool isChanged() const override { return bills_.isChanged(); }

private:
    BillController& bills_;
};

namespace billpages {

// Captions are right-aligned so they line up against the fields in column 1 of each grid.
QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Makes a sunken frame holding a grey, centred note. The note's object name is the frame's name
// plus "Note".
QFrame* placeholder(QWidget* parent, const char* name, const QString& text)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* l = new QVBoxLayout(frame);
    auto* label = new QLabel(text, frame);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Note"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #808080;"));
    l->addWidget(label);
    return frame;
}

QGroupBox* group(QWidget* parent, const QString& title)
{
    return new QGroupBox(title, parent);
}

} // namespace billpages

// row_ is created in the initialiser list from the same controller, so fields_->setRow can use it
// straight away.
BillNotebook::BillNotebook(MainSession& session, BillController& bills, QWidget* parent)
    : QTabWidget(parent), s_(session), bills_(bills), row_(std::make_unique<BillRow>(bills))
{
    setObjectName(QStringLiteral("NBBill"));
    fields_ = new ui::FieldBinder(schema::requireTable(u"Lading"), this);
    fields_->setObjectName(QStringLiteral("LadingFields"));
    fields_->setRow(row_.get());
    fields_->setEmptyValues(ui::EmptyValues::TextAsNull);
    // Every binder edit goes through edited(), which filters out edits made while loading before
    // fieldChanged is emitted.
    connect(fields_, &ui::FieldBinder::edited, this, &BillNotebook::edited);
    OriginsLU = new ui::RowsModel(this);
    OriginsLU->setObjectName(QStringLiteral("OriginsLU"));
    OriginsLU->setColumns(ui::PartyListColumns(LookupList::Origins));
    ConsLU = new ui::RowsModel(this);
    ConsLU->setObjectName(QStringLiteral("ConsLU"));
    ConsLU->setColumns(ui::PartyListColumns(LookupList::Consignees));
    CarriersLU = new ui::RowsModel(this);
    CarriersLU->setObjectName(QStringLiteral("CarriersLU"));
    CarriersLU->setColumns(ui::PartyListColumns(LookupList::Carriers));

    BtnBillClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
    BtnBillClose->setObjectName(QStringLiteral("BtnBillClose"));
    ui::setHint(BtnBillClose, QStringLiteral("Close this bill"));
    // The close button stays disabled until showBill finds an open bill.
    BtnBillClose->setEnabled(false);
    setCornerWidget(BtnBillClose, Qt::TopRightCorner);
    connect(BtnBillClose, &QPushButton::clicked, this, &BillNotebook::closeRequested);

    // buildBillPage adds the first tab and uses the three look-up models, so those models must
    // already exist at this point.
    buildBillPage();
    buildBill2Page();
    buildCODPage();
    buildCustomerPage();
    buildCarrierPage();
    buildPrintPage();
    buildTrackPage();
}

BillNotebook::~BillNotebook() = default;

// ---- field makers ----------------------------------------------------------------------------

void BillNotebook::edited()
{
    // Values written while the binder is loading, or while no bill is open, do not raise
    // fieldChanged, so showing a bill does not mark it as changed.
    if (!fields_->isLoading() && bills_.isOpen())
        emit fieldChanged();
}

QLineEdit* BillNotebook::textField(QWidget* parent, const char* name, const char* column, const QString& hint)
{
    QLineEdit* e = nullptr;
    // LaCaSCAC is the only column that gets an upper-case edit bound with upperText; every other
    // column gets a plain line edit.
    if (qstrcmp(column, "LaCaSCAC") == 0) {
        auto* upper = new ui::UpperCaseEdit(parent);
        fields_->upperText(upper, QString::fromLatin1(column));
        e = upper;
    } else {
        e = new QLineEdit(parent);
        fields_->text(e, QString::fromLatin1(column));
    }
    e->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        ui::setHint(e, hint);
    // fitChars runs after binding and uses whatever maxLength the edit has by that point.
    lines::fitChars(e, e->maxLength());
    return e;
}

ui::MoneyEdit* BillNotebook::moneyField(QWidget* parent, const char* name, const char* column)
{
    auto* e = new ui::MoneyEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Shown "###,###,###.##"; the four decimals the column holds may be typed.
    e->setDecimals(2);
    e->setInputDecimals(4);
    e->setGrouping(true);
    e->setAllowNull(true);
    // Sixteen characters fit the 14-character "###,###,###.##" pattern with room to spare.
    lines::fitChars(e, 16);
    fields_->money(e, QString::fromLatin1(column));
    return e;
}

QCheckBox* BillNotebook::flagField(QWidget* parent, const char* name, const char* column, const QString& caption, const QString& hint)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        ui::setHint(c, hint);
    // The one flag kept as "Y" or "N".
    if (qstrcmp(column, "LaUseCoRefAsRemitTo") == 0)
        fields_->flag(c, QString::fromLatin1(column), QStringLiteral("Y"), QStringLiteral("N"));
    else
        fields_->flag(c, QString::fromLatin1(column));
    return c;
}

QGroupBox* BillNotebook::radioField(QWidget* parent, const char* name, const char* column, const QString& caption,
                                    const QList<std::pair<QString, int>>& items, int columns)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* buttons = new QButtonGroup(box);
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setHorizontalSpacing(16);
    // perColumn is a ceiling division. For example, 5 items in 2 columns gives 3 per column: items
    // 0 to 2 go down column 0 and items 3 to 4 go down column 1. `columns` must be at least 1.
    const int perColumn = (static_cast<int>(items.size()) + columns - 1) / columns;
    QVariantList values;
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i].first, box);
        // Button id i lines up with values[i], which is the value the binder stores when that
        // button is checked.
        buttons->addButton(r, i);
        values << items[i].second;
        layout->addWidget(r, i % perColumn, i / perColumn);
    }
    // The empty column after the last button takes the spare width, which keeps the buttons packed
    // to the left.
    layout->setColumnStretch(columns, 1);
    fields_->radio(buttons, QString::fromLatin1(column), values, box);
    return box;
}

QPlainTextEdit* BillNotebook::memoField(QWidget* parent, const char* name, const char* column)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setTabChangesFocus(true);
    fields_->memo(m, QString::fromLatin1(column));
    return m;
}

ui::LookupCombo* BillNotebook::lookupField(QWidget* parent, const char* name, BillParty party, ui::RowsModel* list,
                                           const QString& keyColumn, const QString& nameColumn, const QString& caption)
{
    auto* lu = new ui::LookupCombo(parent);
    lu->setObjectName(QString::fromLatin1(name));
    lu->setList(list, keyColumn, nameColumn);
    lu->setDialogCaption(caption);
    lu->comboBox()->setMinimumContentsLength(24);
    // parties_ has four slots indexed by BillParty. bindParty does nothing until removeButton has
    // filled the other half of the pair.
    parties_[static_cast<int>(party)].lookup = lu;
    bindParty(party);
    return lu;
}

QToolButton* BillNotebook::removeButton(QWidget* parent, const char* name, BillParty party, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    b->setAutoRaise(true);
    ui::setHint(b, hint);
    parties_[static_cast<int>(party)].remove = b;
    bindParty(party);
    return b;
}

void BillNotebook::bindParty(BillParty party)
{
    // A pair is bound only when both the look-up and the remove button exist, so either maker can
    // run first.
    const PartyControls& p = parties_[static_cast<int>(party)];
    if (!p.lookup || !p.remove)
        return;
    // Both are named after the party's group ("Ship To (Consignee)", "Remove Ship To (Consignee)").
    if (auto* box = qobject_cast<QGroupBox*>(p.lookup->parentWidget())) {
        QString name = box->title();
        // For example, a group titled "Carrier *" gives "Carrier" and "Remove Carrier".
        if (name.endsWith(QLatin1String(" *")))
            name.chop(2);
        p.lookup->comboBox()->setAccessibleName(name);
        p.remove->setAccessibleName(QStringLiteral("Remove ") + name);
    }
    // A pick stores the number and copies from the party's master row; Remove empties the
    // number and leaves what was copied.
    fields_->lookupDialog(p.lookup, p.remove, BillController::partyColumn(party))
        .storeWith([this, party](const QVariant& key) {
            // A null key (Remove) calls removeParty; any other key picks that party through
            // chooseParty. reloadAfterStore then shows the fields the controller copied.
            return key.isNull() ? bills_.removeParty(party) : bills_.chooseParty(party, key.toString());
        })
        .reloadAfterStore();
}

QPushButton* BillNotebook::pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    ui::setHint(b, hint);
    return b;
}

// ---- showing the bill ------------------------------------------------------------------------

void BillNotebook::showBill()
{
    // The fields are loaded first; the labels, COD state and totals below read from the same edit
    // buffer.
    refreshFields();
    const bool open = bills_.isOpen();
    LblLaNo->setText(bills_.billNo());
    const QDateTime exported = db::variantToDateTime(bills_.value(QStringLiteral("LaExportDate")));
    // A time not later than the zero day of the old date type means "not set".
    const bool shown = open && exported.isValid() && exported > QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // The time is shown as month/day/year with a 24-hour clock, and left empty when not shown.
    LblLaExportDate->setText(shown ? exported.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) : QString());
    BtnBillClose->setEnabled(open);
    // The COD state and both line totals are recomputed on every show, whether or not a bill is
    // open.
    applyCODState();
    CalcCIWeight();
    CalcCFTotals();
}

void BillNotebook::refreshFields()
{
    fields_->load();
}

void BillNotebook::commitPendingEdit()
{
    QWidget* focus = QApplication::focusWidget();
    // Only a control inside this notebook is committed; when the focus is elsewhere nothing
    // happens.
    if (focus && isAncestorOf(focus))
        fields_->commit(focus);
}

// ---- look-up lists -----------------------------------------------------------------------------

void BillNotebook::refreshLookupLists()
{
    // A list whose read returns nothing keeps its old rows, so one failed read does not empty that
    // look-up.
    LookupSource source(s_.main);
    for (const auto& [model, list] : {std::pair{OriginsLU, LookupList::Origins}, std::pair{ConsLU, LookupList::Consignees},
                                      std::pair{CarriersLU, LookupList::Carriers}})
        if (const auto rows = source.read(list))
            model->setRows(*rows);
}

} // namespace hv::mainprog
