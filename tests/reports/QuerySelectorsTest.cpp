/*
 * Tests the checks on a query's selectors. CheckSelectors takes five text entries, a selector
 * type, a field type and a field's display name, plus a field name in some calls, and returns ok,
 * a message and a value. SelectorValueFits is also tested alone on single values. Each table of
 * cases is run in a loop, and failures print the type with the entry count or the value. Messages
 * and the query line text are compared exactly, so any change in wording or separators breaks
 * these tests.
 */
#include "QuerySelectors.h"

#include <gtest/gtest.h>

using namespace hv::reports;

namespace {

using Entries = std::array<QString, 5>;

// Fills the fixed five-slot array in order and leaves unused slots as default QStrings; i is not
// bounded, so callers pass at most five values.
Entries entries(std::initializer_list<const char*> values)
{
    Entries e;
    int i = 0;
    for (const char* v : values)
        e[i++] = QString::fromUtf8(v);
    return e;
}

TEST(QuerySelectors, TheNumberOfSelectorsMustFitTheType)
{
    const struct {
        const char* type;
        std::initializer_list<const char*> given;
        const char* refusal;   // empty: accepted
    } cases[] = {
        {"A", {}, ""},
        {"A", {"a", "b", "c", "d", "e"}, ""},
        {"", {"a"}, ""},   // no type reads as A
        {"B", {}, "There must be at least one selector for type \"B\"."},
        {"B", {"a"}, ""},
        {"B", {"a", "b", "c", "d", "e"}, ""},
        {"C", {"a"}, "There must be two selectors for type \"C\""},
        {"C", {"a", "b"}, ""},
        {"C", {"a", "b", "c"}, "There must be two selectors for type \"C\""},
        {"C", {"x", "", "y"}, ""},   // empty entries are dropped, the rest moved up
        {"C", {"x", "   ", "y"}, ""},   // a blank entry is empty
        {"D", {"a"}, "There must be two selectors for type \"D\""},
        {"D", {"a", "b"}, ""},
        {"D", {"a", "b", "c"}, "There must be two selectors for type \"D\""},
        {"E", {}, "There must be only one selector for type \"E\""},
        {"E", {"a"}, ""},
        {"E", {"a", "b"}, "There must be only one selector for type \"E\""},
        {"F", {}, "There must be only one selector for type \"F\""},
        {"F", {"", "", "", "", "a"}, ""},
        {"F", {"a", "b"}, "There must be only one selector for type \"F\""},
        {"G", {}, ""},
        {"G", {"a"}, "There can be no selectors for type \"G\""},
        {"H", {}, ""},
        {"H", {"", "a"}, "There can be no selectors for type \"H\""},
        {"I", {}, "There must be only one selector for type \"I\""},
        {"I", {"a%"}, ""},
        {"I", {"a%", "b%"}, "There must be only one selector for type \"I\""},
        {"J", {}, "There must be only one selector for type \"J\""},
        {"J", {"%a"}, ""},
        {"J", {"a", "b"}, "There must be only one selector for type \"J\""},
        {"K", {}, "Unknown selector type \"K\"."},
    };
    for (const auto& c : cases) {
        // The field type and display name are fixed here, so only the count of non-blank entries
        // decides the result.
        const auto r = CheckSelectors(entries(c.given), QString::fromUtf8(c.type), QStringLiteral("A"), QStringLiteral("Name"));
        // A case counts as accepted when its refusal text starts with the terminator, and an
        // accepted case must then return an empty message.
        EXPECT_EQ(r.ok, *c.refusal == 0) << c.type << " " << c.given.size();
        EXPECT_EQ(r.message, QString::fromUtf8(c.refusal)) << c.type << " " << c.given.size();
    }
}

// Type C with entries "", "x  ", "", " y" and "" gives the line CoName~x~ y~~~~C~. That is the
// field name, the five slots with x and " y" moved to the front, then the type, each followed by a
// tilde. Trailing blanks are cut, but leading blanks are kept.
TEST(QuerySelectors, AcceptedSelectorsAreMovedUpWithoutTrailingBlanks)
{
    const auto r = CheckSelectors(entries({"", "x  ", "", " y", ""}), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("Consignee name"),
                                  QStringLiteral("CoName"));
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    EXPECT_EQ(QueryFieldLineText(r.value), QStringLiteral("CoName~x~ y~~~~C~"));
    // With no entries and no type, A is written as the type, so the name is followed by five empty
    // slots.
    const auto none = CheckSelectors({}, QString(), QStringLiteral("A"), QStringLiteral("Consignee name"), QStringLiteral("CoName"));
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(QueryFieldLineText(none.value), QStringLiteral("CoName~~~~~~A~"));
}

// A tilde separates the fields of the query line, so an entry holding ~, \n or \r\n is refused,
// and the refusal quotes the field's display name.
TEST(QuerySelectors, ATildeOrLineBreakIsRefusedWithTheFieldsName)
{
    for (const char* bad : {"a~b", "~", "a\nb", "a\r\n"}) {
        const auto r = CheckSelectors(entries({"ok", bad}), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Consignee name"));
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_TRUE(r.message.contains(QStringLiteral("\"Consignee name\""))) << qPrintable(r.message);
    }
}

TEST(QuerySelectors, ValuesMustFitTheFieldType)
{
    const struct {
        const char* fieldType;
        const char* value;
        bool fits;
    } cases[] = {
        {"A", "anything, 'at all'", true}, {"M", "x' or 'a'='a", true},
        {"I", "42", true}, {"I", "-7", true}, {"I", "4.2", false}, {"I", "1 or 1=1", false}, {"I", "1,000", false}, {"I", "", false},
        {"N", "3.25", true}, {"N", "-3", true}, {"N", ".5", true}, {"N", "1,000.00", false}, {"N", "3.2.1", false}, {"N", "abc", false},
        {"$", "1000.50", true}, {"$", "1,000.50", false}, {"$", "$10", false},
        {"L", "0", true}, {"L", "1", true}, {"L", "2", false}, {"L", "true", false},
        {"D", "03/07/2011", true}, {"D", "3/7/2011", true}, {"D", "02/29/2012", true}, {"D", "02/29/2011", false},
        {"D", "13/40/2011", false}, {"D", "2011-03-07", false}, {"D", "12/31/20x1", false},
        {"X", "1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectorValueFits(QString::fromUtf8(c.value), QString::fromUtf8(c.fieldType)), c.fits) << c.fieldType << " " << c.value;
        // An empty entry would be dropped, and type E would then fail on the count instead of the
        // value, so empty values are checked only by SelectorValueFits.
        if (*c.value == 0)
            continue;
        // Type E takes exactly one selector, so the single entry goes through the same field-type
        // check, and a refusal must name "Bill date".
        const auto r = CheckSelectors(entries({c.value}), QStringLiteral("E"), QString::fromUtf8(c.fieldType), QStringLiteral("Bill date"));
        EXPECT_EQ(r.ok, c.fits) << c.fieldType << " " << c.value;
        if (!c.fits) {
            EXPECT_TRUE(r.message.contains(QStringLiteral("\"Bill date\""))) << qPrintable(r.message);
        }
    }
}

TEST(QuerySelectors, LikePatternsAreNotCheckedAsValues)
{
    for (const char* type : {"I", "J"}) {
        const auto r = CheckSelectors(entries({"12%"}), QString::fromUtf8(type), QStringLiteral("I"), QStringLiteral("Pieces"));
        EXPECT_TRUE(r.ok) << type << qPrintable(r.message);
    }
    EXPECT_FALSE(CheckSelectors(entries({"12%"}), QStringLiteral("E"), QStringLiteral("I"), QStringLiteral("Pieces")).ok);
    EXPECT_FALSE(CheckSelectors(entries({"1~%"}), QStringLiteral("I"), QStringLiteral("I"), QStringLiteral("Pieces")).ok);
}

} // namespace
