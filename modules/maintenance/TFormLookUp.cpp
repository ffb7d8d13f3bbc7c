#include "TFormLookUp.h"

#include "FieldBinder.h"
#include "Messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace hv::maint {

TFormLookUp::TFormLookUp(const LookUpList& list, db::Connection& main, db::Connection& second, SystemRecord& rec,
                         QWidget* parent)
    : ListEditScreen(LookUpDescription(list), main, second, rec, QStringLiteral("DBGLookUp"), parent)
{
    setObjectName(QStringLiteral("TFormLookUp"));
    QWidget* page = addPage(QStringLiteral("General"), QStringLiteral("PgGeneral"));
    auto* g = new QGridLayout(page);
    EFLookUpField = new QLineEdit(page);
    EFLookUpField->setObjectName(QStringLiteral("EFLookUpField"));
    fields().text(EFLookUpField, controller().description().keyColumn);
    EFLookUpField->setFixedWidth(LookUpFieldWidth(list.length));
    auto* label = new QLabel(QLatin1String(list.label), page);
    label->setObjectName(QStringLiteral("LblLookUpField"));
    label->setBuddy(EFLookUpField);
    g->addWidget(label, 0, 0);
    g->addWidget(EFLookUpField, 0, 1, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    g->setRowStretch(1, 1);
}

void TFormLookUp::FormActivate()
{
    // The entry point's caption gives way to the chosen list's.
    setWindowTitle(controller().description().caption);
    ListEditScreen::FormActivate();
}

} // namespace hv::maint

namespace hv::modules {

template <>
std::unique_ptr<QDialog> makeScreen<maint::TFormLookUp>(db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    const QString key = rec.ScreenKey1.str();
    const auto list = maint::FindLookUpList(key);
    if (!list) {
        showError(maint::UnknownLookUpListMessage(key));
        return nullptr;
    }
    return std::make_unique<maint::TFormLookUp>(*list, main, second, rec);
}

} // namespace hv::modules
