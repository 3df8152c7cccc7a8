// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 enumeration on trees built through the Win32 API: the attribute
// bits it reports, the filter of the wanted set, the end of a listing told
// from an error, the stack of levels that openChild and closeChild walk, and
// the handles that keep each level in place until the walk leaves it.
#include "platform/directory_enumeration.h"
#include "platform/path_rules.h"
#include "platform/win32/find_data_attributes.h"
#include "support/win32_test_tree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

namespace zorvane::platform {
namespace {

using testing::Win32TestTree;

// The search's file pass: files of every kind, hidden and system ones too;
// and its one pass over a directory: everything but volume labels.
constexpr Attributes kFilePass = attr::Hidden | attr::System | attr::Device;
constexpr Attributes kEveryEntry = kFilePass | attr::Directory;
using Seen = std::map<std::string, Attributes>;

Seen listFrom(DirectoryEnumeration& enumeration, Outcome step)
{
    Seen seen;
    for (; step == Outcome::Entry; step = enumeration.next())
        seen.emplace(enumeration.entry().name, enumeration.entry().attributes);
    return seen;
}

Seen listAll(DirectoryEnumeration& enumeration, const std::string& directory, Attributes wanted)
{
    return listFrom(enumeration, enumeration.open(directory, wanted));
}

std::string names(const Seen& seen)
{
    std::string joined;
    for (const auto& [name, attributes] : seen)
        joined += name + " ";
    return joined;
}

std::error_code win32Error(DWORD code)
{
    return {static_cast<int>(code), std::system_category()};
}

class Win32EnumerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("Plain.PAS");
        tree.file("ReadOnly.pas", FILE_ATTRIBUTE_READONLY);
        tree.file("Hidden.pas", FILE_ATTRIBUTE_HIDDEN);
        tree.file("System.pas", FILE_ATTRIBUTE_SYSTEM);
        tree.file("Both.pas", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        tree.file("Archived.txt", FILE_ATTRIBUTE_ARCHIVE);
        tree.dir("SubDir");
        tree.dir("HiddenDir", FILE_ATTRIBUTE_HIDDEN);
        tree.dir("SystemDir", FILE_ATTRIBUTE_SYSTEM);
    }

    // The bits that matter, whatever else the system adds (archive on new files).
    static Seen special(Seen seen)
    {
        for (auto& [name, attributes] : seen)
            attributes &= attr::Special | attr::ReadOnly | attr::ReparsePoint;
        return seen;
    }

    Win32TestTree tree;
    std::unique_ptr<DirectoryEnumeration> enumeration = newNativeEnumeration();
};

TEST_F(Win32EnumerationTest, ReportsTheSystemsAttributeBits)
{
    using namespace attr;
    EXPECT_EQ(special(listAll(*enumeration, tree.root(), 0xFF)), (Seen{{".", Directory},
                                                                       {"..", Directory},
                                                                       {"Plain.PAS", 0},
                                                                       {"ReadOnly.pas", ReadOnly},
                                                                       {"Hidden.pas", Hidden},
                                                                       {"System.pas", System},
                                                                       {"Both.pas", Hidden | System},
                                                                       {"Archived.txt", 0},
                                                                       {"SubDir", Directory},
                                                                       {"HiddenDir", Directory | Hidden},
                                                                       {"SystemDir", Directory | System}}));
    EXPECT_EQ(listAll(*enumeration, tree.root(), kFilePass).at("Archived.txt") & Archive, Archive);
    // Windows listings give no identity.
    ASSERT_EQ(enumeration->open(tree.root(), kEveryEntry), Outcome::Entry);
    EXPECT_EQ(enumeration->entry().id, 0u);
}

TEST_F(Win32EnumerationTest, AppliesTheFilterOfTheWantedSet)
{
    auto listed = [&](Attributes wanted) { return names(listAll(*enumeration, tree.root(), wanted)); };
    // kFilePass, the file pass: no directories; hidden and system files pass.
    EXPECT_EQ(listed(kFilePass), "Archived.txt Both.pas Hidden.pas Plain.PAS ReadOnly.pas System.pas ");
    // 0x10, the subdirectory pass: nothing hidden or system, directory or not.
    EXPECT_EQ(listed(0x10), ". .. Archived.txt Plain.PAS ReadOnly.pas SubDir ");
    // kEveryEntry, the search's one pass: everything but volume labels.
    EXPECT_EQ(listed(kEveryEntry),
              ". .. Archived.txt Both.pas Hidden.pas HiddenDir Plain.PAS ReadOnly.pas SubDir System.pas "
              "SystemDir ");
    // 0, and bits outside the special four: only plain files.
    EXPECT_EQ(listed(0), "Archived.txt Plain.PAS ReadOnly.pas ");
    EXPECT_EQ(listed(0xE1), "Archived.txt Plain.PAS ReadOnly.pas ");
}

TEST_F(Win32EnumerationTest, OpenTellsTheEndFromAnError)
{
    tree.file("SubDir\\Inner.txt");
    tree.dir("Empty");
    struct Row {
        std::string directory;
        Attributes wanted;
        Outcome outcome;
        std::error_code error;  // for Error
    };
    const Row rows[] = {
        // With or without a trailing separator, either one.
        {tree.root(), kEveryEntry, Outcome::Entry, {}},
        {tree.root() + "\\", kEveryEntry, Outcome::Entry, {}},
        {tree.root() + "/", kEveryEntry, Outcome::Entry, {}},
        {tree.path("SubDir\\"), kFilePass, Outcome::Entry, {}},
        // An existing directory where nothing passes the filter.
        {tree.path("Empty"), kFilePass, Outcome::End, {}},
        // No such directory, at the end of the path or before it; no path at all.
        {tree.path("Missing"), kEveryEntry, Outcome::Error, win32Error(ERROR_PATH_NOT_FOUND)},
        {tree.path("Missing\\"), kEveryEntry, Outcome::Error, win32Error(ERROR_PATH_NOT_FOUND)},
        {tree.path("Missing\\Deeper"), kEveryEntry, Outcome::Error, win32Error(ERROR_PATH_NOT_FOUND)},
        {"", kEveryEntry, Outcome::Error, win32Error(ERROR_PATH_NOT_FOUND)},
        // A file used as a directory.
        {tree.path("Plain.PAS"), kEveryEntry, Outcome::Error, win32Error(ERROR_DIRECTORY)},
        {tree.path("Plain.PAS\\"), kEveryEntry, Outcome::Error, win32Error(ERROR_DIRECTORY)},
        // A NUL inside, which would end the path early.
        {tree.root() + std::string("\\\0x", 3), kEveryEntry, Outcome::Error, win32Error(ERROR_INVALID_NAME)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(enumeration->open(row.directory, row.wanted), row.outcome) << row.directory;
        if (row.outcome == Outcome::Error) {
            EXPECT_EQ(enumeration->error(), row.error) << row.directory << ": " << enumeration->error().message();
            EXPECT_EQ(enumeration->next(), Outcome::End) << row.directory;
        }
        enumeration->close();
    }

    // A name longer than any a file system takes fails; which code the
    // system gives for it differs between Windows versions.
    EXPECT_EQ(enumeration->open(tree.root() + "\\" + std::string(300, 'a'), kEveryEntry), Outcome::Error);
    EXPECT_EQ(enumeration->error().category(), std::system_category());
    EXPECT_NE(enumeration->error().value(), 0);
}

TEST_F(Win32EnumerationTest, TheSystemsReasonsReadAsText)
{
    // zorvane-find prints error().message(); the runtime's text for the
    // system's codes must say something.
    for (const DWORD code : {ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DIRECTORY,
                             ERROR_NOT_READY, ERROR_FILENAME_EXCED_RANGE}) {
        const std::string text = win32Error(code).message();
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find("nknown"), std::string::npos) << code << ": " << text;
    }
    EXPECT_EQ(changedDuringWalk().message(), "changed during the search");
}

TEST_F(Win32EnumerationTest, OpenChildGoesDownOneListedNameAndCloseChildComesBack)
{
    tree.file("SubDir\\Inner.txt");
    tree.file("SubDir\\Deeper\\Leaf.txt");
    tree.dir("Empty");
    ASSERT_EQ(enumeration->open(tree.root(), kEveryEntry), Outcome::Entry);

    EXPECT_EQ(names(listFrom(*enumeration, enumeration->openChild("SubDir", 0, kFilePass))), "Inner.txt ");
    EXPECT_EQ(names(listFrom(*enumeration, enumeration->openChild("Deeper", 0, kEveryEntry))), ". .. Leaf.txt ");
    enumeration->closeChild();
    EXPECT_EQ(enumeration->next(), Outcome::End);  // SubDir's listing ended when Deeper was opened
    EXPECT_EQ(names(listFrom(*enumeration, enumeration->openChild("Deeper", 0, kFilePass))), "Leaf.txt ");
    enumeration->closeChild();
    enumeration->closeChild();
    // A directory with nothing that passes the filter is open all the same.
    EXPECT_EQ(enumeration->openChild("Empty", 0, kFilePass), Outcome::End);
    enumeration->closeChild();

    // A name that cannot be entered leaves the current level as it was:
    // the start, whose other children open as before.
    struct Row {
        std::string name;
        std::error_code error;
    };
    const Row rows[] = {
        {"Plain.PAS", changedDuringWalk()},  // a file where a directory was listed
        {"Missing", win32Error(ERROR_PATH_NOT_FOUND)},
        {"..", win32Error(ERROR_INVALID_NAME)},
        {".", win32Error(ERROR_INVALID_NAME)},
        {"SubDir\\Deeper", win32Error(ERROR_INVALID_NAME)},
        {"SubDir/Deeper", win32Error(ERROR_INVALID_NAME)},
        {"SubDir:stream", win32Error(ERROR_INVALID_NAME)},
        {std::string("SubDir\0x", 8), win32Error(ERROR_INVALID_NAME)},
        {"", win32Error(ERROR_INVALID_NAME)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(enumeration->openChild(row.name, 0, kEveryEntry), Outcome::Error) << row.name;
        EXPECT_EQ(enumeration->error(), row.error) << row.name << ": " << enumeration->error().message();
        EXPECT_EQ(names(listFrom(*enumeration, enumeration->openChild("SubDir", 0, kFilePass))), "Inner.txt ")
            << row.name;
        enumeration->closeChild();
    }

    // closeChild at the start stays there.
    enumeration->closeChild();
    EXPECT_EQ(names(listFrom(*enumeration, enumeration->openChild("SubDir", 0, kFilePass))), "Inner.txt ");
}

TEST_F(Win32EnumerationTest, CloseIsSafeAtAnyTimeAndOpenStartsAfresh)
{
    Win32TestTree other;
    other.file("Only.pas");
    other.file("Below\\Deep.pas");
    {
        auto fresh = newNativeEnumeration();
        fresh->close();  // never opened
        fresh->close();
        fresh->closeChild();
        EXPECT_EQ(fresh->next(), Outcome::End);
        EXPECT_EQ(fresh->openChild("SubDir", 0, kEveryEntry), Outcome::Error);
    }
    ASSERT_EQ(enumeration->open(tree.root(), kEveryEntry), Outcome::Entry);
    enumeration->close();
    enumeration->close();
    EXPECT_EQ(enumeration->next(), Outcome::End);
    EXPECT_EQ(enumeration->openChild("SubDir", 0, kEveryEntry), Outcome::Error);

    // Opening an open enumeration closes every level of the first walk.
    ASSERT_EQ(enumeration->open(tree.root(), kEveryEntry), Outcome::Entry);
    ASSERT_EQ(enumeration->openChild("SubDir", 0, kEveryEntry), Outcome::Entry);
    ASSERT_EQ(enumeration->open(other.root(), kFilePass), Outcome::Entry);
    EXPECT_EQ(enumeration->entry().name, "Only.pas");
    EXPECT_EQ(enumeration->next(), Outcome::End);
    EXPECT_EQ(enumeration->next(), Outcome::End);
    EXPECT_TRUE(::RemoveDirectoryA(tree.path("SubDir").c_str())) << ::GetLastError();

    // Every handle is released: the walked tree can be removed while the
    // object lives.
    ASSERT_EQ(enumeration->open(other.root(), kEveryEntry), Outcome::Entry);
    ASSERT_EQ(enumeration->openChild("Below", 0, kFilePass), Outcome::Entry);
    enumeration->close();
    EXPECT_TRUE(::DeleteFileA(other.path("Below\\Deep.pas").c_str()));
    EXPECT_TRUE(::RemoveDirectoryA(other.path("Below").c_str())) << ::GetLastError();
    EXPECT_TRUE(::DeleteFileA(other.path("Only.pas").c_str()));
}

// The start and every level below it down to the current one cannot be
// renamed or deleted while the walk is there; a level the walk has left can.
TEST_F(Win32EnumerationTest, HoldsEveryLevelOfTheWalkUntilItLeavesIt)
{
    if (!testing::sharingKeepsFoldersInPlace(tree.root()))
        GTEST_SKIP() << "this system lets a folder held open without delete sharing be renamed";
    tree.file("SubDir\\Deeper\\Leaf.txt");
    tree.dir("Sibling");
    Win32TestTree elsewhere;
    auto movable = [&](const std::string& relative) {
        const std::string from = relative.empty() ? tree.root() : tree.path(relative);
        const std::string to = elsewhere.path("moved");
        if (!::MoveFileA(from.c_str(), to.c_str()))
            return false;
        EXPECT_TRUE(::MoveFileA(to.c_str(), from.c_str())) << ::GetLastError();
        return true;
    };
    auto removable = [&](const std::string& relative) {
        if (!::RemoveDirectoryA(tree.path(relative).c_str()))
            return false;
        EXPECT_TRUE(::CreateDirectoryA(tree.path(relative).c_str(), nullptr));
        return true;
    };

    ASSERT_EQ(enumeration->open(tree.root(), kEveryEntry), Outcome::Entry);
    ASSERT_EQ(enumeration->openChild("Sibling", 0, kEveryEntry), Outcome::Entry);
    EXPECT_FALSE(removable("Sibling"));
    enumeration->closeChild();
    ASSERT_EQ(enumeration->openChild("SubDir", 0, kEveryEntry), Outcome::Entry);
    ASSERT_EQ(enumeration->openChild("Deeper", 0, kEveryEntry), Outcome::Entry);
    EXPECT_FALSE(movable(""));
    EXPECT_FALSE(movable("SubDir"));
    EXPECT_FALSE(movable("SubDir\\Deeper"));
    EXPECT_TRUE(removable("Sibling"));  // left: its handle is gone

    enumeration->closeChild();
    EXPECT_TRUE(movable("SubDir\\Deeper"));
    EXPECT_FALSE(movable("SubDir"));
    enumeration->closeChild();
    EXPECT_TRUE(movable("SubDir"));
    EXPECT_FALSE(movable(""));
    enumeration->close();
    EXPECT_TRUE(movable(""));
}

// A directory whose name ends in a dot or a space is that directory: the
// path the system would shorten to another name is taken literally.
TEST(Win32EnumerationNames, ANameEndingInADotOrASpaceIsEnteredAsItself)
{
    Win32TestTree tree;
    tree.file("Trail\\plain.txt");
    for (const std::string name : {"Trail.", "Trail "}) {
        const std::string directory = testing::literalPath(tree.path(name));
        ASSERT_TRUE(::CreateDirectoryA(directory.c_str(), nullptr)) << ::GetLastError();
        const HANDLE file = ::CreateFileA((directory + "\\own.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
    }
    auto enumeration = newNativeEnumeration();
    ASSERT_EQ(enumeration->open(tree.root(), 0x10), Outcome::Entry);
    for (const std::string name : {"Trail.", "Trail ", "Trail"}) {
        const Seen seen = listFrom(*enumeration, enumeration->openChild(name, 0, kFilePass));
        EXPECT_EQ(names(seen), name == "Trail" ? "plain.txt " : "own.txt ") << "'" << name << "'";
        enumeration->closeChild();
    }
}

TEST(Win32PathRules, BackslashAndFoldedCase)
{
    EXPECT_EQ(nativePathRules().separator, '\\');
    EXPECT_TRUE(nativePathRules().foldsCase);
}

TEST(Win32FindDataAttributes, KeepsTheSixBitsAndMarksLinks)
{
    using namespace attr;
    struct Row {
        unsigned long fileAttributes;
        unsigned long reparseTag;
        Attributes expected;
    };
    const Row rows[] = {
        {FILE_ATTRIBUTE_NORMAL, 0, 0},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0, Archive | ReadOnly},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY, 0, Hidden | System | Directory},
        {0x08, 0, VolumeLabel},
        // bits the program has no use for are dropped
        {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_TEMPORARY, 0, 0},
        // a junction, a directory symbolic link, a file symbolic link
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, Directory | ReparsePoint},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, Directory | ReparsePoint},
        {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, Archive | ReparsePoint},
        // a tag that is not reported (Wine): a link, to be safe
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0, Directory | ReparsePoint},
        // a cloud-file placeholder folder and a deduplicated file are where they are
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001AUL, Directory},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 0x80000013UL, Archive},
    };
    for (const Row& row : rows)
        EXPECT_EQ(attributesFromFindData(row.fileAttributes, row.reparseTag), row.expected)
            << std::hex << row.fileAttributes << " tag " << row.reparseTag;
}

}  // namespace
}  // namespace zorvane::platform
