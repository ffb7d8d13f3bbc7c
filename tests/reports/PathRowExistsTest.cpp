/*
 * Checks PathRowExists on freshly created tables, once per backend. A lookup on an empty Path
 * table succeeds with no value and writes nothing. After SavePathRow, the stored path, file name
 * and run date come back. A row is found only when both user and link match, letters compared
 * without case, and quoted or query-like text matches nothing. A dropped table is reported as a
 * failure with a message and detail, not as a missing row.
 */
#include "DbTest.h"
#include "PathRows.h"
#include "SchemaSupport.h"

using namespace hv;

namespace {

class PathRowExistsTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
    }
    // Counts the table directly, so tests can see that a lookup neither adds nor removes rows.
    int pathRows() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Path")).toInt(); }
};

TEST_P(PathRowExistsTest, MissingThenFoundAfterTheCallerInsertsIt)
{
    const QString user = QStringLiteral("CLERK");
    const QString link = QStringLiteral("Freight by carrier");
    auto missing = PathRowExists(conn(), user, link);
    ASSERT_TRUE(missing.ok) << qPrintable(missing.detail);
    EXPECT_FALSE(missing.value.has_value());
    EXPECT_EQ(pathRows(), 0);   // asking creates nothing

    ASSERT_TRUE(SavePathRow(conn(), user, link, QStringLiteral("/home/clerk/out"), QStringLiteral("freight.csv"),
                            QDateTime(QDate(2011, 3, 7), QTime(10, 30))));
    auto found = PathRowExists(conn(), user, link);
    ASSERT_TRUE(found.ok) << qPrintable(found.detail);
    ASSERT_TRUE(found.value.has_value());
    EXPECT_EQ(found.value->path, QStringLiteral("/home/clerk/out"));
    EXPECT_EQ(found.value->fileName, QStringLiteral("freight.csv"));
    EXPECT_EQ(found.value->runDate, QDateTime(QDate(2011, 3, 7), QTime(10, 30)));
}

TEST_P(PathRowExistsTest, UserAndLinkBothMustMatchAndValuesAreBound)
{
    // Two rows whose keys differ in both user and link, so each case below can miss on one key
    // alone.
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("LASTBACKUP"), QStringLiteral("x"), {}));
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("O'Brien"), QStringLiteral("y"), {}));
    // "O'Brien" must be found exactly as stored. The strings shaped like SQL conditions must match
    // nothing. Both hold only if the keys reach the database as bound values rather than as
    // spliced text.
    const struct {
        const char* user;
        const char* link;
        bool exists;
    } cases[] = {
        {"$SYS", "LASTBACKUP", true},
        {"$sys", "lastbackup", true},   // keys compare without case on both backends
        {"CLERK", "LASTBACKUP", false},
        {"$SYS", "O'Brien", false},
        {"CLERK", "O'Brien", true},
        {"CLERK", "x' or 'a'='a", false},
        {"' or '1'='1", "' or '1'='1", false},
    };
    for (const auto& c : cases) {
        const auto r = PathRowExists(conn(), QString::fromUtf8(c.user), QString::fromUtf8(c.link));
        ASSERT_TRUE(r.ok) << c.user << " " << c.link << ": " << qPrintable(r.detail);
        EXPECT_EQ(r.value.has_value(), c.exists) << c.user << " " << c.link;
    }
    // Still the two saved rows after all the lookups.
    EXPECT_EQ(pathRows(), 2);
}

TEST_P(PathRowExistsTest, ADatabaseErrorIsAFailureNotMissing)
{
    // With the table gone the lookup's query itself fails, which must not be mistaken for "no such
    // row".
    ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE Path")));
    const auto r = PathRowExists(conn(), QStringLiteral("$SYS"), QStringLiteral("LASTBACKUP"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_FALSE(r.detail.isEmpty());
    EXPECT_FALSE(r.value.has_value());
}

// Runs every test of this fixture on each database backend.
HV_BOTH_BACKENDS(PathRowExistsTest);

} // namespace
