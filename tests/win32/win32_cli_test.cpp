// SPDX-License-Identifier: GPL-3.0-or-later
// zorvane-find.exe as a black box on trees built through the Win32 API:
// what it prints (CRLF lines, or NUL-ended paths with -0), in which order,
// and how it ends.
#include "search/file_search.h"
#include "support/win32_process.h"
#include "support/win32_test_tree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace zorvane::testing {
namespace {

using Lines = std::vector<std::string>;

// Built on the first call only, as a function-local static: the path of zorvane-find.exe in the
// test program's own directory.
const std::string& tool()
{
    static const std::string path = programDirectory() + "\\zorvane-find.exe";
    return path;
}

// Runs the same search inside this process, with the native enumeration and path rules. Its lines,
// in their order, are the reference that the tool's output must match byte for byte.
Lines inProcessSearch(const std::string& start, const std::string& mask)
{
    auto enumeration = platform::newNativeEnumeration();
    search::VectorSink sink;
    search::FileSearch(*enumeration, sink, mask, platform::nativePathRules()).SearchDirectory(start);
    return sink.lines;
}

// Appends the terminator after every line, the last one included, so an empty list gives an empty
// string.
std::string joined(const Lines& lines, const std::string& terminator)
{
    std::string text;
    for (const auto& line : lines)
        text += line + terminator;
    return text;
}

// Takes a copy and lowers only its ASCII letters; the result is compared with the tool's
// lower-cased paths.
std::string lowered(std::string text)
{
    platform::lowerAsciiInPlace(text);
    return text;
}

// Each test gets a fresh tree. It has hidden and system files at the root, the same attributes on
// two folders, and one near-miss name for the mask.
class Win32CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("Readme.TXT");
        tree.file("Top.PAS");
        tree.file("Hidden.pas", FILE_ATTRIBUTE_HIDDEN);
        tree.file("System.pas", FILE_ATTRIBUTE_SYSTEM);
        tree.file("Work\\Src\\Main.PAS");
        tree.file("Work\\Notes.txt");
        tree.file("Work\\Unit Two.pas");
        // The system's own pattern would match *.pas here through the short
        // name LONGPA~1.PAS where short names are on; the program's mask does not.
        tree.file("Work\\Long.pascal");
        tree.dir("HiddenDir", FILE_ATTRIBUTE_HIDDEN);
        tree.file("HiddenDir\\Lost.pas");
        tree.dir("SystemDir", FILE_ATTRIBUTE_SYSTEM);
        tree.file("SystemDir\\Lost.pas");
        // Expected paths are built on r because the tool prints every path lower-cased.
        r = lowered(tree.root());
    }
    Win32TestTree tree;
    std::string r;
};

TEST_F(Win32CliTest, PrintsLowerCasedBackslashPathsAsCrlfLinesInTheSearchsOrder)
{
    const auto result = runWin32Process(tool(), {tree.root(), "*.pas"});
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.err, "");
    const Lines expected = inProcessSearch(tree.root(), "*.pas");
    EXPECT_EQ(result.out, joined(expected, "\r\n"));

    Lines sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    // Hidden and system files are listed, but nothing below HiddenDir or SystemDir is. long.pascal
    // is left out, and so are the .txt files.
    EXPECT_EQ(sorted, (Lines{r + "\\hidden.pas", r + "\\system.pas", r + "\\top.pas", r + "\\work\\src\\main.pas",
                             r + "\\work\\unit two.pas"}));
    // With "*" the .pascal file does appear, so only the mask kept it out of the list above.
    const auto everything = runWin32Process(tool(), {tree.root(), "*"});
    EXPECT_NE(everything.out.find(r + "\\work\\long.pascal\r\n"), std::string::npos) << everything.out;
}

TEST_F(Win32CliTest, OneThreadAndFourPrintTheSameBytes)
{
    // Adds twelve .pas files, each in its own Sub folder, spread over D0, D1 and D2 by i % 3.
    for (int i = 0; i < 12; ++i)
        tree.file("Work\\D" + std::to_string(i % 3) + "\\Sub" + std::to_string(i) + "\\F" + std::to_string(i) + ".pas");
    const auto single = runWin32Process(tool(), {"-j", "1", tree.root(), "*.pas"});
    EXPECT_EQ(single.exitCode, 0u);
    const auto four = runWin32Process(tool(), {"-j", "4", tree.root(), "*.pas"});
    EXPECT_EQ(four.exitCode, 0u);
    EXPECT_EQ(four.err, "");
    EXPECT_EQ(four.out, single.out);
    // The five matches from SetUp plus these twelve give 17 lines, each ended by "\n".
    EXPECT_EQ(std::count(single.out.begin(), single.out.end(), '\n'), 17);
}

TEST_F(Win32CliTest, NullOptionWritesRawNulEndedPaths)
{
    // The start path has a trailing backslash, yet the output equals the search run without one.
    const auto result = runWin32Process(tool(), {"-0", tree.root() + "\\", "*.pas"});
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.out, joined(inProcessSearch(tree.root(), "*.pas"), std::string(1, '\0')));
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
    EXPECT_EQ(result.out.find('\n'), std::string::npos);
}

TEST_F(Win32CliTest, DefaultsToTheCurrentDirectoryAndPasFiles)
{
    // With no arguments, the tool runs in Work and uses "." and *.pas. The paths come out
    // relative, starting ".\\", and the file of Work comes before the file of its subfolder.
    const auto result = runWin32Process(tool(), {}, tree.path("Work"));
    EXPECT_EQ(result.exitCode, 0u);
    Lines lines;
    // Splits the output on CRLF; a last piece without CRLF would not be kept.
    for (std::size_t start = 0, end; (end = result.out.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(result.out.substr(start, end - start));
    EXPECT_EQ(lines, (Lines{".\\unit two.pas", ".\\src\\main.pas"}));
}

TEST_F(Win32CliTest, MixedCaseStartAndMaskGiveTheSameLines)
{
    // main.pas exists only in Src, so one line is expected. The upper-case start and mask must
    // give the same lower-cased line.
    const auto lower = runWin32Process(tool(), {r + "\\work", "main.pas"});
    const auto upper = runWin32Process(tool(), {tree.path("WORK"), "MAIN.PAS"});
    EXPECT_EQ(lower.out, r + "\\work\\src\\main.pas\r\n");
    EXPECT_EQ(upper.out, lower.out);
}

// The system's text for a code, the same text the tool prints after a path.
std::string reason(unsigned long code)
{
    return std::system_category().message(static_cast<int>(code));
}

TEST_F(Win32CliTest, ADirectoryThatCannotBeReadIsReportedAndTheRestListed)
{
    // Held open with no sharing: nobody else can list it while the tool runs.
    const HANDLE lock = ::CreateFileA(tree.path("Work\\Src").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE) << ::GetLastError();
    // The lock stays held through both searches, so the expected lines also lack everything under
    // Src.
    const auto result = runWin32Process(tool(), {tree.root(), "*.pas"});
    const Lines expected = inProcessSearch(tree.root(), "*.pas");
    ::CloseHandle(lock);

    // The exit status is 1 even though the other results were printed.
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.err, "zorvane-find: cannot read '" + tree.path("Work\\Src")
                              + "': " + reason(ERROR_SHARING_VIOLATION) + "\r\n");
    EXPECT_EQ(result.out, joined(expected, "\r\n"));
    Lines sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Lines{r + "\\hidden.pas", r + "\\system.pas", r + "\\top.pas", r + "\\work\\unit two.pas"}));
}

TEST_F(Win32CliTest, AReaderThatHasGoneEndsTheToolQuietly)
{
    // Standard output is a pipe with no reader: the tool ends with status 1 and writes nothing on
    // stderr.
    const auto result = runWin32Process(tool(), {tree.root(), "*"}, {}, StandardOutput::ClosedPipe);
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.err, "");
}

TEST_F(Win32CliTest, FailuresEndWithTheirExitStatus)
{
    // A start that does not exist prints nothing on stdout and gives status 1.
    const auto missing = runWin32Process(tool(), {tree.path("Missing")});
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "zorvane-find: cannot search '" + tree.path("Missing") + "': " + reason(ERROR_PATH_NOT_FOUND) + "\r\n");

    // A file given as the start fails with ERROR_DIRECTORY.
    const auto file = runWin32Process(tool(), {tree.path("Readme.TXT")});
    EXPECT_EQ(file.exitCode, 1u);
    EXPECT_EQ(file.err,
              "zorvane-find: cannot search '" + tree.path("Readme.TXT") + "': " + reason(ERROR_DIRECTORY) + "\r\n");

    // Usage errors end with status 2, apart from the failures of a search.
    const auto usage = runWin32Process(tool(), {"--bogus"});
    EXPECT_EQ(usage.exitCode, 2u);
    EXPECT_NE(usage.err.find("unknown option"), std::string::npos) << usage.err;

    // Three positional arguments, one more than a start and a mask.
    const auto tooMany = runWin32Process(tool(), {"a", "b", "c"});
    EXPECT_EQ(tooMany.exitCode, 2u);

    const auto version = runWin32Process(tool(), {"--version"});
    EXPECT_EQ(version.exitCode, 0u);
    // rfind from position 0 checks that the output begins with the name.
    EXPECT_EQ(version.out.rfind("zorvane-find ", 0), 0u);
    EXPECT_EQ(version.out.substr(version.out.size() - 2), "\r\n");
}

}  // namespace
}  // namespace zorvane::testing
