// SPDX-License-Identifier: GPL-3.0-or-later
// Letters beyond ASCII on a system whose names ignore case. ASCII letters
// are lowered in line, byte by byte (ascii_case.h); the others only by the
// system's own tables, which a platform hands over as a LetterCase. Text is
// UTF-8; bytes that are not part of a well-formed UTF-8 character are never
// changed, so a name that is not valid UTF-8 is still matched and listed,
// byte for byte as before.
#pragma once

#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zorvane::platform {

class LetterCase {
public:
    virtual ~LetterCase() = default;

    // Both append to `out` the text with every character of each run that
    // `forEachWellFormedRun` finds mapped to exactly one character (so that a
    // '?' of a mask still stands for one), and every other byte as it is.

    // Lower-case letters, as paths are listed.
    virtual void lower(std::string_view text, std::string& out) const = 0;
    // The form in which two names are the same when the system takes them
    // for the same name: a mask and a name are compared in it.
    virtual void fold(std::string_view text, std::string& out) const = 0;
};

// True when every byte of `text` is ASCII: such text needs no LetterCase.
// Eight bytes at a time, for the hot path of the search.
inline bool isAscii(std::string_view text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        if ((word & kHighBits) != 0)
            return false;
    }
    for (; at != end; ++at) {
        if ((static_cast<unsigned char>(*at) & 0x80) != 0)
            return false;
    }
    return true;
}

// Calls `run(piece)` for each longest run of well-formed UTF-8 characters
// in `text` and `byte(piece)` for each single byte between them, in order.
template <typename Run, typename Byte> void forEachWellFormedRun(std::string_view text, Run&& run, Byte&& byte)
{
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = wellFormedCharacterLength(text.substr(at));
        if (length != 0) {
            at += length;
            continue;
        }
        if (at > start)
            run(text.substr(start, at - start));
        byte(text.substr(at, 1));
        start = ++at;
    }
    if (at > start)
        run(text.substr(start, at - start));
}

// Lowers the letters of `text` in place: the ASCII ones, and with a
// `letterCase` all of them in a text that has a byte beyond ASCII. `scratch`
// is room to work in, kept by a caller that lowers many texts.
void lowerInPlace(std::string& text, const LetterCase* letterCase, std::string& scratch);

}  // namespace zorvane::platform
