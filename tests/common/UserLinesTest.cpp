/*
 * Tests the conversion between settings records and lists of text lines: user rights as twelve
 * lines, preferences as fourteen, and the ten-entry recent bill list kept newest first. Reading is
 * tried on short, long, malformed and empty line lists, and each format must survive a round trip
 * through TextOfLines and LinesOf.
 */
#include "UserLines.h"

#include <gtest/gtest.h>

using namespace hv;

namespace {

QStringList L(const char* text) { return QString::fromLatin1(text).split(u'|'); }

QString rightsText(const UserRights& r)
{
    QStringList l;
    RightsToLines(l, r);
    return l.join(u'|');
}

} // namespace

TEST(RightsLines, ReadTable)
{
    struct Case { QStringList lines; const char* expected; };
    // Each case starts from UserRights::all(), yet the empty list gives no rights, so every field
    // is reset, not only those that have a line; lines past the twelfth are ignored.
    const Case cases[] = {
        {{}, "F|S|S|S|S|S|S|S|F|F|S|F"},                                        // empty: no rights
        {L("T|E|V|S|E|V|E|S"), "T|E|V|S|E|V|E|S|F|F|S|F"},                      // eight lines
        {L("T|E|E|E|E|E|E|E|T|T|E|T"), "T|E|E|E|E|E|E|E|T|T|E|T"},
        {L("t|E|E|E|E|E|E|E|True|T |V|T"), "F|E|E|E|E|E|E|E|F|F|V|T"},         // only "T" is yes
        {L("T|Edit|||E|E|E|E|T|T|E|T|extra"), "T|E|S|S|E|E|E|E|T|T|E|T"},       // first letter; empty keeps 'S'
    };
    for (const Case& c : cases) {
        UserRights r = UserRights::all();
        RightsFromLines(c.lines, r);
        EXPECT_EQ(rightsText(r), QString::fromLatin1(c.expected)) << qPrintable(c.lines.join(u'|'));
    }
}

TEST(RightsLines, RoundTrip)
{
    UserRights r;
    r.SecuritySwitch = true;
    r.Bill = 'V';
    r.Cons = 'E';
    r.Reports = true;
    r.CarInfoPD = 'V';
    QStringList lines;
    RightsToLines(lines, r);
    EXPECT_EQ(lines.size(), 12);
    UserRights back;
    RightsFromLines(lines, back);
    EXPECT_EQ(back, r);
    RightsFromLines(LinesOf(TextOfLines(lines)), back);
    EXPECT_EQ(back, r);
}

TEST(PreferenceLines, AlwaysFourteenLinesAndRoundTrip)
{
    SystemRecord rec;
    QStringList lines;
    PreferencesToLines(lines, rec);
    EXPECT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"0", "0", "T", "0"}));
    rec.ReportZoom = 2;
    rec.PrintStyle = 1;
    rec.RecentBOLs[0] = QStringLiteral("00614141000000067");
    rec.RecentBOLs[3] = QStringLiteral("x");
    PreferencesToLines(lines, rec);
    SystemRecord back;
    // A stale entry in the record read into must be overwritten by the empty line, not kept.
    back.RecentBOLs[5] = QStringLiteral("stale");
    PreferencesFromLines(LinesOf(TextOfLines(lines)), back);
    EXPECT_EQ(back.ReportZoom, 2);
    EXPECT_EQ(back.PrintStyle, 1);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(back.RecentBOLs[i].str(), rec.RecentBOLs[i].str()) << i;
}

TEST(PreferenceLines, MissingAndCorruptLinesReadAsNothing)
{
    SystemRecord rec;
    rec.ReportZoom = 3;
    rec.PrintStyle = 1;
    rec.RecentBOLs[0] = QStringLiteral("old");
    // The fifth line is the first recent bill, so lines three and four belong to fields not looked
    // at here; "abc" and "x" read as 0, and a line of 21 characters keeps its first 17.
    PreferencesFromLines(L("abc|x|y|1.5|123456789012345678901"), rec);
    EXPECT_EQ(rec.ReportZoom, 0);
    EXPECT_EQ(rec.PrintStyle, 0);
    EXPECT_EQ(rec.RecentBOLs[0].str(), QStringLiteral("12345678901234567"));   // cut to 17
    EXPECT_TRUE(rec.RecentBOLs[1].isEmpty());
    // An empty list clears the bills as well.
    PreferencesFromLines({}, rec);
    EXPECT_TRUE(rec.RecentBOLs[0].isEmpty());
}

TEST(RecentBills, NewestFirstWithoutRepeats)
{
    auto list = [](const SystemRecord& r) {
        QStringList l;
        for (const auto& b : r.RecentBOLs)
            l << b.str();
        return l.join(u',');
    };
    SystemRecord rec;
    // Adding 10 down to 1 fills all ten slots with the latest first.
    for (int i = 10; i >= 1; --i)
        AddRecentBOL(QString::number(i), rec);
    EXPECT_EQ(list(rec), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
    AddRecentBOL(QStringLiteral("3"), rec);   // third moves to the front, nothing falls off
    EXPECT_EQ(list(rec), QStringLiteral("3,1,2,4,5,6,7,8,9,10"));
    AddRecentBOL(QStringLiteral("11"), rec);  // the eleventh pushes the oldest out
    EXPECT_EQ(list(rec), QStringLiteral("11,3,1,2,4,5,6,7,8,9"));
    AddRecentBOL(QStringLiteral("123456789012345678901"), rec);
    EXPECT_EQ(rec.RecentBOLs[0].str(), QStringLiteral("12345678901234567"));

    SystemRecord partial;
    partial.RecentBOLs[0] = QStringLiteral("a");
    partial.RecentBOLs[2] = QStringLiteral("b");   // empties in between keep their first place
    AddRecentBOL(QStringLiteral("c"), partial);
    // Every slot, empty or not, moves down one place: a from 0 to 1, the empty slot 1 to 2, b from
    // 2 to 3.
    EXPECT_EQ(list(partial), QStringLiteral("c,a,,b,,,,,,"));
}
