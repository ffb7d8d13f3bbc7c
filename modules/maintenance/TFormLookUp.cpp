/*
 * A list-and-edit screen for one look-up list, whose description comes from the chosen LookUpList.
 * The General page holds a single edit, bound to the description's key column and sized from the
 * list's length. The grid is moved into its own column of the body's box layout. An event filter
 * on the body refits the grid's height on each resize, so that the grid shows only whole rows.
 * makeScreen builds the screen from the list that the record's ScreenKey1 names, or shows an error
 * and returns null when no list has that key.
 */
#include "TFormLookUp.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "Messages.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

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
    // The edit is bound to the key column, so the one value typed here is also the row's key.
    fields().text(EFLookUpField, controller().description().keyColumn);
    EFLookUpField->setFixedWidth(LookUpFieldWidth(list.length));
    auto* label = new QLabel(QLatin1String(list.label), page);
    label->setObjectName(QStringLiteral("LblLookUpField"));
    label->setBuddy(EFLookUpField);
    g->addWidget(label, 0, 0);
    g->addWidget(EFLookUpField, 0, 1, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    g->setRowStretch(1, 1);

    // The list stands at the top of its column with the space below it left empty, so that its
    // height can always be whole rows (see fitListToWholeRows).
    if (auto* row = qobject_cast<QBoxLayout*>(body()->layout())) {
        // The grid's index in the row is kept, so the new column takes the grid's old slot.
        const int at = row->indexOf(grid());
        row->removeWidget(grid());
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(grid(), 1);   // as high as its whole rows allow; the rest stays empty
        column->addStretch(0);
        row->insertLayout(at, column);
    }
    // The filter lets the list's height follow the body's size; the call below fits it to the
    // first size.
    body()->installEventFilter(this);
    fitListToWholeRows();
}

void TFormLookUp::fitListToWholeRows()
{
    ui::DataGrid* list = grid();
    // Kept at 1 or more, so the division below never divides by zero.
    const int rowHeight = std::max(1, list->verticalHeader()->defaultSectionSize());
    const int chrome = list->horizontalHeader()->sizeHint().height() + 2 * list->frameWidth();
    int available = body()->contentsRect().height();
    if (const QLayout* row = body()->layout())
        available -= row->contentsMargins().top() + row->contentsMargins().bottom();
    // Integer division drops any part row. With 20-pixel rows, a chrome of 30 and 400 pixels
    // available, (400-30)/20 gives 18 rows and a maximum of 390. With only 150 available,
    // (150-30)/20 gives 6, which is raised to kMinListRows.
    const int rows = std::max(kMinListRows, (available - chrome) / rowHeight);
    // The minimum always leaves room for kMinListRows whole rows, however small the body becomes.
    list->setMinimumHeight(chrome + kMinListRows * rowHeight);
    list->setMaximumHeight(chrome + rows * rowHeight);
}

bool TFormLookUp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body() && event->type() == QEvent::Resize)
        fitListToWholeRows();
    // The base class still gets every event, the body's resize included.
    return ListEditScreen::eventFilter(watched, event);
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
    // No list matches the key, so no screen is made and the caller gets null.
    if (!list) {
        showError(maint::UnknownLookUpListMessage(key));
        return nullptr;
    }
    return std::make_unique<maint::TFormLookUp>(*list, main, second, rec);
}

} // namespace hv::modules
