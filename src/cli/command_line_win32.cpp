// SPDX-License-Identifier: GPL-3.0-or-later
// The C runtime's argv is the command line in the ANSI code page, each
// character it cannot hold made a '?' or a look-alike ("best fit"); taken
// from the UTF-16 command line here instead, nothing is lost where the code
// page is UTF-8, and elsewhere what would be lost is reported.
#include "cli/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace zorvane::cli {

namespace {

struct LocalFreeDeleter {
    void operator()(LPWSTR* block) const { ::LocalFree(block); }
};

// `wide` in `codePage`; false when a character of it cannot be spelt there
// (a lone surrogate even in UTF-8).
bool spell(std::wstring_view wide, UINT codePage, std::string& out)
{
    out.clear();
    if (wide.empty())
        return true;
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int units = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    BOOL* const defaultUsed = utf8 ? nullptr : &usedDefault;
    const int needed = ::WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr, defaultUsed);
    if (needed <= 0 || usedDefault)
        return false;
    out.resize(static_cast<std::size_t>(needed));
    return ::WideCharToMultiByte(codePage, flags, wide.data(), units, out.data(), needed, nullptr, defaultUsed)
               == needed
           && !usedDefault;
}

}  // namespace

CommandLine commandLineArguments(int, char**)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!wide)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "command line");
    // The A functions' code page: UTF-8 when the manifest is honoured.
    const UINT codePage = ::GetACP();
    CommandLine commandLine;
    std::string argument;
    for (int i = 1; i < count; ++i) {
        if (!spell(wide.get()[i], codePage, argument)) {
            commandLine.unspellable = static_cast<std::size_t>(i);
            break;
        }
        commandLine.arguments.push_back(argument);
    }
    return commandLine;
}

}  // namespace zorvane::cli
