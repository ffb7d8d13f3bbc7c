/*
 * Case tables check three report text helpers, one test each: MonthNumber's accepted month
 * spellings, QuotesCommasToBlanks' same-length replacement of commas and double quotes, and
 * ParseDateText's month/day/year reading, including which fields it zeroes when the text breaks
 * off.
 */
#include "DateParts.h"
#include "ReportText.h"

#include <gtest/gtest.h>

using namespace hv;
using namespace hv::reports;

namespace {

// Full names, three-letter forms and the listed one- or two-letter forms are accepted in any case.
// J, M and A are ambiguous and give 0, as do any leading or trailing space and any longer or
// unknown form.
TEST(ReportText, MonthNumberTakesEveryFormAndNothingElse)
{
    const struct {
        const char* text;
        int month;
    } cases[] = {
        {"jan", 1}, {"January", 1}, {"JA", 1}, {"jAnUaRy", 1},
        {"F", 2}, {"fe", 2}, {"Feb", 2}, {"february", 2},
        {"MA", 3}, {"mar", 3}, {"March", 3},
        {"AP", 4}, {"apr", 4}, {"April", 4},
        {"MY", 5}, {"may", 5},
        {"JU", 6}, {"Jun", 6}, {"June", 6},
        {"JY", 7}, {"jul", 7}, {"July", 7},
        {"AU", 8}, {"aug", 8}, {"August", 8},
        {"S", 9}, {"se", 9}, {"Sep", 9}, {"September", 9},
        {"O", 10}, {"oc", 10}, {"Oct", 10}, {"October", 10},
        {"N", 11}, {"no", 11}, {"Nov", 11}, {"November", 11},
        {"D", 12}, {"de", 12}, {"Dec", 12}, {"December", 12},
        // Ambiguous or unknown forms, and no trimming.
        {"J", 0}, {"M", 0}, {"A", 0}, {"Sept", 0}, {" Jan", 0}, {"Jan ", 0}, {"", 0},
        {"JANU", 0}, {"Ma y", 0}, {"13", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthNumber(QString::fromUtf8(c.text)), c.month) << c.text;
    // Only a to z are upper-cased: a letter outside them never matches.
    EXPECT_EQ(MonthNumber(QStringLiteral("m\u00e4r")), 0);
}

// Each comma and each double quote becomes one blank, so the text keeps its length. For example
// ",\"\"," becomes four blanks, while apostrophes and semicolons stay.
TEST(ReportText, QuotesCommasToBlanksKeepsTheLength)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Acme, \"Main\" St", "Acme   Main  St"},
        {",\"\",", "    "},
        {"O'Brien; x", "O'Brien; x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString out = QuotesCommasToBlanks(in);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(out.size(), in.size()) << c.in;
    }
}

// A two-digit year maps 51–99 to the 1900s and 00–50 to the 2000s (51 gives 1951, 50 gives 2050);
// other lengths are kept as written. Parts not reached after a break are set to 0, and the month
// and day are not checked against the calendar.
TEST(ReportText, ParseDateTextReadsMonthDayYear)
{
    const struct {
        const char* text;
        int year, month, day;
    } cases[] = {
        {"3/7/2011", 2011, 3, 7},
        {"03/07/11", 2011, 3, 7},
        {"12/31/51", 1951, 12, 31},
        {"1/1/50", 2050, 1, 1},
        {"1/1/00", 2000, 1, 1},
        {"1/1/99", 1999, 1, 1},
        {"1/1/100", 100, 1, 1},
        {"123/1/2011", 0, 0, 0},     // month of three digits
        {"12/123/2011", 0, 12, 0},   // day of three digits: month kept
        {"/1/2011", 0, 0, 0},        // no month
        {"1//2011", 0, 1, 0},        // no day
        {"1/2/3", 0, 0, 0},          // five characters
        {"13/40/2011", 2011, 13, 40},// no calendar check
        {"a1/1/2011", 0, 0, 0},
        {"1/1a/2011", 0, 1, 0},
        {"12012011", 0, 0, 0},       // no "/"
        {"12/312011", 0, 12, 0},     // no second "/"
        // A year that is not a whole number reads as 0; month and day stay.
        {"12/31/20x1", 0, 12, 31},
        {"12/31/", 0, 12, 31},
        {"12/31/ 2011", 0, 12, 31},
        {"12/31/-2011", 0, 12, 31},
        {"12/31/2011/", 0, 12, 31},
        {"12/31/65536", 0, 12, 31},
        {"12/31/65535", 65535, 12, 31},
        {"12/31/99999999999999999999999", 0, 12, 31},
    };
    for (const auto& c : cases) {
        // Each output starts at 9, so a result of 0 shows the parser wrote that field. A uint16
        // year holds 65535 but not 65536, which reads as 0.
        std::uint16_t y = 9, m = 9, d = 9;
        ParseDateText(QString::fromUtf8(c.text), y, m, d);
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(m, c.month) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
    }
}

} // namespace
