/*
 * Builds the predefined-carrier-information screen on top of MasterScreen. The General page holds
 * the number, handling-unit and package quantities and types, the weight, a six-line commodity
 * description, LTL NMFC and class, and a hazmat flag. The Inventory page holds the default
 * consignee, carrier and origin and a quantity per package. The drop-downs and party pickers are
 * fed by seven RowsModel lists created first, which stay empty until refreshLists fills them. Each
 * time the controller loads a row, refreshLists rereads every list and then reloads the bound
 * fields.
 */
#include "TFormCarInfoPD.h"
#include "PartyColumns.h"

#include "CarInfoPDTables.h"
#include "FieldBinder.h"
#include "LookupCombo.h"
#include "LookupSource.h"
#include "RowsModel.h"
#include "StatusPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::maint {

namespace {

// The three party lists take their multi-column layout from PartyListColumns. Every other list
// gets a single grid column, the first column LookupSource names for it, or an empty name if it
// names none.
ui::RowsModel* listModel(QObject* parent, const char* name, LookupList list)
{
    auto* m = new ui::RowsModel(parent);
    m->setObjectName(QString::fromLatin1(name));
    if (list == LookupList::Origins || list == LookupList::Consignees || list == LookupList::Carriers)
        m->setColumns(ui::PartyListColumns(list));
    else
        m->setColumns({ui::GridColumn{LookupSource::columns(list).value(0), {}, {}, {}, 0}});
    return m;
}

// A right-aligned caption whose buddy is the field it names.
QLabel* caption(QWidget* parent, const QString& text, QWidget* field)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(field);
    return l;
}

} // namespace

TFormCarInfoPD::TFormCarInfoPD(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : MasterScreen(CarInfoPDDescription(), main, second, rec, QStringLiteral("DBGCarInfoPD"), parent), main_(main)
{
    setObjectName(QStringLiteral("TFormCarInfoPD"));
    LookCarType = listModel(this, "LookCarType", LookupList::CarrierTypes);
    LookCarDesc = listModel(this, "LookCarDesc", LookupList::CarrierDescriptions);
    LookCarLTLNMFC = listModel(this, "LookCarLTLNMFC", LookupList::CarrierNMFC);
    LookCarLTLClass = listModel(this, "LookCarLTLClass", LookupList::CarrierClasses);
    ConsLU = listModel(this, "ConsLU", LookupList::Consignees);
    CarriersLU = listModel(this, "CarriersLU", LookupList::Carriers);
    OriginsLU = listModel(this, "OriginsLU", LookupList::Origins);

    // ---- General ----
    QWidget* general = addPage(QStringLiteral("General"), QStringLiteral("PgGeneral"));
    auto* outer = new QVBoxLayout(general);
    {
        auto* h = new QHBoxLayout;
        QLineEdit* number = textField(general, QStringLiteral("CFPDNo"), 22);
        h->addWidget(caption(general, QStringLiteral("Number"), number));
        h->addWidget(number);
        h->addStretch(1);
        outer->addLayout(h);
    }
    // Integer fields are bound with fields().int32 and named "EF" plus the column, so CFPDWeight
    // becomes EFCFPDWeight. Each is fixed at charWidth(chars).
    auto numberField = [this](QWidget* parent, const QString& column, int chars) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("EF") + column);
        fields().int32(e, column);
        e->setFixedWidth(charWidth(chars));
        return e;
    };
    {
        auto* h = new QHBoxLayout;
        // Each pair yields its names by substitution. "Hand" gives box GBHand, quantity
        // CFPDHandQty and type CFPDHandType through combo LUCFPDHandType, and "Pkg" gives the same
        // with Pkg. Both type drop-downs share the LookCarType list.
        const std::pair<const char*, const char*> units[] = {{"Handling Unit", "Hand"}, {"Package", "Pkg"}};
        for (const auto& [title, part] : units) {
            auto* box = new QGroupBox(QString::fromLatin1(title), general);
            box->setObjectName(QStringLiteral("GB%1").arg(QLatin1String(part)));
            auto* g = new QHBoxLayout(box);
            QLineEdit* qty = numberField(box, QStringLiteral("CFPD%1Qty").arg(QLatin1String(part)), 8);
            // The Latin-1 bytes are kept in a named QByteArray so the const char* passed to
            // lookupText points at live data.
            const QByteArray typeName = QStringLiteral("LUCFPD%1Type").arg(QLatin1String(part)).toLatin1();
            QComboBox* type = lookupText(box, typeName.constData(), LookCarType, QStringLiteral("CFPD%1Type").arg(QLatin1String(part)));
            g->addWidget(caption(box, QStringLiteral("Quantity"), qty));
            g->addWidget(qty);
            g->addWidget(caption(box, QStringLiteral("Type"), type));
            g->addWidget(type);
            g->addStretch(1);
            h->addWidget(box);
        }
        h->addStretch(1);
        outer->addLayout(h);
    }
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    outer->addLayout(g);
    int row = 0;
    {
        QLineEdit* weight = numberField(general, QStringLiteral("CFPDWeight"), 12);
        g->addWidget(caption(general, QStringLiteral("Weight (per unit)"), weight), row, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(weight);
        h->addStretch(1);
        g->addLayout(h, row++, 1);
    }
    {
        QComboBox* desc = lookupText(general, "LUCFPDDesc", LookCarDesc, QStringLiteral("CFPDDesc"));
        g->addWidget(caption(general, QStringLiteral("Commodity Description"), desc), row, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(desc);
        h->addStretch(1);
        g->addLayout(h, row++, 1);
        // Lines 2 to 6 take as many characters as the description and are as wide as its box.
        const int descWidth = desc->sizeHint().width();
        desc->setFixedWidth(descWidth);
        for (int n = 2; n <= 6; ++n) {
            // Columns CFPDDesc2 to CFPDDesc6 are each asked for 42 characters, but setFixedWidth
            // then overrides that width with the description box's width.
            QLineEdit* more = textField(general, QStringLiteral("CFPDDesc%1").arg(n), 42);
            more->setFixedWidth(descWidth);
            more->setAccessibleName(QStringLiteral("Commodity Description line %1").arg(n));
            auto* mh = new QHBoxLayout;
            mh->addWidget(more);
            mh->addStretch(1);
            g->addLayout(mh, row++, 1);
        }
    }
    // Column 1 takes the spare width, while the stretch inside each row keeps the fields at their
    // fixed width on the left.
    g->setColumnStretch(1, 1);
    {
        auto* h = new QHBoxLayout;
        auto* ltl = new QGroupBox(QStringLiteral("LTL ONLY"), general);
        ltl->setObjectName(QStringLiteral("GBLTL"));
        auto* lh = new QHBoxLayout(ltl);
        QComboBox* nmfc = lookupText(ltl, "LUCFPDLTLNMFC", LookCarLTLNMFC, QStringLiteral("CFPDLTLNMFC"));
        QComboBox* cls = lookupText(ltl, "LUCFPDLTLClass", LookCarLTLClass, QStringLiteral("CFPDLTLClass"));
        lh->addWidget(caption(ltl, QStringLiteral("NMFC #"), nmfc));
        lh->addWidget(nmfc);
        lh->addWidget(caption(ltl, QStringLiteral("Class"), cls));
        lh->addWidget(cls);
        lh->addStretch(1);
        h->addWidget(ltl);
        auto* hazmat = new QCheckBox(QStringLiteral("Hazardous Materials?"), general);
        hazmat->setObjectName(QStringLiteral("CkCFPDHazmat"));
        fields().flag(hazmat, QStringLiteral("CFPDHazmat"));
        h->addWidget(hazmat);
        h->addStretch(1);
        outer->addLayout(h);
    }
    outer->addStretch(1);

    // ---- Inventory ----
    QWidget* inventory = addPage(QStringLiteral("Inventory"), QStringLiteral("PgInventory"));
    auto* iv = new QVBoxLayout(inventory);
    auto* box = new QGroupBox(QStringLiteral("Defaults for Creating BOLs from Inventory"), inventory);
    box->setObjectName(QStringLiteral("GBInvDefaults"));
    iv->addWidget(box);
    auto* ig = new QGridLayout(box);
    ig->setHorizontalSpacing(8);
    ig->setVerticalSpacing(6);
    // One row per party: combo name, remove-button name, hint, caption, dialog caption, the prefix
    // for the list's No and Name columns, the bound column and the list model.
    const struct {
        const char* name;
        const char* remove;
        const char* hint;
        const char* title;
        const char* dialog;
        const char* prefix;
        const char* column;
        ui::RowsModel* list;
    } parties[] = {
        {"LUInvCoNo", "BtnInvCoNoDel", "Removes consignee", "Consignee", "Lookup Consignee", "Co", "CFPDInvDefCoNo", ConsLU},
        {"LULaCaNo", "BtnInvCaNoDel", "Removes carrier", "Carrier", "Lookup Carrier", "Ca", "CFPDInvDefCaNo", CarriersLU},
        {"LULaOrNo", "BtnInvOrNoDel", "Removes origin", "Origin", "Lookup Origin", "Or", "CFPDInvDefOrNo", OriginsLU},
    };
    int irow = 0;
    for (const auto& p : parties) {
        ui::LookupCombo* combo = partyField(box, p.name, p.remove, QString::fromLatin1(p.hint), p.list, QString::fromLatin1(p.prefix),
                                            QString::fromLatin1(p.dialog), QString::fromLatin1(p.column));
        // partyField gives the remove button the same parent as the combo, so the button is found
        // here by its object name and placed in column 2.
        auto* remove = box->findChild<QToolButton*>(QString::fromLatin1(p.remove));
        ig->addWidget(caption(box, QString::fromLatin1(p.title), combo->comboBox()), irow, 0);
        ig->addWidget(combo, irow, 1);
        ig->addWidget(remove, irow++, 2);
    }
    {
        QLineEdit* perPkg = numberField(box, QStringLiteral("CFPDInvQtyPerPkg"), 10);
        ig->addWidget(caption(box, QStringLiteral("Inventory Quantity Per \"Package\""), perPkg), irow, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(perPkg);
        h->addStretch(1);
        ig->addLayout(h, irow++, 1);
    }
    // Column 3 is empty and takes all the spare width, keeping the three used columns at their
    // natural size.
    ig->setColumnStretch(3, 1);
    iv->addStretch(1);

    // The lists are read only on rowLoaded, so until the first row loads the models hold no rows.
    connect(&controller(), &modules::ListEditController::rowLoaded, this, &TFormCarInfoPD::refreshLists);
}

QComboBox* TFormCarInfoPD::lookupText(QWidget* parent, const char* name, ui::RowsModel* list, const QString& column)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // Editable with NoInsert and no completer: any text may be typed, typed text is never added to
    // the shared list, and the list only offers choices.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setModel(list);
    c->setMaxVisibleItems(10);
    QLineEdit* edit = c->lineEdit();
    edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    fields().text(edit, column);
    // The minimum contents length is the line edit's maxLength as it stands after binding, but
    // never less than 6 characters.
    c->setMinimumContentsLength(std::max(edit->maxLength(), 6));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A value chosen from the list is a user's edit as typing is.
    connect(c, &QComboBox::activated, this, [this, edit] { fields().store(edit); });
    return c;
}

ui::LookupCombo* TFormCarInfoPD::partyField(QWidget* parent, const char* name, const char* removeName, const QString& removeHint,
                                            ui::RowsModel* list, const QString& prefix, const QString& caption, const QString& column)
{
    auto* lu = new ui::LookupCombo(parent);
    lu->setObjectName(QString::fromLatin1(name));
    // The list's key and display columns are the prefix plus No and Name, so "Co" gives CoNo and
    // CoName.
    lu->setList(list, prefix + QStringLiteral("No"), prefix + QStringLiteral("Name"));
    lu->setDialogCaption(caption);
    lu->comboBox()->setMinimumContentsLength(30);
    auto* remove = new QToolButton(parent);
    remove->setObjectName(QString::fromLatin1(removeName));
    remove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    remove->setAutoRaise(true);
    ui::setHint(remove, removeHint);
    remove->setAccessibleName(removeHint);
    // The remove button is not connected here; it is handed to the binder together with the combo
    // and the column.
    fields().lookupDialog(lu, remove, column);
    return lu;
}

void TFormCarInfoPD::refreshLists()
{
    LookupSource source(main_);
    const std::pair<ui::RowsModel*, LookupList> lists[] = {
        {LookCarType, LookupList::CarrierTypes},     {LookCarDesc, LookupList::CarrierDescriptions},
        {LookCarLTLNMFC, LookupList::CarrierNMFC},   {LookCarLTLClass, LookupList::CarrierClasses},
        {ConsLU, LookupList::Consignees},            {CarriersLU, LookupList::Carriers},
        {OriginsLU, LookupList::Origins},
    };
    // A list whose read fails keeps its previous rows, and the other lists are still refreshed.
    for (const auto& [model, list] : lists)
        if (const auto rows = source.read(list))
            model->setRows(*rows);
    // Reading a list again may have changed what a drop-down shows: the row's values again.
    fields().load();
}

} // namespace hv::maint
