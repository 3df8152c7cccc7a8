// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/directory_enumeration.h"
#include "support/test_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace zorvane::platform {
namespace {

using testing::TestTree;

// The search's file pass: files of every kind, hidden and system ones too.
constexpr Attributes kFilePass = attr::Hidden | attr::System | attr::Device;

// Opens the directory and collects each entry's name and attributes until open or next returns
// anything but Entry. An End and an Error therefore both just end the listing. The map makes the
// order of entries irrelevant, and with emplace a repeated name keeps its first attributes.
std::map<std::string, Attributes> listAll(DirectoryEnumeration& enumeration, const std::string& directory,
                                          Attributes wanted)
{
    std::map<std::string, Attributes> seen;
    for (auto step = enumeration.open(directory, wanted); step == Outcome::Entry; step = enumeration.next())
        seen.emplace(enumeration.entry().name, enumeration.entry().attributes);
    return seen;
}

// Each test gets a fresh tree of one kind of each entry: a plain and a dot-named file, a plain and
// a dot-named directory, symbolic links to a directory, to a file and to nothing, and a FIFO.
class PosixEnumerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("plain.pas");
        tree.file(".hidden.pas");
        tree.dir("sub");
        tree.dir(".git");
        tree.symlink("to-sub", "sub");
        tree.symlink("to-file.pas", "plain.pas");
        tree.symlink("dangling.pas", "nowhere");
        tree.fifo("pipe.pas");
    }
    TestTree tree;
    // One enumeration object, reused across the opens of a test, so each test also checks that
    // closing and reopening resets it.
    std::unique_ptr<DirectoryEnumeration> enumeration = newNativeEnumeration();
};

TEST_F(PosixEnumerationTest, MapsEntriesToAttributeBits)
{
    // With attr::Special the listing keeps everything. A leading dot adds Hidden, and so "." and
    // ".." are Hidden too. A symbolic link adds ReparsePoint and also carries Directory when its
    // target is one; a dangling link and the FIFO count as plain files.
    const auto seen = listAll(*enumeration, tree.root(), attr::Special);
    using namespace attr;
    const std::map<std::string, Attributes> expected = {
        {".", Directory | Hidden},
        {"..", Directory | Hidden},
        {"plain.pas", 0},
        {".hidden.pas", Hidden},
        {"sub", Directory},
        {".git", Directory | Hidden},
        {"to-sub", Directory | ReparsePoint},
        {"to-file.pas", ReparsePoint},
        {"dangling.pas", ReparsePoint},
        {"pipe.pas", 0},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(PosixEnumerationTest, AppliesTheFilter)
{
    using namespace attr;
    // The file pass leaves out every entry with the Directory bit: ".", "..", "sub", ".git" and
    // the link "to-sub".
    const auto files = listAll(*enumeration, tree.root(), kFilePass);
    const std::map<std::string, Attributes> expectedFiles = {{"plain.pas", 0},
                                                             {".hidden.pas", Hidden},
                                                             {"to-file.pas", ReparsePoint},
                                                             {"dangling.pas", ReparsePoint},
                                                             {"pipe.pas", 0}};
    EXPECT_EQ(files, expectedFiles);

    // With 0x10 as the filter, files and directories alike are kept, but every Hidden entry is
    // left out, "." and ".." included. The trailing "/" on the path is also accepted here.
    const auto directories = listAll(*enumeration, tree.root() + "/", 0x10);
    const std::map<std::string, Attributes> expectedDirectories = {{"plain.pas", 0},
                                                                   {"sub", Directory},
                                                                   {"to-sub", Directory | ReparsePoint},
                                                                   {"to-file.pas", ReparsePoint},
                                                                   {"dangling.pas", ReparsePoint},
                                                                   {"pipe.pas", 0}};
    EXPECT_EQ(directories, expectedDirectories);
}

TEST_F(PosixEnumerationTest, TellsTheEndFromAnErrorAndClosesSafely)
{
    tree.dir("empty");
    struct Row {
        std::string directory;
        Attributes wanted;
        Outcome outcome;
        std::error_code error;
    };
    // One, two or no trailing separators open the same directory. A link given as the start is
    // followed. An empty directory gives End, because its only entries, "." and "..", are
    // directories that the file pass drops. A name that stops at a file gives not_a_directory even
    // with a trailing "/". An embedded NUL gives invalid_argument and is not cut short at the NUL.
    const Row rows[] = {
        // With or without a trailing separator; the root by its own.
        {tree.root(), kFilePass, Outcome::Entry, {}},
        {tree.root() + "/", kFilePass, Outcome::Entry, {}},
        {tree.root() + "//", kFilePass, Outcome::Entry, {}},
        {tree.path("to-sub") + "/", attr::Special, Outcome::Entry, {}},  // a link given as the start is followed
        {"/", attr::Special, Outcome::Entry, {}},
        // Open, with nothing that passes the filter ("." and ".." are directories).
        {tree.path("empty"), kFilePass, Outcome::End, {}},
        {tree.path("empty") + "/", kFilePass, Outcome::End, {}},
        // No directory there.
        {"", kFilePass, Outcome::Error, std::make_error_code(std::errc::no_such_file_or_directory)},
        {tree.root() + "/missing", kFilePass, Outcome::Error,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {tree.root() + "/missing/", kFilePass, Outcome::Error,
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {tree.path("plain.pas"), kFilePass, Outcome::Error, std::make_error_code(std::errc::not_a_directory)},
        {tree.path("plain.pas") + "/", kFilePass, Outcome::Error, std::make_error_code(std::errc::not_a_directory)},
        {tree.root() + std::string("/\0/", 3), kFilePass, Outcome::Error,
         std::make_error_code(std::errc::invalid_argument)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(enumeration->open(row.directory, row.wanted), row.outcome) << row.directory;
        // After a failed open, error() holds the cause and next() reports End, so a caller's loop
        // ends without reading an entry.
        if (row.outcome == Outcome::Error) {
            EXPECT_EQ(enumeration->error(), row.error) << row.directory;
            EXPECT_EQ(enumeration->next(), Outcome::End);
        }
        // Each row closes before the next open, so the rows do not depend on one another.
        enumeration->close();
    }

    // Closing and closing the child level on an object that was never opened, and doing so twice,
    // must simply return.
    auto neverOpened = newNativeEnumeration();
    neverOpened->close();
    neverOpened->close();
    neverOpened->closeChild();

    // Only a name of this directory's own entries: nothing that leads up or
    // elsewhere, and the current level stays.
    ASSERT_EQ(enumeration->open(tree.root(), kFilePass), Outcome::Entry);
    // openChild takes only the name of an entry at the current level. Each of these is refused:
    // the parent, the level itself, the empty name, a name holding a separator, a symbolic link
    // and an embedded NUL. Each refusal must also set a nonzero error code.
    const std::vector<std::string> elsewhere{"..", ".", "", "sub/..", "to-sub", std::string("sub\0x", 5)};
    for (const std::string& name : elsewhere) {
        EXPECT_EQ(enumeration->openChild(name, 0, 0x10), Outcome::Error) << name;
        EXPECT_NE(enumeration->error(), std::error_code()) << name;
    }
    // After all those refusals the current level is still open, so the real subdirectory still
    // opens and lists "." and "..".
    EXPECT_EQ(enumeration->openChild("sub", 0, attr::Special), Outcome::Entry);  // "." and ".."
    // A second close is harmless, next() after a close reports End, and openChild then fails
    // because no level is open.
    enumeration->close();
    enumeration->close();
    EXPECT_EQ(enumeration->next(), Outcome::End);
    EXPECT_EQ(enumeration->openChild("sub", 0, 0x10), Outcome::Error);
}

// The number a listing gives a directory is a hint: FUSE file systems give
// none that fstat agrees with, overlay ones the lower layer's, bind mounts
// and mount points the number of the directory mounted over. A directory
// whose name leads to it is opened whatever number was listed; only what is
// no longer a directory at that name is "changed".
TEST_F(PosixEnumerationTest, OpensAListedDirectoryWhateverNumberTheListingGave)
{
    // The real inode number of "sub", used as one of the listed numbers below.
    struct stat sub {};
    ASSERT_EQ(::stat(tree.path("sub").c_str(), &sub), 0);
    // Zero, the true number, a number off by 7919, and the largest 32-bit value: all four open
    // "sub", because the name leads to a directory.
    for (const FileId listed : {FileId{0}, FileId{sub.st_ino}, FileId{sub.st_ino + 7919}, FileId{4294967295u}}) {
        ASSERT_EQ(enumeration->open(tree.root(), kFilePass), Outcome::Entry);
        EXPECT_EQ(enumeration->openChild("sub", listed, attr::Special), Outcome::Entry) << listed;
        enumeration->close();
    }
    ASSERT_EQ(enumeration->open(tree.root(), kFilePass), Outcome::Entry);
    // The link "to-sub" is refused like the plain file even though its target is a directory:
    // openChild does not follow a link, and either one is reported as changedDuringWalk.
    for (const char* notADirectory : {"to-sub", "plain.pas"}) {
        EXPECT_EQ(enumeration->openChild(notADirectory, sub.st_ino + 7919, attr::Special), Outcome::Error);
        EXPECT_EQ(enumeration->error(), changedDuringWalk()) << notADirectory;
    }
}

TEST(PosixEnumeration, ReadsADirectoryLargerThanItsBuffer)
{
    TestTree tree;
    // Enough long names that one read of the directory cannot hold them all, so next() must refill
    // its buffer several times. The count checks that no entry is lost across refills.
    constexpr int kFiles = 5000;  // about 200 KiB of entries
    for (int i = 0; i < kFiles; ++i)
        tree.file("big/file-with-a-long-name-" + std::to_string(i) + ".pas");
    auto enumeration = newNativeEnumeration();
    const auto seen = listAll(*enumeration, tree.root() + "/big", kFilePass);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFiles));
}

}  // namespace
}  // namespace zorvane::platform
