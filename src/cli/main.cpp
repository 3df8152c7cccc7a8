// SPDX-License-Identifier: GPL-3.0-or-later
// zorvane-find: the program's search from a terminal.
#include "cli/command_line.h"
#include "cli/output_writer.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "platform/current_directory.h"
#include "platform/directory_enumeration.h"
#include "platform/path_rules.h"
#include "platform/process_limits.h"
#include "search/file_search.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifndef ZORVANE_VERSION
// A build can set the version text; without it --version prints "zorvane-find unknown".
#define ZORVANE_VERSION "unknown"
#endif

namespace {

// The statuses kUsage promises: 1 for a skipped directory or a failed write, 2 for a usage error;
// success is a plain 0.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Printed as it stands by -h/--help through show(), so it must end in a newline.
constexpr const char* kUsage =
    "Usage: zorvane-find [OPTIONS] [DIRECTORY [MASK]]\n"
    "List every file below DIRECTORY (default: .) whose name matches MASK\n"
    "(default: *.pas), depth first, the files of a directory before those of\n"
    "its subdirectories. Hidden and system directories and links to\n"
    "directories are not entered; hidden and system files are listed.\n"
    "\n"
    "Mask: '*' matches any run of characters, '?' exactly one character;\n"
    "ASCII letters match without regard to case, and on Windows every other\n"
    "letter too. '*.*' matches every name, a mask ending in '.' matches names\n"
    "without a dot.\n"
    "\n"
    "Options:\n"
    "  -0, --null     end each path with a NUL byte instead of a newline\n"
    "  -j, --threads N\n"
    "                 read directories on N threads (default: the usable cores,\n"
    "                 at most 4, and more, up to 48, while a slow volume\n"
    "                 keeps them waiting); the output and its order are the\n"
    "                 same for every N, and -j 1 walks on one thread\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of options (for a directory or mask starting with '-')\n"
    "\n"
    "A directory that cannot be read, or that changes under the search, is\n"
    "reported on standard error ('cannot read'), and the search goes on with\n"
    "the rest. A link given as DIRECTORY is followed. On Windows, a DIRECTORY\n"
    "such as 'C:' or 'C:work' starts at the current directory of that drive,\n"
    "and the paths printed are full ones.\n"
    "\n"
    "Exit status: 0 when every directory was searched (also when nothing\n"
    "matches), 1 when a directory was skipped, the directory cannot be\n"
    "searched or the output cannot be written, 2 on a usage error. When the\n"
    "reader of the output goes away, the search ends quietly, as by SIGPIPE.\n";

// Filled by parseArguments; a field the command line does not name keeps its default here.
struct Options {
    std::string directory = ".";
    std::string mask = "*.pas";
    char terminator = '\n';
    // Unset: the default, which follows the volume.
    std::optional<std::size_t> threads;
};

// More threads than any machine this runs on could use: a count past it is
// taken for a typing error.
constexpr std::size_t kMostThreads = 1024;

// A thread count: decimal digits only, from 1 to kMostThreads.
std::optional<std::size_t> threadCount(std::string_view text)
{
    // At most four digits keep the sum small; a longer text is refused even when it is "00001",
    // while "0004" passes as 4.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::size_t count = 0;
    for (const char digit : text)
        count = count * 10 + static_cast<std::size_t>(digit - '0');
    // "0" sums to 0 and "2048" to 2048, both refused here.
    if (count < 1 || count > kMostThreads)
        return std::nullopt;
    return count;
}

// The message can quote an argument, so it is escaped before it reaches the terminal; the returned
// 2 lets callers return it as the exit status.
int usageError(const std::string& message)
{
    zorvane::cli::writeMessage(stderr, "zorvane-find: " + zorvane::cli::escapeForTerminal(message)
                                           + "\nTry 'zorvane-find --help' for more information.\n");
    return kExitUsage;
}

// Writes `text` to standard output; throws std::system_error when it cannot.
int show(std::string_view text)
{
    // Going through OutputWriter makes a failed write throw, so help or version written to a
    // closed pipe ends as in main's handlers; 0 is the status of a shown text.
    zorvane::cli::OutputWriter writer(stdout);
    writer.write(text);
    writer.flush();
    return 0;
}

// Returns an exit status when the program should stop right here.
std::optional<int> parseArguments(const std::vector<std::string>& arguments, Options& options)
{
    std::vector<std::string> operands;
    bool optionsEnded = false;
    const std::size_t count = arguments.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view argument = arguments[i];
        // After "--", and for an empty argument or a lone "-", the text is an operand, so "-" can
        // name a directory.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-0" || argument == "--null") {
            options.terminator = '\0';
        } else if (argument == "-j" || argument == "--threads" || argument.starts_with("--threads=")
                   || (argument.starts_with("-j") && argument.size() > 2)) {
            // Four spellings reach here: "--threads=N" and "-jN" carry the count, while "-j N" and
            // "--threads N" take the next argument whatever it looks like, so "-j -0" is an
            // invalid count, not the -0 option.
            std::string_view value;
            if (argument.starts_with("--threads="))
                value = argument.substr(10);
            else if (argument.starts_with("-j") && argument.size() > 2)
                value = argument.substr(2);
            else if (i + 1 < count)
                value = arguments[++i];
            else
                return usageError("option '" + std::string(argument) + "' needs a thread count");
            const auto threads = threadCount(value);
            if (!threads)
                return usageError("invalid thread count '" + std::string(value) + "' (1 to "
                                  + std::to_string(kMostThreads) + ")");
            // A later -j replaces an earlier one.
            options.threads = *threads;
        } else if (argument == "-h" || argument == "--help") {
            // Help and version answer at once, so arguments after them are never examined, while
            // an unknown option before them still wins.
            return show(kUsage);
        } else if (argument == "-V" || argument == "--version") {
            return show("zorvane-find " ZORVANE_VERSION "\n");
        } else {
            return usageError("unknown option '" + std::string(argument) + "'");
        }
    }
    // Operand checks come only after the loop, so "a b c -h" still shows help.
    if (operands.size() > 2)
        return usageError("too many arguments");
    if (!operands.empty())
        options.directory = operands[0];
    if (operands.size() == 2)
        options.mask = operands[1];
    // An explicit empty operand replaces "." and is refused here.
    if (options.directory.empty())
        return usageError("the directory must not be empty");
    return std::nullopt;
}

int run(int argc, char** argv)
{
    // On Windows this can throw std::system_error, which main reports.
    const zorvane::cli::CommandLine commandLine = zorvane::cli::commandLineArguments(argc, argv);
    // Such an argument would search for, or in, something else.
    if (commandLine.unspellable != 0)
        return usageError("argument " + std::to_string(commandLine.unspellable)
                          + " holds characters that the system's code page cannot spell");
    Options options;
    if (const auto status = parseArguments(commandLine.arguments, options))
        return *status;
    // "C:" alone is the current directory of drive C, not its root.
    options.directory = zorvane::platform::resolveDriveRelative(options.directory);

    // The stream's mode is set before anything is written, so every byte of results goes out in
    // the mode chosen for -0 or for lines.
    zorvane::cli::prepareStandardOutput(stdout, options.terminator == '\0');
    // The writer does the buffering; stdio's own buffer would only copy
    // every byte once more.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The writer is declared before the sink, which holds a reference to it, so it outlives the
    // sink.
    zorvane::cli::OutputWriter writer(stdout);
    zorvane::cli::LineSink sink(writer, options.terminator);
    zorvane::platform::raiseOpenFileLimit();
    const auto enumeration = zorvane::platform::newNativeEnumeration();
    // -j gives a fixed count; otherwise the default, which follows the volume.
    zorvane::search::WalkOptions walk =
        options.threads ? zorvane::search::fixedWalkOptions(*options.threads) : zorvane::search::defaultWalkOptions();
    zorvane::search::FileSearch search(*enumeration, sink, options.mask, zorvane::platform::nativePathRules(),
                                       std::move(walk));
    // The walk's own open of the start directory is the check that it can
    // be searched: a failure there is reported like any other.
    search.SearchDirectory(options.directory);
    // Results still in the writer's buffer go out here; a failure throws into main's handlers
    // instead of being lost.
    writer.flush();
    // Matches found do not matter: status 1 only when the sink reported a skipped directory.
    return sink.skippedAny() ? kExitFailure : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Done first, so that any later write to a reader that has gone ends the program by the
    // default SIGPIPE.
    zorvane::cli::restoreBrokenPipeSignal();
    try {
        return run(argc, argv);
    } catch (const std::system_error& error) {
        // A reader that went away is no error to report: the exit is quiet.
        if (error.code() == std::errc::broken_pipe)
            return zorvane::cli::brokenPipeExitStatus();
        zorvane::cli::writeMessage(stderr, std::string("zorvane-find: ") + error.what() + "\n");
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        zorvane::cli::writeMessage(stderr, "zorvane-find: out of memory\n");
        return kExitFailure;
    }
}
