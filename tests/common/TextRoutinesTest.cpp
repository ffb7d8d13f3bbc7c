/*
 * Checks the text routines through their results: the digit scrambling and its reading rules, date
 * and time-stamp formatting, day counts, padding and trimming, file deletion and launching a
 * program. Scrambled text is checked by length, digits and round trip, since the same input
 * scrambles differently each time. Time-stamp names are checked for format, nearness to the clock
 * and strict ordering across many calls. LaunchProgram's messages are read back from a
 * ScriptedMessages object, so each case asserts exactly what the user would be told.
 */
#include "TextRoutines.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hv;

TEST(Scramble, RoundTripsWithSixDigitsPerCharacterPlusOne)
{
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("tundra"),
                             QStringLiteral("3.2"), QStringLiteral("O'Neil ;=\"x\""), QStringLiteral("Zoë ÿ\x01"),
                             QStringLiteral("ABCDEFGHIJ")};
    for (const QString& t : texts) {
        const QString s = ScrambleText(t);
        // Six digits per character plus one: 10 characters give 6 * 10 + 1 = 61.
        EXPECT_EQ(s.size(), 6 * t.size() + 1) << qPrintable(t);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(s).hasMatch()) << qPrintable(s);
        EXPECT_EQ(UnscrambleText(s), t) << qPrintable(t);
    }
    EXPECT_EQ(ScrambleText(QStringLiteral("ABCDEFGHIJ")).size(), 61);
}

TEST(Scramble, SameTextScramblesDifferentlyEachTime)
{
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i)
        seen.insert(ScrambleText(QStringLiteral("ab")));
    // More than one result in twenty shows the output varies for the same text; every variant must
    // still read back.
    EXPECT_GT(seen.size(), 1);
    for (const QString& s : seen)
        EXPECT_EQ(UnscrambleText(s), QStringLiteral("ab"));
}

TEST(Scramble, UnscrambleReadsGroupsWhileFourCharactersRemain)
{
    // Groups start at 1, 7, 13, ... (counting from 1) and are read while length - position >= 3.
    // The addend is 317: "382" is 'A' (65).
    struct Case { const char* in; const char* out; };
    // With the addend: "3824003834" has 10 characters, so the group at 7 is read (10 - 7 = 3) and
    // 383 - 317 = 66 is 'B'; with 9 characters, 9 - 7 = 2 stops it.
    const Case cases[] = {
        {"", ""}, {"5", ""}, {"382", ""},            // three characters or fewer: nothing
        {"3825", "A"},                               // one group and a final digit
        {"3824004", "A"},
        {"382400383", "A"},                          // second group needs four characters from 7
        {"3824003834", "AB"},                        // now it has them: filler and digit not read
        {"382400383401", "AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnscrambleText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Scramble, MalformedTextGivesEmptyText)
{
    // Each input holds a non-digit, a sign or a blank, or, in "999400383", a first group worth 999
    // - 317 = 682, more than one byte holds.
    for (const char* bad : {"38x4004", "abcdefg", "999400383", "-12400383401", "000 00383401"})
        EXPECT_EQ(UnscrambleText(QString::fromLatin1(bad)), QString()) << bad;
}

TEST(Scramble, OnlySingleByteTextCanBeStored)
{
    // ÿ is the last single-byte character; Ł and € lie above it.
    EXPECT_TRUE(IsSingleByteText(QStringLiteral("Müller ÿ")));
    EXPECT_FALSE(IsSingleByteText(QStringLiteral("Łódź")));
    EXPECT_FALSE(IsSingleByteText(QStringLiteral("€")));
}

TEST(FormatDate, FormatsOfTheSystem)
{
    const QDateTime d(QDate(2011, 3, 3), QTime(14, 5, 9, 42));
    struct Case { const char* format; const char* out; };
    const Case cases[] = {
        {"", "03/03/2011"},
        {"mm/dd/yyyy", "03/03/2011"},
        {"MM/DD/YYYY", "03/03/2011"},
        {"mmddyyyy", "03032011"},
        {"YYYYMMDD", "20110303"},
        {"mm/dd/yyyy hh:mm:ss", "03/03/2011 14:05:09"},
        {"mmm yyyy", "Mar 2011"},
        {"mmmm d, yyyy", "March 3, 2011"},
        {"yyyy", "2011"},
        {"hh:nn:ss.zzz", "14:05:09.042"},
        {"dddd", "Thursday"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateText(QString::fromLatin1(c.format), d), QString::fromLatin1(c.out)) << c.format;
    EXPECT_EQ(FormatDateText(QString(), QDateTime()), QString());
    // 30 December 1899 at midnight formats as empty text, like a null date-time.
    EXPECT_EQ(FormatDateText(QString(), QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QString());
    EXPECT_EQ(FormatDateText(QStringLiteral("mmmm d, yyyy"), QDateTime(QDate(2012, 12, 25), QTime(0, 0))), QStringLiteral("December 25, 2012"));
}

TEST(TimeStamp, NameHasTheSeventeenDigitStamp)
{
    // Month, day, year, hours, minutes, seconds, milliseconds: 02 17 2011 14 05 09 042, 17 digits.
    EXPECT_EQ(QStringLiteral("WORK") + TimeStampText(QDateTime(QDate(2011, 2, 17), QTime(14, 5, 9, 42))),
              QStringLiteral("WORK02172011140509042"));
    const QString n = TimeStampName(QStringLiteral("WORK"));
    EXPECT_EQ(n.size(), 21);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^WORK\\d{17}$")).match(n).hasMatch());
    const QDateTime parsed = QDateTime::fromString(n.mid(4), QStringLiteral("MMddyyyyHHmmsszzz"));
    // Within five seconds of now, read in local time, so the name is built from the current clock.
    EXPECT_LE(qAbs(parsed.msecsTo(QDateTime::currentDateTime())), 5000);
}

TEST(TimeStamp, NamesNeverRepeatWithinAProcess)
{
    QSet<QString> names;
    QString previous;
    for (int i = 0; i < 2000; ++i) {
        const QString n = TimeStampName(QStringLiteral("#WORK"));
        names.insert(n);
        // mid(5) drops the five characters of "#WORK".
        const QString stamp = n.mid(5);
        // Strictly later: compare as moments, not as text (the stamp begins with the month).
        if (!previous.isEmpty()) {
            EXPECT_LT(QDateTime::fromString(previous, QStringLiteral("MMddyyyyHHmmsszzz")),
                      QDateTime::fromString(stamp, QStringLiteral("MMddyyyyHHmmsszzz")));
        }
        previous = stamp;
    }
    // Calls this quick share milliseconds, so 2000 distinct, rising stamps need each name to move
    // past the last one given.
    EXPECT_EQ(names.size(), 2000);
}

TEST(Routines, DaysInMonth)
{
    EXPECT_EQ(DaysInMonth(2, 2012), 29);
    EXPECT_EQ(DaysInMonth(2, 2011), 28);
    // 1900 divides by 100 but not 400, so it is no leap year; 2000 divides by 400 and is.
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(4, 2011), 30);
    EXPECT_EQ(DaysInMonth(12, 2011), 31);
}

TEST(Routines, TextHelpers)
{
    EXPECT_EQ(PadRight(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
    EXPECT_EQ(PadRight(QStringLiteral("abcdefg"), 5), QStringLiteral("abcde"));
    EXPECT_EQ(TrimTrailingBlanks(QStringLiteral("a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(TrimTrailingBlanks(QStringLiteral("   ")), QString());
    // Only spaces are trimmed; a trailing tab stays.
    EXPECT_EQ(TrimTrailingBlanks(QStringLiteral("a\t")), QStringLiteral("a\t"));
    EXPECT_EQ(ApostrophesToBlanks(QStringLiteral("O'Neil")), QStringLiteral("O Neil"));
}

TEST(Routines, DeleteFileIfExists)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("x.txt"));
    EXPECT_FALSE(DeleteFileIfExists(f));
    QFile(f).open(QIODevice::WriteOnly);
    EXPECT_TRUE(DeleteFileIfExists(f));
    EXPECT_FALSE(QFile::exists(f));
}

// A program runs with its parameters in the given working folder; a document that does not
// exist is reported with the system's message and never opened as a web address.
TEST(Routines, LaunchProgramPassesParametersAndFolder)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("tool.sh"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its working folder and first two arguments joined by |, showing the
        // quoted "second word" arrives as one argument.
        f.write(QStringLiteral("#!/bin/sh\necho \"$PWD|$1|$2\" > '%1'\n").arg(out).toUtf8());
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    hvtest::ScriptedMessages msgs;
    EXPECT_TRUE(hv::LaunchProgram(nullptr, script, QStringLiteral("first \"second word\""), work, 3));
    // The program runs on its own, so the test polls up to 100 times 20 ms, two seconds, for its
    // output.
    for (int i = 0; i < 100 && !QFileInfo(out).size(); ++i)
        QThread::msleep(20);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QDir(work).canonicalPath() + QStringLiteral("|first|second word"));
    EXPECT_TRUE(msgs.shown.empty());

    const char* missing[] = {"nothere.pdf", "www.example.invalid", ""};
    for (const char* name : missing) {
        msgs.clear();
        // Missing names, one shaped like a web address and an empty one, each fail with one
        // message naming the program and folder.
        EXPECT_FALSE(hv::LaunchProgram(nullptr, QString::fromLatin1(name), {}, dir.path(), 3)) << name;
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Program %1 in directory %2 was not successfully launched. Please contact support.")
                                                .arg(QString::fromLatin1(name), dir.path())}) << name;
    }
}
