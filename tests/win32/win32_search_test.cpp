// SPDX-License-Identifier: GPL-3.0-or-later
// The search with the Win32 enumeration on trees built through the Win32
// API: lower-cased backslash paths, hidden and system files listed, hidden
// and system directories and junctions not entered, a start directory with
// and without a trailing backslash, the files of a directory before
// anything below it; directories that cannot be read, or that change under
// the walk, reported and the rest searched.
#include "search/file_search.h"
#include "support/win32_test_tree.h"

#include "support/reference_search.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zorvane::search {
namespace {

using platform::Outcome;
using testing::makeDirectorySymlink;
using testing::makeJunction;
using testing::runningUnderWine;
using testing::Win32TestTree;
using Lines = std::vector<std::string>;

Lines search(const std::string& start, const std::string& mask)
{
    auto enumeration = platform::newNativeEnumeration();
    VectorSink sink;
    FileSearch(*enumeration, sink, mask, platform::nativePathRules()).SearchDirectory(start);
    return sink.lines;
}

std::string lowered(std::string text)
{
    platform::lowerAsciiInPlace(text);
    return text;
}

Lines sorted(Lines lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

class Win32SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("Top.PAS");
        tree.file("top.txt");
        tree.file("Hidden.pas", FILE_ATTRIBUTE_HIDDEN);
        tree.file("Sys.PAS", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
        tree.file("Src\\Main.pas");
        tree.file("Src\\Deep\\Unit.PAS");
        tree.file("Src\\Deep\\Hidden Too.pas", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        tree.dir("Folder.pas");
        tree.file("Folder.pas\\Inside.pas");
        tree.dir("HiddenDir", FILE_ATTRIBUTE_HIDDEN);
        tree.file("HiddenDir\\Lost.pas");
        tree.file("HiddenDir\\Plain\\Lost.pas");
        tree.dir("SystemDir", FILE_ATTRIBUTE_SYSTEM);
        tree.file("SystemDir\\Lost.pas");
        tree.dir("Empty");
        r = lowered(tree.root());
    }
    Win32TestTree tree;
    std::string r;  // the tree's path as the results spell it
};

TEST_F(Win32SearchTest, ListsLowerCasedPathsOfHiddenAndSystemFilesButEntersNoHiddenOrSystemDirectory)
{
    const Lines lines = search(tree.root(), "*.pas");
    EXPECT_EQ(sorted(lines),
              sorted({r + "\\top.pas", r + "\\hidden.pas", r + "\\sys.pas", r + "\\src\\main.pas",
                      r + "\\src\\deep\\unit.pas", r + "\\src\\deep\\hidden too.pas", r + "\\folder.pas\\inside.pas"}));
    // Depth first: the root's three files come before anything below it.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].find('\\', r.size() + 1), std::string::npos) << lines[i];
    EXPECT_LT(std::find(lines.begin(), lines.end(), r + "\\src\\main.pas"),
              std::find(lines.begin(), lines.end(), r + "\\src\\deep\\unit.pas"));
}

TEST_F(Win32SearchTest, GivesTheOrderOfTheTwoPassWalk)
{
    for (const std::string mask : {"*.pas", "*.*", "*", "main.pas"}) {
        Lines expected;
        testing::twoPassSearch(platform::newNativeEnumeration, tree.root(), mask, platform::kWindowsPathRules,
                               expected);
        EXPECT_EQ(search(tree.root(), mask), expected) << mask;
    }
}

TEST_F(Win32SearchTest, AStartDirectoryEndingInABackslashGetsNoSecond)
{
    EXPECT_EQ(search(tree.root() + "\\", "*.pas"), search(tree.root(), "*.pas"));
    EXPECT_EQ(search(tree.path("Src\\"), "main.PAS"), Lines{r + "\\src\\main.pas"});
}

TEST_F(Win32SearchTest, UpperCaseAnywhereInThePathIsLowered)
{
    std::string shouting = tree.root();
    std::transform(shouting.begin(), shouting.end(), shouting.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    EXPECT_EQ(search(shouting, "*.PAS"), search(tree.root(), "*.pas"));
    EXPECT_EQ(search(shouting + "\\SRC", "MAIN.PAS"), Lines{r + "\\src\\main.pas"});
}

TEST_F(Win32SearchTest, WalksEveryDirectoryWhateverTheMask)
{
    EXPECT_TRUE(search(tree.root(), "").empty());
    EXPECT_TRUE(search(tree.root(), "Src\\*.pas").empty());
    EXPECT_EQ(search(tree.root(), "unit.pas"), Lines{r + "\\src\\deep\\unit.pas"});
    EXPECT_TRUE(search(tree.path("Missing"), "*.pas").empty());
    // A hidden directory given as the start is searched: only its
    // subdirectories are filtered.
    EXPECT_EQ(sorted(search(tree.path("HiddenDir"), "*.pas")),
              sorted({r + "\\hiddendir\\lost.pas", r + "\\hiddendir\\plain\\lost.pas"}));
}

// The root of a drive, whose path ends in a backslash: a file there is
// listed as c:\name. The search walks the whole drive, which under Wine is
// the small prefix of the build tree; on Windows it would be the user's disk.
TEST(Win32SearchRoot, AFileInTheDrivesRootGetsOneBackslash)
{
    if (!runningUnderWine())
        GTEST_SKIP() << "walks the whole of drive C: only under Wine";
    char windows[MAX_PATH + 1];
    ASSERT_NE(::GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string root = std::string(windows, 3);  // "C:\"
    const std::string name = "Zorvane-Root-" + std::to_string(::GetCurrentProcessId()) + ".TXT";
    const HANDLE file =
        ::CreateFileA((root + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "cannot create a file in " << root;
    ::CloseHandle(file);
    const Lines lines = search(root, name);
    ::SetFileAttributesA((root + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA((root + name).c_str());
    EXPECT_EQ(lines, Lines{lowered(root + name)});
}

// A junction to a directory of the tree: reported with the reparse bit and
// never entered. Wine 8 cannot make junctions; the test says so and skips.
TEST_F(Win32SearchTest, AJunctionIsNotEntered)
{
    if (!makeJunction(tree.path("Loop"), tree.root()))
        GTEST_SKIP() << "this system cannot make a junction (error " << ::GetLastError() << ")";
    auto enumeration = platform::newNativeEnumeration();
    platform::Attributes loop = 0;
    for (auto step = enumeration->open(tree.root(), 0x10); step == platform::Outcome::Entry;
         step = enumeration->next()) {
        if (enumeration->entry().name == "Loop")
            loop = enumeration->entry().attributes;
    }
    EXPECT_EQ(loop & (platform::attr::Directory | platform::attr::ReparsePoint),
              platform::attr::Directory | platform::attr::ReparsePoint);
    enumeration->close();
    EXPECT_EQ(search(tree.root(), "top.pas"), Lines{r + "\\top.pas"});
}

std::error_code win32Error(DWORD code)
{
    return {static_cast<int>(code), std::system_category()};
}

// Lines and reports in the order the walk gives them; `onAppend` runs
// before each line is taken, in the middle of the walk.
class ReportingSink final : public ResultSink {
public:
    void append(std::string_view line) override
    {
        if (onAppend)
            onAppend(line);
        lines.emplace_back(line);
    }
    void skipped(const SkippedDirectory& directory) override
    {
        reports.push_back({std::string(directory.path), directory.reason, directory.wholeSearch});
    }

    struct Report {
        std::string path;
        std::error_code reason;
        bool wholeSearch;
        bool operator==(const Report&) const = default;
    };
    std::function<void(std::string_view)> onAppend;
    Lines lines;
    std::vector<Report> reports;
};

void PrintTo(const ReportingSink::Report& report, std::ostream* out)
{
    *out << (report.wholeSearch ? "cannot search " : "cannot read ") << report.path << ": " << report.reason.message();
}

void searchInto(ReportingSink& sink, const std::string& start, const std::string& mask, std::size_t threads = 1)
{
    auto enumeration = platform::newNativeEnumeration();
    WalkOptions options;
    options.threads = threads;
    FileSearch(*enumeration, sink, mask, platform::nativePathRules(), options).SearchDirectory(start);
}

// Opens `path` so that nobody else can open it, not even to list it, until
// the object goes.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::string& path)
        : m_handle(
            ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }
    ~ExclusiveHold()
    {
        if (held())
            ::CloseHandle(m_handle);
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    bool held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

TEST_F(Win32SearchTest, ADirectoryThatCannotBeReadIsReportedAndTheRestSearched)
{
    const ExclusiveHold lock(tree.path("Src\\Deep"));
    ASSERT_TRUE(lock.held()) << ::GetLastError();
    const auto sharing = win32Error(ERROR_SHARING_VIOLATION);

    ReportingSink sink;
    searchInto(sink, tree.root(), "*.pas");
    EXPECT_EQ(sorted(sink.lines), sorted({r + "\\top.pas", r + "\\hidden.pas", r + "\\sys.pas", r + "\\src\\main.pas",
                                          r + "\\folder.pas\\inside.pas"}));
    EXPECT_EQ(sink.reports, (std::vector<ReportingSink::Report>{{tree.path("Src\\Deep"), sharing, false}}));

    // The start itself: nothing is searched. It is named as given.
    struct Row {
        std::string start;
        std::error_code reason;
    };
    const Row rows[] = {
        {tree.path("Src\\Deep"), sharing},
        {tree.path("Src\\Deep\\"), sharing},
        {tree.path("Missing"), win32Error(ERROR_PATH_NOT_FOUND)},
        {tree.path("Top.PAS"), win32Error(ERROR_DIRECTORY)},
    };
    for (const Row& row : rows) {
        ReportingSink start;
        searchInto(start, row.start, "*.pas");
        EXPECT_EQ(start.lines, Lines{}) << row.start;
        EXPECT_EQ(start.reports, (std::vector<ReportingSink::Report>{{row.start, row.reason, true}})) << row.start;
    }
}

// Read ahead by other threads, each with its own FindFirstFileA search of
// directories held from the start down: the lines and reports of one
// thread, in its order, a directory that cannot be read included.
TEST_F(Win32SearchTest, OnSeveralThreadsTheLinesAndReportsOfOne)
{
    for (int i = 0; i < 24; ++i)
        tree.file("Wide\\D" + std::to_string(i % 5) + "\\Sub" + std::to_string(i) + "\\F" + std::to_string(i) + ".pas");
    const ExclusiveHold lock(tree.path("Wide\\D3"));
    ASSERT_TRUE(lock.held()) << ::GetLastError();
    ReportingSink single;
    searchInto(single, tree.root(), "*.pas");
    ASSERT_EQ(single.reports.size(), 1u);
    for (const std::size_t threads : {2, 4}) {
        ReportingSink sink;
        searchInto(sink, tree.root(), "*.pas", threads);
        EXPECT_EQ(sink.lines, single.lines) << threads << " threads";
        EXPECT_EQ(sink.reports, single.reports) << threads << " threads";
    }
}

// While the walk is in Src\Deep, neither it nor Src nor the start can be
// renamed; afterwards they can.
TEST_F(Win32SearchTest, NoDirectoryOnTheWalksPathCanBeRenamedWhileItIsBelow)
{
    if (!testing::sharingKeepsFoldersInPlace(tree.root()))
        GTEST_SKIP() << "this system lets a folder held open without delete sharing be renamed (Wine did not)";
    Win32TestTree elsewhere;
    const std::string away = elsewhere.path("moved");
    struct Attempt {
        std::string path;
        bool moved;
        DWORD error;
    };
    std::vector<Attempt> attempts;
    ReportingSink sink;
    sink.onAppend = [&](std::string_view line) {
        if (line != r + "\\src\\deep\\unit.pas")
            return;
        for (const std::string& path : {tree.path("Src\\Deep"), tree.path("Src"), tree.root()}) {
            const bool moved = ::MoveFileA(path.c_str(), away.c_str());
            attempts.push_back({path, moved, moved ? 0 : ::GetLastError()});
            if (moved)
                ::MoveFileA(away.c_str(), path.c_str());
        }
    };
    searchInto(sink, tree.root(), "*.pas");
    ASSERT_EQ(attempts.size(), 3u);
    for (const Attempt& attempt : attempts) {
        EXPECT_FALSE(attempt.moved) << attempt.path;
        // Windows' own file systems may refuse a parent with "access denied".
        EXPECT_TRUE(attempt.error == ERROR_SHARING_VIOLATION || attempt.error == ERROR_ACCESS_DENIED)
            << attempt.path << ": error " << attempt.error;
    }
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(::MoveFileA(tree.path("Src").c_str(), away.c_str())) << ::GetLastError();
    EXPECT_TRUE(::MoveFileA(away.c_str(), tree.path("Src").c_str())) << ::GetLastError();
}

// What stands at a listed directory's name when the walk comes to open it.
// (Wine 8 makes no junction or symbolic link through the Win32 API. A Unix
// symbolic link made beside it is listed as a directory with the reparse
// bit, but opened as its target even with FILE_FLAG_OPEN_REPARSE_POINT, so
// there a swap for one cannot be seen on the handle.)
enum class Replacement { Nothing, File, Junction, SymbolicLink };

std::string describe(Replacement replacement)
{
    switch (replacement) {
    case Replacement::Nothing:
        return "Nothing";
    case Replacement::File:
        return "File";
    case Replacement::Junction:
        return "Junction";
    case Replacement::SymbolicLink:
        return "SymbolicLink";
    }
    return "?";
}

void PrintTo(Replacement replacement, std::ostream* out)
{
    *out << describe(replacement);
}

// A directory that the listing of its parent reported, moved away before
// the walk opens it and something else put in its place: a link (to a
// directory outside the tree) is not entered, a file is not taken for the
// directory; either is reported as changed, the walk goes on.
class Win32ReplacedDirectoryTest : public ::testing::TestWithParam<Replacement> {
protected:
    void SetUp() override
    {
        tree.file("A.pas");
        tree.file("Victim\\Inside.pas");
        tree.file("Zlast\\Last.pas");
        outside.file("Lost.pas");
        r = lowered(tree.root());
        if (GetParam() == Replacement::Junction || GetParam() == Replacement::SymbolicLink) {
            const std::string probe = tree.path("probe");
            const bool made = GetParam() == Replacement::Junction ? makeJunction(probe, outside.root())
                                                                  : makeDirectorySymlink(probe, outside.root());
            if (!made)
                GTEST_SKIP() << "this system cannot make a "
                             << (GetParam() == Replacement::Junction ? "junction" : "directory symbolic link")
                             << " (error " << ::GetLastError() << ")"
                             << (runningUnderWine() ? "; Wine 8 makes neither through the Win32 API" : "");
            ::RemoveDirectoryA(probe.c_str());
        }
    }

    // Moves Victim out of the tree and puts the replacement at its name.
    void replace()
    {
        const std::string victim = tree.path("Victim");
        ASSERT_TRUE(::MoveFileA(victim.c_str(), outside.path("Victim.old").c_str())) << ::GetLastError();
        switch (GetParam()) {
        case Replacement::Nothing:
            break;
        case Replacement::File:
            tree.file("Victim");
            break;
        case Replacement::Junction:
            ASSERT_TRUE(makeJunction(victim, outside.root()));
            break;
        case Replacement::SymbolicLink:
            ASSERT_TRUE(makeDirectorySymlink(victim, outside.root()));
            break;
        }
    }

    std::error_code expectedReason() const
    {
        return GetParam() == Replacement::Nothing ? win32Error(ERROR_PATH_NOT_FOUND) : platform::changedDuringWalk();
    }

    Win32TestTree tree;
    Win32TestTree outside;
    std::string r;
};

TEST_P(Win32ReplacedDirectoryTest, TheEnumerationDoesNotOpenIt)
{
    auto enumeration = platform::newNativeEnumeration();
    bool listed = false;
    for (auto step = enumeration->open(tree.root(), 0x56); step == Outcome::Entry; step = enumeration->next())
        listed = listed || enumeration->entry().name == "Victim";
    ASSERT_TRUE(listed);
    replace();
    EXPECT_EQ(enumeration->openChild("Victim", 0, 0x56), Outcome::Error);
    EXPECT_EQ(enumeration->error(), expectedReason()) << enumeration->error().message();
    // The start is still the current level.
    ASSERT_EQ(enumeration->openChild("Zlast", 0, 0x46), Outcome::Entry);
    EXPECT_EQ(enumeration->entry().name, "Last.pas");
}

TEST_P(Win32ReplacedDirectoryTest, TheSearchReportsItAndGoesOn)
{
    ReportingSink sink;
    // A.pas is the start's one file: it is appended while the start is
    // listed, after Victim was seen and before it is opened.
    sink.onAppend = [&](std::string_view line) {
        if (line == r + "\\a.pas")
            replace();
    };
    searchInto(sink, tree.root(), "*.pas");
    EXPECT_EQ(sorted(sink.lines), sorted({r + "\\a.pas", r + "\\zlast\\last.pas"}));
    EXPECT_EQ(sink.reports, (std::vector<ReportingSink::Report>{{tree.path("Victim"), expectedReason(), false}}));
}

INSTANTIATE_TEST_SUITE_P(Replacements, Win32ReplacedDirectoryTest,
                         ::testing::Values(Replacement::Nothing, Replacement::File, Replacement::Junction,
                                           Replacement::SymbolicLink),
                         [](const ::testing::TestParamInfo<Replacement>& info) { return describe(info.param); });

}  // namespace
}  // namespace zorvane::search
