// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_text.h"
#include "platform/path_rules.h"

namespace zorvane::cli {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, 0 if there is none
// (overlong forms, surrogates and values past U+10FFFF are not well formed).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Where the backslash is the path separator no name can hold one, so it is
// written as it is: a path in a message reads as the user typed it instead
// of with every separator doubled.
const char* backslash()
{
    return platform::nativePathRules().separator == '\\' ? "\\" : "\\\\";
}

void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

}  // namespace

std::string escapeForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceAt(text, at);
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
        case '\\': out += backslash(); break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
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
