/*
 * Checks how the connection settings file is read, how it is found by climbing from a start
 * folder, and how ConnectDatabase turns it into an open connection or a failure. The search moves
 * the process's current folder to wherever it stops, so every test that searches holds a
 * CurrentFolderGuard to put the folder back. Failures are checked through hvtest::ScriptedMessages
 * by the exact texts shown, together with SystemRecord::Connected and whether the Connection
 * opened. The parameterized suite runs the same connection steps on the embedded file database and
 * on a server, seeding a Control table whose scrambled version text must come back as DataVersion.
 */
#include "ConnectionSettings.h"
#include "DbTest.h"
#include "IniFile.h"
#include "TestSupport.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFile>

using namespace hv;

namespace {

// The whole message expected when no usable settings file is found; a file without a Connect
// section gets this same text, a blank line and then the reason.
const QString kNotFound = QStringLiteral(
    "\"HalvernConnect.ini\" file not found. This file must be present in the Halvern SQL folder (or in the folder "
    "that this program is running from). Contact Support for assistance.");

// Writes the body as Latin-1, replacing any earlier file; f closes when it goes out of scope, so
// the file is complete before the caller reads it. A failed open ends only this helper, not the
// calling test.
void writeIni(const QString& folder, const QString& body)
{
    QFile f(QDir(folder).filePath(QLatin1String(kSettingsFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body.toLatin1());
}

// Keeps the process's current folder across a test that moves it.
struct CurrentFolderGuard {
    // Captured when the guard is built, so the guard must be declared before anything that can
    // move the current folder.
    QString saved = QDir::currentPath();
    // Restoring in the destructor also covers a test that an ASSERT ends early.
    ~CurrentFolderGuard() { QDir::setCurrent(saved); }
};

TEST(ConnectSettings, DefaultsFollowTheNetworkFlag)
{
    QTemporaryDir dir;
    // Each case pairs a file body with the user id, password and database name expected from
    // reading it.
    struct Case { const char* body; const char* user; const char* password; const char* db; };
    const QString scrambledSecret = ScrambleText(QStringLiteral("secret"));
    // Network absent, empty, No or N gives the sa defaults; Yes, y or Y gives the network
    // defaults; an explicit key, even an empty Password=, replaces the default.
    const Case cases[] = {
        {"[Connect]\n", "sa", "", "lading"},
        {"[Connect]\nNetwork=No\n", "sa", "", "lading"},
        {"[Connect]\nNetwork=\n", "sa", "", "lading"},
        {"[Connect]\nNetwork=Yes\n", "lading", "tundra", "lading"},
        {"[Connect]\nNetwork=y\nDatabaseName=Ship\n", "lading", "tundra", "Ship"},
        {"[Connect]\nNetwork=Y\nPassword=\n", "lading", "", "lading"},
        {"[Connect]\nNetwork=N\nUserID=clerk\n", "clerk", "", "lading"},
    };
    // Every case rewrites the same file, so no key from an earlier case is left over.
    for (const Case& c : cases) {
        writeIni(dir.path(), QString::fromLatin1(c.body));
        const ConnectSettings s = ReadConnectSettings(dir.filePath(QLatin1String(kSettingsFileName)));
        EXPECT_EQ(s.userId, QString::fromLatin1(c.user)) << c.body;
        EXPECT_EQ(s.password, QString::fromLatin1(c.password)) << c.body;
        EXPECT_EQ(s.databaseName, QString::fromLatin1(c.db)) << c.body;
        // No body sets ServerName, so each case expects the "(local)" default.
        EXPECT_EQ(s.serverName, QStringLiteral("(local)")) << c.body;
    }
    // The file holds the scrambled password; reading it must give back the plain text.
    writeIni(dir.path(), QStringLiteral("[Connect]\nPassword=") + scrambledSecret + u'\n');
    EXPECT_EQ(ReadConnectSettings(dir.filePath(QLatin1String(kSettingsFileName))).password, QStringLiteral("secret"));
}

TEST(ConnectSettings, SearchWalksUpAndStaysWhereTheFileIs)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    // The file goes in a and the search starts two folders below it in a/b/c.
    QDir(dir.path()).mkpath(QStringLiteral("a/b/c"));
    writeIni(dir.path() + QStringLiteral("/a"), QStringLiteral("[Connect]\n"));
    const auto found = FindSettingsFile(dir.path() + QStringLiteral("/a/b/c"));
    ASSERT_TRUE(found);
    // Paths are compared in canonical form so that a temporary folder reached through a symbolic
    // link still matches.
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(dir.path() + QStringLiteral("/a")).canonicalPath());
    EXPECT_EQ(QFileInfo(*found).canonicalFilePath(), QFileInfo(dir.path() + QStringLiteral("/a/HalvernConnect.ini")).canonicalFilePath());
}

TEST(ConnectSettings, SearchEndsAtTheRoot)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    // No settings file above a temporary folder (unless the machine has one in / or /tmp).
    if (QFile::exists(QStringLiteral("/HalvernConnect.ini")) || QFile::exists(QDir::tempPath() + QStringLiteral("/HalvernConnect.ini")))
        GTEST_SKIP() << "this machine has a settings file above the temporary folder";
    // With nothing found the search climbs all the way up and leaves the current folder at the
    // root, which the next line checks.
    EXPECT_FALSE(FindSettingsFile(dir.path()));
    EXPECT_EQ(QDir::currentPath(), QStringLiteral("/"));
}

TEST(ConnectDatabase, NoSettingsFileGivesItsMessage)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    if (QFile::exists(QStringLiteral("/HalvernConnect.ini")) || QFile::exists(QDir::tempPath() + QStringLiteral("/HalvernConnect.ini")))
        GTEST_SKIP() << "this machine has a settings file above the temporary folder";
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path();
    // A stale server name must be cleared when no settings file is found.
    rec.ServerName = QStringLiteral("stale");
    db::Connection c;
    ConnectDatabase(rec, c);
    EXPECT_FALSE(rec.Connected);
    EXPECT_EQ(msgs.texts(), QStringList{kNotFound});
    EXPECT_TRUE(rec.ServerName.isEmpty());
}

TEST(ConnectDatabase, EmptyServerNameGivesTheNotFoundMessage)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    // An empty ServerName counts as no usable settings and gives the same message as a missing
    // file.
    writeIni(dir.path(), QStringLiteral("[Connect]\nServerName=\n"));
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path();
    db::Connection c;
    ConnectDatabase(rec, c);
    EXPECT_FALSE(rec.Connected);
    EXPECT_EQ(msgs.texts(), QStringList{kNotFound});
}

TEST(ConnectDatabase, LongServerNameIsCutToFifty)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    // Sixty characters in, fifty expected in the record even though the connection then fails, so
    // the cut is made before connecting.
    const QString server = QString(60, u's');
    writeIni(dir.path(), QStringLiteral("[Connect]\nServerName=") + server + u'\n');
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path();
    db::Connection c;
    ConnectDatabase(rec, c);   // no such server: the connection fails
    EXPECT_EQ(rec.ServerName.str(), server.left(50));
    EXPECT_FALSE(rec.Connected);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Connection to Halvern failed.")});
}

// A database name the setup programs would refuse is refused here too, before anything opens.
TEST(ConnectDatabase, UnsafeDatabaseNameIsRefused)
{
    // Each name holds something other than letters, digits and underscores: a path step, a blank,
    // a semicolon or a dot.
    const char* names[] = {"../x", "a b", "x;y", "lading.db"};
    for (const char* name : names) {
        // Guard and folder are made per name, so each name starts from a fresh folder and the
        // original current folder.
        CurrentFolderGuard guard;
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        writeIni(dir.path() + QStringLiteral("/sub"), QStringLiteral("[Connect]\nServerName=(local)\nDatabaseName=%1\n").arg(QLatin1String(name)));
        // A database file that the name would reach if it were used as a path.
        QFile(dir.filePath(QStringLiteral("x.db"))).open(QIODevice::WriteOnly);
        hvtest::ScriptedMessages msgs;
        SystemRecord rec;
        // The program folder is sub, so "../x" read as a path from there would reach the x.db made
        // above.
        rec.ProgramFolder = dir.path() + QStringLiteral("/sub");
        db::Connection c;
        ConnectDatabase(rec, c);
        EXPECT_FALSE(rec.Connected) << name;
        // The connection must stay closed, showing the name is refused before any open is tried.
        EXPECT_FALSE(c.isOpen()) << name;
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("The database name \"%1\" may hold only letters, digits and underscores.")
                                                .arg(QLatin1String(name))}) << name;
    }
}

TEST(ConnectDatabase, MissingEmbeddedDatabaseFailsWithoutCreatingIt)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    writeIni(dir.path(), QStringLiteral("[Connect]\nServerName=(local)\nDatabaseName=Ship\n"));
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path();
    db::Connection c;
    ConnectDatabase(rec, c);
    EXPECT_FALSE(rec.Connected);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Connection to Halvern failed.")});
    // A missing embedded database must not be created by the attempt to open it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Ship.db"))));
}

// A file that exists but has no usable Connect section is reported as not found, with the
// reason; nothing falls back to the embedded database and nothing is created.
TEST(ConnectDatabase, SettingsFileWithoutConnectSectionIsReported)
{
    // A wrong section name, an empty file, and a byte-order mark with CRLF line ends around a
    // misspelled section.
    const QByteArray bodies[] = {
        "[Other]\nServerName=db1\n",
        "",
        "\xEF\xBB\xBF[Konnect]\r\nServerName=db1\r\n",
    };
    for (const QByteArray& body : bodies) {
        CurrentFolderGuard guard;
        QTemporaryDir dir;
        {
            QFile f(QDir(dir.path()).filePath(QLatin1String(kSettingsFileName)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The inner block closes the file before ConnectDatabase reads it.
            f.write(body);
        }
        hvtest::ScriptedMessages msgs;
        SystemRecord rec;
        rec.ProgramFolder = dir.path();
        db::Connection c;
        ConnectDatabase(rec, c);
        EXPECT_FALSE(rec.Connected) << body.constData();
        EXPECT_FALSE(c.isOpen()) << body.constData();
        ASSERT_EQ(msgs.texts().size(), 1) << body.constData();
        EXPECT_TRUE(msgs.texts().first().startsWith(kNotFound + QStringLiteral("\n\n"))) << qPrintable(msgs.texts().first());
        EXPECT_TRUE(msgs.texts().first().endsWith(QStringLiteral("has no [Connect] section."))) << qPrintable(msgs.texts().first());
        // The folder still holds only the settings file, so nothing was created.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QLatin1String(kSettingsFileName)}) << body.constData();
    }
}

// Runs each test once for each db::Backend it is given.
class ConnectDatabaseBoth : public ::testing::TestWithParam<db::Backend> {
protected:
    // A settings file in `folder` that names the test database.
    void writeSettingsFor(const hvtest::TestDatabase& tdb, const QString& folder)
    {
        // For the embedded backend the test database is copied beside the settings as Ship.db;
        // otherwise the file names the server as host:port with Network=Yes and an empty password.
        if (tdb.backend() == db::Backend::SQLite) {
            QFile::copy(tdb.params().sqliteFile, QDir(folder).filePath(QStringLiteral("Ship.db")));
            writeIni(folder, QStringLiteral("[Connect]\nServerName=(local)\nDatabaseName=Ship\n"));
        } else {
            const auto& p = tdb.params();
            writeIni(folder, QStringLiteral("[Connect]\nServerName=%1:%2\nNetwork=Yes\nDatabaseName=%3\nUserID=%4\nPassword=\n")
                                 .arg(p.host).arg(p.port).arg(p.database, p.user));
        }
    }
};

TEST_P(ConnectDatabaseBoth, ConnectsAndReadsTheDataVersion)
{
    CurrentFolderGuard guard;
    hvtest::TestDatabase tdb(GetParam());
    {
        auto c = tdb.connect();
        // Row 1 holds the scrambled version text that ConnectDatabase is expected to read back as
        // DataVersion.
        ASSERT_TRUE(c->exec(QStringLiteral("CREATE TABLE Control (Ctrl_Key INTEGER, Ctrl_Junk03 VARCHAR(37))")));
        ASSERT_TRUE(c->exec(QStringLiteral("INSERT INTO Control VALUES (?, ?)"), {1, ScrambleText(QStringLiteral("3.2"))}));
    }
    QTemporaryDir dir;
    // The settings stay in the top folder while the program folder is two levels down, so
    // connecting depends on the upward search, which leaves the current folder at the top.
    QDir(dir.path()).mkpath(QStringLiteral("prog/bin"));
    writeSettingsFor(tdb, dir.path());
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path() + QStringLiteral("/prog/bin");
    db::Connection c;
    ConnectDatabase(rec, c);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_TRUE(rec.Connected);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(rec.DataVersion.str(), QStringLiteral("3.2"));
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

// Settings files saved with a byte-order mark or with CR-only line ends reach the database they
// name (a network workstation must never fall back to a private embedded database).
TEST_P(ConnectDatabaseBoth, SettingsFileWithByteOrderMarkReachesItsDatabase)
{
    hvtest::TestDatabase tdb(GetParam());
    {
        auto c = tdb.connect();
        ASSERT_TRUE(c->exec(QStringLiteral("CREATE TABLE Control (Ctrl_Key INTEGER, Ctrl_Junk03 VARCHAR(37))")));
        ASSERT_TRUE(c->exec(QStringLiteral("INSERT INTO Control VALUES (?, ?)"), {1, ScrambleText(QStringLiteral("3.2"))}));
    }
    const char* encodings[] = {"utf8-bom", "utf16le", "cr-only"};
    for (const char* encoding : encodings) {
        // Guard and folder are made per encoding, so each variant starts clean.
        CurrentFolderGuard guard;
        QTemporaryDir dir;
        writeSettingsFor(tdb, dir.path());
        const QString path = QDir(dir.path()).filePath(QLatin1String(kSettingsFileName));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // writeIni wrote Latin-1, so this reads the body back unchanged before it is re-encoded.
        QString text = QString::fromLatin1(f.readAll());
        f.close();
        QByteArray bytes;
        if (qstrcmp(encoding, "utf8-bom") == 0) {
            // UTF-8 with a byte-order mark and CRLF line ends.
            bytes = "\xEF\xBB\xBF" + text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8();
        } else if (qstrcmp(encoding, "utf16le") == 0) {
            // A UTF-16LE byte-order mark, then each code unit written low byte first.
            bytes = "\xFF\xFE";
            for (const QChar ch : text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"))) {
                bytes.append(static_cast<char>(ch.unicode() & 0xFF));
                bytes.append(static_cast<char>(ch.unicode() >> 8));
            }
        } else {
            // Line ends made CR only, with no LF at all.
            bytes = text.replace(QStringLiteral("\n"), QStringLiteral("\r")).toLatin1();
        }
        // Truncate makes the new bytes replace the old file completely.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        hvtest::ScriptedMessages msgs;
        SystemRecord rec;
        rec.ProgramFolder = dir.path();
        db::Connection c;
        ConnectDatabase(rec, c);
        EXPECT_TRUE(msgs.shown.empty()) << encoding << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_TRUE(rec.Connected) << encoding;
        EXPECT_EQ(rec.DataVersion.str(), QStringLiteral("3.2")) << encoding;
        // No lading.db may appear, since that is the default database name and its presence would
        // mean the file was not read.
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("lading.db")))) << encoding;
    }
}

TEST_P(ConnectDatabaseBoth, MissingControlTableFailsAndKeepsTheConnectionOpen)
{
    CurrentFolderGuard guard;
    hvtest::TestDatabase tdb(GetParam());
    QTemporaryDir dir;
    // No Control table is made here, so the connection opens but the version read fails.
    writeSettingsFor(tdb, dir.path());
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path();
    db::Connection c;
    ConnectDatabase(rec, c);
    EXPECT_FALSE(rec.Connected);
    // A failed Control read leaves the record not connected while the connection itself stays
    // open.
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Control file not found.")});
}

TEST_P(ConnectDatabaseBoth, MissingDatabaseFails)
{
    CurrentFolderGuard guard;
    QTemporaryDir dir;
    // The embedded case names a database file that does not exist; the server case names a
    // database the server lacks.
    if (GetParam() == db::Backend::SQLite) {
        writeIni(dir.path(), QStringLiteral("[Connect]\nDatabaseName=absent\n"));
    } else {
        const auto p = hvtest::postgresServer();
        writeIni(dir.path(), QStringLiteral("[Connect]\nServerName=%1:%2\nDatabaseName=absent_db\nUserID=%3\n").arg(p.host).arg(p.port).arg(p.user));
    }
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.ProgramFolder = dir.path();
    db::Connection c;
    ConnectDatabase(rec, c);
    EXPECT_FALSE(rec.Connected);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Connection to Halvern failed.")});
}

HV_BOTH_BACKENDS(ConnectDatabaseBoth);

} // namespace
