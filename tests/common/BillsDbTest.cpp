/*
 * Tests of bill numbering, stored path rows and system settings against a database. Each test gets
 * fresh tables and a Defaults row with prefix 0614141, counter 6, three copies and length 7, so
 * the first new number is 06141410000000067 and the next is 06141410000000074. CreateNewBOL
 * reports through the message service, which ScriptedMessages captures, while InsertNewBOL returns
 * a ResultOf. The tests check the counter, the Lading rows and the transaction state after
 * success, after refusal and after failure, including inside a caller's transaction, with two
 * workstations at once and behind a held lock.
 */
#include "BillNumbering.h"
#include "DbTest.h"
#include "PathRows.h"
#include "SchemaSupport.h"
#include "Workstations.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <latch>
#include <thread>

using namespace hv;

namespace {

class BillsDbTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // DefNo is stored as Money, so the counter can hold a fraction. DefNoEANLength 7 together
        // with the 7-digit prefix shapes every expected number below.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefOrigins, DefCopies, DefNoEANLength) VALUES (?, ?, ?, ?, ?)"),
                                {QStringLiteral("0614141"), QVariant::fromValue(Money::fromWhole(6)), QStringLiteral("N"), 3, 7}))
            << qPrintable(conn().lastError());
    }
    // A missing or unreadable DefNo reads as a default Money rather than failing the helper.
    Money counter() { return db::variantToMoney(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults"))).value_or(Money()); }
    int count(const QString& sql, const QVariantList& p = {}) { return conn().scalar(sql, p).toInt(); }
};

TEST_P(BillsDbTest, PathRowCreatedOnceAndOnlyWhenAsked)
{
    // Without the create flag, nothing is found and no row is written.
    EXPECT_FALSE(FindPathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("EMAIL_SMTP")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Path")), 0);
    const auto first = FindPathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("PALLETLABEL"), QStringLiteral("0"), {}, {}, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, QStringLiteral("0"));
    // The default "2" is ignored because the row already exists. The stored "0" is returned, and
    // the run date stays unset until a save gives one.
    const auto again = FindPathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("PALLETLABEL"), QStringLiteral("2"), {}, {}, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path, QStringLiteral("0"));
    EXPECT_FALSE(again->runDate.isValid());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Path")), 1);
    // Case of the key does not make a second row.
    EXPECT_TRUE(FindPathRow(conn(), QStringLiteral("$sys"), QStringLiteral("palletlabel")));
}

// A default folder longer than the column is never stored cut; the message names the setting.
TEST_P(BillsDbTest, TooLongDefaultIsUsedButNotStored)
{
    struct Case { int folder; int file; bool stored; };
    // Going by these cases, a folder of 100 characters and a file name of 60 are stored, and one
    // character more in either is not. For example, folder 101 gives "/" plus 100 "f".
    const Case cases[] = {{100, 60, true}, {101, 0, false}, {10, 61, false}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own key, so an earlier case's row cannot satisfy a later one.
        const QString key = QStringLiteral("KEY%1").arg(++n);
        const QString folder = u'/' + QString(c.folder - 1, u'f');
        const QString file = QString(c.file, u'n');
        hvtest::ScriptedMessages msgs;
        const auto row = FindPathRow(conn(), QStringLiteral("$SYS"), key, folder, file, {}, true);
        ASSERT_TRUE(row) << n;
        // Even when nothing is stored, the row returned carries the full folder and file name for
        // use.
        EXPECT_EQ(row->path, folder) << n;
        EXPECT_EQ(row->fileName, file) << n;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Path WHERE Path_ReportLink = ?"), {key}), c.stored ? 1 : 0) << n;
        if (c.stored) {
            EXPECT_TRUE(msgs.shown.empty()) << n;
        } else {
            ASSERT_EQ(msgs.texts().size(), 1) << n;
            // The single message must begin with the setting's key.
            EXPECT_TRUE(msgs.texts().first().startsWith(QStringLiteral("The setting \"%1\" could not be stored").arg(key)))
                << qPrintable(msgs.texts().first());
        }
    }
}

TEST_P(BillsDbTest, SavePathRowWritesAndKeepsTheDateWhenNoneIsGiven)
{
    const QDateTime run(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    // The first save gives a run date. The second gives none, so the stored date must survive.
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("Freight by carrier"), QStringLiteral("/home/clerk/out"),
                            QStringLiteral("FREIGHT.CSV"), run));
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("Freight by carrier"), QStringLiteral("/home/clerk/o'brien"),
                            QStringLiteral("F2.CSV")));
    const auto row = FindPathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("Freight by carrier"));
    ASSERT_TRUE(row);
    // A path containing an apostrophe is stored and read back unchanged.
    EXPECT_EQ(row->path, QStringLiteral("/home/clerk/o'brien"));
    EXPECT_EQ(row->fileName, QStringLiteral("F2.CSV"));
    EXPECT_EQ(row->runDate, run);
    hvtest::ScriptedMessages msgs;
    // A 101-character path is refused with one message, and the earlier path stays stored.
    EXPECT_FALSE(SavePathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("Freight by carrier"), QString(101, u'x'), {}));
    EXPECT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(FindPathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("Freight by carrier"))->path, QStringLiteral("/home/clerk/o'brien"));
}

TEST_P(BillsDbTest, SystemSettingsDefaultsAndWeightLabel)
{
    // With the create flag, a missing setting takes its default value.
    EXPECT_EQ(SystemSetting(conn(), QStringLiteral("EMAIL_SMTP_PORT"), true).value_or(QString()), QStringLiteral("25"));
    EXPECT_EQ(SystemSetting(conn(), QStringLiteral("CONS_FREIGHT"), true).value_or(QString()), QStringLiteral("1"));
    const QString barcode = SystemSetting(conn(), QStringLiteral("BOLBARCODE"), true).value_or(QString());
    // The default barcode folder must be an existing directory and contain no colon.
    EXPECT_FALSE(barcode.contains(u':'));
    EXPECT_TRUE(QFileInfo(barcode).isDir()) << qPrintable(barcode);
    // Without the create flag, a missing setting gives no value.
    EXPECT_FALSE(SystemSetting(conn(), QStringLiteral("EMAIL_NAME"), false));
    // Only "0" gives pounds. Any other text, even one that is not a digit, gives kilograms.
    EXPECT_EQ(WeightLabel(QStringLiteral("0")), QStringLiteral("(lbs)"));
    EXPECT_EQ(WeightLabel(QStringLiteral("1")), QStringLiteral("(kg)"));
    EXPECT_EQ(WeightLabel(QStringLiteral("x")), QStringLiteral("(kg)"));
}

TEST_P(BillsDbTest, CreateNewBOLNumbersInsertsAndAdvancesTheCounter)
{
    // Lines left under the next number by an earlier bill are removed.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo) VALUES (?, ?)"), {QStringLiteral("06141410000000067"), 1}))
        << qPrintable(conn().lastError());
    // The joined message texts appear in the failure output, so a refusal explains itself.
    hvtest::ScriptedMessages msgs;
    QString no;
    ASSERT_TRUE(CreateNewBOL(conn(), no)) << qPrintable(msgs.texts().join(u'\n'));
    // Counter 6 gives this number, and the stored counter moves to 7. The leftover order line
    // under it is gone, and no transaction is left open.
    EXPECT_EQ(no, QStringLiteral("06141410000000067"));
    EXPECT_EQ(counter(), Money::fromWhole(7));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading WHERE LaNo = ?"), {no}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CustOrderInfo")), 0);
    EXPECT_FALSE(conn().inTransaction());

    // A counter of 41.75 gives the number of 41 and is stored as 42.75.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefNo = ?"), {QVariant::fromValue(Money::parse(u"41.75").value())}));
    ASSERT_TRUE(CreateNewBOL(conn(), no));
    EXPECT_EQ(no, QStringLiteral("06141410000000418"));
    EXPECT_EQ(counter(), Money::parse(u"42.75").value());
}

// Lines left under a new number by an earlier bill are removed from each line table, whichever
// of them holds some; the lines of other bills stay.
TEST_P(BillsDbTest, LinesLeftUnderANewNumberAreRemovedFromEachLineTable)
{
    struct Case {
        const char* name;
        bool orderLines;
        bool carrierLines;
    };
    const Case cases[] = {{"neither", false, false}, {"order lines", true, false}, {"carrier lines", false, true}, {"both", true, true}};
    // Another bill's lines, one in each line table, must survive every case.
    const QString other = QStringLiteral("06141410000000999");
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo) VALUES (?, 1)"), {other}));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo) VALUES (?, 1)"), {other}));
    // This local counter follows the stored one from 6. Each InsertNewBOL advances it by one, and
    // MakeBOLNumber gives the number expected independently.
    qint64 counter = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString next = MakeBOLNumber(7, QStringLiteral("0614141"), counter++);
        for (int n = 1; n <= 2; ++n) {
            if (c.orderLines)
                ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo) VALUES (?, ?)"), {next, n}));
            if (c.carrierLines)
                ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo) VALUES (?, ?)"), {next, n}));
        }
        // InsertNewBOL returns its number or message instead of showing a message.
        const ResultOf<QString> made = InsertNewBOL(conn());
        ASSERT_TRUE(made.ok) << qPrintable(made.message);
        EXPECT_EQ(made.value, next);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CustOrderInfo WHERE CILaNo = ?"), {next}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo WHERE CFLaNo = ?"), {next}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CustOrderInfo WHERE CILaNo = ?"), {other}), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM CarInfo WHERE CFLaNo = ?"), {other}), 1);
    }
}

TEST_P(BillsDbTest, ExistingNumberIsRefusedAndNothingChanges)
{
    // The number that counter 6 would give is taken in advance.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("06141410000000067")}));
    hvtest::ScriptedMessages msgs;
    QString no;
    EXPECT_FALSE(CreateNewBOL(conn(), no));
    // The message names the number, the counter stays at 6, and no transaction is left open.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Bill \"06141410000000067\" already exists. Please fix Current Value field on Defaults page.")});
    EXPECT_EQ(counter(), Money::fromWhole(6));
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(BillsDbTest, BadPrefixGivesAMessageAndNoBill)
{
    // A prefix with a letter gives one message and no bill, and the counter is left unchanged.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefNoPrefix = ?"), {QStringLiteral("06X")}));
    hvtest::ScriptedMessages msgs;
    QString no;
    EXPECT_FALSE(CreateNewBOL(conn(), no));
    EXPECT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(counter(), Money::fromWhole(6));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 0);
}

TEST_P(BillsDbTest, FailedInsertRollsEverythingBack)
{
    // A Lading row that cannot be inserted: make the table refuse it.
    ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE Lading")));
    hvtest::ScriptedMessages msgs;
    QString no;
    EXPECT_FALSE(CreateNewBOL(conn(), no));
    EXPECT_EQ(msgs.shown.size(), 1u);
    // The counter back at 6 shows that its update was rolled back together with the failed insert.
    EXPECT_EQ(counter(), Money::fromWhole(6));
    EXPECT_FALSE(conn().inTransaction());
}

// Inside a caller's transaction (an imported bill group) a refused number undoes only the
// numbering: the caller's transaction stays open with its own bill, and the caller commits.
TEST_P(BillsDbTest, ARefusedNumberInsideACallersTransactionLeavesTheCallersWork)
{
    // The caller opens the transaction, so InsertNewBOL runs inside it and leaves the depth at 1.
    ASSERT_TRUE(conn().begin());
    const ResultOf<QString> first = InsertNewBOL(conn());
    ASSERT_TRUE(first.ok) << qPrintable(first.message);
    EXPECT_EQ(first.value, QStringLiteral("06141410000000067"));
    EXPECT_EQ(conn().transactionDepth(), 1);
    // The next number is taken meanwhile by a bill of the caller's own.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("06141410000000074")}));
    hvtest::ScriptedMessages msgs;
    QString no;
    EXPECT_FALSE(CreateNewBOL(conn(), no));
    // The refused number is still reported through no.
    EXPECT_EQ(no, QStringLiteral("06141410000000074"));
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Bill \"06141410000000074\" already exists. Please fix Current Value field on Defaults page.")});
    EXPECT_EQ(conn().transactionDepth(), 1);
    // The counter keeps the first bill's advance to 7, but not the refused attempt's advance to 8.
    EXPECT_EQ(counter(), Money::fromWhole(7));
    ASSERT_TRUE(conn().commit()) << qPrintable(conn().lastError());
    // After the caller commits, both its rows are there: the first new bill and its own bill.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 2);
    EXPECT_EQ(counter(), Money::fromWhole(7));
}

TEST_P(BillsDbTest, TwoWorkstationsNeverGetTheSameNumber)
{
    constexpr int perWorker = 200;
    std::atomic<int> failures{0};
    // Each worker appends only to its own list, so the lists need no lock. The failure count is
    // atomic because both threads add to it.
    QStringList numbers[2];
    auto worker = [&](int w) {
        // Each worker opens its own named connection, so the two compete through the database.
        hv::db::Connection c(QStringLiteral("worker%1").arg(w));
        if (!c.open(database().params())) {
            ++failures;
            return;
        }
        for (int i = 0; i < perWorker; ++i) {
            QString no;
            if (CreateNewBOL(c, no))
                numbers[w] << no;
            else
                ++failures;
        }
    };
    // The message service is not used by a successful run; failures are counted instead.
    hvtest::ScriptedMessages msgs;
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0) << qPrintable(msgs.texts().join(u'\n'));
    QStringList all = numbers[0] + numbers[1];
    EXPECT_EQ(all.size(), 2 * perWorker);
    all.removeDuplicates();
    // Removing duplicates must leave all 400 numbers. The counter must end at 6 + 400 = 406, with
    // one Lading row per number.
    EXPECT_EQ(all.size(), 2 * perWorker);
    EXPECT_EQ(counter(), Money::fromWhole(6 + 2 * perWorker));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 2 * perWorker);
}

// A workstation that holds the Defaults row (stalled in the middle of its own New) keeps the
// others' New waiting only as long as the lock wait; they are then told what SQLite tells.
TEST_P(BillsDbTest, ANewBillBehindAHeldDefaultsRowFailsAfterTheLockWait)
{
    // Both threads arrive at the latch, so the clerk starts only after the holder's update holds
    // the Defaults row.
    std::latch holding(2);
    std::atomic<bool> release{false};
    // The holder lets go by itself after 5 seconds, so that a wait without end fails the test.
    std::thread holder = hvtest::onOwnConnection(database().params(), QStringLiteral("holder"), [&](db::Connection& c) {
        // Updating DefNo to itself inside an open transaction takes the row's lock without
        // changing the counter.
        const bool held = c.begin() && c.exec(QStringLiteral("UPDATE Defaults SET DefNo = DefNo"));
        EXPECT_TRUE(held) << qPrintable(c.lastError());
        holding.arrive_and_wait();
        QElapsedTimer waited;
        waited.start();
        // The loop polls every 10 ms until it is released, giving up after 5 seconds.
        while (!release && waited.elapsed() < 5000)
            QThread::msleep(10);
        c.rollbackIfOpen();
    });
    holding.arrive_and_wait();
    db::ConnectParams p = database().params();
    // A 500 ms lock wait is why elapsed must lie between 400 and 4000 ms. A wait with no limit
    // would end only when the holder gives up at 5 seconds.
    p.lockTimeoutMs = 500;
    db::Connection clerk(QStringLiteral("clerk"));
    ASSERT_TRUE(clerk.open(p)) << qPrintable(clerk.lastError());
    hvtest::ScriptedMessages msgs;
    QString no;
    QElapsedTimer timer;
    timer.start();
    const bool created = CreateNewBOL(clerk, no);
    const qint64 elapsed = timer.elapsed();
    // The holder is released before the join, so the join does not wait out the full 5 seconds.
    release = true;
    holder.join();
    EXPECT_FALSE(created);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("The new bill could not be created: database is locked")});
    EXPECT_GE(elapsed, 400);
    EXPECT_LT(elapsed, 4000);
    EXPECT_FALSE(clerk.inTransaction());
    // The refused New leaves no transaction, no bill, and the counter at 6.
    EXPECT_EQ(counter(), Money::fromWhole(6));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Lading")), 0);
    // Once the row is free, the next New goes through.
    msgs.clear();
    // Once the holder has rolled back, the counter is still 6, so the next New gets the first
    // number.
    ASSERT_TRUE(CreateNewBOL(clerk, no)) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(no, QStringLiteral("06141410000000067"));
}

TEST_P(BillsDbTest, DefaultsOfANewBill)
{
    SystemRecord rec;
    // The record's print style must reach the bill as LaPrintStyle.
    rec.PrintStyle = 1;
    // Two origins, "Home2" and "home", each with its own hazmat statement. Each case renames the
    // "home" origin to the case's spelling before the defaults are read.
    for (const char* o : {"Home2", "home"})
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName, OrHazmatStmt) VALUES (?, ?, ?)"),
                                {QString::fromLatin1(o), QStringLiteral("Origin ") + QString::fromLatin1(o), QStringLiteral("Hazmat of ") + QString::fromLatin1(o)}))
            << qPrintable(conn().lastError());
    const QDate day(2026, 12, 12);
    // The origin by the first letter of DefOrigins as stored, and the remit-to origin only when
    // one with exactly that number exists. `home` spells the number of the origin "home".
    struct Case {
        const char* defOrigins;
        const char* home;
        const char* remit;
        const char* origin;     // LaOrNo|LaOrHazmatStmt
        const char* remitTo;    // LaRemitToOrNo; empty: not set
    };
    // Only an upper-case "F" or "H" chooses an origin. "F" takes the first origin in number order,
    // which here is the one the test inserted as "home". "H" takes the origin numbered exactly
    // "Home". The remit-to is set only when an origin with exactly that number exists, and other
    // capitals, a trailing space or an empty value leave it out.
    const Case cases[] = {
        {"N", "home", "Home2", "|", "Home2"},
        {"", "home", "Home2", "|", "Home2"},
        {"X", "home", "Home2", "|", "Home2"},
        {"F", "home", "Home2", "home|Hazmat of home", "Home2"},   // the first in number order
        {"f", "home", "Home2", "|", "Home2"},
        {"H", "home", "Home2", "|", "Home2"},                     // "home" is not exactly "Home"
        {"H", "HOME", "Home2", "|", "Home2"},
        {"H", "Home", "Home2", "Home|Hazmat of home", "Home2"},
        {"h", "Home", "Home2", "|", "Home2"},
        {"H", "Home", "Home", "Home|Hazmat of home", "Home"},
        {"N", "Home", "Gone", "|", ""},                            // a remit-to origin that no longer exists
        {"N", "Home", "home2", "|", ""},                           // nor one numbered in other capitals
        {"N", "Home", "HOME", "|", ""},
        {"N", "Home", "Home2 ", "|", ""},
        {"N", "Home", "", "|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("DefOrigins \"%1\", origin \"%2\", remit-to \"%3\"").arg(c.defOrigins, c.home, c.remit).toStdString());
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Origins SET OrNo = ? WHERE OrNo = ?"), {QString::fromLatin1(c.home), QStringLiteral("home")}));
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefOrigins = ?, DefLaRemitToOrNo = ?"),
                                {QString::fromLatin1(c.defOrigins), QString::fromLatin1(c.remit)}));
        const auto v = BOLDefaultValues(conn(), rec, day);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->value(QStringLiteral("LaCopies")).toInt(), 3);
        EXPECT_EQ(v->value(QStringLiteral("LaPrintStyle")).toInt(), 1);
        EXPECT_EQ(v->value(QStringLiteral("LaOrNo")).toString() + u'|' + v->value(QStringLiteral("LaOrHazmatStmt")).toString(),
                  QString::fromLatin1(c.origin));
        // The key itself must be absent when no remit-to is found, not merely present and empty.
        EXPECT_EQ(v->contains(QStringLiteral("LaRemitToOrNo")), *c.remitTo != 0);
        EXPECT_EQ(v->value(QStringLiteral("LaRemitToOrNo")).toString(), QString::fromLatin1(c.remitTo));
    }
    // The values reach the new bill's row.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefOrigins = ?, DefLaRemitToOrNo = ?"), {QStringLiteral("H"), QStringLiteral("home2")}));

    hvtest::ScriptedMessages msgs;
    QString no;
    ASSERT_TRUE(CreateNewBOL(conn(), no));
    // ApplyBOLDefaults writes the defaults into the bill row that CreateNewBOL just inserted.
    ASSERT_TRUE(ApplyBOLDefaults(conn(), no, rec, day));
    const auto row = conn().query(QStringLiteral("SELECT * FROM Lading WHERE LaNo = ?"), {no});
    ASSERT_TRUE(row && row->size() == 1);
    const auto r = row->first();
    EXPECT_EQ(r.dateTime(u"LaDate").date(), day);
    EXPECT_EQ(r.int32(u"LaPrepaid"), 1);
    EXPECT_TRUE(r.flag(u"LaCODPrepaid"));
    EXPECT_TRUE(r.flag(u"LaCoAcceptCheck"));
    EXPECT_FALSE(r.flag(u"LaShipped"));
    EXPECT_EQ(r.text(u"LaUseCoRefAsRemitTo"), QStringLiteral("N"));
    EXPECT_EQ(r.int32(u"LaCopies"), 3);
    EXPECT_EQ(r.text(u"LaOrNo"), QStringLiteral("Home"));
    EXPECT_TRUE(r.isNull(u"LaRemitToOrNo"));
}

HV_BOTH_BACKENDS(BillsDbTest);

} // namespace
