// Import definitions: the column list's lines and edits, the catalogue's headings, the
// ImportDefs rows (list orders, new, copy, delete), and the bill rows of the minimum catalogue.
#include "ImportDefinitions.h"
#include "ImportFixture.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QSet>

using namespace hv;
using namespace hv::import;
using namespace hvtest;

namespace {

TEST(ColumnList, LinesAndEdits)
{
    // A column line is the number right-aligned in three characters, a space and then the heading.
    // HeadingOfLine drops a leading number of any width, so "1000 X" still gives "X". Resequence
    // renumbers from 1 in list order.
    EXPECT_EQ(ColumnLine(1, "Carrier Name"), "  1 Carrier Name");
    EXPECT_EQ(ColumnLine(12, "X"), " 12 X");
    EXPECT_EQ(ColumnLine(123, "X"), "123 X");
    EXPECT_EQ(HeadingOfLine("  7 Ship To Name"), "Ship To Name");
    EXPECT_EQ(HeadingOfLine("1000 X"), "X");
    EXPECT_EQ(Resequence({"  5 A", "  9 B", " 10 C"}), (QStringList{"  1 A", "  2 B", "  3 C"}));

    const QStringList abc{"  1 A", "  2 B", "  3 C"};
    // Each case pairs the result of one edit with the lines and selection expected; a selection of
    // -1 means no line is selected.
    struct Case {
        const char* name;
        ColumnList result;
        QStringList lines;
        int selected;
    };
    // With a selection, add inserts below it; with -1 it inserts at the top. In each add case the
    // expected selection is the last index. A move carries the selection with the line, and at an
    // edge it leaves list and selection unchanged. Deleting without a selection changes nothing,
    // and deleting the only line leaves -1.
    const Case cases[] = {
        {"add below the selected line", AddColumn({abc, 0}, "N"), {"  1 A", "  2 N", "  3 B", "  4 C"}, 3},
        {"add at the top without a selection", AddColumn({abc, -1}, "X"), {"  1 X", "  2 A", "  3 B", "  4 C"}, 3},
        {"add below the last", AddColumn({abc, 2}, "N"), {"  1 A", "  2 B", "  3 C", "  4 N"}, 3},
        {"add to an empty list", AddColumn({{}, -1}, "N"), {"  1 N"}, 0},
        {"up", MoveColumn({abc, 1}, -1), {"  1 B", "  2 A", "  3 C"}, 0},
        {"not above the first", MoveColumn({abc, 0}, -1), abc, 0},
        {"down", MoveColumn({abc, 1}, 1), {"  1 A", "  2 C", "  3 B"}, 2},
        {"not below the last", MoveColumn({abc, 2}, 1), abc, 2},
        {"delete", DeleteColumn({abc, 0}), {"  1 B", "  2 C"}, 1},
        {"delete the only line", DeleteColumn({{"  1 A"}, 0}), {}, -1},
        {"delete without a selection", DeleteColumn({abc, -1}), abc, -1},
    };
    for (const Case& c : cases) {
        // The case name is streamed into the failure so a broken edit is identified.
        EXPECT_EQ(c.result.lines, c.lines) << c.name;
        EXPECT_EQ(c.result.selected, c.selected) << c.name;
    }
    EXPECT_EQ(SplitFieldLines(JoinFieldLines({"CaName", "X", "CaPostal"})), (QStringList{"CaName", "X", "CaPostal"}));
    // Every field, the last included, is followed by CRLF. Splitting accepts a bare LF, and a null
    // string gives no fields rather than one empty field.
    EXPECT_EQ(JoinFieldLines({"CaName", "X"}), "CaName\r\nX\r\n");
    EXPECT_EQ(SplitFieldLines("CaName\nX"), (QStringList{"CaName", "X"}));
    EXPECT_EQ(SplitFieldLines(QString()), QStringList{});
}

TEST(ImportCatalogueTest, HeadingsMapWithinTheTargetTable)
{
    // The fields are the catalogue field, type, table, heading and two flags. CaHidden (last flag
    // false) and Ca001 (fourth flag true) are expected to be left out of the offered headings.
    const ImportCatalogue c({{"CaName", "A", "Carriers", "Name", false, true},
                             {"CoName", "A", "Cons", "Name", false, true},
                             {"CaPostal", "A", "Carriers", "Postal", false, true},
                             {"CaHidden", "A", "Carriers", "Hidden", false, false},
                             {"Ca001", "A", "Carriers", "Address (formatted)", true, true},
                             {"CaAddr1", "A", "Carriers", "address 1", false, true}});
    // The expected order puts "address 1" before "Name", so headings are compared without regard
    // to case.
    EXPECT_EQ(c.offeredHeadings("Carriers"), (QStringList{"address 1", "Name", "Postal"}));
    EXPECT_EQ(c.fieldOf("Cons", "Name"), "CoName");
    EXPECT_EQ(c.fieldOf("Carriers", "Name"), "CaName");
    // A heading or field the catalogue does not know comes back unchanged. The same heading maps
    // to a different field in each table.
    EXPECT_EQ(c.fieldOf("Carriers", "X"), "X");
    EXPECT_EQ(c.headingOf("CoName"), "Name");
    EXPECT_EQ(c.headingOf("X"), "X");
    // Converting to column lines and back gives the fields again, with the unknown "X" passing
    // through both ways.
    EXPECT_EQ(ColumnLinesOf({"CaName", "X", "CaPostal"}, c), (QStringList{"  1 Name", "  2 X", "  3 Postal"}));
    EXPECT_EQ(FieldsOfColumnLines({"  1 Name", "  2 X", "  3 Postal"}, "Carriers", c), (QStringList{"CaName", "X", "CaPostal"}));
}

TEST(ImportCatalogueTest, MinimumDataHoldsEveryBillColumnTheImportReads)
{
    // Every bill column the import reads. Each must be in the minimum catalogue, shown, not
    // special, and of type "L" exactly when it appears in `logical`.
    const QStringList read{
        "BOLLaNo",       "BOLLaDate",     "BOLRemUseCoRef", "BOLLaPrepaid",   "BOLLaMasterBOL", "BOLShSID",     "BOLShFOB",
        "BOLToCID",      "BOLToFOB",      "BOLToLocNo",     "BOLLaCaNMFC",    "BOLLaCODPrepaid", "BOLLaCoAcceptCheck",
        "BOLCaTrailer",  "BOLCaSealNos",  "BOLCaSCAC",      "BOLCaProNo",     "BOLLaSpclInst",  "BOLLaDecVal1", "BOLLaDecVal2",
        "BOLLaCODAmt",   "BOLOrNo",       "BOLShName",      "BOLShAddr1",     "BOLShAddr2",     "BOLShCity",    "BOLShState",
        "BOLShPostal",   "BOLLaOrHazmatStmt", "BOLCoNo",    "BOLToName",      "BOLToAddr1",     "BOLToAddr2",   "BOLToCity",
        "BOLToState",    "BOLToPostal",   "BOLCaNo",        "BOLCaName",      "BOLRemOrNo",     "BOLRemName",   "BOLRemAddr1",
        "BOLRemAddr2",   "BOLRemCity",    "BOLRemState",    "BOLRemPostal",   "BOLCIOrderNo",   "BOLCIInfo",    "BOLCIPkgs",
        "BOLCIWeight",   "BOLCIPallet",   "BOLCFHandType",  "BOLCFPkgType",   "BOLCFDesc",      "BOLCFLTLNMFC", "BOLCFLTLClass",
        "BOLCFHandQty",  "BOLCFPkgQty",   "BOLCFWeight",    "BOLCFHazmat"};
    const QSet<QString> logical{"BOLShFOB",    "BOLToFOB",       "BOLLaMasterBOL", "BOLLaCaNMFC",
                                "BOLLaCODPrepaid", "BOLLaCoAcceptCheck", "BOLRemUseCoRef", "BOLCFHazmat"};
    QMap<QString, SeedRow> bol;
    // Bill rows are keyed by their QyCtl_FName value. Together with the size check below, this
    // requires the bill rows and `read` to name the same set of columns.
    for (const SeedRow& r : minimumCatalogueRows("BOL")) {
        QString field;
        for (const auto& [c, v] : r.values)
            if (c == "QyCtl_FName")
                field = v.toString();
        bol.insert(field, r);
    }
    for (const QString& column : read) {
        ASSERT_TRUE(bol.contains(column)) << column.toStdString();
        QMap<QString, QVariant> values;
        for (const auto& [c, v] : bol[column].values)
            values.insert(c, v);
        EXPECT_TRUE(values["QyCtl_Show"].toBool()) << column.toStdString();
        EXPECT_FALSE(values["QyCtl_Spcl"].toBool()) << column.toStdString();
        EXPECT_EQ(values["QyCtl_FType"].toString() == "L", logical.contains(column)) << column.toStdString();
    }
    for (const QString& field : bol.keys())
        EXPECT_NE(schema::bolTable().column(field), nullptr) << field.toStdString();
    EXPECT_EQ(bol.size(), read.size());

    // Headings and aliases are unique over the whole catalogue.
    QFile f(sourceDir() + "/data/minimum/QueryControl.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> headings, aliases;
    // This walks all rows, not just the bill rows, and case-folds each heading and alias, so two
    // entries that differ only in case count as duplicates.
    for (const QJsonValue v : QJsonDocument::fromJson(f.readAll()).object().value("rows").toArray()) {
        const QJsonObject o = v.toObject();
        const QString heading = o.value("QyCtl_HName0").toString().toCaseFolded();
        const QString alias = o.value("QyCtl_QName").toString().toCaseFolded();
        EXPECT_FALSE(headings.contains(heading)) << heading.toStdString();
        EXPECT_FALSE(aliases.contains(alias)) << alias.toStdString();
        headings.insert(heading);
        aliases.insert(alias);
    }
}

// A fixture subclass so that HV_BOTH_BACKENDS can instantiate this suite for each database
// backend.
class ImportDefsTest : public ImportDbTest {};

TEST_P(ImportDefsTest, NewCopyDeleteAndTheTwoOrders)
{
    ImportDefinitions defs(conn());
    ASSERT_EQ(defs.list(ImportDefinitions::SortBy::Name)->size(), 0);
    // Adding without a source gives number 1, the name "New" and file 0.
    const auto first = defs.add();
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.value, 1);
    EXPECT_EQ(one("SELECT ImpDefName FROM ImportDefs WHERE ImpDefNo = 1"), "New");
    EXPECT_EQ(one("SELECT ImpDefFile FROM ImportDefs WHERE ImpDefNo = 1"), "0");

    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Carriers in', ImpDefFile = 1, ImpDefHeader = 1, "
                            "ImpDefFields = ?, ImpDefPath = '/data/', ImpDefFileName = 'c.csv', ImpDefDelimiter = 2 "
                            "WHERE ImpDefNo = 1",
                            {QStringLiteral("CaName\r\nX\r\n")}));
    // Copying row 1 keeps every field but the name, which is reset to "New". section('\n', 1)
    // drops the snapshot's header line.
    const auto copy = defs.add(1);
    ASSERT_TRUE(copy.ok);
    EXPECT_EQ(copy.value, 2);
    EXPECT_EQ(tableSnapshot(conn(), {"SELECT ImpDefName, ImpDefFile, ImpDefHeader, ImpDefFields, ImpDefPath, ImpDefFileName, "
                                     "ImpDefDelimiter FROM ImportDefs WHERE ImpDefNo = 2"})
                  .section('\n', 1),
              "New|1|1|CaName\r\nX\r\n|/data/|c.csv|2");
    ASSERT_TRUE(conn().exec("DELETE FROM ImportDefs WHERE ImpDefNo = 1"));
    // With row 1 gone, the next number is one more than the highest, 3, and the freed 1 is not
    // reused.
    ASSERT_TRUE(defs.add().ok);
    EXPECT_EQ(one("SELECT MAX(ImpDefNo) FROM ImportDefs"), "3") << "one more than the last row";

    // Row 3 becomes "Alpha" with file 3, so ordering by name puts it first, while ordering by file
    // puts row 2 (file 1) first.
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Alpha', ImpDefFile = 3 WHERE ImpDefNo = 3"));
    auto names = [](const db::Rows& rows) {
        QStringList out;
        for (const db::Row r : rows)
            out << QString::number(r.int32(u"ImpDefNo"));
        return out;
    };
    EXPECT_EQ(names(*defs.list(ImportDefinitions::SortBy::Name)), (QStringList{"3", "2"}));
    EXPECT_EQ(names(*defs.list(ImportDefinitions::SortBy::File)), (QStringList{"2", "3"}));
    EXPECT_TRUE(defs.remove(3).ok);
    EXPECT_EQ(names(*defs.list(ImportDefinitions::SortBy::Name)), QStringList{"2"});

    // What a run takes from the row.
    RowDraft draft = ImportDefinitions::draft();
    // A run reads the row through a draft. definitionOf splits the stored CRLF text into fields
    // with no trailing empty field.
    ASSERT_TRUE(draft.open(conn(), {2}));
    const ImportDefinition d = ImportDefinitions::definitionOf(draft);
    EXPECT_EQ(d.file, 1);
    EXPECT_EQ(d.delimiter, 2);
    EXPECT_TRUE(d.header);
    EXPECT_EQ(d.fields, (QStringList{"CaName", "X"}));
}

HV_BOTH_BACKENDS(ImportDefsTest);

TEST(ImportMessagesPrint, LinesOfTheList)
{
    // The messages cover a plain text, an empty text, a six-digit record with a 300-character
    // text, and a text that holds a comma.
    const std::vector<ImportMessage> msgs{{0, "TEST"}, {0, ""}, {123456, QString(300, u'x')}, {7, "7: a,b"}};
    const QStringList lines = MessagePrintLines(msgs, QDateTime(QDate(2026, 12, 12), QTime(15, 4)));
    // Five heading lines come before one line per message.
    ASSERT_EQ(lines.size(), 5 + 4);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].size(), 90);
    EXPECT_TRUE(lines[1].startsWith("     Import Results "));
    // The date and time are printed month first on a 12-hour clock, so 15:04 becomes 03:04 PM, and
    // the title line is padded to 90 characters.
    EXPECT_TRUE(lines[1].endsWith(" 12/12/2026 03:04 PM")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "     Rec. #  Message");
    EXPECT_EQ(lines[4], "     ------  -------");
    // The record number is right-aligned in 11 characters and followed by two spaces. Shorter
    // lines are padded to 90.
    EXPECT_EQ(lines[5], PadRight("          0  TEST", 90));
    EXPECT_EQ(lines[6], PadRight("          0  ", 90)) << "an empty message keeps its line";
    // 90 - 13 = 77: the 300 x's are cut so that the 13-character prefix plus the text make exactly
    // 90.
    EXPECT_EQ(lines[7], "     123456  " + QString(90 - 13, u'x'));
    EXPECT_EQ(lines[8], PadRight("          7  7: a,b", 90));
    for (const QString& l : lines)
        EXPECT_LE(l.size(), 90);
}

class ImportMessagesTest : public ImportDbTest {};

TEST_P(ImportMessagesTest, WriteXIMCutsAt254AndRunsUseTablesOfTheirOwn)
{
    QString a, b;
    // Two tables are created so the test can check that runs keep their messages apart. Names
    // start with "#WORK" and differ on each call.
    ASSERT_TRUE(CreateXIntImportMsgsTable(a, true, false, conn()));
    ASSERT_TRUE(CreateXIntImportMsgsTable(b, true, false, conn()));
    EXPECT_TRUE(a.startsWith("#WORK"));
    EXPECT_NE(a, b);
    MessageLog log(conn(), a);
    // Messages are held until flush: 300 y's are cut to 254, exactly 254 z's are kept, and an
    // empty text still gets a row.
    log.WriteXIM(0, "first");
    log.WriteXIM(3, QString(300, u'y'));
    log.WriteXIM(4, QString(254, u'z'));
    log.WriteXIM(0, QString());
    // insertAt puts its message at index 1 among the held messages, ahead of record 3.
    log.insertAt(1, 9, "inserted");
    ASSERT_TRUE(log.flush()) << log.lastError().toStdString();
    // A second flush appends after what the first one wrote.
    log.WriteXIM(5, "after");
    ASSERT_TRUE(log.flush());
    const auto read = MessageLog::read(conn(), a);
    ASSERT_TRUE(read.ok);
    const std::vector<ImportMessage> expected{{0, "first"}, {9, "inserted"}, {3, QString(254, u'y')},
                                              {4, QString(254, u'z')}, {0, ""}, {5, "after"}};
    EXPECT_EQ(read.value, expected);
    // Table b receives nothing, so a log writes only to its own table.
    EXPECT_TRUE(MessageLog::read(conn(), b).value.empty());

    // A file line longer than the message width is echoed cut.
    const QString path = writeFile("long.csv", "Name\n" + QByteArray(300, 'q') + "\n");
    ImportDefinition d;
    d.file = 1;
    d.header = true;
    d.fields = QStringList{"CaName"};
    // A test run (third argument true) of a file whose second line is 300 characters; the echo of
    // that line is "2: " plus the line, cut to 254.
    const RunOutcome r = run(d, path, true);
    const QStringList m = messages(r);
    EXPECT_TRUE(m.contains("2|" + ("2: " + QString(300, u'q')).left(254)));
}

HV_BOTH_BACKENDS(ImportMessagesTest);

} // namespace
