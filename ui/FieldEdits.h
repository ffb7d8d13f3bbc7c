#pragma once
// Field edits of the forms: money, date, upper-case text and a calculator field. Each emits
// `valueEdited` on every change the user makes (typing, pasting, picking from its pop-up) and
// never when the program sets its value. Text that cannot be taken is refused: letters in a
// number cannot be typed, and an incomplete or impossible value is replaced by the last good
// one when the user leaves the field or presses Enter (`inputRefused` tells the window).
#include "db/Money.h"

#include <QDate>
#include <QLineEdit>
#include <QValidator>
#include <optional>

class QCalendarWidget;

namespace hv::ui {

// What typed text amounts to.
enum class InputState {
    Empty,        // nothing typed
    Incomplete,   // a beginning that more typing can complete ("-", "12/", "3/4/2")
    Valid,
    Impossible,   // complete but not a value ("02/30/2023", "13/01/2024", "12/0")
    Invalid,      // can never be a value (letters, too many decimals, too many parts)
};

struct MoneyInput {
    InputState state = InputState::Empty;
    hv::Money value;
};
// "12.5", "-3", ".25", "1,234.50" (commas are ignored). More than `decimals` decimals, letters,
// a second point or a sign that is not allowed make it Invalid; a number too large for
// hv::Money is Invalid.
MoneyInput parseMoneyInput(const QString& text, int decimals, bool allowNegative = true);

struct DateInput {
    InputState state = InputState::Empty;
    QDate date;
};
// "m/d/yy", "mm/dd/yyyy", also with "-" or "." between the parts, or the digits alone
// ("mmddyy", "mmddyyyy"). Years of one or two digits are read 1950 to 2049 (49 -> 2049,
// 50 -> 1950).
DateInput parseDateInput(const QString& text);
// The year a one- or two-digit year stands for.
int expandTwoDigitYear(int year);

// Evaluates "12*3", "(10 + 2.5) / 4", "-2*-3", "1,200 - 15": + - * / and parentheses, exact to
// four decimals at every step (half away from zero). Nothing for malformed text, a division by
// zero or an amount too large.
std::optional<hv::Money> evaluateArithmetic(const QString& expression);

// Whole numbers within a range: anything outside it cannot be typed (a plain QIntValidator lets
// "40000" through as an intermediate value of 0..32767). The empty text and a lone "-" (when
// negative numbers are allowed) are intermediate. Ranges always include 0.
class WholeNumberValidator : public QValidator {
public:
    WholeNumberValidator(qint64 minimum, qint64 maximum, QObject* parent = nullptr)
        : QValidator(parent), min_(minimum), max_(maximum) {}
    qint64 minimum() const { return min_; }
    qint64 maximum() const { return max_; }
    State validate(QString& input, int& pos) const override;

private:
    qint64 min_;
    qint64 max_;
};

class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldEdit(QWidget* parent = nullptr);

    // Makes the typed text final now, as leaving the field does: answers false when it was
    // refused (the field then shows its last good value).
    bool commit();

signals:
    void valueEdited();
    void inputRefused(const QString& text);

protected:
    // Normalises the text and keeps its value (true), or refuses it (false).
    virtual bool acceptInput() { return true; }
    // Shows the last good value again.
    virtual void showAccepted() {}
    // Called on each change the user makes, before `valueEdited` is emitted.
    virtual void userTextEdited() {}

    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // For pop-ups that set the value on the user's behalf.
    void emitValueEdited() { emit valueEdited(); }
};

class MoneyEdit : public FieldEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    void setDecimals(int decimals);   // 0 to 4; 2 by default
    int decimals() const { return decimals_; }
    // Decimals the user may type (0 to 4; as many as are shown when not set): a field that shows
    // two may take the four a money column holds, kept exactly while it shows them rounded.
    void setInputDecimals(int decimals);
    int inputDecimals() const { return inputDecimals_ < 0 ? decimals_ : inputDecimals_; }
    // A sign shown before the amount ("$"); the user may type it or leave it out.
    void setPrefix(const QString& prefix);
    QString prefix() const { return prefix_; }
    // A text of the field without the prefix.
    QString amountText(const QString& text) const;
    // Whether the empty field means NULL (default); otherwise it means zero.
    void setAllowNull(bool allow) { allowNull_ = allow; }
    bool allowNull() const { return allowNull_; }
    void setRange(hv::Money minimum, hv::Money maximum);
    hv::Money minimum() const { return min_; }
    hv::Money maximum() const { return max_; }
    // Thousands separators in the shown value ("###,###,###.##").
    void setGrouping(bool on);

    // The value of the text as it stands (NULL for an empty field when NULL is allowed); text
    // that is not a value yet gives the last good value.
    std::optional<hv::Money> value() const;
    hv::Money valueOrZero() const { return value().value_or(hv::Money()); }
    void setValue(std::optional<hv::Money> value);

    QString format(std::optional<hv::Money> value) const;
    bool inRange(hv::Money value) const { return value >= min_ && value <= max_; }

protected:
    bool acceptInput() override;
    void showAccepted() override;

private:
    int decimals_ = 2;
    int inputDecimals_ = -1;
    QString prefix_;
    bool allowNull_ = true;
    bool grouping_ = false;
    hv::Money min_;
    hv::Money max_;
    std::optional<hv::Money> accepted_;
};

class DateEdit : public FieldEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    void setAllowEmpty(bool allow) { allowEmpty_ = allow; }
    bool allowEmpty() const { return allowEmpty_; }
    // Dates outside the range are refused; 01/01/1753 to 12/31/9999 by default.
    void setRange(const QDate& minimum, const QDate& maximum);
    QDate minimum() const { return min_; }
    QDate maximum() const { return max_; }

    // The date of the text as it stands (a null date for an empty field); text that is not a
    // date gives the last good date.
    QDate date() const;
    void setDate(const QDate& date);

    // The calendar pop-up (also Alt+Down and F4); picking a day counts as a user edit.
    void showCalendar();
    QCalendarWidget* calendarPopup() const { return calendar_; }

    static QString format(const QDate& date);

protected:
    bool acceptInput() override;
    void showAccepted() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick(const QDate& date);

    bool allowEmpty_ = true;
    QDate min_;
    QDate max_;
    QDate accepted_;
    QCalendarWidget* calendar_ = nullptr;
};

// Text whose every typed letter becomes upper case; the length limit is QLineEdit's maxLength.
// Text the program sets is shown as it is.
class UpperCaseEdit : public FieldEdit {
    Q_OBJECT
public:
    explicit UpperCaseEdit(QWidget* parent = nullptr);
    explicit UpperCaseEdit(int maxLength, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void userTextEdited() override;
};

// A number field that takes simple arithmetic ("12*3", "(10+2)/4") and shows the result when
// the user presses Enter or leaves it. The value is cut (toward zero) to the shown decimals, so
// a weight field with no decimals keeps the whole part.
class CalcEdit : public FieldEdit {
    Q_OBJECT
public:
    explicit CalcEdit(QWidget* parent = nullptr);

    void setDecimals(int decimals);   // 0 to 4; 0 by default
    int decimals() const { return decimals_; }
    void setAllowNull(bool allow) { allowNull_ = allow; }
    void setRange(hv::Money minimum, hv::Money maximum);
    void setGrouping(bool on);

    // The value of the text as it stands, evaluated; text that is not a value yet gives the last
    // good value.
    std::optional<hv::Money> value() const;
    hv::Money valueOrZero() const { return value().value_or(hv::Money()); }
    void setValue(std::optional<hv::Money> value);

    QString format(std::optional<hv::Money> value) const;

protected:
    bool acceptInput() override;
    void showAccepted() override;

private:
    std::optional<hv::Money> evaluate(const QString& text, bool* ok) const;

    int decimals_ = 0;
    bool allowNull_ = true;
    bool grouping_ = false;
    hv::Money min_;
    hv::Money max_;
    std::optional<hv::Money> accepted_;
};

} // namespace hv::ui
