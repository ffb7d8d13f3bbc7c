#pragma once
// The edit buffer of one stored row. Opening takes a snapshot of the row; edits change only the
// buffer; saving writes just the changed columns in one short transaction that first checks
// that the row still exists and that none of those columns was changed by someone else
// meanwhile. Nothing is held open in the database between opening and saving.
#include "RowSource.h"
#include "db/Connection.h"

#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace hv {

class RowDraft : public RowSource {
public:
    enum class SaveResult { Saved, NothingToSave, RowGone, Conflict, Failed };

    RowDraft() = default;
    // `table` and `keyColumns` are identifiers of the system's own tables, never user text.
    RowDraft(QString table, QStringList keyColumns);

    // Reads the row with these key values. False when it does not exist or cannot be read.
    bool open(db::Connection& conn, const QVariantList& keyValues);
    void close();
    bool isOpen() const { return open_; }
    const QVariantList& keyValues() const { return keyValues_; }

    // Column names as the database gave them; look-ups ignore case.
    QStringList columns() const { return columns_; }
    bool hasColumn(const QString& column) const override { return indexOf(column) >= 0; }
    QVariant value(const QString& column) const override;
    QVariant storedValue(const QString& column) const override;
    // Changes the buffer; false for an unknown column. Setting the stored value again clears
    // the change.
    bool setValue(const QString& column, const QVariant& value) override;
    bool isChanged() const override;
    bool isChanged(const QString& column) const override;
    QStringList changedColumns() const;
    // Forgets every edit.
    void revert();

    // Writes the changed columns (see above). The buffer stays changed unless Saved.
    SaveResult save(db::Connection& conn);
    // The same, with more statements in the same transaction (a key rename's cascade): `alsoRun`
    // runs after the check and before the row is written; when it answers false everything is
    // rolled back and the result is Failed (lastError() holds the connection's error text).
    SaveResult save(db::Connection& conn, const std::function<bool(db::Connection&)>& alsoRun);
    // The database's error text of the last failed save.
    const QString& lastError() const { return error_; }

    // Reads the given columns again from the database, keeping the user's edits of the other
    // columns (for values that another screen changed, such as a renamed key).
    bool reload(db::Connection& conn, const QStringList& columns);
    // After a key column was renamed elsewhere: follow the row to its new key.
    void setKeyValues(const QVariantList& keyValues) { keyValues_ = keyValues; }

private:
    int indexOf(const QString& column) const;
    QString whereClause() const;
    static bool same(const QVariant& a, const QVariant& b);

    QString table_;
    QStringList keyColumns_;
    QVariantList keyValues_;
    QStringList columns_;
    QVariantList stored_;
    QVariantList current_;
    bool open_ = false;
    QString error_;
};

} // namespace hv
