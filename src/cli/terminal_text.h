// SPDX-License-Identifier: GPL-3.0-or-later
// Paths shown in zorvane-find's messages, made safe for a terminal.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::cli {

// `text` with every byte that a terminal could take as a command written as
// an escape: control characters (C0, DEL, and C1 in UTF-8) and bytes that
// are not part of well-formed UTF-8 as \xHH, the usual ones as \n, \t, \r,
// and the backslash as \\ (except on Windows, where it is the separator and
// never part of a name). Well-formed UTF-8 text stays as it is.
std::string escapeForTerminal(std::string_view text);

}  // namespace zorvane::cli
