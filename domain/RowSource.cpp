/*
 * Holds sameValue, the value comparison that both RowDraft and MemoryRow use to tell whether a
 * column is changed. MemoryRow is a row that lives only in memory, with its own columns and stored
 * and current values. Its look-ups ignore case and its change tests work the same way as
 * RowDraft's.
 */
#include "RowSource.h"

#include "db/Money.h"
#include "db/Rows.h"

namespace hv {

bool sameValue(const QVariant& a, const QVariant& b)
{
    // A null is only ever equal to another null.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    // Dates are tested before numbers, so a date compared with a double is compared as a date.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate
        || b.typeId() == QMetaType::QDate)
        return db::variantToDateTime(a) == db::variantToDateTime(b);
    if (a.userType() == qMetaTypeId<Money>() || b.userType() == qMetaTypeId<Money>()
        || a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return db::variantToMoney(a) == db::variantToMoney(b);
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return db::variantToFlag(a) == db::variantToFlag(b);
    // Other mixed types are compared as text, so the int 5 equals the string "5".
    return a.toString() == b.toString();
}

MemoryRow::MemoryRow(QStringList columns, const QVariantList& values) : columns_(std::move(columns))
{
    // Missing values become null and extra values are dropped: three columns with two values leave
    // the third null.
    for (int i = 0; i < columns_.size(); ++i)
        stored_ << (i < values.size() ? values[i] : QVariant());
    current_ = stored_;
}

int MemoryRow::indexOf(const QString& column) const
{
    // The first match that ignores case wins.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryRow::value(const QString& column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : current_[i];
}

QVariant MemoryRow::storedValue(const QString& column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : stored_[i];
}

bool MemoryRow::setValue(const QString& column, const QVariant& value)
{
    const int i = indexOf(column);
    if (i < 0)
        return false;
    current_[i] = value;
    return true;
}

bool MemoryRow::isChanged(const QString& column) const
{
    const int i = indexOf(column);
    return i >= 0 && !sameValue(current_[i], stored_[i]);
}

bool MemoryRow::isChanged() const
{
    for (int i = 0; i < current_.size(); ++i)
        if (!sameValue(current_[i], stored_[i]))
            return true;
    return false;
}

} // namespace hv
