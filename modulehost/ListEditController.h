#pragma once
// The list-and-edit screens (origins, carriers, consignees, and the later look-up lists, users,
// predefined carrier information, suppliers and locations): a read-only list of every row, the
// current row in an edit buffer, Save, Add and Delete, key renames carried into the tables that
// name the key, and deletes refused while a row is named. One controller serves them all; each
// screen is a description of its table plus a form.
//
// Reading: the list and the reference checks before the delete question run on the second
// connection. Writing: every change is one short transaction on the main connection (a save with
// its key rename and cascade; an add; the reference checks with the delete). Nothing is held open
// in the database while the user edits: the row lives in an hv::RowDraft.
//
// What differs between the screens is data in the description: the list's columns and order,
// the first new key, the steps before and after a save, the delete question and the row shown
// after a delete, a rename or delete carried out by a service, what happens when the screen is
// left, and the frame. The defaults are those of the origins, carriers and consignees screens.
#include "Result.h"
#include "RowDraft.h"
#include "ScreenOptions.h"
#include "SystemRecord.h"
#include "db/Connection.h"
#include "db/Rows.h"

#include <QObject>
#include <QPair>
#include <functional>
#include <optional>

namespace hv::modules {

// A column of another table that holds the key of this table's rows.
struct KeyReference {
    enum class OnDelete {
        Refuse,       // a delete is refused while a row names the key
        DeleteRows,   // the rows that name the key are deleted with the row
        Ignore,       // nothing is checked
    };
    QString table;                        // "Lading"
    QString column;                       // "LaOrNo"
    QString keyColumn;                    // the naming row's key shown in the refusal ("LaNo"); empty: none
    bool renames = true;                  // a key rename updates the column
    OnDelete onDelete = OnDelete::Refuse;
    // The refusal: "%1" the number being deleted, "%2" the key of the first naming row.
    QString refusal;
};

struct ListEditDescription {
    QString table;                        // "Origins"
    QString keyColumn;                    // "OrNo"
    QString nameColumn;                   // "OrName"; empty for tables of one column
    int keyWidth = 10;                    // characters of the key column
    // A fixed condition on the listed rows (with "?" for listParams), e.g. to hide reserved rows.
    QString listCondition;
    QVariantList listParams;

    // The list reads only the key, the name and the e-mail and web columns, ordered by the key
    // (or by the column whose title the user clicked, then by the key). Without title-click
    // sorting the list always stays in key order.
    bool titleClickSorts = true;
    // Whether the list opens on the row that SystemRecord.ScreenKey1 names (else on its first row).
    bool screenKeyPositions = true;

    // New rows: the first free key among `newKeyFirst` (when it is empty, the base), base + " 1",
    // base + " 2", ...; the name column gets `newName`; `newRowValues` gives further columns (read
    // on the second connection when the row is added).
    QString newKeyBase = QStringLiteral("New");
    QString newKeyFirst;                  // "NEW": the first key apart from the counted base
    QString newName;
    std::function<QList<QPair<QString, QVariant>>(db::Connection& second)> newRowValues;

    // Tables that name the key, in the order they are checked and renamed.
    QList<KeyReference> references;

    // A changed key is refused with these messages.
    QString quotesMessage = QStringLiteral("Number field cannot contain quotes.");
    QString blankMessage = QStringLiteral("Number field cannot be blank.");
    // A further rule for a changed key and for the key Add finds: the message that refuses it, or
    // the empty text (an Add refused so adds nothing).
    std::function<QString(const QString& key)> keyRule;

    // A step before every save of the row, also of a row without edits (columns that no control
    // holds: a scrambled password, rights lines). It may change the row; when it fails, what it
    // changed is undone, its message is shown, nothing is written and the user's edits stay.
    std::function<Result(RowDraft& row)> beforeSave;
    // A step after a save that wrote the row (look-up learning), outside the save's transaction,
    // with the row as saved. A failure's message is shown when it has one; the save stands.
    std::function<Result(const RowDraft& saved, db::Connection& main)> afterSave;

    // A key rename or a delete carried out by a service (the stock service for items, suppliers
    // and locations). The service runs on the main connection inside the save's or the delete's
    // open transaction (after the references above): a rename service renames the row itself and
    // whatever names it, a delete service deletes the row and checks its own references again.
    // A failure undoes the whole save or delete and its message is shown.
    std::function<Result(db::Connection& main, const QString& from, const QString& to)> renameThrough;
    std::function<Result(db::Connection& main, const QString& key)> deleteThrough;

    // The delete question ("%1" the key) and the row the list stands on after a delete.
    QString deleteQuestion = QStringLiteral("Delete \"%1\". Are You Sure?");
    enum class AfterDelete {
        NextRow,    // the next row, or the previous one when the deleted row was the last
        FirstRow,
    };
    AfterDelete afterDelete = AfterDelete::NextRow;

    // When the user leaves the screen (also when the close question then keeps it open), with the
    // key of the row in the edit buffer and the module's copy of the record; e.g. the Exit command
    // hands the current key back in SystemRecord.ScreenKey1 and the close box does not.
    std::function<void(CloseWay way, const QString& currentKey, SystemRecord& rec)> onLeave;

    // The user's letter for this screen ('E' edits; anything else only shows).
    std::function<char(const UserRights&)> rightsLetter;

    // What the screen shows.
    QString caption;                      // "Origins"
    int helpTopic = 0;
    QString keyTitle = QStringLiteral("Number");
    int keyTitleChars = 13;
    QString nameTitle = QStringLiteral("Name");
    int nameTitleChars = 33;
    QString emailColumn;                  // the "EMail" button's column; empty: no button
    QString webColumn;                    // the "Web" button's column
    QString notesColumn;                  // the "Notes" button's column
    QString keyControl;                   // the key field ("EFOrNo"): focus after Add and on refusal
    // After Add: false turns the notebook to its first page; true keeps the page it shows (the key
    // field takes the focus only when it is on that page).
    bool addKeepsPage = false;
    QStringList focusTargets;             // per notebook page, the control that takes the focus on Save
    QString listHint;                     // the list's hint; empty: none
    QString addHint = QStringLiteral("Add");   // the Add command's hint
    ScreenFrame frame = ScreenFrame::Maximized;

    // The description of `table`, set by ResolveColumns when the description is built. It must
    // outlive the description (the system's own descriptions live as long as the program).
    const db::TableDef* tableDef = nullptr;
};

// Where a description's tables are looked up: schema::requireTable for the system's tables.
using TableLookup = std::function<const db::TableDef&(QStringView table)>;

// Resolves every table and column the description names (the table, its key, name, e-mail, web
// and notes columns, and each reference's table and columns) against the table descriptions:
// the names take the descriptions' own spelling and `tableDef` is set. An unknown name, or one
// that is not safe in a statement, throws db::UnknownColumn in every build type. Descriptions
// are resolved when they are built; the controller resolves one that was not against the
// system's tables (schema::requireTable) before it uses any name.
void ResolveColumns(ListEditDescription& d, const TableLookup& describe);

class ListEditController : public QObject {
    Q_OBJECT
public:
    enum class SaveResult {
        Saved,
        NothingToSave,   // no changes, no row, or no right to edit
        Refused,         // the key or the before-save step was refused (the message was shown); the edits stay
        Failed,          // the database refused or the row was changed meanwhile (the message was shown)
    };

    ListEditController(ListEditDescription description, db::Connection& main, db::Connection& second,
                       const SystemRecord& rec, QObject* parent = nullptr);

    const ListEditDescription& description() const { return d_; }
    bool canEdit() const;

    // The list ordered by the key column, positioned on `screenKey` (else on its first row), and
    // that row loaded.
    void open(const QString& screenKey);

    const db::Rows& rows() const { return rows_; }
    int currentRow() const { return currentRow_; }
    // The key of the row in the edit buffer, as last saved; empty when the list is empty.
    QString currentKey() const { return currentKey_; }
    QString sortColumn() const { return sortColumn_; }
    // The key of a list row.
    QString keyAt(int row) const;

    // A click on a column title. With unsaved edits it first asks "Save Your Changes?" (Yes saves,
    // No drops them, Cancel keeps everything as it is). False when the list was not re-sorted
    // (also, without asking, when the description's list does not sort on title clicks).
    bool sortBy(const QString& column);
    // The user moved the list to `row`. With unsaved edits it asks "Save Your Changes?" (Yes, No);
    // Yes saves and the list stays on the chosen row. False when the save was refused or failed:
    // the list stays on the edited row with the edits.
    bool moveTo(int row);

    // The edit buffer.
    bool hasRow() const { return draft_.isOpen(); }
    QVariant value(const QString& column) const { return draft_.value(column); }
    QVariant storedValue(const QString& column) const { return draft_.storedValue(column); }
    // Changes the buffer (only with the right to edit); false otherwise.
    bool setValue(const QString& column, const QVariant& value);
    bool isDirty() const { return draft_.isOpen() && draft_.isChanged(); }
    // Forgets the edits.
    void dropChanges();

    SaveResult save() { return saveRow(false); }
    // Adds a row under the first free key and makes it current (asks first with unsaved edits).
    bool add();
    // Deletes the current row after the reference checks and the question; the list then stands
    // on the row the description chooses.
    bool remove();
    // Whether the window may close: with unsaved edits it asks "Save Your Changes?" (Yes saves,
    // No drops the edits, Cancel keeps the window open; a refused save keeps it open too).
    bool confirmClose();
    // The screen tells which way the user left it (after the close question, whatever its answer).
    void left(CloseWay way, SystemRecord& rec);

    // The columns the list reads (key, name, e-mail, web; each once).
    QStringList listColumns() const;

    // The e-mail and web addresses of the current list row as last saved.
    QString mailLink() const;
    QString webText() const;

    // "mailto:" + the address, encoded so that nothing but an address is opened.
    static QString MailLinkOf(const QString& address);
    // An http or https address ("http://" is added when no scheme is given); nothing for any
    // other scheme or text that is not an address.
    static std::optional<QString> WebLinkOf(const QString& text);
    // The first key among the first key (or base), base + " 1", base + " 2", ... that the table
    // does not hold.
    static QString FirstFreeKey(db::Connection& conn, const ListEditDescription& d);

signals:
    // The list was read again (rows, order or position changed).
    void listChanged();
    // The edit buffer was loaded (or closed when the list is empty).
    void rowLoaded();
    // The buffer's state of unsaved edits changed.
    void dirtyChanged(bool dirty);
    // A changed key was refused: the key field should take the focus.
    void keyRefused();

private:
    SaveResult saveRow(bool fromRowChange);
    // Runs the description's step before a save; false (its changes undone, its message shown)
    // when it failed.
    bool runBeforeSave();
    void reloadList();
    void loadRow();
    void setDirtyState();
    int findKey(const QString& key) const;
    bool keyTaken(const QString& key);
    // The refusal of a delete of `key`, checked on `conn`; nothing when no row names it.
    std::optional<QString> deleteRefusal(db::Connection& conn, const QString& key);
    // Asks "Save Your Changes?"; false when the caller must stop.
    bool settleEdits(bool withCancel);

    ListEditDescription d_;
    db::Connection& main_;
    db::Connection& second_;
    const SystemRecord& rec_;
    db::Rows rows_;
    int currentRow_ = -1;
    QString currentKey_;
    QString listPosition_;
    QString sortColumn_;
    RowDraft draft_;
    bool lastDirty_ = false;
};

} // namespace hv::modules
