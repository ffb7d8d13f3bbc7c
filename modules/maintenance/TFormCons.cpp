/*
 * Builds the consignee maintenance screen on top of MasterScreen, which gets ConsDescription and
 * the grid name "DBGCons". The constructor first adds the shared general page, then an "Other"
 * page. Each radio group, the check box and the two memos on that page are bound through fields()
 * to a column of the consignee row. Radio button ids index the value list passed to radio, so
 * captions and values must be listed in matching order.
 */
#include "TFormCons.h"
#include "MasterTables.h"

#include "FieldBinder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hv::maint {

namespace {

// A radio group: the button ids index `captions`.
QButtonGroup* radioGroup(QGroupBox* box, const QStringList& captions)
{
    // The group is parented to the box, so it is deleted with it; ids start at 0 and follow
    // caption order, which is what lets the caller's value list line up by position.
    auto* group = new QButtonGroup(box);
    auto* h = new QHBoxLayout(box);
    h->setSpacing(12);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        // Button names extend the box's object name, e.g. "RGCoFreightPrepaid2" for "3rd Party",
        // so the box must be named before this is called.
        b->setObjectName(box->objectName() + QString::number(i));
        group->addButton(b, i);
        h->addWidget(b);
    }
    h->addStretch(1);
    return group;
}

} // namespace

TFormCons::TFormCons(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : MasterScreen(ConsDescription(), main, second, rec, QStringLiteral("DBGCons"), parent)
{
    setObjectName(QStringLiteral("TFormCons"));
    buildGeneralPage({QStringLiteral("Co"), true, true, QStringLiteral("BtnConsEMail"), QStringLiteral("BtnConsWeb"),
                      QStringLiteral("BtnCoNotes")});
    QWidget* other = addPage(QStringLiteral("Other"), QStringLiteral("PgOther"));
    auto* v = new QVBoxLayout(other);
    auto* top = new QHBoxLayout;
    v->addLayout(top);

    auto* cod = new QGroupBox(QStringLiteral("COD Fee"), other);
    cod->setObjectName(QStringLiteral("RGCoCODPrepaid"));
    // Prepaid (id 0) writes true and Collect (id 1) writes false.
    fields().radio(radioGroup(cod, {QStringLiteral("Prepaid"), QStringLiteral("Collect")}), u"CoCODPrepaid",
                   {QVariant(true), QVariant(false)}, cod);
    top->addWidget(cod);

    auto* freight = new QGroupBox(QStringLiteral("Freight"), other);
    freight->setObjectName(QStringLiteral("RGCoFreightPrepaid"));
    // The values do not follow id order: Prepaid (id 0) writes 1, Collect (id 1) writes 0 and 3rd
    // Party (id 2) writes 2.
    fields().radio(radioGroup(freight, {QStringLiteral("Prepaid"), QStringLiteral("Collect"), QStringLiteral("3rd Party")}),
                   u"CoFreightPrepaid", {QVariant(1), QVariant(0), QVariant(2)}, freight);
    top->addWidget(freight);
    top->addStretch(1);

    auto* check = new QCheckBox(QStringLiteral("Accept Checks?"), other);
    check->setObjectName(QStringLiteral("CBxCoAcceptCheck"));
    fields().flag(check, u"CoAcceptCheck");
    v->addWidget(check);

    const std::pair<QString, QPlainTextEdit*> memos[] = {
        {QStringLiteral("Special Instructions"), memoField(other, QStringLiteral("MmoCoSpclInst"), QStringLiteral("CoSpclInst"))},
        {QStringLiteral("Hazardous Materials Statement"), memoField(other, QStringLiteral("MmoCoHazmatStmt"), QStringLiteral("CoHazmatStmt"))},
    };
    for (const auto& [text, memo] : memos) {
        auto* caption = new QLabel(text, other);
        caption->setBuddy(memo);
        v->addWidget(caption);
        // Stretch 1 on each memo makes them share the page's spare height equally, while the
        // captions keep their natural height.
        v->addWidget(memo, 1);
    }
}

} // namespace hv::maint
