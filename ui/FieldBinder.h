#pragma once
// One binder between a form's controls and the columns of a row (hv::RowSource: a RowDraft, a
// MemoryRow, or a window's own row such as the open bill). Each binding names its column once;
// the name is resolved against the table's description when the binding is made, so an unknown
// column throws db::UnknownColumn and a control of the wrong kind for the column's type throws
// std::logic_error, in every build type.
//
// load() shows every control from the row (a control that already shows the value is left
// alone, so the cursor of the field being typed in stays). A user's edit goes into the row as it
// is made (typing, a click, a pick) and again when a field edit is committed (leaving it, Enter,
// or commit() before a save); `edited` tells the window. A value the row cannot take is refused:
// text wider than the column, a number field left holding no number, a field edit's impossible
// text (which then shows its last good value); `refused` tells the window. Nothing is written
// while no row is set, while the row lacks the column, while loading, or while not editable.
#include "RowSource.h"
#include "db/Dialect.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <limits>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;

namespace hv::ui {

class DateEdit;
class LookupCombo;
class MoneyEdit;
class UpperCaseEdit;

// How an emptied field is written.
enum class EmptyValues {
    // An emptied text (text, upper-case text, memo, password, look-up) is written as NULL, or as
    // the empty text when the row was read with the empty text.
    TextAsNull,
    // An empty value (the empty text, an unticked box, no choice, NULL) written over a column
    // that was read as NULL leaves it NULL; otherwise the value is written as it is.
    NullStaysNull,
};

// Turns the stored text of a password column into what the field shows and back.
struct PasswordCodec {
    std::function<QString(const QString&)> decode;   // none: shown as stored
    std::function<QString(const QString&)> encode;   // none: stored as typed
    int maxLength = 0;                                // characters the user may type; 0: the column's width
};

class FieldBinder : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QVariant&)>;
    using Read = std::function<QVariant()>;
    // Writes a user's edit in place of the row's setValue (a pick that also copies other
    // columns): answers whether the row took it. The value is the control's, before the rule of
    // empty values.
    using Store = std::function<bool(const QVariant&)>;

    // A binding as made; its options are set through it.
    class Binding {
    public:
        // Writes with `store` instead of the row's setValue.
        Binding& storeWith(Store store);
        // After a write every control is shown again (the write changed other columns too); a
        // field edit being typed in whose value the write left as it was keeps its text.
        Binding& reloadAfterStore();
        const db::ColumnDef& column() const;
        QWidget* control() const;

    private:
        friend class FieldBinder;
        Binding(FieldBinder* binder, int index) : binder_(binder), index_(index) {}
        FieldBinder* binder_;
        int index_;
    };

    // `table` (a description of schema/TableDefs, or a test's own) outlives the binder.
    explicit FieldBinder(const db::TableDef& table, QObject* parent = nullptr);
    ~FieldBinder() override;

    const db::TableDef& table() const { return table_; }
    // The row the controls show and write (not owned); nullptr shows empty controls.
    void setRow(RowSource* row);
    RowSource* row() const { return row_; }
    void setEmptyValues(EmptyValues rule) { empty_ = rule; }
    EmptyValues emptyValues() const { return empty_; }

    // ---- kinds of binding ---------------------------------------------------------------------
    // Text of at most the column's width (maxLength is set from it).
    Binding text(QLineEdit* edit, QStringView column);
    // The same with every typed letter in capitals.
    Binding upperText(UpperCaseEdit* edit, QStringView column);
    // Whole numbers of 16 or 32 bits that cannot be typed outside minimum..maximum (a range
    // that includes 0). The empty field is NULL; a field left with only "-" is refused.
    Binding int16(QLineEdit* edit, QStringView column, qint64 minimum = std::numeric_limits<qint16>::min(),
                  qint64 maximum = std::numeric_limits<qint16>::max());
    Binding int32(QLineEdit* edit, QStringView column, qint64 minimum = std::numeric_limits<qint32>::min(),
                  qint64 maximum = std::numeric_limits<qint32>::max());
    // A money column: the amount as stored with its four decimals (the field shows as many
    // decimals as it is set to; an untouched field gives the stored amount exactly).
    Binding money(MoneyEdit* edit, QStringView column);
    // A decimal column: the field shows the column's decimals and refuses amounts wider than
    // its precision.
    Binding decimal(MoneyEdit* edit, QStringView column);
    // A date-time column shown as a date; a changed date keeps the stored time of day.
    Binding date(DateEdit* edit, QStringView column);
    // A check box: ticked when the row holds `checked` (a text value such as "Y" compares
    // without regard to case and trailing blanks; any other value is read as a flag).
    Binding flag(QAbstractButton* box, QStringView column, const QVariant& checked = true, const QVariant& unchecked = false);
    // A group of radio buttons: the button of id i stands for values[i] (ids 0, 1, 2, ...). A
    // value no button stands for checks none. `frame` (the group box) is what enable/disable
    // acts on; without it the buttons themselves.
    Binding radio(QButtonGroup* group, QStringView column, const QVariantList& values, QWidget* frame = nullptr);
    // Long text; line breaks are shown as single line breaks.
    Binding memo(QPlainTextEdit* memo, QStringView column);
    // A look-up combo: the key (a number) is stored, the name shown.
    Binding lookup(LookupCombo* combo, QStringView column);
    // The same with its dialog (the combo's search button) and a Remove button that writes
    // NULL.
    Binding lookupDialog(LookupCombo* combo, QAbstractButton* remove, QStringView column);
    // Masked text.
    Binding password(QLineEdit* edit, QStringView column, const PasswordCodec& codec = {});
    // Anything else: `show` puts a value in the control, `read` takes it out. The window calls
    // store(control) when the user changed it.
    Binding custom(QWidget* control, QStringView column, Show show, Read read);

    // ---- operations ---------------------------------------------------------------------------
    // Shows every control from the row.
    void load();
    bool isLoading() const { return loading_; }
    // Writes the control's value into the row as a user's edit; false when nothing was written.
    bool store(QWidget* control);
    // The field being edited makes its typing final and hands its value to the row (before a
    // save or a close): a field edit (money, date, upper-case text) is committed, a number
    // field's value is written or refused, a look-up combo takes the row it shows. `focused` may
    // be any widget; other controls already wrote their edits as they were made.
    void commit(QWidget* focused);
    // Read-only (line edits and memos) or disabled (everything else) while not editable; no
    // write is taken then.
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    // Enables or disables the control of one column.
    void setEnabled(QStringView column, bool enabled);
    // The control bound to a column, nullptr when none.
    QWidget* control(QStringView column) const;

signals:
    // The row took a user's edit of the column.
    void edited(const QString& column);
    // A user's value was refused (the text as typed).
    void refused(const QString& column, const QString& text);

private:
    struct Field;
    enum class Empty { Text, Value };

    Binding add(QWidget* control, QStringView column, Show show, Read read, Empty emptyKind);
    int indexOf(const QWidget* control) const;
    void userEdited(int index);
    bool write(int index, const QVariant& value);
    void refuse(int index, const QString& text);
    QVariant emptied(const Field& f, const QVariant& value) const;
    Binding number(QLineEdit* edit, QStringView column, qint64 minimum, qint64 maximum, db::ColumnType bits);
    Binding amount(MoneyEdit* edit, QStringView column);
    Binding textLike(QLineEdit* edit, QStringView column, const char* kind);

    const db::TableDef& table_;
    RowSource* row_ = nullptr;
    EmptyValues empty_ = EmptyValues::TextAsNull;
    std::vector<Field> fields_;
    bool loading_ = false;
    bool editable_ = true;
    // While showing the row again after a store: a field edit whose value is unchanged keeps its text.
    bool keepTyping_ = false;
};

} // namespace hv::ui
