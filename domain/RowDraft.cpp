/*
 * Carries out the edit buffer declared with RowDraft. open fills columns_ and stored_ from one
 * SELECT and copies stored_ into current_. Edits change only current_, and value, setValue and the
 * change tests find a column through indexOf. save compares the checked database values with
 * stored_, writes the changed columns inside a Transaction, and then moves stored_ forward.
 * whereClause and keyValues_ tie each statement to the same row, and a one-row draft has no key at
 * all.
 */
#include "RowDraft.h"

#include "db/Rows.h"

namespace hv {

// Uses the description's own key, so a table described without a key throws logic_error here.
RowDraft::RowDraft(const db::TableDef& table) : RowDraft(table, table.key) {}

// keyColumns_ stays empty, which gives whereClause nothing and makes this a one-row draft.
RowDraft::RowDraft(const db::TableDef& table, OneRowTag) : def_(table)
{
    checkNames();
}

void RowDraft::checkNames() const
{
    // An unsafe table name is reported as an UnknownColumn with an empty column name.
    if (!db::Dialect::isSafeName(def_.name))
        throw db::UnknownColumn(def_.name, QString());
    // A description made at run time may hold names no statement can carry.
    for (const db::ColumnDef& c : def_.columns)
        if (!db::Dialect::isSafeName(c.name))
            throw db::UnknownColumn(def_.name, c.name);
}

RowDraft::RowDraft(const db::TableDef& table, const QStringList& keyColumns) : def_(table)
{
    checkNames();
    if (keyColumns.isEmpty())
        throw std::logic_error("a row draft of the table " + def_.name.toStdString() + " needs its key columns");
    // Keys are kept in the description's spelling, which save relies on when it matches them
    // against the changed columns.
    for (const QString& k : keyColumns)
        keyColumns_ << def_.requireColumn(k).name;
}

// For the keys A and B this gives " WHERE A = ? AND B = ?", whose placeholders take keyValues_ in
// order.
QString RowDraft::whereClause() const
{
    if (keyColumns_.isEmpty())
        return {};   // the table's one row
    QStringList parts;
    for (const QString& k : keyColumns_)
        parts << k + QStringLiteral(" = ?");
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

bool RowDraft::open(db::Connection& conn, const QVariantList& keyValues)
{
    // Closing first means a failed open leaves no row open, while keyValues_ still holds the
    // values that were asked for.
    close();
    keyValues_ = keyValues;
    const auto rows = conn.query(QStringLiteral("SELECT * FROM ") + db::Dialect::tableRef(def_.name) + whereClause(), keyValues);
    if (!rows) {
        error_ = conn.lastError();
        return false;
    }
    if (rows->empty()) {
        // A cleared error tells the caller that the row is missing rather than unreadable.
        error_.clear();
        return false;
    }
    // Without a key only a table of exactly one row can be edited: any other row would be
    // changed by the save too.
    if (keyColumns_.isEmpty() && rows->size() != 1) {
        error_ = QStringLiteral("The table %1 holds %2 rows; it must hold one.").arg(def_.name).arg(rows->size());
        return false;
    }
    columns_ = rows->columns();
    // With a key that matches several rows, only the first row is taken.
    stored_ = rows->raw(0);
    current_ = stored_;
    open_ = true;
    return true;
}

void RowDraft::close()
{
    open_ = false;
    columns_.clear();
    stored_.clear();
    current_.clear();
}

int RowDraft::indexOf(const QString& column) const
{
    // An undescribed name throws; a described one that is missing from the open row, or any name
    // while no row is open, gives -1.
    const QString& name = def_.requireColumn(column).name;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool RowDraft::hasColumn(const QString& column) const
{
    return indexOf(column) >= 0;
}

QVariant RowDraft::value(const QString& column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : current_[i];
}

QVariant RowDraft::storedValue(const QString& column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : stored_[i];
}

bool RowDraft::same(const QVariant& a, const QVariant& b)
{
    return sameValue(a, b);
}

bool RowDraft::setValue(const QString& column, const QVariant& value)
{
    const int i = indexOf(column);
    if (i < 0)
        return false;
    current_[i] = value;
    return true;
}

// With no row open the lists are empty, so the answer is false.
bool RowDraft::isChanged() const
{
    for (int i = 0; i < current_.size(); ++i)
        if (!same(current_[i], stored_[i]))
            return true;
    return false;
}

bool RowDraft::isChanged(const QString& column) const
{
    const int i = indexOf(column);
    return i >= 0 && !same(current_[i], stored_[i]);
}

// The names are given in the database's spelling, not the description's.
QStringList RowDraft::changedColumns() const
{
    QStringList l;
    for (int i = 0; i < current_.size(); ++i)
        if (!same(current_[i], stored_[i]))
            l << columns_[i];
    return l;
}

void RowDraft::revert()
{
    current_ = stored_;
}

RowDraft::SaveResult RowDraft::save(db::Connection& conn)
{
    return save(conn, {});
}

RowDraft::SaveResult RowDraft::save(db::Connection& conn, const std::function<bool(db::Connection&)>& alsoRun)
{
    error_.clear();
    if (!open_)
        return SaveResult::Failed;
    // In the description's spelling: only described columns are ever changed.
    QStringList changed;
    for (const QString& c : changedColumns())
        changed << def_.requireColumn(c).name;
    if (changed.isEmpty())
        return SaveResult::NothingToSave;
    // Every return before commit leaves the transaction uncommitted, so its statements are undone.
    db::Transaction t(conn);
    if (!t.ok()) {
        error_ = conn.lastError();
        return SaveResult::Failed;
    }
    const QString where = whereClause();
    // The row is locked while it is checked, so that no other workstation can change or rename
    // it between the check and the write (on SQLite the transaction holds the database already).
    const auto now = conn.query(QStringLiteral("SELECT ") + changed.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                    + db::Dialect::tableRef(def_.name) + where + conn.dialect().lockRowsSql(),
                                keyValues_);
    if (!now) {
        error_ = conn.lastError();
        return SaveResult::Failed;
    }
    if (now->empty())
        return SaveResult::RowGone;
    // The SELECT lists the changed columns in order, so result column c belongs to changed[c].
    // Only those columns are compared: a change elsewhere to an unedited column is no conflict.
    for (int c = 0; c < changed.size(); ++c)
        if (!same(now->raw(0)[c], stored_[indexOf(changed[c])]))
            return SaveResult::Conflict;
    if (alsoRun && !alsoRun(conn)) {
        error_ = conn.lastError();
        return SaveResult::Failed;
    }
    QStringList sets;
    QVariantList params;
    // The SET values come first and the key values last, in the same order as the statement's
    // placeholders.
    for (const QString& c : changed) {
        sets << c + QStringLiteral(" = ?");
        params << current_[indexOf(c)];
    }
    params += keyValues_;
    if (!conn.exec(QStringLiteral("UPDATE ") + db::Dialect::tableRef(def_.name) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + where,
                   params)) {
        error_ = conn.lastError();
        return SaveResult::Failed;
    }
    // Exactly the row that was checked; anything else is someone else's change.
    if (conn.rowsAffected() != 1)
        return SaveResult::Conflict;
    if (!t.commit()) {
        error_ = conn.lastError();
        return SaveResult::Failed;
    }
    // The stored values are now the edits; key columns that were edited move the row.
    QVariantList newKey = keyValues_;
    // With key Code stored as "A" and edited to "B", keyValues_ becomes ["B"], so the re-read
    // below finds the row.
    for (int k = 0; k < keyColumns_.size(); ++k) {
        const int i = indexOf(keyColumns_[k]);
        if (i >= 0 && changed.contains(keyColumns_[k]))
            newKey[k] = current_[i];
    }
    keyValues_ = newKey;
    // Re-read the row so that the snapshot holds the values as the database keeps them.
    const QVariantList edits = current_;
    if (const auto rows = conn.query(QStringLiteral("SELECT * FROM ") + db::Dialect::tableRef(def_.name) + where, keyValues_);
        rows && !rows->empty()) {
        stored_ = rows->raw(0);
        current_ = stored_;
    } else {
        // When the re-read fails, the edits become the snapshot just as they were written.
        stored_ = edits;
        current_ = edits;
    }
    return SaveResult::Saved;
}

bool RowDraft::reload(db::Connection& conn, const QStringList& columns)
{
    if (!open_)
        return false;
    const auto rows = conn.query(QStringLiteral("SELECT * FROM ") + db::Dialect::tableRef(def_.name) + whereClause(), keyValues_);
    if (!rows || rows->empty())
        return false;
    for (const QString& c : columns) {
        const int i = indexOf(c);
        const int j = rows->columnIndex(c);
        if (i < 0 || j < 0)
            continue;
        // An edited column keeps the user's value but takes the fresh stored value, so it stays
        // changed against what the database now holds.
        const bool edited = !same(current_[i], stored_[i]);
        stored_[i] = rows->raw(0)[j];
        if (!edited)
            current_[i] = stored_[i];
    }
    return true;
}

} // namespace hv
