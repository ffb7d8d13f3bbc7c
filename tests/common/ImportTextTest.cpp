// The text routines and the line splitter of the delimited file imports.
#include "DelimitedLine.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace std::literals;

using namespace hv;

namespace {

struct AmountCase {
    const char* text;
    double expected;
};

// This is the fixture for the parameterised amount cases.
class ParseAmountTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ParseAmountTest, ReadsOnlyWholeDecimalNumbers)
{
    const AmountCase& c = GetParam();
    const double value = ParseAmount(QString::fromUtf8(c.text));
    // Every result must be finite: "inf", "nan" and "1e999", which is past the range of a double,
    // all read as 0.
    EXPECT_TRUE(std::isfinite(value));
    // The cases show that the currency sign, thousands commas, a percent sign and blanks are
    // dropped ("$1,234.50" gives 1234.5, " 4 5 " gives 45). Trailing letters, parentheses, hex, a
    // second point, a doubled sign or a tab give 0.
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
    // A negative count gives an empty string, as zero does.
    EXPECT_EQ(Blanks(-1), QString());
    EXPECT_EQ(Blanks(0), QString());
    EXPECT_EQ(Blanks(3), QStringLiteral("   "));

    const QString text = QStringLiteral("say \"hi\", it's \"me\"");
    // With only the first flag set, each double quote becomes the given blank, and the apostrophe
    // stays.
    EXPECT_EQ(ReplaceDelimiters(text, true, QStringLiteral(" "), false, {}, false, {}),
              QStringLiteral("say  hi , it's  me "));
    // With every flag off, the text comes back unchanged, whatever the replacement strings are.
    EXPECT_EQ(ReplaceDelimiters(text, false, QStringLiteral("x"), false, QStringLiteral("x"), false, QStringLiteral("x")),
              text);
    // The second flag with an empty replacement drops the apostrophe. The third replaces the comma
    // with ";;".
    EXPECT_EQ(ReplaceDelimiters(text, false, {}, true, {}, true, QStringLiteral(";;")),
              QStringLiteral("say \"hi\";; its \"me\""));

    const QStringList memo{QStringLiteral("CaNo"), QStringLiteral("CaName"), QStringLiteral("caname")};
    // The match ignores case and the first match wins, so "caname" finds index 1 ("CaName"), not
    // the exact spelling at index 2.
    EXPECT_EQ(FindMemoLine(memo, QStringLiteral("caname")), 1);
    EXPECT_EQ(FindMemoLine(memo, QStringLiteral("CANO")), 0);
    // A name that matches no line gives -1, as an empty list does.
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
    // With no maximum the whole line is taken, so the position is 0.
    EXPECT_EQ(split.position, 0);
    // Trailing blanks are cut from every value, including the blank left where a blanked
    // apostrophe ends a value.
    for (const QString& v : split.values)
        EXPECT_FALSE(v.endsWith(u' ')) << c.name;
}

// B blanks an apostrophe inside a plain value ("it's" becomes "it s"), and K keeps it.
const auto B = Apostrophes::Blanked;
const auto K = Apostrophes::Kept;

// After a closing quote, the next character is skipped as if it were the delimiter. So
// "\"abc\"x,d" gives "abc", then the empty value before the comma, then "d".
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
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes '_'. For example, "lone delimiter" becomes "lone_delimiter".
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
    // The position is where the next unread value starts, and 0 when the line was taken whole; a
    // maximum of 0 means no limit. For "a,b,c,d" with 2, "b" ends at 3 and its comma is passed,
    // giving 4. For "it's,b," with 2, the final comma is passed, giving 7, the line's length. A
    // third, empty value still remains, so this is not 0.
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
        // The list starts with a stray entry and the position starts at -1. The expected results
        // thus show that ParseData replaces the list rather than appending, and sets the position
        // in every case.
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
    // A leading byte-order mark is dropped.
    EXPECT_EQ(DecodeImportText(QByteArray("\xef\xbb\xbf" "a,b")), QStringLiteral("a,b"));
    // Text that is not valid UTF-8 is read as Windows-1252, so 0xE9, 0x80 and 0x96 become é, € and
    // an en dash.
    EXPECT_EQ(DecodeImportText(QByteArray("Caf\xe9 \x80\x96")), QStringLiteral("Caf\u00e9 \u20ac\u2013"));
    EXPECT_EQ(DecodeImportText(QByteArray()), QString());

    // CRLF, LF and a lone CR each end a line.
    EXPECT_EQ(ImportLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    // A final line end adds no empty last line, but an empty line between two lines stays.
    EXPECT_EQ(ImportLines(QStringLiteral("a\n")), QStringList{"a"});
    EXPECT_EQ(ImportLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(ImportLines(QString()), QStringList{});

    EXPECT_EQ(ImportDelimiter(0), QChar(u','));
    EXPECT_EQ(ImportDelimiter(1), QChar(u';'));
    EXPECT_EQ(ImportDelimiter(2), QChar(u'\t'));
}

TEST(ImportFileText, DecidesTheEncodingLineByLine)
{
    // One stray Windows-1252 byte spoils only its own line.
    const QByteArray bytes = "Caf\xc3\xa9 M\xc3\xbcller,1\r\n"
                             "Caf\xe9 M\xfcller,2\r\n"
                             "\xe2\x82\xac 5,3\n";
    // Only the second line holds lone Windows-1252 bytes. The first and third lines are still read
    // as UTF-8, the third's € coming from its three-byte sequence.
    EXPECT_EQ(ImportLines(DecodeImportText(bytes)),
              (QStringList{QStringLiteral("Caf\u00e9 M\u00fcller,1"), QStringLiteral("Caf\u00e9 M\u00fcller,2"),
                           QStringLiteral("\u20ac 5,3")}));
    // A UTF-8 sequence is never read across a line end.
    EXPECT_EQ(ImportLines(DecodeImportText(QByteArray("a\xc3\n\xa9" "b"))),
              (QStringList{QStringLiteral("a\u00c3"), QStringLiteral("\u00a9b")}));
}

TEST(ImportFileText, TheLastByte0x1AEndsTheFile)
{
    // A final 0x1A is dropped, even right after a line end, and it leaves no empty line behind.
    EXPECT_EQ(ImportLines(DecodeImportText(QByteArray("a,b\r\n\x1a"))), QStringList{"a,b"});
    EXPECT_EQ(ImportLines(DecodeImportText(QByteArray("a,b\x1a"))), QStringList{"a,b"});
    EXPECT_EQ(ImportLines(DecodeImportText(QByteArray("\x1a"))), QStringList{});
    // Anywhere else it is a character of its line.
    EXPECT_EQ(ImportLines(DecodeImportText(QByteArray("a\x1a" "b\n"))), QStringList{QStringLiteral("a\x1a" "b")});
    // Of two final 0x1A bytes, only the last is dropped; the first stays a character of the line.
    EXPECT_EQ(ImportLines(DecodeImportText(QByteArray("a\x1a\x1a"))), QStringList{QStringLiteral("a\x1a")});
}

// Every control character a line can hold (line ends cut lines and never stand in one): C0, DEL
// and C1, with the comma and the tab as delimiter.
TEST(ImportFileText, EveryControlCharacterIsFoundWithItsLineAndColumn)
{
    // These are the C0 bytes without LF and CR, then DEL and every C1 byte from 0x80 to 0x9F.
    std::vector<int> bytes;
    for (int b = 0; b < 0x20; ++b)
        if (b != '\n' && b != '\r')
            bytes.push_back(b);
    for (int b = 0x7F; b <= 0x9F; ++b)
        bytes.push_back(b);
    for (const QChar delimiter : {QChar(u','), QChar(u'\t')}) {
        for (const int b : bytes) {
            // The byte is written as two upper-case hex digits, as in the message: 0x07 gives "07"
            // and 0x1B gives "1B".
            const QString hex = QString::number(b, 16).toUpper().rightJustified(2, u'0');
            SCOPED_TRACE(hex.toStdString() + (delimiter == u',' ? " comma" : " tab"));
            // The control character sits inside the second value, so the message names column 2.
            const QString line = QStringLiteral("one") + delimiter + QStringLiteral("Bad") + QChar(b) + QStringLiteral("Name");
            // A tab that is the delimiter is no control character fault: no index is found and the
            // message is empty.
            if (b == '\t' && delimiter == u'\t') {
                EXPECT_EQ(FirstControlCharacter(line, delimiter), -1);
                EXPECT_EQ(ControlCharacterFault(line, delimiter, 7), QString());
                continue;
            }
            EXPECT_EQ(FirstControlCharacter(line, delimiter), 7);
            EXPECT_EQ(ControlCharacterFault(line, delimiter, 7),
                      QStringLiteral("Line 7, column 2 holds the control character 0x%1.").arg(hex));
        }
    }
}

TEST(ImportFileText, TheColumnOfAControlCharacterIsTheValueItStandsIn)
{
    struct Case {
        std::string_view line;
        const char* expected;
    } cases[] = {
        {"\x01" "a,b", "column 1 holds the control character 0x01"},
        {"a,\x01", "column 2 holds the control character 0x01"},
        {"a,,\x7f", "column 3 holds the control character 0x7F"},
        {"\"x,\x02y\",z", "column 1 holds the control character 0x02"},   // inside quotes
        {"\"x\"\x1b" "z", "column 1 holds the control character 0x1B"},  // where the delimiter belongs
        {"a,'b\x00"sv, "column 2 holds the control character 0x00"},
        {"a,b,c,d\x1f", "column 4 holds the control character 0x1F"},
    };
    for (const Case& c : cases) {
        // The explicit size keeps the NUL byte of "a,'b\x00". Reading the bytes as Latin-1 gives
        // each one as the character of the same code, so 0x7F and the other control bytes reach
        // the check as they are.
        const QString line = QString::fromLatin1(c.line.data(), qsizetype(c.line.size()));
        EXPECT_EQ(ControlCharacterFault(line, u',', 12), QStringLiteral("Line 12, ") + QLatin1String(c.expected) + u'.') << c.line;
    }
    // The characters around the C1 range are text.
    EXPECT_EQ(ControlCharacterFault(QStringLiteral("Caf\u00e9,\u20ac 5,~\u00a0\u00a1,\u201c\u2122"), u',', 1), QString());
}

// The reader gives a file's lines one at a time exactly as they come all at once: every way a line
// ends, empty lines, a last line without an end, the byte-order mark (also where a line's decoding
// drops it), the final 0x1A, and the encoding decided line by line.
TEST(ImportFileText, TheLineReaderGivesTheLinesOfTheWholeText)
{
    const std::string_view files[] = {
        ""sv,
        "a"sv,
        "a\r\nb\nc\rd"sv,
        "a\r\n"sv,
        "\r\n"sv,
        "\n\n"sv,
        "\r"sv,
        "a\r\r\nb"sv,
        "a\n\r\nb\r"sv,
        "\xef\xbb\xbf" "a,b\r\nc"sv,
        "\xef\xbb\xbf"sv,
        "\xef\xbb\xbf\xef\xbb\xbf" "a"sv,
        "a,b\r\n\x1a"sv,
        "\x1a"sv,
        "a\x1a" "b\n\x1a\x1a"sv,
        "Caf\xc3\xa9\r\nCaf\xe9 \x80\x81\n\xe2\x82\xac 5"sv,
        "a\xc3\n\xa9" "b"sv,
        "\x00\r\n\x7f\x9f"sv,
        "a\r\xef\xbb\xbf\nb"sv,
        "a\r\xef\xbb\xbf\rb"sv,
        "a\n\xef\xbb\xbf\nb"sv,
        "a\n\xef\xbb\xbf"sv,
        "a\r\xef\xbb\xbf"sv,
        "a\r\n\xef\xbb\xbf" "b\r\xef\xbb\xbf\xef\xbb\xbf\n"sv,
    };
    for (const std::string_view f : files) {
        const QByteArray bytes(f.data(), qsizetype(f.size()));
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        QStringList read;
        ImportLineReader reader(bytes);
        // The lines are taken one call at a time until next reports that there are none left.
        for (QString line; reader.next(line);)
            read << line;
        EXPECT_EQ(read, ImportLines(DecodeImportText(bytes)));
        // Once the lines run out, next keeps returning false and leaves its argument as it was.
        QString untouched = QStringLiteral("kept");
        EXPECT_FALSE(reader.next(untouched));
        EXPECT_EQ(untouched, QStringLiteral("kept"));
    }
}

// Every control character but the tab is shown by a picture in its place: C0 by its own, DEL by
// U+2421, each C1 control by U+2426; every other character stays.
TEST(ImportFileText, ControlCharactersAreShownByPictures)
{
    const struct {
        char16_t c;
        char16_t picture;
    } cases[] = {
        {0x00, 0x2400}, {0x01, 0x2401}, {0x08, 0x2408}, {0x09, 0x0009}, {0x0A, 0x240A}, {0x0D, 0x240D},
        {0x1A, 0x241A}, {0x1B, 0x241B}, {0x1F, 0x241F}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
        {0x7F, 0x2421}, {0x80, 0x2426}, {0x81, 0x2426}, {0x85, 0x2426}, {0x8D, 0x2426}, {0x9B, 0x2426},
        {0x9F, 0x2426}, {0xA0, 0x00A0}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.c));
        // Wrapping the character between "a" and "b" shows that exactly one character is replaced,
        // and only in its own place.
        EXPECT_EQ(ControlPictures(QStringLiteral("a") + QChar(c.c) + QStringLiteral("b")),
                  QStringLiteral("a") + QChar(c.picture) + QStringLiteral("b"));
    }
    const QString text = QStringLiteral("\u20ac \u0160\u2426\u2400 \u00ff\u2028\U0001F69A");
    // Characters that are already pictures, U+2028 and a character outside the BMP all stay as
    // they are.
    EXPECT_EQ(ControlPictures(text), text);
    // In a mixed line each C1 control becomes U+2426 and the C0 0x01 becomes its own picture,
    // while the text between them stays.
    EXPECT_EQ(ControlPictures(QStringLiteral("2,Bad\u0081\u009b[1mName\u0085\u0001")),
              QStringLiteral("2,Bad\u2426\u2426[1mName\u2426\u2401"));
}

} // namespace
