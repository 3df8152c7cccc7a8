// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane::platform {
namespace {

// One row: a text and the length of its first character. `wellFormed` is that sequence's byte
// count, or 0 when the sequence is not well-formed. `length` is the same count when the sequence
// is well-formed, or otherwise 1, since the lead byte then stands alone.
struct CharacterCase {
    const char* what;
    std::string text;
    std::size_t wellFormed;  // wellFormedCharacterLength
    std::size_t length;      // characterLength
};

// The bounds of Unicode's table of well-formed byte sequences, each from
// both sides, and text after the character that must not count.
TEST(Utf8, CutsTextIntoCharactersByTheTableOfWellFormedSequences)
{
    // Each row looks only at the first character, and what follows must not count:
    // "\xE2\x82\xAC\x80" gives 3, not 4. For example, "\xE0\x80\xAF" is overlong because E0 needs
    // a second byte from A0 to BF, so wellFormed is 0 and length is 1. "\xED\xA0\x80" fails the
    // same way, since after ED the second byte must be at most 9F.
    const CharacterCase rows[] = {
        {"ASCII", "a\xC3\xA9", 1, 1},
        {"NUL", std::string("\0x", 2), 1, 1},
        {"two bytes, lowest", "\xC2\x80", 2, 2},
        {"two bytes, highest", "\xDF\xBF", 2, 2},
        {"overlong two bytes", "\xC0\xAF", 0, 1},
        {"overlong two bytes, C1", "\xC1\xBF", 0, 1},
        {"three bytes, lowest", "\xE0\xA0\x80", 3, 3},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 1},
        {"overlong three bytes, highest", "\xE0\x9F\xBF", 0, 1},
        {"last before the surrogates", "\xED\x9F\xBF", 3, 3},
        {"first surrogate", "\xED\xA0\x80", 0, 1},
        {"last surrogate", "\xED\xBF\xBF", 0, 1},
        {"first after the surrogates", "\xEE\x80\x80", 3, 3},
        {"four bytes, lowest", "\xF0\x90\x80\x80", 4, 4},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 1},
        {"highest code point", "\xF4\x8F\xBF\xBF", 4, 4},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 1},
        {"lead past F4", "\xF5\x80\x80\x80", 0, 1},
        {"lead FF", "\xFF", 0, 1},
        {"lone continuation byte", "\x80\x80", 0, 1},
        {"cut short, two of three", "\xE2\x82", 0, 1},
        {"cut short, three of four", "\xF0\x9F\x98", 0, 1},
        {"broken by ASCII", "\xE2\x82x", 0, 1},
        {"broken by a lead", "\xE2\xC3\xA9", 0, 1},
        {"followed by more", "\xE2\x82\xAC\x80", 3, 3},
    };
    for (const CharacterCase& row : rows) {
        EXPECT_EQ(wellFormedCharacterLength(row.text), row.wellFormed) << row.what;
        EXPECT_EQ(characterLength(row.text), row.length) << row.what;
    }
    // Empty text has no character and gives 0.
    EXPECT_EQ(wellFormedCharacterLength(""), 0u);
}

}  // namespace
}  // namespace zorvane::platform
