// The "Print" page: the print style, and the frame where the print commands place their controls.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>

namespace hv::mainprog {

using namespace billpages;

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

} // namespace hv::mainprog
