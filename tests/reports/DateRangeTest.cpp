/*
 * Checks DateRange, which reads "today" once from an injected clock when activate() is called,
 * opens its start and end calendars on the stored dates, and moves both calendars when a speed
 * button is clicked. The captions and hints of the fixed-period buttons come from that stored
 * today. Those of the move buttons come from the current start and end. Every case calls
 * activate() before reading or clicking, because today is only taken there. changed() turns true
 * after a click or a set, and false again after markSaved().
 */
#include "DateRange.h"

#include <gtest/gtest.h>

using namespace hv::reports;
using B = DateRangeButton;

namespace {

// Formats a date as MM/dd/yyyy, the form the captions use, so that a failing case names the stored
// dates it was opened on.
QString day(const QDate& d) { return d.toString(QStringLiteral("MM/dd/yyyy")); }

// A range opened with "today" fixed by the clock, on the stored dates.
DateRange opened(QDate today, QDate start = {}, QDate end = {})
{
    // The clock captures today by value, so every call answers the same fixed date for the life of
    // the range.
    DateRange r([today] { return today; });
    // Null dates by default: as the tests below show, a side with no stored date then opens on
    // today.
    r.activate(start, end);
    return r;
}

// Today is read from the clock at activate() only; later captions and clicks use the stored value,
// not the clock.
TEST(DateRange, TodayIsTakenOnceAtActivation)
{
    QDate now(2011, 3, 15);
    // The clock captures now by reference, so moving now afterwards would show up if the range
    // read the clock a second time.
    DateRange r([&now] { return now; });
    r.activate({}, {});
    now = QDate(2011, 4, 1);
    // Still 15 March, although the clock now answers 1 April.
    EXPECT_EQ(r.today(), QDate(2011, 3, 15));
    // The beginning button always starts on 01/01/2000 and ends on the stored today, not on the
    // clock's later date.
    r.click(B::SBDRBeginning);
    EXPECT_EQ(r.start(), QDate(2000, 1, 1));
    EXPECT_EQ(r.end(), QDate(2011, 3, 15));
    // The current-day caption also follows the stored today.
    EXPECT_EQ(r.caption(B::SBDRDC), QStringLiteral("03/15/2011"));
}

TEST(DateRange, EmptyOrZeroStoredDatesOpenOnToday)
{
    const QDate today(2011, 3, 15);
    // Each side falls back to today on its own when its stored date is null or 12/30/1899, the
    // zero date. A start after its end is kept unswapped, and taking the stored dates never counts
    // as a change.
    const struct {
        QDate start, end, wantStart, wantEnd;
    } cases[] = {
        {{}, {}, today, today},
        {QDate(1899, 12, 30), QDate(1899, 12, 30), today, today},
        {QDate(2010, 5, 1), {}, QDate(2010, 5, 1), today},
        {{}, QDate(2010, 5, 31), today, QDate(2010, 5, 31)},
        {QDate(2012, 1, 1), QDate(2010, 1, 1), QDate(2012, 1, 1), QDate(2010, 1, 1)},   // start after end kept
    };
    for (const auto& c : cases) {
        const DateRange r = opened(today, c.start, c.end);
        // The message carries the stored date of the row, so a failing case can be found among the
        // five.
        EXPECT_EQ(r.start(), c.wantStart) << qPrintable(day(c.start));
        EXPECT_EQ(r.end(), c.wantEnd) << qPrintable(day(c.end));
        EXPECT_FALSE(r.changed());
    }
}

TEST(DateRange, SpeedButtonCaptionsAndHints)
{
    // One row is one button under one today. The day buttons step one day across year ends, so
    // 01/01/2011 gives 12/31/2010. The month buttons name a whole month, and from 31 March the
    // month before is still Feb 2011, because only the month is stepped. With no stored dates,
    // start and end both equal today, so the move buttons' captions also come from today, e.g.
    // back one day from 03/15/2011 gives 03/14/2011.
    const struct {
        QDate today;
        B button;
        const char* caption;
        const char* hint;
    } cases[] = {
        {QDate(2011, 3, 15), B::SBDRDM1, "03/14/2011", "Set both calendars to 03/14/2011"},
        {QDate(2011, 3, 15), B::SBDRDC, "03/15/2011", "Set both calendars to 03/15/2011"},
        {QDate(2011, 3, 15), B::SBDRDP1, "03/16/2011", "Set both calendars to 03/16/2011"},
        {QDate(2011, 1, 1), B::SBDRDM1, "12/31/2010", "Set both calendars to 12/31/2010"},
        {QDate(2010, 12, 31), B::SBDRDP1, "01/01/2011", "Set both calendars to 01/01/2011"},
        {QDate(2011, 3, 15), B::SBDRMM1, "Feb 2011", "Set both calendars to month Feb 2011"},
        {QDate(2011, 3, 15), B::SBDRMC, "Mar 2011", "Set both calendars to month Mar 2011"},
        {QDate(2011, 3, 15), B::SBDRMP1, "Apr 2011", "Set both calendars to month Apr 2011"},
        {QDate(2011, 1, 31), B::SBDRMM1, "Dec 2010", "Set both calendars to month Dec 2010"},
        {QDate(2010, 12, 31), B::SBDRMP1, "Jan 2011", "Set both calendars to month Jan 2011"},
        {QDate(2011, 3, 31), B::SBDRMM1, "Feb 2011", "Set both calendars to month Feb 2011"},
        {QDate(2011, 3, 15), B::SBDRYM1, "2010", "Set both calendars to year 2010"},
        {QDate(2011, 3, 15), B::SBDRYC, "2011", "Set both calendars to year 2011"},
        {QDate(2011, 3, 15), B::SBDRYP1, "2012", "Set both calendars to year 2012"},
        {QDate(2011, 3, 15), B::SBDRDB, "03/14/2011", "Move calendars back one day"},
        {QDate(2011, 3, 15), B::SBDRDF, "03/16/2011", "Move calendars forward one day"},
        {QDate(2011, 3, 15), B::SBDRMB, "Feb 2011", "Move calendars back one full month"},
        {QDate(2011, 3, 15), B::SBDRMF, "Apr 2011", "Move calendars forward one full month"},
        {QDate(2011, 3, 15), B::SBDRYB, "2010", "Move calendars back one full year"},
        {QDate(2011, 3, 15), B::SBDRYF, "2012", "Move calendars forward one full year"},
        {QDate(2011, 3, 15), B::SBDRBeginning, "From 01/01/2000 through the current date", ""},
    };
    for (const auto& c : cases) {
        const DateRange r = opened(c.today);
        // The caption text is streamed as the case name, since several rows share a button.
        EXPECT_EQ(r.caption(c.button), QString::fromUtf8(c.caption)) << c.caption;
        EXPECT_EQ(r.hint(c.button), QString::fromUtf8(c.hint)) << c.caption;
    }
}

TEST(DateRange, SpecialCaptionsFollowTheCalendars)
{
    // Start 01/01/2011 is after end 12/31/2010. The back buttons count from start: one day back
    // gives 12/31/2010, the month Dec 2010, the year 2010. The forward buttons count from end:
    // 01/01/2011, Jan 2011, 2011. rangeLabel shows "start - end" unsorted.
    DateRange r = opened(QDate(2011, 3, 15), QDate(2011, 1, 1), QDate(2010, 12, 31));
    EXPECT_EQ(r.caption(B::SBDRDB), QStringLiteral("12/31/2010"));
    EXPECT_EQ(r.caption(B::SBDRDF), QStringLiteral("01/01/2011"));
    EXPECT_EQ(r.caption(B::SBDRMB), QStringLiteral("Dec 2010"));
    EXPECT_EQ(r.caption(B::SBDRMF), QStringLiteral("Jan 2011"));
    EXPECT_EQ(r.caption(B::SBDRYB), QStringLiteral("2010"));
    EXPECT_EQ(r.caption(B::SBDRYF), QStringLiteral("2011"));
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("01/01/2011 - 12/31/2010"));
    // Setting only the start moves only the back captions: day back becomes 07/03/2011, and year
    // back is 2010, one before 2011.
    r.setStart(QDate(2011, 7, 4));
    EXPECT_TRUE(r.changed());
    EXPECT_EQ(r.caption(B::SBDRDB), QStringLiteral("07/03/2011"));
    EXPECT_EQ(r.caption(B::SBDRYB), QStringLiteral("2010"));
    r.setEnd(QDate(2011, 7, 5));
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("07/04/2011 - 07/05/2011"));
    // Month forward now follows the new end, July, and gives Aug 2011.
    EXPECT_EQ(r.caption(B::SBDRMF), QStringLiteral("Aug 2011"));
    // markSaved clears the change flag while the dates stay as set.
    r.markSaved();
    EXPECT_FALSE(r.changed());
}

TEST(DateRange, EveryButtonSetsTheCalendars)
{
    const QDate today(2011, 3, 15);
    // The fixed buttons ignore the prior calendars: day buttons set both calendars to one day,
    // month buttons to the first through last day of the month, and year buttons to January 1
    // through December 31. The move buttons count back from start and forward from end. For
    // example, month back from 03/20/2011 gives 02/01 to 02/28/2011 whatever the end, and year
    // forward from end 02/01/2011 gives all of 2012.
    const struct {
        const char* name;
        QDate start, end;   // before the click
        B button;
        QDate wantStart, wantEnd;
    } cases[] = {
        {"yesterday", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRDM1, QDate(2011, 3, 14), QDate(2011, 3, 14)},
        {"today", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRDC, today, today},
        {"tomorrow", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRDP1, QDate(2011, 3, 16), QDate(2011, 3, 16)},
        {"last month", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRMM1, QDate(2011, 2, 1), QDate(2011, 2, 28)},
        {"this month", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRMC, QDate(2011, 3, 1), QDate(2011, 3, 31)},
        {"next month", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRMP1, QDate(2011, 4, 1), QDate(2011, 4, 30)},
        {"last year", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRYM1, QDate(2010, 1, 1), QDate(2010, 12, 31)},
        {"this year", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRYC, QDate(2011, 1, 1), QDate(2011, 12, 31)},
        {"next year", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRYP1, QDate(2012, 1, 1), QDate(2012, 12, 31)},
        {"day back", QDate(2011, 3, 1), QDate(2011, 3, 5), B::SBDRDB, QDate(2011, 2, 28), QDate(2011, 2, 28)},
        {"day back over a year", QDate(2011, 1, 1), QDate(2011, 3, 5), B::SBDRDB, QDate(2010, 12, 31), QDate(2010, 12, 31)},
        {"day forward", QDate(2011, 3, 1), QDate(2011, 3, 5), B::SBDRDF, QDate(2011, 3, 6), QDate(2011, 3, 6)},
        {"month back", QDate(2011, 3, 20), QDate(2011, 9, 9), B::SBDRMB, QDate(2011, 2, 1), QDate(2011, 2, 28)},
        {"month back over a year", QDate(2011, 1, 31), QDate(2011, 9, 9), B::SBDRMB, QDate(2010, 12, 1), QDate(2010, 12, 31)},
        {"month forward over a year", QDate(2009, 1, 1), QDate(2010, 12, 15), B::SBDRMF, QDate(2011, 1, 1), QDate(2011, 1, 31)},
        {"month forward to a leap February", QDate(2011, 1, 1), QDate(2012, 1, 31), B::SBDRMF, QDate(2012, 2, 1), QDate(2012, 2, 29)},
        {"year back, whatever the end", QDate(2011, 6, 1), QDate(2015, 1, 1), B::SBDRYB, QDate(2010, 1, 1), QDate(2010, 12, 31)},
        {"year forward from the end", QDate(2001, 6, 1), QDate(2011, 2, 1), B::SBDRYF, QDate(2012, 1, 1), QDate(2012, 12, 31)},
        {"from the beginning", QDate(2005, 5, 5), QDate(2006, 6, 6), B::SBDRBeginning, QDate(2000, 1, 1), today},
    };
    for (const auto& c : cases) {
        DateRange r = opened(today, c.start, c.end);
        r.click(c.button);
        EXPECT_EQ(r.start(), c.wantStart) << c.name;
        EXPECT_EQ(r.end(), c.wantEnd) << c.name;
        // Every button click counts as a change, even one that lands on today.
        EXPECT_TRUE(r.changed()) << c.name;
    }
}

// Month ends are worked out per month and year, not taken from a fixed table of days.
TEST(DateRange, MonthButtonsOverDecemberAndALeapFebruary)
{
    // The month button for December 2010 (today in January 2011).
    DateRange r = opened(QDate(2011, 1, 10));
    ASSERT_EQ(r.caption(B::SBDRMM1), QStringLiteral("Dec 2010"));
    // Today 10 Jan 2011: last month gives all of December 2010, and month forward then counts from
    // the end 12/31/2010 to all of January 2011.
    r.click(B::SBDRMM1);
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("12/01/2010 - 12/31/2010"));
    r.click(B::SBDRMF);
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("01/01/2011 - 01/31/2011"));

    // February of a leap year, from the current-month button.
    DateRange leap = opened(QDate(2012, 2, 10));
    leap.click(B::SBDRMC);
    EXPECT_EQ(leap.rangeLabel(), QStringLiteral("02/01/2012 - 02/29/2012"));
    // 2000 is divisible by 400 and so is a leap year with a 29-day February; 2100 is divisible by
    // 100 but not by 400, so its February ends on the 28th.
    DateRange centuryLeap = opened(QDate(2000, 3, 1));
    centuryLeap.click(B::SBDRMM1);
    EXPECT_EQ(centuryLeap.end(), QDate(2000, 2, 29));
    DateRange notLeap = opened(QDate(2100, 3, 1));
    notLeap.click(B::SBDRMM1);
    EXPECT_EQ(notLeap.end(), QDate(2100, 2, 28));
}

TEST(DateRange, RepeatedClicksWalkTheCalendar)
{
    DateRange r = opened(QDate(2011, 3, 15), QDate(2011, 3, 1), QDate(2011, 3, 5));
    // Day forward counts from the end 03/05, so both calendars jump to 03/06 and the five-day
    // range collapses to one day.
    r.click(B::SBDRDF);
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("03/06/2011 - 03/06/2011"));
    r.click(B::SBDRDF);
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("03/07/2011 - 03/07/2011"));
    // Three month-back clicks from 03/07/2011 give February, then January, then December 2010,
    // each as a whole month.
    for (int i = 0; i < 3; ++i)
        r.click(B::SBDRMB);
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("12/01/2010 - 12/31/2010"));
    // Year forward counts from end 12/31/2010 and so gives the whole of 2011.
    r.click(B::SBDRYF);
    EXPECT_EQ(r.rangeLabel(), QStringLiteral("01/01/2011 - 12/31/2011"));
    // Day back now counts from the new start 01/01/2011.
    EXPECT_EQ(r.caption(B::SBDRDB), QStringLiteral("12/31/2010"));
}

} // namespace
