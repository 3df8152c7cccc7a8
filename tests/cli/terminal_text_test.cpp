// SPDX-License-Identifier: GPL-3.0-or-later
// What zorvane-find's messages make of the bytes of a path.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane::cli {
namespace {

TEST(EscapeForTerminal, ControlBytesAndBrokenUtf8BecomeVisibleEscapes)
{
    struct Row {
        std::string text;
        std::string shown;
    };
    // clang-format off
    const Row rows[] = {
        {"/plain/path name.pas", "/plain/path name.pas"},
        {"caf\xc3\xa9/\xe4\xb8\xad\xe6\x96\x87/\xf0\x9f\x98\x80", "caf\xc3\xa9/\xe4\xb8\xad\xe6\x96\x87/\xf0\x9f\x98\x80"},
        {"new\nline\ttab\rreturn", "new\\nline\\ttab\\rreturn"},
        {"red\x1b[31m!\x07", "red\\x1b[31m!\\x07"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},              // C1 control in UTF-8
        {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},                 // the first character past C1
        {"latin1 caf\xe9", "latin1 caf\\xe9"},                // not UTF-8
        {"raw\x9b", "raw\\x9b"},                               // a lone C1 byte
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {"cut\xe4\xb8", "cut\\xe4\\xb8"},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(escapeForTerminal(row.text), row.shown) << row.shown;
}

}  // namespace
}  // namespace zorvane::cli
