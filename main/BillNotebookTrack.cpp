// The "Track" page: the shipment's status and the tracking notes.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace hv::mainprog {

using namespace billpages;

// Builds the Track tab. It holds a status choice bound to LaTrackStatus, with values 0 (Unknown)
// through 7 (Other), and a notes memo bound to LaTrackNotes.
void BillNotebook::buildTrackPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageTrack"));
    addTab(page, QStringLiteral("Track"));
    auto* status = radioField(page, "RGLaTrackStatus", "LaTrackStatus", QStringLiteral("Status"),
                              {{QStringLiteral("Unknown"), 0}, {QStringLiteral("Carrier Notified"), 1}, {QStringLiteral("Loading"), 2},
                               {QStringLiteral("In Transit"), 3}, {QStringLiteral("At Destination"), 4}, {QStringLiteral("Unloading"), 5},
                               {QStringLiteral("Delivered"), 6}, {QStringLiteral("Other"), 7}},
                              1);
    auto* notes = memoField(page, "MmoLaTrackNotes", "LaTrackNotes");
    // The scroll bar stays visible even when the notes fit.
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* notesLabel = new QLabel(QStringLiteral("Notes"), page);
    notesLabel->setBuddy(notes);
    auto* layout = new QGridLayout(page);
    // The status group spans both rows, pinned to the top. Column 1 and row 1 stretch, so only the
    // notes memo grows with the window.
    layout->addWidget(status, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(notesLabel, 0, 1);
    layout->addWidget(notes, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
}

} // namespace hv::mainprog
