// SPDX-License-Identifier: GPL-3.0-or-later
// zorvane-find as a black box: run the built binary on fixture trees and
// check what it prints and how it ends.
#include "support/process.h"
#include "support/test_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zorvane::testing {
namespace {

const std::string kTool = ZORVANE_FIND_PATH;

std::vector<std::string> splitSorted(const std::string& text, char terminator)
{
    std::vector<std::string> items;
    for (std::size_t start = 0, end; (end = text.find(terminator, start)) != std::string::npos; start = end + 1)
        items.push_back(text.substr(start, end - start));
    std::sort(items.begin(), items.end());
    return items;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("a.pas");
        tree.file("B.PAS");
        tree.file("notes.txt");
        tree.file(".hidden.pas");
        tree.file("src/unit.pas");
        tree.file("src/deep/more.pas");
        tree.file(".cache/skip.pas");
        tree.file("-odd/dash.pas");
        tree.symlink("loop", ".");
    }
    TestTree tree;
};

TEST_F(CliTest, DefaultsToTheCurrentDirectoryAndPasFiles)
{
    ProcessOptions options;
    options.workingDirectory = tree.root();
    const auto result = runProcess({kTool}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(splitSorted(result.out, '\n'),
              (std::vector<std::string>{"./-odd/dash.pas", "./.hidden.pas", "./B.PAS", "./a.pas", "./src/deep/more.pas",
                                        "./src/unit.pas"}));
}

TEST_F(CliTest, ListsTheSameFilesAsFindWithAPrunedWalk)
{
    for (const std::string mask : {"*.pas", "*.txt", "*"}) {
        const auto ours = runProcess({kTool, tree.root(), mask});
        const auto find = runProcess({"/usr/bin/find", tree.root(), "-mindepth", "1", "-type", "d", "-name", ".*",
                                      "-prune", "-o", "-type", "f", "-iname", mask, "-print"});
        ASSERT_EQ(find.exitCode, 0);
        EXPECT_EQ(ours.exitCode, 0);
        EXPECT_EQ(splitSorted(ours.out, '\n'), splitSorted(find.out, '\n')) << mask;
    }
}

TEST_F(CliTest, NullTerminatedOutputAndOptionsEnd)
{
    tree.file("new\nline.pas");
    const auto result = runProcess({kTool, "-0", "--", tree.root() + "/", "new*"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, tree.root() + "/new\nline.pas" + std::string(1, '\0'));

    ProcessOptions inTree;
    inTree.workingDirectory = tree.root();
    const auto dashed = runProcess({kTool, "--", "-odd"}, inTree);
    EXPECT_EQ(dashed.exitCode, 0);
    EXPECT_EQ(dashed.out, "-odd/dash.pas\n");
}

TEST_F(CliTest, UsageAndStartDirectoryErrors)
{
    struct Row {
        std::vector<std::string> arguments;
        int exitCode;
        std::string errorContains;
    };
    const std::vector<Row> rows = {
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"-x", tree.root()}, 2, "unknown option '-x'"},
        {{tree.root(), "*.pas", "extra"}, 2, "too many arguments"},
        {{""}, 2, "must not be empty"},
        {{tree.path("missing")}, 1, "No such file or directory"},
        {{tree.path("a.pas")}, 1, "Not a directory"},
        {{"-j", "0", tree.root()}, 2, "invalid thread count '0'"},
        {{"--threads=1025", tree.root()}, 2, "invalid thread count '1025'"},
        {{"-jx", tree.root()}, 2, "invalid thread count 'x'"},
        {{"-j", "-1", tree.root()}, 2, "invalid thread count '-1'"},
        {{tree.root(), "--threads"}, 2, "option '--threads' needs a thread count"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv{kTool};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
        const auto result = runProcess(argv);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.errorContains;
        EXPECT_NE(result.err.find(row.errorContains), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// Every way of giving a thread count, and none: the same bytes out.
TEST_F(CliTest, EveryThreadCountPrintsTheSameBytes)
{
    for (int i = 0; i < 30; ++i)
        tree.file("wide/d" + std::to_string(i % 7) + "/sub" + std::to_string(i) + "/f" + std::to_string(i) + ".pas");
    const auto single = runProcess({kTool, "-j", "1", tree.root()});
    ASSERT_EQ(single.exitCode, 0);
    ASSERT_EQ(std::count(single.out.begin(), single.out.end(), '\n'), 36);
    const std::vector<std::vector<std::string>> ways = {
        {}, {"-j", "2"}, {"-j4"}, {"--threads", "3"}, {"--threads=8"}, {"-j", "1024"},
    };
    for (const auto& way : ways) {
        std::vector<std::string> argv{kTool};
        argv.insert(argv.end(), way.begin(), way.end());
        argv.push_back(tree.root());
        const auto result = runProcess(argv);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, single.out) << (way.empty() ? "default" : way.front());
    }
}

TEST_F(CliTest, HelpAndVersion)
{
    const auto help = runProcess({kTool, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: zorvane-find"), std::string::npos);
    const auto version = runProcess({kTool, "-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("zorvane-find ", 0), 0u);
}

TEST_F(CliTest, AFailedWriteIsNeverSuccess)
{
    ProcessOptions full;
    full.stdoutPath = "/dev/full";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{kTool, tree.root(), "*"}, {kTool, "--help"}, {kTool, "--version"}}) {
        const auto diskFull = runProcess(arguments, full);
        EXPECT_EQ(diskFull.exitCode, 1) << arguments.back();
        EXPECT_NE(diskFull.err.find("zorvane-find: write error: No space left on device"), std::string::npos)
            << diskFull.err;
    }
}

// A closed pipe ends the tool as it ends the other tools of a pipeline:
// quietly, by SIGPIPE, even when the parent ignores that signal.
TEST_F(CliTest, AClosedPipeEndsTheToolQuietlyButNotAsASuccess)
{
    ProcessOptions closed;
    closed.closeStdout = true;
    const auto brokenPipe =
        runProcess({"/bin/sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\"", kTool, tree.root(), "*"}, closed);
    EXPECT_EQ(brokenPipe.signal, SIGPIPE) << brokenPipe.exitCode;
    EXPECT_EQ(brokenPipe.err, "");
}

// Failures the kernel can give, made to happen where wanted by a preloaded
// library (see support/fault_injection.cpp).
TEST_F(CliTest, ReportsEveryDirectoryItCannotReadAndSearchesTheRest)
{
    tree.file("bad\x1b[31m\n/hidden-by-failure.pas");
    const std::string r = tree.root();
    const std::string rootName = r.substr(r.rfind('/') + 1);
    const std::vector<std::string> everything{r + "/-odd/dash.pas",
                                              r + "/.hidden.pas",
                                              r + "/B.PAS",
                                              r + "/a.pas",
                                              r + "/bad\x1b[31m\n/hidden-by-failure.pas",
                                              r + "/src/deep/more.pas",
                                              r + "/src/unit.pas"};
    auto without = [&](std::vector<std::string> removed) {
        std::vector<std::string> kept;
        for (const auto& line : everything) {
            if (std::find(removed.begin(), removed.end(), line) == removed.end())
                kept.push_back(line);
        }
        return kept;
    };
    struct Row {
        std::string faults;
        std::vector<std::string> listed;
        std::string err;
        int exitCode;
    };
    const std::vector<Row> rows = {
        {"open:src:EACCES", without({r + "/src/unit.pas", r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src': Permission denied\n", 1},
        {"open:deep:EIO", without({r + "/src/deep/more.pas"}), "cannot read '" + r + "/src/deep': Input/output error\n",
         1},
        {"open:deep:ENOMEM", without({r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src/deep': Cannot allocate memory\n", 1},
        {"open:deep:EMFILE", without({r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src/deep': Too many open files\n", 1},
        // The first batch of the listing arrives, then the error: what it
        // held is listed and walked.
        {"getdents:src:EIO:1", everything, "cannot read '" + r + "/src': Input/output error\n", 1},
        // Nothing of the listing arrives: the walk goes on with the
        // directory's siblings, from its parent.
        {"getdents:src:EIO", without({r + "/src/unit.pas", r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src': Input/output error\n", 1},
        {"getdents:deep:EIO", without({r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src/deep': Input/output error\n", 1},
        {"open:bad\x1b[31m\n:EACCES", without({r + "/bad\x1b[31m\n/hidden-by-failure.pas"}),
         "cannot read '" + r + "/bad\\x1b[31m\\n': Permission denied\n", 1},
        {"open:src:EIO,open:deep:EACCES", without({r + "/src/unit.pas", r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src': Input/output error\n", 1},
        // The start directory failing at the search's own open, however it
        // fails, is a search that could not be made.
        {"open:" + rootName + ":EACCES", {}, "cannot search '" + r + "': Permission denied\n", 1},
        {"getdents:" + rootName + ":EIO", {}, "cannot search '" + r + "': Input/output error\n", 1},
        // Opened once, by the search itself: a second open of the start
        // directory, were there one, would fail.
        {"open:" + rootName + ":EACCES:1", everything, "", 0},
        {"open:nothing-of-the-kind:EIO", everything, "", 0},
        // A listing that gives no types: each entry is looked up, and a
        // look-up that fails is reported, not taken for an entry that has
        // gone since (only that is passed over in silence).
        {"untyped:src:-", everything, "", 0},
        {"untyped:src:-,stat:unit.pas:EACCES", without({r + "/src/unit.pas"}),
         "cannot read '" + r + "/src/unit.pas': Permission denied\n", 1},
        {"untyped:src:-,stat:deep:EIO", without({r + "/src/deep/more.pas"}),
         "cannot read '" + r + "/src/deep': Input/output error\n", 1},
        {"untyped:src:-,stat:unit.pas:ENOENT", without({r + "/src/unit.pas"}), "", 0},
        // A link whose target cannot be examined is neither a file nor a
        // directory the walk knows of.
        {"stat:loop:EIO", everything, "cannot read '" + r + "/loop': Input/output error\n", 1},
    };
    // On one thread, and with threads reading ahead: the same.
    for (const std::string threads : {"1", "4"}) {
        for (const Row& row : rows) {
            ProcessOptions options;
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            options.environment = {"LD_PRELOAD=" ZORVANE_FAULT_LIBRARY, "ZORVANE_FAULTS=" + row.faults,
                                   "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "")
                                       + ":verify_asan_link_order=0"};
            const auto result = runProcess({kTool, "-0", "-j", threads, r, "*.pas"}, options);
            EXPECT_EQ(result.exitCode, row.exitCode) << row.faults << ", -j " << threads;
            EXPECT_EQ(splitSorted(result.out, '\0'), row.listed) << row.faults << ", -j " << threads;
            EXPECT_EQ(result.err, row.err.empty() ? "" : "zorvane-find: " + row.err)
                << row.faults << ", -j " << threads;
        }
    }
}

// A small descriptor limit, or one that runs out during the walk: the
// walk keeps fewer descriptors for the way back up, gives up those it kept
// and tries again, and every level of a deep tree is still listed.
TEST(CliLimits, FewDescriptorsLoseNothing)
{
    TestTree deep;
    std::string relative = "top";
    for (int level = 0; level < 40; ++level) {
        relative += "/level" + std::to_string(level);
        deep.file(relative + "/here.pas");
        deep.file(relative + "-sibling/there.pas");
    }
    const auto unlimited = runProcess({kTool, deep.root()});
    ASSERT_EQ(unlimited.exitCode, 0);
    ASSERT_EQ(splitSorted(unlimited.out, '\n').size(), 80u);

    const auto limited = runProcess({"/bin/sh", "-c", "ulimit -n 12 && exec \"$0\" \"$@\"", kTool, deep.root()});
    EXPECT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.out, unlimited.out);

    // A limit that leaves room, but most of it already in use (descriptors
    // the program inherited): every thread count finds what one thread
    // finds, reading ahead only with what is free.
    const char* const crowded = R"(ulimit -n 256 || exit 99
free=$1; shift
for i in $(seq 300); do
  exec {fd}</dev/null
  [ "$fd" -ge $((255 - free)) ] && break
done
exec "$0" "$@")";
    for (const char* free : {"3", "9", "17"}) {
        for (const char* threads : {"1", "2", "4", "8", ""}) {
            std::vector<std::string> argv = {"/bin/bash", "-c", crowded, kTool, free};
            if (*threads != '\0')
                argv.insert(argv.end(), {"-j", threads});
            argv.push_back(deep.root());
            const auto result = runProcess(argv);
            EXPECT_EQ(result.exitCode, 0) << free << " free, -j " << threads << ": " << result.err;
            EXPECT_EQ(result.out, unlimited.out) << free << " free, -j " << threads;
        }
    }

    // Out of descriptors at the first open of level 30 only, as when other
    // threads of the process hold them for a moment.
    for (const char* error : {"EMFILE", "ENFILE"}) {
        ProcessOptions options;
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        options.environment = {"LD_PRELOAD=" ZORVANE_FAULT_LIBRARY,
                               std::string("ZORVANE_FAULTS=open:level30:") + error + ":-1",
                               "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0"};
        const auto exhausted = runProcess({kTool, deep.root()}, options);
        EXPECT_EQ(exhausted.exitCode, 0) << error << exhausted.err;
        EXPECT_EQ(exhausted.err, "") << error;
        EXPECT_EQ(exhausted.out, unlimited.out) << error;
    }
}

}  // namespace
}  // namespace zorvane::testing
