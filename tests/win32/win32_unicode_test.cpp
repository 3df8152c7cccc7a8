// SPDX-License-Identifier: GPL-3.0-or-later
// Every name reachable, as the system's own tools reach it: names outside
// any ANSI code page (the programs speak UTF-8 through their manifest), every
// letter without regard to case, folders past the path limit reported and
// never skipped in silence, names longer in UTF-8 than the A functions'
// 259 bytes, names that are no valid UTF-16, "C:" as the current directory
// of drive C, and the tool built without its manifest refusing what its
// code page cannot spell. The tests themselves carry the manifest, so their fixture trees are
// built with UTF-8 names through the A functions.
#include "platform/current_directory.h"
#include "platform/win32/wide_text.h"
#include "search/file_search.h"
#include "support/win32_process.h"
#include "support/win32_test_tree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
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
        // The walk goes down by "\\?\" paths through the W functions,
        // which take them at any length, whether the system lets the A
        // functions do so (Windows with long paths enabled) or not (Wine).
        EXPECT_EQ(found.skipped, Lines{});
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

std::string repeated(const std::string& text, std::size_t count)
{
    std::string result;
    for (std::size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// The current directory as it was, back when the test ends.
class CurrentDirectoryKept {
public:
    CurrentDirectoryKept() : m_wide(MAX_PATH * 2, L'\0')
    {
        m_wide.resize(::GetCurrentDirectoryW(static_cast<DWORD>(m_wide.size()), m_wide.data()));
    }
    ~CurrentDirectoryKept() { ::SetCurrentDirectoryW(m_wide.c_str()); }
    CurrentDirectoryKept(const CurrentDirectoryKept&) = delete;
    CurrentDirectoryKept& operator=(const CurrentDirectoryKept&) = delete;

private:
    std::wstring m_wide;
};

// A file and a folder (with a file in it) whose names are longer in UTF-8
// than the 259 bytes a listing through the A functions holds
// (WIN32_FIND_DATAA), which cut such a name or leave it out. On Windows: a
// file of 200 CJK characters (600 bytes), and a folder of 100 (300 bytes),
// whose path stays short enough in characters for the current directory,
// which takes no more than MAX_PATH. Wine keeps names on a Linux file system,
// 255 bytes a name at most, and lists each byte of a Linux name that is no
// UTF-8 character as U+FFFD, three bytes in UTF-8: a Linux name of 90 such
// bytes is listed with a name of 270 bytes and more.
class Win32LongNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (runningUnderWine()) {
            const std::string noUtf8(90, '\xFF');
            const std::string replacement = repeated("\xEF\xBF\xBD", 90);  // U+FFFD
            fileName = "Long" + replacement + ".pas";
            folderName = "Dir" + replacement;
            ASSERT_TRUE(makeWithLinuxName(tree.root(), "Long" + noUtf8 + ".pas", false));
            ASSERT_TRUE(makeWithLinuxName(tree.root(), "Dir" + noUtf8, true));
            ASSERT_TRUE(makeWithLinuxName(tree.root(), "Dir" + noUtf8 + "/In.pas", false));
        } else {
            fileName = repeated(kChinese, 100) + ".pas";
            folderName = repeated(kDirectory, 50);
            makeLiteralFile(tree.path(fileName));
            makeLiteralDirectory(tree.path(folderName));
            makeLiteralFile(tree.path(folderName + "\\In.pas"));
        }
        tree.file("Short.pas");
        ASSERT_GT(fileName.size(), 259u);
        ASSERT_GT(folderName.size(), 259u);
    }
    Win32TestTree tree;
    std::string fileName;
    std::string folderName;
};

TEST_F(Win32LongNameTest, EveryNameIsListedAndEveryFolderEnteredWhateverItsLengthInUtf8)
{
    const std::string file = lowered(tree.path(fileName));
    const std::string inFolder = lowered(tree.path(folderName + "\\In.pas"));
    const std::string shortFile = lowered(tree.path("Short.pas"));
    struct Row {
        std::string start;
        std::string mask;
        Lines expected;
    };
    const Row rows[] = {
        {tree.root(), "*.pas", {file, inFolder, shortFile}},
        {tree.root(), "*", {file, inFolder, shortFile}},
        {tree.root(), "in.pas", {inFolder}},
        {tree.path(folderName), "*", {inFolder}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("mask '" + row.mask + "' from " + row.start);
        const Lines expected = sorted(row.expected);
        for (const std::size_t threads : {1u, 4u}) {
            const Found found = inProcessSearch(row.start, row.mask, threads);
            EXPECT_EQ(sorted(found.lines), expected) << threads;
            EXPECT_EQ(found.skipped, Lines{}) << threads;
            const auto result = runWin32Process(tool(), {"-j", std::to_string(threads), row.start, row.mask});
            EXPECT_EQ(result.exitCode, 0u) << threads;
            EXPECT_EQ(result.err, "") << threads;
            EXPECT_EQ(sorted(split(result.out)), expected) << threads;
        }
    }

    // The directory tree enters the folder by the name its listing gave.
    const CurrentDirectoryKept kept;
    const platform::ListedDirectory way[] = {{folderName, 0}};
    platform::enterDirectoryBelow(tree.root(), way);
    EXPECT_EQ(lowered(platform::currentDirectory()), lowered(tree.path(folderName)));
}

// The conversions between the program's text and the W functions' UTF-16.
TEST(Win32WideText, EveryUnitHasAFormAndEveryFormOneMeaning)
{
    if (::GetACP() != CP_UTF8)
        GTEST_SKIP() << "the program's text is not UTF-8 here";
    struct Row {
        std::wstring wide;
        std::string narrow;
    };
    // clang-format off
    const Row rows[] = {
        {L"", ""},
        {L"Plain.pas", "Plain.pas"},
        {L"caf\u00E9 \u4E2D\u6587", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87"},
        {L"\U0001F600.txt", "\xF0\x9F\x98\x80.txt"},  // a surrogate pair: one character
        {L"\uFFFD", "\xEF\xBF\xBD"},
        // Surrogates that are no half of a pair, as NTFS keeps them: three
        // bytes each, which no well-formed UTF-8 holds.
        {L"a\xD800z", "a\xED\xA0\x80z"},
        {L"\xDC00", "\xED\xB0\x80"},
        {L"\xDBFF", "\xED\xAF\xBF"},
        {std::wstring{L'\xDC00', L'\xD800'}, "\xED\xB0\x80\xED\xA0\x80"},  // the wrong way round
        {std::wstring{L'\xD800', L'\xD83D', L'\xDE00'}, "\xED\xA0\x80\xF0\x9F\x98\x80"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.narrow);
        EXPECT_EQ(platform::narrowText(row.wide), row.narrow);
        std::wstring back = L"x";
        EXPECT_TRUE(platform::appendWideText(row.narrow, back));
        EXPECT_EQ(back, L"x" + row.wide);
        // Where the text is well-formed, the system's converter agrees.
        const int units = static_cast<int>(row.wide.size());
        const int bytes =
            ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, row.wide.data(), units, nullptr, 0, nullptr, nullptr);
        if (bytes > 0 || row.wide.empty()) {
            std::string system(static_cast<std::size_t>(bytes), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, row.wide.data(), units, system.data(), bytes, nullptr, nullptr);
            EXPECT_EQ(system, row.narrow);
        }
    }

    // Text that names nothing, or would name another file, is refused and
    // leaves what was there.
    // clang-format off
    const std::string refused[] = {
        std::string("a\0b", 3),                 // a NUL ends the name early
        "\xFF",                                  // no UTF-8
        "\xE4\xB8",                               // a character cut short
        "\xC0\xAF",                               // an overlong '/'
        "\xED\xA0\x80\xED\xB0\x80",                 // a pair as two surrogates: U+10000 has one spelling
        "ok\xED\xA0",                             // a surrogate cut short
    };
    // clang-format on
    for (const std::string& text : refused) {
        std::wstring out = L"kept";
        EXPECT_FALSE(platform::appendWideText(text, out)) << text;
        EXPECT_EQ(out, L"kept") << text;
    }

    // Every string of units comes back as itself, and two strings never
    // share a form: strings of units that pair and do not, drawn from a
    // fixed seed.
    const wchar_t units[] = {L'a', L'\x00E9', L'\x4E2D', L'\xFFFD', L'\xD800', L'\xDBFF', L'\xDC00', L'\xDFFF'};
    std::mt19937 random(20240229);
    std::map<std::string, std::wstring> seen;
    for (int round = 0; round < 3000; ++round) {
        std::wstring wide(random() % 7, L'\0');
        for (wchar_t& unit : wide)
            unit = units[random() % std::size(units)];
        const std::string narrow = platform::narrowText(wide);
        std::wstring back;
        ASSERT_TRUE(platform::appendWideText(narrow, back)) << round;
        ASSERT_EQ(back, wide) << round;
        const auto [at, added] = seen.emplace(narrow, wide);
        ASSERT_TRUE(added || at->second == wide) << round;
    }

    // The walk refuses such a name too, rather than reaching another folder.
    Win32TestTree tree;
    auto enumeration = platform::newNativeEnumeration();
    EXPECT_EQ(enumeration->open(tree.root() + "\\Bad\xFF", platform::attr::Directory), platform::Outcome::Error);
    EXPECT_EQ(enumeration->error().value(), ERROR_INVALID_NAME);
}

// NTFS keeps names that are no valid UTF-16 (a surrogate that is no half of
// a pair): they are listed in the form above, entered, and printed as those
// bytes, never dropped or taken for another name.
TEST(Win32InvalidUtf16Names, AreListedEnteredAndPrintedAsTheyAre)
{
    Win32TestTree tree;
    std::wstring root;
    ASSERT_TRUE(platform::appendWideText(literalPath(tree.root()), root));
    const std::wstring fileName = std::wstring(L"a") + L'\xD800' + L"z.pas";
    const std::wstring folderName = std::wstring(1, L'\xDC00') + L"Dir";
    const HANDLE file = ::CreateFileW((root + L"\\" + fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this file system keeps no such name (error " << ::GetLastError() << ")";
    ::CloseHandle(file);
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW((root + L"\\" + fileName).c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    ::FindClose(find);
    if (data.cFileName != fileName)
        GTEST_SKIP() << "this file system keeps such a name as another one";
    ASSERT_TRUE(::CreateDirectoryW((root + L"\\" + folderName).c_str(), nullptr)) << ::GetLastError();
    const HANDLE inFolder = ::CreateFileW((root + L"\\" + folderName + L"\\In.pas").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(inFolder, INVALID_HANDLE_VALUE) << ::GetLastError();
    ::CloseHandle(inFolder);

    const std::string r = lowered(tree.root());
    const Lines expected = sorted(Lines{r + "\\a\xED\xA0\x80z.pas", r + "\\\xED\xB0\x80" + "dir\\in.pas"});
    const Found found = inProcessSearch(tree.root(), "*.pas");
    EXPECT_EQ(sorted(found.lines), expected);
    EXPECT_EQ(found.skipped, Lines{});
    EXPECT_EQ(inProcessSearch(tree.root(), "a?z.pas").lines, Lines{}) << "one unit, three bytes: three '?'";
    EXPECT_EQ(inProcessSearch(tree.root(), "a???z.pas").lines, Lines{expected[0]});
    const auto result = runWin32Process(tool(), {"-0", tree.root(), "*.pas"});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(sorted(split(result.out, std::string(1, '\0'))), expected);

    const CurrentDirectoryKept kept;
    const std::string folder = platform::narrowText(folderName);
    const platform::ListedDirectory way[] = {{folder, 0}};
    platform::enterDirectoryBelow(tree.root(), way);
    EXPECT_EQ(lowered(platform::currentDirectory()), lowered(tree.path(folder)));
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
