// Import runs on both backends: a Carriers file tested then imported (golden messages under a
// fixed clock), the matching of predefined carrier information by its whole description, and
// bill files made into bills.
#include "BillNumbering.h"
#include "DelimitedLine.h"
#include "FailureInjection.h"
#include "ImportFixture.h"
#include "ListEditController.h"
#include "MasterTables.h"

#include <QRegularExpression>

using namespace hv;
using namespace hv::import;
using namespace hvtest;

namespace {

// An empty subclass of ImportDbTest that gives the master-table import tests their own fixture
// name. It is instantiated with HV_BOTH_BACKENDS at the end of the namespace, next to
// ImportBillsTest.
class ImportRunTest : public ImportDbTest {};

// The name of the run's message table (a "#WORK" table of the connection) while the run goes on;
// empty before it is made.
QString runMessageTable(db::Connection& c)
{
    // Temporary tables are listed differently on each backend. SQLite keeps them in
    // sqlite_temp_master. PostgreSQL keeps them in pg_class under the session's own temp schema,
    // and relkind 'r' keeps ordinary tables only.
    const QString tempTables = c.backend() == db::Backend::SQLite
                                   ? QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table'")
                                   : QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = pg_my_temp_schema() "
                                                    "AND relkind = 'r'");
    const auto tables = c.query(tempTables);
    // EXPECT rather than ASSERT because gtest's ASSERT macros return from the function, which only
    // works in a function returning void; this helper returns a QString.
    EXPECT_TRUE(tables.has_value()) << c.lastError().toStdString();
    // The first table whose name starts with "#WORK" wins. The result therefore depends on there
    // being at most one such table at a time.
    if (tables)
        for (const db::Row t : *tables)
            if (t.value(0).toString().startsWith(QStringLiteral("#WORK")))
                return t.value(0).toString();
    // An empty name covers both a failed catalogue query and a run that has not made its message
    // table yet. Callers treat empty as zero stored messages.
    return {};
}

const QByteArray carriersFile = "Name,Address,Skip,Postal,NMFC\r\n"
                                "Acme Freight,1 Main St,zz,12345,1\r\n"
                                "Alpha Lines,\"2 Oak Ave, Unit 5\",,54321,0\r\n"
                                "Alpine Haul,3 Elm St,,11111,Y\r\n"
                                "\r\n"
                                "Beta Cartage,4 Pine,,123456789012,0\r\n"
                                ",5 Fir,,22222,1\r\n";

ImportDefinition carriersDefinition()
{
    ImportDefinition d;
    d.file = 1;
    d.header = true;
    d.fields = QStringList{"CaName", "CaAddr1", "X", "CaPostal", "CaNMFC"};
    return d;
}

QStringList carriersMessages(const QString& path, bool test, const QString& secondNewKey)
{
    // A test run's summary reads "Records that would be added"; a real run's reads "Records
    // added". Splicing this string into the two summary lines gives both forms.
    const QString would = test ? QStringLiteral(" that would be ") : QStringLiteral(" ");
    QStringList m;
    // Only a test run opens with the TEST banner line. The rest of the list is the same for both
    // modes apart from the summary wording.
    if (test)
        m << "0|TEST  TEST  TEST  TEST  TEST  TEST  TEST  TEST";
    m << QStringLiteral("0|Importing File \"%1\" into Carriers.").arg(path) << "0|" << "0|Start: 12/12/2026 10:30:15" << "0|"
      << "1|1: Name,Address,Skip,Postal,NMFC" << "1|*** Header bypassed."
      << "2|2: Acme Freight,1 Main St,zz,12345,1" << "2|*** Record exists. Updating \"C1\"."
      << "2|*** Carrier Name = \"Acme Freight\"" << "2|*** Carrier Address 1 = \"1 Main St\""
      << "2|*** Carrier Postal Code = \"12345\"" << "2|*** Carrier NMFC = \"1\""
      << "3|3: Alpha Lines,\"2 Oak Ave, Unit 5\",,54321,0" << "3|*** New Record. Adding \"A000000001\"."
      << "3|*** Carrier Name = \"Alpha Lines\"" << "3|*** Carrier Address 1 = \"2 Oak Ave, Unit 5\""
      << "3|*** Carrier Postal Code = \"54321\"" << "3|*** Carrier NMFC = \"0\""
      << "4|4: Alpine Haul,3 Elm St,,11111,Y" << QStringLiteral("4|*** New Record. Adding \"%1\".").arg(secondNewKey)
      << "4|*** Carrier Name = \"Alpine Haul\"" << "4|*** Carrier Address 1 = \"3 Elm St\""
      << "4|*** Carrier Postal Code = \"11111\"" << "4|*** Carrier NMFC = \"Y\""
      << "5|5: " << "5|*** Header bypassed."
      << "6|6: Beta Cartage,4 Pine,,123456789012,0"
      << "6|*** Line refused: Carrier Postal Code: \"123456789012\" is longer than 10 characters."
      << "7|7: ,5 Fir,,22222,1" << "7|*** Line refused: Carrier Name is empty."
      << "0|" << "0|End Import: 12/12/2026 10:30:15"
      << "0|" << "0|Records read: 7" << QStringLiteral("0|Records%1added: 2").arg(would)
      << QStringLiteral("0|Records%1updated: 1").arg(would);
    return m;
}

TEST_P(ImportRunTest, CarriersFileTestThenReal)
{
    QString error;
    ASSERT_TRUE(insertRows(conn(), {carrierRow("C1", {{"CaName", "Acme Freight"}, {"CaPostal", "12345"}, {"CaNMFC", false}})}, &error))
        << error.toStdString();
    const QString path = writeFile("carriers.csv", carriersFile);
    const char* snapshotQuery = "SELECT CaNo, CaName, CaAddr1, CaPostal, CaNMFC FROM Carriers ORDER BY CaNo";
    // The snapshot taken before the test run is compared afterwards to prove the test run writes
    // nothing to Carriers.
    const QString before = tableSnapshot(conn(), {snapshotQuery});

    ScriptedMessages shown;
    const RunOutcome test = run(carriersDefinition(), path, true);
    // The test run announces the numbers the real run then gives.
    EXPECT_EQ(messages(test), carriersMessages(path, true, "A000000002"));
    EXPECT_EQ(tableSnapshot(conn(), {snapshotQuery}), before);
    EXPECT_EQ(test.read, 7);
    EXPECT_EQ(test.added, 2);
    EXPECT_EQ(test.updated, 1);
    // A test run asks no confirmation; only the real run below shows the "Are you sure?" dialog.
    EXPECT_TRUE(shown.shown.empty());

    // No answer is scripted, so the confirmation lets the run go ahead, as the table contents
    // after it show.
    const RunOutcome real = run(carriersDefinition(), path, false);
    ASSERT_EQ(shown.texts(), QStringList{"This will update data files. Are you sure?"});
    // Each run makes its own message table; the two runs' tables are distinct.
    EXPECT_NE(real.messageTable, test.messageTable);
    EXPECT_EQ(messages(real), carriersMessages(path, false, "A000000002"));
    // section('\n', 1) drops the snapshot's first line and keeps the rows. Alpine Haul's NMFC "Y"
    // is stored as 0, while Acme's "1" sets C1 from false to 1. The new keys take the letter A
    // followed by a nine-digit counter.
    EXPECT_EQ(tableSnapshot(conn(), {snapshotQuery}).section('\n', 1),
              "A000000001|Alpha Lines|2 Oak Ave, Unit 5|54321|0\n"
              "A000000002|Alpine Haul|3 Elm St|11111|0\n"
              "C1|Acme Freight|1 Main St|12345|1");

    // A second import finds every carrier again by name and postal code.
    const RunOutcome again = run(carriersDefinition(), path, false);
    // Against the table the real run left, every data line finds a carrier. Acme finds C1, and
    // Alpha and Alpine find their new rows. So nothing is added, three are updated, and the count
    // stays 3.
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.updated, 3);
    EXPECT_EQ(one("SELECT COUNT(*) FROM Carriers"), "3");
}

// A master import stores its messages while the file pass goes on, hundreds at a time: never a
// statement a line.
TEST_P(ImportRunTest, MessagesAreStoredInBatchesWhileTheFilePassGoesOn)
{
    // The header plus 1500 refused lines gives 1501 lines read. At two messages a line, that is
    // 3000 refusal messages, enough for several batches.
    QByteArray file = "Name,Address,Skip,Postal,NMFC\n";
    for (int i = 0; i < 1500; ++i)
        file += ",No name,,11111,1\n";   // refused: two messages a line
    const QString path = writeFile("unnamed.csv", file);
    ScriptedMessages shown;
    QList<int> stored;   // the numbers of stored messages seen, each once
    RunProgress progress;
    // The counter callback runs while the file pass goes on. Each call counts the rows in the
    // message table, so the list records how the stored count grows over the pass.
    progress.counter = [&](int) {
        const QString table = runMessageTable(conn());
        // Before the message table exists, the count is taken as 0.
        const int n = table.isEmpty() ? 0 : conn().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
        // Only changes are recorded, so consecutive equal samples collapse into one entry. Each
        // entry is then a distinct stored count.
        if (stored.isEmpty() || stored.back() != n)
            stored << n;
    };
    const RunOutcome real = run(carriersDefinition(), path, false, progress);
    EXPECT_TRUE(real.messageError.isEmpty()) << real.messageError.toStdString();
    EXPECT_EQ(real.read, 1501);
    EXPECT_EQ(messages(real).filter(QStringLiteral("|*** Line refused: Carrier Name is empty.")).size(), 1500);
    // Three distinct counts mean at least two rises, so storing happened during the pass and not
    // only at its end.
    ASSERT_GE(stored.size(), 3) << "the messages were not stored while the pass went on";
    QStringList small;   // steps of fewer than a batch
    // Every rise between samples has to be at least 500 messages. For example, 0 -> 500 passes,
    // while 500 -> 502 would be listed as a small step, showing that messages were written a few
    // at a time.
    for (qsizetype i = 1; i < stored.size(); ++i)
        if (stored[i] - stored[i - 1] < 500)
            small << QStringLiteral("%1 -> %2").arg(stored[i - 1]).arg(stored[i]);
    // On failure, prints how many small steps there were and up to the first five of them.
    EXPECT_TRUE(small.isEmpty()) << small.size() << " steps, the first: " << small.mid(0, 5).join(", ").toStdString();
}

TEST_P(ImportRunTest, NotConfirmedReadsNothing)
{
    const QString path = writeFile("carriers.csv", carriersFile);
    ScriptedMessages shown;
    // The scripted No answers the "Are you sure?" dialog. The run then must not open the file at
    // all.
    shown.answer(MsgAnswer::No);
    const RunOutcome r = run(carriersDefinition(), path, false);
    EXPECT_FALSE(r.confirmed);
    // Without confirmation only the blank line and the zero summary are stored. There are no
    // header or start lines, and no "that would be" wording, because this is a real run.
    EXPECT_EQ(messages(r), (QStringList{"0|", "0|Records read: 0", "0|Records added: 0", "0|Records updated: 0"}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM Carriers"), "0");
}

TEST_P(ImportRunTest, KeyColumnMatchesByKeyAndRefusesAnEmptyKeyAndBadValues)
{
    QString error;
    ASSERT_TRUE(insertRows(conn(), {carrierRow("K1", {{"CaName", "Old Name"}})}, &error)) << error.toStdString();
    const QString path = writeFile("keys.csv", "K1,New Name,12.5\n"
                                               "K2,Second,\n"
                                               ",Nobody,1\n"
                                               "K3,Third,12,50\n"
                                               "K4,Fourth,1e3\n");
    ImportDefinition d;
    d.file = 1;
    d.fields = QStringList{"CaNo", "CaName", "CaCODFee"};
    ScriptedMessages shown;
    const RunOutcome r = run(d, path, false);
    const QStringList m = messages(r);
    EXPECT_TRUE(m.contains("1|*** Record exists. Updating \"K1\".")) << m.join('\n').toStdString();
    EXPECT_TRUE(m.contains("2|*** New Record. Adding \"K2\"."));
    EXPECT_TRUE(m.contains("3|*** Line refused: Carrier Number is empty."));
    EXPECT_TRUE(m.contains("4|*** New Record. Adding \"K3\"."));   // the extra value is ignored
    EXPECT_TRUE(m.contains("5|*** Line refused: Carrier COD Fee: \"1e3\" is not a number."));
    // Added 2 are K2 and K3; updated 1 is K1; K4 and the empty key write nothing.
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(one("SELECT CaName FROM Carriers WHERE CaNo = 'K1'"), "New Name");
    EXPECT_EQ(one("SELECT CaCODFee FROM Carriers WHERE CaNo = 'K2'"), "NULL");
    EXPECT_EQ(one("SELECT COUNT(*) FROM Carriers WHERE CaNo = 'K4'"), "0");
}

TEST_P(ImportRunTest, LongDescriptionIsFoundAgainByItsWholeWidth)
{
    // The size is asserted so the test fails loudly if the text changes. The description holds a
    // comma, so it is written quoted.
    const QString desc = QStringLiteral("Stainless steel fasteners, box of 1");
    ASSERT_EQ(desc.size(), 35);
    const QString path = writeFile("items.csv", ("\"" + desc + "\",4\n").toUtf8());
    ImportDefinition d;
    // File 4 is the CarInfoPD table, going by the queries below. The description is the only
    // identifying field given.
    d.file = 4;
    d.fields = QStringList{"CFPDDesc", "CFPDHandQty"};
    ScriptedMessages shown;
    const RunOutcome first = run(d, path, false);
    EXPECT_EQ(first.added, 1);
    // The new key takes the description's first letter S and the counter 1. CFPDHazmat, absent
    // from the file, is stored as 0.
    EXPECT_EQ(one("SELECT CFPDNo FROM CarInfoPD"), "S000000001");
    EXPECT_EQ(one("SELECT CFPDHazmat FROM CarInfoPD").toInt(), 0);
    // Running the same file again has to match the stored 35-character description and update it,
    // leaving one row.
    const RunOutcome second = run(d, path, false);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.updated, 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM CarInfoPD"), "1");
}

// What a test run reports is what the real run then does, line by line: a name new in the file
// is added once and found again by the later lines that name it.
TEST_P(ImportRunTest, TestRunAnnouncesWhatTheRealRunDoes)
{
    QString error;
    // Seeding Z000000002 makes the new Z keys skip it: Z000000001, then Z000000003, then
    // Z000000004.
    ASSERT_TRUE(insertRows(conn(), {carrierRow("Z000000002", {{"CaName", "Zulu Haul"}, {"CaPostal", "77777"}})}, &error))
        << error.toStdString();
    const QString path = writeFile("again.csv", "Zeta Freight,11111\n"
                                                "Zed Lines,22222\n"
                                                "ZETA FREIGHT,11111\n"
                                                "Zeta Freight,99999\n"
                                                "Zulu Haul,77777\n");
    ImportDefinition d;
    d.file = 1;
    d.fields = QStringList{"CaName", "CaPostal"};
    ScriptedMessages shown;
    const RunOutcome test = run(d, path, true);
    const RunOutcome real = run(d, path, false);
    QStringList testMessages = messages(test), realMessages = messages(real);
    // Removing the banner and the "that would be" wording reduces the test run's messages to
    // exactly what the real run stores.
    testMessages.removeFirst();   // "TEST  TEST ..."
    testMessages.replaceInStrings(" that would be ", " ");
    EXPECT_EQ(testMessages, realMessages);
    for (const char* m : {"1|*** New Record. Adding \"Z000000001\".", "2|*** New Record. Adding \"Z000000003\".",
                          "3|*** Record exists. Updating \"Z000000001\".", "4|*** New Record. Adding \"Z000000004\".",
                          "5|*** Record exists. Updating \"Z000000002\"."})
        EXPECT_TRUE(realMessages.contains(QString::fromLatin1(m))) << m << "\n" << realMessages.join('\n').toStdString();
    EXPECT_EQ(test.added, 3);
    EXPECT_EQ(test.updated, 2);
    EXPECT_EQ(real.added, test.added);
    EXPECT_EQ(real.updated, test.updated);
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CaNo, CaName, CaPostal FROM Carriers ORDER BY CaNo"}).section('\n', 1),
              "Z000000001|ZETA FREIGHT|11111\nZ000000002|Zulu Haul|77777\nZ000000003|Zed Lines|22222\n"
              "Z000000004|Zeta Freight|99999");
}

// Control characters: every byte that a line can hold (line ends cut lines) refuses its line
// before anything of it is written, with the line and the column; the lines around it are
// imported, and the echo of the line shows where the character stands.
TEST_P(ImportRunTest, AControlCharacterRefusesItsLineOnly)
{
    // 0x00 through 0x1F without LF and CR, plus DEL 0x7F: 31 bytes, each tried in its own run.
    std::vector<int> bytes;
    for (int b = 0; b < 0x20; ++b)
        if (b != '\n' && b != '\r')
            bytes.push_back(b);
    bytes.push_back(0x7F);
    ImportDefinition d;
    d.file = 1;
    // The postal code comes first, so the name holding the control character is column 2.
    d.fields = QStringList{"CaPostal", "CaName"};
    ScriptedMessages shown;
    for (const int b : bytes) {
        // Two uppercase hex digits, as the refusal message writes them: 9 gives "09" and 0x7F
        // gives "7F".
        const QString hex = QString::number(b, 16).toUpper().rightJustified(2, u'0');
        SCOPED_TRACE(hex.toStdString());
        // Carriers is emptied before each byte, so the snapshot below shows only this run's rows.
        ASSERT_TRUE(conn().exec("DELETE FROM Carriers"));
        const QString path = writeFile("control.csv", QByteArray("1,Good One\r\n2,Bad") + char(b) + "Name\r\n3,After\r\n");
        const RunOutcome r = run(d, path, false);
        EXPECT_TRUE(r.messageError.isEmpty()) << r.messageError.toStdString();
        const QStringList m = messages(r);
        // The echo shows the character by its picture; a tab stays a tab.
        const QChar picture(b == 0x7F ? 0x2421 : b == '\t' ? b : 0x2400 + b);
        EXPECT_TRUE(m.contains(QStringLiteral("2|2: 2,Bad") + picture + QStringLiteral("Name"))) << m.join('\n').toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("2|*** Line refused: Line 2, column 2 holds the control character 0x%1.").arg(hex)))
            << m.join('\n').toStdString();
        EXPECT_EQ(r.read, 3);
        EXPECT_EQ(r.added, 2);
        EXPECT_EQ(tableSnapshot(conn(), {"SELECT CaName, CaPostal FROM Carriers ORDER BY CaName"}).section('\n', 1),
                  "After|3\nGood One|1");
    }
}

// C1 controls refuse their line as the other control characters do, written as UTF-8 or as the
// five Windows-1252 bytes that have no character (a line that is not UTF-8 is read as
// Windows-1252, where those bytes stay C1 controls); the Windows-1252 characters of that range of
// bytes are text. The echo of a refused line shows each C1 control by a picture in its place, as
// it shows the C0 ones, never the raw character.
TEST_P(ImportRunTest, C1ControlsRefuseTheirLineWhileWindows1252CharactersPass)
{
    struct Case {
        QByteArray name;
        const char* refused;   // the character's code, or nothing: the line is imported
        QString shown;         // the name as the echo of the line shows it
    };
    // In the fifth and eleventh cases the line holds several controls, and the refusal names only
    // the first. The eleventh case is not UTF-8, so its other high bytes read as Windows-1252 text
    // in the echo, while its controls show as U+2426, as in the other cases.
    const Case cases[] = {
        {"Bad\xc2\x80Name", "80", QStringLiteral("Bad\u2426Name")},
        {"Bad\xc2\x85Name", "85", QStringLiteral("Bad\u2426Name")},
        {"Bad\xc2\x9b[1mName", "9B", QStringLiteral("Bad\u2426[1mName")},
        {"Bad\xc2\x9fName", "9F", QStringLiteral("Bad\u2426Name")},
        {"Bad\xc2\x81\xc2\x9b[1m\xc2\x85Na\x01me", "81", QStringLiteral("Bad\u2426\u2426[1m\u2426Na\u2401me")},
        {"Bad\x81Name", "81", QStringLiteral("Bad\u2426Name")},
        {"Bad\x8dName", "8D", QStringLiteral("Bad\u2426Name")},
        {"Bad\x8fName", "8F", QStringLiteral("Bad\u2426Name")},
        {"Bad\x90Name", "90", QStringLiteral("Bad\u2426Name")},
        {"Bad\x9dName", "9D", QStringLiteral("Bad\u2426Name")},
        {"Bad\x81\x80\x9d\xe9Name", "81", QStringLiteral("Bad\u2426\u20ac\u2426\u00e9Name")},
        {"Euro \x80 Name", nullptr, QStringLiteral("Euro \u20ac Name")},
        {"\x93Quoted\x94 \x8a\x9f", nullptr, QStringLiteral("\u201cQuoted\u201d \u0160\u0178")},
    };
    ImportDefinition d;
    d.file = 1;
    d.fields = QStringList{"CaPostal", "CaName"};
    ScriptedMessages shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toHex(' ').toStdString());
        ASSERT_TRUE(conn().exec("DELETE FROM Carriers"));
        const RunOutcome r = run(d, writeFile("c1.csv", "1,Good One\r\n2," + c.name + "\r\n3,After\r\n"), false);
        const QStringList m = messages(r);
        EXPECT_TRUE(m.contains(QStringLiteral("2|2: 2,") + c.shown)) << m.join('\n').toStdString();
        // FirstControlCharacter with u'\t' has to return -1 for every stored message, so no raw
        // control character ever reaches the message table.
        for (const QString& text : m)
            EXPECT_EQ(FirstControlCharacter(text, u'\t'), -1) << text.toStdString();
        const QString carriers = tableSnapshot(conn(), {"SELECT CaName, CaPostal FROM Carriers ORDER BY CaPostal"}).section('\n', 1);
        if (c.refused) {
            EXPECT_TRUE(m.contains(QStringLiteral("2|*** Line refused: Line 2, column 2 holds the control character 0x%1.").arg(c.refused)))
                << m.join('\n').toStdString();
            EXPECT_EQ(r.added, 2);
            EXPECT_EQ(carriers, "Good One|1\nAfter|3");
        } else {
            EXPECT_TRUE(m.filter(QStringLiteral("refused")).isEmpty()) << m.join('\n').toStdString();
            EXPECT_EQ(r.added, 3);
            EXPECT_EQ(carriers, "Good One|1\n" + c.shown + "|2\nAfter|3");
        }
    }
}

// A U+FEFF inside a line (here the first character of a key, right after the delimiter) is no
// byte-order mark: the carrier's key is stored with it, read back with it, and the carrier is
// opened, changed and deleted through the list-and-edit controller by the key the program read.
TEST_P(ImportRunTest, AKeyBeginningWithU_FEFFIsReadBackAsStoredAndServesEditsAndDeletes)
{
    ImportDefinition d;
    d.file = 1;
    // CaNo is the second column, so the key follows the delimiter and does not start the line.
    d.fields = QStringList{"CaName", "CaNo"};
    ScriptedMessages shown;
    // EF BB BF is the UTF-8 form of U+FEFF. Here it starts the key field, not the file.
    const RunOutcome r = run(d, writeFile("bom.csv", "Bom Lines,\xef\xbb\xbfK1\r\n"), false);
    const QString key = QChar(0xFEFF) + QStringLiteral("K1");
    EXPECT_EQ(r.added, 1);
    EXPECT_TRUE(messages(r).contains("1|*** New Record. Adding \"" + key + "\".")) << messages(r).join('\n').toStdString();
    // Binding the key as a parameter compares the exact stored text, U+FEFF included.
    EXPECT_EQ(one("SELECT CaName FROM Carriers WHERE CaNo = ?", {key}), "Bom Lines");
    EXPECT_EQ(one("SELECT CaNo FROM Carriers"), key);

    SystemRecord rec;
    rec.Rights = UserRights::all();
    // The controller works on Carriers through conn() and second(), with a system record granting
    // all rights. It has to find the row by the key it read back.
    modules::ListEditController c(maint::CarriersDescription(), conn(), second(), rec);
    c.open(QString());
    ASSERT_EQ(c.rows().size(), 1);
    EXPECT_EQ(c.currentKey(), key);
    ASSERT_TRUE(c.hasRow());
    EXPECT_EQ(c.value("CaName").toString(), "Bom Lines");
    // Saving has to return Saved. On failure, the dialogs shown explain why.
    ASSERT_TRUE(c.setValue("CaName", "Bom Lines Renamed"));
    ASSERT_EQ(c.save(), modules::ListEditController::SaveResult::Saved) << shown.texts().join('\n').toStdString();
    EXPECT_EQ(one("SELECT CaName FROM Carriers WHERE CaNo = ?", {key}), "Bom Lines Renamed");
    EXPECT_EQ(c.currentKey(), key);
    // Removing asks a confirmation, and Yes is scripted for it. The count afterwards proves the
    // delete matched the U+FEFF key.
    shown.answer(MsgAnswer::Yes);
    EXPECT_TRUE(c.remove()) << shown.texts().join('\n').toStdString();
    EXPECT_EQ(one("SELECT COUNT(*) FROM Carriers"), "0");
}

TEST_P(ImportRunTest, TheByte0x1AAtTheVeryEndIsTheEndOfTheFile)
{
    ImportDefinition d;
    d.file = 1;
    d.fields = QStringList{"CaName"};
    ScriptedMessages shown;
    // 0x1A follows the last CRLF. It is neither counted as a line nor refused as a control
    // character: 1 read and 1 added.
    const RunOutcome r = run(d, writeFile("eof.csv", "Alpha Lines\r\n\x1a"), false);
    EXPECT_EQ(r.read, 1);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CaNo, CaName FROM Carriers ORDER BY CaNo"}).section('\n', 1),
              "A000000001|Alpha Lines");
}

TEST_P(ImportRunTest, EachLineIsReadInItsOwnEncoding)
{
    ImportDefinition d;
    d.file = 1;
    d.fields = QStringList{"CaNo", "CaName"};
    ScriptedMessages shown;
    run(d, writeFile("mixed.csv", "U1,Caf\xc3\xa9 M\xc3\xbcller\r\nW1,Zo\xeb \x80 5\r\nU2,\xe2\x80\x93 S\xc3\xb8ren\r\n"), false);
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CaNo, CaName FROM Carriers ORDER BY CaNo"}).section('\n', 1),
              QStringLiteral("U1|Caf\u00e9 M\u00fcller\nU2|\u2013 S\u00f8ren\nW1|Zo\u00eb \u20ac 5"));
}

// The message table failing in the middle of a run (here: it is dropped) does not hide the rows
// written: the run ends after the line in progress, and its outcome holds the messages not stored,
// the summary included, matching what the table of carriers holds.
TEST_P(ImportRunTest, MessagesThatCannotBeStoredDoNotHideTheRowsWritten)
{
    // 400 lines with no header, "Carrier 1" to "Carrier 400". Each line adds one carrier.
    QByteArray file;
    for (int i = 1; i <= 400; ++i)
        file += "Carrier " + QByteArray::number(i) + "\n";
    ImportDefinition d;
    d.file = 1;
    d.fields = QStringList{"CaName"};
    // The same backend-specific temp-table query as runMessageTable, used here to find the table
    // to drop.
    const QString tempTables = backend() == db::Backend::SQLite
                                   ? QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table'")
                                   : QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = pg_my_temp_schema() "
                                                    "AND relkind = 'r'");
    RunProgress progress;
    progress.counter = [&](int line) {
        if (line != 200)
            return;
        const auto rows = conn().query(tempTables);
        ASSERT_TRUE(rows.has_value()) << conn().lastError().toStdString();
        for (const db::Row r : *rows) {
            const QString name = r.value(0).toString();
            if (name.startsWith(QStringLiteral("#WORK")))
                ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE \"%1\"").arg(name))) << conn().lastError().toStdString();
        }
    };
    ScriptedMessages shown;
    const RunOutcome r = run(d, writeFile("many.csv", file), false, progress);
    EXPECT_FALSE(r.messageError.isEmpty());
    // held must be at least 200 and below 400: the run stops soon after the drop instead of going
    // on to the end of the file.
    const int held = one("SELECT COUNT(*) FROM Carriers").toInt();
    EXPECT_GE(held, 200);
    EXPECT_LT(held, 400) << "the run ends once its messages cannot be stored";
    // Every line read was added, so the counts in the outcome equal the rows actually in Carriers.
    EXPECT_EQ(r.added, held);
    EXPECT_EQ(r.read, held);
    // At least the four summary lines are among the messages the run could not store.
    ASSERT_GE(r.unstored.size(), 4u);
    QStringList tail;
    for (const ImportMessage& m : r.unstored)
        tail << QStringLiteral("%1|%2").arg(m.recNo).arg(m.text);
    EXPECT_EQ(tail.mid(tail.size() - 4),
              (QStringList{"0|", QStringLiteral("0|Records read: %1").arg(held), QStringLiteral("0|Records added: %1").arg(held),
                           "0|Records updated: 0"}));
    EXPECT_TRUE(tail.contains("0|ABORTING......"));
    // %1 fills both places with held. For example, if held is 201, the last line's message is
    // "201|*** Carrier Name = \"Carrier 201\"", matching line N's name "Carrier N".
    EXPECT_TRUE(tail.contains(QStringLiteral("%1|*** Carrier Name = \"Carrier %1\"").arg(held)));
}

TEST_P(ImportRunTest, ChecksComeFirstInTheirOrder)
{
    // The catalogue is what CheckImport tests a definition against. CheckImport only checks; it
    // runs nothing.
    const auto cat = catalogue();
    const QString path = writeFile("x.csv", "a\n");
    struct Case {
        ImportDefinition def;
        QString file;
        QString message;
    };
    ImportDefinition empty;
    empty.file = 1;
    ImportDefinition noName;
    noName.file = 1;
    // This definition has fields but neither the name nor the key column, so it is not complete.
    noName.fields = QStringList{"CaAddr1", "X"};
    ImportDefinition complete = carriersDefinition();
    // The cases are ordered by which check fires first. With no fields, the field check wins over
    // the missing file; an incomplete definition is reported before the file is looked at.
    std::vector<Case> cases = {
        {empty, path, "There are no fields defined to import."},
        {noName, path, "The import definition is not complete."},
        {complete, dir_.filePath("missing.csv"), "File does not exist."},
        {complete, QString(), "File does not exist."},
    };
    // A name that stands for a FIFO, a device or a folder is there, but no file to read.
    for (const hvtest::FileKind kind : hvtest::kNotPlainFiles) {
        // Each kind gets its own path, numbered by the kind's value, so no two cases share a name.
        const QString odd = dir_.filePath(QStringLiteral("odd-%1.csv").arg(int(kind)));
        EXPECT_TRUE(hvtest::makeFileOfKind(odd, kind)) << hvtest::kindName(kind);
        // Such a path exists, so it is not reported as missing. Instead it gets the "not a file"
        // message, which names the path.
        cases.push_back({complete, odd, QStringLiteral("Cannot open file \"%1\": it is not a file.").arg(odd)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto r = CheckImport(c.def, cat, c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
    // The same complete definition passes with the plain file, so each failure above comes from
    // the case's own definition or file.
    EXPECT_TRUE(CheckImport(complete, cat, path).ok);
}

// ---- bills ---------------------------------------------------------------------------------------

ImportDefinition billDefinition()
{
    // File 0 makes bills. BOLLaNo is the group column. In billsFile, A, A, A, B, A yields three
    // bills, so a group is a run of consecutive lines with the same value.
    ImportDefinition d;
    d.file = 0;
    d.fields = QStringList{"BOLLaNo",      "BOLOrNo",   "BOLShName",    "BOLShPostal",   "BOLCoNo",
                           "BOLToName",    "BOLToPostal", "BOLCaNo",    "BOLCaName",     "BOLCIOrderNo",
                           "BOLCIPkgs",    "BOLCFHandQty", "BOLCFHandType", "BOLCFDesc",    "BOLCFWeight"};
    return d;
}

const QByteArray billsFile = "A,O1,,,,Zenith Stores,30301,CA1,,PO-1,5,2,PLT,Widgets,500\n"
                             "A,,,,,,,,,PO-1b,,,,,\n"
                             "A,,,,,,,,,,,,,,\n"
                             "B,,,,,New Town Shop,99999,ZZZ,,PO-2,1,1,box,Gadgets,20\n"
                             "A,O9,,,,Zenith Stores,30301,,Road Runner,,,3,PLT,Widgets,300\n";

QString billNo(qint64 counter)
{
    // Bill numbers come from the Defaults counter, starting at 100 in these tests. billNo(n) is
    // the number the nth counter value gives.
    return MakeBOLNumber(7, QStringLiteral("0614141"), counter);
}

class ImportBillsTest : public ImportDbTest {
protected:
    // Seeds the parties that billsFile's lines find: O1 by number, C9 by name and postal code, and
    // CA1 by number or by the name Road Runner.
    void SetUp() override
    {
        ImportDbTest::SetUp();
        QString error;
        ASSERT_TRUE(insertRows(conn(),
                               {originRow("O1", {{"OrName", "Plant One"}}),
                                consigneeRow("C9", {{"CoName", "Zenith Stores"}, {"CoPostal", "30301"}, {"CoCity", "Atlanta"}}),
                                carrierRow("CA1", {{"CaName", "Road Runner"}, {"CaSCAC", "RRUN"}})},
                               &error))
            << error.toStdString();
    }
    // Every table a bill run can change, including the lookup lists and the Defaults counter. A
    // run that writes nothing leaves snapshot() unchanged.
    static constexpr const char* billsSnapshot[] = {
        "SELECT LaNo, LaOrNo, LaCoNo, LaCaNo, LaCopies FROM Lading ORDER BY LaNo",
        "SELECT CILaNo, CISubNo, CIOrderNo, CIPkgs FROM CustOrderInfo ORDER BY CILaNo, CISubNo",
        "SELECT CFLaNo, CFSubNo, CFHandQty, CFHandType, CFDesc, CFWeight FROM CarInfo ORDER BY CFLaNo, CFSubNo",
        "SELECT CoNo, CoName, CoPostal, CoCity FROM Cons ORDER BY CoNo",
        "SELECT CaNo, CaName, CaSCAC FROM Carriers ORDER BY CaNo",
        "SELECT LUCarType FROM LookCarType ORDER BY LUCarType",
        "SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc",
        "SELECT DefNo FROM Defaults",
    };
    QString snapshot()
    {
        return tableSnapshot(conn(), {billsSnapshot[0], billsSnapshot[1], billsSnapshot[2], billsSnapshot[3],
                                      billsSnapshot[4], billsSnapshot[5], billsSnapshot[6], billsSnapshot[7]});
    }
};

TEST_P(ImportBillsTest, GroupsMakeBillsWithTheirPartiesAndLines)
{
    const QString path = writeFile("bills.csv", billsFile);
    ScriptedMessages shown;

    const QString before = snapshot();
    // The test run has to leave every bill table, lookup list and the counter as they were.
    const RunOutcome test = run(billDefinition(), path, true);
    EXPECT_EQ(snapshot(), before) << "a test run changes nothing";
    const QStringList testMessages = messages(test);
    // Even without writing, the test run announces bill numbers 100 to 102 and the new consignee's
    // number N000000001. Its summary reports 0 records that would be added.
    for (const QString& m : {QStringLiteral("0|Processing Bill ") + billNo(100), QStringLiteral("0|Processing Bill ") + billNo(101),
                             QStringLiteral("0|Processing Bill ") + billNo(102), QStringLiteral("0|*** Cons with number \"N000000001\" used."),
                             QStringLiteral("0|Records that would be added: 0")})
        EXPECT_TRUE(testMessages.contains(m)) << m.toStdString();
    EXPECT_TRUE(shown.shown.empty());

    const RunOutcome real = run(billDefinition(), path, false);
    const QStringList m = messages(real);
    // The bill messages follow "End Import", so bills are made after the whole file has been read.
    const int start = static_cast<int>(m.indexOf("0|End Import: 12/12/2026 10:30:15"));
    ASSERT_GT(start, 0);
    const QStringList expected{
        "0|End Import: 12/12/2026 10:30:15",
        "0|", "0|Processing Bill " + billNo(100),
        "0|*** Origin with number \"O1\" used.", "0|*** Cons with number \"C9\" used.", "0|*** Carrier with number \"CA1\" used.",
        "0|*** Customer Order Information #1", "0|*** Carrier Information #1", "0|*** Type Added: PLT",
        "0|*** Description Added: Widgets", "0|*** Customer Order Information #2",
        "0|", "0|Processing Bill " + billNo(101),
        "0|*** Cons with number \"N000000001\" used.", "0|*** Customer Order Information #1", "0|*** Carrier Information #1",
        "0|*** Type Added: box", "0|*** Description Added: Gadgets",
        "0|", "0|Processing Bill " + billNo(102),
        "0|*** Cons with number \"C9\" used.", "0|*** Carrier with number \"CA1\" used.", "0|*** Carrier Information #1",
        "0|", "0|Records read: 5", "0|Records added: 14", "0|Records updated: 4"};
    EXPECT_EQ(m.mid(start), expected) << m.mid(start).join('\n').toStdString();

    const QString a1 = billNo(100), b = billNo(101), a2 = billNo(102);
    // Bill 101 has no origin and no carrier (ZZZ is not found). Every bill gets 2 copies.
    EXPECT_EQ(tableSnapshot(conn(), {billsSnapshot[0]}).section('\n', 1),
              QStringLiteral("%1|O1|C9|CA1|2\n%2|NULL|N000000001|NULL|2\n%3|NULL|C9|CA1|2").arg(a1, b, a2));
    // PO-1b has no package count, so it is NULL; sub-numbers restart at 1 for each bill.
    EXPECT_EQ(tableSnapshot(conn(), {billsSnapshot[1]}).section('\n', 1),
              QStringLiteral("%1|1|PO-1|5\n%1|2|PO-1b|NULL\n%2|1|PO-2|1").arg(a1, b));
    EXPECT_EQ(tableSnapshot(conn(), {billsSnapshot[2]}).section('\n', 1),
              QStringLiteral("%1|1|2|PLT|Widgets|500\n%2|1|1|box|Gadgets|20\n%3|1|3|PLT|Widgets|300").arg(a1, b, a2));
    EXPECT_EQ(one("SELECT CoPostal FROM Cons WHERE CoNo = 'N000000001'"), "99999");
    EXPECT_EQ(one("SELECT CoCity FROM Cons WHERE CoNo = 'C9'"), "NULL") << "the consignee's address comes from the row";
    EXPECT_EQ(one("SELECT CaSCAC FROM Carriers WHERE CaNo = 'CA1'"), "NULL") << "the carrier named in the row is updated";
    // Without the remit-to field, the flag is stored as "N".
    EXPECT_EQ(one("SELECT LaUseCoRefAsRemitTo FROM Lading WHERE LaNo = ?", {a1}), "N");
    // The bill date comes from the fixed clock.
    EXPECT_EQ(one("SELECT LaDate FROM Lading WHERE LaNo = ?", {a1}).left(10), "2026-12-12");
    // Three bills took 100, 101 and 102, so the counter holds the next number, 103.
    EXPECT_EQ(one("SELECT DefNo FROM Defaults").toDouble(), 103);
    // Only the one confirmation of the real run was shown; the test run showed none.
    EXPECT_TRUE(shown.shown.size() == 1);   // the confirmation only
}

// A bill is written once: its row is inserted with its values when its parties are settled and
// never updated afterwards.
TEST_P(ImportBillsTest, EachBillIsWrittenByOneInsert)
{
    // Arranges for any UPDATE of Lading to fail. Any bill whose row were updated after its insert
    // would then be reported "not imported".
    injectFailure(conn(), QStringLiteral("no_bill_update"), QStringLiteral("UPDATE"), QStringLiteral("Lading"));
    const QString path = writeFile("bills.csv", billsFile);
    ScriptedMessages shown;
    const QStringList m = messages(run(billDefinition(), path, false));
    EXPECT_FALSE(m.join('\n').contains(QStringLiteral("not imported"))) << m.join('\n').toStdString();
    EXPECT_EQ(tableSnapshot(conn(), {billsSnapshot[0]}).section('\n', 1),
              QStringLiteral("%1|O1|C9|CA1|2\n%2|NULL|N000000001|NULL|2\n%3|NULL|C9|CA1|2").arg(billNo(100), billNo(101), billNo(102)));
    EXPECT_EQ(one("SELECT LaDate FROM Lading WHERE LaNo = ?", {billNo(100)}).left(10), "2026-12-12");
}

TEST_P(ImportBillsTest, DefaultOriginFirstOrHome)
{
    struct Case {
        const char* rule;
        bool home;
        const char* expected;
    };
    // H gives the Home origin only if it exists. F gives O1, the only other origin present. An
    // empty rule and an unknown rule give no origin even when Home exists.
    const Case cases[] = {{"H", false, "NULL"}, {"H", true, "Home"}, {"F", false, "O1"}, {"", true, "NULL"}, {"X", true, "NULL"}};
    // One group G with every field empty, so the bill's origin comes only from the default rule.
    const QString path = writeFile("one.csv", "G,,,,,,,,,,,,,,\n");
    ScriptedMessages shown;
    // Each run makes one bill, and the counter carries over between runs, so the five cases take
    // numbers 100 to 104 in order.
    qint64 counter = 100;
    for (const Case& c : cases) {
        ASSERT_TRUE(conn().exec("UPDATE Defaults SET DefOrigins = ?", {QString::fromLatin1(c.rule)}));
        // Home is removed before every case and re-added only where c.home is set, so no case sees
        // the previous one's origin.
        ASSERT_TRUE(conn().exec("DELETE FROM Origins WHERE OrNo = 'Home'"));
        if (c.home)
            ASSERT_TRUE(insertRows(conn(), {originRow("Home")}));
        run(billDefinition(), path, false);
        EXPECT_EQ(one("SELECT LaOrNo FROM Lading WHERE LaNo = ?", {billNo(counter++)}), QString::fromLatin1(c.expected))
            << c.rule << " home " << c.home;
    }
}

TEST_P(ImportBillsTest, AnExistingNumberEndsThePass)
{
    // The bill numbered 101 already exists, so the second group hits it after bill 100 is made.
    ASSERT_TRUE(conn().exec("INSERT INTO Lading (LaNo) VALUES (?)", {billNo(101)}));
    const QString path = writeFile("bills.csv", billsFile);
    ScriptedMessages shown;
    const RunOutcome r = run(billDefinition(), path, false);
    const QString message = QStringLiteral("Bill \"%1\" already exists. Please fix Current Value field on Defaults page.").arg(billNo(101));
    // The clash is reported as a dialog, and the pass ends: bill 102 is never processed.
    EXPECT_EQ(shown.last(), message);
    const QStringList m = messages(r);
    EXPECT_TRUE(m.contains("0|Processing Bill " + billNo(101)));
    EXPECT_FALSE(m.contains("0|Processing Bill " + billNo(102)));
    EXPECT_EQ(m.last(), "0|Records updated: 1");
    // Lading holds bill 100 and the pre-inserted 101. The counter stays at 101, not advanced past
    // the clash.
    EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "2");
    EXPECT_EQ(one("SELECT DefNo FROM Defaults").toDouble(), 101);
}

TEST_P(ImportBillsTest, AFailedGroupLeavesNoTraceAndTheNextTakesItsNumber)
{
    ImportDefinition d = billDefinition();
    // A sixteenth column, BOLLaPrepaid, carries the freight term that group B gives as 300.
    d.fields << "BOLLaPrepaid";
    // Group B names a new consignee and a freight term the bill cannot hold; group D has a line
    // whose pieces are not a number.
    const QString path = writeFile("bad.csv", "A,,,,,,,,,PO-1,,,,,,1\n"
                                              "B,,,,,Bad Company,11111,,,PO-2,,1,CRT,,,300\n"
                                              "C,,,,,,,,,PO-3,,,,,,1\n"
                                              "D,,,,,,,,,PO-4,,,,,,1\n"
                                              "D,,,,,,,,,PO-5,lots,,,,,1\n"
                                              "E,,,,,,,,,PO-6,,,,,,1\n");
    ScriptedMessages shown;
    const RunOutcome r = run(d, path, false);
    const QStringList m = messages(r);
    EXPECT_TRUE(m.contains("5|*** Line refused: Order Line Packages: \"lots\" is not a whole number.")) << m.join('\n').toStdString();
    EXPECT_TRUE(m.contains("0|*** Bill group \"D\" not imported: line 5 was refused."));
    bool failedLine = false;
    // The failure message is keyed by the failed bill's line and number, with a reason after the
    // colon that the test leaves open.
    for (const QString& line : m)
        failedLine |= line.startsWith(QStringLiteral("2|*** Bill \"%1\" not imported, nothing of it kept: ").arg(billNo(101)));
    EXPECT_TRUE(failedLine) << m.join('\n').toStdString();
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT LaNo FROM Lading ORDER BY LaNo"}).section('\n', 1),
              QStringList({billNo(100), billNo(101), billNo(102)}).join('\n'));
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CILaNo, CIOrderNo FROM CustOrderInfo ORDER BY CILaNo"}).section('\n', 1),
              QStringLiteral("%1|PO-1\n%2|PO-3\n%3|PO-6").arg(billNo(100), billNo(101), billNo(102)));
    EXPECT_EQ(one("SELECT COUNT(*) FROM Cons WHERE CoName = 'Bad Company'"), "0");
    // Only B had a carrier line, and it was undone with its bill.
    EXPECT_EQ(one("SELECT COUNT(*) FROM CarInfo"), "0");
    EXPECT_EQ(one("SELECT DefNo FROM Defaults").toDouble(), 103);
    // 6 read; 6 added are 3 bills plus 3 order lines (PO-1, PO-3, PO-6).
    EXPECT_EQ(m.mid(m.size() - 3), (QStringList{"0|Records read: 6", "0|Records added: 6", "0|Records updated: 0"}));
}

TEST_P(ImportBillsTest, AnEmptyFileMakesNoBill)
{
    const QString path = writeFile("empty.csv", "");
    ScriptedMessages shown;
    // An empty file still gets a summary, with every count zero, and makes no bill.
    const RunOutcome r = run(billDefinition(), path, false);
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "0");
    EXPECT_EQ(messages(r).mid(messages(r).size() - 3), (QStringList{"0|Records read: 0", "0|Records added: 0", "0|Records updated: 0"}));
}

// A file larger than any file to import (just over the cap, and 100 GiB; both sparse) is refused
// before it is read, for a master and for a bill definition, by its name; nothing is written.
TEST_P(ImportBillsTest, AFileOverTheCapIsRefusedUnreadAndNothingIsWritten)
{
    const auto cat = catalogue();
    // The list of user tables is added to the snapshot, so the check also catches a work table
    // left behind by a refused file.
    const auto state = [&] { return snapshot() + u'|' + conn().userTables().join(u','); };
    const QString before = state();
    // Each over-cap path holds this line. Both definitions are checked against each path.
    for (const QString& path : overCapFiles("A,O1,,,,Zenith Stores,30301,CA1\r\n")) {
        for (const ImportDefinition& def : {carriersDefinition(), billDefinition()}) {
            SCOPED_TRACE(path.toStdString() + " " + std::to_string(def.file));
            const auto checked = CheckImport(def, cat, path);
            EXPECT_FALSE(checked.ok);
            // The message names the path and adds the detail; value is empty because nothing was
            // read.
            EXPECT_EQ(checked.message, QStringLiteral("Cannot open file \"%1\": the file is larger than 64 MiB.").arg(path));
            EXPECT_EQ(checked.detail, QStringLiteral("the file is larger than 64 MiB"));
            EXPECT_TRUE(checked.value.isEmpty());
        }
    }
    EXPECT_EQ(state(), before);
}

TEST_P(ImportBillsTest, StopEndsTheFilePassOrRollsBackTheUnfinishedBill)
{
    const QString path = writeFile("bills.csv", billsFile);
    ScriptedMessages shown;
    // Asked after every line and every bill row: stop after line 2 of the file.
    int calls = 0;
    RunProgress progress;
    progress.stopRequested = [&] { return ++calls == 2; };
    const RunOutcome filePass = run(billDefinition(), path, false, progress);
    EXPECT_TRUE(filePass.stopped);
    const QStringList m = messages(filePass);
    EXPECT_TRUE(m.contains("0|ABORTING......"));
    EXPECT_EQ(filePass.read, 2);
    EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "0") << "a stopped file pass makes no bills";

    // Stop after the row of the second bill, before it is committed: the first bill stays, the
    // second is undone with its new consignee, and no third bill is made.
    calls = 0;
    // The stop is at the ninth call: five calls for the five file lines, then four more into the
    // bill pass. By the comment above, that is after the second bill's row and before its commit.
    progress.stopRequested = [&] { return ++calls == 5 + 4; };
    const RunOutcome billPass = run(billDefinition(), path, false, progress);
    EXPECT_TRUE(billPass.stopped);
    // Stopping in the bill pass does not write the ABORTING line that a stopped file pass writes.
    EXPECT_FALSE(messages(billPass).contains("0|ABORTING......"));
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT LaNo FROM Lading ORDER BY LaNo"}).section('\n', 1), billNo(100));
    EXPECT_EQ(one("SELECT COUNT(*) FROM Cons WHERE CoName = 'New Town Shop'"), "0");
    // Only bill 100 is kept. The undone bill's number goes back, so the counter holds 101.
    EXPECT_EQ(one("SELECT DefNo FROM Defaults").toDouble(), 101);
}

TEST_P(ImportBillsTest, AFailedLookupValueIsUndoneAloneAndTheBillStays)
{
    // The description list refuses "Gadgets".
    if (backend() == db::Backend::SQLite) {
        ASSERT_TRUE(conn().exec("CREATE TRIGGER refuse_gadgets BEFORE INSERT ON LookCarDesc WHEN NEW.LUCarDesc = 'Gadgets' "
                                "BEGIN SELECT RAISE(ABORT, 'no gadgets'); END"));
    } else {
        ASSERT_TRUE(conn().exec("CREATE FUNCTION refuse_gadgets() RETURNS trigger AS $$ BEGIN "
                                "IF NEW.LUCarDesc = 'Gadgets' THEN RAISE EXCEPTION 'no gadgets'; END IF; RETURN NEW; END $$ "
                                "LANGUAGE plpgsql"));
        ASSERT_TRUE(conn().exec("CREATE TRIGGER refuse_gadgets BEFORE INSERT ON LookCarDesc FOR EACH ROW "
                                "EXECUTE FUNCTION refuse_gadgets()"));
    }
    const QString path = writeFile("bills.csv", billsFile);
    ScriptedMessages shown;
    const RunOutcome r = run(billDefinition(), path, false);
    const QStringList m = messages(r);
    // Only the failed lookup value is undone. Bill B is still made, along with its type "box".
    EXPECT_FALSE(m.contains("0|*** Description Added: Gadgets"));
    EXPECT_TRUE(m.contains("0|*** Type Added: box")) << "the group goes on";
    // All three bills exist. LookCarDesc holds only Widgets, and LookCarType holds PLT and box.
    EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "3");
    EXPECT_EQ(one("SELECT COUNT(*) FROM LookCarDesc"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM LookCarType"), "2");
    // Added drops from 14 to 13, the one description that was refused.
    EXPECT_EQ(m.mid(m.size() - 2), (QStringList{"0|Records added: 13", "0|Records updated: 4"}));
}

// New parties are numbered per table: the first number of the letter that the table does not
// hold; a test run announces the numbers the real run then gives, also for a name that an earlier
// bill of the file adds.
TEST_P(ImportBillsTest, NewPartiesAreNumberedPerTableAndTheTestRunAnnouncesThem)
{
    // A adds consignee Northwind as N000000001. B adds origin Nash Mill and carrier Nimbus Lines,
    // each N000000001 in its own table, and finds Northwind. C finds both and adds Norland as Cons
    // N000000002. D's new postal code makes a second Nash Mill, and its carrier column holds
    // N000000001 as a number.
    const QString path = writeFile("parties.csv", "A,,,,,Northwind,11111,,,,,,,,\n"
                                                  "B,,Nash Mill,22222,,Northwind,11111,,Nimbus Lines,,,,,,\n"
                                                  "C,,Nash Mill,22222,,Norland,33333,,Nimbus Lines,,,,,,\n"
                                                  "D,,Nash Mill,44444,,Zenith Stores,30301,N000000001,,,,,,,\n");
    ScriptedMessages shown;
    const auto parties = [](const QStringList& m) {
        // Keeps the bill headers and the "with number" lines, the ones that name which party each
        // bill uses.
        return m.filter(QRegularExpression(QStringLiteral("^0\\|(Processing Bill|\\*\\*\\* .* with number)")));
    };
    const QStringList announced = parties(messages(run(billDefinition(), path, true)));
    const QStringList done = parties(messages(run(billDefinition(), path, false)));
    // The test run announces party numbers that the real run then gives, including Northwind,
    // which an earlier bill of the file adds.
    EXPECT_EQ(announced, done);
    const QStringList expected{
        "0|Processing Bill " + billNo(100), "0|*** Cons with number \"N000000001\" used.",
        "0|Processing Bill " + billNo(101), "0|*** Origin with number \"N000000001\" used.",
        "0|*** Cons with number \"N000000001\" used.", "0|*** Carrier with number \"N000000001\" used.",
        "0|Processing Bill " + billNo(102), "0|*** Origin with number \"N000000001\" used.",
        "0|*** Cons with number \"N000000002\" used.", "0|*** Carrier with number \"N000000001\" used.",
        "0|Processing Bill " + billNo(103), "0|*** Origin with number \"N000000002\" used.",
        "0|*** Cons with number \"C9\" used.", "0|*** Carrier with number \"N000000001\" used."};
    EXPECT_EQ(done, expected) << done.join('\n').toStdString();
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT OrNo, OrName, OrPostal FROM Origins WHERE OrNo LIKE 'N%' ORDER BY OrNo"}).section('\n', 1),
              "N000000001|Nash Mill|22222\nN000000002|Nash Mill|44444");
    EXPECT_EQ(one("SELECT CaName FROM Carriers WHERE CaNo = 'N000000001'"), "Nimbus Lines");
}

// New keys pass over the keys the table holds, in either case of the letter, and only those: a
// key with a digit fewer is another key. A test run announces what the real run then gives.
TEST_P(ImportBillsTest, NewKeysPassOverTheKeysTaken)
{
    // Among the C keys, C000000001, c000000002 and C000000005 are taken, with case ignored.
    // C00000003 has a digit fewer and does not count. C9 comes from SetUp.
    ASSERT_TRUE(insertRows(conn(), {consigneeRow("C000000001"), consigneeRow("c000000002"), consigneeRow("C00000003"),
                                    consigneeRow("C000000005")}));
    const QString path = writeFile("keys.csv", "A,,,,,Cobalt,11111,,,,,,,,\n"
                                               "B,,,,,copper,22222,,,,,,,,\n"
                                               "C,,,,,Chrome,33333,,,,,,,,\n");
    ScriptedMessages shown;
    const auto keys = [](const QStringList& m) { return m.filter(QStringLiteral("*** Cons with number")); };
    const QStringList announced = keys(messages(run(billDefinition(), path, true)));
    const QStringList done = keys(messages(run(billDefinition(), path, false)));
    EXPECT_EQ(announced, done);
    // Cobalt gets 3. copper gets 4 and keeps the lower-case letter of its name. Chrome skips 5 and
    // gets 6.
    EXPECT_EQ(done, (QStringList{"0|*** Cons with number \"C000000003\" used.", "0|*** Cons with number \"c000000004\" used.",
                                 "0|*** Cons with number \"C000000006\" used."}));
}

// A bill line holding a control character is refused; its group makes no bill, the others do.
TEST_P(ImportBillsTest, AControlCharacterRefusesTheLineAndItsGroup)
{
    const QString path = writeFile("control.csv", QByteArray("A,,,,,Alpha Shop,11111,,,,,,,,\nB,,,,,Be") + '\0'
                                                 + "ta Shop,22222,,,,,,,,\nB,,,,,Beta Two,22222,,,,,,,,\n"
                                                 + "C,,,,,Gamma Shop,33333,,,,,,,,\n");
    ScriptedMessages shown;
    const RunOutcome r = run(billDefinition(), path, false);
    const QStringList m = messages(r);
    EXPECT_TRUE(m.contains(QStringLiteral("2|*** Line refused: Line 2, column 6 holds the control character 0x00.")))
        << m.join('\n').toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("0|*** Bill group \"B\" not imported: line 2 was refused.")));
    // Beta Shop and Beta Two never reach Cons; Zenith Stores is the seeded C9.
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CoName FROM Cons ORDER BY CoName"}).section('\n', 1),
              "Alpha Shop\nGamma Shop\nZenith Stores");
    EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "2");
}

// A long file's bill pass reads the work copy a piece at a time: a bill whose rows straddle the
// edge of a piece, a bill longer than a whole piece, a refused line and a failed bill around those
// edges all come out as in a short file, with their lines' numbers, the meter rising to 100, and
// every message stored in order, the first thousands while the pass goes on.
TEST_P(ImportBillsTest, ALongFileMakesTheSameBillsAcrossTheWorkCopysPieces)
{
    QByteArray file;
    // Each line of a group gets its own order number, PO-<group><i>, one carrier line with
    // quantity 1, and weight 10.
    const auto add = [&](const char* group, int count, const QByteArray& desc = "Crates") {
        for (int i = 0; i < count; ++i)
            file += QByteArray(group) + ",,,,,,,,,PO-" + group + QByteArray::number(i) + ",,1,," + desc + ",10\n";
    };
    add("A", 499);                                    // lines 1-499
    add("B", 2);                                      // lines 500-501: over the edge of the first piece
    file += "B,,,,,Be\x01ta,,,,,,,,,\n";                // line 502, refused
    add("B", 1);                                      // line 503
    add("C", 2600);                                   // lines 504-3103: longer than a piece
    add("D", 1);                                      // line 3104
    add("D", 1, "Boom");                              // line 3105: its carrier line fails
    add("E", 1);                                      // line 3106
    injectFailure(second(), QStringLiteral("no_boom"), QStringLiteral("INSERT"), QStringLiteral("CarInfo"),
                  QStringLiteral("NEW.CFDesc = 'Boom'"));
    const QString path = writeFile("long.csv", file);
    ScriptedMessages shown;
    const QString refusal = QStringLiteral("0|*** Bill group \"B\" not imported: line 502 was refused.");
    const auto processed = [](const QStringList& m) { return m.filter(QStringLiteral("0|Processing Bill ")); };

    const RunOutcome test = run(billDefinition(), path, true);
    const QStringList announced = messages(test);
    EXPECT_TRUE(announced.contains(refusal));
    // The test run inserts nothing, so D does not fail. It announces 100 to 103 for A, C, D and E.
    EXPECT_EQ(processed(announced), (QStringList{"0|Processing Bill " + billNo(100), "0|Processing Bill " + billNo(101),
                                                 "0|Processing Bill " + billNo(102), "0|Processing Bill " + billNo(103)}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "0");

    // At the last row of the pass, the messages of bill C are stored already.
    int storedBeforeTheEnd = -1;
    std::vector<int> meter;
    bool billPass = false;
    RunProgress progress;
    // The meter caption marks the start of the bill pass. Percents before it belong to the file
    // pass and are ignored.
    progress.meterCaption = [&](const QString&) { billPass = true; };
    progress.meter = [&](int percent) {
        if (!billPass)
            return;
        meter.push_back(percent);
        if (percent < 100)
            return;
        // When the meter reaches 100, the count shows whether bill C's last carrier message was
        // already stored. It has to be exactly once.
        if (const QString table = runMessageTable(conn()); !table.isEmpty())
            storedBeforeTheEnd = conn()
                                     .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE XIM_Msg = ?").arg(table),
                                             {QStringLiteral("*** Carrier Information #2600")})
                                     .toInt();
    };
    const RunOutcome real = run(billDefinition(), path, false, progress);
    EXPECT_TRUE(real.messageError.isEmpty()) << real.messageError.toStdString();
    EXPECT_TRUE(real.unstored.empty());
    EXPECT_EQ(real.read, 3106);
    // One stored copy at the last row of the pass means C's messages went to the table during the
    // pass, before the end.
    EXPECT_EQ(storedBeforeTheEnd, 1);
    const QStringList m = messages(real);
    EXPECT_TRUE(m.contains("502|*** Line refused: Line 502, column 6 holds the control character 0x01."));
    EXPECT_TRUE(m.contains(refusal));
    const QStringList failed = m.filter(QStringLiteral("|*** Bill \""));
    ASSERT_EQ(failed.size(), 1) << m.filter(QStringLiteral("not imported")).join('\n').toStdString();
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("3105|*** Bill \"%1\" not imported, nothing of it kept: ").arg(billNo(102))))
        << failed[0].toStdString();
    // D takes 102 and fails, so E takes 102 again: the number appears twice.
    EXPECT_EQ(processed(m), (QStringList{"0|Processing Bill " + billNo(100), "0|Processing Bill " + billNo(101),
                                         "0|Processing Bill " + billNo(102), "0|Processing Bill " + billNo(102)}));
    EXPECT_EQ(m.mid(m.size() - 3, 1), QStringList{"0|Records read: 3106"});
    // The order-line messages of D's two lines are kept even though its bill is undone: 499 for A,
    // 2600 for C, 1 for E and 2 for D.
    EXPECT_EQ(m.filter(QStringLiteral("|*** Customer Order Information #")).size(), 499 + 2600 + 1 + 2);
    // The carrier lines are grouped by bill. A has 499, C has 2600 across the piece boundary, and
    // E has 1; D left none.
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CFLaNo, COUNT(*), MIN(CFSubNo), MAX(CFSubNo) FROM CarInfo GROUP BY CFLaNo ORDER BY CFLaNo"})
                  .section('\n', 1),
              QStringLiteral("%1|499|1|499\n%2|2600|1|2600\n%3|1|1|1").arg(billNo(100), billNo(101), billNo(102)));
    // Sub-numbers restart per bill and run unbroken. C's 2600th line keeps the order number
    // PO-C2599.
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT CILaNo, CISubNo, CIOrderNo FROM CustOrderInfo WHERE CISubNo IN (1, 499, 2600) "
                                     "ORDER BY CILaNo, CISubNo"})
                  .section('\n', 1),
              QStringLiteral("%1|1|PO-A0\n%1|499|PO-A498\n%2|1|PO-C0\n%2|499|PO-C498\n%2|2600|PO-C2599\n%3|1|PO-E0")
                  .arg(billNo(100), billNo(101), billNo(102)));
    ASSERT_FALSE(meter.empty());
    // The meter never falls during the bill pass and ends at 100.
    EXPECT_TRUE(std::is_sorted(meter.begin(), meter.end()));
    EXPECT_EQ(meter.back(), 100);
}

TEST_P(ImportBillsTest, RemitToOriginOnlyWithoutTheConsigneeReference)
{
    ImportDefinition d;
    d.fields = QStringList{"BOLLaNo", "BOLRemUseCoRef", "BOLRemName", "BOLRemPostal", "BOLRemCity", "BOLShName"};
    // Line A gives a remit-to origin with the consignee reference off, so Billing Office is added
    // as B000000001. Its shipper Plant One is found by name. Line B turns the reference on, so no
    // remit-to origin is used. Line C's remit-to Plant One finds O1 by name with no postal code.
    const QString path = writeFile("remit.csv", "A,0,Billing Office,55555,Dayton,Plant One\n"
                                                "B,1,Billing Office,55555,Dayton,\n"
                                                "C,0,Plant One,,,\n");
    ScriptedMessages shown;
    const RunOutcome r = run(d, path, false);
    const QStringList m = messages(r);
    EXPECT_TRUE(m.contains("0|*** Origin (remit to) with number \"B000000001\" used."));
    EXPECT_TRUE(m.contains("0|*** Origin with number \"O1\" used.")) << "found by name, without a postal code";
    EXPECT_TRUE(m.contains("0|*** Origin (remit to) with number \"O1\" used."));
    // Line B stores "Y" and no remit-to origin. The others store "N" with their remit-to origin.
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT LaNo, LaOrNo, LaRemitToOrNo, LaUseCoRefAsRemitTo FROM Lading ORDER BY LaNo"}).section('\n', 1),
              QStringLiteral("%1|O1|B000000001|N\n%2|NULL|NULL|Y\n%3|NULL|O1|N").arg(billNo(100), billNo(101), billNo(102)));
    EXPECT_EQ(one("SELECT OrCity FROM Origins WHERE OrNo = 'B000000001'"), "Dayton");
    EXPECT_EQ(one("SELECT OrPostal FROM Origins WHERE OrNo = 'O1'"), "NULL") << "the remit-to origin's address comes from the row";
}

// Both fixtures are instantiated so their TEST_P tests run. The file's header names both backends
// as the ones covered.
HV_BOTH_BACKENDS(ImportRunTest);
HV_BOTH_BACKENDS(ImportBillsTest);

} // namespace
