#pragma once
// The edit buffer of one stored row. Opening takes a snapshot of the row; edits change only the
// buffer; saving writes just the changed columns in one short transaction that first locks and
// checks the row (it still exists under its key, and none of those columns was changed by
// someone else meanwhile) and then requires exactly that row to change. Nothing is held open in
// the database between opening and saving.
//
// Inside a caller's transaction (a restored table, a rename with its cascades) the save is an
// inner level of it: it commits nothing of the caller's, and a failed save undoes its own
// statements only. A caller that rolls back after a successful save reopens the draft: its
// snapshot holds the values the rolled-back save wrote.
#include "RowSource.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace hv {

class RowDraft : public RowSource {
public:
    enum class SaveResult { Saved, NothingToSave, RowGone, Conflict, Failed };

    // `table` describes the row's table: one of the system's (schema::requireTable) or a table
    // described at run time. The row is found by the description's key, or by `keyColumns`. The
    // table's name (Dialect::isSafeName) and the key columns are checked here, and every column
    // named later (value, setValue, ...) against the description: an unknown name throws
    // db::UnknownColumn in every build type.
    explicit RowDraft(const db::TableDef& table);
    RowDraft(const db::TableDef& table, const QStringList& keyColumns);
    // A table of one row without a key (Defaults): open() with no key values reads that row,
    // and a save requires exactly one row to change (a table holding more rows is a Conflict).
    struct OneRowTag {};
    static constexpr OneRowTag OneRow{};
    RowDraft(const db::TableDef& table, OneRowTag);
    bool isOneRow() const { return keyColumns_.isEmpty(); }

    const db::TableDef& table() const { return def_; }

    // Reads the row with these key values (none for a one-row draft, which also fails when the
    // table holds other than one row). False when it does not exist or cannot be read.
    bool open(db::Connection& conn, const QVariantList& keyValues);
    void close();
    bool isOpen() const { return open_; }
    const QVariantList& keyValues() const { return keyValues_; }

    // Column names as the database gave them; look-ups ignore case.
    QStringList columns() const { return columns_; }
    // Whether the open row has the column; false for a described column the stored table lacks.
    bool hasColumn(const QString& column) const override;
    // The values of a described column (nothing while no row is open).
    QVariant value(const QString& column) const override;
    QVariant storedValue(const QString& column) const override;
    // Changes the buffer; false while no row is open or when the stored table lacks the
    // (described) column. Setting the stored value again clears the change.
    [[nodiscard]] bool setValue(const QString& column, const QVariant& value) override;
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
    // The position of a described column in the open row, -1 when the row lacks it; an
    // undescribed name throws.
    int indexOf(const QString& column) const;
    QString whereClause() const;
    void checkNames() const;
    static bool same(const QVariant& a, const QVariant& b);

    db::TableDef def_;
    QStringList keyColumns_;
    QVariantList keyValues_;
    QStringList columns_;
    QVariantList stored_;
    QVariantList current_;
    bool open_ = false;
    QString error_;
};

} // namespace hv
