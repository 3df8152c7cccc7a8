// SPDX-License-Identifier: GPL-3.0-or-later
// The search's rules, checked on an in-memory tree that enumerates like the
// original Windows platform (backslashes, case-insensitive names, attribute
// bits, "." and ".." reported, entries in the order the test adds them).
#include "search/file_search.h"
#include "support/memory_file_system.h"
#include "support/reference_search.h"
#include "support/test_letter_case.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvane::search {
namespace {

using platform::kWindowsPathRules;
using testing::MemoryFileSystem;
using testing::twoPassSearch;
using Lines = std::vector<std::string>;
namespace attr = platform::attr;

WalkOptions onThreads(std::size_t threads)
{
    WalkOptions options;
    options.threads = threads;
    return options;
}

// Thread counts the walk is checked on: one, and more than the machine may
// have, where the readers take turns.
constexpr std::size_t kThreadCounts[] = {1, 2, 4, 8};

Lines search(MemoryFileSystem& fileSystem, const std::string& start, const std::string& mask, std::size_t threads = 1)
{
    auto enumeration = fileSystem.newEnumeration();
    VectorSink sink;
    FileSearch(*enumeration, sink, mask, kWindowsPathRules, onThreads(threads)).SearchDirectory(start);
    EXPECT_EQ(fileSystem.openEnumerations(), 0);
    return sink.lines;
}

TEST(AppendPathDelimiter, LooksAtTheLastByteOnly)
{
    struct Row {
        std::string path;
        char separator;
        std::string expected;
    };
    // clang-format off
    const Row rows[] = {
        {"c:\\", '\\', "c:\\"},
        {"c:\\work", '\\', "c:\\work\\"},
        {"c:\\work\\\\", '\\', "c:\\work\\\\"},
        {"", '\\', "\\"},
        {"\x95\x5C", '\\', "\x95\x5C"},  // a double-byte character ending in 0x5C
        {"/", '/', "/"},
        {"/usr", '/', "/usr/"},
        {"/usr\\", '/', "/usr\\/"},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(AppendPathDelimiter(row.path, row.separator), row.expected) << row.path;
}

TEST(IsDotEntry, OnlyTheTwoExactNames)
{
    EXPECT_TRUE(IsDotEntry("."));
    EXPECT_TRUE(IsDotEntry(".."));
    for (const char* name : {"", "...", ". ", ".git", "a.", "..a"})
        EXPECT_FALSE(IsDotEntry(name)) << name;
}

TEST(SearchOrder, FilesOfADirectoryComeBeforeEverythingBelowIt)
{
    // Reported order: a file, a directory, a file, a directory. Nothing is
    // sorted; the files of the start directory still come first.
    MemoryFileSystem fs;
    fs.addFile("C:\\Start\\b.pas");
    fs.addDirectory("C:\\Start\\y");
    fs.addFile("C:\\Start\\y\\d.pas");
    fs.addFile("C:\\Start\\a.pas");
    fs.addDirectory("C:\\Start\\x");
    fs.addFile("C:\\Start\\x\\c.pas");
    fs.addDirectory("C:\\Start\\x\\deeper");
    fs.addFile("C:\\Start\\x\\deeper\\e.pas");
    fs.addFile("C:\\Start\\x\\f.pas");

    EXPECT_EQ(search(fs, "C:\\Start", "*.pas"),
              (Lines{"c:\\start\\b.pas", "c:\\start\\a.pas", "c:\\start\\y\\d.pas", "c:\\start\\x\\c.pas",
                     "c:\\start\\x\\f.pas", "c:\\start\\x\\deeper\\e.pas"}));
}

TEST(SearchPaths, OneSeparatorBetweenDirectoryAndNameAndAllAsciiLowered)
{
    MemoryFileSystem fs;
    fs.addFile("C:\\Readme.TXT");
    fs.addFile("C:\\Work\\Src\\Main.PAS");
    // clang-format off
    fs.addFile("C:\\Work\\\xC3\x9C" "ber\\\xC3\x84" "Ab.PAS");  // UTF-8 letters keep their case
    // clang-format on

    EXPECT_EQ(search(fs, "C:\\", "*.txt"), Lines{"c:\\readme.txt"});
    // clang-format off
    EXPECT_EQ(search(fs, "C:\\Work", "*.pas"),
              (Lines{"c:\\work\\src\\main.pas", "c:\\work\\\xC3\x9C" "ber\\\xC3\x84" "ab.pas"}));
    // clang-format on
    EXPECT_EQ(search(fs, "C:\\Work\\", "main.pas"), Lines{"c:\\work\\src\\main.pas"});
}

TEST(SearchPaths, WithTheSystemsLetterCaseEveryLetterMatchesAndIsLowered)
{
    MemoryFileSystem fs;
    fs.addFile("C:\\FX\\caf\xC3\xA9.pas");
    fs.addFile("C:\\FX\\\xE4\xB8\xAD\xE6\x96\x87.pas");  // no case at all
    fs.addFile("C:\\FX\\Readme.TXT");
    fs.addFile("C:\\FX\\\xFF\xC3\x89.PAS");  // not valid UTF-8: matched and listed all the same
    fs.addFile("C:\\FX\\\xC3\x89T\xC3\x89\\X.PAS");
    fs.addFile("C:\\FX\\\xC8\xBA\\\xC3\x84.pas");  // lower case is a byte longer

    const testing::TestLetterCase letters;
    const platform::PathRules rules{'\\', true, &letters};
    struct Row {
        std::string mask;
        Lines expected;
    };
    const Row rows[] = {
        {"*.pas",
         {"c:\\fx\\caf\xC3\xA9.pas", "c:\\fx\\\xE4\xB8\xAD\xE6\x96\x87.pas", "c:\\fx\\\xFF\xC3\xA9.pas",
          "c:\\fx\\\xC3\xA9t\xC3\xA9\\x.pas", "c:\\fx\\\xE2\xB1\xA5\\\xC3\xA4.pas"}},
        {"CAF\xC3\x89.PAS", {"c:\\fx\\caf\xC3\xA9.pas"}},
        {"\xE4\xB8\xAD*", {"c:\\fx\\\xE4\xB8\xAD\xE6\x96\x87.pas"}},
        {"\xFF\xC3\xA9*", {"c:\\fx\\\xFF\xC3\xA9.pas"}},
        {"?.pas", {"c:\\fx\\\xC3\xA9t\xC3\xA9\\x.pas", "c:\\fx\\\xE2\xB1\xA5\\\xC3\xA4.pas"}},
    };
    for (const Row& row : rows) {
        for (const std::size_t threads : kThreadCounts) {
            auto enumeration = fs.newEnumeration();
            VectorSink sink;
            FileSearch(*enumeration, sink, row.mask, rules, onThreads(threads)).SearchDirectory("C:\\FX");
            EXPECT_EQ(sink.lines, row.expected) << row.mask << " on " << threads << " threads";
        }
    }
    // Without it (the rules the core is checked with elsewhere), only ASCII.
    EXPECT_EQ(search(fs, "C:\\FX", "x.pas"), Lines{"c:\\fx\\\xC3\x89t\xC3\x89\\x.pas"});
    EXPECT_EQ(search(fs, "C:\\FX", "CAF\xC3\x89.PAS"), Lines{});
}

TEST(SearchAttributes, HiddenAndSystemFilesListedTheirDirectoriesNotEntered)
{
    MemoryFileSystem fs;
    fs.addFile("C:\\T\\plain.pas");
    fs.addFile("C:\\T\\hidden.pas", attr::Hidden);
    fs.addFile("C:\\T\\system.pas", attr::System | attr::Hidden | attr::ReadOnly);
    fs.addFile("C:\\T\\label.pas", attr::VolumeLabel);
    fs.addDirectory("C:\\T\\folder.pas");  // a directory that matches is no file
    fs.addFile("C:\\T\\folder.pas\\inside.pas");
    fs.addDirectory("C:\\T\\HiddenDir", attr::Hidden);
    fs.addFile("C:\\T\\HiddenDir\\lost.pas");
    fs.addDirectory("C:\\T\\SystemDir", attr::System);
    fs.addFile("C:\\T\\SystemDir\\lost.pas");
    fs.addDirectory("C:\\T\\Junction", attr::ReparsePoint);
    fs.addFile("C:\\T\\Junction\\lost.pas");

    EXPECT_EQ(search(fs, "C:\\T", "*.pas"),
              (Lines{"c:\\t\\plain.pas", "c:\\t\\hidden.pas", "c:\\t\\system.pas", "c:\\t\\folder.pas\\inside.pas"}));
    EXPECT_EQ(search(fs, "C:\\T", "*"),
              (Lines{"c:\\t\\plain.pas", "c:\\t\\hidden.pas", "c:\\t\\system.pas", "c:\\t\\folder.pas\\inside.pas"}));
}

TEST(SearchWalk, EveryReadableDirectoryIsWalkedWhateverTheMask)
{
    MemoryFileSystem fs;
    fs.addDirectory("C:\\T\\empty");
    fs.addFile("C:\\T\\nothing-here.txt");
    fs.addFile("C:\\T\\a\\b\\c\\deep.pas");
    fs.addFile("C:\\T\\locked\\secret.pas");
    fs.makeUnreadable("C:\\T\\locked");
    fs.addFile("C:\\T\\z.pas");

    EXPECT_EQ(search(fs, "C:\\T", "*.pas"), (Lines{"c:\\t\\z.pas", "c:\\t\\a\\b\\c\\deep.pas"}));

    // An empty mask lists nothing yet walks the whole tree: T, empty, a, b, c.
    const int before = fs.enumerationsOpened();
    EXPECT_TRUE(search(fs, "C:\\T", "").empty());
    EXPECT_EQ(fs.enumerationsOpened() - before, 5);

    // A mask holding a separator names no file of the directory being read.
    EXPECT_TRUE(search(fs, "C:\\T", "a\\*.pas").empty());

    // A start directory that cannot be read is no error.
    EXPECT_TRUE(search(fs, "C:\\Missing", "*.pas").empty());
    EXPECT_TRUE(search(fs, "C:\\T\\locked", "*.pas").empty());
}

// Records what the search asks to open, and finds nothing.
class RecordingEnumeration final : public platform::DirectoryEnumeration {
public:
    platform::Outcome open(std::string_view directory, platform::Attributes) override
    {
        directories.emplace_back(directory);
        return platform::Outcome::End;
    }
    platform::Outcome openChild(std::string_view, platform::FileId, platform::Attributes) override
    {
        return platform::Outcome::End;
    }
    void closeChild() noexcept override {}
    platform::Outcome next() override { return platform::Outcome::End; }
    void close() noexcept override {}
    const platform::DirectoryEntry& entry() const override { return m_entry; }
    std::error_code error() const override { return {}; }
    Lines directories;

private:
    platform::DirectoryEntry m_entry;
};

TEST(SearchWalk, AnEmptyStartDirectoryIsNotTheRoot)
{
    RecordingEnumeration enumeration;
    VectorSink sink;
    FileSearch search(enumeration, sink, "*", kWindowsPathRules);
    search.SearchDirectory("");
    EXPECT_TRUE(enumeration.directories.empty());
    search.SearchDirectory("C:\\");
    EXPECT_EQ(enumeration.directories, Lines{"C:\\"});
}

// Lines and reports in the order the walk gives them.
class ReportingSink final : public ResultSink {
public:
    void append(std::string_view line) override { events.emplace_back(line); }
    void skipped(const SkippedDirectory& directory) override
    {
        events.push_back(std::string(directory.wholeSearch ? "cannot search " : "cannot read ")
                         + std::string(directory.path) + ": " + directory.reason.message());
    }
    Lines events;
};

TEST(SearchErrors, WhatCannotBeReadIsReportedInWalkOrderAndTheWalkGoesOn)
{
    MemoryFileSystem fs;
    fs.addFile("C:\\T\\1.pas");
    fs.addFile("C:\\T\\a\\2.pas");
    fs.addFile("C:\\T\\locked\\lost.pas");
    fs.makeUnreadable("C:\\T\\locked");
    // ".", "..", 3.pas, then the listing fails: 4.pas and "lost" are never
    // seen, 3.pas is listed all the same.
    fs.addFile("C:\\T\\partial\\3.pas");
    fs.addFile("C:\\T\\partial\\4.pas");
    fs.addFile("C:\\T\\partial\\lost\\5.pas");
    fs.breakListingAfter("C:\\T\\partial", 3, std::errc::io_error);
    fs.addFile("C:\\T\\z\\6.pas");
    const auto io = std::make_error_code(std::errc::io_error).message();
    const auto denied = std::make_error_code(std::errc::permission_denied).message();

    auto enumeration = fs.newEnumeration();
    for (const std::size_t threads : kThreadCounts) {
        ReportingSink sink;
        FileSearch(*enumeration, sink, "*.pas", kWindowsPathRules, onThreads(threads)).SearchDirectory("C:\\T");
        EXPECT_EQ(sink.events, (Lines{"c:\\t\\1.pas", "c:\\t\\a\\2.pas", "cannot read C:\\T\\locked: " + denied,
                                      "c:\\t\\partial\\3.pas", "cannot read C:\\T\\partial: " + io, "c:\\t\\z\\6.pas"}))
            << threads << " threads";
        EXPECT_EQ(fs.openEnumerations(), 0);
    }

    // The start directory: unreadable, missing, or failing part-way.
    struct Row {
        std::string start;
        Lines events;
    };
    fs.breakListingAfter("C:\\T\\a", 2, std::errc::io_error);
    const Row rows[] = {
        {"C:\\T\\locked", {"cannot search C:\\T\\locked: " + denied}},
        {"C:\\T\\missing\\",
         {"cannot search C:\\T\\missing\\: " + std::make_error_code(std::errc::no_such_file_or_directory).message()}},
        {"C:\\T\\a\\", {"cannot read C:\\T\\a\\: " + io}},
    };
    for (const Row& row : rows) {
        for (const std::size_t threads : {1, 4}) {
            ReportingSink rowSink;
            FileSearch(*enumeration, rowSink, "*.pas", kWindowsPathRules, onThreads(threads))
                .SearchDirectory(row.start);
            EXPECT_EQ(rowSink.events, row.events) << row.start << ", " << threads << " threads";
            EXPECT_EQ(fs.openEnumerations(), 0);
        }
    }
}

class ThrowingSink final : public ResultSink {
public:
    explicit ThrowingSink(std::size_t acceptedLines, bool outOfMemory)
        : m_accepted(acceptedLines), m_outOfMemory(outOfMemory)
    {
    }
    void append(std::string_view line) override
    {
        if (lines.size() == m_accepted) {
            if (m_outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("Unable to insert a line");
        }
        lines.emplace_back(line);
    }
    Lines lines;

private:
    std::size_t m_accepted;
    bool m_outOfMemory;
};

TEST(SearchErrors, AnAppendThatThrowsEndsTheWalkKeepsTheLinesAndClosesEverything)
{
    MemoryFileSystem fs;
    fs.addFile("C:\\T\\1.pas");
    fs.addFile("C:\\T\\a\\2.pas");
    fs.addFile("C:\\T\\a\\b\\3.pas");
    fs.addFile("C:\\T\\a\\b\\4.pas");
    fs.addFile("C:\\T\\z\\5.pas");

    for (const std::size_t threads : kThreadCounts) {
        for (const bool outOfMemory : {false, true}) {
            auto enumeration = fs.newEnumeration();
            ThrowingSink sink(3, outOfMemory);
            FileSearch search(*enumeration, sink, "*.pas", kWindowsPathRules, onThreads(threads));
            if (outOfMemory)
                EXPECT_THROW(search.SearchDirectory("C:\\T"), std::bad_alloc);
            else
                EXPECT_THROW(search.SearchDirectory("C:\\T"), std::runtime_error);
            EXPECT_EQ(sink.lines, (Lines{"c:\\t\\1.pas", "c:\\t\\a\\2.pas", "c:\\t\\a\\b\\3.pas"}));
            EXPECT_EQ(fs.openEnumerations(), 0) << threads << " threads";

            // The same object searches again from a clean state.
            VectorSink fresh;
            FileSearch(*enumeration, fresh, "*.pas", kWindowsPathRules, onThreads(threads)).SearchDirectory("C:\\T");
            EXPECT_EQ(fresh.lines.size(), 5u);
        }
    }
}

// The search reads each directory once; it must still give exactly what the
// literal two-pass walk gives.
TEST(SearchEquivalence, OnePassGivesWhatTheTwoPassWalkGives)
{
    std::mt19937 random(20261211);
    const char* names[] = {"a.pas", "B.PAS", "c.txt", "d.pas.bak", "e", "F.Pas", "g.p", "h.pa"};
    const platform::Attributes flavours[] = {0, attr::Hidden, attr::System, attr::ReadOnly, attr::Archive};
    const char* masks[] = {"*.pas", "*", "*.*", "?.pas", "*.", "", "b*", "*a*"};

    for (int round = 0; round < 40; ++round) {
        MemoryFileSystem fs;
        std::vector<std::string> directories{"C:\\R"};
        fs.addDirectory("C:\\R");
        for (int i = 0; i < 60; ++i) {
            const std::string parent = directories[random() % directories.size()];
            const auto flavour = flavours[random() % 5];
            if (random() % 3 == 0) {
                const std::string child = parent + "\\D" + std::to_string(i) + (random() % 4 == 0 ? ".pas" : "");
                fs.addDirectory(child, flavour & ~attr::ReadOnly);
                directories.push_back(child);
            } else {
                fs.addFile(parent + "\\" + std::to_string(i) + names[random() % 8], flavour);
            }
        }
        for (const char* mask : masks) {
            Lines expected;
            twoPassSearch([&] { return fs.newEnumeration(); }, "C:\\R", mask, kWindowsPathRules, expected);
            for (const std::size_t threads : kThreadCounts)
                EXPECT_EQ(search(fs, "C:\\R", mask, threads), expected)
                    << "round " << round << " mask " << mask << ", " << threads << " threads";
        }
    }
}

// Read ahead by any number of threads, a tree gives the same lines and the
// same reports, in the same order, as on one thread; a sink that throws at
// any line keeps exactly the lines before it, and nothing stays open.
TEST(ThreadedWalk, GivesWhatOneThreadGivesLineForLineAndStopsCleanlyAtAnyLine)
{
    std::mt19937 random(20270113);
    for (int round = 0; round < 30; ++round) {
        MemoryFileSystem fs;
        std::vector<std::string> directories{"C:\\R"};
        fs.addDirectory("C:\\R");
        for (int i = 0; i < 120; ++i) {
            const std::string parent = directories[random() % directories.size()];
            if (random() % 3 == 0) {
                const std::string child = parent + "\\D" + std::to_string(i);
                fs.addDirectory(child, random() % 8 == 0 ? attr::Hidden : 0);
                directories.push_back(child);
                if (random() % 10 == 0)
                    fs.makeUnreadable(child);
                else if (random() % 10 == 0)
                    fs.breakListingAfter(child, random() % 6, std::errc::io_error);
            } else {
                fs.addFile(parent + "\\F" + std::to_string(i) + (random() % 2 ? ".pas" : ".txt"));
            }
        }
        auto enumeration = fs.newEnumeration();
        ReportingSink single;
        FileSearch(*enumeration, single, "*.pas", kWindowsPathRules).SearchDirectory("C:\\R");
        for (const std::size_t threads : {2, 3, 8}) {
            ReportingSink sink;
            FileSearch(*enumeration, sink, "*.pas", kWindowsPathRules, onThreads(threads)).SearchDirectory("C:\\R");
            EXPECT_EQ(sink.events, single.events) << "round " << round << ", " << threads << " threads";
            EXPECT_EQ(fs.openEnumerations(), 0);
        }

        Lines lines;
        for (const auto& event : single.events) {
            if (event.rfind("cannot ", 0) != 0)
                lines.push_back(event);
        }
        const std::size_t stop = random() % (lines.size() + 1);
        ThrowingSink stopping(stop, round % 2 == 1);
        FileSearch search(*enumeration, stopping, "*.pas", kWindowsPathRules, onThreads(4));
        if (stop < lines.size())
            EXPECT_ANY_THROW(search.SearchDirectory("C:\\R"));
        else
            search.SearchDirectory("C:\\R");
        lines.resize(stop);
        EXPECT_EQ(stopping.lines, lines) << "round " << round;
        EXPECT_EQ(fs.openEnumerations(), 0);
    }
}

}  // namespace
}  // namespace zorvane::search
