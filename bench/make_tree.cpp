// SPDX-License-Identifier: GPL-3.0-or-later
// zorvane-make-tree: builds the benchmarks' fixture tree (see fixture_tree.h).
#include "fixture_tree.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Printed for --help and after every argument error.
constexpr const char* kUsage =
    "Usage: zorvane-make-tree [OPTIONS] ROOT\n"
    "Creates ROOT (which must not exist) holding a deterministic tree.\n"
    "  --entries N               entries in all (default 100000)\n"
    "  --seed N                  random seed (default 1)\n"
    "  --files-per-directory N   mean files per directory (default 20)\n"
    "  --fan-out N               mean subdirectories per directory (default 4)\n"
    "  --match-per-mille N       share of *.pas files (default 100)\n"
    "  --hidden-directory-per-mille N   (default 30)\n"
    "  --hidden-file-per-mille N        (default 20)\n"
    "  --flat N                  one directory of N files instead of a tree\n"
    "  --long-names N            N files, all matching '*.pas', with long names\n"
    "                            instead of a tree (in ROOT itself, or spread\n"
    "                            over --folders)\n"
    "  --folders N               folders of --long-names files (default 1)\n"
    "  --name-length N           bytes per --long-names name (default 240)\n"
    "  --describe                print the tree's description line and exit\n";

// Parses a whole argument as a decimal number; an empty argument or anything after the digits,
// such as "12k", throws invalid_argument, which main turns into the usage text and exit status 2.
std::uint64_t number(const char* text)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0')
        throw std::invalid_argument(std::string("not a number: ") + text);
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        zorvane::bench::TreeShape shape;
        std::uint64_t flat = 0;
        std::uint64_t longNames = 0;
        std::uint64_t folders = 1;
        std::uint64_t nameLength = 240;
        bool describeOnly = false;
        std::string root;
        // Options may come before or after ROOT; the first argument not starting with '-' becomes
        // ROOT, and a second one is an error.
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            // Takes the next argument as this option's number and steps i past it, so the loop
            // does not read it again as an argument.
            const auto value = [&]() {
                if (i + 1 >= argc)
                    throw std::invalid_argument(std::string(argument) + " needs a value");
                return number(argv[++i]);
            };
            if (argument == "--entries")
                shape.entries = value();
            else if (argument == "--seed")
                shape.seed = value();
            else if (argument == "--files-per-directory")
                shape.filesPerDirectory = static_cast<unsigned>(value());
            else if (argument == "--fan-out")
                shape.fanOut = static_cast<unsigned>(value());
            else if (argument == "--match-per-mille")
                shape.matchPerMille = static_cast<unsigned>(value());
            else if (argument == "--hidden-directory-per-mille")
                shape.hiddenDirectoryPerMille = static_cast<unsigned>(value());
            else if (argument == "--hidden-file-per-mille")
                shape.hiddenFilePerMille = static_cast<unsigned>(value());
            else if (argument == "--flat")
                flat = value();
            else if (argument == "--long-names")
                longNames = value();
            else if (argument == "--folders")
                folders = value();
            else if (argument == "--name-length")
                nameLength = value();
            else if (argument == "--describe")
                describeOnly = true;
            else if (argument == "-h" || argument == "--help") {
                // Help ends parsing at once and succeeds, whatever arguments follow it.
                std::fputs(kUsage, stdout);
                return 0;
            } else if (!argument.empty() && argument[0] != '-' && root.empty())
                root = argument;
            else
                throw std::invalid_argument("unexpected argument: " + std::string(argument));
        }
        // The name length's lower bound of 12 is checked by generateLongNames, not here.
        if (folders == 0 || folders > 10000 || nameLength > 255)
            throw std::invalid_argument("--folders must be 1 to 10000, --name-length at most 255");
        // Long names come first: they win over --flat and the tree shape options, and --describe
        // then prints their line instead of the tree's.
        if (longNames != 0) {
            // Integer division: 1000 files over 3 folders make 333 per folder, 999 in all, which
            // is the count printed below.
            const auto perFolder = longNames / folders;
            if (describeOnly) {
                std::printf("%s\n", zorvane::bench::describeLongNames(static_cast<unsigned>(folders), perFolder,
                                                                      static_cast<unsigned>(nameLength), shape.seed)
                                        .c_str());
                return 0;
            }
            if (root.empty())
                throw std::invalid_argument("no ROOT given");
            zorvane::bench::generateLongNames(root, static_cast<unsigned>(folders), perFolder,
                                              static_cast<unsigned>(nameLength), shape.seed);
            std::printf("files=%llu\n", static_cast<unsigned long long>(perFolder * folders));
            return 0;
        }
        // --describe needs no ROOT; with --flat it still prints the tree shape's line.
        if (describeOnly) {
            std::printf("%s\n", zorvane::bench::describe(shape).c_str());
            return 0;
        }
        if (root.empty())
            throw std::invalid_argument("no ROOT given");
        // A flat directory uses --seed but none of the other shape options.
        if (flat != 0) {
            zorvane::bench::generateFlatDirectory(root, flat, shape.seed);
            std::printf("files=%llu\n", static_cast<unsigned long long>(flat));
            return 0;
        }
        const auto counts = zorvane::bench::generateTree(root, shape);
        // entries is directories plus files, the same total the --entries budget aims at.
        std::printf("directories=%llu files=%llu entries=%llu listed=%llu\n",
                    static_cast<unsigned long long>(counts.directories), static_cast<unsigned long long>(counts.files),
                    static_cast<unsigned long long>(counts.directories + counts.files),
                    static_cast<unsigned long long>(counts.listed));
        return 0;
    } catch (const std::invalid_argument& error) {
        // Argument errors, generateTree's fan-out check among them, repeat the usage and exit with
        // 2.
        std::fprintf(stderr, "zorvane-make-tree: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        // File system failures from the generators end here with status 1; whatever was created
        // before the failure stays on disk.
        std::fprintf(stderr, "zorvane-make-tree: %s\n", error.what());
        return 1;
    }
}
