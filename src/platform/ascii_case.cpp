// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ascii_case.h"

namespace zorvane::platform {

// Byte by byte through lowerAscii, so UTF-8 sequences are never altered.
void lowerAsciiInPlace(std::string& text)
{
    for (char& c : text)
        c = lowerAscii(c);
}

}  // namespace zorvane::platform
