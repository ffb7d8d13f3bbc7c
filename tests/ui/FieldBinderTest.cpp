// The field binder as a table of cases: every kind of binding shown from a row, edited as a
// user edits, saved (through a RowDraft on both backends, and in a row held in memory), and a
// value it refuses. Then the rules that hold for all kinds: empty values, checked columns,
// writes that copy other columns, read-only, no row.
#include "DbTest.h"
#include "FieldBinder.h"
#include "FieldEdits.h"
#include "LookupCombo.h"
#include "RowDraft.h"
#include "RowSource.h"
#include "RowsModel.h"
#include "db/Rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace hv;
using namespace hv::ui;

namespace {

// Builds a column definition. Size and scale default to 0 for types that carry no width; "Dec"
// passes 7 and 2, which the decimal case reads as seven digits, two of them decimals.
db::ColumnDef col(const char* name, db::ColumnType type, int size = 0, int scale = 0)
{
    db::ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    c.scale = scale;
    return c;
}

// A table with a column of every type the binder serves.
const db::TableDef& binderTable()
{
    // A function-local static, built on first call and then shared by every Form's binder, the
    // database SetUp and each RowDraft. Id is the key, and Whole and Party each serve two cases.
    static const db::TableDef t{QStringLiteral("BinderRow"),
                                {col("Id", db::ColumnType::VarChar, 10), col("Txt", db::ColumnType::VarChar, 8),
                                 col("Upper", db::ColumnType::VarChar, 4), col("Small", db::ColumnType::SmallInt),
                                 col("Whole", db::ColumnType::Int), col("Amount", db::ColumnType::Money),
                                 col("Dec", db::ColumnType::Decimal, 7, 2), col("Stamp", db::ColumnType::DateTime),
                                 col("Flag", db::ColumnType::Bit), col("YN", db::ColumnType::VarChar, 1),
                                 col("Choice", db::ColumnType::TinyInt), col("Memo", db::ColumnType::NText),
                                 col("Short", db::ColumnType::VarChar, 5), col("Party", db::ColumnType::VarChar, 10),
                                 col("Pass", db::ColumnType::VarChar, 12)},
                                {QStringLiteral("Id")}};
    return t;
}

// The form of one case: the bound control and another field to leave it for.
struct Form {
    // Declared first so it exists before `other`'s initializer parents a line edit to it. Members
    // are destroyed in reverse order, so the binder goes before the window that deletes the bound
    // controls.
    QWidget window;
    // Focus moves here in leave(). The cases expect the row to hold the edited value once the
    // bound control has lost focus this way.
    QLineEdit* other = new QLineEdit(&window);
    FieldBinder binder{binderTable()};
    QWidget* control = nullptr;

    // Focus and focus-out events need an active window. The wait is an EXPECT, so a window that
    // never activates is reported but the case still runs.
    void show()
    {
        other->setObjectName(QStringLiteral("other"));
        // Placed at y 200, below every bound control; the radio box and the Remove button reach
        // down to about y 160.
        other->move(0, 200);
        window.resize(400, 260);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void leave() { other->setFocus(Qt::TabFocusReason); }
};

// What a control shows.
QString shown(QWidget* w)
{
    // Key and display text are joined by '|', for example "B2|Beta", so one string checks both
    // halves of a look-up.
    if (auto* lu = qobject_cast<LookupCombo*>(w))
        return lu->key() + u'|' + lu->displayText();
    // A radio group shows the caption of its checked button, or "(none)" when no button is
    // checked.
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        for (QRadioButton* r : box->findChildren<QRadioButton*>())
            if (r->isChecked())
                return r->text();
        return QStringLiteral("(none)");
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked");
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return QString::number(spin->value());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    // Any other widget shows nothing. The custom case's spin box is caught by the QSpinBox branch
    // above.
    return {};
}

// The user replaces a field's text by typing.
std::function<void(QWidget*)> typing(const QString& text)
{
    // Focus arrives with TabFocusReason and the whole text is selected, so the keys replace it.
    // Anything that is not a QPlainTextEdit is treated as a QLineEdit, so only those two kinds may
    // be typed into.
    return [text](QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->selectAll();
        else
            static_cast<QLineEdit*>(w)->selectAll();
        // Each character is sent as its own key press, so it meets the field's limits one at a
        // time as a user's would. For example, "ABCDEFGHIJ" in the 8-wide Txt field stops at
        // "ABCDEFGH".
        QTest::keyClicks(w, text);
    };
}

std::function<void(QWidget*)> clickingButton(const char* caption)
{
    return [caption](QWidget* w) {
        // findChildren searches every level below `w`, and each button whose caption matches is
        // clicked. In the radio box that is exactly one button.
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String(caption))
                b->click();
    };
}

// Two rows, A1/Alpha and B2/Beta, owned by `parent`. The combo tests treat index 0 as an empty
// entry, index 1 as Alpha and index 2 as Beta.
RowsModel* partyList(QObject* parent)
{
    auto* list = new RowsModel(parent);
    GridColumn no;
    no.key = QStringLiteral("No");
    GridColumn name;
    name.key = QStringLiteral("Name");
    list->setColumns({no, name});
    list->setRows(std::vector<QVariantList>{{QStringLiteral("A1"), QStringLiteral("Alpha")}, {QStringLiteral("B2"), QStringLiteral("Beta")}});
    return list;
}

// The group is handed back through `group` and owned by the box. The three buttons get ids 0, 1
// and 2 in caption order, and those ids are what the binder's value list is indexed by.
QGroupBox* radioBox(QWidget* parent, QButtonGroup** group)
{
    auto* box = new QGroupBox(QStringLiteral("Freight"), parent);
    *group = new QButtonGroup(box);
    int id = 0;
    int y = 20;
    // Buttons sit at y 20, 44 and 68, inside the 100-high box.
    for (const char* caption : {"Prepaid", "Collect", "3rd Party"}) {
        auto* r = new QRadioButton(QString::fromLatin1(caption), box);
        r->move(8, y);
        y += 24;
        (*group)->addButton(r, id++);
    }
    box->resize(160, 100);
    return box;
}

struct Case {
    // Used as the SCOPED_TRACE label and in the database test's failure messages.
    const char* kind;
    // Names the row value to check, the column the edited signal must name (compared without
    // case), and the column in the SQL of the database test.
    const char* column;
    QVariant stored;                                       // the row's value at first
    std::function<QWidget*(Form&)> bind;
    QString shown;                                         // what the control shows then
    std::function<void(QWidget*)> edit;                    // the user's edit (the field is left after it)
    QVariant edited;                                       // the row's value after it, and as saved
    std::function<void(QWidget*)> refuse;                  // a value that cannot be taken (none: no such value)
    QString shownAfterRefusal;
    QVariant afterRefusal;                                 // the row's value after it
    bool refusalSignalled = false;                         // `refused` was emitted
};

std::vector<Case> cases()
{
    // A Money raw value holds four decimals. For example, 12345678 is 1234.5678, shown with two
    // decimals and grouping as "1,234.57", and typed "99.5" becomes raw 995000.
    const auto money = [](qint64 raw) { return QVariant::fromValue(Money::fromRaw(raw)); };
    return {
        {"text", "Txt", QStringLiteral("Acme"),
         [](Form& f) {
             auto* e = new QLineEdit(&f.window);
             f.binder.text(e, u"Txt");
             return e;
         },
         QStringLiteral("Acme"), typing(QStringLiteral("Bolt Co")), QStringLiteral("Bolt Co"),
         // wider than the column: the field takes the column's width only
         typing(QStringLiteral("ABCDEFGHIJ")), QStringLiteral("ABCDEFGH"), QStringLiteral("ABCDEFGH")},
        {"upper-case text", "Upper", QStringLiteral("abc"),
         [](Form& f) {
             // "rprlx" ends up as "RPRL": upper-cased and cut to the column's width of 4. The
             // stored "abc" is shown as stored, so loading changes no case.
             auto* e = new UpperCaseEdit(&f.window);
             f.binder.upperText(e, u"Upper");
             return e;
         },
         QStringLiteral("abc"), typing(QStringLiteral("rprlx")), QStringLiteral("RPRL"), {}, {}, {}},
        {"16-bit whole number", "Small", 12,
         [](Form& f) {
             auto* e = new QLineEdit(&f.window);
             f.binder.int16(e, u"Small");
             return e;
         },
         QStringLiteral("12"), typing(QStringLiteral("-345")), -345,
         // a lone sign is no number: refused, the field shows the row's value again
         typing(QStringLiteral("-")), QStringLiteral("-345"), -345, true},
        {"32-bit whole number", "Whole", QVariant(),
         [](Form& f) {
             auto* e = new QLineEdit(&f.window);
             // With range 0 to the 32-bit maximum, a null Whole shows as empty text. Typing
             // "3000000000" keeps "300000000", one digit short, and that value reaches the row
             // without a refusal.
             f.binder.int32(e, u"Whole", 0, std::numeric_limits<qint32>::max());
             return e;
         },
         QString(), typing(QStringLiteral("2147483647")), 2147483647,
         // the digit that leaves the range cannot be typed
         typing(QStringLiteral("3000000000")), QStringLiteral("300000000"), 300000000},
        {"money", "Amount", money(12345678),
         [](Form& f) {
             // Two decimals with grouping, so the loaded raw 12345678 shows as "1,234.57" and the
             // edit "99.5" is shown back as "99.50".
             auto* e = new MoneyEdit(&f.window);
             e->setDecimals(2);
             e->setGrouping(true);
             f.binder.money(e, u"Amount");
             return e;
         },
         QStringLiteral("1,234.57"), typing(QStringLiteral("99.5")), money(995000),
         typing(QStringLiteral("-")), QStringLiteral("99.50"), money(995000), true},
        {"decimal", "Dec", money(125000),
         [](Form& f) {
             // No decimals are set on the edit; the decimal binding shows raw 125000 as "12.50".
             // Typing "123456" stops at "12345", because only five whole digits fit a
             // Decimal(7,2), and that is shown as "12345.00".
             auto* e = new MoneyEdit(&f.window);
             f.binder.decimal(e, u"Dec");
             return e;
         },
         QStringLiteral("12.50"), typing(QStringLiteral("12345.67")), money(123456700),
         // seven digits of which two decimals: a sixth whole digit cannot be typed
         typing(QStringLiteral("123456")), QStringLiteral("12345.00"), money(123450000)},
        {"date", "Stamp", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
         [](Form& f) {
             // Dates show as month/day/year. The two-digit year in "7/4/49" is read as 2049, and
             // the stored time 03:04:05 is kept. "02/30/2023" is no date, so it is refused and the
             // field goes back to 07/04/2049.
             auto* e = new DateEdit(&f.window);
             f.binder.date(e, u"Stamp");
             return e;
         },
         QStringLiteral("01/02/2026"), typing(QStringLiteral("7/4/49")), QDateTime(QDate(2049, 7, 4), QTime(3, 4, 5)),
         typing(QStringLiteral("02/30/2023")), QStringLiteral("07/04/2049"), QDateTime(QDate(2049, 7, 4), QTime(3, 4, 5)), true},
        {"flag", "Flag", false,
         [](Form& f) {
             // A Bit column: false shows unticked, and one click writes true.
             auto* c = new QCheckBox(QStringLiteral("Shipped?"), &f.window);
             f.binder.flag(c, u"Flag");
             return c;
         },
         QStringLiteral("not ticked"), [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }, true, {}, {}, {}},
        {"flag kept as Y or N", "YN", QStringLiteral("y"),
         [](Form& f) {
             auto* c = new QCheckBox(QStringLiteral("Use?"), &f.window);
             // With "Y" and "N" as ticked and unticked values, the stored lower-case "y" still
             // shows ticked, so the match ignores case. One click writes "N".
             f.binder.flag(c, u"YN", QStringLiteral("Y"), QStringLiteral("N"));
             return c;
         },
         QStringLiteral("ticked"), [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }, QStringLiteral("N"), {}, {}, {}},
        {"radio group", "Choice", 2,
         [](Form& f) {
             QButtonGroup* group = nullptr;
             QGroupBox* box = radioBox(&f.window, &group);
             // The list is indexed by button id. Prepaid (id 0) stands for 1, Collect (id 1) for 0
             // and 3rd Party (id 2) for 2, so a stored 2 shows "3rd Party" and clicking Collect
             // writes 0.
             f.binder.radio(group, u"Choice", {1, 0, 2}, box);
             return box;
         },
         QStringLiteral("3rd Party"), clickingButton("Collect"), 0, {}, {}, {}},
        {"memo", "Memo", QStringLiteral("first\r\nsecond"),
         [](Form& f) {
             // A stored CR LF is shown as a plain line feed, and "one line" is written as typed.
             auto* m = new QPlainTextEdit(&f.window);
             f.binder.memo(m, u"Memo");
             return m;
         },
         QStringLiteral("first\nsecond"), typing(QStringLiteral("one line")), QStringLiteral("one line"), {}, {}, {}},
        {"memo of a column with a width", "Short", QStringLiteral("abc"),
         [](Form& f) {
             // Unlike a line edit, the memo does not stop the sixth character. The field shows
             // "123456", but only "12345" reaches the row, and `refused` is emitted.
             auto* m = new QPlainTextEdit(&f.window);
             f.binder.memo(m, u"Short");
             return m;
         },
         QStringLiteral("abc"), typing(QStringLiteral("wxyz")), QStringLiteral("wxyz"),
         // the sixth character is refused; the row keeps the first five
         typing(QStringLiteral("123456")), QStringLiteral("123456"), QStringLiteral("12345"), true},
        {"look-up combo", "Party", QStringLiteral("B2"),
         [](Form& f) {
             RowsModel* list = partyList(&f.window);   // made before the combo, so it goes first
             auto* lu = new LookupCombo(&f.window);
             // Key column No, display column Name. A row value of "B2" therefore shows as
             // "B2|Beta" through shown().
             lu->setList(list, QStringLiteral("No"), QStringLiteral("Name"));
             f.binder.lookup(lu, u"Party");
             return lu;
         },
         QStringLiteral("B2|Beta"),
         [](QWidget* w) {   // the entry after the empty one, taken with Enter
             auto* lu = static_cast<LookupCombo*>(w);
             // Index 1 is the first entry after the empty one (A1/Alpha). Return takes it, so the
             // row gets "A1".
             lu->comboBox()->setCurrentIndex(1);
             QTest::keyClick(lu->comboBox(), Qt::Key_Return);
         },
         QStringLiteral("A1"), {}, {}, {}},
        {"look-up dialog field with its Remove button", "Party", QStringLiteral("A1"),
         [](Form& f) {
             RowsModel* list = partyList(&f.window);   // made before the combo, so it goes first
             auto* lu = new LookupCombo(&f.window);
             lu->setList(list, QStringLiteral("No"), QStringLiteral("Name"));
             // The object name lets the edit lambda find the button through the control's window.
             // Clicking it writes null to Party.
             auto* remove = new QToolButton(&f.window);
             remove->setObjectName(QStringLiteral("remove"));
             remove->move(0, 100);
             f.binder.lookupDialog(lu, remove, u"Party");
             return lu;
         },
         QStringLiteral("A1|Alpha"),
         [](QWidget* w) { w->window()->findChild<QToolButton*>(QStringLiteral("remove"))->click(); },
         QVariant(), {}, {}, {}},
        {"masked password", "Pass", QStringLiteral("terces"),
         [](Form& f) {
             auto* e = new QLineEdit(&f.window);
             // decode turns the stored value into what is shown, and encode turns the typed text
             // into what is stored; both reverse here. Stored "terces" shows "secret", and typed
             // "abc" stores "cba". maxLength 6 cuts "abcdefgh" to "abcdef", stored as "fedcba",
             // with no refusal.
             PasswordCodec codec;
             const auto reversed = [](const QString& s) {
                 QString r;
                 for (auto it = s.crbegin(); it != s.crend(); ++it)
                     r += *it;
                 return r;
             };
             codec.decode = reversed;
             codec.encode = reversed;
             codec.maxLength = 6;
             f.binder.password(e, u"Pass", codec);
             return e;
         },
         QStringLiteral("secret"), typing(QStringLiteral("abc")), QStringLiteral("cba"),
         typing(QStringLiteral("abcdefgh")), QStringLiteral("abcdef"), QStringLiteral("fedcba")},
        {"custom", "Whole", 7,
         [](Form& f) {
             auto* spin = new QSpinBox(&f.window);
             spin->setRange(0, 99);
             // The binder is given a loader and a reader for the spin box. Nothing here makes it
             // write on its own, so the valueChanged connection below calls store() on each
             // change; setValue(42) then writes 42.
             f.binder.custom(
                 spin, u"Whole", [spin](const QVariant& v) { spin->setValue(v.toInt()); }, [spin] { return QVariant(spin->value()); });
             QObject::connect(spin, &QSpinBox::valueChanged, &f.binder, [&f, spin] { f.binder.store(spin); });
             return spin;
         },
         QStringLiteral("7"), [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(42); }, 42, {}, {}, {}},
    };
}

// Runs a case on `row`; `saved` answers the column's value as the row was saved.
void runCase(const Case& c, RowSource& row, const std::function<QVariant()>& save)
{
    // Controls are bound before the window is shown, then the row is set and loaded. Loading must
    // leave the row unchanged, and the edit plus leaving the field must write c.edited and name
    // the column in `edited`.
    SCOPED_TRACE(c.kind);
    Form form;
    form.control = c.bind(form);
    form.show();
    form.binder.setRow(&row);
    form.binder.load();
    EXPECT_EQ(shown(form.control), c.shown);
    EXPECT_FALSE(row.isChanged());

    QSignalSpy edited(&form.binder, &FieldBinder::edited);
    c.edit(form.control);
    form.leave();
    EXPECT_TRUE(sameValue(row.value(QString::fromLatin1(c.column)), c.edited))
        << qPrintable(row.value(QString::fromLatin1(c.column)).toString());
    // ASSERT, because the next line reads the last signal's arguments.
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.last().at(0).toString().compare(QLatin1String(c.column), Qt::CaseInsensitive), 0);
    // `save` is backend-specific. Afterwards the row must report no change, so the refusal step
    // starts from a saved row.
    const QVariant stored = save();
    EXPECT_TRUE(sameValue(stored, c.edited)) << qPrintable(stored.toString());
    EXPECT_FALSE(row.isChanged());

    // Cases without a refusal end here.
    if (!c.refuse)
        return;
    QSignalSpy refused(&form.binder, &FieldBinder::refused);
    c.refuse(form.control);
    form.leave();
    EXPECT_EQ(shown(form.control), c.shownAfterRefusal);
    EXPECT_TRUE(sameValue(row.value(QString::fromLatin1(c.column)), c.afterRefusal))
        << qPrintable(row.value(QString::fromLatin1(c.column)).toString());
    // Only the presence of `refused` is compared. Cases whose control simply limits typing expect
    // none.
    EXPECT_EQ(!refused.isEmpty(), c.refusalSignalled);
}

QStringList columnNames()
{
    return binderTable().columnNames();
}

TEST(FieldBinder, EveryKindLoadsEditsAndRefusesInARowHeldInMemory)
{
    // Each case gets a fresh row holding only its own column; every other column is null. Saving
    // there is accept() followed by reading the accepted value back.
    for (const Case& c : cases()) {
        QVariantList values;
        for (const QString& name : columnNames())
            values << (name == QLatin1String(c.column) ? c.stored : QVariant());
        MemoryRow row(columnNames(), values);
        runCase(c, row, [&row, &c] {
            row.accept();
            return row.storedValue(QString::fromLatin1(c.column));
        });
    }
}

class FieldBinderDbTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // The table is created from the same definition the binder uses, so widths and types
        // agree.
        ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(binderTable(), u"BinderRow"))) << qPrintable(conn().lastError());
    }
};

TEST_P(FieldBinderDbTest, EveryKindLoadsEditsSavesAndRefusesThroughARowDraft)
{
    for (const Case& c : cases()) {
        // Emptied first, because Whole and Party each serve two cases and Id R1 is reused by every
        // case.
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM BinderRow")));
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO BinderRow (Id, %1) VALUES (?, ?)").arg(QLatin1String(c.column)),
                                {QStringLiteral("R1"), c.stored}))
            << c.kind << ": " << qPrintable(conn().lastError());
        // A draft keyed on Id, opened at R1. The save must report Saved, and the stored value is
        // then read back with its own SELECT rather than from the draft.
        RowDraft draft(binderTable(), {QStringLiteral("Id")});
        ASSERT_TRUE(draft.open(conn(), {QStringLiteral("R1")}));
        runCase(c, draft, [this, &draft, &c] {
            EXPECT_EQ(draft.save(conn()), RowDraft::SaveResult::Saved) << c.kind << ": " << qPrintable(draft.lastError());
            return conn().scalar(QStringLiteral("SELECT %1 FROM BinderRow WHERE Id = ?").arg(QLatin1String(c.column)), {QStringLiteral("R1")});
        });
    }
}

HV_BOTH_BACKENDS(FieldBinderDbTest);

// ---- rules for every kind ----------------------------------------------------------------------

TEST(FieldBinder, AnEmptiedFieldIsWrittenByTheRuleOfEmptyValues)
{
    // TextAsNull writes an emptied text field as null unless the text was read as empty text.
    // NullStaysNull writes null only where the column was null: "Acme" becomes "". Flags are not
    // text, so a null flag emptied under TextAsNull becomes false.
    struct Rule {
        EmptyValues rule;
        bool flag;           // the check box, else the text field
        QVariant stored;
        QVariant written;    // after the user emptied the field
    };
    const Rule rules[] = {
        {EmptyValues::TextAsNull, false, QStringLiteral("Acme"), QVariant()},
        {EmptyValues::TextAsNull, false, QString(""), QString("")},                  // read as the empty text: stays so
        {EmptyValues::TextAsNull, false, QVariant(), QVariant()},
        {EmptyValues::TextAsNull, true, QVariant(), false},                          // flags are not text
        {EmptyValues::NullStaysNull, false, QVariant(), QVariant()},
        {EmptyValues::NullStaysNull, false, QStringLiteral("Acme"), QString("")},
        {EmptyValues::NullStaysNull, true, QVariant(), QVariant()},
        {EmptyValues::NullStaysNull, true, true, false},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(testing::Message() << int(r.rule) << " " << r.flag << " " << qPrintable(r.stored.toString()));
        // Only the column under test holds `stored`; the other is null.
        MemoryRow row({QStringLiteral("Txt"), QStringLiteral("Flag")}, {r.flag ? QVariant() : r.stored, r.flag ? r.stored : QVariant()});
        Form form;
        form.binder.setEmptyValues(r.rule);
        auto* text = new QLineEdit(&form.window);
        auto* box = new QCheckBox(QStringLiteral("Flag"), &form.window);
        box->move(0, 40);
        form.binder.text(text, u"Txt");
        form.binder.flag(box, u"Flag");
        form.show();
        form.binder.setRow(&row);
        form.binder.load();
        // An unticked box is ticked first, so the second click always ends unticked. A stored true
        // needs one click; null or false needs two.
        if (r.flag) {
            if (!box->isChecked())
                box->click();
            box->click();
        } else {
            // The row is read without leaving the field, so the text binding is expected to write
            // as the text changes.
            typing(QStringLiteral("x"))(text);
            QTest::keyClick(text, Qt::Key_Backspace);
        }
        const QVariant v = row.value(r.flag ? QStringLiteral("Flag") : QStringLiteral("Txt"));
        EXPECT_EQ(v.isNull(), r.written.isNull()) << qPrintable(v.toString());
        EXPECT_TRUE(sameValue(v, r.written)) << qPrintable(v.toString());
        if (!r.written.isNull()) {
            // The type is checked as well, so an empty text must stay a string rather than
            // becoming another null-like value.
            EXPECT_EQ(v.typeId(), r.written.typeId());
        }
    }
}

TEST(FieldBinder, ABindingNamesAColumnOfTheTableAndOfItsKind)
{
    Form form;
    FieldBinder& b = form.binder;
    auto* edit = new QLineEdit(&form.window);
    auto* money = new MoneyEdit(&form.window);
    auto* date = new DateEdit(&form.window);
    auto* memo = new QPlainTextEdit(&form.window);
    // "Flg" is close to Flag but still unknown, so names get no loose matching. Wrong kinds throw
    // logic_error.
    EXPECT_THROW(b.text(edit, u"NoSuchColumn"), db::UnknownColumn);
    EXPECT_THROW(b.flag(new QCheckBox(&form.window), u"Flg"), db::UnknownColumn);
    EXPECT_THROW(b.text(edit, u"Amount"), std::logic_error);           // not text
    EXPECT_THROW(b.memo(memo, u"Stamp"), std::logic_error);
    EXPECT_THROW(b.money(money, u"Dec"), std::logic_error);            // a decimal is bound as decimal
    EXPECT_THROW(b.decimal(money, u"Amount"), std::logic_error);
    EXPECT_THROW(b.date(date, u"Txt"), std::logic_error);
    EXPECT_THROW(b.int16(edit, u"Txt"), std::logic_error);
    EXPECT_THROW(b.int32(edit, u"Small"), std::logic_error);           // 32 bits do not fit a 16-bit column
    // A TinyInt column holds 0..255, so int16 without a range is refused; with 0..255 it is taken.
    EXPECT_THROW(b.int16(edit, u"Choice"), std::logic_error);          // nor 16 bits a 0..255 column
    EXPECT_THROW(b.int16(edit, u"Small", 1, 10), std::logic_error);    // a range without 0 cannot be typed
    EXPECT_NO_THROW(b.int16(edit, u"Choice", 0, 255));
    // Column names match regardless of case. control() returns this latest line edit, which is the
    // last QLineEdit child of the window.
    EXPECT_NO_THROW(b.int16(new QLineEdit(&form.window), u"whole"));   // a 16-bit field fits a 32-bit column; any case
    EXPECT_EQ(b.control(u"WHOLE"), form.window.findChildren<QLineEdit*>().last());
}

TEST(FieldBinder, AWriteThatCopiesOtherColumnsShowsThemAndRemoveHandsOverNull)
{
    MemoryRow row({QStringLiteral("Party"), QStringLiteral("Memo")}, {QStringLiteral("A1"), QStringLiteral("from Alpha")});
    Form form;
    RowsModel* list = partyList(&form.window);
    auto* lu = new LookupCombo(&form.window);
    lu->setList(list, QStringLiteral("No"), QStringLiteral("Name"));
    auto* remove = new QToolButton(&form.window);
    remove->move(0, 60);
    auto* memo = new QPlainTextEdit(&form.window);
    memo->move(0, 100);
    QVariantList handed;
    // storeWith replaces the write: it records each key, sets Party and, for a non-null key,
    // copies "from " plus the shown name into Memo. reloadAfterStore then shows the copied memo.
    form.binder.lookupDialog(lu, remove, u"Party")
        .storeWith([&](const QVariant& key) {
            handed << key;
            row.setValue(QStringLiteral("Party"), key);
            if (!key.isNull())
                row.setValue(QStringLiteral("Memo"), QStringLiteral("from ") + lu->displayText());
            return true;
        })
        .reloadAfterStore();
    form.binder.memo(memo, u"Memo");
    form.show();
    form.binder.setRow(&row);
    form.binder.load();
    QSignalSpy edited(&form.binder, &FieldBinder::edited);

    // A row passed over is dropped when the row is shown anew ...
    lu->comboBox()->setCurrentIndex(0);   // the empty entry
    // Loading again drops the uncommitted empty entry and shows A1's Alpha. Committing that
    // unchanged key hands nothing over.
    form.binder.load();
    EXPECT_EQ(lu->comboBox()->currentText(), QStringLiteral("Alpha"));
    form.binder.commit(lu->comboBox());
    EXPECT_TRUE(handed.empty());
    lu->comboBox()->setCurrentIndex(2);   // Beta, passed over ...
    EXPECT_TRUE(handed.empty());
    // Beta is handed over only on commit, and the reload shows the memo it copied.
    form.binder.commit(lu->comboBox());   // ... and taken by the save
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("from Beta"));
    // Remove hands over null and clears the key. The callback copies nothing for null, so the memo
    // keeps "from Beta".
    remove->click();
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0].toString(), QStringLiteral("B2"));
    EXPECT_TRUE(handed[1].isNull());
    EXPECT_TRUE(lu->key().isEmpty());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("from Beta"));   // what was copied stays
    // Two edits, B2 and null. The memo shown again by the reload does not count.
    EXPECT_EQ(edited.size(), 2);   // the memo shown again is no edit of the user
}

TEST(FieldBinder, ReadOnlyAndDisabledControlsWriteNothing)
{
    MemoryRow row({QStringLiteral("Txt"), QStringLiteral("Flag"), QStringLiteral("Choice")}, {QStringLiteral("Acme"), false, 1});
    Form form;
    auto* text = new QLineEdit(&form.window);
    auto* box = new QCheckBox(QStringLiteral("Flag"), &form.window);
    box->move(0, 40);
    QButtonGroup* group = nullptr;
    QGroupBox* radios = radioBox(&form.window, &group);
    radios->move(0, 80);
    form.binder.text(text, u"Txt");
    form.binder.flag(box, u"Flag");
    form.binder.radio(group, u"Choice", {1, 0, 2}, radios);
    form.show();
    form.binder.setRow(&row);
    form.binder.load();

    // Read-only for the line edit, disabled for the check box and the radio box. Typed keys leave
    // "Acme", and a check set from code is refused by store(), which returns false.
    form.binder.setEditable(false);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(radios->isEnabled());
    typing(QStringLiteral("Other"))(text);
    box->setChecked(true);
    EXPECT_FALSE(form.binder.store(box));
    EXPECT_FALSE(form.binder.store(text));
    EXPECT_FALSE(row.isChanged());
    EXPECT_EQ(text->text(), QStringLiteral("Acme"));

    form.binder.setEditable(true);
    // The name matches without case, and only the radio box is disabled. The text field takes
    // typing again and writes "Other" at once.
    form.binder.setEnabled(u"choice", false);
    EXPECT_FALSE(radios->isEnabled());
    EXPECT_TRUE(box->isEnabled());
    typing(QStringLiteral("Other"))(text);
    EXPECT_EQ(row.value(QStringLiteral("Txt")).toString(), QStringLiteral("Other"));
}

TEST(FieldBinder, WithoutARowTheControlsAreEmptyAndNothingIsWritten)
{
    // The row has no Amount column, so typing into the money field writes nothing and emits no
    // edited.
    MemoryRow row({QStringLiteral("Txt")}, {QStringLiteral("Acme")});   // no Amount column
    Form form;
    auto* text = new QLineEdit(&form.window);
    auto* money = new MoneyEdit(&form.window);
    money->move(0, 40);
    form.binder.text(text, u"Txt");
    form.binder.money(money, u"Amount");
    form.show();
    form.binder.setRow(&row);
    form.binder.load();
    EXPECT_EQ(text->text(), QStringLiteral("Acme"));
    QSignalSpy edited(&form.binder, &FieldBinder::edited);
    typing(QStringLiteral("12"))(money);
    EXPECT_TRUE(edited.isEmpty());

    // With no row, load empties the controls, and typing neither writes nor signals; the old row
    // keeps "Acme".
    form.binder.setRow(nullptr);
    form.binder.load();
    EXPECT_TRUE(text->text().isEmpty());
    typing(QStringLiteral("Other"))(text);
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_EQ(row.value(QStringLiteral("Txt")).toString(), QStringLiteral("Acme"));
}

TEST(FieldBinder, CommitMakesTheFieldBeingEditedFinalAndKeepsUntouchedAmountsExact)
{
    MemoryRow row({QStringLiteral("Amount"), QStringLiteral("Small")}, {QVariant::fromValue(Money::fromRaw(12345678)), 5});
    Form form;
    auto* money = new MoneyEdit(&form.window);
    auto* number = new QLineEdit(&form.window);
    number->move(0, 40);
    money->setDecimals(2);
    form.binder.money(money, u"Amount");
    form.binder.int16(number, u"Small");
    form.show();
    form.binder.setRow(&row);
    form.binder.load();

    // Shown with two decimals, handed over with all four.
    form.binder.commit(money);
    // Commit on an untouched amount keeps raw 12345678. Re-reading the shown "1234.57" would give
    // 12345700 instead.
    EXPECT_EQ(row.value(QStringLiteral("Amount")).value<Money>(), Money::fromRaw(12345678));
    typing(QStringLiteral("7.25"))(money);
    form.binder.commit(money);
    EXPECT_EQ(money->text(), QStringLiteral("7.25"));
    // "7.25" is written as raw 72500, and the text stays as typed.
    EXPECT_EQ(row.value(QStringLiteral("Amount")).value<Money>(), Money::fromRaw(72500));

    QSignalSpy refused(&form.binder, &FieldBinder::refused);
    typing(QStringLiteral("-"))(number);
    form.binder.commit(number);
    ASSERT_EQ(refused.size(), 1);
    // `refused` carries the column name and the refused text. The field then shows the row's 5
    // again, and the row keeps 5.
    EXPECT_EQ(refused[0].at(0).toString(), QStringLiteral("Small"));
    EXPECT_EQ(refused[0].at(1).toString(), QStringLiteral("-"));
    EXPECT_EQ(number->text(), QStringLiteral("5"));
    EXPECT_EQ(row.value(QStringLiteral("Small")).toInt(), 5);
}

TEST(MemoryRow, TellsItsChangesByMeaningAndForgetsThem)
{
    // Fewer values than columns: Name has none and reads as null. Column lookup ignores case, and
    // setValue on an unknown column returns false.
    MemoryRow row({QStringLiteral("Amount"), QStringLiteral("Name")}, {QStringLiteral("12.5000")});
    EXPECT_TRUE(row.hasColumn(QStringLiteral("amount")));
    EXPECT_FALSE(row.hasColumn(QStringLiteral("Other")));
    EXPECT_FALSE(row.setValue(QStringLiteral("Other"), 1));
    EXPECT_TRUE(row.value(QStringLiteral("Name")).isNull());
    row.setValue(QStringLiteral("AMOUNT"), QVariant::fromValue(Money::fromRaw(125000)));
    // The stored text "12.5000" and Money raw 125000 mean the same amount, so no change is
    // recorded.
    EXPECT_FALSE(row.isChanged());   // the same amount
    row.setValue(QStringLiteral("Name"), QStringLiteral("Acme"));
    EXPECT_TRUE(row.isChanged(QStringLiteral("Name")));
    EXPECT_FALSE(row.isChanged(QStringLiteral("Amount")));
    // revert drops the change to Name, which reads null again.
    row.revert();
    EXPECT_FALSE(row.isChanged());
    EXPECT_TRUE(row.value(QStringLiteral("Name")).isNull());
}

} // namespace
