// The push of stock onto a bill without its window (one transaction: new bill, lines, stock;
// look-up learning after the commit), the "Next" check, the recent-bill entries, the bill list
// report's rows and table, and two workstations pushing and pulling the same receipts.
#include "BillNumbering.h"
#include "CarrierLines.h"
#include "ConnectionSettings.h"
#include "FailureInjection.h"
#include "InvBOLList.h"
#include "InventoryFixture.h"
#include "InventoryLists.h"
#include "Product.h"
#include "TextRoutines.h"
#include "UserLines.h"
#include "Workstations.h"

#include <atomic>
#include <thread>

using namespace hv;
using namespace hv::inventory;

namespace {

const QString kExceeds = QStringLiteral("Quantity exceeds what is available.");
const QString kSpecify = QStringLiteral("Please specify a quantity to pull from inventory.");

class PushTest : public hvtest::InventoryTest {
protected:
    ResultOf<QString> push(const PushRequest& r, QStringList* learned = nullptr)
    {
        const ResultOf<QString> done = PushToBill(conn(), rec, r, QDate(2026, 4, 1), learned);
        expectConsistent();
        EXPECT_EQ(conn().transactionDepth(), 0);
        return done;
    }
    // Each carrier line of the bill as "n|desc|link|hazmat".
    QStringList lines(const QString& bill)
    {
        QStringList l;
        const auto rows = conn().query(QStringLiteral("SELECT CFSubNo, CFDesc, CFInvItemNo, CFInvNo, CFInvQty, CFHazmat, CFPkgQty, CFWeight "
                                                      "FROM CarInfo WHERE CFLaNo = ? ORDER BY CFSubNo"),
                                       {bill});
        EXPECT_TRUE(rows);
        for (const db::Row r : *rows)
            l << QStringLiteral("%1|%2|%3|%4").arg(r.int64(u"CFSubNo")).arg(r.text(u"CFDesc"))
                     .arg(r.isNull(u"CFInvItemNo") ? QStringLiteral("-")
                                                   : QStringLiteral("%1/%2/%3").arg(r.text(u"CFInvItemNo")).arg(r.int64(u"CFInvNo")).arg(r.int64(u"CFInvQty")))
                     .arg(r.flag(u"CFHazmat") ? 1 : 0);
        return l;
    }
};

// "Next": the quantity checks and what the carrier page is filled with.
TEST_P(PushTest, NextPageChecksTheQuantityAndWorksOutPackagesAndWeight)
{
    const auto p1 = ReadPushSource(conn(), QStringLiteral("P1"), 1);
    const auto p2 = ReadPushSource(conn(), QStringLiteral("P2"), 1);
    ASSERT_TRUE(p1.ok && p2.ok);
    EXPECT_EQ(p1.value.remQty, 10);
    EXPECT_EQ(p1.value.suppName, QStringLiteral("Supplier One"));
    EXPECT_EQ(p1.value.locDesc, QStringLiteral("Bay 1"));
    struct Case {
        const PushSource* source;
        qint64 quantity;
        std::optional<int> packages;   // what the package box held
        QString message;               // empty: accepted
        int wantPackages;
    } cases[] = {
        {&p1.value, 0, std::nullopt, kSpecify, 0},
        {&p1.value, -3, std::nullopt, kSpecify, 0},
        {&p1.value, 11, std::nullopt, kExceeds, 0},
        {&p1.value, 10, std::nullopt, {}, 1},     // 12 a package: 10 fit one
        {&p1.value, 25, std::nullopt, kExceeds, 0},
        {&p2.value, 7, std::nullopt, {}, 0},      // no units per package: the box keeps its 0
        {&p2.value, 7, 4, {}, 4},                 // ... or what it held
    };
    for (const Case& c : cases) {
        const auto page = NextPage(*c.source, c.quantity, 3, c.packages);
        EXPECT_EQ(page.ok, c.message.isEmpty()) << c.quantity;
        EXPECT_EQ(page.message, c.message) << c.quantity;
        if (page.ok)
            EXPECT_EQ(page.value.values.pkgQty, c.wantPackages) << c.quantity;
    }
    // 12 a package and 25 units give 3 packages (with a receipt that holds 25).
    PushSource big = p1.value;
    big.remQty = 25;
    const auto page = NextPage(big, 25, 3, std::nullopt);
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(page.value.values.pkgQty, 3);
    EXPECT_EQ(page.value.values.handQty, 3);
    EXPECT_EQ(page.value.values.weight, 450);   // 3 handling units of 150
    EXPECT_EQ(page.value.values.handType, QStringLiteral("PLT"));
    EXPECT_EQ(page.value.values.pkgType, QStringLiteral("BOX"));
    EXPECT_EQ(page.value.values.desc, QStringLiteral("Steel pipe"));
    EXPECT_EQ(page.value.values.nmfc, QStringLiteral("12345"));
    EXPECT_EQ(page.value.values.ltlClass, QStringLiteral("55"));
    EXPECT_EQ(page.value.moreDescriptions, (QStringList{"Grade A", "Keep dry"}));
    // An extended weight that does not fit 32 bits is refused, not wrapped.
    big.item.weight = 100000;
    const auto heavy = NextPage(big, 5, 99999, std::nullopt);
    EXPECT_FALSE(heavy.ok);
    EXPECT_FALSE(heavy.message.isEmpty());
}

// A new bill: numbered from Defaults, its starting values, the item's consignee and carrier also
// when empty, the item's origin only when it names one; the line with its link, the further
// description lines after it, the stock, and the new look-up values.
TEST_P(PushTest, NewBillTakesItsDefaultsAndTheItemsParties)
{
    struct Case {
        const char* item;
        QString consignee, carrier, origin;
    } cases[] = {
        {"P1", "K2", "C1", "O2"},
        {"P2", "NULL", "NULL", "O1"},   // no item defaults: no consignee, no carrier, the Defaults origin
    };
    for (const Case& c : cases) {
        const qint64 defNo = qRound64(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble());
        const QString expected = MakeBOLNumber(7, QStringLiteral("0614141"), defNo);
        PushRequest r = request(QString::fromLatin1(c.item), QString(), 4);
        r.page.values.desc = QStringLiteral("Pipe, new kind");
        QStringList learned;
        const auto done = push(r, &learned);
        ASSERT_TRUE(done.ok) << qPrintable(done.message);
        EXPECT_EQ(done.value, expected);
        EXPECT_EQ(qRound64(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble()), defNo + 1);
        EXPECT_EQ(column("SELECT LaCoNo FROM Lading WHERE LaNo = ?", {done.value}), QStringList{c.consignee}) << c.item;
        EXPECT_EQ(column("SELECT LaCaNo FROM Lading WHERE LaNo = ?", {done.value}), QStringList{c.carrier}) << c.item;
        EXPECT_EQ(column("SELECT LaOrNo FROM Lading WHERE LaNo = ?", {done.value}), QStringList{c.origin}) << c.item;
        EXPECT_EQ(column("SELECT LaCopies FROM Lading WHERE LaNo = ?", {done.value}), QStringList{"2"});
        EXPECT_EQ(column("SELECT LaShipped FROM Lading WHERE LaNo = ?", {done.value}).value(0).toInt(), 0);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT LaDate FROM Lading WHERE LaNo = ?"), {done.value}).toDateTime().date(), QDate(2026, 4, 1));
        EXPECT_EQ(column("SELECT InvRemQty FROM Inventory WHERE InvItemNo = ? AND InvLaNo = '*'", {c.item}), QStringList{"6"});
        EXPECT_EQ(column("SELECT InvBOLQty FROM Inventory WHERE InvItemNo = ? AND InvLaNo = ?", {c.item, done.value}), QStringList{"4"});
        EXPECT_EQ(column("SELECT CFPDInvRemQty FROM CarInfoPD WHERE CFPDNo = ?", {c.item}), QStringList{"6"});
        if (QLatin1String(c.item) == QLatin1String("P1")) {
            EXPECT_EQ(lines(done.value), (QStringList{"1|Pipe, new kind|P1/1/4|0", "2|Grade A|-|0", "3|Keep dry|-|0"}));
            // Learned after the commit, in the order handling type, package type, description, NMFC, class.
            EXPECT_EQ(learned, (QStringList{"PLT", "BOX", "Pipe, new kind", "12345", "55"}));
        } else {
            EXPECT_EQ(lines(done.value), (QStringList{"1|Pipe, new kind|P2/1/4|0"}));
            EXPECT_TRUE(learned.isEmpty());   // learned by the first push already
        }
    }
    EXPECT_EQ(column("SELECT LUCarDesc FROM LookCarDesc WHERE LUCarDesc = ?", {"Pipe, new kind"}), QStringList{"Pipe, new kind"});
}

// An existing bill: the line after its last line, the further descriptions after it (only the
// first line linked, each with the hazardous mark); a second push of the same receipt adds to
// the bill's one usage row.
TEST_P(PushTest, ExistingBillGetsItsLinesAfterTheLastOne)
{
    PushRequest r = request(QStringLiteral("P1"), hvtest::kB1, 3);
    r.page.values.hazmat = true;
    const auto done = push(r);
    ASSERT_TRUE(done.ok) << qPrintable(done.message);
    EXPECT_EQ(done.value, hvtest::kB1);
    EXPECT_EQ(lines(hvtest::kB1), (QStringList{"1|Line 1|-|0", "2|Line 2|-|0", "3|Line 3|-|0", "4|Line 4|-|0", "5|Steel pipe|P1/1/3|1",
                                               "6|Grade A|-|1", "7|Keep dry|-|1"}));
    const auto again = push(request(QStringLiteral("P1"), hvtest::kB1, 2));
    ASSERT_TRUE(again.ok) << qPrintable(again.message);
    EXPECT_EQ(lines(hvtest::kB1).value(7), QStringLiteral("8|Steel pipe|P1/1/2|0"));
    EXPECT_EQ(column("SELECT InvBOLQty FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = ?", {hvtest::kB1}), QStringList{"5"});
    EXPECT_EQ(text("SELECT COUNT(*) FROM Lading"), QStringLiteral("2"));   // no bill was made
}

// What changed after the window opened: every refusal writes nothing at all.
TEST_P(PushTest, RefusedPushesWriteNothing)
{
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        QString bill;
        QString message;
    } cases[] = {
        {"bill shipped", [&] { exec("UPDATE Lading SET LaShipped = 1 WHERE LaNo = ?", {hvtest::kB1}); }, hvtest::kB1,
         QStringLiteral("BOL \"%1\" has already shipped.").arg(hvtest::kB1)},
        {"bill deleted", [&] { exec("DELETE FROM Lading WHERE LaNo = ?", {hvtest::kB1}); }, hvtest::kB1,
         QStringLiteral("BOL \"%1\" no longer exists.").arg(hvtest::kB1)},
        {"stock taken elsewhere (existing bill)", [&] { exec("UPDATE Inventory SET InvRemQty = 2, InvOrigQty = 2 WHERE InvItemNo = 'P1'"); },
         hvtest::kB1, kExceeds},
        {"stock taken elsewhere (new bill)", [&] { exec("UPDATE Inventory SET InvRemQty = 2, InvOrigQty = 2 WHERE InvItemNo = 'P1'"); },
         QString(), kExceeds},
        {"receipt purged", [&] { exec("DELETE FROM Inventory WHERE InvItemNo = 'P1'"); }, QString(),
         QStringLiteral("Inventory record \"1\" has been deleted.")},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            // A fresh database for each case.
            TearDown();
            SetUp();
        }
        first = false;
        const PushRequest r = request(QStringLiteral("P1"), c.bill, 4);
        c.meanwhile();
        exec("UPDATE CarInfoPD SET CFPDInvRemQty = (SELECT COALESCE(SUM(InvRemQty), 0) FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = '*') "
             "WHERE CFPDNo = 'P1'");
        const QString before = snapshot();
        const auto done = push(r);
        EXPECT_FALSE(done.ok);
        EXPECT_EQ(done.message, c.message);
        EXPECT_EQ(snapshot(), before);
    }
}

// A failure after the line insert (the usage row cannot be written) leaves no bill, no line, the
// same bill counter and the same stock; nothing is learned.
TEST_P(PushTest, FailureAfterTheLineInsertLeavesNothing)
{
    const QString before = snapshot();
    hvtest::injectFailure(conn(), QStringLiteral("no_usage"), QStringLiteral("INSERT"), QStringLiteral("Inventory"));
    PushRequest r = request(QStringLiteral("P1"), QString(), 4);
    r.page.values.desc = QStringLiteral("Never learned");
    const auto done = push(r);
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.message.contains(QStringLiteral("injected failure"))) << qPrintable(done.message);
    hvtest::removeFailure(conn(), QStringLiteral("no_usage"), QStringLiteral("Inventory"));
    EXPECT_EQ(snapshot(), before);
    // After the failure the next push numbers the bill with the counter it would have used.
    const auto next = push(request(QStringLiteral("P1"), QString(), 4));
    ASSERT_TRUE(next.ok) << qPrintable(next.message);
    EXPECT_EQ(next.value, MakeBOLNumber(7, QStringLiteral("0614141"), 5));
}

// The recent-bill entries: shipped (disabled, "BOL HAS BEEN SHIPPED"), deleted and empty (hidden),
// the consignee's name after the number padded to 17.
TEST_P(PushTest, RecentEntries)
{
    exec("INSERT INTO Lading (LaNo, LaCoNo) VALUES (?, ?)", {QStringLiteral("77"), QStringLiteral("K9")});   // a consignee that is gone
    AddRecentBOL(QStringLiteral("77"), rec);
    AddRecentBOL(QStringLiteral("00614141000000035"), rec);   // no such bill
    AddRecentBOL(hvtest::kB2, rec);
    AddRecentBOL(hvtest::kB1, rec);
    rec.RecentBOLs[5] = QString();
    const std::vector<RecentEntry> e = RecentBOLEntries(*second, rec);
    ASSERT_EQ(e.size(), 10u);
    EXPECT_TRUE(e[0].visible);
    EXPECT_EQ(e[0].bill, hvtest::kB1);
    EXPECT_EQ(e[0].caption, hvtest::kB1 + QStringLiteral("  Consignee One"));
    EXPECT_EQ(e[0].hint, QStringLiteral("Push inventory onto this BOL"));
    EXPECT_FALSE(e[0].shipped);
    EXPECT_TRUE(e[1].visible && e[1].shipped);
    EXPECT_EQ(e[1].caption, hvtest::kB2);
    EXPECT_EQ(e[1].hint, QStringLiteral("BOL HAS BEEN SHIPPED"));
    EXPECT_FALSE(e[2].visible);   // deleted
    EXPECT_TRUE(e[3].visible);
    EXPECT_EQ(e[3].caption, QStringLiteral("77               "));
    for (size_t i = 4; i < e.size(); ++i)
        EXPECT_FALSE(e[i].visible) << i;
    // After a push onto a new bill it heads the list with its consignee's name ("&" as written).
    const auto done = push(request(QStringLiteral("P1"), QString(), 1));
    ASSERT_TRUE(done.ok);
    AddRecentBOL(done.value, rec);
    const std::vector<RecentEntry> after = RecentBOLEntries(*second, rec);
    EXPECT_EQ(after[0].bill, done.value);
    EXPECT_EQ(after[0].caption, done.value + QStringLiteral("  Acme & Sons"));
}

// ---- the bill list report -----------------------------------------------------------------------

// Stands in for the report runner: reads the work table as the runner does, lays it out with the
// real template, and drops the table.
class FakeShow : public report::ReportShow {
public:
    QString show(const QString& action, db::Connection& connection, report::MailExport&, report::PdfExport&, bool, db::Connection&,
                 const SystemRecord& rec, report::ReportComponent& component, ReportRecord rr, const QString& dataSetName, bool dropTable,
                 const QString& title) override
    {
        ++calls;
        this->action = action;
        table = rr.WorkTable;
        link = rr.ReportLink.str();
        dataSet = dataSetName;
        this->title = title;
        rows = connection.query(QStringLiteral("SELECT * FROM %1 ORDER BY RCtr").arg(table));
        layoutError = report::prepareWorkTableReport(connection, rec.ReportFolder, link, table, dataSetName, title, component.report,
                                                     component.document);
        if (dropTable)
            DropTable(table, connection);
        return {};
    }
    int calls = 0;
    QString action, table, link, dataSet, title, layoutError;
    std::optional<db::Rows> rows;
};

class BolListTest : public PushTest {
protected:
    InvBOLListResult run(std::optional<qint64> receipt)
    {
        InvBOLListContext ctx{conn(), *second, rec, component, mail, pdf, show};
        InvBOLListHooks hooks;
        hooks.runDate = QDateTime(QDate(2026, 4, 2), QTime(14, 5));
        return RunInvBOLList(ctx, QStringLiteral("P1"), QStringLiteral("Steel pipe"), receipt, hooks);
    }
    QStringList workTables()
    {
        QStringList l;
        for (const QString& t : column(qPrintable(conn().dialect().userTablesSql())))
            if (t.startsWith(QStringLiteral("WorkRpt"), Qt::CaseInsensitive))
                l << t;
        return l;
    }
    report::ReportComponent component;
    report::MailExport mail;
    report::PdfExport pdf;
    FakeShow show;
    hvtest::ScriptedMessages msgs;
};

// Two receipts used by three and one bills give four rows, by receipt and bill, in two groups;
// the bill grid's variant lists only its receipt. A bill deleted meanwhile leaves its bill columns
// empty. The table is gone afterwards.
TEST_P(BolListTest, RowsOfAnItemAndOfAReceipt)
{
    EXPECT_EQ(run(std::nullopt), InvBOLListResult::NoBills);
    EXPECT_EQ(msgs.texts(), QStringList{"There are no BOLs referencing this inventory."});
    EXPECT_EQ(msgs.shown.back().kind, MsgKind::Information);
    EXPECT_EQ(show.calls, 0);
    EXPECT_TRUE(workTables().isEmpty());
    msgs.clear();

    ASSERT_TRUE(StockMovements(conn()).receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 20, QDate(2026, 3, 5)}).ok);
    const auto a = push(request(QStringLiteral("P1"), QString(), 2, 1));
    const auto b = push(request(QStringLiteral("P1"), hvtest::kB1, 3, 1));
    const auto c = push(request(QStringLiteral("P1"), QString(), 1, 1));
    const auto d = push(request(QStringLiteral("P1"), hvtest::kB1, 5, 2));
    ASSERT_TRUE(a.ok && b.ok && c.ok && d.ok);
    exec("UPDATE Lading SET LaShipped = 1 WHERE LaNo = ?", {a.value});
    exec("DELETE FROM Lading WHERE LaNo = ?", {c.value});

    EXPECT_EQ(run(std::nullopt), InvBOLListResult::Shown) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(show.action, QStringLiteral("VIEW"));
    EXPECT_EQ(show.link, QStringLiteral("InvBOLList"));
    EXPECT_EQ(show.dataSet, QStringLiteral("frxDBDataset"));
    EXPECT_EQ(show.title, QStringLiteral("Inventory BOL List"));
    EXPECT_TRUE(show.table.startsWith(QStringLiteral("WorkRpt")));
    EXPECT_TRUE(show.layoutError.isEmpty()) << qPrintable(show.layoutError);
    // The template over these rows: the title, the item, two receipt groups with their counts,
    // the grand total and one shipped mark.
    ASSERT_EQ(component.document.pageCount(), 1);
    QStringList printed;
    int checked = 0;
    for (const report::DrawItem& item : component.document.pages.front().items) {
        if (item.kind == report::DrawItem::Kind::Text && !item.text.trimmed().isEmpty())
            printed << item.text.trimmed();
        if (item.kind == report::DrawItem::Kind::CheckBox && item.checked)
            ++checked;
    }
    for (const QString& t : {QStringLiteral("Inventory BOL List"), QStringLiteral("P1 - Steel pipe"), QStringLiteral("Run 04/02/2026 02:05pm"),
                             QStringLiteral("Grand Totals"), QStringLiteral("L1 - Bay 1"), QStringLiteral("S1 - Supplier One"),
                             QStringLiteral("Consignee Number, Name, & Phone"), QStringLiteral("555-0199")})
        EXPECT_TRUE(printed.contains(t)) << qPrintable(t) << " not in " << qPrintable(printed.join(u'|'));
    EXPECT_EQ(printed.count(QStringLiteral("Count:")), 3);
    EXPECT_EQ(printed.count(QStringLiteral("Inv. No.:")), 2);
    EXPECT_TRUE(printed.contains(QStringLiteral("3")) && printed.contains(QStringLiteral("4")));
    EXPECT_EQ(checked, 1);
    ASSERT_TRUE(show.rows);
    QStringList got;
    for (const db::Row r : *show.rows)
        got << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(r.int64(u"InvNo"))
                   .arg(r.text(u"InvLaNo"))
                   .arg(r.int64(u"InvBOLQty"))
                   .arg(r.text(u"BOLToName"))
                   .arg(r.text(u"BOLCaName"))
                   .arg(r.isNull(u"BOLShipped") ? QStringLiteral("-") : QString::number(r.flag(u"BOLShipped")))
                   .arg(r.int64(u"InvRemQty"))
                   .arg(r.text(u"InvSName"))
                   .arg(r.text(u"CFPDNo") + QLatin1Char('/') + r.text(u"CFPDDesc"));
    const QStringList bills = QStringList{a.value, c.value, hvtest::kB1};
    QStringList sorted = bills;
    sorted.sort();
    QStringList want;
    for (const QString& bill : sorted) {
        if (bill == a.value)
            want << QStringLiteral("1|%1|2|Acme & Sons|Carrier One|1|4|Supplier One|P1/Steel pipe").arg(bill);
        else if (bill == c.value)
            want << QStringLiteral("1|%1|1|||-|4|Supplier One|P1/Steel pipe").arg(bill);
        else
            want << QStringLiteral("1|%1|3|Consignee One|Carrier One|0|4|Supplier One|P1/Steel pipe").arg(bill);
    }
    want << QStringLiteral("2|%1|5|Consignee One|Carrier One|0|15|Supplier One|P1/Steel pipe").arg(hvtest::kB1);
    EXPECT_EQ(got, want);
    EXPECT_EQ(show.rows->first().text(u"BOLCopyright"), CopyrightLine());
    EXPECT_EQ(show.rows->first().dateTime(u"RunDate"), QDateTime(QDate(2026, 4, 2), QTime(14, 5)));
    EXPECT_TRUE(workTables().isEmpty());

    EXPECT_EQ(run(2), InvBOLListResult::Shown);
    ASSERT_TRUE(show.rows);
    ASSERT_EQ(show.rows->size(), 1);
    EXPECT_EQ(show.rows->first().text(u"InvLaNo"), hvtest::kB1);
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// A row the table refuses (a description wider than its column) ends the run: the failure is
// shown, nothing is previewed and the table is dropped.
TEST_P(BolListTest, AFailedWriteDropsTheTable)
{
    ASSERT_TRUE(push(request(QStringLiteral("P1"), hvtest::kB1, 2)).ok);
    InvBOLListContext ctx{conn(), *second, rec, component, mail, pdf, show};
    InvBOLListHooks hooks;
    bool done = false;
    hooks.workDone = [&] { done = true; };
    hooks.beforeWrite = [](int, QVariantList& values) {
        values.last() = QString(300, u'x');   // the last column, BOLCopyright, is 200 wide
    };
    EXPECT_EQ(RunInvBOLList(ctx, QStringLiteral("P1"), QStringLiteral("Steel pipe"), std::nullopt, hooks), InvBOLListResult::Failed);
    EXPECT_TRUE(done);
    EXPECT_EQ(show.calls, 0);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("The inventory BOL list could not be written"))) << qPrintable(msgs.last());
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_EQ(second->transactionDepth(), 0);
}

// ---- two workstations ---------------------------------------------------------------------------

// Workstations push onto new bills and onto one existing bill and pull onto carrier lines, all
// from the same two receipts at once, while another receives, recalculates and purges: no receipt
// goes below 0, every quantity is accounted for, and the new bills are all different.
TEST_P(PushTest, TwoWorkstationsPushAndPullTheSameReceipts)
{
    if (backend() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "concurrent sessions are exercised on the server";
    ASSERT_TRUE(StockMovements(conn()).receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 30, QDate(2026, 3, 5)}).ok);
    const PushSource source = ReadPushSource(conn(), QStringLiteral("P1"), 1).value;
    std::mutex m;
    QStringList newBills;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w) {
        threads.push_back(hvtest::onOwnConnection(database().params(), QStringLiteral("ws%1").arg(w), [&, w](db::Connection& c) {
            for (int i = 0; i < 6; ++i) {
                const qint64 receipt = 1 + (i % 2);
                PushSource s = source;
                s.remQty = 1000;   // as read long ago: the write checks again
                const auto page = NextPage(s, 3, 1, std::nullopt);
                if (w == 3) {
                    // The main program's pull onto a new line of B1.
                    NewCarrierLine line;
                    line.values = page.value.values;
                    line.pull = InventoryLink{QStringLiteral("P1"), receipt, 3};
                    if (CarrierLines(c).add(hvtest::kB1, line).ok)
                        taken += 3;
                    continue;
                }
                PushRequest r;
                r.item = QStringLiteral("P1");
                r.receipt = receipt;
                r.bill = w == 2 ? hvtest::kB1 : QString();
                r.page = page.value;
                const auto done = PushToBill(c, SystemRecord(), r, QDate(2026, 4, 1));
                if (done.ok) {
                    taken += 3;
                    if (r.bill.isEmpty()) {
                        std::lock_guard lock(m);
                        newBills << done.value;
                    }
                } else {
                    EXPECT_EQ(done.message, kExceeds);
                }
            }
        }));
    }
    // A fifth workstation receives, recalculates and purges meanwhile.
    std::atomic<int> received{0};
    threads.push_back(hvtest::onOwnConnection(database().params(), QStringLiteral("ws4"), [&](db::Connection& c) {
        StockMovements stock(c);
        for (int i = 0; i < 6; ++i) {
            const StockResult r = stock.receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 2, QDate(2026, 3, 9)});
            EXPECT_TRUE(r.ok) << qPrintable(r.message);
            if (r.ok)
                received += 2;
            const StockResult recalculated = stock.recalculate();
            EXPECT_TRUE(recalculated.ok) << qPrintable(recalculated.message);
            const StockResult purged = stock.purge(QDate(2026, 3, 2));
            EXPECT_TRUE(purged.ok) << qPrintable(purged.message);
        }
    }));
    for (auto& t : threads)
        t.join();
    expectConsistent();
    EXPECT_EQ(received.load(), 12);
    EXPECT_EQ(text("SELECT COUNT(*) FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = '*' AND InvRemQty < 0"), QStringLiteral("0"));
    EXPECT_EQ(text("SELECT SUM(InvRemQty) FROM Inventory WHERE InvItemNo = 'P1' AND InvLaNo = '*'").toInt(), 40 + received.load() - taken.load());
    // 12 attempts of 3 on each receipt: 10 units give 3 takes, 30 give 10.
    EXPECT_EQ(taken.load(), 39);
    QStringList distinct = newBills;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), newBills.size());
    EXPECT_EQ(text("SELECT COUNT(*) FROM Lading").toInt(), 2 + newBills.size());
}

// Workstations adding lines to one bill at once (pushes and plain lines): every add succeeds and
// the lines are numbered 1 to n without a gap, since each add holds the bill while it numbers.
TEST_P(PushTest, LinesAddedToOneBillAtOnceAreNumberedOneAfterAnother)
{
    if (backend() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "concurrent sessions are exercised on the server";
    exec("DELETE FROM CarInfo");
    ASSERT_TRUE(StockMovements(conn()).receive({QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("L1"), 100, QDate(2026, 3, 5)}).ok);
    const PushRequest pushOne = request(QStringLiteral("P1"), hvtest::kB1, 1, 2);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.push_back(hvtest::onOwnConnection(database().params(), QStringLiteral("ws%1").arg(w), [&, w](db::Connection& c) {
            for (int i = 0; i < 12; ++i) {
                bool ok = false;
                QString message;
                if (w % 2 == 0) {
                    const auto done = PushToBill(c, SystemRecord(), pushOne, QDate(2026, 4, 1));
                    ok = done.ok;
                    message = done.message;
                } else {
                    NewCarrierLine line;
                    line.values.desc = QStringLiteral("Plain %1").arg(w);
                    const LineResult done = CarrierLines(c).add(hvtest::kB1, line);
                    ok = done.ok;
                    message = done.message;
                }
                if (!ok) {
                    ++failures;
                    ADD_FAILURE() << qPrintable(message);
                }
            }
        }));
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    QStringList expected;
    for (int n = 1; n <= 24 + 24 * 3; ++n)   // 24 plain lines; 24 pushes of three lines each
        expected << QString::number(n);
    EXPECT_EQ(column("SELECT CFSubNo FROM CarInfo WHERE CFLaNo = ? ORDER BY CFSubNo", {hvtest::kB1}), expected);
    expectConsistent();
}

// A bill shipped by another workstation while a push onto it is being written: the push waits for
// the bill and then refuses, so that no stock goes onto a shipped bill.
TEST_P(PushTest, BillShippedByAnotherWorkstationMeanwhile)
{
    const PushRequest r = request(QStringLiteral("P1"), hvtest::kB1, 4);
    const QString before = snapshot();
    ASSERT_TRUE(conn().begin());
    exec("UPDATE Lading SET LaShipped = 1 WHERE LaNo = ?", {hvtest::kB1});
    ResultOf<QString> done;
    std::thread other = hvtest::onOwnConnection(database().params(), QStringLiteral("ws"), [&](db::Connection& c) {
        done = PushToBill(c, rec, r, QDate(2026, 4, 1));
    });
    EXPECT_TRUE(hvtest::waitUntilAnotherWaitsForALock(*second));
    ASSERT_TRUE(conn().commit());
    other.join();
    EXPECT_FALSE(done.ok);
    EXPECT_EQ(done.message, QStringLiteral("BOL \"%1\" has already shipped.").arg(hvtest::kB1));
    exec("UPDATE Lading SET LaShipped = 0 WHERE LaNo = ?", {hvtest::kB1});
    EXPECT_EQ(snapshot(), before);
    expectConsistent();
}

} // namespace

HV_BOTH_BACKENDS(PushTest);
HV_BOTH_BACKENDS(BolListTest);
