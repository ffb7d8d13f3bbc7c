/*
 * Binds form controls to the columns of a table definition and shows and writes them through a
 * RowSource. Each binding kind builds a Field holding closures that show a value in the control,
 * read it back, enable it and make it read-only; most kinds first check the column's type and
 * throw when it does not fit. A user's edit goes from the control's signal to userEdited, which
 * reads the control and passes the value to write. write either hands it to a custom store or
 * applies the empty-value rule and length limit before setting it on the row, then may reload
 * every field and emits edited. load shows the row in every field with loading_ set, so the
 * signals that showing raises write nothing back.
 */
#include "FieldBinder.h"

#include "FieldEdits.h"
#include "LookupCombo.h"
#include "RowsModel.h"
#include "db/Money.h"
#include "db/Rows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <stdexcept>

namespace hv::ui {

// The control is held by QPointer, so once the widget is destroyed it reads null and load, refuse,
// setEditable and setEnabled skip the field.
struct FieldBinder::Field {
    const db::ColumnDef* column = nullptr;
    QPointer<QWidget> control;
    Show show;
    Read read;
    // Empty::Text marks text-like fields, whose empty text the TextAsNull rule in emptied turns
    // into NULL.
    Empty empty = Empty::Value;
    // When set, write hands the raw value to it instead of applying emptied, the length check and
    // row_->setValue; its result says whether the value was taken.
    Store store;
    // After a taken write every field is shown again, for stores that change other columns too.
    bool reloadAfterStore = false;
    // Whether the control holds a value that can be written (number fields: not a lone "-").
    std::function<bool()> acceptable;
    // Both default to setEnabled in add; text-like kinds replace setEditable with setReadOnly, so
    // a read-only field stays enabled.
    std::function<void(bool enabled)> enable;
    std::function<void(bool editable)> setEditable;
};

namespace {

// The whole number a value stands for: a flag as 0 or 1, a number, or the whole part of an
// amount; nothing for NULL or text that is no number.
std::optional<qint64> wholeNumber(const QVariant& v)
{
    // A Bool is checked before toLongLong, so a flag always gives 0 or 1. An amount's whole part
    // comes from integer division, which truncates toward zero: -12.75 gives -12.
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n;
    if (const auto m = db::variantToMoney(v))
        return m->raw() / Money::Scale;
    return std::nullopt;
}

// Whether a value of a radio group or check box stands for `want`.
bool matches(const QVariant& v, const QVariant& want)
{
    // NULL matches nothing, so a NULL value checks no radio button and leaves a check box bound to
    // text values unchecked.
    if (v.isNull())
        return false;
    // Text is trimmed and compared without case: " y " matches "Y". Any other want is compared as
    // a flag or as a whole number, so an amount of 1.00 matches 1.
    if (want.typeId() == QMetaType::QString)
        return v.toString().trimmed().compare(want.toString(), Qt::CaseInsensitive) == 0;
    if (want.typeId() == QMetaType::Bool)
        return db::variantToFlag(v) == want.toBool();
    const auto n = wholeNumber(v);
    return n && *n == want.toLongLong();
}

// Invalid, NULL, empty text and false count as empty; a zero number does not.
bool isEmptyValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    if (v.typeId() == QMetaType::Bool)
        return !v.toBool();
    return false;
}

QString memoText(const QVariant& v)
{
    QString s = v.toString();
    // Line ends of \r\n become \n before the text is compared with the memo's text and shown.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// The values a column can hold as whole numbers.
std::pair<qint64, qint64> integerRange(db::ColumnType type)
{
    // TinyInt is taken as unsigned, 0 to 255.
    switch (type) {
    case db::ColumnType::Bit:
        return {0, 1};
    case db::ColumnType::TinyInt:
        return {0, 255};
    case db::ColumnType::SmallInt:
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case db::ColumnType::Int:
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    case db::ColumnType::BigInt:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    default:
        // An empty range, low above high: number() requires minimum <= 0 < 1 = low, so binding a
        // number to any other column type always fails.
        return {1, 0};   // none
    }
}

// Binding a control to a column of the wrong type throws at binding time, with the table, column,
// type name and kind in the message.
[[noreturn]] void wrongKind(const db::TableDef& table, const db::ColumnDef& column, const char* kind)
{
    throw std::logic_error(QStringLiteral("The column %1.%2 (%3) cannot be bound as %4")
                               .arg(table.name, column.name, db::columnTypeName(column.type), QLatin1String(kind))
                               .toStdString());
}

void enableEach(QButtonGroup* group, bool enabled)
{
    for (QAbstractButton* b : group->buttons())
        b->setEnabled(enabled);
}

// Refuses a number field's text when the user leaves it or presses Enter while it holds no
// number (the validator keeps QLineEdit from reporting that text itself).
class LeaveWatcher : public QObject {
public:
    // Parented to the edit and installed as its filter, so it lives and dies with the edit.
    LeaveWatcher(QLineEdit* edit, std::function<void()> left) : QObject(edit), left_(std::move(left))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to a popup such as a context menu, or because another window became
            // active, is not leaving the field.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                left_();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Return call left_ but still go on to the edit and its window.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                left_();
        }
        return false;
    }

private:
    std::function<void()> left_;
};

} // namespace

// ---- Binding -----------------------------------------------------------------------------------

FieldBinder::Binding& FieldBinder::Binding::storeWith(Store store)
{
    // A Binding holds the binder and an index rather than a reference to the field, so it stays
    // usable while later bindings append to fields_.
    binder_->fields_[index_].store = std::move(store);
    return *this;
}

FieldBinder::Binding& FieldBinder::Binding::reloadAfterStore()
{
    binder_->fields_[index_].reloadAfterStore = true;
    return *this;
}

const db::ColumnDef& FieldBinder::Binding::column() const
{
    return *binder_->fields_[index_].column;
}

QWidget* FieldBinder::Binding::control() const
{
    return binder_->fields_[index_].control;
}

// ---- FieldBinder -------------------------------------------------------------------------------

FieldBinder::FieldBinder(const db::TableDef& table, QObject* parent) : QObject(parent), table_(table) {}

FieldBinder::~FieldBinder() = default;

void FieldBinder::setRow(RowSource* row)
{
    // The row may be null: load then clears every control and write refuses every value.
    row_ = row;
}

FieldBinder::Binding FieldBinder::add(QWidget* control, QStringView column, Show show, Read read, Empty emptyKind)
{
    Field f;
    f.column = &table_.requireColumn(column);
    f.control = control;
    f.show = std::move(show);
    f.read = std::move(read);
    f.empty = emptyKind;
    // Called only when f.control is not null, by setEditable and setEnabled.
    f.enable = [control](bool enabled) { control->setEnabled(enabled); };
    f.setEditable = f.enable;
    fields_.push_back(std::move(f));
    // The new field's index, which the kinds capture in their signal handlers.
    return Binding(this, static_cast<int>(fields_.size()) - 1);
}

int FieldBinder::indexOf(const QWidget* control) const
{
    // Without this a null control would match a field whose destroyed control's QPointer reads
    // null.
    if (!control)
        return -1;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].control == control)
            return static_cast<int>(i);
    return -1;
}

QWidget* FieldBinder::control(QStringView column) const
{
    // The first field bound to the column, compared without case; null when there is none or its
    // control is gone.
    for (const Field& f : fields_)
        if (f.column->name.compare(column, Qt::CaseInsensitive) == 0)
            return f.control;
    return nullptr;
}

// ---- kinds -------------------------------------------------------------------------------------

FieldBinder::Binding FieldBinder::textLike(QLineEdit* edit, QStringView column, const char* kind)
{
    if (const db::ColumnDef& c = table_.requireColumn(column); !c.isText())
        wrongKind(table_, c, kind);
    Binding b = add(
        edit, column,
        [edit](const QVariant& v) {
            // Comparing first leaves the cursor alone when the text is unchanged, since setText
            // moves it.
            if (edit->text() != v.toString())
                edit->setText(v.toString());
        },
        [edit] { return QVariant(edit->text()); }, Empty::Text);
    Field& f = fields_[b.index_];
    // The line takes no more characters than the column holds, when the column has a width.
    if (f.column->hasWidth())
        edit->setMaxLength(f.column->size);
    f.setEditable = [edit](bool editable) { edit->setReadOnly(!editable); };
    const int index = b.index_;
    // A FieldEdit reports its own valueEdited; a plain QLineEdit reports textEdited, which setText
    // does not emit, so showing a value writes nothing.
    if (auto* fe = qobject_cast<FieldEdit*>(edit))
        connect(fe, &FieldEdit::valueEdited, this, [this, index] { userEdited(index); });
    else
        connect(edit, &QLineEdit::textEdited, this, [this, index] { userEdited(index); });
    return b;
}

FieldBinder::Binding FieldBinder::text(QLineEdit* edit, QStringView column)
{
    return textLike(edit, column, "text");
}

FieldBinder::Binding FieldBinder::upperText(UpperCaseEdit* edit, QStringView column)
{
    return textLike(edit, column, "upper-case text");
}

FieldBinder::Binding FieldBinder::password(QLineEdit* edit, QStringView column, const PasswordCodec& codec)
{
    Binding b = textLike(edit, column, "password");
    Field& f = fields_[b.index_];
    edit->setEchoMode(QLineEdit::Password);
    if (codec.maxLength > 0)
        edit->setMaxLength(codec.maxLength);
    // The codec may leave either direction out; that direction then keeps textLike's plain text.
    if (codec.decode)
        f.show = [edit, decode = codec.decode](const QVariant& v) {
            // NULL shows as an empty field; any other value is decoded first.
            const QString shown = v.isNull() ? QString() : decode(v.toString());
            if (edit->text() != shown)
                edit->setText(shown);
        };
    if (codec.encode)
        f.read = [edit, encode = codec.encode] { return edit->text().isEmpty() ? QVariant(QString()) : QVariant(encode(edit->text())); };
    return b;
}

FieldBinder::Binding FieldBinder::number(QLineEdit* edit, QStringView column, qint64 minimum, qint64 maximum, db::ColumnType bits)
{
    const db::ColumnDef& c = table_.requireColumn(column);
    const auto [low, high] = integerRange(c.type);
    // The kind's own bits, and the column must hold every value of the range.
    const auto [kindLow, kindHigh] = integerRange(bits);
    // The range must include 0 and fit both the kind and the column. int16 from 0 to 9999 on an
    // Int column passes: SmallInt allows -32768..32767 and Int holds more. int16 up to 40000 fails
    // the kind, and a range from 0 to 2 on a Bit column fails the column's 0..1.
    if (minimum > 0 || maximum < 0 || minimum < kindLow || maximum > kindHigh || minimum < low || maximum > high)
        wrongKind(table_, c, bits == db::ColumnType::SmallInt ? "a 16-bit whole number" : "a 32-bit whole number");
    Binding b = add(
        edit, column,
        [edit](const QVariant& v) {
            // A flag shows as 0 or 1, an amount as its whole part, NULL or a non-number as an
            // empty field.
            const auto n = wholeNumber(v);
            const QString shown = n ? QString::number(*n) : QString();
            if (edit->text() != shown)
                edit->setText(shown);
        },
        [edit]() -> QVariant {
            // Empty or unparsable text reads as an invalid QVariant, which the row gets as NULL.
            bool ok = false;
            const qint64 n = edit->text().trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : QVariant();
        },
        Empty::Value);
    Field& f = fields_[b.index_];
    edit->setValidator(new WholeNumberValidator(minimum, maximum, edit));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Empty text or a whole number; a lone "-" is neither.
    f.acceptable = [edit] {
        const QString t = edit->text().trimmed();
        bool ok = false;
        t.toLongLong(&ok);
        return t.isEmpty() || ok;
    };
    f.setEditable = [edit](bool editable) { edit->setReadOnly(!editable); };
    const int index = b.index_;
    // Typing writes only acceptable text, so the "-" on the way to "-5" is not written.
    connect(edit, &QLineEdit::textEdited, this, [this, index] {
        if (fields_[index].acceptable())
            userEdited(index);
    });
    // Leaving the field or pressing Enter while it holds no number shows the row's value again and
    // emits refused.
    new LeaveWatcher(edit, [this, index, edit] {
        if (!fields_[index].acceptable())
            refuse(index, edit->text());
    });
    return b;
}

FieldBinder::Binding FieldBinder::int16(QLineEdit* edit, QStringView column, qint64 minimum, qint64 maximum)
{
    return number(edit, column, minimum, maximum, db::ColumnType::SmallInt);
}

FieldBinder::Binding FieldBinder::int32(QLineEdit* edit, QStringView column, qint64 minimum, qint64 maximum)
{
    return number(edit, column, minimum, maximum, db::ColumnType::Int);
}

FieldBinder::Binding FieldBinder::money(MoneyEdit* edit, QStringView column)
{
    const db::ColumnDef& c = table_.requireColumn(column);
    // Only a Money column; decimal shares amount after setting the scale and range.
    if (c.type != db::ColumnType::Money)
        wrongKind(table_, c, "money");
    return amount(edit, column);
}

FieldBinder::Binding FieldBinder::amount(MoneyEdit* edit, QStringView column)
{
    Binding b = add(
        edit, column,
        [this, edit](const QVariant& v) {
            const std::optional<Money> m = v.isNull() ? std::nullopt : db::variantToMoney(v);
            // A value equal to the edit's is set again only when the edit's text is not its
            // formatted form, and not while keepTyping_ holds, so a reload after a store keeps
            // what is being typed.
            if (edit->value() != m || (!keepTyping_ && edit->text() != edit->format(m)))
                edit->setValue(m);
        },
        [edit] {
            const std::optional<Money> m = edit->value();
            return m ? QVariant::fromValue(*m) : QVariant();
        },
        Empty::Value);
    Field& f = fields_[b.index_];
    f.setEditable = [edit](bool editable) { edit->setReadOnly(!editable); };
    const int index = b.index_;
    connect(edit, &FieldEdit::valueEdited, this, [this, index] { userEdited(index); });
    connect(edit, &FieldEdit::inputRefused, this, [this, index](const QString& typed) {
        // amount sets no acceptable check, so refuse only emits refused; userEdited then writes
        // whatever value the edit still holds.
        refuse(index, typed);
        userEdited(index);
    });
    return b;
}

FieldBinder::Binding FieldBinder::decimal(MoneyEdit* edit, QStringView column)
{
    const db::ColumnDef& c = table_.requireColumn(column);
    // The edit counts in ten-thousandths, so the scale must be 0 to 4.
    if (c.type != db::ColumnType::Decimal || c.scale > 4 || c.scale < 0)
        wrongKind(table_, c, "a decimal");
    // The largest amount of `size` digits with `scale` decimals, in ten-thousandths.
    qint64 largest = std::numeric_limits<qint64>::max();
    if (c.size < 19) {
        qint64 digits = 1;
        // For size 5 and scale 2: digits = 100000, unit = 10^(4-2) = 100, largest = 99999 * 100 =
        // 9999900 ten-thousandths, which is 999.99. From 19 digits on, or when the product would
        // overflow, the range is the whole of qint64.
        for (int i = 0; i < c.size; ++i)
            digits *= 10;
        qint64 unit = 1;
        for (int i = c.scale; i < 4; ++i)
            unit *= 10;
        if (digits - 1 <= std::numeric_limits<qint64>::max() / unit)
            largest = (digits - 1) * unit;
    }
    edit->setDecimals(c.scale);
    edit->setRange(Money::fromRaw(-largest), Money::fromRaw(largest));
    return amount(edit, column);
}

FieldBinder::Binding FieldBinder::date(DateEdit* edit, QStringView column)
{
    if (const db::ColumnDef& c = table_.requireColumn(column); c.type != db::ColumnType::DateTime)
        wrongKind(table_, c, "a date");
    Binding b = add(
        edit, column,
        [this, edit](const QVariant& v) {
            // Only the date part of a stored value is shown.
            const QDate d = db::variantToDateTime(v).date();
            if (edit->date() != d || (!keepTyping_ && edit->text() != DateEdit::format(d)))
                edit->setDate(d);
        },
        {}, Empty::Value);
    Field& f = fields_[b.index_];
    const QString name = f.column->name;
    // An empty date reads as NULL; otherwise it is joined to the stored value's time of day, or
    // midnight when nothing valid is stored.
    f.read = [this, edit, name]() -> QVariant {
        const QDate d = edit->date();
        if (!d.isValid())
            return QVariant();
        // The time of day a stored date may carry stays as it was.
        const QDateTime stored = row_ ? db::variantToDateTime(row_->storedValue(name)) : QDateTime();
        return QDateTime(d, stored.isValid() ? stored.time() : QTime(0, 0));
    };
    f.setEditable = [edit](bool editable) { edit->setReadOnly(!editable); };
    const int index = b.index_;
    connect(edit, &FieldEdit::valueEdited, this, [this, index] { userEdited(index); });
    connect(edit, &FieldEdit::inputRefused, this, [this, index](const QString& typed) {
        refuse(index, typed);
        userEdited(index);
    });
    return b;
}

FieldBinder::Binding FieldBinder::flag(QAbstractButton* box, QStringView column, const QVariant& checked, const QVariant& unchecked)
{
    Binding b = add(
        box, column,
        [box, checked](const QVariant& v) {
            // With a text `checked` value the value is compared as text; otherwise it is read as a
            // flag. read gives back `checked` or `unchecked` exactly as passed.
            box->setChecked(checked.typeId() == QMetaType::QString ? matches(v, checked) : db::variantToFlag(v));
        },
        [box, checked, unchecked] { return box->isChecked() ? checked : unchecked; }, Empty::Value);
    const int index = b.index_;
    // clicked is not emitted by setChecked, so showing a value writes nothing.
    connect(box, &QAbstractButton::clicked, this, [this, index] { userEdited(index); });
    return b;
}

FieldBinder::Binding FieldBinder::radio(QButtonGroup* group, QStringView column, const QVariantList& values, QWidget* frame)
{
    Binding b = add(
        frame ? frame : group->buttons().value(0), column,
        [group, values](const QVariant& v) {
            int id = -1;
            // The first matching value wins, and its index is used as a button id, so each
            // button's id must be its value's index.
            for (int i = 0; i < values.size() && id < 0; ++i)
                if (matches(v, values[i]))
                    id = i;
            if (QAbstractButton* button = group->button(id)) {
                button->setChecked(true);
            } else if (QAbstractButton* on = group->checkedButton()) {
                group->setExclusive(false);
                on->setChecked(false);
                group->setExclusive(true);
            }
        },
        [group, values] {
            // No checked button gives -1, which reads as NULL.
            const int id = group->checkedId();
            return id >= 0 && id < values.size() ? values[id] : QVariant();
        },
        Empty::Value);
    Field& f = fields_[b.index_];
    // Without a frame, enabling and read-only state reach every button, not only the first.
    if (!frame) {
        f.enable = [group](bool enabled) { enableEach(group, enabled); };
        f.setEditable = f.enable;
    }
    const int index = b.index_;
    connect(group, &QButtonGroup::idClicked, this, [this, index] { userEdited(index); });
    return b;
}

FieldBinder::Binding FieldBinder::memo(QPlainTextEdit* memo, QStringView column)
{
    if (const db::ColumnDef& c = table_.requireColumn(column); !c.isText())
        wrongKind(table_, c, "a memo");
    Binding b = add(
        memo, column,
        [memo](const QVariant& v) {
            const QString text = memoText(v);
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        },
        [memo] { return QVariant(memo->toPlainText()); }, Empty::Text);
    Field& f = fields_[b.index_];
    f.setEditable = [memo](bool editable) { memo->setReadOnly(!editable); };
    const int index = b.index_;
    // textChanged also fires on setPlainText, but show runs with loading_ set, so userEdited
    // ignores it.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, index] { userEdited(index); });
    return b;
}

FieldBinder::Binding FieldBinder::lookup(LookupCombo* combo, QStringView column)
{
    Binding b = add(
        combo, column,
        [this, combo](const QVariant& v) {
            // Rows the user only passed over are dropped when the row is shown anew.
            const bool passing = combo->comboBox()->currentText() != combo->displayText();
            if (combo->key() != v.toString() || (passing && !keepTyping_))
                combo->setKey(v.toString());
        },
        [combo] { return QVariant(combo->key()); }, Empty::Text);
    const int index = b.index_;
    connect(combo, &LookupCombo::keyPicked, this, [this, index] { userEdited(index); });
    return b;
}

FieldBinder::Binding FieldBinder::lookupDialog(LookupCombo* combo, QAbstractButton* remove, QStringView column)
{
    // The remove button writes NULL directly, bypassing read and the combo; it does nothing while
    // loading.
    Binding b = lookup(combo, column);
    Field& f = fields_[b.index_];
    f.enable = [combo, remove](bool enabled) {
        combo->setEnabled(enabled);
        remove->setEnabled(enabled);
    };
    f.setEditable = f.enable;
    const int index = b.index_;
    connect(remove, &QAbstractButton::clicked, this, [this, index] {
        if (!loading_)
            write(index, QVariant());
    });
    return b;
}

FieldBinder::Binding FieldBinder::custom(QWidget* control, QStringView column, Show show, Read read)
{
    // No type check and no signal: the caller writes the value with store(control).
    return add(control, column, std::move(show), std::move(read), Empty::Value);
}

// ---- operations --------------------------------------------------------------------------------

void FieldBinder::load()
{
    // The previous state is restored rather than cleared, so a load inside a refuse or another
    // load leaves loading_ as the caller had it.
    const bool was = loading_;
    loading_ = true;
    for (const Field& f : fields_) {
        if (!f.control)
            continue;
        // Without a row, or when the row lacks the column, the control is shown an invalid value
        // and cleared.
        const bool has = row_ && row_->hasColumn(f.column->name);
        f.show(has ? row_->value(f.column->name) : QVariant());
    }
    loading_ = was;
}

void FieldBinder::userEdited(int index)
{
    // Signals raised by load's show calls end here.
    if (loading_)
        return;
    write(index, fields_[index].read());
}

QVariant FieldBinder::emptied(const Field& f, const QVariant& value) const
{
    // Needs row_, which write has checked.
    const QVariant stored = row_->storedValue(f.column->name);
    switch (empty_) {
    case EmptyValues::TextAsNull:
        // Empty text becomes NULL, unless the row already stores empty text, which is kept so
        // nothing changes.
        if (f.empty == Empty::Text && value.toString().isEmpty())
            return !stored.isNull() && stored.toString().isEmpty() ? stored : QVariant();
        return value;
    case EmptyValues::NullStaysNull:
        // An empty value (empty text, false, NULL) stays NULL on a column stored as NULL:
        // unchecking a check box on a NULL column writes NULL, not false.
        return isEmptyValue(value) && stored.isNull() ? QVariant() : value;
    }
    return value;
}

bool FieldBinder::write(int index, const QVariant& value)
{
    const Field& f = fields_[index];
    // Nothing is written while the binder is read-only, without a row, or when the row lacks the
    // column.
    if (!editable_ || !row_ || !row_->hasColumn(f.column->name))
        return false;
    const QString column = f.column->name;
    bool taken = false;
    if (f.store) {
        taken = f.store(value);
    } else {
        const QVariant v = emptied(f, value);
        // Text longer than the column is refused and not written: twelve characters for a column
        // of size 10.
        if (f.column->hasWidth() && v.typeId() == QMetaType::QString && v.toString().size() > f.column->size) {
            refuse(index, v.toString());
            return false;
        }
        taken = row_->setValue(column, v);
    }
    if (!taken)
        return false;
    if (fields_[index].reloadAfterStore) {
        // The store changed other columns; a field being typed in whose value it left as it was
        // keeps the text typed so far (a half-typed date survives a party pick).
        const bool was = keepTyping_;
        // Shows of money, date and lookup fields keep their typed text when their value is
        // unchanged.
        keepTyping_ = true;
        load();
        keepTyping_ = was;
    }
    // Emitted only for a taken value, after any reload.
    emit edited(column);
    return true;
}

void FieldBinder::refuse(int index, const QString& text)
{
    const Field& f = fields_[index];
    // A number field shows the row's value again, as a field edit shows its last good value.
    if (f.acceptable && !f.acceptable() && f.control) {
        const bool was = loading_;
        loading_ = true;
        f.show(row_ && row_->hasColumn(f.column->name) ? row_->value(f.column->name) : QVariant());
        loading_ = was;
    }
    emit refused(f.column->name, text);
}

bool FieldBinder::store(QWidget* control)
{
    const int index = indexOf(control);
    // Unbound controls and calls during a load write nothing.
    if (index < 0 || loading_)
        return false;
    const Field& f = fields_[index];
    if (f.acceptable && !f.acceptable()) {
        // acceptable is set only by number(), which binds a QLineEdit.
        refuse(index, static_cast<QLineEdit*>(control)->text());
        return false;
    }
    return write(index, f.read());
}

void FieldBinder::commit(QWidget* focused)
{
    // A look-up combo's box has the focus: the row it shows becomes the choice.
    if (auto* lookup = focused ? qobject_cast<LookupCombo*>(focused->parentWidget()) : nullptr; lookup && indexOf(lookup) >= 0) {
        lookup->commitChoice();
        return;
    }
    const int index = indexOf(focused);
    if (auto* edit = qobject_cast<FieldEdit*>(focused)) {
        // A FieldEdit first takes its typed text, then its value is written when it is bound. Of
        // other controls only number fields are stored here; the rest wrote on their own signals.
        edit->commit();
        if (index >= 0)
            store(focused);
    } else if (index >= 0 && fields_[index].acceptable) {
        store(focused);
    }
}

void FieldBinder::setEditable(bool editable)
{
    // editable_ also makes write refuse every value while false.
    editable_ = editable;
    for (const Field& f : fields_)
        if (f.control)
            f.setEditable(editable);
}

void FieldBinder::setEnabled(QStringView column, bool enabled)
{
    // Every field bound to the column, compared without case.
    for (const Field& f : fields_)
        if (f.control && f.column->name.compare(column, Qt::CaseInsensitive) == 0)
            f.enable(enabled);
}

} // namespace hv::ui
