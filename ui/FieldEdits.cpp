/*
 * Implements the line edits that keep a last accepted value beside the text being typed. FieldEdit
 * commits on Enter or on a real move of the focus; when the subclass's acceptInput refuses, it
 * shows the accepted value again, beeps and emits inputRefused. MoneyEdit and CalcEdit keep an
 * accepted amount and DateEdit an accepted date. Their validators call text they cannot yet judge
 * Intermediate, so typing may pass through unfinished states, and call Invalid only the keystrokes
 * that no further typing could repair. value() and date() read the live text without committing
 * it, and fall back to the accepted value when the text is not usable.
 */
#include "FieldEdits.h"

#include "RowsModel.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QValidator>
#include <limits>

namespace hv::ui {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

hv::Money largestMoney()
{
    return hv::Money::fromRaw(std::numeric_limits<int64_t>::max());
}

hv::Money smallestMoney()
{
    // The negated maximum is used instead of the minimum, which keeps the range symmetric, so
    // negating any amount inside it stays representable; fromWide uses the same bounds.
    return hv::Money::fromRaw(-std::numeric_limits<int64_t>::max());
}

// Cuts an amount toward zero to `decimals` decimals.
hv::Money cutToDecimals(hv::Money value, int decimals)
{
    // unit is 10 raised to (4 − decimals) raw units, and integer division truncates toward zero:
    // with 2 decimals, unit is 100, so raw 12345 becomes 12300 and raw −12345 becomes −12300.
    int64_t unit = 1;
    for (int k = std::clamp(decimals, 0, 4); k < 4; ++k)
        unit *= 10;
    return hv::Money::fromRaw(value.raw() / unit * unit);
}

// ---- arithmetic ----------------------------------------------------------------------------

__extension__ typedef __int128 Wide;

std::optional<hv::Money> fromWide(Wide v)
{
    // A result outside the symmetric range gives nullopt, which ends the loops in expression and
    // term, so an overflow anywhere makes the whole calculation fail.
    if (v > std::numeric_limits<int64_t>::max() || v < -std::numeric_limits<int64_t>::max())
        return std::nullopt;
    return hv::Money::fromRaw(static_cast<int64_t>(v));
}

// Quotient rounded half away from zero.
Wide divideRounded(Wide numerator, Wide denominator)
{
    // Truncating division first, then one step away from zero when the remainder is at least half
    // the divisor: 7/2 gives q 3, r 1, 2·1 ≥ 2, so 4; −7/2 gives q −3 with signs differing, so −4.
    Wide q = numerator / denominator;
    Wide r = numerator % denominator;
    if (r < 0)
        r = -r;
    const Wide d = denominator < 0 ? -denominator : denominator;
    if (2 * r >= d)
        q += ((numerator < 0) != (denominator < 0)) ? -1 : 1;
    return q;
}

class Calculator {
public:
    explicit Calculator(QStringView text) : s_(text) {}

    std::optional<hv::Money> run()
    {
        // Every character must be consumed, so text such as "5 5" or "2)" fails even though a
        // leading part parses.
        auto v = expression();
        skipBlanks();
        if (!v || pos_ != s_.size())
            return std::nullopt;
        return v;
    }

private:
    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    bool take(QChar c)
    {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::optional<hv::Money> expression()
    {
        // Left-associative sums of terms, so "10-2-3" is (10−2)−3 = 5; multiplication binds
        // tighter through term.
        auto left = term();
        while (left) {
            if (take(u'+')) {
                const auto right = term();
                if (!right)
                    return std::nullopt;
                left = fromWide(static_cast<Wide>(left->raw()) + right->raw());
            } else if (take(u'-')) {
                const auto right = term();
                if (!right)
                    return std::nullopt;
                left = fromWide(static_cast<Wide>(left->raw()) - right->raw());
            } else {
                break;
            }
        }
        return left;
    }

    std::optional<hv::Money> term()
    {
        auto left = factor();
        while (left) {
            if (take(u'*')) {
                const auto right = factor();
                if (!right)
                    return std::nullopt;
                // The product of two raw values carries the scale twice, so one Scale is divided
                // back out with rounding; 1.5 * 2 gives 3.
                left = fromWide(divideRounded(static_cast<Wide>(left->raw()) * right->raw(), hv::Money::Scale));
            } else if (take(u'/')) {
                const auto right = factor();
                if (!right || right->raw() == 0)
                    return std::nullopt;
                // The numerator is scaled up before dividing so the quotient keeps Money's scale;
                // a zero divisor was refused just above.
                left = fromWide(divideRounded(static_cast<Wide>(left->raw()) * hv::Money::Scale, right->raw()));
            } else {
                break;
            }
        }
        return left;
    }

    std::optional<hv::Money> factor()
    {
        // Nesting of unary signs and parentheses is capped at 64 levels, so deeper input fails
        // instead of recursing further.
        if (++depth_ > 64)
            return std::nullopt;
        std::optional<hv::Money> v;
        if (take(u'-')) {
            v = factor();
            if (v)
                v = -*v;
        } else if (take(u'+')) {
            v = factor();
        } else if (take(u'(')) {
            v = expression();
            if (v && !take(u')'))
                v = std::nullopt;
        } else {
            v = number();
        }
        --depth_;
        return v;
    }

    std::optional<hv::Money> number()
    {
        skipBlanks();
        QString digits;
        // Commas are skipped as thousands separators, so "1,000.5" gives the digits "1000.5";
        // Money::parse then decides whether the collected digits and points form a number.
        while (pos_ < s_.size() && (isAsciiDigit(s_[pos_]) || s_[pos_] == u'.' || s_[pos_] == u',')) {
            if (s_[pos_] != u',')
                digits += s_[pos_];
            ++pos_;
        }
        if (digits.isEmpty())
            return std::nullopt;
        return hv::Money::parse(digits);
    }

    QStringView s_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

// ---- validators ----------------------------------------------------------------------------

class MoneyValidator : public QValidator {
public:
    explicit MoneyValidator(MoneyEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override
    {
        // A leading minus is allowed only when the edit's minimum is below zero.
        const MoneyInput in = parseMoneyInput(edit_->amountText(input), edit_->inputDecimals(), edit_->minimum() < hv::Money());
        switch (in.state) {
        case InputState::Empty:
            return edit_->allowNull() ? Acceptable : Intermediate;
        case InputState::Incomplete:
        case InputState::Impossible:
            return Intermediate;
        case InputState::Invalid:
            return Invalid;
        case InputState::Valid:
            // More digits only make an amount larger: refuse the digit that leaves the range.
            if ((in.value > edit_->maximum() && in.value > hv::Money()) || (in.value < edit_->minimum() && in.value < hv::Money()))
                return Invalid;
            // A value on the right side of zero but short of the range stays Intermediate: with
            // range 10..100, "5" may still become "50", while "500" is blocked above.
            return edit_->inRange(in.value) ? Acceptable : Intermediate;
        }
        return Invalid;
    }

private:
    MoneyEdit* edit_;
};

class DateValidator : public QValidator {
public:
    explicit DateValidator(DateEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override
    {
        // Incomplete and Impossible input both fall to Intermediate, so "02/30/2024" can still be
        // corrected; only characters that parseDateInput rejects are blocked.
        const DateInput in = parseDateInput(input);
        switch (in.state) {
        case InputState::Empty:
            return edit_->allowEmpty() ? Acceptable : Intermediate;
        case InputState::Invalid:
            return Invalid;
        case InputState::Valid:
            return in.date >= edit_->minimum() && in.date <= edit_->maximum() ? Acceptable : Intermediate;
        default:
            return Intermediate;
        }
    }

private:
    DateEdit* edit_;
};

class CalcValidator : public QValidator {
public:
    explicit CalcValidator(QObject* parent) : QValidator(parent) {}

    State validate(QString& input, int&) const override
    {
        for (const QChar c : input)
            if (!isAsciiDigit(c) && !QStringView(u".,+-*/() ").contains(c))
                return Invalid;
        return evaluateArithmetic(input) ? Acceptable : Intermediate;
    }
};

QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(70, 70, 70));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(190, 40, 40));
    p.setPen(QColor(120, 120, 120));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

} // namespace

// ---- WholeNumberValidator ------------------------------------------------------------------

QValidator::State WholeNumberValidator::validate(QString& input, int&) const
{
    // A value outside min..max is Invalid rather than Intermediate, so every prefix typed on the
    // way to a number must itself be in range; a lone "-" waits only when negatives are allowed,
    // and text toLongLong cannot convert is Invalid.
    const QString t = input.trimmed();
    if (t.isEmpty() || (t == u"-" && min_ < 0))
        return Intermediate;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!t.at(i).isDigit() && !(i == 0 && t.at(i) == u'-' && min_ < 0))
            return Invalid;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok && v >= min_ && v <= max_ ? Acceptable : Invalid;
}

// ---- parsing ---------------------------------------------------------------------------------

MoneyInput parseMoneyInput(const QString& text, int decimals, bool allowNegative)
{
    QString t = text.trimmed();
    // Commas are removed wherever they stand before the sign and digits are checked.
    t.remove(u',');
    if (t.isEmpty())
        return {InputState::Empty, {}};
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        if (t[0] == u'-' && !allowNegative)
            return {InputState::Invalid, {}};
        i = 1;
    }
    int digits = 0;
    int fraction = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (point || decimals <= 0)
                return {InputState::Invalid, {}};
            point = true;
        } else if (isAsciiDigit(c)) {
            ++digits;
            if (point)
                ++fraction;
        } else {
            return {InputState::Invalid, {}};
        }
    }
    // Fraction digits beyond the allowed decimals (clamped to 0..4) are Invalid: with 2 decimals,
    // "1.234" blocks the third decimal.
    if (fraction > std::clamp(decimals, 0, 4))
        return {InputState::Invalid, {}};
    // A bare sign or point with no digit is Incomplete, so "-" and "." can be typed on the way to
    // a number.
    if (digits == 0)
        return {InputState::Incomplete, {}};
    const auto value = hv::Money::parse(t);
    if (!value)
        return {InputState::Invalid, {}};
    return {InputState::Valid, *value};
}

int expandTwoDigitYear(int year)
{
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    return year < 50 ? 2000 + year : 1900 + year;
}

DateInput parseDateInput(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {InputState::Empty, {}};
    // The text is split into digit runs at '/', '-' or '.'; a single part means no separator was
    // typed.
    QStringList parts(1);
    for (const QChar c : t) {
        if (isAsciiDigit(c))
            parts.last() += c;
        else if (c == u'/' || c == u'-' || c == u'.')
            parts << QString();
        else
            return {InputState::Invalid, {}};
    }
    QString month, day, year;
    if (parts.size() == 1) {
        const QString& s = parts[0];
        if (s.size() > 8)
            return {InputState::Invalid, {}};
        if (s.size() != 6 && s.size() != 8)
            return {InputState::Incomplete, {}};
        // Undivided digits are read as MMDDYY or MMDDYYYY: "031524" gives month 03, day 15 and
        // year 24, which becomes 2024; shorter runs are Incomplete and runs longer than 8 are
        // Invalid.
        month = s.mid(0, 2);
        day = s.mid(2, 2);
        year = s.mid(4);
    } else {
        // With separators, month and day take up to two digits and the year up to four; a fourth
        // part is Invalid. An empty part, as in "3/15/", or a three-digit year is only Incomplete,
        // since more typing may finish it.
        if (parts.size() > 3 || parts[0].size() > 2 || parts[1].size() > 2 || (parts.size() == 3 && parts[2].size() > 4))
            return {InputState::Invalid, {}};
        if (parts.size() < 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty() || parts[2].size() == 3)
            return {InputState::Incomplete, {}};
        month = parts[0];
        day = parts[1];
        year = parts[2];
    }
    int y = year.toInt();
    // Years of one or two digits are expanded, so "3/15/7" gives 2007.
    if (year.size() <= 2)
        y = expandTwoDigitYear(y);
    const QDate date(y, month.toInt(), day.toInt());
    // Well-formed numbers that name no real day, such as "02/30/2024", are Impossible, which is
    // reported apart from Incomplete.
    if (!date.isValid())
        return {InputState::Impossible, {}};
    return {InputState::Valid, date};
}

std::optional<hv::Money> evaluateArithmetic(const QString& expression)
{
    return Calculator(expression).run();
}

// ---- FieldEdit -------------------------------------------------------------------------------

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        userTextEdited();
        emit valueEdited();
    });
}

bool FieldEdit::commit()
{
    // The text is taken before acceptInput or showAccepted can replace it, so inputRefused carries
    // what the user actually typed.
    const QString typed = text();
    if (acceptInput())
        return true;
    showAccepted();
    QApplication::beep();
    emit inputRefused(typed);
    return false;
}

void FieldEdit::focusOutEvent(QFocusEvent* event)
{
    // A pop-up (the calendar, a context menu) or a switch to another window leaves the typing
    // unfinished; only a real move of the focus makes it final.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        commit();
    QLineEdit::focusOutEvent(event);
}

void FieldEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter commits first and still reaches QLineEdit afterwards, so its own Enter handling
    // follows the commit.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        commit();
    QLineEdit::keyPressEvent(event);
}

// ---- MoneyEdit -------------------------------------------------------------------------------

MoneyEdit::MoneyEdit(QWidget* parent) : FieldEdit(parent), min_(smallestMoney()), max_(largestMoney())
{
    // The range starts as the whole symmetric Money range until setRange narrows it.
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new MoneyValidator(this));
}

void MoneyEdit::setDecimals(int decimals)
{
    // Only the display is reformatted; the accepted amount keeps all its decimals, however many
    // are shown.
    decimals_ = std::clamp(decimals, 0, 4);
    showAccepted();
}

void MoneyEdit::setInputDecimals(int decimals)
{
    // The decimals that may be typed are kept apart from the decimals shown by format.
    inputDecimals_ = std::clamp(decimals, 0, 4);
}

void MoneyEdit::setPrefix(const QString& prefix)
{
    prefix_ = prefix;
    showAccepted();
}

QString MoneyEdit::amountText(const QString& text) const
{
    const QString t = text.trimmed();
    // The prefix is stripped only when the text starts with it, so the validator and parser see
    // only the amount.
    return !prefix_.isEmpty() && t.startsWith(prefix_) ? t.mid(prefix_.size()) : t;
}

void MoneyEdit::setRange(hv::Money minimum, hv::Money maximum)
{
    min_ = minimum;
    max_ = maximum;
}

void MoneyEdit::setGrouping(bool on)
{
    grouping_ = on;
    showAccepted();
}

QString MoneyEdit::format(std::optional<hv::Money> value) const
{
    if (!value)
        return {};
    const QString s = value->toString(decimals_);
    return prefix_ + (grouping_ ? groupThousands(s) : s);
}

std::optional<hv::Money> MoneyEdit::value() const
{
    // When null is not allowed, a missing accepted value counts as zero, matching what setValue
    // would store.
    const std::optional<hv::Money> accepted = accepted_ || allowNull_ ? accepted_ : std::optional(hv::Money());
    // An untouched field gives its value exactly, also when it has more decimals than it shows.
    if (text() == format(accepted))
        return accepted;
    // Text that differs from the accepted value is read as typed when it is valid and in range;
    // anything else yields the accepted value, so a half-typed field reports its last good amount.
    const MoneyInput in = parseMoneyInput(amountText(text()), inputDecimals(), min_ < hv::Money());
    if (in.state == InputState::Empty)
        return allowNull_ ? std::nullopt : std::optional(hv::Money());
    if (in.state == InputState::Valid && inRange(in.value))
        return in.value;
    return accepted;
}

void MoneyEdit::setValue(std::optional<hv::Money> value)
{
    // setText does not emit textEdited, so loading a value never raises valueEdited.
    accepted_ = !value && !allowNull_ ? std::optional(hv::Money()) : value;
    setText(format(accepted_));
}

bool MoneyEdit::acceptInput()
{
    // Unchanged text is not parsed again, so an accepted amount with more decimals than the field
    // shows or allows typing is kept exactly.
    if (text() == format(accepted_))
        return true;
    const MoneyInput in = parseMoneyInput(amountText(text()), inputDecimals(), min_ < hv::Money());
    if (in.state == InputState::Empty) {
        accepted_ = allowNull_ ? std::nullopt : std::optional(hv::Money());
    } else if (in.state == InputState::Valid && inRange(in.value)) {
        accepted_ = in.value;
    } else {
        return false;
    }
    setText(format(accepted_));
    return true;
}

void MoneyEdit::showAccepted()
{
    setText(format(accepted_));
}

// ---- DateEdit --------------------------------------------------------------------------------

DateEdit::DateEdit(QWidget* parent) : FieldEdit(parent), min_(1753, 1, 1), max_(9999, 12, 31)
{
    // Ten characters fit the "mm/dd/yyyy" form; the default range of 1753-01-01..9999-12-31
    // applies until setRange.
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("mm/dd/yyyy"));
    setValidator(new DateValidator(this));
    QAction* pop = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pop->setObjectName(QStringLiteral("calendarButton"));
    pop->setToolTip(tr("Calendar"));
    connect(pop, &QAction::triggered, this, &DateEdit::showCalendar);
}

void DateEdit::setRange(const QDate& minimum, const QDate& maximum)
{
    min_ = minimum;
    max_ = maximum;
}

QString DateEdit::format(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QDate DateEdit::date() const
{
    // Empty text gives an invalid date here even when allowEmpty is off; acceptInput is where that
    // case is refused.
    if (text() == format(accepted_))
        return accepted_;
    const DateInput in = parseDateInput(text());
    if (in.state == InputState::Empty)
        return {};
    if (in.state == InputState::Valid && in.date >= min_ && in.date <= max_)
        return in.date;
    return accepted_;
}

void DateEdit::setDate(const QDate& date)
{
    accepted_ = date.isValid() ? date : QDate();
    setText(format(accepted_));
}

bool DateEdit::acceptInput()
{
    // Empty text when empty is not allowed, incomplete or impossible text, and dates outside the
    // range are refused; FieldEdit::commit then shows the accepted date again.
    const DateInput in = parseDateInput(text());
    if (in.state == InputState::Empty) {
        if (!allowEmpty_)
            return false;
        accepted_ = QDate();
    } else if (in.state == InputState::Valid && in.date >= min_ && in.date <= max_) {
        accepted_ = in.date;
    } else {
        return false;
    }
    setText(format(accepted_));
    return true;
}

void DateEdit::showAccepted()
{
    setText(format(accepted_));
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    // F4 or Alt+Down opens the calendar and is consumed, so QLineEdit never sees it.
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    FieldEdit::keyPressEvent(event);
}

void DateEdit::showCalendar()
{
    // The calendar is made once, on first opening, and owned by the edit; the range and selected
    // date are refreshed on every opening because both may have changed.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setObjectName(QStringLiteral("calendar"));
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(calendar_, &QCalendarWidget::clicked, this, &DateEdit::pick);
        connect(calendar_, &QCalendarWidget::activated, this, &DateEdit::pick);
    }
    calendar_->setDateRange(min_, max_);
    const QDate current = date();
    calendar_->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    // Focus moves with PopupFocusReason, so the edit's focusOutEvent leaves the typing
    // uncommitted.
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateEdit::pick(const QDate& date)
{
    if (calendar_)
        calendar_->hide();
    // Focus returns with the same reason; a pick that is invalid or outside the range only closes
    // the calendar.
    setFocus(Qt::PopupFocusReason);
    if (!date.isValid() || date < min_ || date > max_)
        return;
    // valueEdited is raised by hand because setText emits no textEdited, and only when the shown
    // text changes.
    const bool changed = text() != format(date);
    accepted_ = date;
    setText(format(date));
    if (changed)
        emitValueEdited();
}

// ---- UpperCaseEdit ---------------------------------------------------------------------------

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : FieldEdit(parent) {}

UpperCaseEdit::UpperCaseEdit(int maxLength, QWidget* parent) : FieldEdit(parent)
{
    setMaxLength(maxLength);
}

void UpperCaseEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only typed text that has lower-case letters and no Ctrl, Alt or Meta modifier is replaced,
    // so shortcuts such as Ctrl+A pass unchanged; the rewritten event's acceptance is copied back.
    if (!typed.isEmpty() && typed != typed.toUpper()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QKeyEvent upper(event->type(), event->key(), event->modifiers(), typed.toUpper(), event->isAutoRepeat(), event->count());
        FieldEdit::keyPressEvent(&upper);
        event->setAccepted(upper.isAccepted());
        return;
    }
    FieldEdit::keyPressEvent(event);
}

void UpperCaseEdit::userTextEdited()
{
    // Pasted or dropped text.
    const QString upper = text().toUpper();
    if (upper != text()) {
        // The cursor is restored and clamped because upper-casing can change the text's length.
        const int pos = cursorPosition();
        setText(upper);
        setCursorPosition(std::min(pos, static_cast<int>(text().size())));
    }
}

// ---- CalcEdit --------------------------------------------------------------------------------

CalcEdit::CalcEdit(QWidget* parent) : FieldEdit(parent), min_(smallestMoney()), max_(largestMoney())
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new CalcValidator(this));
}

void CalcEdit::setDecimals(int decimals)
{
    decimals_ = std::clamp(decimals, 0, 4);
    showAccepted();
}

void CalcEdit::setRange(hv::Money minimum, hv::Money maximum)
{
    min_ = minimum;
    max_ = maximum;
}

void CalcEdit::setGrouping(bool on)
{
    grouping_ = on;
    showAccepted();
}

QString CalcEdit::format(std::optional<hv::Money> value) const
{
    if (!value)
        return {};
    const QString s = value->toString(decimals_);
    return grouping_ ? groupThousands(s) : s;
}

std::optional<hv::Money> CalcEdit::evaluate(const QString& text, bool* ok) const
{
    *ok = true;
    // An empty field is null, or zero when null is not allowed.
    if (text.trimmed().isEmpty())
        return allowNull_ ? std::nullopt : std::optional(hv::Money());
    const auto result = evaluateArithmetic(text);
    if (!result) {
        *ok = false;
        return std::nullopt;
    }
    // The result is cut toward zero before the range check: with 2 decimals, "10/3" evaluates to
    // 3.3333 and becomes 3.33.
    const hv::Money cut = cutToDecimals(*result, decimals_);
    if (cut < min_ || cut > max_) {
        *ok = false;
        return std::nullopt;
    }
    return cut;
}

std::optional<hv::Money> CalcEdit::value() const
{
    const std::optional<hv::Money> accepted = accepted_ || allowNull_ ? accepted_ : std::optional(hv::Money());
    if (text() == format(accepted))
        return accepted;
    bool ok = false;
    const auto v = evaluate(text(), &ok);
    // An expression that fails to evaluate or leaves the range yields the accepted value.
    return ok ? v : accepted;
}

void CalcEdit::setValue(std::optional<hv::Money> value)
{
    accepted_ = !value && !allowNull_ ? std::optional(hv::Money()) : value;
    setText(format(accepted_));
}

bool CalcEdit::acceptInput()
{
    if (text() == format(accepted_))
        return true;
    bool ok = false;
    const auto v = evaluate(text(), &ok);
    if (!ok)
        return false;
    // The field then shows the resulting number in place of the expression, so "2*3" is shown as 6
    // in the field's format.
    accepted_ = v;
    setText(format(accepted_));
    return true;
}

void CalcEdit::showAccepted()
{
    setText(format(accepted_));
}

} // namespace hv::ui
