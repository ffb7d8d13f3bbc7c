// The text routines and the line splitter of the delimited file imports.
#include "DelimitedLine.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hv;

namespace {

struct AmountCase {
    const char* text;
    double expected;
};

class ParseAmountTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ParseAmountTest, ReadsOnlyWholeDecimalNumbers)
{
    const AmountCase& c = GetParam();
    const double value = ParseAmount(QString::fromUtf8(c.text));
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseAmountTest,
                         ::testing::Values(AmountCase{"$1,234.50", 1234.5}, AmountCase{"12 %", 12},
                                           AmountCase{"1.5e2", 150}, AmountCase{"-3", -3}, AmountCase{"", 0},
                                           AmountCase{"abc", 0}, AmountCase{"(5)", 0}, AmountCase{"1250lbs", 0},
                                           AmountCase{"inf", 0}, AmountCase{"-inf", 0}, AmountCase{"nan", 0},
                                           AmountCase{"infinity", 0}, AmountCase{"0x1A", 0},
                                           AmountCase{"1e999", 0}, AmountCase{".5", 0.5}, AmountCase{"+7.", 7},
                                           AmountCase{"1e", 0}, AmountCase{"1e+", 0}, AmountCase{"-", 0},
                                           AmountCase{".", 0}, AmountCase{"1.2.3", 0}, AmountCase{" 4 5 ", 45},
                                           AmountCase{"2.5E-1", 0.25}, AmountCase{"$ -1,000", -1000},
                                           AmountCase{"1\t", 0}, AmountCase{"\xef\xbc\x91", 0},   // full-width 1
                                           AmountCase{"e5", 0}, AmountCase{"--1", 0}));

TEST(TextRoutinesImport, BlanksReplaceDelimitersFindMemoLine)
{
    EXPECT_EQ(Blanks(-1), QString());
    EXPECT_EQ(Blanks(0), QString());
    EXPECT_EQ(Blanks(3), QStringLiteral("   "));

    const QString text = QStringLiteral("say \"hi\", it's \"me\"");
    EXPECT_EQ(ReplaceDelimiters(text, true, QStringLiteral(" "), false, {}, false, {}),
              QStringLiteral("say  hi , it's  me "));
    EXPECT_EQ(ReplaceDelimiters(text, false, QStringLiteral("x"), false, QStringLiteral("x"), false, QStringLiteral("x")),
              text);
    EXPECT_EQ(ReplaceDelimiters(text, false, {}, true, {}, true, QStringLiteral(";;")),
              QStringLiteral("say \"hi\";; its \"me\""));

    const QStringList memo{QStringLiteral("CaNo"), QStringLiteral("CaName"), QStringLiteral("caname")};
    EXPECT_EQ(FindMemoLine(memo, QStringLiteral("caname")), 1);
    EXPECT_EQ(FindMemoLine(memo, QStringLiteral("CANO")), 0);
    EXPECT_EQ(FindMemoLine(memo, QStringLiteral("CaPostal")), -1);
    EXPECT_EQ(FindMemoLine({}, QString()), -1);
}

struct SplitCase {
    const char* name;
    const char* line;
    char16_t delimiter;
    Apostrophes apostrophes;
    QStringList expected;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, CutsTheLineIntoValues)
{
    const SplitCase& c = GetParam();
    const SplitLine split = SplitDelimitedLine(QString::fromUtf8(c.line), QChar(c.delimiter), c.apostrophes);
    EXPECT_EQ(split.values, c.expected) << c.name;
    EXPECT_EQ(split.position, 0);
    for (const QString& v : split.values)
        EXPECT_FALSE(v.endsWith(u' ')) << c.name;
}

const auto B = Apostrophes::Blanked;
const auto K = Apostrophes::Kept;

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(
        SplitCase{"empty values and final delimiter", "a,,b,", u',', B, {"a", "", "b", ""}},
        SplitCase{"quoted keeps commas", "\"x,y\",z", u',', B, {"x,y", "z"}},
        SplitCase{"unclosed quote takes the rest", "a,\"open,never closed", u',', B, {"a", "open,never closed"}},
        SplitCase{"apostrophe in plain value", "it's,b", u',', B, {"it s", "b"}},
        SplitCase{"apostrophe kept", "it's,b", u',', K, {"it's", "b"}},
        SplitCase{"trailing blanks go, leading stay", "a  ,  b  ", u',', B, {"a", "  b"}},
        SplitCase{"doubled quote is one quote", "\"a\"\"b\",c", u',', B, {"a\"b", "c"}},
        SplitCase{"doubled quote at the end", "\"12\"\" pipe\"", u',', K, {"12\" pipe"}},
        SplitCase{"empty quoted value", "\"\",x", u',', B, {"", "x"}},
        SplitCase{"apostrophe quotes", "'q,r',s", u',', K, {"q,r", "s"}},
        SplitCase{"character after closing quote skipped", "\"abc\"x,d", u',', B, {"abc", "", "d"}},
        SplitCase{"delimiter right after closing quote at end", "\"abc\",", u',', B, {"abc", ""}},
        SplitCase{"quoted value alone", "\"abc\"", u',', B, {"abc"}},
        SplitCase{"quote inside a plain value", "5\" pipe,x", u',', K, {"5\" pipe", "x"}},
        SplitCase{"semicolon", "a;b,c;", u';', B, {"a", "b,c", ""}},
        SplitCase{"tab", "a\tb c\t\"d\te\"", u'\t', B, {"a", "b c", "d\te"}},
        SplitCase{"empty line", "", u',', B, {}},
        SplitCase{"lone delimiter", ",", u',', B, {"", ""}},
        SplitCase{"apostrophe at the end leaves no blank", "ab'", u',', B, {"ab"}},
        SplitCase{"blank quoted value", "\"   \",1", u',', B, {"", "1"}}),
    [](const auto& info) {
        QString n = QString::fromUtf8(info.param.name);
        for (QChar& ch : n)
            if (!ch.isLetterOrNumber())
                ch = u'_';
        return n.toStdString();
    });

TEST(ParseData, StopsAfterTheMaximumAndTellsWhere)
{
    struct Case {
        const char* line;
        int maxCount;
        QStringList values;
        qsizetype position;
    };
    const Case cases[] = {
        {"a,b,c,d", 2, {"a", "b"}, 4},
        {"a,b,c,d", 0, {"a", "b", "c", "d"}, 0},
        {"a,b,c,d", 4, {"a", "b", "c", "d"}, 0},
        {"a,b,c,d", 9, {"a", "b", "c", "d"}, 0},
        {"\"x,y\",z,w", 1, {"x,y"}, 6},
        {"it's,b,", 2, {"it's", "b"}, 7},
        {"it's,b,", 3, {"it's", "b", ""}, 0},
    };
    for (const Case& c : cases) {
        QStringList lines{QStringLiteral("left over")};
        qsizetype position = -1;
        ParseData(QString::fromUtf8(c.line), u',', lines, c.maxCount, position);
        EXPECT_EQ(lines, c.values) << c.line << " max " << c.maxCount;
        EXPECT_EQ(position, c.position) << c.line << " max " << c.maxCount;
    }
}

TEST(ImportFileText, DecodesUtf8OrWindows1252AndCutsLines)
{
    EXPECT_EQ(DecodeImportText(QByteArray("Caf\xc3\xa9")), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(DecodeImportText(QByteArray("\xef\xbb\xbf" "a,b")), QStringLiteral("a,b"));
    EXPECT_EQ(DecodeImportText(QByteArray("Caf\xe9 \x80\x96")), QStringLiteral("Caf\u00e9 \u20ac\u2013"));
    EXPECT_EQ(DecodeImportText(QByteArray()), QString());

    EXPECT_EQ(ImportLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(ImportLines(QStringLiteral("a\n")), QStringList{"a"});
    EXPECT_EQ(ImportLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(ImportLines(QString()), QStringList{});

    EXPECT_EQ(ImportDelimiter(0), QChar(u','));
    EXPECT_EQ(ImportDelimiter(1), QChar(u';'));
    EXPECT_EQ(ImportDelimiter(2), QChar(u'\t'));
}

} // namespace
