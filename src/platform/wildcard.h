// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcard dialect of file masks, compiled once and then a pure test of
// a name: '*' any run of characters (dots included), '?' exactly one
// character (as utf8.h cuts text into them), every other byte literal, ASCII letters without regard to case
// and, given the system's LetterCase, every other letter too.
#pragma once

#include "platform/ascii_case.h"
#include "platform/letter_case.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::platform {

class Wildcard {
public:
    // Compiles `mask`. A mask that is empty, or that holds `separator` or a
    // '/', matches nothing. A trailing ".*" may also match nothing at all, so
    // "*.*" matches every name; a mask ending in "." matches names without one.
    // With a `letterCase` (which must outlive the wildcard), the mask and the
    // names that have bytes beyond ASCII are compared in its folded form.
    explicit Wildcard(std::string_view mask, char separator = '/', const LetterCase* letterCase = nullptr);

    bool matches(std::string_view name) const
    {
        // A name with letters beyond ASCII is folded first; the common ASCII
        // name costs one quick look more, and nothing without a letterCase.
        if (m_letterCase != nullptr && !isAscii(name))
            return matchesFolded(name);
        // The usual mask, "*.ext", is tested right here: no call per name.
        if (m_suffixOnly)
            return endsWithFolded(m_alternatives[0].text, name);
        return matchesAny(name);
    }
    bool matchesEverything() const { return m_matchesEverything; }
    bool matchesNothing() const { return m_count == 0 && !m_matchesEverything; }

private:
    enum class Kind { Exact, Prefix, Suffix, General };
    struct Alternative {
        Kind kind = Kind::Exact;
        std::string text;  // lower-cased; literal part for Exact/Prefix/Suffix
        std::size_t minLength = 0;
    };

    void addAlternative(std::string_view pattern);
    bool matchesAny(std::string_view name) const;
    bool matchesFolded(std::string_view name) const;
    static bool matchGeneral(std::string_view pattern, std::string_view name);

    const LetterCase* m_letterCase = nullptr;
    Alternative m_alternatives[2];
    int m_count = 0;
    bool m_matchesEverything = false;
    bool m_rejectsDots = false;
    bool m_suffixOnly = false;
};

}  // namespace zorvane::platform
