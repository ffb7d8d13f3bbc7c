// The stored date texts read at fixed positions give exactly what Qt's format reader gives, and
// every other text reads as it did through Qt's readers.
#include "db/Rows.h"

#include <gtest/gtest.h>

using namespace hv::db;

namespace {

// Each form is tried in this order, and the first that gives a valid value is the result.
const char* const kFormats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                "yyyy-MM-dd"};

// How a date text was read with Qt's readers alone.
QDateTime readByQt(const QString& text)
{
    // Trimming comes first, so " 2026-01-05 08:30:00.000" reads as valid here. parseDateTimeText
    // refuses it, yet variantToDateTime must still give this value.
    const QString s = text.trimmed();
    for (const char* format : kFormats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // This is the last resort when none of the fixed forms fit.
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // The value is rebuilt from its date and time alone, which drops any offset or zone the ISO
    // text carried. It is then local time, like the values the format reader gives.
    return dt.isValid() ? QDateTime(dt.date(), dt.time()) : QDateTime();
}

TEST(DateText, FixedPositionsReadAsQtsFormatReader)
{
    struct Case {
        const char* text;
        const char* format;   // the form it has; nullptr: none of the stored forms
        bool valid;
    };
    // A null format means the text has none of the stored forms. Only its validity and the variant
    // path are checked.
    const Case cases[] = {
        {"2026-01-05 08:30:00.123", "yyyy-MM-dd HH:mm:ss.zzz", true},
        {"2024-02-29 23:59:59.999", "yyyy-MM-dd HH:mm:ss.zzz", true},   // a leap day, the last millisecond
        {"2000-02-29 00:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz", true},
        {"9999-12-31 23:59:59.999", "yyyy-MM-dd HH:mm:ss.zzz", true},
        {"0001-01-01 00:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz", true},
        {"2026-12-31T23:59:59.999", "yyyy-MM-ddTHH:mm:ss.zzz", true},
        {"2026-01-05 08:30:00", "yyyy-MM-dd HH:mm:ss", true},
        {"2026-01-05T08:30:59", "yyyy-MM-ddTHH:mm:ss", true},
        {"2024-02-29", "yyyy-MM-dd", true},
        {"2026-02-30", "yyyy-MM-dd", false},
        {"2026-02-30 00:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz", false},
        {"2023-02-29 12:00:00", "yyyy-MM-dd HH:mm:ss", false},   // not a leap year
        {"1900-02-29", "yyyy-MM-dd", false},
        {"2026-13-01", "yyyy-MM-dd", false},
        {"2026-00-10", "yyyy-MM-dd", false},
        {"2026-04-31 00:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz", false},
        {"2026-01-05 24:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz", false},
        {"2026-01-05 08:60:00.000", "yyyy-MM-dd HH:mm:ss.zzz", false},
        {"2026-01-05 08:30:60.000", "yyyy-MM-dd HH:mm:ss.zzz", false},
        {"0000-01-01 00:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz", false},
        {"", nullptr, false},
        {"   ", nullptr, false},
        {"2026-01-0", nullptr, false},
        {"2026-01-05 08:30", nullptr, false},
        {"2026-01-05 08:30:00.12", nullptr, false},
        {"2026-01-05 08:30:00.1234", nullptr, false},
        {" 2026-01-05 08:30:00.000", nullptr, false},
        {"2026-01-05 08:30:00.000 ", nullptr, false},
        {"2026/01/05 08:30:00.000", nullptr, false},
        {"2026-01-05 08:30:00,000", nullptr, false},
        {"2026-01-05_08:30:00.000", nullptr, false},
        {"20a6-01-05", nullptr, false},
        {"2026-1-05", nullptr, false},
        {"+026-01-05", nullptr, false},
        {"2026-01-05 08:3a:00.000", nullptr, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // "hand" is the fixed-position reader's result, read through the QStringView overload.
        const QDateTime hand = parseDateTimeText(QStringView(text));
        EXPECT_EQ(hand.isValid(), c.valid) << c.text;
        // The QLatin1StringView overload must give the same value for every text.
        EXPECT_EQ(parseDateTimeText(QLatin1StringView(c.text)), hand) << c.text;
        if (c.format) {
            const QDateTime qt = QDateTime::fromString(text, QLatin1String(c.format));
            EXPECT_EQ(hand.isValid(), qt.isValid()) << c.text;
            EXPECT_EQ(hand, qt) << c.text;
            if (qt.isValid()) {
                // QDateTime equality compares moments in time, so a value in another spec at the
                // same moment would pass the check above. The spec and the milliseconds are
                // therefore checked on their own.
                EXPECT_EQ(hand.timeSpec(), qt.timeSpec()) << c.text;
                EXPECT_EQ(hand.time().msec(), qt.time().msec()) << c.text;
            }
        }
        // A stored value reads as it did through Qt's readers, whatever its form.
        EXPECT_EQ(variantToDateTime(QVariant(text)), readByQt(text)) << c.text;
        // Two invalid values already compare equal, so this line reports a mismatch in validity by
        // itself.
        EXPECT_EQ(variantToDateTime(QVariant(text)).isValid(), readByQt(text).isValid()) << c.text;
    }
}

TEST(DateText, WrittenAsQtsFormatWritesIt)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    // The cases cover year 1, a three-digit year, a UTC and a one-hour offset spec, a negative
    // year and an invalid value. Each must be written exactly as Qt writes it.
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 1, 5), QTime(8, 30)),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1, 1, 1), QTime(0, 0)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1)),
        QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600),
        QDateTime(QDate(-5, 7, 1), QTime(12, 0)),
        QDateTime(),
    };
    for (const QDateTime& dt : cases) {
        EXPECT_EQ(dateTimeText(dt), dt.toString(format)) << qPrintable(dt.toString(Qt::ISODateWithMs));
        // The round trip is checked only for valid values in a positive year. The expected value
        // drops the UTC or offset spec, since the reader gives local time with the same wall-clock
        // fields.
        if (dt.isValid() && dt.date().year() > 0)
            EXPECT_EQ(parseDateTimeText(QStringView(dateTimeText(dt))), QDateTime(dt.date(), dt.time()));
    }
}

} // namespace
