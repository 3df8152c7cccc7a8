// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/wide_text.h"
#include "platform/utf8.h"

#include <windows.h>

namespace zorvane::platform {

namespace {

// The A functions' code page, which is the process's for as long as it runs.
UINT programCodePage()
{
    // Set once, on the first call, with the thread safety a function-local static gets; later
    // calls read the kept value.
    static const UINT codePage = ::GetACP();
    return codePage;
}

// Writes one code point as one to four UTF-8 bytes, chosen by its range: U+00E9 gives C3 A9, and a
// lone surrogate U+D800 gives ED A0 80, the form surrogateAt reads back.
void appendUtf8(char32_t point, std::string& out)
{
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0 | (point >> 6));
        put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {  // a lone surrogate too
        put(0xE0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    } else {
        put(0xF0 | (point >> 18));
        put(0x80 | ((point >> 12) & 0x3F));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    }
}

void appendUtf8FromWide(std::wstring_view wide, std::string& out)
{
    // Every unit takes at least one byte.
    out.reserve(out.size() + wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // Read through char16_t so that the unit is its unsigned 16-bit value whatever the sign of
        // wchar_t.
        const char32_t unit = static_cast<char16_t>(wide[i]);
        // A high surrogate followed by a low one is one character: D83D DE00 gives 0x1F600,
        // written F0 9F 98 80. Any other surrogate goes out alone.
        if (IS_HIGH_SURROGATE(unit) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) {
            const char32_t low = static_cast<char16_t>(wide[++i]);
            appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
        } else {
            appendUtf8(unit, out);
        }
    }
}

// The surrogate whose three-byte form starts `text` (ED A0..BF 80..BF), 0
// when none does.
char16_t surrogateAt(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() < 3 || byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || (byte(2) & 0xC0) != 0x80)
        return 0;
    // The second byte's low six bits and the third's give the unit, and a second byte of A0..BF
    // keeps it within D800..DFFF: ED A0 80 gives D800.
    return static_cast<char16_t>(0xD000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
}

bool appendWideFromUtf8(std::string_view text, std::wstring& out)
{
    const std::size_t start = out.size();
    // A UTF-16 form never has more units than the text has bytes.
    out.reserve(start + text.size());
    const auto refuse = [&] {
        out.resize(start);
        return false;
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view rest = text.substr(at);
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
        const std::size_t length = wellFormedCharacterLength(rest);
        if (length == 0) {
            const char16_t surrogate = surrogateAt(rest);
            if (surrogate == 0)
                return refuse();
            // surrogateAt found one, so rest holds at least three bytes and substr(3) is in range;
            // a shorter remainder makes the second surrogateAt return 0.
            if (IS_HIGH_SURROGATE(surrogate) && IS_LOW_SURROGATE(surrogateAt(rest.substr(3))))
                return refuse();
            out.push_back(static_cast<wchar_t>(surrogate));
            at += 3;
            continue;
        }
        char32_t point = 0;
        switch (length) {
        case 1:
            point = byte(0);
            break;
        case 2:
            point = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
            break;
        case 3:
            point = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            break;
        default:
            point = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            break;
        }
        // Refused like the NUL the code page branch looks for.
        if (point == 0)
            return refuse();
        if (point < 0x10000) {
            out.push_back(static_cast<wchar_t>(point));
        } else {
            // Above U+FFFF the point takes two units: 0x1F600 gives D83D, then DE00.
            out.push_back(static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
        at += length;
    }
    return true;
}

}  // namespace

void appendNarrowText(std::wstring_view wide, std::string& out)
{
    const UINT codePage = programCodePage();
    if (codePage == CP_UTF8) {
        appendUtf8FromWide(wide, out);
        return;
    }
    // WideCharToMultiByte fails for a length of zero, so an empty text asks nothing of it.
    if (wide.empty())
        return;
    const int units = static_cast<int>(wide.size());
    // The first call only measures. The second writes, and what stays appended is its count of
    // bytes, or nothing when it fails.
    const int needed = ::WideCharToMultiByte(codePage, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    const int written =
        ::WideCharToMultiByte(codePage, 0, wide.data(), units, out.data() + start, needed, nullptr, nullptr);
    out.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
}

std::string narrowText(std::wstring_view wide)
{
    std::string text;
    appendNarrowText(wide, text);
    return text;
}

bool appendWideText(std::string_view text, std::wstring& out)
{
    const UINT codePage = programCodePage();
    if (codePage == CP_UTF8)
        return appendWideFromUtf8(text, out);
    if (text.empty())
        return true;
    // MultiByteToWideChar would pass a NUL through as a unit, so it is looked for first.
    if (text.find('\0') != std::string_view::npos)
        return false;
    const int bytes = static_cast<int>(text.size());
    // With MB_ERR_INVALID_CHARS a byte that the code page does not define fails the call instead
    // of becoming a default character.
    const int needed = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
    if (needed <= 0)
        return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    // A second count unlike the first leaves out as it was.
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), bytes, out.data() + start, needed)
        != needed) {
        out.resize(start);
        return false;
    }
    return true;
}

}  // namespace zorvane::platform
