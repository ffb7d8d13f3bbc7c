#pragma once
// What a form's fields edit: one row of named columns, with the values as read and the values
// as edited. hv::RowDraft (a stored row) and hv::MemoryRow (a row held only in memory) are rows
// of this kind; a window may also offer its own (the open bill, a list-and-edit screen's row).
// Column names match without regard to case.
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace hv {

class RowSource {
public:
    virtual ~RowSource() = default;

    virtual bool hasColumn(const QString& column) const = 0;
    // The value as edited; an invalid QVariant for an unknown column.
    virtual QVariant value(const QString& column) const = 0;
    // The value as the row was read, before any edit.
    virtual QVariant storedValue(const QString& column) const = 0;
    // Changes the value; false when the row does not take it (unknown column, no right to edit).
    virtual bool setValue(const QString& column, const QVariant& value) = 0;
    virtual bool isChanged(const QString& column) const = 0;
    virtual bool isChanged() const = 0;
};

// Whether two values of a row mean the same: NULL only equals NULL; values of different kinds
// (a typed edit against what a driver returned) compare by their meaning as date, amount, flag
// or text.
bool sameValue(const QVariant& a, const QVariant& b);

// A row held in memory: the values it was made with are its stored values.
class MemoryRow : public RowSource {
public:
    MemoryRow() = default;
    // `values` in the order of `columns`; missing values are NULL.
    explicit MemoryRow(QStringList columns, const QVariantList& values = {});

    QStringList columns() const { return columns_; }
    bool hasColumn(const QString& column) const override { return indexOf(column) >= 0; }
    QVariant value(const QString& column) const override;
    QVariant storedValue(const QString& column) const override;
    bool setValue(const QString& column, const QVariant& value) override;
    bool isChanged(const QString& column) const override;
    bool isChanged() const override;
    // Forgets the edits.
    void revert() { current_ = stored_; }
    // The edits become the stored values.
    void accept() { stored_ = current_; }

private:
    int indexOf(const QString& column) const;

    QStringList columns_;
    QVariantList stored_;
    QVariantList current_;
};

} // namespace hv
