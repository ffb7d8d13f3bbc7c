/*
 * Builds a database for the import tests. ImportDbTest creates every table and opens a second
 * connection, then inserts three kinds of rows: the bill catalogue rows read from the minimum
 * data's QueryControl.json, a small hand-made catalogue of master tables, and a Defaults row.
 * Helpers read the catalogue back, write input files into a temporary directory, check and run an
 * import with a fixed clock, and read back a run's messages or a single query value. run calls
 * CheckImport before it builds an ImportRun with both connections, and it expects both steps to
 * succeed.
 */
#pragma once
// A database with every table, the catalogue rows of the bills from the minimum data, a small
// catalogue of the master targets, a Defaults row, and a main and a second connection, for the
// import's tests on both backends.
#include "DbTest.h"
#include "ImportCatalogue.h"
#include "ImportMessages.h"
#include "ImportRun.h"
#include "MasterRows.h"
#include "SchemaSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace hvtest {

// Serves as both the activation date and the clock of every run, so dates and times in the results
// repeat from run to run.
inline QDateTime fixedClock() { return QDateTime(QDate(2026, 12, 12), QTime(10, 30, 15)); }

// The catalogue rows of the minimum data whose table is `table`.
inline QList<SeedRow> minimumCatalogueRows(const QString& table)
{
    // This uses EXPECT rather than ASSERT, so a missing file is reported and then yields an empty
    // list: reading the unopened file gives no bytes, and so there is no "rows" array to walk.
    QFile f(sourceDir() + QStringLiteral("/data/minimum/QueryControl.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<SeedRow> rows;
    for (const QJsonValue v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray()) {
        const QJsonObject o = v.toObject();
        // Only the table name is filtered on, and every key of a matching object becomes a column
        // of the seeded row, whatever its name.
        if (o.value(QStringLiteral("QyCtl_TName")).toString() != table)
            continue;
        ColumnValues values;
        for (auto it = o.begin(); it != o.end(); ++it)
            values << qMakePair(it.key(), it.value().toVariant());
        rows << seedRow(QStringLiteral("QueryControl"), values);
    }
    return rows;
}

inline SeedRow catalogueRow(const QString& field, const QString& type, const QString& table, const QString& heading,
                            bool shown = true)
{
    // The alias is "Test" plus the field name, which keeps aliases distinct when fields differ.
    // Special is always false, and only `shown` varies.
    return seedRow(QStringLiteral("QueryControl"),
                   {{QStringLiteral("QyCtl_FName"), field}, {QStringLiteral("QyCtl_FType"), type},
                    {QStringLiteral("QyCtl_TName"), table}, {QStringLiteral("QyCtl_HName0"), heading},
                    {QStringLiteral("QyCtl_QName"), QStringLiteral("Test") + field}, {QStringLiteral("QyCtl_Spcl"), false},
                    {QStringLiteral("QyCtl_Show"), shown}});
}

class ImportDbTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base setup must run first because it provides conn(). The tables must exist before
        // any rows are inserted.
        DbTest::SetUp();
        createAllTables(conn());
        second_ = connect(QStringLiteral("second"));
        QList<SeedRow> rows = minimumCatalogueRows(QStringLiteral("BOL"));
        rows << catalogueRow(QStringLiteral("CaNo"), QStringLiteral("A"), QStringLiteral("Carriers"), QStringLiteral("Carrier Number"))
             << catalogueRow(QStringLiteral("CaName"), QStringLiteral("A"), QStringLiteral("Carriers"), QStringLiteral("Carrier Name"))
             << catalogueRow(QStringLiteral("CaAddr1"), QStringLiteral("A"), QStringLiteral("Carriers"), QStringLiteral("Carrier Address 1"))
             << catalogueRow(QStringLiteral("CaPostal"), QStringLiteral("A"), QStringLiteral("Carriers"), QStringLiteral("Carrier Postal Code"))
             << catalogueRow(QStringLiteral("CaNMFC"), QStringLiteral("L"), QStringLiteral("Carriers"), QStringLiteral("Carrier NMFC"))
             << catalogueRow(QStringLiteral("CaCODFee"), QStringLiteral("$"), QStringLiteral("Carriers"), QStringLiteral("Carrier COD Fee"))
             << catalogueRow(QStringLiteral("CaHidden"), QStringLiteral("A"), QStringLiteral("Carriers"), QStringLiteral("Carrier Hidden"), false)
             << catalogueRow(QStringLiteral("CFPDNo"), QStringLiteral("A"), QStringLiteral("CarInfoPD"), QStringLiteral("Item Number"))
             << catalogueRow(QStringLiteral("CFPDDesc"), QStringLiteral("A"), QStringLiteral("CarInfoPD"), QStringLiteral("Item Description"))
             << catalogueRow(QStringLiteral("CFPDHandQty"), QStringLiteral("I"), QStringLiteral("CarInfoPD"), QStringLiteral("Item Handling Units"))
             << catalogueRow(QStringLiteral("OrName"), QStringLiteral("A"), QStringLiteral("Origins"), QStringLiteral("Origin Name"));
        rows << defaultsRow({{QStringLiteral("DefNo"), 100}, {QStringLiteral("DefNoEANLength"), 7},
                             {QStringLiteral("DefNoPrefix"), QStringLiteral("0614141")}, {QStringLiteral("DefCopies"), 2},
                             {QStringLiteral("DefOrigins"), QStringLiteral("H")}});
        QString error;
        // ASSERT stops the test when seeding fails, because every later check depends on these
        // rows.
        ASSERT_TRUE(insertRows(conn(), rows, &error)) << error.toStdString();
    }

    hv::db::Connection& second() { return *second_; }

    hv::import::ImportCatalogue catalogue()
    {
        // The catalogue is read from the database on each call, so rows a test adds before calling
        // it are included.
        auto c = hv::import::ImportCatalogue::read(conn());
        EXPECT_TRUE(c.ok) << c.message.toStdString();
        return c.value;
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        // The file lives in dir_, is overwritten if it already exists, and goes away with the
        // temporary directory.
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Files larger than any file to import, beginning with `head` and sparse: just over the cap,
    // and 100 GiB.
    QStringList overCapFiles(const QByteArray& head)
    {
        const QStringList files{dir_.filePath(QStringLiteral("over.csv")), dir_.filePath(QStringLiteral("huge.csv"))};
        EXPECT_TRUE(writeSparseFile(files[0], hv::import::kImportFileCap + 1, head));
        // The 64-bit literal keeps the shift from overflowing int. A sparse file lets the size
        // test run without writing 100 GiB.
        EXPECT_TRUE(writeSparseFile(files[1], 100LL << 30, head));
        return files;
    }

    hv::import::RunOutcome run(const hv::import::ImportDefinition& def, const QString& path, bool test,
                               hv::import::RunProgress progress = {})
    {
        const auto cat = catalogue();
        // The path is checked against the definition and the catalogue first, and the checked
        // result is passed on to the run.
        const auto checked = hv::import::CheckImport(def, cat, path);
        EXPECT_TRUE(checked.ok) << checked.message.toStdString();
        hv::import::RunOptions options;
        options.test = test;
        options.activationDate = fixedClock().date();
        // now takes the function itself, so each clock reading inside the run returns the same
        // fixed moment.
        options.now = fixedClock;
        hv::import::ImportRun r(conn(), second(), cat, def, path, checked.value, options, std::move(progress));
        const auto outcome = r.run();
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        return outcome.value;
    }

    // "recNo|text" of every message of the run, in order.
    QStringList messages(const hv::import::RunOutcome& outcome)
    {
        // Each run writes into a message table of its own, and the outcome names it.
        const auto read = hv::import::MessageLog::read(conn(), outcome.messageTable);
        EXPECT_TRUE(read.ok) << read.message.toStdString();
        QStringList out;
        for (const auto& m : read.value)
            out << QStringLiteral("%1|%2").arg(m.recNo).arg(m.text);
        return out;
    }

    QString one(const QString& sql, const QVariantList& params = {})
    {
        const auto rows = conn().query(sql, params);
        EXPECT_TRUE(rows.has_value()) << conn().lastError().toStdString();
        if (!rows || rows->empty())
            return QStringLiteral("<none>");
        const QVariant v = rows->first().value(0);
        return v.isNull() ? QStringLiteral("NULL") : v.toString();
    }

    // A QTemporaryDir removes its directory by default when the fixture is destroyed, which also
    // removes every file written by writeFile or overCapFiles.
    QTemporaryDir dir_;
    std::unique_ptr<hv::db::Connection> second_;
};

} // namespace hvtest
