// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_uri.h"

namespace zorvane::ui {

namespace {

bool isUnreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
           || byte == '.' || byte == '_' || byte == '~';
}

bool isAsciiLetter(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Appends `path`'s names with each separator as '/' and every other byte
// percent-encoded unless unreserved.
void appendEncoded(std::string& uri, std::string_view path, char separator)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    for (const char byte : path) {
        const auto value = static_cast<unsigned char>(byte);
        if (byte == separator) {
            uri += '/';
        } else if (isUnreserved(value)) {
            uri += byte;
        } else {
            uri += '%';
            uri += kHexDigits[value >> 4];
            uri += kHexDigits[value & 0x0F];
        }
    }
}

}  // namespace

std::string fileUri(std::string_view path, char separator)
{
    std::string uri = "file://";
    if (separator == '/') {
        if (!path.starts_with('/'))
            return {};
        appendEncoded(uri, path, separator);
        return uri;
    }
    // Windows: a drive path keeps its letter and colon after a slash.
    if (path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && path[2] == separator) {
        uri += '/';
        uri += path.substr(0, 2);
        appendEncoded(uri, path.substr(2), separator);
        return uri;
    }
    // A network path: the server is the URI's host.
    if (path.size() > 2 && path[0] == separator && path[1] == separator && path[2] != separator) {
        appendEncoded(uri, path.substr(2), separator);
        return uri;
    }
    return {};
}

}  // namespace zorvane::ui
