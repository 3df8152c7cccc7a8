// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wildcard.h"

#include "support/reference_search.h"
#include "support/test_letter_case.h"

#include <gtest/gtest.h>

#include <random>

#include <string>

namespace zorvane::platform {
namespace {

struct MaskCase {
    std::string mask;
    std::string name;
    bool matches;
};

void PrintTo(const MaskCase& c, std::ostream* out)
{
    *out << "mask '" << c.mask << "' name '" << c.name << "'";
}

class WildcardTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(WildcardTest, MatchesAsTheDialectSays)
{
    const auto& c = GetParam();
    EXPECT_EQ(Wildcard(c.mask, '/').matches(c.name), c.matches) << "mask '" << c.mask << "' name '" << c.name << "'";
    // The tests' reference walk lists a directory and matches by this.
    EXPECT_EQ(testing::referenceMatch(c.mask, c.name, '/'), c.matches) << "reference";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dialect, WildcardTest, ::testing::Values(
    // suffix masks, ASCII letters without regard to case
    MaskCase{"*.pas", "main.pas", true},
    MaskCase{"*.pas", "Main.PAS", true},
    MaskCase{"*.PAS", "main.pas", true},
    MaskCase{"*.pas", ".pas", true},
    MaskCase{"*.pas", "main.pascal", false},
    MaskCase{"*.pas", "main.pa", false},
    MaskCase{"*.pas", "pas", false},
    MaskCase{"*.pas", "main.pas.bak", false},
    MaskCase{"*.pas", "main.pbs", false},
    MaskCase{"*.pas", "main_pas", false},
    MaskCase{"*.pas", "", false},
    MaskCase{"*.p\xC3\xA4s", "A.P\xC3\xA4S", true},
    // '*' takes dots and empty runs
    MaskCase{"*", "a.b.c", true},
    MaskCase{"*", ".hidden", true},
    MaskCase{"a*b", "ab", true},
    MaskCase{"a*b", "a.x.b", true},
    MaskCase{"a*b", "a.x.bc", false},
    MaskCase{"*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
    MaskCase{"*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    // '?' is exactly one character, a UTF-8 sequence counts as one
    MaskCase{"?.pas", "a.pas", true},
    MaskCase{"?.pas", ".pas", false},
    MaskCase{"?.pas", "ab.pas", false},
    MaskCase{"?.pas", "\xC3\xA9.pas", true},
    MaskCase{"??.pas", "\xC3\xA9.pas", false},
    MaskCase{"?.pas", "\xFF.pas", true},
    MaskCase{"*?", "", false},
    MaskCase{"?*?", "ab", true},
    // mask and name are cut into characters alike: a lone byte of a broken
    // sequence is a character of its own and never half of another
    MaskCase{"*\xC3*\xA9", "\xC3\xA9", false},
    MaskCase{"*\xC3*\xA9", "x\xC3y\xA9", true},
    MaskCase{"*\xC3**\xA9", "\xE8\x89\xC3\xEC\xA9\xE8\n\xCC" "5p\xC3\xA9t\xA9t\xC3\xA9", false},
    MaskCase{"\xC3*", "\xC3\xA9t\xC3\xA9", false},
    MaskCase{"*\xA9", "caf\xC3\xA9", false},
    MaskCase{"*?*?*", "a", false},
    // a sequence that is not well-formed UTF-8 (an overlong form, a
    // surrogate, past U+10FFFF, cut short) is one character per byte, as
    // letter case takes it
    MaskCase{"?.pas", "\xED\xA0\x80.pas", false},
    MaskCase{"???.pas", "\xED\xA0\x80.pas", true},
    MaskCase{"?.pas", "\xC0\xAF.pas", false},
    MaskCase{"??.pas", "\xC0\xAF.pas", true},
    MaskCase{"?.pas", "\xE0\x80\xAF.pas", false},
    MaskCase{"???.pas", "\xE0\x80\xAF.pas", true},
    MaskCase{"?.pas", "\xF0\x8F\xBF\xBF.pas", false},
    MaskCase{"????.pas", "\xF0\x8F\xBF\xBF.pas", true},
    MaskCase{"?.pas", "\xF4\x90\x80\x80.pas", false},
    MaskCase{"????.pas", "\xF4\x90\x80\x80.pas", true},
    MaskCase{"?.pas", "\xF5\x80\x80\x80.pas", false},
    MaskCase{"?.pas", "\xE2\x82.pas", false},
    MaskCase{"??.pas", "\xE2\x82.pas", true},
    MaskCase{"a?", "a\xF0\x9F\x98", false},
    MaskCase{"a???", "a\xF0\x9F\x98", true},
    // the highest code point, and the last ones before and after the
    // surrogates, are one character each
    MaskCase{"?.pas", "\xF4\x8F\xBF\xBF.pas", true},
    MaskCase{"?.pas", "\xED\x9F\xBF.pas", true},
    MaskCase{"?.pas", "\xEE\x80\x80.pas", true},
    MaskCase{"?.pas", "\xE0\xA0\x80.pas", true},
    // a surrogate's bytes in the mask are matched byte by byte, each
    // byte a character of its own
    MaskCase{"\xED\xA0\x80*", "\xED\xA0\x80x", true},
    MaskCase{"\xED*", "\xED\xA0\x80", true},
    MaskCase{"*\x80", "\xED\xA0\x80", true},
    MaskCase{"\xED?\x80", "\xED\xA0\x80", true},
    // the system's own listing took these as name patterns
    MaskCase{"*.PAS", ".hidden.pas", true},
    MaskCase{"*.PAS", "dangling.pas", true},
    MaskCase{"*.PAS", "sub", false},
    MaskCase{"*.none", "plain.pas", false},
    MaskCase{"*.nothing", "Plain.PAS", false},
    MaskCase{"*.pas", "Inner.txt", false},
    MaskCase{"*.pas", "Archived.txt", false},
    MaskCase{"PLAIN.pas", "Plain.PAS", true},
    MaskCase{"subdir", "SubDir", true},
    MaskCase{"HiddenDir", "HiddenDir", true},
    MaskCase{"*Dir", "SubDir", true},
    MaskCase{"*Dir", "Plain.PAS", false},
    // prefix and exact masks
    MaskCase{"read*", "README.txt", true},
    MaskCase{"read*", "rea", false},
    MaskCase{"Makefile", "makefile", true},
    MaskCase{"Makefile", "Makefile.am", false},
    // letters outside ASCII keep their case: only bytes A..Z fold
    MaskCase{"\xC3\x89*", "\xC3\xA9t\xC3\xA9", false},
    MaskCase{"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
    // "*.*" and a trailing ".*" also match names without a dot
    MaskCase{"*.*", "Makefile", true},
    MaskCase{"*.*", "a.b", true},
    MaskCase{"read*.*", "readme", true},
    MaskCase{"read*.*", "readme.txt", true},
    MaskCase{"read*.*", "notes", false},
    // a trailing "." matches names without a dot
    MaskCase{"*.", "Makefile", true},
    MaskCase{"*.", "main.pas", false},
    MaskCase{"make*.", "makefile", true},
    // nothing at all: empty, separators, only dots, NUL
    MaskCase{"", "", false},
    MaskCase{"", "a", false},
    MaskCase{"src/*.pas", "main.pas", false},
    MaskCase{"/", "a", false},
    MaskCase{".", ".", false},
    MaskCase{"..", "..", false},
    MaskCase{std::string("a\0b", 3), "a", false},
    MaskCase{std::string("*\0", 2), "a", false},
    // backslash is an ordinary byte where it is not the separator
    MaskCase{"a\\b", "a\\b", true}));
// clang-format on

TEST(WildcardSeparator, TheSystemSeparatorMakesAMaskMatchNothing)
{
    EXPECT_FALSE(Wildcard("src\\*.pas", '\\').matches("main.pas"));
    EXPECT_FALSE(Wildcard("src\\*.pas", '\\').matches("src\\main.pas"));
    EXPECT_TRUE(Wildcard("*.pas", '\\').matches("main.pas"));
    EXPECT_TRUE(Wildcard("", '/').matchesNothing());
    EXPECT_TRUE(Wildcard("*.*", '/').matchesEverything());
    EXPECT_TRUE(Wildcard("***", '/').matchesEverything());
}

TEST(WildcardLimits, HugeMasksStayQuick)
{
    // 100,000 wildcards: normalised once, then each name costs little.
    std::string stars;
    for (int i = 0; i < 50000; ++i)
        stars += "*?";
    const Wildcard manyWildcards(stars);
    EXPECT_FALSE(manyWildcards.matches(std::string(255, 'a')));
    EXPECT_TRUE(Wildcard("*?*?").matches("ab"));

    const Wildcard longLiteral(std::string(100000, 'a'));
    EXPECT_FALSE(longLiteral.matches(std::string(255, 'a')));

    std::string alternating;
    for (int i = 0; i < 1000; ++i)
        alternating += "*a";
    alternating += "*b";
    EXPECT_FALSE(Wildcard(alternating).matches(std::string(255, 'a')));
}

TEST(WildcardReference, AgreesWithTheDefinitionOnRandomMasksAndNames)
{
    // Small alphabets make collisions between wildcards, dots, case and
    // multi-byte characters likely.
    const std::string maskBytes[] = {"*",    "?",        ".", "a",  "A",    "b",       "\xC3",
                                     "\xA9", "\xC3\xA9", "/", "\\", "\xED", "\xA0\x80"};
    const std::string nameBytes[] = {".",        "a",        "A",        "b",    "\xC3",
                                     "\xA9",     "\xC3\xA9", "\xFF",     "\\",   "\xED\xA0\x80",
                                     "\xC0\xAF", "\xE0\x80", "\xF4\x90", "\x80", "\xED\x9F\xBF"};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string mask;
        std::string name;
        for (auto n = random() % 7; n > 0; --n)
            mask += maskBytes[random() % std::size(maskBytes)];
        for (auto n = random() % 8; n > 0; --n)
            name += nameBytes[random() % std::size(nameBytes)];
        const char separator = round % 2 ? '/' : '\\';
        ASSERT_EQ(Wildcard(mask, separator).matches(name), testing::referenceMatch(mask, name, separator))
            << "mask '" << mask << "' name '" << name << "'";
    }
}

// With the system's letter case (Windows), every letter matches without
// regard to case; names that are not valid UTF-8 keep their other bytes.
class WildcardLetterCaseTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(WildcardLetterCaseTest, MatchesEveryLetterWithoutRegardToCase)
{
    const auto& c = GetParam();
    const testing::TestLetterCase letters;
    EXPECT_EQ(Wildcard(c.mask, '\\', &letters).matches(c.name), c.matches);
    EXPECT_EQ(testing::referenceMatch(c.mask, c.name, '\\', &letters), c.matches) << "reference";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(BeyondAscii, WildcardLetterCaseTest, ::testing::Values(
    // exact, suffix, prefix and general masks, either side upper case
    MaskCase{"CAF\xC3\x89.PAS", "caf\xC3\xA9.pas", true},
    MaskCase{"caf\xC3\xA9.pas", "CAF\xC3\x89.PAS", true},
    MaskCase{"caf\xC3\xA9.pas", "cafe.pas", false},
    MaskCase{"*.PAS", "\xC3\x89T\xC3\x89.pas", true},
    MaskCase{"*.pas", "\xC3\xA9t\xC3\xA9.pascal", false},
    MaskCase{"*\xC3\x89", "caf\xC3\xA9", true},
    MaskCase{"\xC3\x89T\xC3\x89*", "\xC3\xA9t\xC3\xA9.txt", true},
    MaskCase{"?T?.pas", "\xC3\xA9t\xC3\xA9.PAS", true},
    MaskCase{"\xCE\xA3*", "\xCF\x83", true},
    MaskCase{"\xC3\x89", "E", false},
    // the two forms differ in length: still one character each
    MaskCase{"\xE2\xB1\xA5?", "\xC8\xBAx", true},
    MaskCase{"??", "\xC8\xBA\xE2\xB1\xA5", true},
    MaskCase{"?", "\xC8\xBA\xE2\xB1\xA5", false},
    MaskCase{"*\xE2\xB1\xA5*", "x\xC8\xBAy", true},
    MaskCase{"*.pas", "\xC8\xBA.pas", true},
    // letters without case: a mask of them matches them, not everything
    MaskCase{"\xE4\xB8\xAD*", "\xE4\xB8\xAD\xE6\x96\x87.pas", true},
    MaskCase{"\xE4\xB8\xAD*", "x.pas", false},
    MaskCase{"\xE4\xB8\xAD*", "?.pas", false},
    // a name that is not valid UTF-8: its letters fold, its other bytes stay
    // one character each
    MaskCase{"?\xC3\x89.pas", "\xED\xA0\x80\xC3\xA9.PAS", false},
    MaskCase{"???\xC3\x89.pas", "\xED\xA0\x80\xC3\xA9.PAS", true},
    MaskCase{"??\xC3\x89", "\xC0\xAF\xC3\xA9", true},
    MaskCase{"\xC3\x89*", "\xC3\xA9\xFF", true},
    MaskCase{"*.PAS", "\xFF\xC3\xA9.pas", true},
    MaskCase{"\xFF\xC3\x89", "\xFF\xC3\xA9", true},
    MaskCase{"?\xC3\x89", "\xFF\xC3\xA9", true},
    MaskCase{"*\xC3", "\xC3\x89\xC3", true},
    MaskCase{"*\xC3", "\xC3\x89", false},
    // the rest of the dialect holds as without
    MaskCase{"*.*", "\xC3\x89T\xC3\x89", true},
    MaskCase{"*.", "\xC3\xA9t\xC3\xA9.pas", false},
    MaskCase{"*.", "\xC3\xA9t\xC3\xA9", true},
    MaskCase{"\xC3\x89\\*", "\xC3\xA9", false},
    MaskCase{"", "\xC3\xA9", false}));
// clang-format on

TEST(WildcardLetterCase, AsciiNamesAndMasksNeverReachIt)
{
    const testing::TestLetterCase letters;
    for (const char* mask : {"*.pas", "READ*", "Makefile", "a?c*", "*.*", "*.", "x*y*z"}) {
        const Wildcard wildcard(mask, '\\', &letters);
        for (const char* name : {"Main.PAS", "readme", "abcd", "x.y.z", "", "a-much-longer-name-than-eight.pas"})
            EXPECT_EQ(wildcard.matches(name), Wildcard(mask, '\\').matches(name)) << mask << " " << name;
    }
    EXPECT_EQ(letters.calls(), 0);

    // One fold for a mask beyond ASCII, one for each name beyond ASCII.
    const Wildcard beyond("\xC3\x89*", '\\', &letters);
    EXPECT_EQ(letters.calls(), 1);
    EXPECT_FALSE(beyond.matches("plain.pas"));
    EXPECT_EQ(letters.calls(), 1);
    EXPECT_TRUE(beyond.matches("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(letters.calls(), 2);
}

TEST(IsAscii, FindsAByteBeyondAsciiAtEveryPlace)
{
    // Lengths around the eight bytes looked at at once.
    for (std::size_t length = 0; length <= 19; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(isAscii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char high : {'\x80', '\xFF'}) {
                std::string text = plain;
                text[at] = high;
                EXPECT_FALSE(isAscii(text)) << length << " " << at;
                // The same bytes seen through a window that starts mid-word.
                EXPECT_FALSE(isAscii(std::string_view("x" + text).substr(1))) << length << " " << at;
            }
        }
    }
}

TEST(WellFormedUtf8, TakesWhatASystemsConverterTakes)
{
    struct Row {
        std::string text;
        std::size_t length;
    };
    const Row rows[] = {
        {"a", 1},
        {"\x7F", 1},
        {"\xC3\xA9", 2},
        {"\xE4\xB8\xAD", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
        {"", 0},
        {"\x80", 0},  // a continuation byte alone
        {"\xC3", 0},  // cut short
        {"\xE4\xB8", 0},
        {"\xC3\x41", 0},
        {"\xC0\xAF", 0},  // overlong '/'
        {"\xC1\xBF", 0},
        {"\xE0\x9F\xBF", 0},      // overlong
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xED\x9F\xBF", 3},      // U+D7FF, just below them
        {"\xF0\x8F\xBF\xBF", 0},  // overlong
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(wellFormedCharacterLength(row.text), row.length) << ::testing::PrintToString(row.text);

    std::string pieces;
    forEachWellFormedRun(
        "ab\xC3\xA9\xFF\xC3\xE4\xB8\xAD.pas\x80", [&](std::string_view run) { pieces += "[" + std::string(run) + "]"; },
        [&](std::string_view byte) { pieces += "<" + std::string(byte) + ">"; });
    EXPECT_EQ(pieces, "[ab\xC3\xA9]<\xFF><\xC3>[\xE4\xB8\xAD.pas]<\x80>");
}

TEST(LowerInPlace, AsciiAloneWithoutTheSystemsLetterCaseEveryLetterWithIt)
{
    const testing::TestLetterCase letters;
    std::string scratch;
    struct Row {
        std::string text;
        const LetterCase* letterCase;
        std::string expected;
    };
    const Row rows[] = {
        {"C:\\FX\\\xC3\x89T\xC3\x89\\X.PAS", nullptr, "c:\\fx\\\xC3\x89t\xC3\x89\\x.pas"},
        {"C:\\FX\\\xC3\x89T\xC3\x89\\X.PAS", &letters, "c:\\fx\\\xC3\xA9t\xC3\xA9\\x.pas"},
        {"C:\\\xC8\xBA\\A", &letters, "c:\\\xE2\xB1\xA5\\a"},
        {"C:\\\xFF\xC3\x89\xC3\\B", &letters, "c:\\\xFF\xC3\xA9\xC3\\b"},
        {"C:\\PLAIN\\MAIN.PAS", &letters, "c:\\plain\\main.pas"},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        lowerInPlace(text, row.letterCase, scratch);
        EXPECT_EQ(text, row.expected);
    }
    EXPECT_EQ(letters.calls(), 3);  // the plain path is lowered without it
}

TEST(LowerAscii, FoldsOnlyAsciiLetters)
{
    std::string text = "C:\\Work\\SRC\\Main.PAS \xC3\x89\x41[@Z`";
    lowerAsciiInPlace(text);
    EXPECT_EQ(text, "c:\\work\\src\\main.pas \xC3\x89\x61[@z`");
}

}  // namespace
}  // namespace zorvane::platform
