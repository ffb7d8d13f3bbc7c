// The "Customer" page: the customer order lines with their totals.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include "LinePages.h"

#include <QFrame>
#include <QVBoxLayout>

namespace hv::mainprog {

using namespace billpages;

// Hosts an OrderLinesPage inside the frame customerLines_. Zero margins let the lines page fill
// the frame, and stretch 1 gives the frame the whole height of the tab.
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

// The customer weight is recomputed by the order lines page's own refresh.
void BillNotebook::CalcCIWeight()
{
    orderPage_->refresh();
}

} // namespace hv::mainprog
