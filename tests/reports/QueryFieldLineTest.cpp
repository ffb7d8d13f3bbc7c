/*
 * Tests the conversion between one query field record and one "~"-separated line of a multi-line
 * text: the field name, five selectors and a one-letter type, each followed by "~".
 * QueryFieldToLine writes a record into the text, and QueryFieldFromLine reads a chosen line back
 * into a record. IsStorableSelector decides whether a selector can be written without moving later
 * fields. The record and fieldsOf helpers build records and flatten them for comparison.
 */
#include "QueryFieldLine.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace hv::reports;

namespace {

// Builds a record from its name, up to five selectors in order (the first goes into Selectors[0],
// read back as selector 1) and a type; any selectors left out stay default.
QueryFieldRecord record(const QString& name, std::initializer_list<QString> selectors = {}, const QString& type = {})
{
    QueryFieldRecord r;
    r.FieldName = name;
    int i = 0;
    for (const QString& s : selectors)
        r.Selectors[i++] = s;
    r.SelectorType = type;
    return r;
}

// Flattens a record to seven strings (name, the five selectors, type), matching the order of the
// "want" lists below so that a failure shows which field differs.
QStringList fieldsOf(const QueryFieldRecord& r)
{
    QStringList l{r.FieldName.str()};
    for (const auto& s : r.Selectors)
        l << s.str();
    l << r.SelectorType.str();
    return l;
}

TEST(QueryFieldLine, AFieldWithoutCriteriaIsItsNameAndSevenTildes)
{
    // Seven tildes: the six empty fields after the name each end with "~", and so does the name.
    EXPECT_EQ(QueryFieldLineText(record(QStringLiteral("LaNo"))), QStringLiteral("LaNo~~~~~~~"));
    QString memo;
    ASSERT_TRUE(QueryFieldToLine(memo, record(QStringLiteral("LaNo")), 0));
    // Writing at 0 to an empty text appends the line with a CRLF ending.
    EXPECT_EQ(memo, QStringLiteral("LaNo~~~~~~~\r\n"));
    // The record is filled beforehand so the check shows that reading replaces every field,
    // including the selectors and type the line leaves empty.
    QueryFieldRecord back = record(QStringLiteral("old"), {QStringLiteral("x")}, QStringLiteral("C"));
    QueryFieldFromLine(memo, back, 0);
    EXPECT_EQ(back, record(QStringLiteral("LaNo")));
}

TEST(QueryFieldLine, LinesAreReadIntoTheRecord)
{
    const QString filled = QStringLiteral("filled");
    const struct {
        const char* name;
        QString line;
        QStringList want;   // field name, selectors 1 to 5, type
    } cases[] = {
        {"seven fields", QStringLiteral("LaDate~01/01/2011~12/31/2011~~~~J~"),
         {"LaDate", "01/01/2011", "12/31/2011", "", "", "", "J"}},
        {"all selectors", QStringLiteral("CaName~a~b~c~d~e~A~"), {"CaName", "a", "b", "c", "d", "e", "A"}},
        {"text after the last tilde ignored", QStringLiteral("CaName~a~b~c~d~e~A~tail"), {"CaName", "a", "b", "c", "d", "e", "A"}},
        {"fields past the seventh ignored", QStringLiteral("CaName~a~b~c~d~e~A~more~x~"), {"CaName", "a", "b", "c", "d", "e", "A"}},
        // Fields the line lacks keep what the record held.
        {"short line", QStringLiteral("CoName~acme~"), {"CoName", "acme", filled, filled, filled, filled, "f"}},
        {"name only", QStringLiteral("CoName~"), {"CoName", filled, filled, filled, filled, filled, "f"}},
        {"no tilde at all", QStringLiteral("CoName"), {filled, filled, filled, filled, filled, filled, "f"}},
        {"empty line", QString(), {filled, filled, filled, filled, filled, filled, "f"}},
        // Each field is cut to its width: 50, 20, 1.
        {"cut to widths", QString(60, u'N') + u'~' + QString(25, u's') + u'~' + QStringLiteral("~~~~AB~"),
         {QString(50, u'N'), QString(20, u's'), "", "", "", "", "A"}},
    };
    for (const auto& c : cases) {
        // Every field is prefilled with "filled" (type "f") so each case shows which fields the
        // line set and which it left alone.
        QueryFieldRecord r = record(filled, {filled, filled, filled, filled, filled}, QStringLiteral("f"));
        // The tested line is wrapped between two other CRLF lines and read at index 1, so reading
        // picks out the second line and ignores its neighbours.
        QueryFieldFromLine(QStringLiteral("First~~~~~~~\r\n") + c.line + QStringLiteral("\r\nLast~~~~~~~\r\n"), r, 1);
        EXPECT_EQ(fieldsOf(r), c.want) << c.name;
    }
}

TEST(QueryFieldLine, LinesByIndexAndMissingLines)
{
    // The separators are mixed (a bare LF, then CRLF) and the last line has no ending, so all
    // three lines must still be found at 0, 1 and 2.
    const QString memo = QStringLiteral("LaNo~~~~~~~\nCaName~acme~~~~~A~\r\nLaDate~~~~~~G~");
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "LaNo"}, {1, "CaName"}, {2, "LaDate"}, {3, "keep"}, {-1, "keep"}};
    for (const auto& c : cases) {
        QueryFieldRecord r = record(QStringLiteral("keep"));
        QueryFieldFromLine(memo, r, c.index);
        EXPECT_EQ(r.FieldName.str(), QString::fromUtf8(c.name)) << c.index;
    }
    QueryFieldRecord r;
    // Reading from an empty text changes nothing, so a default record stays equal to a default
    // record.
    QueryFieldFromLine(QString(), r, 0);
    EXPECT_EQ(r, QueryFieldRecord());
}

TEST(QueryFieldLine, WritingAppendsOrReplacesByLineNumber)
{
    QString memo = QStringLiteral("LaNo~~~~~~~\r\nCaName~~~~~~~\r\n");
    // On writing, 0 appends after the last line, while 1 and up replace that line counting from 1,
    // unlike reading, which counts from 0.
    ASSERT_TRUE(QueryFieldToLine(memo, record(QStringLiteral("CoName"), {QStringLiteral("acme")}, QStringLiteral("A")), 0));
    EXPECT_EQ(memo, QStringLiteral("LaNo~~~~~~~\r\nCaName~~~~~~~\r\nCoName~acme~~~~~A~\r\n"));
    ASSERT_TRUE(QueryFieldToLine(memo, record(QStringLiteral("LaDate"), {}, QStringLiteral("G")), 2));
    EXPECT_EQ(memo, QStringLiteral("LaNo~~~~~~~\r\nLaDate~~~~~~G~\r\nCoName~acme~~~~~A~\r\n"));
    ASSERT_TRUE(QueryFieldToLine(memo, record(QStringLiteral("LaShipped"), {QStringLiteral("1")}, QStringLiteral("C")), 1));
    EXPECT_EQ(memo, QStringLiteral("LaShipped~1~~~~~C~\r\nLaDate~~~~~~G~\r\nCoName~acme~~~~~A~\r\n"));
    // Past the last line: nothing changes.
    const QString before = memo;
    EXPECT_FALSE(QueryFieldToLine(memo, record(QStringLiteral("X")), 4));
    EXPECT_FALSE(QueryFieldToLine(memo, record(QStringLiteral("X")), -1));
    EXPECT_EQ(memo, before);
}

TEST(QueryFieldLine, AWrittenRecordReadsBackTheSame)
{
    // Round trips at the widths' limits (50-character name, 20-character selectors), with an empty
    // middle selector, and with quotes and a comma, which are ordinary characters in this format.
    const QueryFieldRecord cases[] = {
        record(QStringLiteral("LaNo")),
        record(QStringLiteral("CaName"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")},
               QStringLiteral("B")),
        record(QString(50, u'F'), {QString(20, u'1'), {}, QString(20, u'3')}, QStringLiteral("J")),
        record(QStringLiteral("CoName"), {QStringLiteral("O'Brien, \"x\"")}, QStringLiteral("A")),
    };
    for (const auto& c : cases) {
        QString memo;
        ASSERT_TRUE(QueryFieldToLine(memo, c, 0));
        QueryFieldRecord back;
        QueryFieldFromLine(memo, back, 0);
        EXPECT_EQ(back, c) << qPrintable(memo);
    }
}

TEST(QueryFieldLine, SelectorsThatWouldShiftTheLineAreNotStorable)
{
    const struct {
        const char* selector;
        bool storable;
    } cases[] = {
        {"acme", true}, {"", true}, {"%corn%", true}, {"x' or 'a'='a", true},
        {"~", false}, {"a~b", false}, {"a\nb", false}, {"a\r", false},
    };
    // Quotes, percent signs and SQL-looking text can be stored; only "~" and line breaks (LF or
    // CR) are refused, since they would split a field or a line.
    for (const auto& c : cases)
        EXPECT_EQ(IsStorableSelector(QString::fromUtf8(c.selector)), c.storable) << c.selector;
    // Why: a "~" in a selector moves every later field one place on.
    QString memo;
    // QueryFieldToLine itself still writes such a selector, so callers must check
    // IsStorableSelector first: "a~b" reads back as selector 1 "a" and selector 2 "b", and the
    // type slot gets what was meant for the next field.
    ASSERT_TRUE(QueryFieldToLine(memo, record(QStringLiteral("CoName"), {QStringLiteral("a~b")}, QStringLiteral("A")), 0));
    QueryFieldRecord back;
    QueryFieldFromLine(memo, back, 0);
    EXPECT_EQ(back.Selectors[1].str(), QStringLiteral("b"));
    EXPECT_NE(back.SelectorType.str(), QStringLiteral("A"));
}

} // namespace
