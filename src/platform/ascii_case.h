// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII letters without regard to case, byte by byte: how names compare on a
// system whose names ignore case, as far as ASCII goes (the wildcard, the
// volumes' drive letters). Letters beyond ASCII need the system's tables
// (letter_case.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::platform {

// Lower-cases the ASCII letters A to Z and leaves every other byte alone.
inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

void lowerAsciiInPlace(std::string& text);

// True when `a` and `b` are the same bytes, ASCII letters without regard to
// case: how names compare on a system whose names ignore case.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// True when `name` ends in `lowered` (lower case), ASCII letters of `name`
// compared without regard to case. Compares from the last byte on: names
// that a mask such as "*.pas" does not match mostly differ there.
inline bool endsWithFolded(std::string_view lowered, std::string_view name)
{
    if (name.size() < lowered.size())
        return false;
    const char* const first = lowered.data();
    const char* wanted = first + lowered.size();
    const char* given = name.data() + name.size();
    while (wanted != first) {
        if (*--wanted != lowerAscii(*--given))
            return false;
    }
    return true;
}

}  // namespace zorvane::platform
