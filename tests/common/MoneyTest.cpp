/*
 * Tests for hv::Money, a fixed-point amount held as an int64 count of ten-thousandths. The tests
 * cover parsing text exactly, printing with four decimals or with trailing zeros dropped, and
 * rounding half away from zero to fewer decimals.
 */
#include "db/Money.h"

#include <gtest/gtest.h>

using hv::Money;

TEST(Money, ParsesAndPrintsExactly)
{
    // raw is the value times 10000: "41.75" gives 417500, and "-0.0001" gives -1.
    struct Case { const char* text; int64_t raw; const char* four; const char* plain; };
    const Case cases[] = {
        {"0", 0, "0.0000", "0"},
        {"12", 120000, "12.0000", "12"},
        {"12.5", 125000, "12.5000", "12.5"},
        {"-0.0001", -1, "-0.0001", "-0.0001"},
        {"41.75", 417500, "41.7500", "41.75"},
        {"  3.14159 ", 31416, "3.1416", "3.1416"},     // rounds the fifth decimal
        {"-2.00005", -20001, "-2.0001", "-2.0001"},
        {"922337203685477.5807", INT64_MAX, "922337203685477.5807", "922337203685477.5807"},
        {"1e3", 10000000, "1000.0000", "1000"},
        {"+.5", 5000, "0.5000", "0.5"},
    };
    for (const Case& c : cases) {
        const auto m = Money::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
        EXPECT_EQ(m->toString(), QString::fromLatin1(c.four)) << c.text;
        EXPECT_EQ(m->toPlainString(), QString::fromLatin1(c.plain)) << c.text;
    }
    // "922337203685477.5808" is one raw unit past INT64_MAX, so an overflow is refused rather than
    // wrapped. A comma is not taken as a decimal point.
    for (const char* bad : {"", "abc", "1.2.3", "-", ".", "922337203685477.5808", "1,5"})
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad))) << bad;
}

TEST(Money, RoundsToFewerDecimalsHalfAwayFromZero)
{
    // 12345 is 1.2345, which drops to 1.23; 12350 is 1.2350, which is a half and goes up to 1.24.
    EXPECT_EQ(Money::fromRaw(12345).toString(2), QStringLiteral("1.23"));
    EXPECT_EQ(Money::fromRaw(12350).toString(2), QStringLiteral("1.24"));
    EXPECT_EQ(Money::fromRaw(-12350).toString(2), QStringLiteral("-1.24"));
    // -40 is -0.0040, which rounds to zero and is printed without a minus sign.
    EXPECT_EQ(Money::fromRaw(-40).toString(2), QStringLiteral("0.00"));
    // The double sum lies just off 0.3, yet it still comes to exactly 3000 raw units.
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).raw(), 3000);
}
