// SPDX-License-Identifier: GPL-3.0-or-later
// What one character of a name is. Names are bytes, UTF-8 where they are
// text; the mask's '?', letter case and the command line's escapes all cut a
// name into characters by this one rule, so that they agree on where a
// character begins and ends: a well-formed UTF-8 sequence is one character,
// every other byte is one of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorvane::platform {

// Bytes of the well-formed UTF-8 character at the start of `text`, by
// Unicode's table of well-formed byte sequences (no overlong forms, no
// surrogates D800-DFFF, nothing past U+10FFFF, nothing cut short), 0 when
// there is none: the characters a system's converter takes without
// complaint.
std::size_t wellFormedCharacterLength(std::string_view text);

// Bytes of the character at the start of non-empty `text`: a well-formed
// UTF-8 sequence, else the one byte, which stands for itself.
inline std::size_t characterLength(std::string_view text)
{
    if (static_cast<unsigned char>(text[0]) < 0x80)
        return 1;
    const std::size_t length = wellFormedCharacterLength(text);
    return length == 0 ? 1 : length;
}

}  // namespace zorvane::platform
