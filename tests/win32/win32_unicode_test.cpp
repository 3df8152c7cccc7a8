// SPDX-License-Identifier: GPL-3.0-or-later
// Every name reachable, as the system's own tools reach it: names outside
// any ANSI code page (the programs speak UTF-8 through their manifest), every
// letter without regard to case, folders past the path limit reported and
// never skipped in silence, "C:" as the current directory of drive C, and
// the tool built without its manifest refusing what its code page cannot
// spell. The tests themselves carry the manifest, so their fixture trees are
// built with UTF-8 names through the A functions.
#include "search/file_search.h"
#include "support/win32_process.h"
#include "support/win32_test_tree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#ifndef ZORVANE_VERSION
#define ZORVANE_VERSION "unknown"
#endif

namespace zorvane::testing {
namespace {

using Lines = std::vector<std::string>;

std::string tool(const char* name = "zorvane-find.exe")
{
    return programDirectory() + "\\" + name;
}

std::string lowered(std::string text)
{
    std::string scratch;
    platform::lowerInPlace(text, platform::nativePathRules().letterCase, scratch);
    return text;
}

std::string reason(unsigned long code)
{
    return std::system_category().message(static_cast<int>(code));
}

// The lines of the tool's standard output (CRLF-ended), or its NUL-ended paths.
Lines split(const std::string& text, const std::string& terminator = "\r\n")
{
    Lines lines;
    for (std::size_t start = 0, end; (end = text.find(terminator, start)) != std::string::npos;
         start = end + terminator.size())
        lines.push_back(text.substr(start, end - start));
    return lines;
}

Lines sorted(Lines lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The search in this process, with what it could not read.
struct Found {
    Lines lines;
    Lines skipped;
};

class RecordingSink final : public search::ResultSink {
public:
    void append(std::string_view line) override { found.lines.emplace_back(line); }
    void skipped(const search::SkippedDirectory& directory) override { found.skipped.emplace_back(directory.path); }
    Found found;
};

Found inProcessSearch(const std::string& start, const std::string& mask, std::size_t threads = 1)
{
    auto enumeration = platform::newNativeEnumeration();
    RecordingSink sink;
    search::WalkOptions options;
    options.threads = threads;
    search::FileSearch(*enumeration, sink, mask, platform::nativePathRules(), options).SearchDirectory(start);
    return sink.found;
}

// "中文", "目录", "é" and so on, spelt in UTF-8.
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";    // 中文
const std::string kDirectory = "\xE7\x9B\xAE\xE5\xBD\x95";  // 目录
const std::string kEteUpper = "\xC3\x89T\xC3\x89";          // ÉTÉ
const std::string kEteLower = "\xC3\xA9t\xC3\xA9";          // été
const std::string kCafeLower = "caf\xC3\xA9";               // café
// clang-format off
const std::string kDonnees = "Donn\xC3\xA9" "es";               // Données
// clang-format on
const std::string kResume = "R\xC3\xA9sum\xC3\xA9";  // Résumé

TEST(Win32CodePage, TheProgramsSpeakUtf8ThroughTheirManifest)
{
    // Wine 8 honours the manifest's activeCodePage as Windows 10 (1903 and
    // later) does: the A functions of a program that carries it speak UTF-8.
    std::cout << "GetACP() = " << ::GetACP() << " under " << (runningUnderWine() ? "Wine" : "Windows") << "\n";
    RecordProperty("GetACP", static_cast<int>(::GetACP()));
    EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(Win32Resources, TheToolCarriesItsManifestVersionAndIcon)
{
    const std::string path = tool();
    const HMODULE module =
        ::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << ::GetLastError();

    // The manifest the loader reads: RT_MANIFEST, id 1.
    const HRSRC manifest = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifest, nullptr);
    const std::string text(static_cast<const char*>(::LockResource(::LoadResource(module, manifest))),
                           ::SizeofResource(module, manifest));
    EXPECT_NE(text.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
                        "</activeCodePage>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                        "</longPathAware>"),
              std::string::npos)
        << text;

    // The icon, at every size Explorer asks for.
    const HRSRC group = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(::LockResource(::LoadResource(module, group)));
    std::set<int> sizes;
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    for (WORD i = 0; i < count; ++i) {
        const BYTE width = directory[6 + i * 14];
        sizes.insert(width == 0 ? 256 : width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
    ::FreeLibrary(module);

    // The version information Explorer shows.
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    auto value = [&](const std::string& name) {
        char* text = nullptr;
        UINT length = 0;
        const std::string query = "\\StringFileInfo\\040904B0\\" + name;
        if (!::VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) || length == 0)
            return std::string("(none)");
        return std::string(text);
    };
    EXPECT_EQ(value("ProductName"), "Zorvane");
    EXPECT_EQ(value("ProductVersion"), ZORVANE_VERSION);
    EXPECT_EQ(value("OriginalFilename"), "zorvane-find.exe");
    EXPECT_NE(value("LegalCopyright").find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_NE(value("FileDescription"), "(none)");
}

class Win32UnicodeNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file(kCafeLower + ".pas");
        tree.file(kChinese + ".pas");
        tree.file("Plain.PAS");
        tree.file(kDirectory + "\\X.pas");
        tree.file(kEteUpper + "\\X.PAS");
        tree.file(kDonnees + "\\" + kResume + ".TXT");
        r = lowered(tree.root());
    }
    Win32TestTree tree;
    std::string r;
};

TEST_F(Win32UnicodeNamesTest, TheToolListsEveryNameAndMatchesEveryLetterWithoutRegardToCase)
{
    struct Row {
        std::string start;  // below the tree's root; empty: the root
        std::string mask;
        Lines expected;  // below the tree's root, lower-cased
    };
    const Row rows[] = {
        {"",
         "*.pas",
         {kCafeLower + ".pas", "plain.pas", kChinese + ".pas", kEteLower + "\\x.pas", kDirectory + "\\x.pas"}},
        // Not '?*', which would match every name.
        {"", "\xE4\xB8\xAD*", {kChinese + ".pas"}},
        {"", "??.pas", {kChinese + ".pas"}},
        {"", "CAF\xC3\x89.PAS", {kCafeLower + ".pas"}},
        {"", "x.pas", {kEteLower + "\\x.pas", kDirectory + "\\x.pas"}},
        // clang-format off
        {"", "R\xC3\xA9SUM\xC3\x89.*", {"donn\xC3\xA9" "es\\r\xC3\xA9sum\xC3\xA9.txt"}},
        // clang-format on
        {kDirectory, "*", {kDirectory + "\\x.pas"}},
        {kEteUpper, "*.PAS", {kEteLower + "\\x.pas"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("start '" + row.start + "' mask '" + row.mask + "'");
        const std::string start = row.start.empty() ? tree.root() : tree.path(row.start);
        Lines expected;
        for (const std::string& line : row.expected)
            expected.push_back(r + "\\" + line);
        std::sort(expected.begin(), expected.end());

        const Found inProcess = inProcessSearch(start, row.mask);
        EXPECT_EQ(sorted(inProcess.lines), expected);
        EXPECT_EQ(inProcess.skipped, Lines{});
        for (const char* threads : {"1", "4"}) {
            const auto result = runWin32Process(tool(), {"-j", threads, start, row.mask});
            EXPECT_EQ(result.exitCode, 0u) << threads;
            EXPECT_EQ(result.err, "") << threads;
            EXPECT_EQ(split(result.out), inProcess.lines) << threads;
        }
    }
}

TEST_F(Win32UnicodeNamesTest, OutputToAFileIsTheExactUtf8Bytes)
{
    const auto result = runWin32Process(tool(), {"-0", tree.root(), "*"});
    EXPECT_EQ(result.exitCode, 0u);
    const Lines paths = split(result.out, std::string(1, '\0'));
    EXPECT_EQ(paths, inProcessSearch(tree.root(), "*").lines);
    EXPECT_NE(std::find(paths.begin(), paths.end(), r + "\\" + kChinese + ".pas"), paths.end()) << result.out;
    EXPECT_NE(std::find(paths.begin(), paths.end(), r + "\\" + kDirectory + "\\x.pas"), paths.end()) << result.out;
}

TEST_F(Win32UnicodeNamesTest, AReportNamesTheFolderInUtf8)
{
    const std::string missing = tree.path(kDirectory + "\\" + kChinese);
    const auto result = runWin32Process(tool(), {missing});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.err, "zorvane-find: cannot search '" + missing + "': " + reason(ERROR_PATH_NOT_FOUND) + "\r\n");
}

// The ANSI code page the system would give a program without the manifest.
unsigned systemAnsiCodePage()
{
    char value[16] = {};
    DWORD size = sizeof value;
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP", RRF_RT_REG_SZ,
                       nullptr, value, &size)
        != ERROR_SUCCESS)
        return 0;
    return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

TEST_F(Win32UnicodeNamesTest, WithoutTheManifestWhatTheCodePageCannotSpellIsRefused)
{
    const unsigned codePage = systemAnsiCodePage();
    std::cout << "the system's ANSI code page: " << codePage << "\n";
    if (codePage == CP_UTF8 || codePage == 0)
        GTEST_SKIP() << "this system's ANSI code page is UTF-8 (or unknown): every character is spelt";

    // A mask of letters outside the code page would otherwise reach the
    // search as '?*' and match every name; a folder, some other folder.
    struct Row {
        Lines arguments;
        std::string unspellable;
    };
    const Row rows[] = {
        {{tree.root(), "\xE4\xB8\xAD*"}, "2"},
        {{tree.path(kDirectory)}, "1"},
        {{"-j", "1", "--", tree.path(kDirectory), "*"}, "4"},
    };
    for (const Row& row : rows) {
        const auto result = runWin32Process(tool("zorvane-find-ansi.exe"), row.arguments);
        EXPECT_EQ(result.exitCode, 2u) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("argument " + row.unspellable
                                  + " holds characters that the system's code page cannot spell"),
                  std::string::npos)
            << result.err;
    }

    // What the code page does spell is searched, and lowered, in it.
    if (codePage != 1252)
        GTEST_SKIP() << "the names below are spelt for code page 1252, not " << codePage;
    const auto result = runWin32Process(tool("zorvane-find-ansi.exe"), {tree.path(kDonnees), "R\xC3\x89SUM\xC3\x89.*"});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    // clang-format off
    EXPECT_EQ(result.out, lowered(tree.root()) + "\\donn\xE9" "es\\r\xE9sum\xE9.txt\r\n");
    // clang-format on
}

// A chain of folders that runs well past MAX_PATH, made through the W
// functions, with a file in each, and beside the chain folders whose paths
// end just below, at and just above the limit, each with a file in it.
class Win32LongPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = tree.root();
        for (int level = 0; path.size() < 400; ++level) {
            path += "\\Level" + std::to_string(level) + std::string(40, 'x');
            makeLiteralDirectory(path);
            makeLiteralFile(path + "\\F" + std::to_string(level) + ".pas");
            files.push_back(path + "\\F" + std::to_string(level) + ".pas");
        }
        makeLiteralDirectory(tree.path("Edge"));
        for (std::size_t length = MAX_PATH - 8; length <= MAX_PATH + 2; ++length) {
            const std::string folder = tree.path("Edge\\") + std::to_string(length);
            const std::string directory = folder + std::string(length - folder.size(), 'e');
            makeLiteralDirectory(directory);
            makeLiteralFile(directory + "\\In.pas");
            files.push_back(directory + "\\In.pas");
        }
        tree.file("Top.pas");
        files.push_back(tree.path("Top.pas"));
    }

    // Every file is listed, or lies below a folder that was reported.
    void expectNothingLostInSilence(const Lines& listed, const Lines& reported)
    {
        for (const std::string& file : files) {
            const std::string line = lowered(file);
            if (std::find(listed.begin(), listed.end(), line) != listed.end())
                continue;
            const bool below = std::any_of(reported.begin(), reported.end(), [&](const std::string& folder) {
                return line.rfind(lowered(folder) + "\\", 0) == 0;
            });
            EXPECT_TRUE(below) << file << " is neither listed nor below a reported folder";
        }
    }

    Win32TestTree tree;
    Lines files;
};

TEST_F(Win32LongPathTest, FoldersPastThePathLimitAreReportedNeverSkippedInSilence)
{
    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Found found = inProcessSearch(tree.root(), "*.pas", threads);
        expectNothingLostInSilence(found.lines, found.skipped);
        if (runningUnderWine()) {
            // Wine's A functions stop at MAX_PATH even for a program that is
            // long-path aware; Windows with long paths enabled goes on.
            EXPECT_FALSE(found.skipped.empty());
        }
        if (found.skipped.empty()) {
            EXPECT_EQ(found.lines.size(), files.size());
        }

        const auto result = runWin32Process(tool(), {"-j", std::to_string(threads), tree.root(), "*.pas"});
        EXPECT_EQ(split(result.out), found.lines);
        Lines reported;
        for (const std::string& message : split(result.err)) {
            const std::string prefix = "zorvane-find: cannot read '";
            ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
            const std::size_t end = message.find("': ", prefix.size());
            ASSERT_NE(end, std::string::npos) << message;
            reported.push_back(message.substr(prefix.size(), end - prefix.size()));
            if (runningUnderWine()) {
                EXPECT_EQ(message.substr(end + 3), reason(ERROR_FILENAME_EXCED_RANGE)) << message;
            }
        }
        EXPECT_EQ(reported, found.skipped);
        EXPECT_EQ(result.exitCode, reported.empty() ? 0u : 1u);
    }
}

// "C:" alone is the current directory of drive C, "C:name" a path below it,
// as `dir` takes them; the paths printed are full ones.
class Win32DriveRelativeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("Work\\Main.PAS");
        tree.file("Work\\Src\\Unit.pas");
        tree.file("Other\\O.pas");
        r = lowered(tree.root());
    }
    Win32TestTree tree;
    std::string r;
};

TEST_F(Win32DriveRelativeTest, ADriveAloneIsItsCurrentDirectory)
{
    const std::string root = tree.root();
    ASSERT_EQ(root[1], ':') << "the temporary folder is on no drive: " << root;
    const std::string upper(1, static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))));
    const std::string lower(1, static_cast<char>(std::tolower(static_cast<unsigned char>(root[0]))));
    struct Row {
        std::string start;
        Lines expected;
    };
    const Row rows[] = {
        {upper + ":", {r + "\\work\\main.pas", r + "\\work\\src\\unit.pas"}},
        {lower + ":", {r + "\\work\\main.pas", r + "\\work\\src\\unit.pas"}},
        {upper + ":.", {r + "\\work\\main.pas", r + "\\work\\src\\unit.pas"}},
        {lower + ":Src", {r + "\\work\\src\\unit.pas"}},
        {upper + ":src\\", {r + "\\work\\src\\unit.pas"}},
        {upper + ":..\\Other", {r + "\\other\\o.pas"}},
    };
    for (const Row& row : rows) {
        const auto result = runWin32Process(tool(), {row.start}, tree.path("Work"));
        EXPECT_EQ(result.exitCode, 0u) << row.start << ": " << result.err;
        EXPECT_EQ(split(result.out), row.expected) << row.start;
    }

    // A folder that is not there is reported by its full path.
    const auto missing = runWin32Process(tool(), {upper + ":Missing"}, tree.path("Work"));
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "zorvane-find: cannot search '" + tree.path("Work\\Missing")
                               + "': " + reason(ERROR_PATH_NOT_FOUND) + "\r\n");
}

}  // namespace
}  // namespace zorvane::testing
