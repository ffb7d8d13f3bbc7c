// The table descriptions against the reference create statements (Transact-SQL text, one line
// per column), and the look-ups other code relies on.
#include "CreateTables.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

using hv::db::ColumnDef;
using hv::db::ColumnType;
using hv::db::TableDef;

namespace {

// One reference statement as read: the table description built from its lines, plus a note for
// each line that could not be read cleanly; the comparison test expects the notes to be empty.
struct ParsedTable {
    TableDef def;
    QStringList problems;
};

// Lower-cases the type word before the look-up, so "VarChar" and "varchar" both give
// ColumnType::VarChar; a word missing from the table, such as "nvarchar", gives nullopt, which the
// parser records as a problem instead of guessing a type.
std::optional<ColumnType> typeFromName(const QString& name)
{
    // Built once, on the first call; every key is lower case because the look-up lowers its
    // argument.
    static const QHash<QString, ColumnType> types = {
        {QStringLiteral("varchar"), ColumnType::VarChar}, {QStringLiteral("char"), ColumnType::Char},
        {QStringLiteral("int"), ColumnType::Int},         {QStringLiteral("smallint"), ColumnType::SmallInt},
        {QStringLiteral("tinyint"), ColumnType::TinyInt}, {QStringLiteral("bigint"), ColumnType::BigInt},
        {QStringLiteral("bit"), ColumnType::Bit},         {QStringLiteral("money"), ColumnType::Money},
        {QStringLiteral("decimal"), ColumnType::Decimal}, {QStringLiteral("datetime"), ColumnType::DateTime},
        {QStringLiteral("text"), ColumnType::Text},       {QStringLiteral("ntext"), ColumnType::NText},
        {QStringLiteral("image"), ColumnType::Image},     {QStringLiteral("float"), ColumnType::Float},
        {QStringLiteral("real"), ColumnType::Real},
    };
    const auto it = types.constFind(name.toLower());
    if (it == types.cend())
        return std::nullopt;
    return *it;
}

// Reads "Create Table dbo.<name>" statements, each ended by a line "GO". The first column line
// begins with "(", the statement's last line ends with ")"; a line "Primary Key (a, b)" names a
// key of several columns.
std::vector<ParsedTable> parseReference(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << qPrintable(path);
        return {};
    }
    // Splitting on '\n' alone is enough because the Text open mode turns "\r\n" into "\n" while
    // reading, and each line is trimmed afterwards anyway.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Case-sensitive and anchored: only "Create Table dbo.<word>" opens a statement, and any other
    // spelling is treated as a body line.
    static const QRegularExpression head(QStringLiteral("^Create Table dbo\\.(\\w+)$"));
    // Captures the comma-separated list between the parentheses; the names are split and trimmed
    // by the caller.
    static const QRegularExpression keyLine(QStringLiteral("^Primary Key \\(([^)]*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    // Captures name, type, optional size, optional scale and the rest, which must be empty or
    // start with a space; e.g. "Amount decimal(12,2) Not Null Default 0" gives "Amount",
    // "decimal", "12", "2" and " Not Null Default 0".
    static const QRegularExpression columnLine(QStringLiteral("^(\\w+) (\\w+)(?:\\((\\d+)(?:,(\\d+))?\\))?((?: .*)?)$"));
    // Only integer defaults, optionally negative, are recognised; any other default stays in the
    // rest and is reported as unread words.
    static const QRegularExpression defaultPart(QStringLiteral("\\bDefault (-?\\d+)\\b"), QRegularExpression::CaseInsensitiveOption);

    std::vector<ParsedTable> tables;
    QStringList body;
    // Points at tables.back() between a head line and its GO, and is null otherwise, so a GO
    // without a head is reported rather than filling the previous table twice.
    ParsedTable* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Blank lines and "--" comment lines are skipped everywhere, including inside a statement.
        if (line.isEmpty() || line.startsWith(u"--"))
            continue;
        // A head line starts a new table and discards lines gathered since the last GO, so stray
        // text between statements never reaches a table.
        if (const auto m = head.match(line); m.hasMatch()) {
            tables.push_back({});
            current = &tables.back();
            current->def.name = m.captured(1);
            body.clear();
            continue;
        }
        // Every other line is only gathered; the body is read as a whole when GO arrives, because
        // the first and last lines need different handling.
        if (line != u"GO") {
            body << line;
            continue;
        }
        if (!current) {
            ADD_FAILURE() << "GO without a statement";
            continue;
        }
        // A one-line body is both first and last, so it loses its "(" and its ")" in the same
        // pass.
        for (int i = 0; i < body.size(); ++i) {
            QString l = body[i];
            if (i == 0) {
                if (!l.startsWith(u'('))
                    current->problems << QStringLiteral("first line does not open: ") + l;
                l.remove(0, 1);
            }
            if (i == body.size() - 1) {
                if (!l.endsWith(u')'))
                    current->problems << QStringLiteral("last line does not close: ") + l;
                l.chop(1);
            } else if (l.endsWith(u',')) {
                l.chop(1);
            } else if (!body[i + 1].startsWith(u"Primary Key", Qt::CaseInsensitive)) {
                current->problems << QStringLiteral("line without a comma: ") + l;
            }
            // A key line adds no column, only key names in the listed order; e.g. "Primary Key (A,
            // B)" gives key {"A", "B"}.
            if (const auto k = keyLine.match(l); k.hasMatch()) {
                for (const QString& c : k.captured(1).split(u','))
                    current->def.key << c.trimmed();
                continue;
            }
            const auto m = columnLine.match(l);
            if (!m.hasMatch()) {
                current->problems << QStringLiteral("unreadable line: ") + l;
                continue;
            }
            ColumnDef c;
            c.name = m.captured(1);
            const auto type = typeFromName(m.captured(2));
            if (!type) {
                current->problems << QStringLiteral("unknown type: ") + l;
                continue;
            }
            c.type = *type;
            // Absent captures are empty strings, which toInt turns into 0, so size 0 and scale 0
            // mean "no size given"; describe relies on this.
            c.size = m.captured(3).toInt();
            c.scale = m.captured(4).toInt();
            // Each known phrase is removed once found, so whatever is left afterwards is something
            // the parser did not understand.
            QString rest = m.captured(5);
            // Only the exact phrase "Identity(1,1)", in any case, is recognised; any other seed or
            // step stays in the rest and is reported.
            if (rest.contains(QStringLiteral("Identity(1,1)"), Qt::CaseInsensitive)) {
                c.identity = true;
                rest.remove(QStringLiteral("Identity(1,1)"), Qt::CaseInsensitive);
            }
            // An inline key is appended to the key list in column order, the same list a separate
            // key line fills.
            if (rest.contains(QStringLiteral("Primary Key"), Qt::CaseInsensitive)) {
                current->def.key << c.name;
                rest.remove(QStringLiteral("Primary Key"), Qt::CaseInsensitive);
            }
            if (rest.contains(QStringLiteral("Not Null"), Qt::CaseInsensitive)) {
                c.nullable = false;
                rest.remove(QStringLiteral("Not Null"), Qt::CaseInsensitive);
            }
            // Searched after "Not Null" is gone; e.g. "Default -1" gives defaultValue -1, and the
            // match is cut out by its position so nothing of it stays in the rest.
            if (const auto d = defaultPart.match(rest); d.hasMatch()) {
                c.defaultValue = d.captured(1).toLongLong();
                rest.remove(d.capturedStart(), d.capturedLength());
            }
            if (!rest.trimmed().isEmpty())
                current->problems << QStringLiteral("unread words: ") + rest;
            current->def.columns.push_back(c);
        }
        // The server makes key columns NOT NULL.
        for (ColumnDef& c : current->def.columns)
            if (current->def.isKeyColumn(c.name) || c.identity)
                c.nullable = false;
        // Cleared so that a second GO before the next head line is reported as a failure.
        current = nullptr;
    }
    return tables;
}

// Flattens a column into one string so that the vectors compared in the test show the differing
// columns readably; size and scale are printed together whenever either is non-zero, so
// varchar(30) appears as "(30,0)", and a default of 0 is still printed because only an absent
// default is left out.
std::string describe(const ColumnDef& c)
{
    QString s = c.name + u' ' + hv::db::columnTypeName(c.type);
    if (c.size || c.scale)
        s += QStringLiteral("(%1,%2)").arg(c.size).arg(c.scale);
    if (!c.nullable)
        s += QStringLiteral(" not null");
    if (c.defaultValue)
        s += QStringLiteral(" default %1").arg(*c.defaultValue);
    if (c.identity)
        s += QStringLiteral(" identity");
    return s.toStdString();
}

TEST(TableDefs, EveryTableMatchesTheReferenceStatementsColumnForColumn)
{
    const auto parsed = parseReference(hvtest::sourceDir() + QStringLiteral("/tests/schema/reference_tables.sql"));
    // Stops the test on a count mismatch, since the look-ups below would then report confusing
    // differences.
    ASSERT_EQ(parsed.size(), hv::schema::allTables().size());
    QSet<QString> seen;
    for (const ParsedTable& p : parsed) {
        SCOPED_TRACE(p.def.name.toStdString());
        EXPECT_TRUE(p.problems.isEmpty()) << p.problems.join(u"; ").toStdString();
        const TableDef* def = hv::schema::findTable(p.def.name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, p.def.name);   // spelled the same
        seen.insert(def->name);
        EXPECT_EQ(def->key, p.def.key);
        std::vector<std::string> want, have;
        for (const ColumnDef& c : p.def.columns)
            want.push_back(describe(c));
        for (const ColumnDef& c : def->columns)
            have.push_back(describe(c));
        // Comparing the strings in sequence checks column order as well as type, size,
        // nullability, default and identity.
        EXPECT_EQ(have, want);
    }
    // findTable ignores case, so two statements could resolve to the same table; equal sizes
    // together with equal counts mean each table is matched exactly once.
    EXPECT_EQ(seen.size(), static_cast<qsizetype>(parsed.size()));
}

TEST(TableDefs, PermanentTablesAndRoutinesComeInCreationOrder)
{
    const QStringList order = {
        "BackupControl", "CarInfo", "CarInfoPD", "Carriers", "Cons", "Control", "CustOrderInfo", "Defaults",
        "ImportDefs", "Inventory", "InvenLoc", "InvenSupp", "Lading", "LookCarDesc", "LookCarLTLClass",
        "LookCarLTLNMFC", "LookCarType", "Origins", "Path", "QueryControl", "QueryMaster", "Queue", "SpclInst", "Users"};
    // The permanent tables come in this exact order; BOL is checked only in allTables, where it
    // must come last.
    EXPECT_EQ(hv::schema::permanentTableNames(), order);
    QStringList all;
    for (const TableDef* t : hv::schema::allTables())
        all << t->name;
    EXPECT_EQ(all, order + QStringList{"BOL"});
    QStringList routines;
    for (const hv::TableRoutine& r : hv::TableRoutines()) {
        routines << r.table;
        // Looking up the lower-cased name must return the same create function, which shows that
        // the routine look-up ignores case.
        EXPECT_EQ(hv::FindTableRoutine(r.table.toLower()), r.create) << r.table.toStdString();
    }
    EXPECT_EQ(routines, all);
    EXPECT_EQ(hv::FindTableRoutine(u"WORK"), nullptr);
}

TEST(TableDefs, NamesAreFoundInAnyCaseAndGiveTheirOwnSpelling)
{
    ASSERT_NE(hv::schema::findTable(u"LADING"), nullptr);
    EXPECT_EQ(hv::schema::findTable(u"lading")->name, QStringLiteral("Lading"));
    EXPECT_EQ(hv::schema::canonicalTableName(u"invensupp"), QStringLiteral("InvenSupp"));
    // A name with a "#" prefix is not found.
    EXPECT_EQ(hv::schema::findTable(u"#WORK01022024000000000"), nullptr);
    EXPECT_EQ(hv::schema::canonicalTableName(u"Ladings"), QString());

    EXPECT_EQ(hv::schema::canonicalColumnName(u"lano"), QStringLiteral("LaNo"));
    EXPECT_EQ(hv::schema::canonicalColumnName(u"bolcaPronobarcode"), QStringLiteral("BOLCaProNoBarcode"));
    EXPECT_EQ(hv::schema::canonicalColumnName(u"path_reportlink"), QStringLiteral("Path_ReportLink"));
    // A longer name that merely starts with a known column name gives an empty string, so there is
    // no partial matching.
    EXPECT_EQ(hv::schema::canonicalColumnName(u"LaNumber"), QString());

    const hv::db::ColumnDef* c = hv::schema::findColumn(u"defaults", u"DEFNOEANLENGTH");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, QStringLiteral("DefNoEANLength"));
    // findColumn searches only the named table: "LaNo" is a known column name, but it is not found
    // in Defaults.
    EXPECT_EQ(hv::schema::findColumn(u"Defaults", u"LaNo"), nullptr);
    EXPECT_EQ(hv::schema::findTable(u"Path")->canonicalColumnName(u"PATH_PATH"), QStringLiteral("Path_Path"));
    EXPECT_EQ(hv::schema::findTable(u"Path")->columnIndex(u"path_filename"), 3);
}

// canonicalColumnName needs no table because no column name appears twice, in any case.
TEST(TableDefs, ColumnNamesAreUniqueAcrossTables)
{
    std::map<QString, QString> owner;
    for (const TableDef* t : hv::schema::allTables())
        for (const ColumnDef& c : t->columns) {
            // Upper-cased keys make names that differ only in case collide; emplace keeps the
            // first owner, which the failure message names next to the second table.
            const auto [it, inserted] = owner.emplace(c.name.toUpper(), t->name);
            EXPECT_TRUE(inserted) << c.name.toStdString() << " in " << t->name.toStdString() << " and " << it->second.toStdString();
        }
}

} // namespace
