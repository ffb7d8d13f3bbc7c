// The table rebuild: a table gets its current definition and keeps its rows, or stays as it was.
#include "CreateTables.h"
#include "RecordSetRows.h"
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QDateTime>

using namespace hv;
using namespace hv::setup;

namespace {

// Fixture for RebuildTable. Each test compares a table's rows, columns and user tables before and
// after a rebuild.
class RebuildTest : public hvtest::DbTest {
protected:
    // Checked to be empty: a rebuild must not show messages.
    hvtest::ScriptedMessages messages;

    // The table's rows in key order as typed values of its (current) description.
    std::vector<QVariantList> rowsOf(const db::TableDef& def, const QString& orderBy)
    {
        // orderBy is placed into the SQL as given, so callers pass plain column names.
        const auto rows = conn().query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(def.name, orderBy));
        EXPECT_TRUE(rows) << conn().lastError().toStdString();
        if (!rows)
            return {};
        QString error;
        // Turns the rows into values typed by the description, so rows are compared as values and
        // not as backend text.
        const auto rs = recordset::fromRows(*rows, hvtest::fieldsOf(def), &error);
        EXPECT_TRUE(rs) << error.toStdString();
        // On failure, the EXPECT above reports it and an empty list is returned, which then fails
        // the comparison.
        return rs ? rs->rows : std::vector<QVariantList>{};
    }
    // Names as stored, in the order the dialect's query returns them, made canonical so they can
    // be compared with the description's names.
    QStringList storedColumns(const QString& table)
    {
        QStringList names;
        if (const auto rows = conn().query(conn().dialect().tableColumnsSql(), {table}))
            for (const db::Row r : *rows)
                names << schema::canonicalColumnName(r.text(u"name"));
        return names;
    }
    // True when no user table's name starts with WORK in any case. The tests expect a rebuild to
    // leave none, whether it succeeds or fails.
    bool noWorkTables()
    {
        for (const QString& t : conn().userTables())
            if (t.startsWith(QStringLiteral("WORK"), Qt::CaseInsensitive))
                return false;
        return true;
    }
    // A description like `def` with some columns left out and an obsolete one put in after `after`.
    static db::TableDef olderDefinition(const db::TableDef& def, const QStringList& without, const QString& after,
                                        const db::ColumnDef& obsolete)
    {
        // The copy keeps the name and key, and only the column list is rebuilt.
        db::TableDef old = def;
        old.columns.clear();
        // The obsolete column goes right after `after`, even if `after` is itself left out.
        for (const db::ColumnDef& c : def.columns) {
            if (!without.contains(c.name))
                old.columns.push_back(c);
            if (c.name == after)
                old.columns.push_back(obsolete);
        }
        return old;
    }
};

// One Lading row fills every listed column with hard values: quotes, CRLF, non-Latin text,
// four-decimal and tiny negative money, and millisecond times. Another row holds only its key, and
// 150 more are added. All 152 must come back equal.
TEST_P(RebuildTest, KeepsEveryRowAndEveryValue)
{
    QString name;
    ASSERT_TRUE(CreateLadingTable(name, false, false, conn()));
    const QString insert = QStringLiteral(
        "INSERT INTO Lading (LaNo, LaDate, LaCaNo, LaCODAmt, LaPrepaid, LaNotes, LaCODPrepaid, LaSpclInst, LaPrintStyle, "
        "LaFreightCharges, LaHistory, LaExportDate, LaDept) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ASSERT_TRUE(conn().exec(insert, {QStringLiteral("00614141000000017"), QDateTime(QDate(2011, 2, 17), QTime(14, 5, 9, 43)),
                                     QStringLiteral("CA'01"), QVariant::fromValue(Money::parse(QStringLiteral("1234.5678")).value()),
                                     2, QStringLiteral("Line one\r\nLine two \u00fc\u2713"), true,
                                     QStringLiteral("Keep dry"), 1, QVariant::fromValue(Money::parse(QStringLiteral("-0.0001")).value()),
                                     true, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), QStringLiteral("O'Neil & Sons")}))
        << conn().lastError().toStdString();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("A")}));
    // Three digits, zero-padded (B007, B010, B149), so ordering by LaNo as text keeps number
    // order.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo, LaCopies) VALUES (?, ?)"),
                                {QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0')), i}));
    const db::TableDef& def = *schema::findTable(u"Lading");
    const auto before = rowsOf(def, QStringLiteral("LaNo"));
    ASSERT_EQ(before.size(), 152u);

    std::vector<int> progress;
    QString why;
    // The name is given in lower case; the rebuild must still find Lading.
    ASSERT_TRUE(RebuildTable(QStringLiteral("lading"), conn(), [&](int p) { progress.push_back(p); }, &why)) << why.toStdString();
    EXPECT_EQ(rowsOf(def, QStringLiteral("LaNo")), before);
    EXPECT_TRUE(noWorkTables());
    ASSERT_FALSE(progress.empty());
    // Progress runs from 0 to 100 and never goes down.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(RebuildTest, KeepsImagesAndNullsAndContinuesTheNumbering)
{
    db::TableDef def;
    def.name = QStringLiteral("Pictures");
    db::ColumnDef id;
    id.name = QStringLiteral("PicNo");
    id.type = db::ColumnType::Int;
    // An identity key, so the rebuild must copy the numbers and also keep the counting going.
    id.identity = true;
    id.nullable = false;
    db::ColumnDef title;
    title.name = QStringLiteral("PicTitle");
    title.type = db::ColumnType::VarChar;
    title.size = 20;
    db::ColumnDef image;
    image.name = QStringLiteral("PicImage");
    image.type = db::ColumnType::Image;
    db::ColumnDef stamp;
    stamp.name = QStringLiteral("PicStamp");
    stamp.type = db::ColumnType::DateTime;
    def.columns = {id, title, image, stamp};
    def.key = QStringList{QStringLiteral("PicNo")};
    QString name;
    ASSERT_TRUE(CreateTable(def, name, false, false, conn()));

    // The explicit length keeps the bytes after the embedded zero bytes.
    const QByteArray bytes("\x00\x01\xff\xfe\x00BM\x7f", 8);
    const QString ins = QStringLiteral("INSERT INTO Pictures (PicTitle, PicImage, PicStamp) VALUES (?, ?, ?)");
    ASSERT_TRUE(conn().exec(ins, {QStringLiteral("bytes"), bytes, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6))}));
    // Typed null QVariants store NULL in the title, image and stamp columns.
    ASSERT_TRUE(conn().exec(ins, {QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QByteArray)),
                                  QVariant(QMetaType(QMetaType::QString))}));
    // An image of 70000 bytes.
    ASSERT_TRUE(conn().exec(ins, {QStringLiteral("big"), QByteArray(70000, '\xab'), QVariant(QMetaType(QMetaType::QString))}));
    // Numbers 1 to 3 were given and 1 is deleted, so the copied rows are 2 and 3.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Pictures WHERE PicNo = ?"), {1}));
    const auto before = rowsOf(def, QStringLiteral("PicNo"));
    ASSERT_EQ(before.size(), 2u);

    QString why;
    // This overload takes the description itself. The empty callback means no progress is
    // reported.
    ASSERT_TRUE(RebuildTable(def, conn(), {}, &why)) << why.toStdString();
    EXPECT_EQ(rowsOf(def, QStringLiteral("PicNo")), before);
    // The next picture is numbered above the copied ones.
    ASSERT_TRUE(conn().exec(ins, {QStringLiteral("next"), bytes, QVariant(QMetaType(QMetaType::QString))}));
    // 4 is one above the highest copied number, 3, so the rebuilt table goes on counting from the
    // copied rows.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT PicNo FROM Pictures WHERE PicTitle = ?"), {QStringLiteral("next")}).toInt(), 4);
}

TEST_P(RebuildTest, ValuesFollowTheirColumnsByName)
{
    // An older Defaults table: no DefLabelPrintCarrier in the middle, no DefNoEANLength at the end,
    // and a column that the current definition no longer has.
    const db::TableDef& def = *schema::findTable(u"Defaults");
    db::ColumnDef obsolete;
    obsolete.name = QStringLiteral("DefObsolete");
    obsolete.type = db::ColumnType::VarChar;
    obsolete.size = 5;
    // DefLabelPrintCarrier and DefNoEANLength are left out, and DefObsolete comes right after
    // DefCopies. The stored order then differs from the current one.
    const db::TableDef old = olderDefinition(def, {QStringLiteral("DefLabelPrintCarrier"), QStringLiteral("DefNoEANLength")},
                                             QStringLiteral("DefCopies"), obsolete);
    // The old description is created under the name Defaults, and the rebuild has to replace it.
    ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(old, u"Defaults"))) << conn().lastError().toStdString();
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefCopies, DefObsolete, DefQueryFolder, "
                                           "DefDymoPostnet, DefLaRemitToOrNo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {QStringLiteral("0614141"), QVariant::fromValue(Money::fromWhole(42)), 3, QStringLiteral("gone"),
                             QStringLiteral("rpt"), QStringLiteral("12345"), QStringLiteral("HOME")}));

    QString why;
    ASSERT_TRUE(RebuildTable(QStringLiteral("Defaults"), conn(), {}, &why)) << why.toStdString();
    // Afterwards the stored columns and their order match the current description, and DefObsolete
    // is gone.
    EXPECT_EQ(storedColumns(QStringLiteral("Defaults")), def.columnNames());
    const auto rows = conn().query(QStringLiteral("SELECT * FROM Defaults"));
    ASSERT_TRUE(rows && rows->size() == 1);
    const db::Row r = rows->first();
    EXPECT_EQ(r.text(u"DefNoPrefix"), QStringLiteral("0614141"));
    EXPECT_EQ(r.money(u"DefNo"), Money::fromWhole(42));
    EXPECT_EQ(r.int32(u"DefCopies"), 3);
    EXPECT_EQ(r.text(u"DefQueryFolder"), QStringLiteral("rpt"));
    EXPECT_EQ(r.text(u"DefDymoPostnet"), QStringLiteral("12345"));
    EXPECT_EQ(r.text(u"DefLaRemitToOrNo"), QStringLiteral("HOME"));
    // New columns take their defaults.
    EXPECT_FALSE(r.isNull(u"DefLabelPrintCarrier"));
    EXPECT_EQ(r.int32(u"DefLabelPrintCarrier"), 0);
    EXPECT_EQ(r.int32(u"DefNoEANLength"), 7);
    EXPECT_TRUE(noWorkTables());
}

TEST_P(RebuildTest, AFailedCopyLeavesTheTableAsItWas)
{
    // The stored look-up list takes ten characters; the current definition five.
    db::TableDef old = *schema::findTable(u"LookCarType");
    old.columns[0].size = 10;
    ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(old, u"LookCarType")));
    // PALLETS fits the stored column but is too long for the current one, so copying it fails.
    for (const char* v : {"BOX", "PALLETS", "PLT"})
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QString::fromLatin1(v)}));

    QString why;
    // The rebuild fails and says why in `why`.
    EXPECT_FALSE(RebuildTable(QStringLiteral("LookCarType"), conn(), {}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(TableExists(conn(), QStringLiteral("LookCarType")));
    EXPECT_TRUE(noWorkTables());
    QStringList values;
    if (const auto rows = conn().query(QStringLiteral("SELECT LUCarType FROM LookCarType ORDER BY LUCarType")))
        for (const db::Row r : *rows)
            values << r.text(u"LUCarType");
    EXPECT_EQ(values, (QStringList{QStringLiteral("BOX"), QStringLiteral("PALLETS"), QStringLiteral("PLT")}));
    // Still the old table: it takes what only the old definition allows.
    EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {QStringLiteral("TENLETTERS")}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(RebuildTest, TablesWithoutARoutineOrThatDoNotExistStayAsTheyAre)
{
    QString why;
    // Origins was never created, so there is nothing to rebuild.
    EXPECT_FALSE(RebuildTable(QStringLiteral("Origins"), conn(), {}, &why));   // not created
    // PrintQ7 is made by hand. The rebuild of it must fail and leave its row.
    ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE PrintQ7 (RCtr INT)")));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO PrintQ7 (RCtr) VALUES (?)"), {1}));
    // The table list before the rebuild. It must be the same afterwards: nothing added and nothing
    // dropped.
    const QStringList tables = conn().userTables();
    EXPECT_FALSE(RebuildTable(QStringLiteral("PrintQ7"), conn(), {}, &why));
    EXPECT_EQ(conn().userTables(), tables);
    EXPECT_EQ(hvtest::rowCount(conn(), QStringLiteral("PrintQ7")), 1);
}

TEST_P(RebuildTest, AnEmptyTableIsRebuiltWithoutProgress)
{
    QString name;
    ASSERT_TRUE(CreateUsersTable(name, false, false, conn()));
    int calls = 0;
    // No rows means no progress call, although a callback is given; the `why` argument is left
    // out.
    EXPECT_TRUE(RebuildTable(QStringLiteral("Users"), conn(), [&](int) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(TableExists(conn(), QStringLiteral("Users")));
    EXPECT_TRUE(noWorkTables());
}

// Runs every test of the fixture once on each backend.
HV_BOTH_BACKENDS(RebuildTest);

} // namespace
