/*
 * Builds the purge screen: three blue notes, a calendar for the cutoff date and a button that
 * hands the chosen date to RunPurge on the second connection. FormActivate resets the calendar
 * from today's date each time the screen is activated, so a date picked earlier does not carry
 * over. The button's handler shows a busy cursor only while RunPurge reports that it is working.
 */
#include "TFormPurge.h"

#include "InventoryPurge.h"
#include "StatusPanel.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace hv::inventory {

// The main connection and the system record are accepted for the common screen signature but left
// unnamed; only the second connection is kept.
TFormPurge::TFormPurge(db::Connection&, db::Connection& second, SystemRecord&, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Purge Old Inventory Records"), 280, 0, parent, modules::ScreenFrame::CentredWithTools),
      second_(second)
{
    setObjectName(QStringLiteral("TFormPurge"));
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(4);
    // Numbers the notes' object names in order, LblInfo1 to LblInfo3.
    int n = 1;
    for (const char* text : {"This will delete inventory records which have no remaining inventory.",
                             "Furthermore, only those records older than the date set below will be purged.",
                             "(Note: All related BOL usage information would be purged as well.)"}) {
        auto* l = new QLabel(QLatin1String(text), body());
        l->setObjectName(QStringLiteral("LblInfo%1").arg(n++));
        l->setStyleSheet(QStringLiteral("color: blue;"));
        v->addWidget(l);
    }
    v->addSpacing(10);
    CalDate = new QCalendarWidget(body());
    CalDate->setObjectName(QStringLiteral("CalDate"));
    CalDate->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    CalDate->setGridVisible(true);
    auto* above = new QLabel(QStringLiteral("Purge inventory record, with zero remaining inventory, older than this date:"), body());
    above->setBuddy(CalDate);
    v->addWidget(above);
    auto* h = new QHBoxLayout;
    h->addWidget(CalDate);
    h->addStretch(1);
    v->addLayout(h);
    v->addWidget(new QLabel(QStringLiteral("(Calendar defaults to 180 days ago.)"), body()));
    v->addSpacing(10);
    BtnPurge = new QPushButton(QStringLiteral("Perform Purge"), body());
    BtnPurge->setObjectName(QStringLiteral("BtnPurge"));
    ui::setHint(BtnPurge, QStringLiteral("Press this to begin the purge process"));
    auto* b = new QHBoxLayout;
    b->addWidget(BtnPurge);
    b->addStretch(1);
    v->addLayout(b);
    v->addStretch(1);
    connect(BtnPurge, &QPushButton::clicked, this, &TFormPurge::BtnPurgeClick);
}

// The default date comes from DefaultPurgeDate applied to today, and it replaces whatever the
// calendar showed before.
void TFormPurge::FormActivate()
{
    CalDate->setSelectedDate(DefaultPurgeDate(QDate::currentDate()));
}

void TFormPurge::BtnPurgeClick()
{
    // Holds the busy cursor only while RunPurge's callback reports busy: true emplaces it, false
    // resets it. If the purge returns while still marked busy, the optional's destructor removes
    // the cursor when this method ends.
    std::optional<ui::BusyCursor> cursor;
    RunPurge(second_, CalDate->selectedDate(), [&cursor](bool busy) {
        if (busy)
            cursor.emplace();
        else
            cursor.reset();
    });
}

} // namespace hv::inventory
