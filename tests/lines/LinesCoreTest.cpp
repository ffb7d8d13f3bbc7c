// The line rules without any window: numbering, delete, moves, totals, the stock movements of
// carrier lines, look-up learning and the pick window's decisions; on both backends, with the
// stock invariants checked after every step.
#include "CarrierLines.h"
#include "LinesFixture.h"
#include "OrderLines.h"

#include <functional>

using namespace hv;
using namespace hv::mainprog;
using hvtest::kBill;
using hvtest::kItem;

namespace {

const QString kNoLongerAvailable = QStringLiteral("The quantity specified is no longer available.");
const QString kSpecify = QStringLiteral("Please specify a quantity to pull from inventory.");

// The fixture runs every test on a fresh database per backend; carriers() and orders() build a new
// object over the main session connection on each call, so no test step can lean on state that
// such an object kept from an earlier step.
class LinesCoreTest : public hvtest::LinesDbTest {
public:
    CarrierLines carriers() { return CarrierLines(session.main); }
    OrderLines orders() { return OrderLines(session.main); }

    // Every carrier line built here has a handling quantity of 1 and a weight of 100, and it links
    // to stock only when a pull is given.
    NewCarrierLine carrierLine(const QString& desc, std::optional<InventoryLink> pull = std::nullopt)
    {
        NewCarrierLine l;
        l.values.handQty = 1;
        l.values.weight = 100;
        l.values.desc = desc;
        l.pull = pull;
        return l;
    }
    // Defaults of one package and weight 10 keep callers short; the numbering test passes i and
    // 100 * i so each line's values differ.
    OrderLineValues orderLine(const QString& no, int packages = 1, int weight = 10)
    {
        OrderLineValues v;
        v.orderNo = no;
        v.packages = packages;
        v.weight = weight;
        return v;
    }
protected:
    // Line numbers of a table that are not 1 or more (there must never be any).
    qint64 badNumbers(const char* table, const char* sub)
    {
        // A failed query reads as -1 rather than 0, so a broken count can never pass for "no bad
        // numbers".
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 < 1").arg(QLatin1String(table), QLatin1String(sub))).value_or(-1);
    }
};

// ---- stock through the carrier line commands -----------------------------------------------------

TEST_P(LinesCoreTest, CarrierLineCommandsMoveStockAsOneTransactionEach)
{
    // Receipts are numbered from 1, and the step table depends on that: the asserts pin r1 and r2,
    // and 9 is then surely a receipt that does not exist.
    addItem({});
    const qint64 r1 = receive(kItem, 10);
    const qint64 r2 = receive(kItem, 5);
    ASSERT_EQ(r1, 1);
    ASSERT_EQ(r2, 2);

    // Each step states the whole expected state afterwards; rem1 and use1 are receipt 1's
    // remaining and used quantities, with use1 empty when no usage row exists, and total is the
    // item's stock over all receipts.
    struct Step {
        const char* what;
        std::function<LineResult()> run;
        QString message;           // empty: the step succeeds
        QStringList lines;         // the bill's carrier lines afterwards
        std::optional<qint64> rem1, use1;
        qint64 total;
    };
    // Trace from 10 + 5 = 15 in stock: pulling 4 leaves 6 on receipt 1 and 11 in total; pulling
    // the other 6 leaves 0 and 5; deleting the 4-unit line gives back 4, so 4, 6 and 9; deleting
    // the last linked line restores 10 and 15 and drops the usage row.
    const Step steps[] = {
        {"pull 4 from receipt 1", [&] { return carriers().add(kBill, carrierLine(QStringLiteral("A"), InventoryLink{kItem, r1, 4})); },
         {}, {QStringLiteral("1:A:WIDGET/1/4")}, 6, 4, 11},
        {"pull the exact remainder 6 from receipt 1: the usage row is shared",
         [&] { return carriers().add(kBill, carrierLine(QStringLiteral("B"), InventoryLink{kItem, r1, 6})); },
         {}, {QStringLiteral("1:A:WIDGET/1/4"), QStringLiteral("2:B:WIDGET/1/6")}, 0, 10, 5},
        {"receipt 1 is short", [&] { return carriers().add(kBill, carrierLine(QStringLiteral("C"), InventoryLink{kItem, r1, 1})); },
         kNoLongerAvailable, {QStringLiteral("1:A:WIDGET/1/4"), QStringLiteral("2:B:WIDGET/1/6")}, 0, 10, 5},
        {"receipt 9 is missing", [&] { return carriers().add(kBill, carrierLine(QStringLiteral("C"), InventoryLink{kItem, 9, 1})); },
         QStringLiteral("Inventory record \"9\" has been deleted."), {QStringLiteral("1:A:WIDGET/1/4"), QStringLiteral("2:B:WIDGET/1/6")}, 0,
         10, 5},
        {"no quantity", [&] { return carriers().add(kBill, carrierLine(QStringLiteral("C"), InventoryLink{kItem, r2, 0})); }, kSpecify,
         {QStringLiteral("1:A:WIDGET/1/4"), QStringLiteral("2:B:WIDGET/1/6")}, 0, 10, 5},
        {"a line without a pull", [&] { return carriers().add(kBill, carrierLine(QStringLiteral("C"))); }, {},
         {QStringLiteral("1:A:WIDGET/1/4"), QStringLiteral("2:B:WIDGET/1/6"), QStringLiteral("3:C")}, 0, 10, 5},
        {"delete the first linked line", [&] { return carriers().remove(kBill, 1); }, {},
         {QStringLiteral("1:B:WIDGET/1/6"), QStringLiteral("2:C")}, 4, 6, 9},
        {"delete the line without a link", [&] { return carriers().remove(kBill, 2); }, {}, {QStringLiteral("1:B:WIDGET/1/6")}, 4, 6, 9},
        {"delete the other linked line: the usage row goes", [&] { return carriers().remove(kBill, 1); }, {}, {}, 10, std::nullopt, 15},
    };
    // The steps run in order on one database, so each step starts from the state the previous one
    // left.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const QString before = snapshot();
        const LineResult r = s.run();
        // A step succeeds exactly when no message is expected, and then its message must be empty
        // too.
        EXPECT_EQ(r.ok, s.message.isEmpty());
        EXPECT_EQ(r.message, s.message);
        // A refused step must leave every row as it was, which the snapshot taken before the step
        // shows.
        if (!r.ok) {
            EXPECT_EQ(snapshot(), before) << "a refused step wrote something";
        }
        EXPECT_EQ(carrierLines(), s.lines);
        EXPECT_EQ(remaining(r1), s.rem1);
        EXPECT_EQ(usage(r1), s.use1);
        EXPECT_EQ(itemTotal(), s.total);
        // Only receipt 1 is ever pulled from, so receipt 2 must keep all 5 units through every
        // step.
        EXPECT_EQ(remaining(r2), 5);
        // Two linked lines on the bill still give one Inventory row for it, the shared usage row;
        // the count is 0 once the usage row is gone.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE InvLaNo = ?"), {kBill}).value_or(-1), s.use1 ? 1 : 0);
        expectConsistent(s.what);
    }
}

TEST_P(LinesCoreTest, AFailureAfterThePullChangesNoRow)
{
    // A default item, as addItem({}) gives elsewhere, held in a named variable.
    hvtest::LinesDbTest::Item item;
    addItem(item);
    const qint64 r1 = receive(kItem, 10);
    // The kept line takes 2 of the 10 units, so the failed add below must leave 8.
    ASSERT_TRUE(carriers().add(kBill, carrierLine(QStringLiteral("Kept"), InventoryLink{kItem, r1, 2})));
    const QString before = snapshot();
    // The second further description is too long for its column: the database refuses it after
    // the line and its pull were written in the same transaction.
    NewCarrierLine l = carrierLine(QStringLiteral("Fails"), InventoryLink{kItem, r1, 3});
    l.values.handType = QStringLiteral("SKID");
    // The second further description is 41 characters long; the first one fits.
    l.moreDescriptions = {QStringLiteral("fits"), QString(41, u'x')};
    const LineResult r = carriers().add(kBill, l);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("The new line could not be added; nothing was saved:"))) << qPrintable(r.message);
    // The line, its pull and the first further line are all rolled back together, so neither stock
    // nor lines change.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(remaining(r1), 8);
    expectConsistent("after the failed insert");
}

TEST_P(LinesCoreTest, EditingALinkedLineNeverMovesStock)
{
    addItem({});
    const qint64 r1 = receive(kItem, 10);
    ASSERT_TRUE(carriers().add(kBill, carrierLine(QStringLiteral("A"), InventoryLink{kItem, r1, 4})));
    // Every value changes here, yet the expected line still shows the pull of 4: an update
    // rewrites the line's values but not its link.
    CarrierLineValues v;
    v.handQty = 9;
    v.pkgQty = 9;
    v.weight = 999;
    v.desc = QStringLiteral("Edited");
    ASSERT_TRUE(carriers().update(kBill, 1, v));
    EXPECT_EQ(carrierLines(), QStringList{QStringLiteral("1:Edited:WIDGET/1/4")});
    EXPECT_EQ(remaining(r1), 6);
    EXPECT_EQ(usage(r1), 4);
    expectConsistent("after the edit");
    // A weight that does not fit the column is refused before anything is written.
    v.weight = 3'000'000'000LL;
    const QString before = snapshot();
    const LineResult r = carriers().update(kBill, 1, v);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("3000000000"))) << qPrintable(r.message);
    EXPECT_EQ(snapshot(), before);
}

// ---- numbering ------------------------------------------------------------------------------------

TEST_P(LinesCoreTest, LineOperationsOnBothTables)
{
    struct Case {
        const char* what;
        // Lines are made fresh for each case, so cases are independent of each other.
        int lines;                              // lines 1..n tagged A, B, C, ... before the step
        std::function<LineResult(bool carrier, LinesCoreTest*)> step;
        QString after;                          // the lines afterwards, "n:tag" joined by blanks
        // The line the result points at afterwards, 0 when the bill is left empty.
        int standOn;
    };
    // Any operation other than del, up or down is a clone: it adds a copy of line n's values, or a
    // line described "New" when line n does not exist, as with n = 0 on an empty bill.
    auto run = [](bool carrier, LinesCoreTest* t, const char* op, int n) -> LineResult {
        const QString op_ = QLatin1String(op);
        if (carrier) {
            CarrierLines c = t->carriers();
            if (op_ == u"del")
                return c.remove(kBill, n);
            if (op_ == u"up")
                return c.moveUp(kBill, n);
            if (op_ == u"down")
                return c.moveDown(kBill, n);
            const auto line = c.line(kBill, n);
            // Only the values are copied, not a pull, so a cloned carrier line never moves stock.
            NewCarrierLine l;
            if (line)
                l.values = *line;
            else
                l.values.desc = QStringLiteral("New");
            return c.add(kBill, l);
        }
        OrderLines o = t->orders();
        if (op_ == u"del")
            return o.remove(kBill, n);
        if (op_ == u"up")
            return o.moveUp(kBill, n);
        if (op_ == u"down")
            return o.moveDown(kBill, n);
        const auto line = o.line(kBill, n);
        return o.add(kBill, line ? OrderLineValues(*line) : t->orderLine(QStringLiteral("New")));
    };
    // Binds an operation name and line number into a step that runs on either table.
    auto op = [run](const char* name, int n) {
        return [run, name, n](bool carrier, LinesCoreTest* t) { return run(carrier, t, name, n); };
    };
    const Case cases[] = {
        {"delete line 2", 4, op("del", 2), QStringLiteral("1:A 2:C 3:D"), 2},
        {"delete the last line", 4, op("del", 4), QStringLiteral("1:A 2:B 3:C"), 3},
        {"delete the only line", 1, op("del", 1), QString(), 0},
        {"move line 2 up", 4, op("up", 2), QStringLiteral("1:B 2:A 3:C 4:D"), 1},
        {"move line 3 down", 4, op("down", 3), QStringLiteral("1:A 2:B 3:D 4:C"), 4},
        {"move line 1 up does nothing", 4, op("up", 1), QStringLiteral("1:A 2:B 3:C 4:D"), 1},
        {"move line 4 down does nothing", 4, op("down", 4), QStringLiteral("1:A 2:B 3:C 4:D"), 4},
        {"clone line 1", 3, op("clone", 1), QStringLiteral("1:A 2:B 3:C 4:A"), 4},
        {"add to an empty bill", 0, op("clone", 0), QStringLiteral("1:New"), 1},
    };
    // The same cases run on order lines and then on carrier lines, since both tables must number
    // lines alike.
    for (const bool carrier : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(carrier ? "carrier lines: " : "order lines: ") + c.what);
            // Both tables are emptied before each case so that no earlier case's lines remain,
            // whichever table it used.
            exec(QStringLiteral("DELETE FROM CustOrderInfo"));
            exec(QStringLiteral("DELETE FROM CarInfo"));
            for (int i = 1; i <= c.lines; ++i) {
                // Line i gets the tag at letter i - 1: A for 1, B for 2 and so on.
                const QString tag(QChar(u'A' + i - 1));
                const LineResult r = carrier ? carriers().add(kBill, carrierLine(tag)) : orders().add(kBill, orderLine(tag, i, 100 * i));
                ASSERT_TRUE(r.ok) << qPrintable(r.message);
                // Each add must take the next number, 1 to n with no gap.
                ASSERT_EQ(r.line, i);
            }
            const LineResult r = c.step(carrier, this);
            EXPECT_TRUE(r.ok) << qPrintable(r.message);
            EXPECT_EQ(r.line, c.standOn);
            QStringList lines = carrier ? carrierLines() : orderLines();
            EXPECT_EQ(lines.join(u' '), c.after);
            // After every operation the last number equals the count of lines, so the lines stay
            // numbered 1 to n.
            EXPECT_EQ(carrier ? carriers().lastSubNo(kBill) : orders().lastSubNo(kBill), static_cast<int>(lines.size()));
        }
    }
}

TEST_P(LinesCoreTest, TotalsAreTheSumsOfTheStoredLines)
{
    // Line i has i packages and weight 1000 * i.
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(orders().add(kBill, orderLine(QStringLiteral("PO%1").arg(i), i, 1000 * i)));
    ASSERT_TRUE(orders().remove(kBill, 2));
    const auto lines = orders().read(kBill);
    ASSERT_TRUE(lines);
    const OrderTotals t = OrderLines::totals(*lines);
    EXPECT_EQ(t.packages, 1 + 3 + 4);
    EXPECT_EQ(t.weight, 1000 + 3000 + 4000);

    // Carrier totals add up in 64 bits: two weights near the 32-bit limit do not wrap.
    for (int i = 0; i < 2; ++i) {
        NewCarrierLine l = carrierLine(QStringLiteral("Heavy"));
        l.values.weight = 2'000'000'000;
        l.values.handQty = 32767;
        l.values.pkgQty = 3;
        ASSERT_TRUE(carriers().add(kBill, l));
    }
    const auto cl = carriers().read(kBill);
    ASSERT_TRUE(cl);
    const CarrierTotals ct = CarrierLines::totals(*cl);
    EXPECT_EQ(ct.weight, 4'000'000'000LL);
    EXPECT_EQ(ct.handling, 65534);
    EXPECT_EQ(ct.packages, 6);
}

TEST_P(LinesCoreTest, ACopiedBillWithGapsMovesAndNeverHoldsLineZero)
{
    // A copied bill keeps its source's numbers, gaps included.
    for (const int n : {1, 2, 5})
        exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo) VALUES (?, ?, ?)"), {kBill, n, QStringLiteral("L%1").arg(n)});
    // Each step runs on what the previous one left; standOn is the number the result points at.
    struct Step {
        const char* op;
        int line;
        int standOn;
        QString after;
    };
    // On the numbers 1, 2 and 5, moves swap contents with the neighbouring existing number, so 5
    // moves up to 2, not to 4; the numbers themselves stay until an add takes last + 1 = 6, and a
    // delete renumbers the rest from 1 without gaps.
    const Step steps[] = {
        {"up", 5, 2, QStringLiteral("1:L1 2:L5 5:L2")},
        {"down", 2, 5, QStringLiteral("1:L1 2:L2 5:L5")},
        {"down", 5, 5, QStringLiteral("1:L1 2:L2 5:L5")},
        {"up", 2, 1, QStringLiteral("1:L2 2:L1 5:L5")},
        {"add", 0, 6, QStringLiteral("1:L2 2:L1 5:L5 6:New")},
        {"del", 2, 2, QStringLiteral("1:L2 2:L5 3:New")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.line));
        const QString op = QLatin1String(s.op);
        const LineResult r = op == u"up"     ? orders().moveUp(kBill, s.line)
                             : op == u"down" ? orders().moveDown(kBill, s.line)
                             : op == u"del"  ? orders().remove(kBill, s.line)
                                             : orders().add(kBill, orderLine(QStringLiteral("New")));
        EXPECT_TRUE(r.ok) << qPrintable(r.message);
        EXPECT_EQ(r.line, s.standOn);
        EXPECT_EQ(orderLines().join(u' '), s.after);
        // No step may leave a line numbered 0 or below.
        EXPECT_EQ(badNumbers("CustOrderInfo", "CISubNo"), 0);
    }
    // A line that another workstation removed meanwhile is told, and nothing changes.
    const QString before = snapshot();
    const LineResult gone = orders().moveUp(kBill, 7);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.message, linetext::lineGone(7));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(LinesCoreTest, AFailedInsertOrSaveChangesNoExistingLine)
{
    // Three lines on each table give a known state that every refused call below must leave
    // untouched.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(orders().add(kBill, orderLine(QStringLiteral("PO%1").arg(i))));
        ASSERT_TRUE(carriers().add(kBill, carrierLine(QStringLiteral("C%1").arg(i))));
    }
    const QString before = snapshot();
    // Values the columns refuse (wider than the column), after the number was taken.
    const LineResult o = orders().add(kBill, orderLine(QString(21, u'9')));
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.startsWith(QStringLiteral("The new line could not be added"))) << qPrintable(o.message);
    NewCarrierLine c = carrierLine(QString(41, u'x'));
    const LineResult cr = carriers().add(kBill, c);
    EXPECT_FALSE(cr.ok);
    // The same too-wide value refused on an edit gives the save message instead of the add
    // message.
    const LineResult ou = orders().update(kBill, 2, orderLine(QString(21, u'9')));
    EXPECT_FALSE(ou.ok);
    EXPECT_TRUE(ou.message.startsWith(QStringLiteral("The line could not be saved"))) << qPrintable(ou.message);
    // Out of the dialogs' ranges.
    const LineResult big = orders().add(kBill, orderLine(QStringLiteral("X"), 32768));
    EXPECT_EQ(big.message, linetext::quantityRange(QStringLiteral("# Pkgs")));
    // A bill that was deleted meanwhile takes no lines.
    const LineResult noBill = orders().add(QStringLiteral("00614141000009999"), orderLine(QStringLiteral("X")));
    EXPECT_EQ(noBill.message, linetext::billGone(QStringLiteral("00614141000009999")));
    // An edit of a line that is gone.
    const LineResult goneLine = orders().update(kBill, 9, orderLine(QStringLiteral("X")));
    EXPECT_EQ(goneLine.message, linetext::lineGone(9));
    // None of the refused calls above has written anything, on either table.
    EXPECT_EQ(snapshot(), before);
    // The next line still takes the next number.
    const LineResult next = orders().add(kBill, orderLine(QStringLiteral("PO4")));
    // The failed adds took no number, so after three lines the next one is still 4.
    EXPECT_EQ(next.line, 4);
}

// ---- look-up learning ----------------------------------------------------------------------------

TEST_P(LinesCoreTest, LookupLearningBindsTheTextAndSkipsVariants)
{
    // One type and one description are known before the cases run, so variants of them can be
    // tested.
    exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QStringLiteral("PLT")});
    exec(QStringLiteral("INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)"), {QStringLiteral("Steel widgets")});
    CarrierLines c = carriers();
    // learned is true only when learn added a row; a variant of a known value, a blank and a
    // too-wide value all add nothing.
    struct Case {
        const CarrierLookup* lookup;
        QString text;
        bool learned;
    };
    // A known value in another letter case or with trailing blanks counts as known; "plt  "
    // matches the stored PLT.
    const Case cases[] = {
        {&CarrierLookup::types(), QStringLiteral("O'BX"), true},
        {&CarrierLookup::types(), QStringLiteral("o'bx"), false},           // another letter case
        {&CarrierLookup::types(), QStringLiteral("plt  "), false},          // case and trailing blanks
        {&CarrierLookup::types(), QStringLiteral("   "), false},            // blank
        {&CarrierLookup::types(), QString(), false},
        {&CarrierLookup::descriptions(), QStringLiteral("Men's shirts'); DROP TABLE CarInfo; --"), true},
        {&CarrierLookup::descriptions(), QStringLiteral("STEEL WIDGETS"), false},
        {&CarrierLookup::nmfc(), QStringLiteral("156600 "), true},          // stored without the blank
        {&CarrierLookup::nmfc(), QStringLiteral("156600"), false},
        {&CarrierLookup::classes(), QStringLiteral("77.5"), true},
        {&CarrierLookup::classes(), QStringLiteral("1234567"), false},      // wider than the column
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(qPrintable(k.text));
        EXPECT_EQ(c.learn(*k.lookup, k.text), k.learned);
    }
    // Each table holds the seeded value and the one case added to it: PLT and O'BX, and the two
    // descriptions.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarType")), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarType WHERE LUCarType = ?"), {QStringLiteral("O'BX")}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc")), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CarInfo")), 0);   // the table is still there
    // The stored NMFC value is read back to show that the trailing blank was cut before storing.
    const auto nmfc = conn().query(QStringLiteral("SELECT LUCarLTLNMFC FROM LookCarLTLNMFC ORDER BY LUCarLTLNMFC"));
    ASSERT_TRUE(nmfc);
    ASSERT_EQ(nmfc->size(), 1);
    EXPECT_EQ(nmfc->first().text(u"LUCarLTLNMFC"), QStringLiteral("156600"));

    // A saved line learns its five values in order (the handling and package type once each).
    NewCarrierLine l = carrierLine(QStringLiteral("Rock 'n' roll"));
    l.values.handType = QStringLiteral("SKD");
    l.values.pkgType = QStringLiteral("skd");
    l.values.nmfc = QStringLiteral("1");
    l.values.ltlClass = QStringLiteral("50");
    ASSERT_TRUE(c.add(kBill, l));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarType WHERE LUCarType = ?"), {QStringLiteral("SKD")}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc WHERE LUCarDesc = ?"), {QStringLiteral("Rock 'n' roll")}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarLTLClass WHERE LUCarLTLClass = ?"), {QStringLiteral("50")}), 1);
}

TEST_P(LinesCoreTest, ALearnerOfManyValuesAnswersEachAsLearningItAloneWould)
{
    using L = CarrierLines::Learned;
    // Four descriptions with non-ASCII letters are known before the cases run.
    for (const char* v : {"Straße 1", "ÄPFEL", "Σοφία", "Box"})
        exec(QStringLiteral("INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)"), {QString::fromUtf8(v)});
    struct Case {
        QString text;
        L expected;
    };
    std::vector<Case> cases = {
        {QStringLiteral("straße 1 "), L::NotNeeded},           // letter case and a trailing blank
        {QString::fromUtf8("STRA\u1E9EE 1"), L::NotNeeded},    // the capital sharp s
        {QStringLiteral("STRASSE 1"), L::Added},               // two letters s are not a sharp s
        {QString::fromUtf8("äpfel\t"), L::NotNeeded},          // a trailing tab
        {QString::fromUtf8("ΣΟΦΊΑ"), L::NotNeeded},
        {QString::fromUtf8("οδος"), L::Added},                 // ends in a final sigma
        {QString::fromUtf8("ΟΔΟΣ"), L::NotNeeded},
        {QString::fromUtf8("İzmir"), L::Added},                // a dotted capital I is not an i
        {QString::fromUtf8("izmir"), L::Added},
        {QString::fromUtf8("İZMIR  "), L::NotNeeded},
        {QStringLiteral("box"), L::NotNeeded},
        {QString(41, u'x'), L::NotNeeded},                     // wider than the column
        {QStringLiteral("   "), L::NotNeeded},
        {QString(), L::NotNeeded},
    };
    // Many distinct values, each followed by a variant of itself, then all of them again.
    constexpr int kMany = 1500;
    // Each distinct part is added once, and its upper-case variant with trailing blanks must be
    // found as already known.
    for (int i = 0; i < kMany; ++i) {
        cases.push_back({QString::fromUtf8("Part %1 grün").arg(i), L::Added});
        cases.push_back({QString::fromUtf8("PART %1 GRÜN  ").arg(i), L::NotNeeded});
    }
    // The second pass repeats every part in lower case after all have been added, so each must be
    // known.
    for (int i = 0; i < kMany; ++i)
        cases.push_back({QString::fromUtf8("part %1 grün").arg(i), L::NotNeeded});

    LookupLearner learner(session.main);
    int added = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(qPrintable(k.text));
        // Stops at the first wrong answer and shows the learner's last error to explain it.
        ASSERT_EQ(learner.learn(CarrierLookup::descriptions(), k.text), k.expected) << qPrintable(learner.lastError());
        added += k.expected == L::Added ? 1 : 0;
    }
    // The fixed cases add 4 rows and the loop adds 1500, so the table holds 4 seeded + 1504 = 1508
    // rows.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc")), 4 + added);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc WHERE LUCarDesc = ?"), {QString::fromUtf8("Part 1499 grün")}), 1);
    // Learning one value alone gives the same answers on the table as it now is.
    CarrierLines c = carriers();
    // A single-value learn through a separate CarrierLines object must answer as the batch learner
    // did on the same table.
    EXPECT_EQ(c.learnValue(CarrierLookup::descriptions(), QString::fromUtf8("PART 7 GRÜN")), L::NotNeeded);
    EXPECT_EQ(c.learnValue(CarrierLookup::descriptions(), QString::fromUtf8("Part 1500 grün")), L::Added);
    // The learner has not seen the row just added through c, so it tries to insert it, and the
    // table refuses the duplicate.
    EXPECT_EQ(learner.learn(CarrierLookup::descriptions(), QString::fromUtf8("Part 1500 grün")), L::Failed)
        << "a value another connection added meanwhile is refused by the table, as before";
    EXPECT_EQ(learner.learn(CarrierLookup::descriptions(), QString::fromUtf8("part 1500 GRÜN")), L::NotNeeded)
        << "after a failed insert the learner reads the table again";

    // A value learned inside a transaction that is rolled back is learned again after forget().
    ASSERT_TRUE(session.main.begin());
    EXPECT_EQ(learner.learn(CarrierLookup::nmfc(), QStringLiteral("156600")), L::Added);
    ASSERT_TRUE(session.main.rollback());
    learner.forget();
    EXPECT_EQ(learner.learn(CarrierLookup::nmfc(), QStringLiteral("156600 ")), L::Added);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarLTLNMFC WHERE LUCarLTLNMFC = ?"), {QStringLiteral("156600")}), 1);
}

// ---- the pick -------------------------------------------------------------------------------------

TEST_P(LinesCoreTest, PickExtendedWeightAndPackages)
{
    // This item has 2 units per package; the loose item has none and a package quantity of 9
    // instead.
    hvtest::LinesDbTest::Item packed;
    packed.perPackage = 2;
    addItem(packed);
    hvtest::LinesDbTest::Item loose;
    loose.no = QStringLiteral("LOOSE");
    loose.pkgQty = 9;
    addItem(loose);
    const qint64 r1 = receive(kItem, 20);
    const qint64 l1 = receive(QStringLiteral("LOOSE"), 20);
    CarrierPick pick(session.main);

    const auto w = pick.record(kItem);
    ASSERT_TRUE(w);
    // Three handling units, no pull: the weight is the extended weight of three units of the item.
    PickUse u = pick.use(*w, 3, 0, std::nullopt);
    ASSERT_TRUE(u.ok) << qPrintable(u.message);
    EXPECT_EQ(u.values.weight, 1260);
    EXPECT_EQ(u.values.handQty, 3);
    EXPECT_EQ(u.values.pkgQty, 2);   // no pull: the record's package quantity
    EXPECT_FALSE(u.pull);

    u = pick.use(*w, 3, 7, r1);
    ASSERT_TRUE(u.ok) << qPrintable(u.message);
    // 7 units at 2 a package are 3.5 packages, rounded up to 4.
    EXPECT_EQ(u.values.pkgQty, 4);   // 7 units at 2 a package
    // With a receipt and a quantity, the use carries a link to pull that quantity from that
    // receipt.
    EXPECT_EQ(u.pull, (InventoryLink{kItem, r1, 7}));

    const auto l = pick.record(QStringLiteral("LOOSE"));
    ASSERT_TRUE(l);
    u = pick.use(*l, 1, 7, l1);
    ASSERT_TRUE(u.ok);
    // The pull of 7 does not set the package count when the item has no units per package.
    EXPECT_EQ(u.values.pkgQty, 9);   // no units per package: the record's package quantity

    // 64-bit products that do not fit a 32-bit weight are refused with a message.
    hvtest::LinesDbTest::Item heavy;
    heavy.no = QStringLiteral("HEAVY");
    heavy.weight = 2'000'000'000;
    addItem(heavy);
    const auto h = pick.record(QStringLiteral("HEAVY"));
    ASSERT_TRUE(h);
    // Two units of 2,000,000,000 give 4,000,000,000, which does not fit a 32-bit weight, while one
    // unit on its own does.
    u = pick.use(*h, 2, 0, std::nullopt);
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.message, QStringLiteral("The extended weight of 2 units of 2000000000 is too large."));
    EXPECT_TRUE(CarrierPick::extendedWeight(1, 2'000'000'000).ok);
}

TEST_P(LinesCoreTest, PickOffersOnlyReceiptsHoldingTheWholeQuantity)
{
    // Receipts of 5, 8 and 6 units of the same item.
    addItem({});
    const qint64 r1 = receive(kItem, 5);
    const qint64 r2 = receive(kItem, 8);
    const qint64 r3 = receive(kItem, 6);
    CarrierPick pick(session.main);
    // Gives the receipt numbers the pick offers for quantity q, in the order they are returned.
    auto offered = [&](qint64 q) {
        QList<qint64> out;
        const CarrierPick::Receipts r = pick.receiptsFor(kItem, q);
        for (const db::Row row : r.rows)
            out << row.int64(u"InvNo");
        return out;
    };
    // A receipt is offered only when it alone holds at least the quantity; r3 holds exactly 6 and
    // is offered.
    EXPECT_EQ(offered(6), (QList<qint64>{r2, r3}));   // 5 is not offered, although 5 + 8 would do
    EXPECT_EQ(offered(5), (QList<qint64>{r1, r2, r3}));
    // No single receipt holds 9, although all three together hold 19.
    const CarrierPick::Receipts none = pick.receiptsFor(kItem, 9);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, QStringLiteral("There are no inventory records that may be pulled for this quantity."));
    const CarrierPick::Receipts zero = pick.receiptsFor(kItem, 0);
    EXPECT_EQ(zero.message, kSpecify);
    // A zero quantity also asks for the focus to go to the quantity field.
    EXPECT_TRUE(zero.focusQuantity);

    // The use checks the quantity and the chosen receipt again.
    const auto rec = pick.record(kItem);
    ASSERT_TRUE(rec);
    struct Case {
        qint64 quantity;
        std::optional<qint64> receipt;
        QString message;   // empty: ok
    };
    // No quantity and no receipt is a line without a pull; a receipt chosen with a quantity of 0
    // or below is refused, and so is a quantity without a receipt; 8 from the 8-unit receipt is
    // taken whole.
    const Case cases[] = {
        {0, std::nullopt, {}},
        {-1, std::nullopt, kSpecify},
        {0, r2, kSpecify},
        {-2, r2, kSpecify},
        {3, std::nullopt, QStringLiteral("Please \"Pull From Inventory,\" first.")},
        {3, 99, QStringLiteral("Inventory record \"99\" has been deleted.")},
        {6, r1, QStringLiteral("The quantity specified exceeds what is available.")},
        {8, r2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        const PickUse u = pick.use(*rec, 1, c.quantity, c.receipt);
        EXPECT_EQ(u.ok, c.message.isEmpty());
        EXPECT_EQ(u.message, c.message);
    }
}

TEST_P(LinesCoreTest, FurtherDescriptionsBecomeLinesOfTheirOwn)
{
    hvtest::LinesDbTest::Item i;
    i.hazmat = true;
    // Blank and empty further descriptions must be dropped and trailing blanks trimmed, leaving
    // three.
    i.more = {QStringLiteral("Line two"), QStringLiteral("   "), QStringLiteral("Line four  "), QString(), QStringLiteral("Line six")};
    addItem(i);
    const qint64 r1 = receive(kItem, 10);
    CarrierPick pick(session.main);
    const auto rec = pick.record(kItem);
    ASSERT_TRUE(rec);
    // Two handling units with a pull of 3 from the 10-unit receipt.
    const PickUse u = pick.use(*rec, 2, 3, r1);
    ASSERT_TRUE(u.ok) << qPrintable(u.message);
    EXPECT_EQ(u.moreDescriptions, (QStringList{QStringLiteral("Line two"), QStringLiteral("Line four"), QStringLiteral("Line six")}));

    NewCarrierLine l;
    l.values = u.values;
    l.pull = u.pull;
    l.moreDescriptions = u.moreDescriptions;
    // The use's results go into a new carrier line unchanged, as a window would pass them on.
    const LineResult r = carriers().add(kBill, l);
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    EXPECT_EQ(r.line, 4);
    // The main line carries the description and the link; each further description follows on its
    // own numbered line.
    EXPECT_EQ(carrierLines(), (QStringList{QStringLiteral("1:Steel widgets:WIDGET/1/3"), QStringLiteral("2:Line two"),
                                           QStringLiteral("3:Line four"), QStringLiteral("4:Line six")}));
    // The further lines carry the description and the hazardous mark only.
    const auto rows = conn().query(QStringLiteral("SELECT CFHazmat, CFHandQty, CFPkgQty, CFWeight, CFHandType, CFLTLNMFC FROM CarInfo "
                                                  "WHERE CFLaNo = ? AND CFSubNo > 1 ORDER BY CFSubNo"),
                                   {kBill});
    ASSERT_TRUE(rows);
    for (const db::Row row : *rows) {
        EXPECT_TRUE(row.flag(u"CFHazmat"));
        for (const char* c : {"CFHandQty", "CFPkgQty", "CFWeight", "CFHandType", "CFLTLNMFC"})
            EXPECT_TRUE(row.isNull(QString::fromLatin1(c))) << c;
    }
    // Only the main description is learned.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc")), 1);
    // Only the main line pulls stock: 10 - 3 = 7.
    EXPECT_EQ(remaining(r1), 7);
    expectConsistent("after the pull with further lines");
    // Deleting the linked line gives its stock back; the further lines stay, renumbered.
    ASSERT_TRUE(carriers().remove(kBill, 1));
    EXPECT_EQ(remaining(r1), 10);
    EXPECT_EQ(carrierLines().size(), 3);
    expectConsistent("after the delete");
}

// Each TEST_P above runs once for each parameter this macro supplies; gtest runs no parameterized
// case that is never instantiated.
HV_BOTH_BACKENDS(LinesCoreTest);

} // namespace
