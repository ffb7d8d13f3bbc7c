/*
 * Builds four one-column RowsModel lists, each named and sized from a CarrierLookup description,
 * and refills them from the database when reload is called. carrierLookupCombo puts one such list
 * under an editable combo box that never adds typed text to the list. The lists are created once
 * in the constructor and their pointers never change afterwards. Combos made over them therefore
 * keep showing whatever rows the latest reload set.
 */
#include "CarrierLookupLists.h"

#include "CarrierLines.h"
#include "LookupSource.h"
#include "RowsModel.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace hv::ui {

namespace {

// The single column takes the lookup's column name as both its key and its title, and the lookup's
// width in characters.
RowsModel* lookupList(QObject* parent, const char* name, const CarrierLookup& lookup)
{
    auto* m = new RowsModel(parent);
    m->setObjectName(QString::fromLatin1(name));
    GridColumn c;
    c.key = QString::fromLatin1(lookup.column);
    c.title = QString::fromLatin1(lookup.column);
    c.widthChars = lookup.width;
    m->setColumns({c});
    return m;
}

} // namespace

QComboBox* carrierLookupCombo(QWidget* parent, const char* name, RowsModel* list, int width, bool firstMatch)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setModel(list);
    c->setMaxVisibleItems(10);
    c->lineEdit()->setMaxLength(width);
    // With firstMatch, the combo's own completer completes inline and ignores case. Without it,
    // the completer is removed, so typing completes nothing.
    if (firstMatch) {
        c->completer()->setCompletionMode(QCompleter::InlineCompletion);
        c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    } else {
        c->setCompleter(nullptr);
    }
    // Clears the current item and the text, so a new combo starts blank instead of showing the
    // list's first row.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    // The combo is at least six characters wide: a width of 2 still gives room for 6.
    c->setMinimumContentsLength(std::max(width, 6));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

CarrierLookupLists::CarrierLookupLists(QObject* parent)
    : QObject(parent),
      types_(lookupList(this, "LookCarType", CarrierLookup::types())),
      descriptions_(lookupList(this, "LookCarDesc", CarrierLookup::descriptions())),
      nmfc_(lookupList(this, "LookCarLTLNMFC", CarrierLookup::nmfc())),
      classes_(lookupList(this, "LookCarLTLClass", CarrierLookup::classes()))
{
    setObjectName(QStringLiteral("CarrierLookupLists"));
}

void CarrierLookupLists::reload(db::Connection& conn)
{
    LookupSource source(conn);
    const std::pair<RowsModel*, LookupList> lists[] = {
        {types_, LookupList::CarrierTypes},
        {descriptions_, LookupList::CarrierDescriptions},
        {nmfc_, LookupList::CarrierNMFC},
        {classes_, LookupList::CarrierClasses},
    };
    // When a read gives no result, that model keeps the rows it had instead of being emptied.
    for (const auto& [model, list] : lists)
        if (const auto rows = source.read(list))
            model->setRows(*rows);
}

} // namespace hv::ui
