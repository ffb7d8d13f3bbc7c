// Every place that names a column of a described table, walked against the table descriptions:
// the list-and-edit descriptions, the work-table column maps and the rows built on them, the edit
// buffer of the bill, the carrier look-up lists, the master rows the tests seed and the
// minimum-data files. And the refusal of an unknown name, which holds in every build type: this
// test is built like the rest of the suite (RelWithDebInfo, NDEBUG), where an assertion would
// let the name through.
#include "BillController.h"
#include "BolPrint.h"
#include "CarrierLines.h"
#include "DbTest.h"
#include "ListEditController.h"
#include "MasterRows.h"
#include "MasterTables.h"
#include "PalletLabels.h"
#include "PickList.h"
#include "RowDraft.h"
#include "SchemaSupport.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include "../bolprint/BolFixture.h"
#include "../main/BillFixture.h"
#include "../modules/ModuleFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace hv;
using db::UnknownColumn;

namespace {

// Whether the name is a column of the described table, spelled as the description spells it.
::testing::AssertionResult described(const QString& table, const QString& column)
{
    // Because the look-up ignores case, this helper also fails a name whose capitals differ from
    // the description. A name can pass requireColumn and still be reported here as not described.
    try {
        const db::ColumnDef& c = schema::requireColumn(table, column);
        if (c.name != column)
            return ::testing::AssertionFailure() << table.toStdString() << "." << column.toStdString() << " is spelled "
                                                 << c.name.toStdString();
        return ::testing::AssertionSuccess();
    } catch (const UnknownColumn& e) {
        // The exception becomes a failure that carries its message. A loop over many names
        // therefore reports every bad name instead of stopping at the first throw.
        return ::testing::AssertionFailure() << e.what();
    }
}

// ---- the look-up itself ---------------------------------------------------------------------

TEST(CheckedNames, AnUnknownTableOrColumnThrowsInThisBuild)
{
    // Both the table and the column are found in any capitals, and the result carries the
    // description's spelling, so "lano" comes back as "LaNo".
    EXPECT_EQ(schema::requireColumn(u"lading", u"lano").name, QStringLiteral("LaNo"));
    // Both look-ups must land on the same TableDef object, compared by address, not on an equal
    // copy.
    EXPECT_EQ(&schema::requireTable(u"CONS"), schema::findTable(u"Cons"));
    EXPECT_THROW(schema::requireColumn(u"Lading", u"LaNoo"), UnknownColumn);
    EXPECT_THROW(schema::requireColumn(u"Ladings", u"LaNo"), UnknownColumn);
    // A work-table name is not a described table for requireTable, although insertSql below
    // accepts the same name as a target.
    EXPECT_THROW(schema::requireTable(u"WORK20260101"), UnknownColumn);
    // A column of another table is unknown here.
    EXPECT_THROW(schema::requireColumn(u"Origins", u"CoName"), UnknownColumn);
    // A try/catch is used instead of EXPECT_THROW so that the exception's fields and its message
    // text can be checked. FAIL covers the case where nothing is thrown.
    try {
        schema::requireColumn(u"Cons", u"CoNmae");
        FAIL() << "no exception";
    } catch (const UnknownColumn& e) {
        // The exception keeps the names as they were asked for, misspelling included, not as they
        // were resolved.
        EXPECT_EQ(e.table, QStringLiteral("Cons"));
        EXPECT_EQ(e.column, QStringLiteral("CoNmae"));
        EXPECT_STREQ(e.what(), "unknown column \"CoNmae\" of table \"Cons\"");
    }
}

// Each case gives a target and a column list, and either the exact SQL expected or nullptr for a
// refusal.
struct InsertCase {
    const char* what;
    // An empty string here selects the one-argument insertSql overload, which inserts into the
    // description's own table.
    const char* into;          // empty: the description's own name
    QStringList columns;
    const char* sql;           // nullptr: refused
};

TEST(CheckedNames, InsertStatementsNameOnlyDescribedColumnsOfSafeTables)
{
    const db::TableDef& carriers = schema::requireTable(u"Carriers");
    // The first case gives lower-case and upper-case names and expects the description's spelling
    // back. The "#Carriers" target must come out quoted, and the target containing a semicolon and
    // spaces must be refused with UnknownColumn, not with another exception type.
    const InsertCase cases[] = {
        {"own spelling", "", {"cano", "CANAME"}, "INSERT INTO Carriers (CaNo, CaName) VALUES (?, ?)"},
        {"a work table of the description", "WORK20260101", {"CaNo"}, "INSERT INTO WORK20260101 (CaNo) VALUES (?)"},
        {"a temporary work table", "#Carriers", {"CaNo"}, "INSERT INTO \"#Carriers\" (CaNo) VALUES (?)"},
        {"unknown column", "", {"CaNo", "CaNmae"}, nullptr},
        {"another table's column", "", {"CoNo"}, nullptr},
        {"unsafe table name", "Carriers; DROP TABLE Lading", {"CaNo"}, nullptr},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString into = QString::fromLatin1(c.into);
        // The lambda picks the overload from the case, so that EXPECT_THROW and EXPECT_EQ both
        // evaluate the same call.
        const auto make = [&] {
            return into.isEmpty() ? db::Dialect::insertSql(carriers, c.columns) : db::Dialect::insertSql(carriers, into, c.columns);
        };
        if (c.sql)
            EXPECT_EQ(make(), QString::fromLatin1(c.sql));
        else
            EXPECT_THROW(make(), UnknownColumn);
    }
    // A table described at run time (from a file) is checked against its own description and
    // the safe-name rule.
    db::TableDef restored{QStringLiteral("Restored"), {db::ColumnDef{.name = QStringLiteral("A")},
                                                       db::ColumnDef{.name = QStringLiteral("B C")}}, {}};
    // "a" resolves to "A" of this description. "B C" is described but fails the safe-name rule.
    // "CaNo" belongs to Carriers, not to Restored.
    EXPECT_EQ(db::Dialect::insertSql(restored, {QStringLiteral("a")}), QStringLiteral("INSERT INTO Restored (A) VALUES (?)"));
    EXPECT_THROW(db::Dialect::insertSql(restored, {QStringLiteral("B C")}), UnknownColumn);
    EXPECT_THROW(db::Dialect::insertSql(restored, {QStringLiteral("CaNo")}), UnknownColumn);
}

// ---- the edit buffer ------------------------------------------------------------------------

TEST(CheckedNames, RowDraftChecksItsTableAndKeyWhenBuiltAndEveryColumnItIsGiven)
{
    const db::TableDef& lading = schema::requireTable(u"Lading");
    // The draft checks its table's name, every described column and the key when it is built. A
    // bad name throws UnknownColumn, while a missing key throws std::logic_error.
    EXPECT_NO_THROW(RowDraft{lading});
    // A column list that names LaNumber, which Lading does not describe, is refused at
    // construction.
    EXPECT_THROW((RowDraft{lading, {QStringLiteral("LaNumber")}}), UnknownColumn);
    db::TableDef unsafe = lading;
    unsafe.name = QStringLiteral("Lading x");
    EXPECT_THROW(RowDraft{unsafe}, UnknownColumn);
    db::TableDef badColumn = lading;
    badColumn.columns.push_back(db::ColumnDef{.name = QStringLiteral("La-Note")});
    EXPECT_THROW(RowDraft{badColumn}, UnknownColumn);
    db::TableDef keyless = lading;
    // With the key cleared the names are all valid, so the refusal is a std::logic_error and not
    // UnknownColumn.
    keyless.key.clear();
    EXPECT_THROW(RowDraft{keyless}, std::logic_error);

    // Before a row is open, a described column answers nothing and an unknown one throws.
    RowDraft draft(lading);
    // With no row open, a described column is taken quietly: setValue reports false and value is
    // invalid.
    EXPECT_FALSE(draft.setValue(QStringLiteral("LaCaNo"), QStringLiteral("RAIL")));
    EXPECT_FALSE(draft.value(QStringLiteral("LaCaNo")).isValid());
    // Every accessor checks the name before it looks for an open row, so an unknown name throws
    // even though no row is open.
    EXPECT_THROW((void)draft.setValue(QStringLiteral("LaCaNumber"), 1), UnknownColumn);
    EXPECT_THROW(draft.value(QStringLiteral("LaCaNumber")), UnknownColumn);
    EXPECT_THROW(draft.storedValue(QStringLiteral("LaCaNumber")), UnknownColumn);
    EXPECT_THROW(draft.isChanged(QStringLiteral("LaCaNumber")), UnknownColumn);
}

TEST(CheckedNames, TheBillsPartyColumnsAreLadingColumns)
{
    using mainprog::BillController;
    using mainprog::BillParty;
    // Each of the four parties must map to a Lading column spelled exactly as described.
    for (BillParty p : {BillParty::Origin, BillParty::Consignee, BillParty::Carrier, BillParty::RemitTo})
        EXPECT_TRUE(described(QStringLiteral("Lading"), BillController::partyColumn(p)));
}

// ---- list-and-edit descriptions ---------------------------------------------------------------

TEST(CheckedNames, EveryListEditDescriptionIsResolvedAgainstTheDescriptions)
{
    using modules::ListEditDescription;
    // Each of the three maintenance descriptions is checked against the table descriptions.
    for (const ListEditDescription& d : {maint::OriginsDescription(), maint::CarriersDescription(), maint::ConsDescription()}) {
        SCOPED_TRACE(d.table.toStdString());
        // ASSERT rather than EXPECT, because the next lines dereference tableDef. It must already
        // be the very object that requireTable returns.
        ASSERT_EQ(d.tableDef, &schema::requireTable(d.table));
        EXPECT_EQ(d.tableDef->name, d.table);
        // The table's key must be exactly the one key column, no more.
        EXPECT_EQ(d.tableDef->key, QStringList{d.keyColumn});
        for (const QString& c : {d.keyColumn, d.nameColumn, d.emailColumn, d.webColumn, d.notesColumn})
            EXPECT_TRUE(described(d.table, c));
        for (const modules::KeyReference& r : d.references) {
            EXPECT_TRUE(described(r.table, r.column));
            // A reference may leave keyColumn empty. Only a filled one is checked.
            if (!r.keyColumn.isEmpty()) {
                EXPECT_TRUE(described(r.table, r.keyColumn));
            }
        }
    }
}

TEST(CheckedNames, ADescriptionWithAnUnknownNameIsRefusedWhenResolved)
{
    using modules::KeyReference;
    using modules::ListEditDescription;
    // Each variant starts from the Origins description with tableDef cleared. ResolveColumns must
    // then work from the names and cannot reuse a pointer that was resolved earlier.
    const auto changed = [](const std::function<void(ListEditDescription&)>& change) {
        ListEditDescription d = maint::OriginsDescription();
        d.tableDef = nullptr;
        change(d);
        return d;
    };
    // Each fault changes a single name. Some use a real column of another table, such as "CoName"
    // or "LaNo", so a name must belong to the right table, not just exist. The faults index
    // references[0] and references[1], so the Origins description must keep at least two
    // references.
    const std::pair<const char*, std::function<void(ListEditDescription&)>> faults[] = {
        {"table", [](ListEditDescription& d) { d.table = QStringLiteral("Origin"); }},
        {"key", [](ListEditDescription& d) { d.keyColumn = QStringLiteral("OrNumber"); }},
        {"name", [](ListEditDescription& d) { d.nameColumn = QStringLiteral("CoName"); }},
        {"e-mail", [](ListEditDescription& d) { d.emailColumn = QStringLiteral("OrMail"); }},
        {"web", [](ListEditDescription& d) { d.webColumn = QStringLiteral("OrWebsite"); }},
        {"notes", [](ListEditDescription& d) { d.notesColumn = QStringLiteral("OrNote"); }},
        {"reference table", [](ListEditDescription& d) { d.references[0].table = QStringLiteral("Bills"); }},
        {"reference column", [](ListEditDescription& d) { d.references[0].column = QStringLiteral("LaOrigin"); }},
        {"reference key", [](ListEditDescription& d) { d.references[1].keyColumn = QStringLiteral("LaNo"); }},
    };
    for (const auto& [what, change] : faults) {
        SCOPED_TRACE(what);
        ListEditDescription d = changed(change);
        // ResolveColumns is handed requireTable as its look-up, so an unknown table or column
        // surfaces as UnknownColumn.
        EXPECT_THROW(modules::ResolveColumns(d, schema::requireTable), UnknownColumn);
    }
    // Names in another case take the description's spelling.
    ListEditDescription d = changed([](ListEditDescription& d) {
        d.table = QStringLiteral("ORIGINS");
        d.keyColumn = QStringLiteral("orno");
        d.references[0].column = QStringLiteral("laorno");
    });
    modules::ResolveColumns(d, schema::requireTable);
    EXPECT_EQ(d.table, QStringLiteral("Origins"));
    EXPECT_EQ(d.keyColumn, QStringLiteral("OrNo"));
    EXPECT_EQ(d.references[0].column, QStringLiteral("LaOrNo"));
}

// ---- work tables ------------------------------------------------------------------------------

TEST(CheckedNames, WorkTableMapsHoldTheirTablesColumnsAndRefuseOthers)
{
    using namespace mainprog;
    // The BOL rows: the BOL table's columns but its identity number.
    QStringList bol;
    // The expected BOL row columns are the BOL table's columns in description order, minus any
    // identity column. BolRow::columns must match that list in the same order.
    for (const db::ColumnDef& c : schema::bolTable().columns)
        if (!c.identity)
            bol << c.name;
    EXPECT_EQ(BolRow::columns(), bol);
    // The pick-list rows: a table described at run time, checked against its own description.
    const db::TableDef& pick = PickListTableDef();
    // The pick-list table is described at run time, so its names are checked here for the
    // safe-name rule and for membership in its own description.
    EXPECT_TRUE(db::Dialect::isSafeName(pick.name));
    for (const QString& c : PickListRow::columns()) {
        EXPECT_TRUE(db::Dialect::isSafeName(c)) << c.toStdString();
        EXPECT_NE(pick.column(c), nullptr) << c.toStdString();
    }
    // RCtr is not among the pick-list row's columns, so setting it below must throw.
    EXPECT_FALSE(PickListRow::columns().contains(QStringLiteral("RCtr")));

    BolRow row;
    // A work row takes a column name in any capitals and reads it back under another spelling.
    EXPECT_NO_THROW(row.set(u"bolcano", QStringLiteral("RAIL")));
    EXPECT_EQ(row.value(u"BOLCaNo").toString(), QStringLiteral("RAIL"));
    EXPECT_THROW(row.set(u"BOLCaNumber", 1), UnknownColumn);
    EXPECT_THROW(row.value(u"BOLCaNumber"), UnknownColumn);
    // BOLNo is left out of the row's columns, like the identity column dropped from bol above, so
    // the row refuses to set it.
    EXPECT_THROW(row.set(u"BOLNo", 1), UnknownColumn);   // numbered by the table
    // Every column is found in any case at its own position; a name one letter short or long,
    // or empty, is none.
    const WorkRowColumns bolColumns(schema::bolTable());
    // indexOf must return the position within the column list that has the identity column left
    // out. For each column i, all three spellings give i. One letter fewer, one letter more, or an
    // empty name throws.
    for (int i = 0; i < bol.size(); ++i) {
        for (const QString& spelling : {bol[i], bol[i].toLower(), bol[i].toUpper()})
            EXPECT_EQ(bolColumns.indexOf(spelling), i) << spelling.toStdString();
        EXPECT_THROW(bolColumns.indexOf(bol[i].chopped(1)), UnknownColumn) << bol[i].toStdString();
        EXPECT_THROW(bolColumns.indexOf(bol[i] + u'0'), UnknownColumn) << bol[i].toStdString();
    }
    EXPECT_THROW(bolColumns.indexOf(u""), UnknownColumn);
    PickListRow pickRow;
    // A column that the BOL table has but the pick-list table lacks is refused by the pick-list
    // row.
    EXPECT_THROW(pickRow.set(u"BOLLaCODAmt", 1), UnknownColumn);   // a BOL column the pick list lacks
    EXPECT_THROW(pickRow.set(u"RCtr", 1), UnknownColumn);

    // A map built on a description with an unsafe table or column name (a space, a dot) is refused
    // at construction.
    db::TableDef unsafe = PickListTableDef();
    unsafe.name = QStringLiteral("Work Rpt");
    EXPECT_THROW(WorkRowColumns{unsafe}, UnknownColumn);
    unsafe = PickListTableDef();
    unsafe.columns.push_back(db::ColumnDef{.name = QStringLiteral("Inv.Loc")});
    EXPECT_THROW(WorkRowColumns{unsafe}, UnknownColumn);
}

// Bills that take every branch of the row builders, so that every column name they set is met.
std::vector<mainprog::BolBill> branchBills()
{
    using namespace mainprog;
    // The full bill fills every field so that every branch of the builders that prints something
    // is taken.
    BolBill full;
    full.laNo = QStringLiteral("00614141000000017");
    full.laDate = QDateTime(QDate(2026, 3, 14), QTime(0, 0));
    full.orNo = QStringLiteral("OR01");
    full.origin = BolAddress{QStringLiteral("Works"), QStringLiteral("1 Road"), QStringLiteral("Dock"), QStringLiteral("Duluth"),
                             QStringLiteral("MN"), QStringLiteral("55802"), QStringLiteral("555")};
    full.orFOB = true;
    full.coNo = QStringLiteral("NW001");
    full.consignee = full.origin;
    full.coFOB = false;
    full.remitToOrNo = QStringLiteral("AC01");
    full.remitTo = full.origin;
    full.caNo = QStringLiteral("GPMF01");
    full.caName = QStringLiteral("Great Plains");
    full.caSCAC = QStringLiteral("GP");
    full.caProNo = QStringLiteral("PRO1");
    full.prepaid = 0;
    full.masterBOL = true;
    full.codEnabled = true;
    full.codAmt = Money::fromRaw(10000);
    full.codPrepaid = true;
    full.coAcceptCheck = true;
    full.caNMFC = true;
    full.freightCharges = Money::fromRaw(5000);
    // Thirty lines of each kind, with the flag alternating on even i. This gives the builders
    // enough lines for more than one page and both values of the flag.
    for (int i = 0; i < 30; ++i) {
        full.customerLines.push_back({QStringLiteral("PO%1").arg(i), i, 10 * i, i % 2 == 0, QStringLiteral("info")});
        full.carrierLines.push_back({i, QStringLiteral("PLT"), i, QStringLiteral("CTN"), 5 * i, i % 2 == 0, QStringLiteral("desc"),
                                     QStringLiteral("100-1"), QStringLiteral("70")});
    }
    // The variants build on one another: b is reused, so the third bill keeps the second's changes
    // and adds its own. The last bill has only a number, so the builders also meet empty fields.
    std::vector<BolBill> bills{full};
    BolBill b = full;
    b.prepaid = 1, b.codPrepaid = false, b.caNMFC = false, b.useCoRefAsRemitTo = QStringLiteral("Y");
    bills.push_back(b);
    b.prepaid = 2, b.codEnabled = false, b.printStyle = kPrintStyleNoCustomer;
    bills.push_back(b);
    BolBill empty;
    empty.laNo = full.laNo;
    bills.push_back(empty);
    return bills;
}

TEST(CheckedNames, TheRowBuildersNameOnlyTheirWorkTablesColumns)
{
    using namespace mainprog;
    const BolBarcodes codes{QByteArray("shipment"), QByteArray("pro")};
    for (const BolBill& bill : branchBills()) {
        // The page plan depends on the print style and both line counts. Every page from 1 to
        // pageCount is built, so rows for continuation pages are met too.
        const BolPagePlan plan = PlanBolPages(bill.printStyle, static_cast<int>(bill.customerLines.size()),
                                              static_cast<int>(bill.carrierLines.size()));
        for (int page = 1; page <= plan.pageCount(); ++page)
            EXPECT_NO_THROW(BuildBolPageRows(bill, BolSettings{}, codes, plan, page)) << "page " << page;
    }
    PalletLabelBill labels;
    labels.values = {QStringLiteral("L1"), QStringLiteral("OR01"), QStringLiteral("SID"), QStringLiteral("NW001"),
                     QStringLiteral("CID"), QStringLiteral("GPMF01")};
    labels.origin = branchBills().front().origin;
    labels.consignee = labels.origin;
    // All four combinations of printCarrier and fixed are built.
    for (const bool printCarrier : {true, false})
        for (const bool fixed : {true, false}) {
            labels.printCarrier = printCarrier;
            EXPECT_NO_THROW(BuildPalletLabelRows(labels, PalletLabelPlan{fixed, 2, 3}, QStringLiteral("1")));
        }
}

// ---- look-up lists ----------------------------------------------------------------------------

TEST(CheckedNames, CarrierLookUpListsAreDescribedWithTheirWidths)
{
    using hv::CarrierLookup;
    // The four carrier look-up lists hold their table and column as Latin-1 C strings.
    for (const CarrierLookup* l : {&CarrierLookup::types(), &CarrierLookup::descriptions(), &CarrierLookup::nmfc(),
                                   &CarrierLookup::classes()}) {
        const QString table = QString::fromLatin1(l->table);
        const QString column = QString::fromLatin1(l->column);
        // ASSERT, because requireColumn on the next line would throw for an undescribed name.
        ASSERT_TRUE(described(table, column));
        // The list's width must equal the column's described size.
        EXPECT_EQ(schema::requireColumn(table, column).size, l->width) << l->column;
    }
}

// ---- seeded rows and minimum data ---------------------------------------------------------------

TEST(CheckedNames, TheTestsMasterRowsNameOnlyDescribedColumns)
{
    // The test's seed rows come from three fixtures, with the bill fixture's rows in their default
    // shape.
    QList<hvtest::SeedRow> rows = hvtest::billMasterRows();
    rows += hvtest::bolMasterRows(hvtest::BillShape{});
    rows += hvtest::moduleMasterRows();
    for (const hvtest::SeedRow& r : rows)
        for (const auto& [column, value] : r.values)
            EXPECT_TRUE(described(r.table, column));
}

TEST(CheckedNames, EveryMinimumDataFileNamesOnlyDescribedColumns)
{
    // The files are read from the source tree and sorted by name, so failures come in a fixed
    // order.
    const QDir dir(hvtest::sourceDir() + QStringLiteral("/data/minimum"));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // An empty or missing folder fails the test rather than letting it pass with nothing checked.
    ASSERT_FALSE(files.isEmpty()) << dir.path().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Each file is a JSON object that names its table under "table" and holds its rows as an
        // array of objects under "rows".
        const QJsonObject top = QJsonDocument::fromJson(f.readAll()).object();
        const QString table = top.value(u"table").toString();
        ASSERT_NO_THROW(schema::requireTable(table));
        // The table must be named in the description's exact spelling, and the file must be named
        // after it.
        EXPECT_EQ(schema::requireTable(table).name, table);
        EXPECT_EQ(table + QStringLiteral(".json"), name);
        for (const QJsonValue& row : top.value(u"rows").toArray()) {
            const QJsonObject o = row.toObject();
            // Every key of every row object must be a described column.
            for (auto it = o.begin(); it != o.end(); ++it)
                EXPECT_TRUE(described(table, it.key()));
        }
    }
}

// ---- against a database ------------------------------------------------------------------------

class CheckedNamesDb : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // Every test starts with all tables created on a fresh connection.
        hvtest::createAllTables(conn());
    }
};

TEST_P(CheckedNamesDb, NewRowValuesOfTheDescriptionsAreDescribedColumns)
{
    for (const modules::ListEditDescription& d : {maint::OriginsDescription(), maint::CarriersDescription(), maint::ConsDescription()}) {
        // newRowValues is optional. Only descriptions that set it are called, and they are called
        // with the connection.
        if (!d.newRowValues)
            continue;
        for (const auto& [column, value] : d.newRowValues(conn()))
            EXPECT_TRUE(described(d.table, column));
    }
}

TEST_P(CheckedNamesDb, AnOpenBillRefusesAnUnknownColumnAndTakesADescribedOne)
{
    QString err;
    ASSERT_TRUE(hvtest::insertRows(conn(), {hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B1")}})},
                                   &err))
        << qPrintable(err);
    RowDraft draft(schema::requireTable(u"Lading"));
    // The draft opens the seeded row by its key value "B1".
    ASSERT_TRUE(draft.open(conn(), {QStringLiteral("B1")}));
    // An unknown name throws on an open row as well, and it must leave the draft unchanged.
    EXPECT_THROW((void)draft.setValue(QStringLiteral("LaCaNumber"), QStringLiteral("RAIL")), UnknownColumn);
    EXPECT_FALSE(draft.isChanged());
    // The lower-case name is taken, and it counts as exactly one changed column.
    ASSERT_TRUE(draft.setValue(QStringLiteral("lacano"), QStringLiteral("RAIL")));
    EXPECT_EQ(draft.changedColumns().size(), 1);
    ASSERT_EQ(draft.save(conn()), RowDraft::SaveResult::Saved) << qPrintable(draft.lastError());
    // Reading the row back through SQL proves that the change reached the database.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT LaCaNo FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}).toString(),
              QStringLiteral("RAIL"));
    // reload checks the names it is given before it reads anything.
    EXPECT_THROW(draft.reload(conn(), {QStringLiteral("LaCaNumber")}), UnknownColumn);

    // A seeded row with an unknown column is refused before anything is written.
    EXPECT_THROW(hvtest::insertRows(conn(), {hvtest::originRow(QStringLiteral("X"), {{QStringLiteral("OrNmae"), QStringLiteral("x")}})}),
                 UnknownColumn);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Origins")).toInt(), 0);
}

TEST_P(CheckedNamesDb, TheControllerResolvesADescriptionThatWasNotAndRefusesUnknownNames)
{
    // The controller takes a second connection besides conn().
    auto second = connect(QStringLiteral("second"));
    SystemRecord rec;
    modules::ListEditDescription plain = maint::CarriersDescription();
    plain.tableDef = nullptr;
    plain.nameColumn = QStringLiteral("caname");
    // The controller resolves a description whose tableDef is null and rewrites "caname" to the
    // described "CaName".
    modules::ListEditController c(plain, conn(), *second, rec);
    EXPECT_EQ(c.description().tableDef, &schema::requireTable(u"Carriers"));
    EXPECT_EQ(c.description().nameColumn, QStringLiteral("CaName"));

    modules::ListEditDescription wrong = plain;
    wrong.notesColumn = QStringLiteral("CaNotez");
    // A wrong name is refused when the controller is constructed, not later when it is used.
    EXPECT_THROW(modules::ListEditController(wrong, conn(), *second, rec), UnknownColumn);
}

struct AddressCase {
    const char* what;
    mainprog::BolAddressOf whose;
    const char* key;
    bool found;
    const char* name;
    const char* city;
};

// One reader serves both origins and consignees, chosen by BolAddressOf, against the bill
// fixture's master rows.
TEST_P(CheckedNamesDb, OneAddressReaderForOriginsAndConsignees)
{
    using mainprog::BolAddressOf;
    QString err;
    ASSERT_TRUE(hvtest::insertRows(conn(), hvtest::bolMasterRows(hvtest::BillShape{}), &err)) << qPrintable(err);
    // "ac01" finds the origin whose number the fixture writes in other capitals. A consignee's
    // number is not found among origins. A missing or empty number finds nothing.
    const AddressCase cases[] = {
        {"origin", BolAddressOf::Origin, "OR01", true, "Halvern Test Warehouse", "Columbus"},
        {"bill-to origin", BolAddressOf::Origin, "ac01", true, "Acme Freight Audit Services", "Memphis"},
        {"consignee", BolAddressOf::Consignee, "NW001", true, "Northwind Retail Distribution", "Tacoma"},
        {"a consignee's number is no origin", BolAddressOf::Origin, "NW001", false, "", ""},
        {"missing", BolAddressOf::Consignee, "NOPE", false, "", ""},
        {"no number", BolAddressOf::Origin, "", false, "", ""},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        QString error;
        const auto a = mainprog::ReadBolAddress(conn(), c.whose, QString::fromLatin1(c.key), &error, &ok);
        // A number that is not found is no error: ok stays true and only the optional is empty.
        EXPECT_TRUE(ok);
        ASSERT_EQ(a.has_value(), c.found);
        if (a) {
            EXPECT_EQ(a->name, QString::fromLatin1(c.name));
            EXPECT_EQ(a->city, QString::fromLatin1(c.city));
        }
    }
    bool originOk = true;
    // A null error pointer is accepted.
    const auto origin = mainprog::ReadBolAddress(conn(), BolAddressOf::Origin, QStringLiteral("OR01"), nullptr, &originOk);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->addr1, QStringLiteral("1200 Industrial Parkway"));
    EXPECT_EQ(origin->addr2, QStringLiteral("Dock 4"));
    EXPECT_EQ(origin->state, QStringLiteral("OH"));
    EXPECT_EQ(origin->postal, QStringLiteral("43215"));
    EXPECT_EQ(origin->phone, QStringLiteral("(614) 555-0100"));

    // A database error stops the reading: `ok` goes false with the database's text, and a false
    // `ok` reads nothing more.
    ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE Cons")));
    bool ok = true;
    QString error;
    EXPECT_FALSE(mainprog::ReadBolAddress(conn(), BolAddressOf::Consignee, QStringLiteral("NW001"), &error, &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    // With ok already false, even the Origins read, whose table still exists, returns nothing.
    EXPECT_FALSE(mainprog::ReadBolAddress(conn(), BolAddressOf::Origin, QStringLiteral("OR01"), &error, &ok));
}

HV_BOTH_BACKENDS(CheckedNamesDb);

} // namespace
