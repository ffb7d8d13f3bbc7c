// Routines of the setup programs that need no database: list look-up, the password in the
// settings file, and the minimum-data files with their generator.
#include "BillNumbering.h"
#include "ConnectionSettings.h"
#include "IniFile.h"
#include "ListBoxContains.h"
#include "PathRows.h"
#include "RecordSet.h"
#include "SetupCore.h"
#include "SetupFixtures.h"
#include "TableDefs.h"
#include "TestSupport.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace hv;
using namespace hv::setup;

namespace {

// The cases show that a match must cover the whole item but ignores letter case. "LADING" finds
// "Lading" because both read "LADING" once upper-cased. "Lad" and "PrintQ" are prefixes only, so
// they miss. An empty text misses in an ordinary list and in an empty list, yet it matches a list
// holding a single null string.
TEST(ListBoxContains, ComparesUpperCased)
{
    const QStringList list{QStringLiteral("Lading"), QStringLiteral("PrintQ7"), QStringLiteral("cons")};
    struct Case { QStringList items; const char* text; bool found; };
    const Case cases[] = {
        {list, "Lading", true}, {list, "LADING", true}, {list, "printq7", true}, {list, "Cons", true},
        {list, "Lad", false},   {list, "PrintQ", false}, {list, "", false},      {{}, "Lading", false},
        {{QString()}, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListBoxContains(c.items, QString::fromLatin1(c.text)), c.found) << c.text;
}

// ---- The password in the settings file -------------------------------------------------------

class PasswordTest : public ::testing::Test {
protected:
    // UpdateSettingsPassword moves the process's current folder while it searches, as the first
    // test checks at its end. The guard is declared first, so it is destroyed after the temporary
    // folder and the other members.
    hvtest::CurrentFolderGuard guard;
    // Collects every message the routines show, with its kind, so tests compare texts() and
    // shown[i].kind instead of seeing dialogs.
    hvtest::ScriptedMessages messages;
    // The fixture's own folder tree, made fresh for each test and removed with the fixture.
    QTemporaryDir top;
    QString program;
    const QString original = QStringLiteral(
        "; Halvern connection\r\n[Connect]\r\nServerName=db.example:5433\r\n; who logs on\r\nUserID=clerk\r\nPassword=%1\r\n"
        "DatabaseName=lading\r\n\r\n[Other]\r\nPassword=keep\r\n").arg(ScrambleText(QStringLiteral("old")));

    // Builds top/a/bin as the program folder and writes the settings file at top, so a search that
    // walks upward must climb two levels, from a/bin to a to top.
    void SetUp() override
    {
        // The settings file lies two folders above the program.
        program = top.filePath(QStringLiteral("a/bin"));
        // mkpath makes both a and a/bin in one call.
        QDir().mkpath(program);
        QFile f(top.filePath(QLatin1String(kSettingsFileName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original.toLatin1());
    }
    // Returns the whole settings file as Latin-1 text, matching how SetUp wrote it. An unreadable
    // file comes back empty, and the comparisons then fail.
    QString settingsText() const
    {
        QFile f(top.filePath(QLatin1String(kSettingsFileName)));
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
};

// The first entry carries surrounding spaces and the retype does not, so this passes only if
// entries are trimmed before they are compared and stored. The caller's success text is shown
// unchanged as an Information message.
TEST_F(PasswordTest, UpdateWritesOnlyThePassword)
{
    const QString ok = QStringLiteral("The HalvernConnect.ini file has been successfully updated. Please try to connect again.");
    EXPECT_EQ(UpdateSettingsPassword(program, PasswordAction::Update, QStringLiteral("  s3cret "), QStringLiteral("s3cret"), ok),
              PasswordResult::Written);
    EXPECT_EQ(messages.texts(), QStringList{ok});
    EXPECT_EQ(messages.shown[0].kind, MsgKind::Information);
    // Reading through ReadConnectSettings returns the plain password. The raw IniFile value below
    // is the scrambled form, which is 6 × 6 + 1 = 37 characters for the six characters of
    // "s3cret".
    const ConnectSettings s = ReadConnectSettings(top.filePath(QLatin1String(kSettingsFileName)));
    EXPECT_EQ(s.password, QStringLiteral("s3cret"));
    IniFile ini;
    ini.setText(settingsText());
    EXPECT_EQ(ini.value(QStringLiteral("Connect"), QStringLiteral("Password"))->size(), 6 * 6 + 1);
    // Every other line as it was.
    QStringList before = original.split(QStringLiteral("\r\n"));
    // The line count must not change: the routine replaces the value in place rather than
    // appending or dropping lines.
    QStringList after = settingsText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(before.size(), after.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!before[i].startsWith(QStringLiteral("Password=")) || i > 7) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    // The search stopped where the file is.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(top.path()).canonicalPath());
}

// Remove ignores both entries, so empty strings are passed.
TEST_F(PasswordTest, RemoveTakesOutTheKeyOnly)
{
    const QString ok = QStringLiteral("The HalvernConnect.ini file has been successfully updated. You may proceed with the initialization.");
    EXPECT_EQ(UpdateSettingsPassword(program, PasswordAction::Remove, {}, {}, ok), PasswordResult::Written);
    EXPECT_EQ(messages.texts(), QStringList{ok});
    QString expected = original;
    // The pattern needs digits after "Password=", so it strips only the scrambled Connect entry
    // with its leading CRLF and leaves "Password=keep" in [Other]. The expected file is the
    // original minus exactly that line.
    expected.remove(QRegularExpression(QStringLiteral("\\r\\nPassword=\\d+")));
    EXPECT_EQ(settingsText(), expected);
}

// The cases follow the order of the checks. A blank first entry is reported even when the retype
// is filled, and all-space entries count as blank. The comparison is case-sensitive, so "abc"
// against "ABC" is a mismatch. A 26-letter entry exceeds the 25-character limit.
TEST_F(PasswordTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    struct Case { const char* first; const char* second; PasswordResult result; const char* message; };
    const Case cases[] = {
        {"", "x", PasswordResult::EmptyPassword, "Please enter the password."},
        {"   ", "x", PasswordResult::EmptyPassword, "Please enter the password."},
        {"x", " ", PasswordResult::EmptyRetype, "Please re-enter the password."},
        {"abc", "abd", PasswordResult::Mismatch, "You entered 2 different passwords. Please try again."},
        {"abc", "ABC", PasswordResult::Mismatch, "You entered 2 different passwords. Please try again."},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", PasswordResult::TooLong,
         "The password may have at most 25 characters."},
    };
    // Messages are cleared for each case, so each rejected entry must show exactly one Error
    // message.
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(UpdateSettingsPassword(program, PasswordAction::Update, QString::fromLatin1(c.first),
                                         QString::fromLatin1(c.second), QStringLiteral("done")),
                  c.result) << c.first;
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(messages.shown[0].kind, MsgKind::Error);
    }
    // After all six rejections the file still matches the original byte for byte: nothing is
    // written before the entries pass.
    EXPECT_EQ(settingsText(), original);
}

// The longest password the connection keeps is stored whole and read back whole.
TEST_F(PasswordTest, TwentyFiveCharactersAreKeptWhole)
{
    // Twenty-five letters, a to y, exactly the limit that TooLong enforces.
    const QString longest = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(UpdateSettingsPassword(program, PasswordAction::Update, longest, longest, QStringLiteral("done")),
              PasswordResult::Written);
    // Assigning into SystemRecord::Password and reading str() back shows the limit-length password
    // survives that field without being shortened.
    SystemRecord rec;
    rec.Password = ReadConnectSettings(top.filePath(QLatin1String(kSettingsFileName))).password;
    EXPECT_EQ(rec.Password.str(), longest);
}

TEST_F(PasswordTest, NoSettingsFileUpToTheRoot)
{
    QFile::remove(top.filePath(QLatin1String(kSettingsFileName)));
    // The search climbs to the root. A settings file found above the temporary folder would make
    // NotFound impossible, so the test is skipped rather than failed.
    if (FindSettingsFile(program))
        GTEST_SKIP() << "this machine has a settings file above the temporary folder";
    EXPECT_EQ(UpdateSettingsPassword(program, PasswordAction::Remove, {}, {}, QStringLiteral("done")), PasswordResult::NotFound);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
        "The HalvernConnect.ini file update was NOT successful. You may wish to contact support for assistance.")});
}

// ---- The minimum data ---------------------------------------------------------------------------

recordset::RecordSet minimum(const QString& table)
{
    // Reads a table's minimum-data file from the program folder. On failure it records the table
    // name and parse error as a test failure and returns an empty RecordSet, so the caller's row
    // checks fail instead of touching a missing value.
    QString error;
    const auto rs = recordset::readRecordSetFile(MinimumDataFile(hvtest::programDir(), table), &error);
    EXPECT_TRUE(rs) << table.toStdString() << ": " << error.toStdString();
    return rs ? *rs : recordset::RecordSet{};
}

// Gives a null QVariant for an unknown column or a row past the end. Such a value converts to an
// empty string, false or 0 in the callers' checks, which then fail visibly.
QVariant valueOf(const recordset::RecordSet& rs, size_t row, const char* column)
{
    const int i = rs.fieldIndex(QString::fromLatin1(column));
    return i < 0 || row >= rs.rows.size() ? QVariant() : rs.rows[row].value(i);
}

TEST(MinimumData, ControlHoldsTheDataVersion)
{
    const auto rs = minimum(QStringLiteral("Control"));
    ASSERT_EQ(rs.rows.size(), 1u);
    // The version is stored scrambled; the UnattendedTest reads the same column from a built
    // database and expects the same "3.2".
    EXPECT_EQ(UnscrambleText(valueOf(rs, 0, "Ctrl_Junk03").toString()), QStringLiteral("3.2"));
}

// The single Defaults row must produce a usable first bill number and report folder for a fresh
// installation.
TEST(MinimumData, DefaultsGiveWorkingNewBills)
{
    const auto rs = minimum(QStringLiteral("Defaults"));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_FALSE(valueOf(rs, 0, "DefSecurity").toBool());
    EXPECT_EQ(valueOf(rs, 0, "DefOrigins").toString(), QStringLiteral("N"));
    EXPECT_EQ(valueOf(rs, 0, "DefCopies").toInt(), 1);
    const Money counter = valueOf(rs, 0, "DefNo").value<Money>();
    QString error;
    // MakeBOLNumber takes the counter's whole part: raw() / Money::Scale drops the fraction the
    // Money type carries. The 17-character check fails, and prints the error text, if the length,
    // prefix and counter cannot form a full number.
    const QString number = MakeBOLNumber(valueOf(rs, 0, "DefNoEANLength").toInt(), valueOf(rs, 0, "DefNoPrefix").toString(),
                                         counter.raw() / Money::Scale, &error);
    EXPECT_EQ(number.size(), 17) << error.toStdString();
    // The stored query folder is resolved against the program folder and must land on its
    // "reports" subfolder.
    EXPECT_EQ(ResolveReportFolder(valueOf(rs, 0, "DefQueryFolder").toString(), hvtest::programDir()),
              QDir(hvtest::programDir()).filePath(QStringLiteral("reports")));
}

TEST(MinimumData, UsersHoldTheSystemUsers)
{
    const auto rs = minimum(QStringLiteral("Users"));
    QStringList ids;
    for (size_t r = 0; r < rs.rows.size(); ++r)
        ids << valueOf(rs, r, "User_ID").toString();
    EXPECT_TRUE(ids.contains(QStringLiteral("$NOUSERID")));
    // The ASSERT guarantees a non-negative index before it is cast to size_t for valueOf.
    const qsizetype sys = ids.indexOf(QStringLiteral("$SYS"));
    ASSERT_GE(sys, 0);
    UserRights rights;
    // User_Junk02 holds the rights as text lines; decoding the $SYS lines must grant every right.
    RightsFromLines(LinesOf(valueOf(rs, static_cast<size_t>(sys), "User_Junk02").toString()), rights);
    EXPECT_EQ(rights, UserRights::all());
    const QStringList prefs = LinesOf(valueOf(rs, static_cast<size_t>(sys), "User_Junk03").toString());
    // A default-constructed SystemRecord gives the reference preferences. The stored $SYS lines
    // must equal what PreferencesToLines writes for it, 14 lines in all.
    SystemRecord fresh;
    QStringList expected;
    PreferencesToLines(expected, fresh);
    EXPECT_EQ(prefs, expected);
    EXPECT_EQ(prefs.size(), 14);
}

// Rows marked Bkup_StartsWith name a table prefix rather than a table. Every other row must be a
// schema table spelled with the schema's exact case, and its key count must match the schema.
TEST(MinimumData, BackupControlListsEveryTableOnce)
{
    const auto rs = minimum(QStringLiteral("BackupControl"));
    QStringList plain;
    QStringList prefixes;
    for (size_t r = 0; r < rs.rows.size(); ++r) {
        const QString file = valueOf(rs, r, "Bkup_File").toString();
        if (valueOf(rs, r, "Bkup_StartsWith").toBool()) {
            prefixes << file;
            continue;
        }
        plain << file;
        const db::TableDef* def = schema::findTable(file);
        ASSERT_TRUE(def) << file.toStdString();
        EXPECT_EQ(def->name, file);
        // The key columns are the table's leading columns.
        EXPECT_EQ(valueOf(rs, r, "Bkup_Keys").toInt(), def->key.size()) << file.toStdString();
        EXPECT_EQ(def->columnNames().mid(0, def->key.size()), def->key) << file.toStdString();
    }
    // Comparing the sorted lists, rather than only checking membership, also catches a table
    // listed twice or a permanent table left out, since either changes the list.
    QStringList all = schema::permanentTableNames();
    QStringList sorted = plain;
    std::sort(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all);
    EXPECT_EQ(prefixes, QStringList{QStringLiteral("PrintQ")});
    // No table is listed twice: no prefix row matches a listed table.
    for (const QString& p : prefixes)
        for (const QString& t : plain)
            EXPECT_FALSE(t.startsWith(p, Qt::CaseInsensitive)) << t.toStdString();
}

TEST(MinimumData, LookUpListsAndTheFieldCatalogue)
{
    // LookCarLTLClass must hold exactly 18 rows. The other look-up tables are checked for required
    // codes or for simply not being empty.
    EXPECT_EQ(minimum(QStringLiteral("LookCarLTLClass")).rows.size(), 18u);
    QStringList types;
    const auto t = minimum(QStringLiteral("LookCarType"));
    for (size_t r = 0; r < t.rows.size(); ++r)
        types << valueOf(t, r, "LUCarType").toString();
    for (const char* needed : {"PLT", "CTN", "SKD", "BOX", "DRM", "BAG", "BDL", "CRT", "PCS"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(needed))) << needed;
    EXPECT_FALSE(minimum(QStringLiteral("LookCarDesc")).rows.empty());
    EXPECT_FALSE(minimum(QStringLiteral("LookCarLTLNMFC")).rows.empty());

    // QueryControl aliases are compared upper-cased, so two aliases differing only in case count
    // as duplicates. Rows whose QyCtl_Spcl is set are not tied to a table column and skip the
    // column check.
    const auto qc = minimum(QStringLiteral("QueryControl"));
    QSet<QString> aliases;
    for (size_t r = 0; r < qc.rows.size(); ++r) {
        const QString alias = valueOf(qc, r, "QyCtl_QName").toString();
        EXPECT_FALSE(aliases.contains(alias.toUpper())) << alias.toStdString();
        aliases.insert(alias.toUpper());
        // An ordinary field names a column of its table.
        if (!valueOf(qc, r, "QyCtl_Spcl").toBool()) {
            const QString table = valueOf(qc, r, "QyCtl_TName").toString();
            EXPECT_TRUE(schema::findColumn(table, valueOf(qc, r, "QyCtl_FName").toString())) << alias.toStdString();
        }
    }
    QStringList needed{QStringLiteral("LadingBOLNo"), QStringLiteral("LadingCarrierNo"), QStringLiteral("LadingConsNo"),
                       QStringLiteral("LadingDate"), QStringLiteral("LadingFreightChargeTerms"), QStringLiteral("LadingFreightCharges"),
                       QStringLiteral("LadingUseConsForBillTo"), QStringLiteral("LadingThirdPartyFreightNo"),
                       QStringLiteral("LadingOriginNo"), QStringLiteral("ConsStateOrProvince"), QStringLiteral("ConsName"),
                       QStringLiteral("OriginName"), QStringLiteral("CarrierName"), QStringLiteral("InventorySuppName"),
                       QStringLiteral("InventoryLocDesc"), QStringLiteral("InventoryLocNoRef"), QStringLiteral("InventorySuppNoRef"),
                       QStringLiteral("InventoryItemNo"), QStringLiteral("InventoryNo"), QStringLiteral("PredefCarrierInfoNo"),
                       QStringLiteral("CarrierAddressFormatted"), QStringLiteral("ConsAddressFormatted"),
                       QStringLiteral("OriginAddressFormatted"), QStringLiteral("LadingIncludeBillToFields")};
    // This adds 3 × 6 = 18 names, for example "Cons" + "PostalCode" = "ConsPostalCode".
    // CarrierName, ConsName, OriginName and ConsStateOrProvince repeat entries above, which is
    // harmless because each name is only checked for presence.
    for (const char* block : {"Carrier", "Cons", "Origin"})
        for (const char* part : {"Name", "Address1", "Address2", "City", "StateOrProvince", "PostalCode"})
            needed << QString::fromLatin1(block) + QString::fromLatin1(part);
    for (const QString& n : needed)
        EXPECT_TRUE(aliases.contains(n.toUpper())) << n.toStdString();
}

// ---- The generator refuses faulty sources --------------------------------------------------------

TEST(MinimumDataGenerator, RefusesFaultySources)
{
    // Each case runs the generator as a separate process on a JSON source named after a table. The
    // run must exit with code 1, explain why on stderr, and leave no output file.
    QTemporaryDir dir;
    struct Case { const char* table; const char* json; const char* reason; };
    // The reasons cover: a misspelled column; a 7-character "PALLETS" where at most 5 are allowed;
    // a column name in the wrong case; a key repeated in another case; a NULL value; a file whose
    // "table" differs from its file name; a non-integer for a whole-number column; an object
    // value; JSON missing its closing brace; and an unknown table.
    const Case cases[] = {
        {"LookCarType", R"({"table":"LookCarType","rows":[{"LUCarTyp":"X"}]})", "no column \"LUCarTyp\""},
        {"LookCarType", R"({"table":"LookCarType","rows":[{"LUCarType":"PALLETS"}]})", "at most 5"},
        {"LookCarType", R"({"table":"LookCarType","rows":[{"lucartype":"PLT"}]})", "spelled \"LUCarType\""},
        {"LookCarType", R"({"table":"LookCarType","rows":[{"LUCarType":"PLT"},{"LUCarType":"plt"}]})", "twice"},
        {"LookCarType", R"({"table":"LookCarType","rows":[{"LUCarType":null}]})", "NULL"},
        {"LookCarType", R"({"table":"LookCarDesc","rows":[]})", "describes the table"},
        {"Defaults", R"({"table":"Defaults","rows":[{"DefCopies":"many"}]})", "whole number"},
        {"Defaults", R"({"table":"Defaults","rows":[{"DefOrigins":{"upper":"n"}}]})", "object value"},
        {"Defaults", R"({"table":"Defaults","rows":[{"DefOrigins":"N"}] )", "not valid JSON"},
        {"Nothing", R"({"table":"Nothing","rows":[]})", "not a table"},
    };
    for (const Case& c : cases) {
        const QString source = dir.filePath(QString::fromLatin1(c.table) + QStringLiteral(".json"));
        const QString output = dir.filePath(QStringLiteral("out.xml"));
        QFile f(source);
        // Several cases share the same source file name, so the file is truncated before each
        // case's JSON is written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.json);
        f.close();
        QProcess gen;
        // HV_MINIMUM_DATA_GEN is the generator's path, fixed at build time. The generator takes
        // the source and then the output path.
        gen.start(QStringLiteral(HV_MINIMUM_DATA_GEN), {source, output});
        ASSERT_TRUE(gen.waitForFinished(30000));
        EXPECT_EQ(gen.exitCode(), 1) << c.json;
        EXPECT_TRUE(QString::fromUtf8(gen.readAllStandardError()).contains(QString::fromLatin1(c.reason))) << c.json;
        // The output path is the same for every case, so this proves that no earlier case left a
        // file behind either.
        EXPECT_FALSE(QFile::exists(output)) << c.json;
    }
}

} // namespace
