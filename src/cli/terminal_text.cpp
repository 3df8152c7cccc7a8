// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_text.h"
#include "platform/path_rules.h"
#include "platform/utf8.h"

namespace zorvane::cli {

namespace {

// Where the backslash is the path separator no name can hold one, so it is
// written as it is: a path in a message reads as the user typed it instead
// of with every separator doubled.
const char* backslash()
{
    return platform::nativePathRules().separator == '\\' ? "\\" : "\\\\";
}

void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string escapeForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = platform::wellFormedCharacterLength(text.substr(at));
            // U+0080 to U+009F are the C1 controls, CSI among them.
            const bool control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
            if (length == 0 || control) {
                const std::size_t bytes = length == 0 ? 1 : length;
                for (std::size_t i = 0; i < bytes; ++i)
                    appendHex(out, static_cast<unsigned char>(text[at + i]));
                at += bytes;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        switch (byte) {
        case '\\':
            out += backslash();
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                appendHex(out, byte);
            else
                out += static_cast<char>(byte);
        }
        ++at;
    }
    return out;
}

}  // namespace zorvane::cli
