// SPDX-License-Identifier: GPL-3.0-or-later
// A LetterCase for the core's tests, the same on every system: a few letters
// beyond ASCII in both cases, among them one whose two forms differ in
// length (U+023A, two bytes, and U+2C65, three), upper case for folding as
// Windows compares names, and a count of the texts it was asked to map.
#pragma once

#include "platform/ascii_case.h"
#include "platform/letter_case.h"

#include <atomic>
#include <string>
#include <string_view>

namespace zorvane::testing {

class TestLetterCase final : public platform::LetterCase {
public:
    void lower(std::string_view text, std::string& out) const override { map(text, false, out); }
    void fold(std::string_view text, std::string& out) const override { map(text, true, out); }

    int calls() const { return m_calls; }

private:
    struct Pair {
        std::string_view upper;
        std::string_view lower;
    };
    static constexpr Pair kPairs[] = {
        {"\xC3\x89", "\xC3\xA9"},      // É é
        {"\xC3\x84", "\xC3\xA4"},      // Ä ä
        {"\xCE\xA3", "\xCF\x83"},      // Σ σ
        {"\xC8\xBA", "\xE2\xB1\xA5"},  // Ⱥ ⱥ
    };

    void map(std::string_view text, bool toUpper, std::string& out) const
    {
        ++m_calls;
        platform::forEachWellFormedRun(
            text,
            [&](std::string_view run) {
                for (std::size_t at = 0; at < run.size();) {
                    const std::size_t length = platform::wellFormedCharacterLength(run.substr(at));
                    const std::string_view character = run.substr(at, length);
                    at += length;
                    if (length == 1) {
                        const char c = character[0];
                        out.push_back(toUpper ? (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c)
                                              : platform::lowerAscii(c));
                        continue;
                    }
                    std::string_view mapped = character;
                    for (const Pair& pair : kPairs) {
                        if (character == pair.upper || character == pair.lower)
                            mapped = toUpper ? pair.upper : pair.lower;
                    }
                    out.append(mapped);
                }
            },
            [&](std::string_view byte) { out.append(byte); });
    }

    mutable std::atomic<int> m_calls{0};
};

}  // namespace zorvane::testing
