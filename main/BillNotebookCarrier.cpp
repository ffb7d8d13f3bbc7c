// The "Carrier Info." page: the carrier lines with their totals.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include "LinePages.h"

#include <QFrame>
#include <QVBoxLayout>

namespace hv::mainprog {

using namespace billpages;

// Hosts a CarrierLinesPage inside the frame carrierLines_. Zero margins let the lines page fill
// the frame, and stretch 1 gives the frame the whole height of the tab.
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

// The carrier totals are worked out by the lines page's own refresh.
void BillNotebook::CalcCFTotals()
{
    carrierPage_->refresh();
}

} // namespace hv::mainprog
