#include "BillNumbering.h"

#include <gtest/gtest.h>

using namespace hv;

namespace {

// An independent check of a GS1 number: from the right, weights 3 and 1 starting with the
// digit next to the check digit.
bool gs1Valid(const QString& number)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = number.size() - 2; i >= 0; --i) {
        sum += number[i].digitValue() * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return (sum + number.back().digitValue()) % 10 == 0;
}

} // namespace

TEST(BillNumber, WorkedExamples)
{
    struct Case { int length; const char* prefix; qint64 counter; const char* number; };
    const Case cases[] = {
        {7, "0614141", 6, "06141410000000067"},            // check digit 7
        {7, "0614141", 5, "06141410000000050"},            // check digit 0
        {9, "4", 123, "04000000000001234"},                // "4": 04 + 14 digits, length ignored
        {7, "12", 1, "00000120000000012"},                 // short prefix padded
        {7, "123456789", 1, "12345670000000015"},          // long prefix cut
        {7, "0614141", 1234567890, "06141412345678901"},   // ten digits in nine places: first dropped
        {7, "0614141", 41, "06141410000000418"},           // counter 41.75 uses 41
        {0, "", 1, "00000000000000017"},
        {15, "061414100000000", 9, "06141410000000098"},
        {7, "4", 99999999999999LL, "04999999999999996"},
    };
    for (const Case& c : cases) {
        const QString n = MakeBOLNumber(c.length, QString::fromLatin1(c.prefix), c.counter);
        EXPECT_EQ(n, QString::fromLatin1(c.number)) << c.prefix << " " << c.counter;
        EXPECT_EQ(n.size(), 17);
        EXPECT_TRUE(gs1Valid(n)) << qPrintable(n);
    }
}

TEST(BillNumber, CheckDigitAgreesWithAnIndependentComputation)
{
    for (qint64 counter = 0; counter < 2000; counter += 7) {
        const QString n = MakeBOLNumber(7, QStringLiteral("0614141"), counter * 104729);
        ASSERT_TRUE(gs1Valid(n)) << qPrintable(n);
    }
}

TEST(BillNumber, BadInputsGiveAMessageNotANumber)
{
    struct Case { int length; const char* prefix; qint64 counter; };
    const Case cases[] = {{7, "06A4141", 1}, {16, "1", 1}, {-1, "1", 1}, {7, "12 3", 1}, {7, "1", -5}};
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(MakeBOLNumber(c.length, QString::fromLatin1(c.prefix), c.counter, &error).isEmpty()) << c.prefix;
        EXPECT_FALSE(error.isEmpty()) << c.prefix;
    }
}
