// Creating, finding and dropping the database that the settings file names.
#include "DatabaseAdmin.h"
#include "SetupFixtures.h"
#include "TestSupport.h"

#include <QFileInfo>

using namespace hv;
using hvtest::SetupFolder;

namespace {

// Each test runs once for every backend that GetParam supplies; messages records what is shown,
// and the tests read its shown list.
class DatabaseAdminTest : public ::testing::TestWithParam<db::Backend> {
protected:
    hvtest::ScriptedMessages messages;
    SetupFolder folder{GetParam()};
};

// Walks one database through its whole life: absent, created, a second create refused, a table
// made, dropped, absent again.
TEST_P(DatabaseAdminTest, CreateFindDrop)
{
    const SystemRecord rec = folder.record();
    QString why;
    // DatabaseExists answers false or true after a check, and gives no value when the name is
    // refused.
    ASSERT_EQ(DatabaseExists(rec, &why), std::optional<bool>(false)) << why.toStdString();
    ASSERT_TRUE(CreateDatabase(rec, &why)) << why.toStdString();
    EXPECT_EQ(DatabaseExists(rec), std::optional<bool>(true));
    // A second create never takes over the existing database.
    EXPECT_FALSE(CreateDatabase(rec, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("already exists"))) << why.toStdString();
    {
        // Ready for the tables: text columns compare without case (citext on the server).
        auto c = folder.connect();
        ASSERT_TRUE(c->isOpen()) << c->lastError().toStdString();
        // Creating a schema table through the backend's dialect shows that the new database
        // accepts the generated statements.
        ASSERT_TRUE(c->exec(c->dialect().createTableSql(*schema::findTable(u"LookCarType"), u"LookCarType")))
            << c->lastError().toStdString();
    }
    ASSERT_TRUE(DropDatabase(rec, &why)) << why.toStdString();
    EXPECT_EQ(DatabaseExists(rec), std::optional<bool>(false));
    // With SQLite the database is the file lading.db in the settings folder, and a drop must also
    // remove its "-wal" and "-shm" side files.
    if (GetParam() == db::Backend::SQLite) {
        const QString file = DatabaseFileOf(rec);
        EXPECT_EQ(file, QDir(folder.path()).filePath(QStringLiteral("lading.db")));
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(file + QLatin1String(suffix))) << suffix;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(DatabaseAdminTest, DropIsRefusedWhileAnotherConnectionIsOpen)
{
    const SystemRecord rec = folder.record();
    ASSERT_TRUE(CreateDatabase(rec));
    auto other = folder.connect(QStringLiteral("other"));
    ASSERT_TRUE(other->isOpen());
    ASSERT_TRUE(other->exec(QStringLiteral("CREATE TABLE Kept (Id INT)")));
    ASSERT_TRUE(other->exec(QStringLiteral("INSERT INTO Kept (Id) VALUES (?)"), {7}));
    QString why;
    // The drop is refused while the other connection is open, and that connection keeps both the
    // database and the row it wrote.
    EXPECT_FALSE(DropDatabase(rec, &why));
    EXPECT_EQ(why, QStringLiteral("The database \"%1\" is in use by another program. Close every program that uses it and "
                                  "try again.").arg(folder.databaseName()));
    EXPECT_EQ(DatabaseExists(rec), std::optional<bool>(true));
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT Id FROM Kept")).toInt(), 7);
    other->close();
    // Once the other connection is closed, the same drop succeeds.
    EXPECT_TRUE(DropDatabase(rec, &why)) << why.toStdString();
    EXPECT_EQ(DatabaseExists(rec), std::optional<bool>(false));
}

TEST_P(DatabaseAdminTest, OnlySafeNamesReachTheDatabase)
{
    SystemRecord rec = folder.record();
    // Each bad name must be refused by all three calls, and why must state the naming rule.
    for (const char* bad : {"lading;drop", "a b", "x\"y", "../up", ""}) {
        rec.DatabaseName = QString::fromLatin1(bad);
        QString why;
        EXPECT_FALSE(CreateDatabase(rec, &why)) << bad;
        EXPECT_FALSE(DropDatabase(rec)) << bad;
        EXPECT_FALSE(DatabaseExists(rec).has_value()) << bad;
        EXPECT_TRUE(why.contains(QStringLiteral("letters, digits and underscores"))) << why.toStdString();
    }
    // Only the settings file may remain in the folder, so no refused name created a database file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("HalvernConnect.ini")});
}

TEST(DatabaseAdmin, SafeNames)
{
    struct Case { const char* name; bool safe; };
    const Case cases[] = {{"lading", true}, {"Lading_2", true}, {"_x", true}, {"9lives", true},
                          {"", false}, {"a-b", false}, {"a.b", false}, {"a b", false}, {"a$", false}, {"é", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeDatabaseName(QString::fromUtf8(c.name)), c.safe) << c.name;
    // Names of up to 63 characters are accepted and 64 are refused; a leading digit and a leading
    // underscore are both allowed.
    EXPECT_TRUE(IsSafeDatabaseName(QString(63, u'a')));
    EXPECT_FALSE(IsSafeDatabaseName(QString(64, u'a')));
}

TEST(DatabaseAdmin, DisconnectClearsTheFlag)
{
    hvtest::ScriptedMessages messages;
    hvtest::TestDatabase db(db::Backend::SQLite);
    auto c = db.connect();
    SystemRecord rec;
    rec.Connected = true;
    // DisconnectDatabase closes the connection and clears Connected without showing any message.
    EXPECT_TRUE(DisconnectDatabase(rec, *c));
    EXPECT_FALSE(rec.Connected);
    EXPECT_FALSE(c->isOpen());
    EXPECT_TRUE(messages.shown.empty());
}

HV_BOTH_BACKENDS(DatabaseAdminTest);

} // namespace
