// Money, date, upper-case and calculator fields: what typing gives, what is refused, and that
// only the user's edits are reported.
#include "FieldEdits.h"
#include "PasswordEcho.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using hv::Money;
using namespace hv::ui;

namespace {

// Turns an optional amount into its plain text, or "NULL" when empty, so that EXPECT_EQ compares
// readable strings and a failure prints both values.
std::string show(const std::optional<Money>& m)
{
    return m ? m->toPlainString().toStdString() : std::string("NULL");
}

// Types into a fresh field and leaves it (Tab to another field).
template <typename Edit>
struct Typing {
    QWidget window;
    // Both fields are children of window, so they are deleted with it when the fixture goes out of
    // scope. Members start in declaration order, which is why window must be declared before the
    // two fields whose initializers use it.
    Edit* edit = new Edit(&window);
    QLineEdit* other = new QLineEdit(&window);
    Typing()
    {
        // Moves the second field below the first so the two do not overlap in the shown window.
        other->move(0, 40);
        window.show();
        window.activateWindow();
        // leave() depends on focus moving between the two fields, so the window must be active
        // first. A timeout is only recorded as a failure, and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    void type(const QString& text)
    {
        QTest::keyClicks(edit, text);
    }
    // Giving focus to the other field with a tab reason makes the edit lose focus as if Tab had
    // been pressed, which is when the edits settle their text.
    void leave() { other->setFocus(Qt::TabFocusReason); }
};

TEST(MoneyEdit, TypedTextGivesExactAmountsAndRefusesTheRest)
{
    // raw counts ten-thousandths, so 125000 is 12.5000. With decimals 2 and inputDecimals 4,
    // "12.3456" keeps raw 123456 but is shown as "12.35" after leaving.
    struct Case {
        int decimals;
        const char* typed;
        const char* shownWhileTyping;   // what the validator let through
        std::optional<int64_t> raw;     // value after leaving the field (ten-thousandths)
        const char* shownAfter;
        int inputDecimals = -1;         // decimals that may be typed; -1: as many as shown
        const char* prefix = "";
    };
    // For example, at decimals 0 the text "7.5" becomes "75": the point is refused, and the 5 that
    // follows is appended, giving 750000. At decimals 2, "12.345" stops at "12.34" (123400)
    // because the third decimal is refused.
    const Case cases[] = {
        {2, "12.5", "12.5", 125000, "12.50"},
        {2, "12a.5", "12.5", 125000, "12.50"},            // letters cannot be typed
        {2, ".5", ".5", 5000, "0.50"},
        {2, "-3.25", "-3.25", -32500, "-3.25"},
        {2, "1,234.56", "1,234.56", 12345600, "1234.56"},
        {2, "12.345", "12.34", 123400, "12.34"},          // a third decimal cannot be typed
        {2, "12.3.4", "12.34", 123400, "12.34"},          // nor a second point
        {4, "0.0001", "0.0001", 1, "0.0001"},
        {0, "7.5", "75", 750000, "75"},                   // no decimals: the point is refused
        {2, "x", "", std::nullopt, ""},                   // empty means NULL
        {2, "92233720368547758", "922337203685477", 9223372036854770000, "922337203685477.00"},   // no more digits than hv::Money holds
        // Showing two decimals, taking the four a money column holds, kept exactly.
        {2, "12.3456", "12.3456", 123456, "12.35", 4},
        {2, "12.34567", "12.3456", 123456, "12.35", 4},     // a fifth cannot be typed
        {2, "0.0049", "0.0049", 49, "0.00", 4},
        {2, "12.5", "12.5", 125000, "12.50", 4},
        // A sign before the amount: shown, and taken whether typed or not.
        {2, "$12.5", "$12.5", 125000, "$12.50", -1, "$"},
        {2, "1234.5", "1234.5", 12345000, "$1234.50", -1, "$"},
        {2, "12$", "12", 120000, "$12.00", -1, "$"},        // only before the amount
        {2, "$", "$", std::nullopt, "", -1, "$"},
    };
    // Each case gets a fresh window and field, so neither focus nor an earlier value carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typing<MoneyEdit> t;
        t.edit->setDecimals(c.decimals);
        // A case without inputDecimals leaves the field's default, which lets as many decimals be
        // typed as are shown.
        if (c.inputDecimals >= 0)
            t.edit->setInputDecimals(c.inputDecimals);
        t.edit->setPrefix(QString::fromLatin1(c.prefix));
        t.type(QString::fromLatin1(c.typed));
        EXPECT_EQ(t.edit->text(), QString::fromLatin1(c.shownWhileTyping));
        // An empty raw means the field is expected to read as NULL.
        const std::optional<Money> expected = c.raw ? std::optional(Money::fromRaw(*c.raw)) : std::nullopt;
        // Read before leaving, so value() must follow the typed text without waiting for focus to
        // leave.
        EXPECT_EQ(show(t.edit->value()), show(expected));   // read while the text stands
        t.leave();
        EXPECT_EQ(show(t.edit->value()), show(expected));
        EXPECT_EQ(t.edit->text(), QString::fromLatin1(c.shownAfter));
        // Every case also checks that the amount stays right-aligned.
        EXPECT_EQ(t.edit->alignment() & Qt::AlignRight, Qt::AlignRight);
    }
}

TEST(MoneyEdit, IncompleteTextIsRefusedOnLeaving)
{
    Typing<MoneyEdit> t;
    t.edit->setValue(Money::fromRaw(99900));
    // The spy is made after setValue, so it counts only refusals of typed text.
    QSignalSpy refused(t.edit, &FieldEdit::inputRefused);
    t.edit->clear();
    t.type("-");
    // A lone "-" is not yet an amount, so value() keeps the earlier 9.99 (99900 ten-thousandths)
    // instead of turning NULL.
    EXPECT_EQ(t.edit->value(), Money::fromRaw(99900));   // "-" is no amount yet
    t.leave();
    // Leaving with unfinished text puts back the last good amount and emits inputRefused once,
    // carrying the refused text.
    EXPECT_EQ(t.edit->text(), "9.99");
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), "-");
}

TEST(MoneyEdit, RangeNullAndGrouping)
{
    {
        Typing<MoneyEdit> t;
        // Money() is the zero minimum, and 9999900 ten-thousandths is 999.99.
        t.edit->setRange(Money(), Money::fromRaw(9999900));   // 0 to 999.99
        t.type("-1000");
        // With a minimum of 0 the "-" is refused. "1", "0" and "0" are taken, and the last "0" is
        // refused because 1000 would pass 999.99.
        EXPECT_EQ(t.edit->text(), "100");   // no sign, and no digit beyond the maximum
    }
    {
        Typing<MoneyEdit> t;
        // When NULL is not allowed, setting no value gives zero, shown as "0.00".
        t.edit->setAllowNull(false);
        t.edit->setValue(std::nullopt);
        EXPECT_EQ(t.edit->value(), Money());
        EXPECT_EQ(t.edit->text(), "0.00");
        t.edit->clear();
        t.type("5");
        t.edit->clear();
        // Clearing the text and leaving also gives zero back rather than NULL.
        t.leave();
        EXPECT_EQ(t.edit->value(), Money());
        EXPECT_EQ(t.edit->text(), "0.00");
    }
    {
        Typing<MoneyEdit> t;
        t.edit->setGrouping(true);
        // 12345675000 ten-thousandths is 1,234,567.5.
        t.edit->setValue(Money::fromRaw(12345675000));
        EXPECT_EQ(t.edit->text(), "1,234,567.50");
        t.edit->selectAll();
        // selectAll makes the typed text replace the old one. It is typed without commas, and
        // grouping is added again on leaving, giving 25000001000 ten-thousandths.
        t.type("2500000.1");
        t.leave();
        EXPECT_EQ(t.edit->text(), "2,500,000.10");
        EXPECT_EQ(t.edit->value(), Money::fromRaw(25000001000));
    }
}

TEST(MoneyEdit, UntouchedValueKeepsItsFourDecimals)
{
    MoneyEdit edit;
    // A value set by the program keeps all four decimals; only the text is rounded to the two
    // shown.
    edit.setValue(Money::fromRaw(123456));   // 12.3456 shown as 12.35
    EXPECT_EQ(edit.text(), "12.35");
    EXPECT_EQ(edit.value(), Money::fromRaw(123456));
}

TEST(FieldEdits, OnlyUserEditsAreReported)
{
    MoneyEdit money;
    DateEdit date;
    UpperCaseEdit upper;
    CalcEdit calc;
    QSignalSpy s1(&money, &FieldEdit::valueEdited), s2(&date, &FieldEdit::valueEdited),
        s3(&upper, &FieldEdit::valueEdited), s4(&calc, &FieldEdit::valueEdited);
    // Nothing from here to the commits is typed, so none of it may emit valueEdited. That includes
    // changing the decimals and changing them back.
    money.setValue(Money::fromWhole(5));
    money.setDecimals(3);
    money.setDecimals(2);
    date.setDate(QDate(2024, 1, 2));
    upper.setText("abc");
    calc.setValue(Money::fromWhole(7));
    money.commit();
    date.commit();
    calc.commit();
    EXPECT_EQ(s1.count() + s2.count() + s3.count() + s4.count(), 0);

    // With the cursor at 0, the 1 goes in front of the existing text, a single edit.
    money.setCursorPosition(0);
    QTest::keyClick(&money, Qt::Key_1);
    QTest::keyClick(&date, Qt::Key_Backspace);
    QTest::keyClick(&upper, Qt::Key_D, Qt::NoModifier);
    // Two key clicks, and each one is reported, which is why the count below is 2.
    QTest::keyClicks(&calc, "*2");
    EXPECT_EQ(s1.count(), 1);
    EXPECT_EQ(s2.count(), 1);
    EXPECT_EQ(s3.count(), 1);
    EXPECT_EQ(s4.count(), 2);
}

TEST(DateInput, TwoDigitYearsAndForms)
{
    struct Case {
        const char* text;
        hv::ui::InputState state;
        QDate date;
    };
    using S = hv::ui::InputState;
    // Two-digit years 00 to 49 fall in 20xx and 50 to 99 in 19xx. Six or eight bare digits read as
    // month, day, year. Impossible means well-formed but no such date (Feb 29 2023, month 13,
    // April 31). Incomplete text can still become a date as typing goes on. Invalid text cannot,
    // whatever is typed next.
    const Case cases[] = {
        {"01/05/49", S::Valid, QDate(2049, 1, 5)},
        {"01/05/50", S::Valid, QDate(1950, 1, 5)},
        {"12/31/00", S::Valid, QDate(2000, 12, 31)},
        {"12/31/99", S::Valid, QDate(1999, 12, 31)},
        {"1/5/2024", S::Valid, QDate(2024, 1, 5)},
        {"7-4-1976", S::Valid, QDate(1976, 7, 4)},
        {"010524", S::Valid, QDate(2024, 1, 5)},
        {"01052024", S::Valid, QDate(2024, 1, 5)},
        {"02/29/2024", S::Valid, QDate(2024, 2, 29)},
        {"02/29/2023", S::Impossible, {}},
        {"13/01/2024", S::Impossible, {}},
        {"00/10/2024", S::Impossible, {}},
        {"04/31/24", S::Impossible, {}},
        {"12/31/202", S::Incomplete, {}},
        {"12/31/", S::Incomplete, {}},
        {"1231", S::Incomplete, {}},
        {"12/31/2024/1", S::Invalid, {}},
        {"123/1/2024", S::Invalid, {}},
        {"12/31/20245", S::Invalid, {}},
        {"Jan 5", S::Invalid, {}},
        {"", S::Empty, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // parseDateInput needs no widget, so these cases run without a window.
        const DateInput in = parseDateInput(QString::fromLatin1(c.text));
        EXPECT_EQ(in.state, c.state);
        EXPECT_EQ(in.date, c.date);
    }
}

TEST(DateEdit, TypingAcceptsDatesAndRefusesImpossibleOnes)
{
    struct Case {
        const char* typed;
        QDate after;        // the date after leaving the field
        const char* shown;
        bool refused;
    };
    const QDate before(2020, 6, 15);
    // Refused cases put back the earlier date, 06/15/2020, and emit inputRefused once. An
    // unfinished "6/1" is refused on leaving as well. Empty text is accepted as no date.
    const Case cases[] = {
        {"1/5/49", QDate(2049, 1, 5), "01/05/2049", false},
        {"1/5/50", QDate(1950, 1, 5), "01/05/1950", false},
        {"12/31/2024", QDate(2024, 12, 31), "12/31/2024", false},
        {"12/3x1/2024", QDate(2024, 12, 31), "12/31/2024", false},   // letters cannot be typed
        {"02/30/2024", before, "06/15/2020", true},
        {"13/13/13", before, "06/15/2020", true},
        {"6/1", before, "06/15/2020", true},
        {"", QDate(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typing<DateEdit> t;
        t.edit->setDate(before);
        QSignalSpy refused(t.edit, &FieldEdit::inputRefused);
        // Clearing first means the typed text stands alone rather than joining the earlier date.
        t.edit->clear();
        t.type(QString::fromLatin1(c.typed));
        t.leave();
        EXPECT_EQ(t.edit->date(), c.after);
        EXPECT_EQ(t.edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(refused.count(), c.refused ? 1 : 0);
    }
}

TEST(DateEdit, EmptyRefusedWhenNotAllowedAndRangeChecked)
{
    Typing<DateEdit> t;
    t.edit->setAllowEmpty(false);
    t.edit->setRange(QDate(2000, 1, 1), QDate(2030, 12, 31));
    t.edit->setDate(QDate(2024, 5, 6));
    t.edit->clear();
    t.leave();
    // Empty is not allowed here, so the cleared field gets its date back.
    EXPECT_EQ(t.edit->text(), "05/06/2024");
    t.edit->setFocus();
    t.edit->clear();
    t.type("1/1/1999");
    t.leave();
    // 1999 lies before the range, so the earlier date stays.
    EXPECT_EQ(t.edit->date(), QDate(2024, 5, 6));
    t.edit->setFocus();
    t.edit->selectAll();
    t.type("010130");
    QTest::keyClick(t.edit, Qt::Key_Return);
    // "010130" reads as month, day, two-digit year, giving 01/01/2030 inside the range. Return
    // settles it without leaving the field.
    EXPECT_EQ(t.edit->text(), "01/01/2030");
}

TEST(DateEdit, CalendarPickIsAUserEdit)
{
    Typing<DateEdit> t;
    t.edit->setDate(QDate(2024, 3, 10));
    QSignalSpy edited(t.edit, &FieldEdit::valueEdited);
    // F4 opens the calendar popup, which starts on the field's current date.
    QTest::keyClick(t.edit, Qt::Key_F4);
    QCalendarWidget* calendar = t.edit->calendarPopup();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 10));
    // Emitting clicked stands for a user's pick: the popup closes, the date is taken, and it
    // counts as one user edit.
    emit calendar->clicked(QDate(2024, 3, 21));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(t.edit->date(), QDate(2024, 3, 21));
    EXPECT_EQ(t.edit->text(), "03/21/2024");
    EXPECT_EQ(edited.count(), 1);
}

TEST(UpperCaseEdit, TypedAndPastedLettersBecomeCapitalsWithinTheLength)
{
    Typing<UpperCaseEdit> t;
    t.edit->setObjectName("EFLaCaSCAC");
    t.edit->setMaxLength(4);
    // Letters become capitals and digits stay, and typing stops at the maximum length, so only
    // "ab1c" gets in.
    t.type("ab1c9z");
    EXPECT_EQ(t.edit->text(), "AB1C");

    t.edit->setMaxLength(10);
    // Text set by the program is not changed to capitals.
    t.edit->setText("abc");   // set by the program: shown as stored
    EXPECT_EQ(t.edit->text(), "abc");

    t.edit->clear();
    QApplication::clipboard()->setText("xy-z");
    t.edit->paste();
    EXPECT_EQ(t.edit->text(), "XY-Z");
    // Pasted text is changed to capitals, and the cursor ends after it.
    EXPECT_EQ(t.edit->cursorPosition(), 4);
}

TEST(CalcArithmetic, ExactResults)
{
    struct Case {
        const char* text;
        std::optional<int64_t> raw;
    };
    // Results are in ten-thousandths, rounded to four decimals, away from zero on halves. So 1/3
    // gives 3333, 2/3 gives 6667 and -2/3 gives -6667. Multiplication binds tighter than addition
    // (2+3*4 is 14), a sign may follow an operator, and commas are grouping ("1,200 - 15" is
    // 1185). Division by zero, a dangling operator, an unclosed bracket, two numbers with no
    // operator, empty text, and a result larger than Money holds all give no value.
    const Case cases[] = {
        {"12*3", 360000},
        {"(10 + 2.5) / 4", 31250},
        {"2*-3", -60000},
        {"-(2+3)*2", -100000},
        {"1,200 - 15", 11850000},
        {"0.1+0.2", 3000},
        {"1/3", 3333},
        {"2/3", 6667},
        {"-2/3", -6667},
        {"2+3*4", 140000},
        {"10/0", std::nullopt},
        {"12*", std::nullopt},
        {"(1+2", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {"922337203685477*10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = evaluateArithmetic(QString::fromLatin1(c.text));
        const std::optional<Money> expected = c.raw ? std::optional(Money::fromRaw(*c.raw)) : std::nullopt;
        EXPECT_EQ(show(v), show(expected));
    }
}

TEST(CalcEdit, EnterShowsTheResultCutToTheDecimals)
{
    struct Case {
        int decimals;
        const char* typed;
        const char* shown;
        std::optional<int64_t> raw;
        bool refused;
    };
    // The result is cut, not rounded, to the shown decimals, and the value itself is cut too:
    // 3.125 becomes 3.12 (31200), and 12.6 becomes 12. The "e" of "1e5" cannot be typed, leaving
    // "15". A refused expression brings back 7 and emits inputRefused once.
    const Case cases[] = {
        {0, "12*3", "36", 360000, false},
        {0, "12.6", "12", 120000, false},          // the whole part, as a weight keeps it
        {0, "1e5", "15", 150000, false},           // letters cannot be typed
        {2, "(10+2.5)/4", "3.12", 31200, false},
        {0, "10/0", "7", 70000, true},             // refused: the last good value again
        {0, "12*", "7", 70000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Typing<CalcEdit> t;
        t.edit->setObjectName("EFCFWeight");
        t.edit->setDecimals(c.decimals);
        // 7 is set before the spy and the clear, so refused cases have a last good value to return
        // to.
        t.edit->setValue(Money::fromWhole(7));
        QSignalSpy refused(t.edit, &FieldEdit::inputRefused);
        t.edit->clear();
        t.type(QString::fromLatin1(c.typed));
        // Return evaluates the expression and shows the result.
        QTest::keyClick(t.edit, Qt::Key_Return);
        EXPECT_EQ(t.edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(show(t.edit->value()), show(c.raw ? std::optional(Money::fromRaw(*c.raw)) : std::nullopt));
        EXPECT_EQ(refused.count(), c.refused ? 1 : 0);
    }
}

TEST(CalcEdit, GroupingAndRange)
{
    Typing<CalcEdit> t;
    t.edit->setGrouping(true);
    t.edit->setRange(Money(), Money::fromWhole(99999999));
    t.type("1000*1000");
    t.leave();
    // Leaving evaluates 1000*1000 and shows it grouped.
    EXPECT_EQ(t.edit->text(), "1,000,000");
    t.edit->setFocus();
    t.edit->selectAll();
    t.type("0-5");
    t.leave();
    // 0-5 is -5, below the minimum of zero, so the previous result stays.
    EXPECT_EQ(t.edit->text(), "1,000,000");   // below the range: refused
}

} // namespace

// A password field draws one "*" for each character: exactly what a plain field holding as many
// stars draws, whatever the style's own masking character.
TEST(PasswordEcho, ShowsOneStarPerCharacter)
{
    for (const char* typed : {"a", "tulip", "TULIPBED12"}) {
        QLineEdit password;
        // showStarsForPassword sets the password field's look. The plain field copies the same
        // style sheet so that only the text differs between them.
        showStarsForPassword(&password);
        password.setText(QString::fromLatin1(typed));
        QLineEdit plain;
        plain.setStyleSheet(password.styleSheet());
        // One star for each typed character.
        plain.setText(QString(static_cast<int>(qstrlen(typed)), u'*'));
        for (QLineEdit* e : {&password, &plain}) {
            e->resize(200, 28);
            // Equal size and polishing let the two grabs be compared pixel for pixel.
            e->ensurePolished();
        }
        EXPECT_EQ(password.grab().toImage(), plain.grab().toImage()) << typed;
        // The stars change only the drawing; text() still returns what was typed.
        EXPECT_EQ(password.text(), QString::fromLatin1(typed));
    }
}
