#include "BillNotebook.h"

#include "BillController.h"
#include "DataGrid.h"
#include "FieldEdits.h"
#include "LinePages.h"
#include "LookupCombo.h"
#include "MainSession.h"
#include "RowsModel.h"
#include "StatusPanel.h"
#include "TableDefs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

struct BillNotebook::Binding {
    enum Kind { Text, Money, Date, Flag, FlagYN, Radio, Memo, Lookup };
    Kind kind;
    QString column;
    QWidget* widget;
    QButtonGroup* group = nullptr;
};

namespace {

// The width of the Lading column (text columns only).
int columnWidth(const char* column)
{
    const db::ColumnDef* c = schema::findColumn(u"Lading", QString::fromLatin1(column));
    return c && c->hasWidth() ? c->size : 0;
}

// A field wide enough for `chars` characters.
void fitChars(QWidget* w, int chars)
{
    const QFontMetrics fm = w->fontMetrics();
    const int width = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))) * (chars + 1) + 16;
    w->setMinimumWidth(width);
    w->setMaximumWidth(std::max(width, 60));
}

QString memoText(const QVariant& v)
{
    QString s = v.toString();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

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

QList<ui::GridColumn> partyColumns(const QString& p)
{
    auto col = [](const QString& key, const QString& title, int width) {
        ui::GridColumn g;
        g.key = key;
        g.title = title;
        g.widthChars = width;
        return g;
    };
    return {col(p + QStringLiteral("Name"), QStringLiteral("Name"), 30), col(p + QStringLiteral("No"), QStringLiteral("Number"), 10),
            col(p + QStringLiteral("Addr1"), QStringLiteral("Address"), 30), col(p + QStringLiteral("City"), QStringLiteral("City"), 20),
            col(p + QStringLiteral("State"), QStringLiteral("St/Pr"), 5), col(p + QStringLiteral("Country"), QStringLiteral("Country"), 14),
            col(p + QStringLiteral("Phone"), QStringLiteral("Phone"), 14)};
}

QGroupBox* group(QWidget* parent, const QString& title)
{
    return new QGroupBox(title, parent);
}

// The whole number a radio group's value stands for; -1 for NULL or text that is no number.
int radioValue(const QVariant& v)
{
    if (v.isNull())
        return -1;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return static_cast<int>(n);
    const auto m = db::variantToMoney(v);
    return m ? static_cast<int>(m->raw() / Money::Scale) : -1;
}

} // namespace

BillNotebook::BillNotebook(MainSession& session, BillController& bills, QWidget* parent)
    : QTabWidget(parent), s_(session), bills_(bills)
{
    setObjectName(QStringLiteral("NBBill"));
    OriginsLU = new ui::RowsModel(this);
    OriginsLU->setObjectName(QStringLiteral("OriginsLU"));
    OriginsLU->setColumns(partyColumns(QStringLiteral("Or")));
    ConsLU = new ui::RowsModel(this);
    ConsLU->setObjectName(QStringLiteral("ConsLU"));
    ConsLU->setColumns(partyColumns(QStringLiteral("Co")));
    CarriersLU = new ui::RowsModel(this);
    CarriersLU->setObjectName(QStringLiteral("CarriersLU"));
    CarriersLU->setColumns(partyColumns(QStringLiteral("Ca")));

    BtnBillClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
    BtnBillClose->setObjectName(QStringLiteral("BtnBillClose"));
    ui::setHint(BtnBillClose, QStringLiteral("Close this bill"));
    BtnBillClose->setEnabled(false);
    setCornerWidget(BtnBillClose, Qt::TopRightCorner);
    connect(BtnBillClose, &QPushButton::clicked, this, &BillNotebook::closeRequested);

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
    if (!loading_ && bills_.isOpen())
        emit fieldChanged();
}

QLineEdit* BillNotebook::textField(QWidget* parent, const char* name, const char* column, const QString& hint)
{
    const int width = columnWidth(column);
    QLineEdit* e = nullptr;
    if (qstrcmp(column, "LaCaSCAC") == 0) {
        auto* upper = new ui::UpperCaseEdit(width, parent);
        connect(upper, &ui::FieldEdit::valueEdited, this, [this, upper] { push(*bindingOf(upper)); });
        e = upper;
    } else {
        e = new QLineEdit(parent);
        e->setMaxLength(width);
        connect(e, &QLineEdit::textEdited, this, [this, e] { push(*bindingOf(e)); });
    }
    e->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        ui::setHint(e, hint);
    fitChars(e, width);
    bindings_.push_back({Binding::Text, QString::fromLatin1(column), e});
    return e;
}

ui::MoneyEdit* BillNotebook::moneyField(QWidget* parent, const char* name, const char* column)
{
    auto* e = new ui::MoneyEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDecimals(2);
    e->setGrouping(true);
    e->setAllowNull(true);
    fitChars(e, 16);
    connect(e, &ui::FieldEdit::valueEdited, this, [this, e] { push(*bindingOf(e)); });
    connect(e, &ui::FieldEdit::inputRefused, this, [this, e] { push(*bindingOf(e)); });
    bindings_.push_back({Binding::Money, QString::fromLatin1(column), e});
    return e;
}

QCheckBox* BillNotebook::flagField(QWidget* parent, const char* name, const char* column, const QString& caption, const QString& hint)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        ui::setHint(c, hint);
    const bool yesNo = qstrcmp(column, "LaUseCoRefAsRemitTo") == 0;
    bindings_.push_back({yesNo ? Binding::FlagYN : Binding::Flag, QString::fromLatin1(column), c});
    if (qstrcmp(column, "LaCODEnabled") != 0)
        connect(c, &QCheckBox::clicked, this, [this, c] { push(*bindingOf(c)); });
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
    const int perColumn = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i].first, box);
        buttons->addButton(r, items[i].second);
        layout->addWidget(r, i % perColumn, i / perColumn);
    }
    layout->setColumnStretch(columns, 1);
    bindings_.push_back({Binding::Radio, QString::fromLatin1(column), box, buttons});
    connect(buttons, &QButtonGroup::idClicked, this, [this, box] { push(*bindingOf(box)); });
    return box;
}

QPlainTextEdit* BillNotebook::memoField(QWidget* parent, const char* name, const char* column)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setTabChangesFocus(true);
    bindings_.push_back({Binding::Memo, QString::fromLatin1(column), m});
    connect(m, &QPlainTextEdit::textChanged, this, [this, m] {
        if (!loading_)
            push(*bindingOf(m));
    });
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
    const QString column = BillController::partyColumn(party);
    bindings_.push_back({Binding::Lookup, column, lu});
    connect(lu, &ui::LookupCombo::keyPicked, this, [this, party](const QString& key) {
        if (loading_ || !bills_.isOpen())
            return;
        bills_.chooseParty(party, key);
        refreshFields();
        edited();
    });
    return lu;
}

QToolButton* BillNotebook::removeButton(QWidget* parent, const char* name, BillParty party, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    b->setAutoRaise(true);
    ui::setHint(b, hint);
    connect(b, &QToolButton::clicked, this, [this, party] {
        if (!bills_.removeParty(party))
            return;
        refreshFields();
        edited();
    });
    return b;
}

QPushButton* BillNotebook::pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    ui::setHint(b, hint);
    return b;
}

const BillNotebook::Binding* BillNotebook::bindingOf(const QWidget* widget) const
{
    for (const Binding& b : bindings_)
        if (b.widget == widget)
            return &b;
    return nullptr;
}

// ---- loading and pushing values ------------------------------------------------------------

void BillNotebook::load(const Binding& b)
{
    const QVariant v = bills_.value(b.column);
    switch (b.kind) {
    case Binding::Text: {
        auto* e = static_cast<QLineEdit*>(b.widget);
        if (e->text() != v.toString())
            e->setText(v.toString());
        break;
    }
    case Binding::Money: {
        auto* e = static_cast<ui::MoneyEdit*>(b.widget);
        const std::optional<Money> m = v.isNull() ? std::nullopt : db::variantToMoney(v);
        if (e->value() != m || e->text() != e->format(m))
            e->setValue(m);
        break;
    }
    case Binding::Date: {
        auto* e = static_cast<ui::DateEdit*>(b.widget);
        const QDate d = db::variantToDateTime(v).date();
        if (e->date() != d || e->text() != ui::DateEdit::format(d))
            e->setDate(d);
        break;
    }
    case Binding::Flag:
        static_cast<QCheckBox*>(b.widget)->setChecked(db::variantToFlag(v));
        break;
    case Binding::FlagYN:
        static_cast<QCheckBox*>(b.widget)->setChecked(v.toString().trimmed().compare(u"Y", Qt::CaseInsensitive) == 0);
        break;
    case Binding::Radio: {
        QAbstractButton* button = b.group->button(radioValue(v));
        if (button) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = b.group->checkedButton()) {
            b.group->setExclusive(false);
            checked->setChecked(false);
            b.group->setExclusive(true);
        }
        break;
    }
    case Binding::Memo: {
        auto* m = static_cast<QPlainTextEdit*>(b.widget);
        const QString text = memoText(v);
        if (m->toPlainText() != text)
            m->setPlainText(text);
        break;
    }
    case Binding::Lookup: {
        auto* lu = static_cast<ui::LookupCombo*>(b.widget);
        if (lu->key() != v.toString())
            lu->setKey(v.toString());
        break;
    }
    }
}

void BillNotebook::push(const Binding& b)
{
    if (loading_ || !bills_.isOpen())
        return;
    switch (b.kind) {
    case Binding::Text:
        bills_.setText(b.column, static_cast<QLineEdit*>(b.widget)->text());
        break;
    case Binding::Money: {
        const std::optional<Money> m = static_cast<ui::MoneyEdit*>(b.widget)->value();
        bills_.setValue(b.column, m ? QVariant::fromValue(*m) : QVariant());
        break;
    }
    case Binding::Date: {
        const QDate d = static_cast<ui::DateEdit*>(b.widget)->date();
        // The time of day a stored date may carry stays as it was.
        const QDateTime stored = db::variantToDateTime(bills_.draft().storedValue(b.column));
        bills_.setValue(b.column, d.isValid() ? QVariant(QDateTime(d, stored.isValid() ? stored.time() : QTime(0, 0))) : QVariant());
        break;
    }
    case Binding::Flag:
        bills_.setValue(b.column, static_cast<QCheckBox*>(b.widget)->isChecked());
        break;
    case Binding::FlagYN:
        bills_.setValue(b.column, static_cast<QCheckBox*>(b.widget)->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        break;
    case Binding::Radio:
        bills_.setValue(b.column, b.group->checkedId());
        break;
    case Binding::Memo:
        bills_.setText(b.column, static_cast<QPlainTextEdit*>(b.widget)->toPlainText());
        break;
    case Binding::Lookup:
        return;   // the look-ups choose a party (lookupField)
    }
    edited();
}

void BillNotebook::showBill()
{
    refreshFields();
    const bool open = bills_.isOpen();
    LblLaNo->setText(bills_.billNo());
    const QDateTime exported = db::variantToDateTime(bills_.value(QStringLiteral("LaExportDate")));
    // A time not later than the zero day of the old date type means "not set".
    const bool shown = open && exported.isValid() && exported > QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    LblLaExportDate->setText(shown ? exported.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) : QString());
    BtnBillClose->setEnabled(open);
    applyCODState();
    CalcCIWeight();
    CalcCFTotals();
}

void BillNotebook::refreshFields()
{
    loading_ = true;
    for (const Binding& b : bindings_)
        load(b);
    loading_ = false;
}

void BillNotebook::commitPendingEdit()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return;
    if (auto* edit = qobject_cast<ui::FieldEdit*>(focus)) {
        edit->commit();
        if (const Binding* b = bindingOf(edit))
            push(*b);
    }
}

void BillNotebook::applyCODState()
{
    if (!bills_.isOpen() || s_.rec.Rights.Bill != 'E')
        return;
    const bool on = CkLaCODEnabled->isChecked();
    EFLaCODAmt->setEnabled(on);
    EFLaCODFee->setEnabled(on);
    RGLaCODPrepaid->setEnabled(on);
}

void BillNotebook::CkLaCODEnabledClick(bool checked)
{
    if (loading_ || !bills_.isOpen() || s_.rec.Rights.Bill != 'E')
        return;
    bills_.setCODEnabled(checked);
    applyCODState();
    edited();
}

void BillNotebook::CalcCIWeight()
{
    orderPage_->refresh();
}

void BillNotebook::CalcCFTotals()
{
    carrierPage_->refresh();
}

// ---- look-up lists and saved instructions ------------------------------------------------------

void BillNotebook::refreshLookupLists()
{
    struct List { ui::RowsModel* model; const char* table; const char* prefix; };
    for (const List& l : {List{OriginsLU, "Origins", "Or"}, List{ConsLU, "Cons", "Co"}, List{CarriersLU, "Carriers", "Ca"}}) {
        const QString p = QLatin1String(l.prefix);
        QStringList columns;
        for (const ui::GridColumn& c : l.model->columns())
            columns << c.key;
        // Table and column names are this file's own.
        const auto rows = s_.main.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, %4")
                                            .arg(columns.join(QStringLiteral(", ")), QLatin1String(l.table),
                                                 s_.main.dialect().orderTerm(QString(p + QStringLiteral("Name"))), p + QStringLiteral("No")));
        if (rows)
            l.model->setRows(*rows);
    }
}

void BillNotebook::refreshSavedInstructions(int standOn)
{
    const int keep = standOn > 0 ? standOn : DBGSpclInst->currentValue(QStringLiteral("SINo")).toInt();
    if (const auto rows = s_.main.query(QStringLiteral("SELECT SINo, SIText FROM SpclInst ORDER BY SINo")))
        DBGSpclInst->setRows(*rows);
    if (keep > 0)
        DBGSpclInst->locateKey(QString::number(keep));
}

void BillNotebook::BtnLaSpclInstAddClick()
{
    if (!bills_.isOpen())
        return;
    ui::BusyCursor busy;
    emit saveRequested();
    if (!bills_.isOpen())
        return;
    const int number = bills_.addSavedInstruction();
    refreshSavedInstructions(number);
}

void BillNotebook::BtnLaSpclInstUseClick()
{
    const int number = DBGSpclInst->currentValue(QStringLiteral("SINo")).toInt();
    if (!bills_.isOpen() || DBGSpclInst->rowsModel()->size() == 0 || number <= 0)
        return;
    if (bills_.useSavedInstruction(number)) {
        refreshFields();
        edited();
    }
}

void BillNotebook::BtnSpclInstDelClick()
{
    const int number = DBGSpclInst->currentValue(QStringLiteral("SINo")).toInt();
    if (!bills_.isOpen() || DBGSpclInst->rowsModel()->size() == 0 || number <= 0)
        return;
    if (bills_.deleteSavedInstruction(number))
        refreshSavedInstructions();
}

// ---- pages -----------------------------------------------------------------------------------

void BillNotebook::buildBillPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageBill"));
    addTab(page, QStringLiteral("Bill"));

    auto* header = new QLabel(QStringLiteral("Bill of Lading"), page);
    QFont hf = header->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.5);
    hf.setBold(true);
    header->setFont(hf);
    header->setStyleSheet(QStringLiteral("color: #1f5f1f;"));
    LblLaNo = new QLabel(page);
    LblLaNo->setObjectName(QStringLiteral("LblLaNo"));
    LblLaNo->setFont(hf);
    LblLaNo->setStyleSheet(QStringLiteral("color: #1f3f8f;"));
    LblLaNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EFLaDate = new ui::DateEdit(page);
    EFLaDate->setObjectName(QStringLiteral("EFLaDate"));
    EFLaDate->setAllowEmpty(true);
    fitChars(EFLaDate, 12);
    bindings_.push_back({Binding::Date, QStringLiteral("LaDate"), EFLaDate});
    connect(EFLaDate, &ui::FieldEdit::valueEdited, this, [this] { push(*bindingOf(EFLaDate)); });
    connect(EFLaDate, &ui::FieldEdit::inputRefused, this, [this] { push(*bindingOf(EFLaDate)); });
    auto* dateLabel = new QLabel(QStringLiteral("Date"), page);
    dateLabel->setBuddy(EFLaDate);
    auto* top = new QHBoxLayout;
    top->addWidget(header);
    top->addSpacing(16);
    top->addWidget(LblLaNo);
    top->addStretch(1);
    top->addWidget(dateLabel);
    top->addWidget(EFLaDate);

    // A look-up with its remove button on one row of a grid.
    auto lookupRow = [](QGridLayout* g, int row, QWidget* lookup, QWidget* remove) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(lookup, 1);
        h->addWidget(remove);
        g->addLayout(h, row, 0, 1, 3);
    };
    auto fieldRow = [](QGridLayout* g, int row, QWidget* parent, const QString& text, QWidget* field, QWidget* extra = nullptr) {
        auto* l = caption(parent, text);
        l->setBuddy(field);
        g->addWidget(l, row, 0);
        g->addWidget(field, row, 1, Qt::AlignLeft);
        if (extra)
            g->addWidget(extra, row, 2, Qt::AlignLeft);
    };

    // Ship from.
    auto* origin = group(page, QStringLiteral("Ship From (Origin) *"));
    auto* og = new QGridLayout(origin);
    lookupRow(og, 0, lookupField(origin, "LULaOrNo", BillParty::Origin, OriginsLU, QStringLiteral("OrNo"), QStringLiteral("OrName"),
                                 QStringLiteral("Lookup Origin")),
              removeButton(origin, "BtnBillOrNoDel", BillParty::Origin, QStringLiteral("Removes origin from this bill")));
    fieldRow(og, 1, origin, QStringLiteral("SID#"), textField(origin, "EFLaOrSID", "LaOrSID"),
             flagField(origin, "CkLaOrFOB", "LaOrFOB", QStringLiteral("FOB?"), QStringLiteral("FOB is based on the Ship From address")));
    og->setColumnStretch(2, 1);

    // Ship to.
    auto* cons = group(page, QStringLiteral("Ship To (Consignee) *"));
    auto* cg = new QGridLayout(cons);
    lookupRow(cg, 0, lookupField(cons, "LULaCoNo", BillParty::Consignee, ConsLU, QStringLiteral("CoNo"), QStringLiteral("CoName"),
                                 QStringLiteral("Lookup Consignee")),
              removeButton(cons, "BtnBillCoNoDel", BillParty::Consignee, QStringLiteral("Removes consignee from this bill")));
    fieldRow(cg, 1, cons, QStringLiteral("CID#"), textField(cons, "EFLaCoCID", "LaCoCID"),
             flagField(cons, "CkLaCoFOB", "LaCoFOB", QStringLiteral("FOB?"), QStringLiteral("FOB is based on the Ship To address")));
    fieldRow(cg, 2, cons, QStringLiteral("Location #"), textField(cons, "EFLaCoLocNo", "LaCoLocNo"));
    cg->setColumnStretch(2, 1);

    // Third party bill-to.
    auto* remit = group(page, QStringLiteral("Third Party Freight Charges Bill To *"));
    auto* rg = new QGridLayout(remit);
    lookupRow(rg, 0, lookupField(remit, "LULaRemitToOrNo", BillParty::RemitTo, OriginsLU, QStringLiteral("OrNo"), QStringLiteral("OrName"),
                                 QStringLiteral("Lookup Origin")),
              removeButton(remit, "BtnBillRemitToOrNoDel", BillParty::RemitTo, QStringLiteral("Removes from this bill")));
    rg->addWidget(flagField(remit, "CkLaUseCoRefAsRemitTo", "LaUseCoRefAsRemitTo", QStringLiteral("-or- Use Ship To (Consignee)")), 1, 0, 1, 3);

    // Carrier.
    auto* carrier = group(page, QStringLiteral("Carrier *"));
    auto* kg = new QGridLayout(carrier);
    lookupRow(kg, 0, lookupField(carrier, "LULaCaNo", BillParty::Carrier, CarriersLU, QStringLiteral("CaNo"), QStringLiteral("CaName"),
                                 QStringLiteral("Lookup Carrier")),
              removeButton(carrier, "BtnBillCaNoDel", BillParty::Carrier, QStringLiteral("Removes carrier from this bill")));
    fieldRow(kg, 1, carrier, QStringLiteral("Trailer #"), textField(carrier, "EFLaCaTrailer", "LaCaTrailer"));
    fieldRow(kg, 2, carrier, QStringLiteral("Seal #(s)"), textField(carrier, "EFLaCaSealNos", "LaCaSealNos"));
    fieldRow(kg, 3, carrier, QStringLiteral("SCAC"), textField(carrier, "EFLaCaSCAC", "LaCaSCAC", QStringLiteral("Carrier code assigned by NMFTA")),
             flagField(carrier, "CkLaCaNMFC", "LaCaNMFC", QStringLiteral("NMFC LTL Carrier?")));
    fieldRow(kg, 4, carrier, QStringLiteral("Pro Number"), textField(carrier, "EFLaCaProNo", "LaCaProNo"));
    kg->setColumnStretch(2, 1);

    // Freight terms and charges.
    auto* freight = group(page, QStringLiteral("Freight"));
    auto* fg = new QGridLayout(freight);
    fg->addWidget(radioField(freight, "RGLaPrepaid", "LaPrepaid", QStringLiteral("Freight Charges"),
                             {{QStringLiteral("Prepaid"), 1}, {QStringLiteral("Collect"), 0}, {QStringLiteral("3rd Party"), 2}}, 3),
                  0, 0, 1, 3);
    fieldRow(fg, 1, freight, QStringLiteral("Amount"), moneyField(freight, "EFLaFreightCharges", "LaFreightCharges"));
    fg->addWidget(flagField(freight, "CkLaMasterBOL", "LaMasterBOL", QStringLiteral("Master BOL?")), 2, 1);
    fg->setColumnStretch(2, 1);

    // History, shipping and export.
    auto* status = group(page, QStringLiteral("Status"));
    auto* sg = new QGridLayout(status);
    sg->addWidget(radioField(status, "RGLaHistory", "LaHistory", QStringLiteral("In History?"),
                             {{QStringLiteral("No"), 0}, {QStringLiteral("Yes"), 1}}, 2),
                  0, 0, 1, 3);
    sg->addWidget(flagField(status, "CkLaShipped", "LaShipped", QStringLiteral("Shipped?")), 1, 1);
    sg->addWidget(flagField(status, "CkLaExported", "LaExported", QStringLiteral("Exported?")), 2, 1);
    LblLaExportDate = new QLabel(status);
    LblLaExportDate->setObjectName(QStringLiteral("LblLaExportDate"));
    sg->addWidget(caption(status, QStringLiteral("Last Exported: ")), 3, 0);
    sg->addWidget(LblLaExportDate, 3, 1, 1, 2);
    fieldRow(sg, 4, status, QStringLiteral("Rating Amount"), moneyField(status, "EFLaRating", "LaRating"));
    fieldRow(sg, 5, status, QStringLiteral("Division"), textField(status, "EFLaDiv", "LaDiv", QStringLiteral("Division (for export)")));
    fieldRow(sg, 6, status, QStringLiteral("Department"), textField(status, "EFLaDept", "LaDept", QStringLiteral("Department (for export)")));
    sg->setColumnStretch(2, 1);
    sg->setRowStretch(7, 1);

    auto* note = new QLabel(QStringLiteral("* New origins, carriers and consignees must be defined before they can be used."), page);
    note->setStyleSheet(QStringLiteral("color: #505050;"));

    auto* left = new QVBoxLayout;
    left->addWidget(origin);
    left->addWidget(cons);
    left->addWidget(remit);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(carrier);
    middle->addWidget(freight);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(status);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 4);
    columns->addLayout(middle, 4);
    columns->addLayout(right, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(columns, 1);
    layout->addWidget(note);
}

void BillNotebook::buildBill2Page()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageBill2"));
    addTab(page, QStringLiteral("Bill 2"));

    // Hazardous materials statement.
    auto* hazmat = group(page, QStringLiteral("Hazardous Materials Statement"));
    auto* hl = new QVBoxLayout(hazmat);
    auto* hazmatMemo = memoField(hazmat, "MmoLaOrHazmatStmt", "LaOrHazmatStmt");
    hl->addWidget(hazmatMemo, 1);
    auto* hb = new QHBoxLayout;
    auto* hazDel = pageButton(hazmat, "BtnLaOrHazmatStmtDel", QStringLiteral("Erase statement"), QStringLiteral("Erase statement"));
    auto* hazCons = pageButton(hazmat, "BtnLaOrHazmatStmtLoadFromCons", QStringLiteral("Load from Consignee"),
                               QStringLiteral("Load from Consignee Default"));
    auto* hazOrigin = pageButton(hazmat, "BtnLaOrHazmatStmtLoadFromOrigin", QStringLiteral("Load from Origin"),
                                 QStringLiteral("Load from Origin Default"));
    hb->addWidget(hazDel);
    hb->addWidget(hazCons);
    hb->addWidget(hazOrigin);
    hb->addStretch(1);
    hl->addLayout(hb);

    // Declared value.
    auto* declared = group(page, QStringLiteral("Declared Value"));
    auto* dl = new QGridLayout(declared);
    auto* text = new QLabel(QStringLiteral("The agreed or declared value of the property is specifically stated by the shipper to be not exceeding"),
                            declared);
    text->setWordWrap(true);
    dl->addWidget(text, 0, 0, 1, 4);
    dl->addWidget(textField(declared, "EFLaDecVal1", "LaDecVal1"), 1, 0);
    dl->addWidget(new QLabel(QStringLiteral("per"), declared), 1, 1);
    dl->addWidget(textField(declared, "EFLaDecVal2", "LaDecVal2"), 1, 2);
    dl->setColumnStretch(3, 1);

    // Special instructions.
    auto* special = group(page, QStringLiteral("Special Instructions"));
    auto* sl = new QVBoxLayout(special);
    sl->addWidget(memoField(special, "MmoLaSpclInst", "LaSpclInst"), 1);
    auto* sb = new QHBoxLayout;
    auto* siDel = pageButton(special, "BtnLaSpclInstDel", QStringLiteral("Erase instructions"), QStringLiteral("Erase instructions"));
    auto* siCons = pageButton(special, "BtnLaSpclInstLoadFromCons", QStringLiteral("Load from Consignee"),
                              QStringLiteral("Load from Consignee Default"));
    auto* siAdd = pageButton(special, "BtnLaSpclInstAdd", QStringLiteral("Add current instructions to file"),
                             QStringLiteral("Add current instructions to file"));
    sb->addWidget(siDel);
    sb->addWidget(siCons);
    sb->addWidget(siAdd);
    sb->addStretch(1);
    sl->addLayout(sb);

    // Saved instructions.
    auto* saved = group(page, QStringLiteral("Saved Instructions"));
    auto* vl = new QVBoxLayout(saved);
    DBGSpclInst = new ui::DataGrid(saved);
    DBGSpclInst->setObjectName(QStringLiteral("DBGSpclInst"));
    DBGSpclInst->setKeyColumn(QStringLiteral("SINo"));
    ui::GridColumn textColumn;
    textColumn.key = QStringLiteral("SIText");
    textColumn.title = QStringLiteral("Saved Special Instructions");
    textColumn.widthChars = 60;
    ui::GridColumn numberColumn;
    numberColumn.key = QStringLiteral("SINo");
    numberColumn.title = QStringLiteral("#");
    numberColumn.widthChars = 4;
    numberColumn.kind = ui::ColumnKind::Integer;
    DBGSpclInst->setColumns({textColumn, numberColumn});
    DBGSpclInst->setWordWrap(true);
    DBGSpclInst->verticalHeader()->setDefaultSectionSize(3 * DBGSpclInst->fontMetrics().lineSpacing() + 6);
    DBGSpclInst->horizontalHeader()->setStretchLastSection(false);
    DBGSpclInst->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vl->addWidget(DBGSpclInst, 1);
    auto* vb = new QHBoxLayout;
    auto* use = pageButton(saved, "BtnLaSpclInstUse", QStringLiteral("Retrieve instructions from file"),
                           QStringLiteral("Retrieve instructions from file"));
    auto* del = pageButton(saved, "BtnSpclInstDel", QStringLiteral("Delete indicated saved instructions from file"),
                           QStringLiteral("Delete indicated saved instructions from file"));
    vb->addWidget(use);
    vb->addWidget(del);
    vb->addStretch(1);
    vl->addLayout(vb);

    auto* left = new QVBoxLayout;
    left->addWidget(hazmat, 3);
    left->addWidget(declared);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(special, 2);
    right->addWidget(saved, 3);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    auto reload = [this](bool ok) {
        if (ok) {
            refreshFields();
            edited();
        }
    };
    connect(hazDel, &QPushButton::clicked, this, [this, reload] { reload(bills_.eraseHazmatStatement()); });
    connect(siDel, &QPushButton::clicked, this, [this, reload] { reload(bills_.eraseSpecialInstructions()); });
    connect(hazCons, &QPushButton::clicked, this, [this, reload] { reload(bills_.loadHazmatFromConsignee()); });
    connect(hazOrigin, &QPushButton::clicked, this, [this, reload] { reload(bills_.loadHazmatFromOrigin()); });
    connect(siCons, &QPushButton::clicked, this, [this, reload] { reload(bills_.loadSpecialInstructionsFromConsignee()); });
    connect(siAdd, &QPushButton::clicked, this, &BillNotebook::BtnLaSpclInstAddClick);
    connect(use, &QPushButton::clicked, this, &BillNotebook::BtnLaSpclInstUseClick);
    connect(DBGSpclInst, &ui::DataGrid::rowActivated, this, &BillNotebook::BtnLaSpclInstUseClick);
    connect(del, &QPushButton::clicked, this, &BillNotebook::BtnSpclInstDelClick);
}

void BillNotebook::buildCODPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageCOD"));
    addTab(page, QStringLiteral("C.O.D."));
    auto* cod = group(page, QStringLiteral("Cash on Delivery"));
    auto* g = new QGridLayout(cod);
    CkLaCODEnabled = flagField(cod, "CkLaCODEnabled", "LaCODEnabled", QStringLiteral("Enabled"));
    connect(CkLaCODEnabled, &QCheckBox::clicked, this, &BillNotebook::CkLaCODEnabledClick);
    g->addWidget(CkLaCODEnabled, 0, 1);
    EFLaCODAmt = moneyField(cod, "EFLaCODAmt", "LaCODAmt");
    EFLaCODFee = moneyField(cod, "EFLaCODFee", "LaCODFee");
    auto* amount = caption(cod, QStringLiteral("Amount"));
    amount->setBuddy(EFLaCODAmt);
    auto* fee = caption(cod, QStringLiteral("Fee"));
    fee->setBuddy(EFLaCODFee);
    g->addWidget(amount, 1, 0);
    g->addWidget(EFLaCODAmt, 1, 1, Qt::AlignLeft);
    g->addWidget(fee, 2, 0);
    g->addWidget(EFLaCODFee, 2, 1, Qt::AlignLeft);
    RGLaCODPrepaid = radioField(cod, "RGLaCODPrepaid", "LaCODPrepaid", QStringLiteral("COD Fee"),
                                {{QStringLiteral("Prepaid"), 1}, {QStringLiteral("Collect"), 0}}, 2);
    g->addWidget(RGLaCODPrepaid, 3, 1);
    g->addWidget(flagField(cod, "CkLaCoAcceptCheck", "LaCoAcceptCheck", QStringLiteral("Accept Checks?")), 4, 1);
    g->setColumnStretch(2, 1);
    auto* layout = new QGridLayout(page);
    layout->addWidget(cod, 0, 0);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
}

void BillNotebook::buildCustomerPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageCustomer"));
    addTab(page, QStringLiteral("Customer"));
    customerLines_ = new QFrame(page);
    customerLines_->setObjectName(QStringLiteral("PnlCustomerLines"));
    orderPage_ = new OrderLinesPage(s_, bills_, customerLines_);
    auto* inner = new QVBoxLayout(customerLines_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(orderPage_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(customerLines_, 1);
}

void BillNotebook::buildCarrierPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageCarrierInfo"));
    addTab(page, QStringLiteral("Carrier Info."));
    carrierLines_ = new QFrame(page);
    carrierLines_->setObjectName(QStringLiteral("PnlCarrierLines"));
    carrierPage_ = new CarrierLinesPage(s_, bills_, carrierLines_);
    auto* inner = new QVBoxLayout(carrierLines_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(carrierPage_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(carrierLines_, 1);
}

void BillNotebook::buildPrintPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PagePrint"));
    addTab(page, QStringLiteral("Print"));
    auto* style = radioField(page, "RGLaPrintStyle", "LaPrintStyle", QStringLiteral("BOL Print Style"),
                             {{QStringLiteral("Normal"), 0}, {QStringLiteral("No Customer Section"), 1}}, 1);
    printCommands_ = placeholder(page, "PnlPrintCommands", QStringLiteral("Printing, pallet labels and the pick list"));
    auto* layout = new QGridLayout(page);
    layout->addWidget(style, 0, 0, Qt::AlignTop);
    layout->addWidget(printCommands_, 0, 1, 2, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
}

void BillNotebook::buildTrackPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageTrack"));
    addTab(page, QStringLiteral("Track"));
    auto* status = radioField(page, "RGLaTrackStatus", "LaTrackStatus", QStringLiteral("Status"),
                              {{QStringLiteral("Unknown"), 0}, {QStringLiteral("Carrier Notified"), 1}, {QStringLiteral("Loading"), 2},
                               {QStringLiteral("In Transit"), 3}, {QStringLiteral("At Destination"), 4}, {QStringLiteral("Unloading"), 5},
                               {QStringLiteral("Delivered"), 6}, {QStringLiteral("Other"), 7}},
                              1);
    auto* notes = memoField(page, "MmoLaTrackNotes", "LaTrackNotes");
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* notesLabel = new QLabel(QStringLiteral("Notes"), page);
    notesLabel->setBuddy(notes);
    auto* layout = new QGridLayout(page);
    layout->addWidget(status, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(notesLabel, 0, 1);
    layout->addWidget(notes, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
}

} // namespace hv::mainprog
