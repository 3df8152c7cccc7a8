// SPDX-License-Identifier: GPL-3.0-or-later
// A path as a file:// URI that names the file byte for byte, for the
// text/uri-list a copied result line carries for file managers.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::ui {

// `path`, a full path with `separator` between its names, as a file URI:
// every byte but the unreserved ones (A-Z, a-z, 0-9, '-', '.', '_', '~')
// and the separators is percent-encoded, so that a byte that is no UTF-8
// comes back as it was. POSIX: "/a b/x" gives "file:///a%20b/x". Windows
// ('\\'): a drive path "c:\a\x" gives "file:///c:/a/x", a network path
// "\\server\share\x" gives "file://server/share/x". Empty for a path that is
// not a full one.
std::string fileUri(std::string_view path, char separator);

}  // namespace zorvane::ui
