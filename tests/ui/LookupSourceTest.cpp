// The look-up source on both backends: each list in its order, with the columns the windows show.
#include "DbTest.h"
#include "LookupSource.h"
#include "SchemaSupport.h"
#include "TableDefs.h"

using namespace hv;

namespace {

// Each test runs once per database backend, because the fixture is used with TEST_P and
// instantiated by HV_BOTH_BACKENDS at the end of the file. SetUp creates every table, so every
// list starts empty.
class LookupSourceTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs before any table is created on conn().
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
    }
    void insert(const QString& sql, const QVariantList& values)
    {
        // Because this helper returns void, ASSERT_TRUE leaves only the helper on failure; the
        // message carries the connection's last error so a failed insert shows why.
        ASSERT_TRUE(conn().exec(sql, values)) << qPrintable(conn().lastError());
    }
    // The first column of each row, "NULL" for NULL.
    QStringList firstColumn(const db::Rows& rows, const QString& column)
    {
        QStringList l;
        for (const db::Row r : rows)
            l << (r.value(column).isNull() ? QStringLiteral("NULL") : r.text(column));
        return l;
    }
};

// For each list, every column LookupSource names must exist in its table according to the schema.
// A read of the still empty table must succeed with no rows, yet report as many columns as the
// list names.
TEST_P(LookupSourceTest, EveryListNamesDescribedColumns)
{
    // Only the lists written here are checked; a list left out is never compared with the schema.
    for (LookupList list : {LookupList::CarrierTypes, LookupList::CarrierDescriptions, LookupList::CarrierNMFC, LookupList::CarrierClasses,
                            LookupList::Origins, LookupList::Consignees, LookupList::Carriers, LookupList::SavedInstructions,
                            LookupList::Suppliers, LookupList::Locations}) {
        const QString table = LookupSource::table(list);
        for (const QString& column : LookupSource::columns(list))
            EXPECT_NO_THROW(schema::requireColumn(table, column)) << qPrintable(table) << "." << qPrintable(column);
        LookupSource source(conn());
        const auto rows = source.read(list);
        ASSERT_TRUE(rows) << qPrintable(source.lastError());
        EXPECT_TRUE(rows->empty());
        EXPECT_EQ(rows->columns().size(), LookupSource::columns(list).size());
    }
}

// Values go in out of order and must come back ascending. For the classes, "50" < "77.5" < "92.5"
// holds both as text and as numbers, so this case does not tell the two orders apart.
TEST_P(LookupSourceTest, CarrierValuesComeInValueOrder)
{
    for (const char* v : {"SKD", "BOX", "PLT", "CRT"})
        insert(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QString::fromLatin1(v)});
    for (const char* v : {"92.5", "50", "77.5"})
        insert(QStringLiteral("INSERT INTO LookCarLTLClass (LUCarLTLClass) VALUES (?)"), {QString::fromLatin1(v)});
    LookupSource source(conn());
    const auto types = source.read(LookupList::CarrierTypes);
    ASSERT_TRUE(types);
    EXPECT_EQ(firstColumn(*types, QStringLiteral("LUCarType")), (QStringList{"BOX", "CRT", "PLT", "SKD"}));
    const auto classes = source.read(LookupList::CarrierClasses);
    ASSERT_TRUE(classes);
    EXPECT_EQ(firstColumn(*classes, QStringLiteral("LUCarLTLClass")), (QStringList{"50", "77.5", "92.5"}));
    // The result is dereferenced without a check: a read of an existing, empty table is expected
    // to succeed.
    EXPECT_TRUE(source.read(LookupList::CarrierDescriptions)->empty());
}

// Consignees are ordered by name, with the row that has no name first; equal names fall back to
// the number. So C9 (NULL) comes first, then C2 Alpha, then the two Betas as C1 before C3.
TEST_P(LookupSourceTest, PartiesComeByNameWithoutANameFirstThenByNumber)
{
    const QString sql = QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity) VALUES (?, ?, ?)");
    insert(sql, {QStringLiteral("C3"), QStringLiteral("Beta"), QStringLiteral("Omaha")});
    insert(sql, {QStringLiteral("C2"), QStringLiteral("Alpha"), QStringLiteral("Reno")});
    insert(sql, {QStringLiteral("C9"), QVariant(), QStringLiteral("Akron")});
    insert(sql, {QStringLiteral("C1"), QStringLiteral("Beta"), QStringLiteral("Tulsa")});
    // A single Origins row shows that a second party list is read from its own table, while the
    // Carriers table stays empty.
    insert(QStringLiteral("INSERT INTO Origins (OrNo, OrName) VALUES (?, ?)"), {QStringLiteral("HOME"), QStringLiteral("Halvern Works")});
    LookupSource source(conn());
    const auto cons = source.read(LookupList::Consignees);
    ASSERT_TRUE(cons) << qPrintable(source.lastError());
    EXPECT_EQ(firstColumn(*cons, QStringLiteral("CoNo")), (QStringList{"C9", "C2", "C1", "C3"}));
    // The cities follow the same order as the numbers, which shows that whole rows are sorted
    // together.
    EXPECT_EQ(firstColumn(*cons, QStringLiteral("CoCity")), (QStringList{"Akron", "Reno", "Tulsa", "Omaha"}));
    const auto origins = source.read(LookupList::Origins);
    ASSERT_TRUE(origins);
    EXPECT_EQ(firstColumn(*origins, QStringLiteral("OrName")), QStringList{"Halvern Works"});
    EXPECT_TRUE(source.read(LookupList::Carriers)->empty());
}

// Numbers inserted as 4, 1, 2 must come back as 1, 2, 4.
TEST_P(LookupSourceTest, SavedInstructionsComeByNumber)
{
    for (int n : {4, 1, 2})
        insert(QStringLiteral("INSERT INTO SpclInst (SINo, SIText) VALUES (?, ?)"), {n, QStringLiteral("Text %1").arg(n)});
    const auto rows = LookupSource(conn()).read(LookupList::SavedInstructions);
    ASSERT_TRUE(rows);
    EXPECT_EQ(firstColumn(*rows, QStringLiteral("SIText")), (QStringList{"Text 1", "Text 2", "Text 4"}));
}

// Suppliers are sorted by name with the nameless S9 first, then the two Acme rows by number (S2
// before S3), then Zenith S1. Locations are sorted by number as text: "A7" < "L10" < "L2", not in
// numeric order.
TEST_P(LookupSourceTest, SuppliersComeByNameAndLocationsByNumber)
{
    for (const auto& [no, name] : {std::pair{"S2", "Acme"}, {"S1", "Zenith"}, {"S3", "Acme"}})
        insert(QStringLiteral("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)"), {QString::fromLatin1(no), QString::fromLatin1(name)});
    insert(QStringLiteral("INSERT INTO InvenSupp (InvSNo) VALUES (?)"), {QStringLiteral("S9")});
    for (const char* no : {"L2", "A7", "L10"})
        insert(QStringLiteral("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)"), {QString::fromLatin1(no), QStringLiteral("Bay")});
    const auto suppliers = LookupSource(conn()).read(LookupList::Suppliers);
    ASSERT_TRUE(suppliers);
    EXPECT_EQ(firstColumn(*suppliers, QStringLiteral("InvSNo")), (QStringList{"S9", "S2", "S3", "S1"}));
    const auto locations = LookupSource(conn()).read(LookupList::Locations);
    ASSERT_TRUE(locations);
    EXPECT_EQ(firstColumn(*locations, QStringLiteral("InvLNo")), (QStringList{"A7", "L10", "L2"}));
}

// After a table is dropped, reading its list fails and sets lastError. The next successful read
// empties lastError again, so lastError describes only the latest read.
TEST_P(LookupSourceTest, AListThatCannotBeReadGivesNothingAndSaysWhy)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE LookCarDesc")));
    LookupSource source(conn());
    EXPECT_FALSE(source.read(LookupList::CarrierDescriptions));
    EXPECT_FALSE(source.lastError().isEmpty());
    EXPECT_TRUE(source.read(LookupList::CarrierTypes));
    EXPECT_TRUE(source.lastError().isEmpty());
    // Once the connection is closed, even a list whose table exists can no longer be read.
    conn().close();
    EXPECT_FALSE(source.read(LookupList::CarrierTypes));
}

HV_BOTH_BACKENDS(LookupSourceTest);

} // namespace
