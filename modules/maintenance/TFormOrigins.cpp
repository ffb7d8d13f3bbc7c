#include "TFormOrigins.h"
#include "MasterTables.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace hv::maint {

TFormOrigins::TFormOrigins(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : MasterScreen(OriginsDescription(), main, second, rec, QStringLiteral("DBGOrigins"), parent)
{
    setObjectName(QStringLiteral("TFormOrigins"));
    buildGeneralPage({QStringLiteral("Or"), false, true, QStringLiteral("BtnOriginsEMail"), QStringLiteral("BtnOriginsWeb"),
                      QStringLiteral("BtnOrNotes")});
    QWidget* other = addPage(QStringLiteral("Other"), QStringLiteral("PgOther"));
    auto* v = new QVBoxLayout(other);
    v->addWidget(new QLabel(QStringLiteral("Hazardous Materials Statement"), other));
    v->addWidget(memoField(other, QStringLiteral("MmoOrHazmatStmt"), QStringLiteral("OrHazmatStmt")), 1);
}

} // namespace hv::maint
