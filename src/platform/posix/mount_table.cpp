// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/mount_table.h"

#include <charconv>
#include <vector>

namespace zorvane::platform {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Gives -1 for a character that is not a hex digit, so the caller can test for it: 'B' gives 11,
// 'g' gives -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The kernel writes space, tab, newline and backslash in a mount point or
// source as a backslash and three octal digits.
std::string decodeOctalEscapes(std::string_view field)
{
    std::string decoded;
    decoded.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must be present, so i + 3 must be inside the field. "\040" gives 0*64 +
        // 4*8 + 0 = 32, a space; a backslash without three octal digits after it is kept as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            decoded.push_back(
                static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            decoded.push_back(field[i]);
        }
    }
    return decoded;
}

// Splits on single spaces and skips the empty pieces that runs of spaces leave; tabs and newlines
// inside a field come escaped, so they do not split it.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find(' ', start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start)
            fields.push_back(line.substr(start, stop - start));
        start = stop + 1;
    }
    return fields;
}

// Accepts only text that is a whole number: empty text, trailing characters and values that
// overflow unsigned are all rejected.
bool parseNumber(std::string_view text, unsigned& value)
{
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(text.data(), last, value);
    return result.ec == std::errc() && result.ptr == last && !text.empty();
}

}  // namespace

std::optional<MountInfoLine> parseMountInfoLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    // ID, parent ID, major:minor, root, mount point, options, any number of
    // optional fields, "-", type, source, super block options.
    const std::vector<std::string_view> fields = fieldsOf(line);
    // Six fields are needed for the mandatory part, and the search for "-" begins after them. In
    // the header's example "-" is field 7, so the type is field 8 and the source field 9.
    if (fields.size() < 6)
        return std::nullopt;
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
        ++separator;
    // Type and source must both follow the "-", so separator + 2 must still be a field.
    if (separator + 2 >= fields.size())
        return std::nullopt;

    MountInfoLine mount;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    // "98:0" gives major 98 and minor 0; a missing colon or a part that is not a number rejects
    // the whole line.
    if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), mount.major)
        || !parseNumber(device.substr(colon + 1), mount.minor))
        return std::nullopt;
    mount.mountPoint = decodeOctalEscapes(fields[4]);
    mount.type = decodeOctalEscapes(fields[separator + 1]);
    mount.source = decodeOctalEscapes(fields[separator + 2]);
    return mount;
}

std::string decodeLabelName(std::string_view name)
{
    std::string decoded;
    decoded.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // "\x20" gives 2*16 + 0 = 32, a space; "\x" without two hex digits after it is copied as
        // it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexValue(name[i + 2]) >= 0
            && hexValue(name[i + 3]) >= 0) {
            decoded.push_back(static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3])));
            i += 3;
        } else {
            decoded.push_back(name[i]);
        }
    }
    return decoded;
}

}  // namespace zorvane::platform
