#pragma once
// Walks the captions and fields of a window: every caption label placed just before a field
// (the next cell of its grid row or the cell below it, the next widget of its box) must have that field as its buddy,
// so that its mnemonic reaches the field and the field is named after it; every field must have
// an accessible name. Answers one line per fault, naming the label or field.
#include "LookupCombo.h"
#include "RowsModel.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringList>
#include <algorithm>

namespace hvtest {

namespace captionwalk {

// A control that takes a value from the user (a look-up combo counts as one, not its parts).
inline bool isField(const QWidget* w)
{
    // The parts of a look-up combo, a combo box or a spin box are no fields of their own.
    if (!w || qobject_cast<const hv::ui::LookupCombo*>(w->parentWidget()) || qobject_cast<const QComboBox*>(w->parentWidget())
        || qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
        return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const hv::ui::LookupCombo*>(w);
}

// Shown when its window is: hidden only as a page of a tab or stack that is not the current one.
inline bool shownIn(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
        if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget()))
            return false;
    return true;
}

// The first widget of a layout item (itself, or the first widget of its layout).
inline QWidget* firstWidget(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (item->widget())
        return item->widget();
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = firstWidget(l->itemAt(i)))
                return w;
    return nullptr;
}

// The layout holding `w` (searched from `layout` down) and the item's index there.
inline QLayout* holder(QLayout* layout, const QWidget* w, int* index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            *index = i;
            return layout;
        }
        if (QLayout* found = holder(item->layout(), w, index))
            return found;
    }
    return nullptr;
}

// The widget placed right after the label: the next cell of its grid row, or the next widget
// of its box.
inline QWidget* besideLabel(QLabel* label)
{
    int index = -1;
    QLayout* layout = label->parentWidget() ? holder(label->parentWidget()->layout(), label, &index) : nullptr;
    if (!layout)
        return nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // The next cell of its row, else (a caption over its field) the cell below.
        QWidget* right = firstWidget(grid->itemAtPosition(row, column + columns));
        return isField(right) ? right : firstWidget(grid->itemAtPosition(row + rows, column));
    }
    if (qobject_cast<QBoxLayout*>(layout)) {
        for (int i = index + 1; i < layout->count(); ++i)
            if (QWidget* w = firstWidget(layout->itemAt(i)))
                return w;
    }
    return nullptr;
}

inline QString nameOf(const QWidget* w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

inline QString accessibleName(QWidget* w)
{
    if (auto* lu = qobject_cast<hv::ui::LookupCombo*>(w))
        w = lu->comboBox();   // what takes the focus
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace captionwalk

// The faults of the captions and fields shown in `root` (on every page of its tab widgets).
inline QStringList captionFaults(QWidget* root)
{
    using namespace captionwalk;
    QStringList faults;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Signs between fields ("x", "=") are no captions.
        const QString text = label->text().trimmed();
        if (!shownIn(label, root) || text.size() < 2 || !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        QWidget* field = besideLabel(label);
        if (!isField(field) || !shownIn(field, root))
            continue;
        QWidget* buddy = label->buddy();
        if (buddy != field && !(buddy && field->focusProxy() == buddy))
            faults << QStringLiteral("caption \"%1\" is not tied to %2").arg(label->text(), nameOf(field));
    }
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isField(w) || !shownIn(w, root))
            continue;
        if (accessibleName(w).trimmed().isEmpty())
            faults << QStringLiteral("%1 has no accessible name").arg(nameOf(w));
    }
    return faults;
}

} // namespace hvtest
