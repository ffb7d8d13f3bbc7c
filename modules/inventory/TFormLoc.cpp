/*
 * Builds the locations maintenance screen on the shared master-screen base: one "General" page
 * holding the number and description boxes, each under a right-aligned caption that is its buddy,
 * so the caption's mnemonic moves focus into the box.
 */
#include "TFormLoc.h"
#include "SuppLocTables.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace hv::inv {

TFormLoc::TFormLoc(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : MasterScreen(LocationsDescription(), main, second, rec, QStringLiteral("DBGLocations"), parent)
{
    setObjectName(QStringLiteral("TFormLoc"));
    // Both text fields are made on this page; the grid below only places them.
    QWidget* page = addPage(QStringLiteral("General"), QStringLiteral("PgGeneral"));
    auto* outer = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    outer->addLayout(g);
    QLineEdit* number = textField(page, QStringLiteral("InvLNo"), 12);
    number->setMaxLength(10);   // the box takes 10 characters of the column's 25
    QLineEdit* description = textField(page, QStringLiteral("InvLDesc"), 60);
    int row = 0;
    // Each pass puts a caption in column 0 and its field in column 1 of the same row, then moves
    // down, so Number lands on row 0 and Description on row 1.
    for (const auto& [caption, field] : {std::pair{QStringLiteral("Number"), number}, {QStringLiteral("Description"), description}}) {
        auto* l = new QLabel(caption, page);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(field);
        g->addWidget(l, row, 0);
        g->addWidget(field, row++, 1, Qt::AlignLeft);
    }
    // Only the field column stretches, so captions keep their width while the left-aligned fields
    // keep their own.
    g->setColumnStretch(1, 1);
    // Pushes the grid to the top of the page instead of spreading its rows over the height.
    outer->addStretch(1);
}

} // namespace hv::inv
