/*
 * The Origins master screen. buildGeneralPage lays out the General page from the given settings
 * and button names. The Other page adds a memo bound to OrHazmatStmt, which takes the page's spare
 * height under its caption.
 */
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
    auto* caption = new QLabel(QStringLiteral("Hazardous Materials Statement"), other);
    v->addWidget(caption);
    QPlainTextEdit* statement = memoField(other, QStringLiteral("MmoOrHazmatStmt"), QStringLiteral("OrHazmatStmt"));
    // The buddy passes the caption's mnemonic focus on to the memo.
    caption->setBuddy(statement);
    v->addWidget(statement, 1);
}

} // namespace hv::maint
