/*
 * Tests the clean-up rules that decide which dated work tables and work files are stale, when the
 * weekly pass is due, and checks that the folder and database passes remove only stale items. Each
 * rule test runs a table of names against one fixed today. The names are built with stamp, so
 * their date text comes from the same TimeStampText routine the rules read. The folder test
 * creates empty files in a temporary directory and checks which survive. The database test creates
 * tables on each backend and compares the dropped names without regard to case.
 */
#include "DbTest.h"
#include "Housekeeping.h"
#include "TextRoutines.h"

#include <QFile>
#include <QTemporaryDir>

using namespace hv::mainprog;

namespace {

// With today on 1 January, a stamp from the day before falls in the previous year, so the year,
// month and day of the comparison are all exercised.
const QDate kToday(2011, 1, 1);
// Builds the date part of a name through hv::TimeStampText, so the cases follow whatever text that
// routine produces rather than a hand-written format.
QString stamp(const QDate& d) { return hv::TimeStampText(QDateTime(d, QTime(10, 11, 12, 13))); }

} // namespace

TEST(Housekeeping, WorkTableRule)
{
    // stale is the expected answer of WorkTableIsStale for that name on kToday.
    struct Case { QString name; bool stale; };
    // Only a leading "work", in any case, makes a name a candidate: "MyWORK" with an old stamp is
    // kept, and "WOR" is too short to match. The 2009-12-31 case shows that the whole date is
    // compared, not the month alone.
    const Case cases[] = {
        {QStringLiteral("WORK") + stamp(QDate(2010, 12, 31)), true},
        {QStringLiteral("WorkRpt") + stamp(QDate(2010, 12, 31)), true},
        {QStringLiteral("work") + stamp(QDate(2010, 6, 30)), true},            // any case
        {QStringLiteral("WORK") + stamp(kToday), false},                       // stamped today
        {QStringLiteral("WORK") + stamp(QDate(2011, 1, 2)), false},
        {QStringLiteral("WORKX"), true},                                       // shorter than 21: always
        {QStringLiteral("Workers"), true},
        {QStringLiteral("MyWORK") + stamp(QDate(2010, 1, 1)), false},          // only contains WORK
        {QStringLiteral("WOR"), false},
        {QStringLiteral("Lading"), false},
        {QStringLiteral("WORK") + stamp(QDate(2009, 12, 31)), true},           // earlier year, later month
    };
    // The name is streamed with each failure so the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(WorkTableIsStale(c.name, kToday), c.stale) << qPrintable(c.name);
}

TEST(Housekeeping, FileRules)
{
    // daily and closing are the expected answers of the two rules; a name can be stale for one and
    // not the other.
    struct Case { QString name; bool daily; bool closing; };
    // Only ~Work names fall under the daily rule. The closing rule also takes ~BOL- files, but
    // only when their eight digits form a real date before today: "99999999" and 30 February are
    // kept. "~WORK1231" is stale daily yet too short for the closing rule.
    const Case cases[] = {
        {QStringLiteral("~Work") + stamp(QDate(2010, 12, 31)) + QStringLiteral(".txt"), true, true},
        {QStringLiteral("~Work") + stamp(kToday), false, false},
        {QStringLiteral("~WORK") + stamp(QDate(2010, 12, 31)), true, true},               // no dot needed
        {QStringLiteral("~work12312010x"), true, true},
        {QStringLiteral("~WORK1231"), true, false},                                       // daily: text rule; closing: too short
        {QStringLiteral("~BOL-") + stamp(QDate(2010, 12, 31)) + QStringLiteral("-0001-Page 1.pdf"), false, true},
        {QStringLiteral("~BOL-99999999-x.pdf"), false, false},                           // not a date: kept
        {QStringLiteral("~BOL-02302010-x.pdf"), false, false},                           // 30 February: kept
        {QStringLiteral("report.pdf"), false, false},
    };
    // Every name is checked against both rules, so each row pins both answers at once.
    for (const Case& c : cases) {
        EXPECT_EQ(DailyWorkFileIsStale(c.name, kToday), c.daily) << qPrintable(c.name);
        EXPECT_EQ(ClosingFileIsStale(c.name, kToday), c.closing) << qPrintable(c.name);
    }
}

TEST(Housekeeping, WeeklyPassDue)
{
    // A null date, with no pass ever recorded, makes the pass due; six days later it is not due,
    // seven days later it is.
    EXPECT_TRUE(WeeklyPassDue(QDate(), kToday));
    EXPECT_FALSE(WeeklyPassDue(kToday.addDays(-6), kToday));
    EXPECT_TRUE(WeeklyPassDue(kToday.addDays(-7), kToday));
    EXPECT_FALSE(WeeklyPassDue(kToday, kToday));
}

TEST(Housekeeping, FolderPassesDeleteOnlyStaleFiles)
{
    // The directory and everything left in it are removed when the test ends.
    QTemporaryDir dir;
    const QStringList names = {QStringLiteral("~WORK") + stamp(QDate(2010, 12, 31)), QStringLiteral("~WORK") + stamp(kToday),
                               QStringLiteral("~BOL-") + stamp(QDate(2010, 5, 1)) + QStringLiteral("-1-Page 1.pdf"),
                               QStringLiteral("keep.txt")};
    // Each temporary QFile is opened and then destroyed at once, which leaves an empty file with
    // that name.
    for (const QString& n : names)
        QFile(dir.filePath(n)).open(QIODevice::WriteOnly);
    // Two files are expected to go: the 31 December work file and the ~BOL- file of 1 May 2010.
    // Today's work file and keep.txt stay.
    const QStringList deleted = DeleteClosingFiles(QDir(dir.path()), kToday);
    EXPECT_EQ(deleted.size(), 2);
    EXPECT_TRUE(QFile::exists(dir.filePath(names[1])));
    EXPECT_TRUE(QFile::exists(dir.filePath(names[3])));
    EXPECT_FALSE(QFile::exists(dir.filePath(names[0])));
}

// An empty fixture over DbTest, so that HV_BOTH_BACKENDS can instantiate the test for each
// backend.
class HousekeepingDb : public hvtest::DbTest {};

TEST_P(HousekeepingDb, DropsStaleWorkTablesOnly)
{
    const QStringList tables = {QStringLiteral("WORK") + stamp(QDate(2010, 12, 31)), QStringLiteral("WorkRpt") + stamp(QDate(2010, 1, 1)),
                                QStringLiteral("WORK") + stamp(kToday), QStringLiteral("WorkShort"), QStringLiteral("Lading")};
    for (const QString& t : tables)
        ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE ") + t + QStringLiteral(" (A INTEGER)"))) << qPrintable(conn().lastError());
    // The names are upper-cased and sorted, so the comparison does not depend on the case or order
    // in which the backend reports them.
    QStringList dropped = DropStaleWorkTables(conn(), kToday);
    for (QString& d : dropped)
        d = d.toUpper();
    dropped.sort();
    // The dropped tables are the two old-stamped ones and "WorkShort", which is too short to carry
    // a stamp. Today's WORK table and Lading remain, hence two user tables are left.
    QStringList expected = {tables[0].toUpper(), tables[1].toUpper(), tables[3].toUpper()};
    expected.sort();
    EXPECT_EQ(dropped, expected);
    QStringList left = conn().userTables();
    EXPECT_EQ(left.size(), 2);
}

HV_BOTH_BACKENDS(HousekeepingDb);
