// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/letter_case.h"
#include "platform/ascii_case.h"

namespace zorvane::platform {

void lowerInPlace(std::string& text, const LetterCase* letterCase, std::string& scratch)
{
    // With no tables, or with pure ASCII text, lowering byte by byte is enough.
    if (letterCase == nullptr || isAscii(text)) {
        lowerAsciiInPlace(text);
        return;
    }
    // lower() appends, so scratch is emptied first; the swap leaves the old buffer as scratch for
    // the next call.
    scratch.clear();
    letterCase->lower(text, scratch);
    text.swap(scratch);
}

}  // namespace zorvane::platform
