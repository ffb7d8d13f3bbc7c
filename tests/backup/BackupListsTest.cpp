// The backup list, the key counts of archived tables, the grid orders and the entry names.
#include "BackupCore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace hv::backup;

namespace {

// ControlRow is filled in the order file, StartsWith, Orig, Check, Keys, so a plain row has
// StartsWith false and an empty Orig.
ControlRow plain(const char* file, int keys, bool check = true) { return {file, false, "", check, keys}; }
// A prefix row sets StartsWith true and Orig to "X"; the Orig marker lets the tests see that a
// listed table's columns came from this row.
ControlRow prefix(const char* file, int keys, bool check = true) { return {file, true, "X", check, keys}; }

// Collects Bkup_File in list order, so a comparison checks both which rows appear and the order
// they appear in.
QStringList names(const ControlList& list)
{
    QStringList n;
    for (const auto& r : list)
        n << r.Bkup_File;
    return n;
}

TEST(BackupList, PrefixRowsListEveryMatchingTableAndMissingPlainTablesAreLeftOut)
{
    // "Missing" and "Nothing" match no table, and "Cons" matches no row, so none of them is
    // listed; the PrintQ prefix matches four tables, one of them lower case.
    const ControlList control{plain("Lading", 1), plain("Missing", 1), prefix("PrintQ", 1, false), prefix("Nothing", 2)};
    const QStringList tables{"Cons", "Lading", "PrintQ7", "printq9", "PrintQueue", "PrintQ"};
    const ControlList list = BuildBackupList(control, tables);
    // The expected names follow the order of the tables argument, not the order of the control
    // rows.
    ASSERT_EQ(names(list), (QStringList{"Lading", "PrintQ7", "printq9", "PrintQueue", "PrintQ"}));
    for (int i = 1; i < 5; ++i) {
        // Every column copied from the prefix row, the name from the table.
        EXPECT_TRUE(list[i].Bkup_StartsWith);
        EXPECT_FALSE(list[i].Bkup_Check);
        EXPECT_EQ(list[i].Bkup_Keys, 1);
        EXPECT_EQ(list[i].Bkup_Orig, "X");
    }
    // A plain row finds its table without regard to case and keeps its own spelling.
    EXPECT_EQ(names(BuildBackupList({plain("LADING", 1)}, {"Lading"})), QStringList{"LADING"});
    EXPECT_TRUE(BuildBackupList({}, tables).empty());
    // A row with an empty prefix lists nothing, even though every name starts with the empty
    // string.
    EXPECT_TRUE(BuildBackupList({prefix("", 1)}, tables).empty());
}

TEST(BackupList, ATableThatTwoRowsNameIsListedOnceAndTheFirstRowWins)
{
    // PrintQ7 is matched by three rows (prefix PrintQ, plain PrintQ7 and prefix Print), and Lading
    // by two rows that differ only in case.
    const ControlList control{prefix("PrintQ", 1, true), plain("PrintQ7", 3, false), prefix("Print", 2, false), plain("Lading", 1),
                              plain("lading", 5)};
    const ControlList list = BuildBackupList(control, {"PrintQ7", "PrintX", "Lading"});
    ASSERT_EQ(names(list), (QStringList{"PrintQ7", "PrintX", "Lading"}));
    // The first row is prefix PrintQ, so PrintQ7 gets its Keys 1 and Check true, not Keys 3 from
    // the later plain row.
    EXPECT_EQ(list[0].Bkup_Keys, 1);
    EXPECT_TRUE(list[0].Bkup_Check);
    // PrintX is matched only by prefix Print, which has Keys 2.
    EXPECT_EQ(list[1].Bkup_Keys, 2);
    // Lading gets Keys 1 from the first plain row; the lower-case row with Keys 5 comes later and
    // is ignored.
    EXPECT_EQ(list[2].Bkup_Keys, 1);
}

TEST(BackupList, KeyCountsComeFromTheListThenThePlainThenThePrefixRows)
{
    const ControlList control{plain("Lading", 1), plain("Defaults", 0), prefix("PrintQ", 1), prefix("P", 7)};
    const ControlList list{plain("Lading", 4), prefix("PrintQ12", 1)};
    struct Case {
        const char* table;
        int keys;
    } cases[] = {{"Lading", 4},  {"LADING", 4}, {"Defaults", 0}, {"PrintQ7", 1}, {"printq99", 1},
                 {"Path", 7},    {"Other", -1}, {"Print", 7},    {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyCountFor(c.table, list, control), c.keys) << c.table;
}

TEST(BackupList, GridOrdersPutFalseFirstAndThenNames)
{
    ControlList list{plain("b", 1, true), plain("A", 1, false), prefix("c", 1, false), prefix("a2", 1, true)};
    SortList(list, SortColumn::File);
    // File order ignores case, so A comes before a2 and b.
    EXPECT_EQ(names(list), (QStringList{"A", "a2", "b", "c"}));
    SortList(list, SortColumn::Check);
    // Check order puts the unchecked A and c before the checked a2 and b, and sorts each group by
    // name.
    EXPECT_EQ(names(list), (QStringList{"A", "c", "a2", "b"}));
    SortList(list, SortColumn::StartsWith);
    // StartsWith order puts the plain rows A and b before the prefix rows a2 and c.
    EXPECT_EQ(names(list), (QStringList{"A", "b", "a2", "c"}));
    MarkAll(list, false);
    // One box is already true before MarkAll(true), so the check shows that MarkAll sets every row
    // to true rather than toggling it.
    list[1].Bkup_Check = true;   // a box just clicked
    MarkAll(list, true);
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const ControlRow& r) { return r.Bkup_Check; }));
}

TEST(BackupList, EntryNamesAreTableFilesOfOneShapeOnly)
{
    struct Case {
        const char* entry;
        const char* table;   // nullptr: refused
    } cases[] = {{"Bkup12312026235959999_Lading.xml", "Lading"},
                 {"Bkup12312026235959999_PrintQ7.xml", "PrintQ7"},
                 {"Bkup12312026235959999_$SYS_x.xml", "$SYS_x"},
                 {"Bkup12312026235959999_.xml", nullptr},
                 {"Bkup12312026235959999_#WORK1.xml", nullptr},
                 {"Bkup12312026235959999_../Lading.xml", nullptr},
                 {"Bkup12312026235959999_a/b.xml", nullptr},
                 {"Bkup12312026235959999_Lading.XML", nullptr},
                 {"Bkup1231202623595999_Lading.xml", nullptr},
                 {"/Bkup12312026235959999_Lading.xml", nullptr},
                 {"dir/Bkup12312026235959999_Lading.xml", nullptr},
                 {"Bkup12312026235959999_La ding.xml", nullptr},
                 {"Bkup12312026235959999_Lading;DROP.xml", nullptr},
                 {"Lading.xml", nullptr}};
    for (const auto& c : cases) {
        const auto t = TableOfEntry(QString::fromUtf8(c.entry));
        if (c.table)
            EXPECT_EQ(t.value_or("<refused>"), QString::fromUtf8(c.table)) << c.entry;
        else
            EXPECT_FALSE(t.has_value()) << c.entry;
    }
    // The 17 digits are read as month, day, year, hour, minute, second, then three more digits
    // that the text leaves out.
    EXPECT_EQ(BackupMomentText("Bkup03142026091502123_"), "03/14/2026 09:15:02");
}

TEST(BackupList, TablesFromAFileAreDefinedOnlyFromNamesAndTypesTheRestoreKnows)
{
    using hv::recordset::Field;
    using hv::recordset::FieldType;
    // The key count passed below is 1, so only the first field, RCtr, forms the key. RCtr is the
    // one field whose last flag is set, and that field becomes the identity column.
    const QList<Field> good{{"RCtr", FieldType::Integer, 0, 0, 0, false, true},
                            {"Name", FieldType::Text, 40},
                            {"Notes", FieldType::LongText},
                            {"Big", FieldType::BigInt},
                            {"Amount", FieldType::Money},
                            {"Rate", FieldType::Decimal, 0, 9, 3},
                            {"At", FieldType::DateTime},
                            {"Pic", FieldType::LongBinary},
                            {"Flag", FieldType::Bit},
                            {"F", FieldType::Float}};
    const auto def = TableDefFromFile("PrintQ7", good, 1);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->key, QStringList{"RCtr"});
    EXPECT_TRUE(def->columns[0].identity);
    EXPECT_EQ(def->columns[1].type, hv::db::ColumnType::VarChar);
    EXPECT_EQ(def->columns[1].size, 40);
    EXPECT_EQ(def->columns[3].type, hv::db::ColumnType::BigInt);
    EXPECT_EQ(def->columns[5].size, 9);
    EXPECT_EQ(def->columns[5].scale, 3);

    // Each refused case below differs from the accepted list by one appended field.
    auto with = [&](Field f) {
        QList<Field> fields = good;
        fields << f;
        return fields;
    };
    EXPECT_FALSE(TableDefFromFile("PrintQ7", with({"Bad Name", FieldType::Text, 5}), 1));
    EXPECT_FALSE(TableDefFromFile("PrintQ7", with({"x);DROP TABLE Lading;--", FieldType::Text, 5}), 1));
    EXPECT_FALSE(TableDefFromFile("PrintQ7", with({"#x", FieldType::Text, 5}), 1));
    // NAME repeats Name in a different case, so the duplicate is refused.
    EXPECT_FALSE(TableDefFromFile("PrintQ7", with({"NAME", FieldType::Text, 5}), 1));
    EXPECT_FALSE(TableDefFromFile("PrintQ7", with({"D", FieldType::Decimal, 0, 0, 0}), 1));
    // This text field sets both trailing flags and is refused, while RCtr sets only the last one
    // and is accepted.
    EXPECT_FALSE(TableDefFromFile("PrintQ7", with({"A", FieldType::Text, 5, 0, 0, true, true}), 1));
    EXPECT_FALSE(TableDefFromFile("Print Q", good, 1));
    EXPECT_FALSE(TableDefFromFile("#PrintQ", good, 1));
    // Eleven key columns is more than the ten fields given, and an empty field list is refused
    // too.
    EXPECT_FALSE(TableDefFromFile("PrintQ7", good, 11));
    EXPECT_FALSE(TableDefFromFile("PrintQ7", {}, 0));
}

} // namespace
