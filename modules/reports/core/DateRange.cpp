/*
 * Keeps the date range behind the reports window's calendars and speed buttons, independent of any
 * widget. activate fixes "today" once from the injected clock and loads the stored dates. The
 * fixed buttons (yesterday, this month, next year and so on) take their captions from today_. The
 * step buttons take theirs from start_ for "back" and end_ for "forward". click applies a button
 * by reading its caption or stepping the current bounds. Every setter marks the range changed
 * until activate or markSaved clears it.
 */
#include "DateRange.h"
#include "DateParts.h"
#include "ReportText.h"
#include "TextRoutines.h"

namespace hv::reports {

namespace {

// 12/30/1899 itself counts as zero, as does any earlier date and an invalid (null) date.
bool isZeroDate(const QDate& d)
{
    return !d.isValid() || d <= QDate(1899, 12, 30);
}

// Moves to day 1 before adding months, so the result is always a month start. For example,
// 03/31/2024 with -1 gives 02/01/2024, never a clamped day.
QDate firstOfMonth(const QDate& d, int monthsAhead)
{
    return QDate(d.year(), d.month(), 1).addMonths(monthsAhead);
}

} // namespace

DateRange::DateRange(Clock today) : clock_(std::move(today)) {}

void DateRange::activate(const QDate& storedStart, const QDate& storedEnd)
{
    // today_ stays fixed until the next activate, so captions and the Beginning range keep that
    // day even if the clock passes midnight.
    today_ = clock_();
    start_ = isZeroDate(storedStart) ? today_ : storedStart;
    end_ = isZeroDate(storedEnd) ? today_ : storedEnd;
    changed_ = false;
}

void DateRange::setStart(const QDate& date)
{
    start_ = date;
    changed_ = true;
}

void DateRange::setEnd(const QDate& date)
{
    end_ = date;
    changed_ = true;
}

void DateRange::setRange(const QDate& start, const QDate& end)
{
    start_ = start;
    end_ = end;
    changed_ = true;
}

// The month's last day comes from DaysInMonth. For example, year 2024, month 2 gives 02/01/2024
// through 02/29/2024.
void DateRange::setMonth(int year, int month)
{
    const QDate first(year, month, 1);
    setRange(first, QDate(year, month, DaysInMonth(month, year)));
}

QString DateRange::dayText(const QDate& date)
{
    return FormatDateText(QStringLiteral("mm/dd/yyyy"), QDateTime(date, QTime(0, 0)));
}

QString DateRange::monthText(const QDate& date)
{
    return FormatDateText(QStringLiteral("mmm yyyy"), QDateTime(date, QTime(0, 0)));
}

QString DateRange::caption(DateRangeButton button) const
{
    using B = DateRangeButton;
    switch (button) {
    case B::SBDRDM1: return dayText(today_.addDays(-1));
    case B::SBDRDC: return dayText(today_);
    case B::SBDRDP1: return dayText(today_.addDays(1));
    case B::SBDRMM1: return monthText(firstOfMonth(today_, -1));
    case B::SBDRMC: return monthText(firstOfMonth(today_, 0));
    case B::SBDRMP1: return monthText(firstOfMonth(today_, 1));
    case B::SBDRYM1: return QString::number(today_.year() - 1);
    case B::SBDRYC: return QString::number(today_.year());
    case B::SBDRYP1: return QString::number(today_.year() + 1);
    // With a range of 03/10 to 03/20, the back caption reads 03/09 and the forward caption 03/21.
    case B::SBDRDB: return dayText(start_.addDays(-1));
    case B::SBDRDF: return dayText(end_.addDays(1));
    case B::SBDRMB: return monthText(firstOfMonth(start_, -1));
    case B::SBDRMF: return monthText(firstOfMonth(end_, 1));
    case B::SBDRYB: return QString::number(start_.year() - 1);
    case B::SBDRYF: return QString::number(end_.year() + 1);
    case B::SBDRBeginning: return QStringLiteral("From 01/01/2000 through the current date");
    }
    return {};
}

// Beginning has no hint; the fixed buttons reuse their captions in the hint text.
QString DateRange::hint(DateRangeButton button) const
{
    using B = DateRangeButton;
    switch (button) {
    case B::SBDRDM1: case B::SBDRDC: case B::SBDRDP1:
        return QStringLiteral("Set both calendars to ") + caption(button);
    case B::SBDRMM1: case B::SBDRMC: case B::SBDRMP1:
        return QStringLiteral("Set both calendars to month ") + caption(button);
    case B::SBDRYM1: case B::SBDRYC: case B::SBDRYP1:
        return QStringLiteral("Set both calendars to year ") + caption(button);
    case B::SBDRDB: return QStringLiteral("Move calendars back one day");
    case B::SBDRDF: return QStringLiteral("Move calendars forward one day");
    case B::SBDRMB: return QStringLiteral("Move calendars back one full month");
    case B::SBDRMF: return QStringLiteral("Move calendars forward one full month");
    case B::SBDRYB: return QStringLiteral("Move calendars back one full year");
    case B::SBDRYF: return QStringLiteral("Move calendars forward one full year");
    case B::SBDRBeginning: return {};
    }
    return {};
}

QString DateRange::rangeLabel() const
{
    return dayText(start_) + QStringLiteral(" - ") + dayText(end_);
}

void DateRange::click(DateRangeButton button)
{
    using B = DateRangeButton;
    switch (button) {
    // Depends on dayText producing "mm/dd/yyyy" text that ParseDateText reads back into the same
    // year, month and day.
    case B::SBDRDM1: case B::SBDRDC: case B::SBDRDP1: {
        // The date is read back from the caption, as the button shows it.
        std::uint16_t y = 0, m = 0, d = 0;
        ParseDateText(caption(button), y, m, d);
        const QDate date(y, m, d);
        setRange(date, date);
        return;
    }
    case B::SBDRMM1: case B::SBDRMC: case B::SBDRMP1: {
        const QString text = caption(button);
        // A caption such as "Mar 2024" gives the month from its first three letters and the year
        // from characters 5 to 8.
        setMonth(text.mid(4, 4).toInt(), MonthNumber(text.left(3)));
        return;
    }
    case B::SBDRYM1: case B::SBDRYC: case B::SBDRYP1: {
        const int year = caption(button).toInt();
        setRange(QDate(year, 1, 1), QDate(year, 12, 31));
        return;
    }
    // Back one day collapses the range to the single day before start_. For example, 03/10 to
    // 03/20 becomes 03/09 to 03/09.
    case B::SBDRDB: {
        const QDate start = start_.addDays(-1);
        setRange(start, start);
        return;
    }
    case B::SBDRDF: {
        const QDate end = end_.addDays(1);
        setRange(end, end);
        return;
    }
    // Selects the whole month before start_'s month; forward selects the whole month after end_'s.
    case B::SBDRMB: {
        const QDate first = firstOfMonth(start_, -1);
        setMonth(first.year(), first.month());
        return;
    }
    case B::SBDRMF: {
        const QDate first = firstOfMonth(end_, 1);
        setMonth(first.year(), first.month());
        return;
    }
    case B::SBDRYB: {
        const int year = start_.year() - 1;
        setRange(QDate(year, 1, 1), QDate(year, 12, 31));
        return;
    }
    case B::SBDRYF: {
        const int year = end_.year() + 1;
        setRange(QDate(year, 1, 1), QDate(year, 12, 31));
        return;
    }
    case B::SBDRBeginning:
        // From 01/01/2000 through the today_ fixed at activation.
        setRange(QDate(2000, 1, 1), today_);
        return;
    }
}

} // namespace hv::reports
