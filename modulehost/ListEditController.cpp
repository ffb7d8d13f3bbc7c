/*
 * Runs a list-and-record editor for one table described by a ListEditDescription: a sorted list of
 * rows read through the second connection, and a RowDraft holding the current row that is written
 * through the main connection. Table and column names are resolved against the table description
 * before any statement is built, and row values travel as bound parameters. Moving, sorting,
 * adding and closing first settle unsaved edits through a Save question, then reload the list,
 * position it on a key and reload the draft. A key change cascades to referencing tables inside
 * the draft's save, and a delete rechecks references and removes dependent rows inside one
 * transaction.
 */
#include "ListEditController.h"

#include "Messages.h"
#include "QuotesToBlanks.h"
#include "ShowAlreadyExists.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QRegularExpression>
#include <QUrl>

namespace hv::modules {

namespace {

// The question asked by settleEdits and moveTo before unsaved edits are saved or dropped.
const QString kSaveQuestion = QStringLiteral("Save Your Changes?");

// Trailing blanks are ignored and case does not count, so "abc  " matches "ABC"; leading blanks
// still count.
bool sameKey(const QString& a, const QString& b)
{
    return TrimTrailingBlanks(a).compare(TrimTrailingBlanks(b), Qt::CaseInsensitive) == 0;
}

// Q_ASSERT checks only in debug builds; callers pass names already resolved by ResolveColumns.
QString ref(const QString& name)
{
    Q_ASSERT(db::Dialect::isSafeName(name));
    return db::Dialect::tableRef(name);
}

// The described column's own spelling; empty stays empty.
void resolve(QString& column, const db::TableDef& table, bool optional = true)
{
    // An optional empty column stays empty; a required one goes to requireColumn even when empty.
    if (optional && column.isEmpty())
        return;
    // The column takes the description's own spelling; a name that is not safe for statement text
    // throws.
    column = table.requireColumn(column).name;
    if (!db::Dialect::isSafeName(column))
        throw db::UnknownColumn(table.name, column);
}

// The description resolved against the system's tables, unless it was resolved when it was built
// (a table described at run time).
ListEditDescription resolved(ListEditDescription d)
{
    // A set tableDef means ResolveColumns already ran; it is set only as its last step.
    if (!d.tableDef)
        ResolveColumns(d, schema::requireTable);
    return d;
}

} // namespace

// Resolves the own table and its required key column, then the optional name, e-mail, web and
// notes columns, then each reference's table, its required column and optional key column. Any
// throw leaves tableDef null.
void ResolveColumns(ListEditDescription& d, const TableLookup& describe)
{
    // Rewrites the table name to the described spelling and refuses a described name that is not
    // safe.
    const auto table = [&](QString& name) -> const db::TableDef& {
        const db::TableDef& t = describe(name);
        if (!db::Dialect::isSafeName(t.name))
            throw db::UnknownColumn(t.name, QString());
        name = t.name;
        return t;
    };
    const db::TableDef& own = table(d.table);
    resolve(d.keyColumn, own, false);
    resolve(d.nameColumn, own);
    resolve(d.emailColumn, own);
    resolve(d.webColumn, own);
    resolve(d.notesColumn, own);
    for (KeyReference& r : d.references) {
        const db::TableDef& other = table(r.table);
        resolve(r.column, other, false);
        resolve(r.keyColumn, other);
    }
    d.tableDef = &own;
}

// The draft is keyed by the resolved key column, and sorting starts on the key.
ListEditController::ListEditController(ListEditDescription description, db::Connection& main, db::Connection& second,
                                       const SystemRecord& rec, QObject* parent)
    : QObject(parent), d_(resolved(std::move(description))), main_(main), second_(second), rec_(rec),
      sortColumn_(d_.keyColumn), draft_(*d_.tableDef, {d_.keyColumn})
{
    // Every name that goes into a statement comes from the resolved description, never from the
    // user (ResolveColumns).
}

bool ListEditController::canEdit() const
{
    // Without a rightsLetter function the editor is read-only; only 'E' allows changes.
    return d_.rightsLetter && d_.rightsLetter(rec_.Rights) == 'E';
}

// Any row out of range, including -1 for an empty list, yields an empty key.
QString ListEditController::keyAt(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    return rows_[row].text(d_.keyColumn);
}

// A linear scan using sameKey; an empty key never matches, so it returns -1.
int ListEditController::findKey(const QString& key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < rows_.size(); ++i)
        if (sameKey(keyAt(i), key))
            return i;
    return -1;
}

// Trailing blanks of the screen key are dropped before it is looked up.
void ListEditController::open(const QString& screenKey)
{
    sortColumn_ = d_.keyColumn;
    listPosition_ = TrimTrailingBlanks(screenKey);
    reloadList();
    loadRow();
}

QStringList ListEditController::listColumns() const
{
    // Key first, then the name, e-mail and web columns when set and not already listed; a name
    // column spelled like the key, in any case, is listed once.
    QStringList columns{d_.keyColumn};
    for (const QString& c : {d_.nameColumn, d_.emailColumn, d_.webColumn})
        if (!c.isEmpty() && !columns.contains(c, Qt::CaseInsensitive))
            columns << c;
    return columns;
}

void ListEditController::reloadList()
{
    const db::Dialect& dialect = second_.dialect();
    // The list condition is appended as given by the description, with its own parameters in
    // listParams.
    QString sql = QStringLiteral("SELECT ") + listColumns().join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + ref(d_.table);
    if (!d_.listCondition.isEmpty())
        sql += QStringLiteral(" WHERE ") + d_.listCondition;
    sql += QStringLiteral(" ORDER BY ") + dialect.orderTerm(sortColumn_);
    // When sorting by another column the key breaks ties, so rows with equal values keep a fixed
    // order.
    if (sortColumn_.compare(d_.keyColumn, Qt::CaseInsensitive) != 0)
        sql += QStringLiteral(", ") + d_.keyColumn;
    if (auto rows = second_.query(sql, d_.listParams)) {
        rows_ = std::move(*rows);
    } else {
        rows_ = db::Rows();
        showError(QStringLiteral("The list of %1 could not be read.\n%2").arg(d_.caption, second_.lastError()));
    }
    // Stays on the remembered key if it is still listed, else the first row, else -1 with an empty
    // key. With rows A, C and a remembered B, row 0 (A) becomes current.
    currentRow_ = findKey(listPosition_);
    if (currentRow_ < 0 && !rows_.empty())
        currentRow_ = 0;
    listPosition_ = keyAt(currentRow_);
    currentKey_ = listPosition_;
    emit listChanged();
}

void ListEditController::loadRow()
{
    draft_.close();
    // With no key and no row the draft stays closed, so setValue and saveRow do nothing.
    if (!currentKey_.isEmpty() || currentRow_ >= 0)
        draft_.open(main_, {currentKey_});
    // Reports clean unconditionally, even when it was clean before, so the window resets its
    // state.
    lastDirty_ = false;
    emit rowLoaded();
    emit dirtyChanged(false);
}

void ListEditController::setDirtyState()
{
    const bool dirty = isDirty();
    // Emits only on a change, so repeated edits of an already dirty row send no further signal.
    if (dirty != lastDirty_) {
        lastDirty_ = dirty;
        emit dirtyChanged(dirty);
    }
}

bool ListEditController::setValue(const QString& column, const QVariant& value)
{
    // The dirty state is refreshed even when the draft refuses the value.
    if (!canEdit() || !draft_.isOpen())
        return false;
    const bool ok = draft_.setValue(column, value);
    setDirtyState();
    return ok;
}

void ListEditController::dropChanges()
{
    draft_.revert();
    setDirtyState();
}

bool ListEditController::settleEdits(bool withCancel)
{
    if (!isDirty())
        return true;
    // Yes saves outside a row change, so the list repositions on the saved key; No reverts;
    // Cancel, or anything else, returns false and the caller stops.
    switch (askWarning(kSaveQuestion, withCancel ? MsgButtons::YesNoCancel : MsgButtons::YesNo)) {
    case MsgAnswer::Yes: {
        const SaveResult r = saveRow(false);
        // Refused and Failed keep the unsaved row in front of the user.
        return r == SaveResult::Saved || r == SaveResult::NothingToSave;
    }
    case MsgAnswer::No:
        dropChanges();
        return true;
    default:
        return false;
    }
}

bool ListEditController::sortBy(const QString& column)
{
    if (!d_.titleClickSorts)
        return false;
    // Only a column of the list's own result can order it.
    const int index = rows_.columnIndex(column);
    // Only a column of the list's result, or the key, can order it, since the list is read with
    // those columns.
    if (index < 0 && column.compare(d_.keyColumn, Qt::CaseInsensitive) != 0)
        return false;
    // The name goes into ORDER BY as text, so it must be safe and a column of the described table.
    if (!db::Dialect::isSafeName(column) || !d_.tableDef->column(column))
        return false;
    if (!settleEdits(true))
        return false;
    sortColumn_ = column;
    // The list is reloaded in the new order but stays on the row being edited.
    listPosition_ = currentKey_;
    reloadList();
    loadRow();
    return true;
}

bool ListEditController::moveTo(int row)
{
    if (row < 0 || row >= rows_.size())
        return false;
    const QString chosen = keyAt(row);
    // Choosing the row already open does nothing and keeps its unsaved edits.
    if (row == currentRow_ && sameKey(chosen, currentKey_) && draft_.isOpen())
        return true;
    if (isDirty()) {
        if (askWarning(kSaveQuestion, MsgButtons::YesNo) == MsgAnswer::Yes) {
            // A save from a row change: the list stays on the chosen row.
            listPosition_ = chosen;
            // saveRow(true) leaves the list position alone, so the chosen key set above is where
            // its reload lands.
            const SaveResult r = saveRow(true);
            // A failed save tries to put the list back on the edited row instead of moving on.
            if (r != SaveResult::Saved && r != SaveResult::NothingToSave) {
                listPosition_ = currentKey_;
                currentRow_ = findKey(currentKey_);
                emit listChanged();   // back onto the edited row
                return false;
            }
        } else {
            dropChanges();
        }
    }
    listPosition_ = chosen;
    currentRow_ = findKey(chosen);
    // A save can rename or remove rows; a chosen row that is gone falls back to the first row.
    if (currentRow_ < 0) {
        // The chosen row went away with the save's reload.
        currentRow_ = rows_.empty() ? -1 : 0;
        listPosition_ = keyAt(currentRow_);
        emit listChanged();
    }
    currentKey_ = listPosition_;
    loadRow();
    return true;
}

bool ListEditController::keyTaken(const QString& key)
{
    // Looks for rows already holding the key through the second connection.
    const auto rows = second_.query(QStringLiteral("SELECT ") + d_.keyColumn + QStringLiteral(" FROM ") + ref(d_.table)
                                        + QStringLiteral(" WHERE ") + d_.keyColumn + QStringLiteral(" = ?"),
                                    {key});
    if (!rows)
        return false;   // the save itself will meet the key
    // The row being edited does not count: renaming "abc" to "ABC" is not refused when the
    // database returns the same row.
    for (const db::Row r : *rows)
        if (!sameKey(r.text(d_.keyColumn), currentKey_))
            return true;
    return false;
}

// Runs beforeSave, trims the key, validates a renamed key, then saves the draft with the rename
// cascade and reloads. Only Saved, NothingToSave, Refused and Failed are returned.
ListEditController::SaveResult ListEditController::saveRow(bool fromRowChange)
{
    if (!canEdit() || !draft_.isOpen())
        return SaveResult::NothingToSave;
    // beforeSave runs before the isChanged check, so values it sets count as changes.
    if (d_.beforeSave && !runBeforeSave())
        return SaveResult::Refused;
    if (!draft_.isChanged())
        return SaveResult::NothingToSave;
    // Keys are stored without trailing blanks.
    const QString typed = draft_.value(d_.keyColumn).toString();
    const QString newKey = TrimTrailingBlanks(typed);
    // "AB  " is written back as "AB"; a null key is written as an empty string and then refused
    // below as blank.
    if ((newKey != typed || draft_.value(d_.keyColumn).isNull()) && !draft_.setValue(d_.keyColumn, newKey)) {
        showError(QStringLiteral("Your changes could not be saved.\n%1").arg(draft_.lastError()));
        return SaveResult::Failed;
    }
    const QString oldKey = currentKey_;
    // An exact comparison: a change of case alone is a rename and runs the cascade.
    const bool rename = newKey != oldKey;
    if (rename) {
        QString refusal;
        // Checked in this order: blank, a key that QuotesToBlanks would alter, then the
        // description's own rule; the first refusal wins.
        if (newKey.trimmed().isEmpty())
            refusal = d_.blankMessage;
        else if (QuotesToBlanks(newKey) != newKey)
            refusal = d_.quotesMessage;
        else if (d_.keyRule)
            refusal = d_.keyRule(newKey);
        if (!refusal.isEmpty()) {
            showError(refusal);
            emit keyRefused();
            return SaveResult::Refused;
        }
        if (keyTaken(newKey)) {
            ShowAlreadyExists(newKey);
            emit keyRefused();
            return SaveResult::Refused;
        }
    }
    // The rename's cascade runs in the save's own transaction: all of it or nothing.
    std::function<bool(db::Connection&)> cascade;
    Result service;
    if (rename) {
        // service is captured by reference so its message is available after the save returns.
        cascade = [this, oldKey, newKey, &service](db::Connection& c) {
            for (const KeyReference& r : d_.references) {
                if (!r.renames)
                    continue;
                if (!c.exec(QStringLiteral("UPDATE ") + ref(r.table) + QStringLiteral(" SET ") + r.column
                                + QStringLiteral(" = ? WHERE ") + r.column + QStringLiteral(" = ?"),
                            {newKey, oldKey}))
                    return false;
            }
            if (d_.renameThrough) {
                // The service renames the row itself: its other changes are written under the new key.
                service = d_.renameThrough(c, oldKey, newKey);
                if (!service)
                    return false;
                // The draft is told the new key so its remaining changes are written to the
                // renamed row.
                draft_.setKeyValues({newKey});
            }
            return true;
        };
    }
    const RowDraft::SaveResult result = draft_.save(main_, cascade);
    if (result != RowDraft::SaveResult::Saved && result != RowDraft::SaveResult::NothingToSave)
        draft_.setKeyValues({oldKey});   // the save was undone: the row is still under its old key
    switch (result) {
    case RowDraft::SaveResult::Saved:
    case RowDraft::SaveResult::NothingToSave:
        // The draft's NothingToSave still adopts the trimmed key as current.
        currentKey_ = newKey;
        if (d_.afterSave && result == RowDraft::SaveResult::Saved) {
            const Result after = d_.afterSave(draft_, main_);
            if (!after && !after.message.isEmpty())
                showError(after.message);
        }
        // On a row change moveTo owns the position and the draft, so only the dirty state is
        // refreshed here.
        if (!fromRowChange)
            listPosition_ = newKey;
        reloadList();
        if (!fromRowChange)
            loadRow();
        else
            setDirtyState();
        return SaveResult::Saved;
    // RowGone and Conflict reload on the old key, dropping the user's edits and showing the row as
    // stored.
    case RowDraft::SaveResult::RowGone:
        showError(QStringLiteral("\"%1\" was deleted by another user. Your changes were not saved.").arg(oldKey));
        listPosition_ = oldKey;
        reloadList();
        loadRow();
        return SaveResult::Failed;
    case RowDraft::SaveResult::Conflict:
        showError(QStringLiteral("\"%1\" was changed by another user. Your changes were not saved; the record is shown "
                                 "as it is now.")
                      .arg(oldKey));
        listPosition_ = oldKey;
        reloadList();
        loadRow();
        return SaveResult::Failed;
    case RowDraft::SaveResult::Failed:
        break;
    }
    // A failed service with a message shows that message; otherwise the generic text carries the
    // draft's error, or the service's detail when the service result is false.
    if (!service && !service.message.isEmpty())
        showError(service.message);
    else
        showError(QStringLiteral("Your changes could not be saved.\n%1").arg(service ? draft_.lastError() : service.detail));
    return SaveResult::Failed;
}

bool ListEditController::runBeforeSave()
{
    // Snapshots every draft value so a refusing beforeSave leaves the draft as it was.
    const QStringList columns = draft_.columns();
    QVariantList before;
    for (const QString& c : columns)
        before << draft_.value(c);
    const Result r = d_.beforeSave(draft_);
    if (!r) {
        // The draft's own columns and values, put back as they were: nothing to refuse.
        for (int i = 0; i < columns.size(); ++i)
            (void)draft_.setValue(columns[i], before[i]);
        showError(r.message.isEmpty() ? QStringLiteral("Your changes could not be saved.\n%1").arg(r.detail) : r.message);
    }
    setDirtyState();
    return r.ok;
}

// Tries newKeyFirst (or newKeyBase when that is empty), then "base 1", "base 2" and so on. With
// base "New", "New" and "New 1" taken, "New 2" is returned. A failed query returns the candidate
// tried.
QString ListEditController::FirstFreeKey(db::Connection& conn, const ListEditDescription& d)
{
    const QString sql = QStringLiteral("SELECT ") + d.keyColumn + QStringLiteral(" FROM ") + ref(d.table)
        + QStringLiteral(" WHERE ") + d.keyColumn + QStringLiteral(" = ?");
    const QString first = d.newKeyFirst.isEmpty() ? d.newKeyBase : d.newKeyFirst;
    for (int n = 0;; ++n) {
        const QString key = n == 0 ? first : d.newKeyBase + u' ' + QString::number(n);
        const auto rows = conn.query(sql, {key});
        if (!rows || rows->empty())
            return key;
    }
}

bool ListEditController::add()
{
    if (!canEdit())
        return false;
    if (!settleEdits(true))
        return false;
    QList<QPair<QString, QVariant>> values;
    // Extra column values are computed through the second connection before the transaction
    // starts.
    if (d_.newRowValues)
        values = d_.newRowValues(second_);
    QString key;
    bool ok = false;
    QString error;
    QString refusal;
    {
        db::Transaction t(main_);
        if (t.ok()) {
            // Searched inside the transaction so the insert follows the check on the same
            // connection.
            key = FirstFreeKey(main_, d_);
            // The key rule holds for a new key too (a look-up list's width).
            if (d_.keyRule)
                refusal = d_.keyRule(key);
        }
        if (t.ok() && refusal.isEmpty()) {
            QStringList columns{d_.keyColumn};
            QVariantList params{key};
            // The name column, when described, starts with the description's newName.
            if (!d_.nameColumn.isEmpty()) {
                columns << d_.nameColumn;
                params << d_.newName;
            }
            for (const auto& [column, value] : values) {
                columns << column;
                params << value;
            }
            // Every column is checked against the table's description (an unknown one throws).
            ok = main_.exec(db::Dialect::insertSql(*d_.tableDef, columns), params)
                && t.commit();
        }
        // The error is read before the transaction leaves its block.
        if (!ok)
            error = main_.lastError();
    }
    // A refused key returns without reloading, so the list and draft stay as they were.
    if (!refusal.isEmpty()) {
        showError(refusal);
        return false;
    }
    if (!ok) {
        showError(QStringLiteral("A new record could not be added.\n%1").arg(error));
        // After a failure the list returns to the previous key.
        listPosition_ = currentKey_;
        reloadList();
        loadRow();
        return false;
    }
    listPosition_ = key;
    reloadList();
    loadRow();
    return true;
}

// Only Refuse references are checked, in description order; the first referencing row found
// supplies the message. A refusal with "%" gets the key and the first referencing value, e.g. "%1
// is used by %2".
std::optional<QString> ListEditController::deleteRefusal(db::Connection& conn, const QString& key)
{
    for (const KeyReference& r : d_.references) {
        if (r.onDelete != KeyReference::OnDelete::Refuse)
            continue;
        const QString shown = r.keyColumn.isEmpty() ? r.column : r.keyColumn;
        QString sql = QStringLiteral("SELECT ") + shown + QStringLiteral(" FROM ") + ref(r.table) + QStringLiteral(" WHERE ")
            + r.column + QStringLiteral(" = ?");
        if (!r.keyColumn.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + r.keyColumn;
        const auto rows = conn.query(sql, {key});
        // A failed check counts as a refusal, so the delete does not go ahead.
        if (!rows)
            return QStringLiteral("The references to \"%1\" could not be checked.\n%2").arg(key, conn.lastError());
        if (!rows->empty()) {
            if (!r.refusal.contains(u'%'))
                return r.refusal;
            return r.refusal.arg(key, rows->first().text(shown));
        }
    }
    return std::nullopt;
}

bool ListEditController::remove()
{
    if (!canEdit() || rows_.empty() || currentRow_ < 0)
        return false;
    const QString key = currentKey_;
    // A first check outside the transaction gives the refusal before the question is asked.
    if (const auto refusal = deleteRefusal(second_, key)) {
        showError(*refusal);
        return false;
    }
    // No and Cancel both leave the row in place.
    if (ask(d_.deleteQuestion.arg(key), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return false;
    draft_.revert();
    // The row to show afterwards (none: the first row).
    QString next;
    if (rows_.size() > 1 && d_.afterDelete == ListEditDescription::AfterDelete::NextRow)
        next = currentRow_ < rows_.size() - 1 ? keyAt(currentRow_ + 1) : keyAt(currentRow_ - 1);

    // The checks again and the delete, in one transaction: a row that names the key meanwhile
    // refuses the delete.
    std::optional<QString> refusal;
    QString error;
    Result service;
    bool ok = false;
    {
        db::Transaction t(main_);
        if (t.ok()) {
            refusal = deleteRefusal(main_, key);
            if (!refusal) {
                ok = true;
                for (const KeyReference& r : d_.references) {
                    // DeleteRows references are cleared first; a failure stops the rest and no
                    // commit happens.
                    if (ok && r.onDelete == KeyReference::OnDelete::DeleteRows)
                        ok = main_.exec(QStringLiteral("DELETE FROM ") + ref(r.table) + QStringLiteral(" WHERE ") + r.column
                                            + QStringLiteral(" = ?"),
                                        {key});
                }
                // A deleteThrough service, when set, deletes the row instead of the plain DELETE.
                if (ok && d_.deleteThrough) {
                    service = d_.deleteThrough(main_, key);
                    ok = service.ok;
                } else if (ok) {
                    ok = main_.exec(QStringLiteral("DELETE FROM ") + ref(d_.table) + QStringLiteral(" WHERE ") + d_.keyColumn
                                        + QStringLiteral(" = ?"),
                                    {key});
                }
                ok = ok && t.commit();
            }
        }
        if (!ok && !refusal)
            error = main_.lastError();
    }
    // A refusal found inside the transaction wins over any other message.
    if (refusal)
        showError(*refusal);
    else if (!service && !service.message.isEmpty())
        showError(service.message);
    else if (!ok)
        showError(QStringLiteral("\"%1\" could not be deleted.\n%2").arg(key, service ? error : service.detail));
    // On failure the list stays on the key that was to be deleted.
    listPosition_ = ok ? next : key;
    reloadList();
    loadRow();
    return ok;
}

bool ListEditController::confirmClose()
{
    return settleEdits(true);
}

void ListEditController::left(CloseWay way, SystemRecord& rec)
{
    // The hook gets the way the editor closed, the current key and the writable system record.
    if (d_.onLeave)
        d_.onLeave(way, currentKey_, rec);
}

QString ListEditController::mailLink() const
{
    // Built from the list row, not the draft, so an unsaved address change is not in the link; no
    // column or row gives a bare "mailto:".
    if (d_.emailColumn.isEmpty() || currentRow_ < 0)
        return MailLinkOf({});
    return MailLinkOf(rows_[currentRow_].text(d_.emailColumn));
}

QString ListEditController::webText() const
{
    if (d_.webColumn.isEmpty() || currentRow_ < 0)
        return {};
    return rows_[currentRow_].text(d_.webColumn).trimmed();
}

QString ListEditController::MailLinkOf(const QString& address)
{
    // The address is the link's path: a "?" or "&" in it cannot add headers or attachments.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> ListEditController::WebLinkOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    const QString candidate = scheme.match(t).hasMatch() ? t : QStringLiteral("http://") + t;
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString s = url.scheme().toLower();
    if (s != u"http" && s != u"https")
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace hv::modules
