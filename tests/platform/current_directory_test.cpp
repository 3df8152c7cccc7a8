// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/current_directory.h"
#include "platform/in_out_error.h"
#include "support/process.h"
#include "support/test_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvane::platform {
namespace {

struct MessageCase {
    int code;
    const char* message;
};

class ErrorMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessages, FollowTheOriginalTexts)
{
    EXPECT_EQ(systemErrorMessage(GetParam().code), GetParam().message);
    const InOutError error(GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().message);
    EXPECT_EQ(error.errorCode(), GetParam().code);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Errno, ErrorMessages,
                         ::testing::Values(MessageCase{ENOENT, "File not found"},
                                           MessageCase{ENAMETOOLONG, "Invalid filename"},
                                           MessageCase{EINVAL, "Invalid filename"},
                                           MessageCase{EMFILE, "Too many open files"},
                                           MessageCase{ENFILE, "Too many open files"},
                                           MessageCase{EACCES, "File access denied"},
                                           MessageCase{EPERM, "File access denied"},
                                           MessageCase{ENOTDIR, "I/O error 20"},
                                           MessageCase{EIO, "I/O error 5"}));
// clang-format on

using testing::TestTree;

// Puts the process back where it was, whatever a test did.
class CurrentDirectoryTest : public ::testing::Test {
protected:
    void TearDown() override { setCurrentDirectory(m_start); }
    TestTree tree;

private:
    std::string m_start = currentDirectory();
};

TEST_F(CurrentDirectoryTest, ChangesTheProcessCurrentDirectory)
{
    tree.dir("a/b");
    setCurrentDirectory(tree.path("a/b"));
    EXPECT_EQ(currentDirectory(), tree.path("a/b"));
}

// The tree enters directories one name at a time, to any depth; a path
// past the system's limit that leads there is taken too, a part at a time.
TEST_F(CurrentDirectoryTest, APathPastTheSystemLimitIsEnteredAndEnteredBelow)
{
    // Nested 250-byte names until the path passes the limit, made from
    // directory descriptors; `parent` is the number of the last one's parent.
    std::string path = tree.root();
    std::string last;
    ino_t parent = 0;
    int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && path.size() <= PATH_MAX + 300; ++level) {
        last.assign(250, static_cast<char>('a' + level));
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        parent = status.st_ino;
        ASSERT_EQ(::mkdirat(fd, last.c_str(), 0755), 0);
        const int down = ::openat(fd, last.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = down;
        path += "/" + last;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto parentOfCurrent = [] {
        struct stat status {};
        return ::stat("..", &status) == 0 ? status.st_ino : 0;
    };

    setCurrentDirectory(path);
    EXPECT_EQ(parentOfCurrent(), parent);

    setCurrentDirectory(tree.root());
    const ListedDirectory way[] = {{last, 0}};
    enterDirectoryBelow(path.substr(0, path.rfind('/')), way);
    EXPECT_EQ(parentOfCurrent(), parent);

    // What is missing on so long a way is as missing as on a short one.
    std::string renamedOnTheWay = path;
    renamedOnTheWay[tree.root().size() + 250] = 'x';  // the first level's last letter
    for (const std::string& missing : {path + "/gone", renamedOnTheWay}) {
        try {
            setCurrentDirectory(missing);
            ADD_FAILURE() << "no error";
        } catch (const InOutError& error) {
            EXPECT_EQ(error.errorCode(), ENOENT);
        }
        EXPECT_EQ(parentOfCurrent(), parent);
    }
}

TEST_F(CurrentDirectoryTest, AMissingDirectoryIsFileNotFoundAndChangesNothing)
{
    setCurrentDirectory(tree.root());
    try {
        setCurrentDirectory(tree.path("gone"));
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_STREQ(error.what(), "File not found");
        EXPECT_EQ(error.errorCode(), ENOENT);
    }
    EXPECT_EQ(currentDirectory(), tree.root());
}

TEST_F(CurrentDirectoryTest, AFileIsNoDirectory)
{
    tree.file("plain");
    EXPECT_THROW(setCurrentDirectory(tree.path("plain")), InOutError);
    EXPECT_THROW(setCurrentDirectory(""), InOutError);
    try {
        setCurrentDirectory(tree.root() + std::string("\0/plain", 7));
        ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.errorCode(), EINVAL);
    }
}

TEST_F(CurrentDirectoryTest, InOutErrorIsARuntimeError)
{
    EXPECT_THROW(setCurrentDirectory(tree.path("gone")), std::runtime_error);
}

// What one attempt to enter a directory gave: the error's code and message
// (0 and empty when it was entered) and the process's current directory
// afterwards.
struct Attempt {
    int code = 0;
    std::string message;
    std::string directory;
};

Attempt tryEnter(const std::string& root, const std::vector<ListedDirectory>& way)
{
    Attempt attempt;
    try {
        enterDirectoryBelow(root, way);
    } catch (const InOutError& error) {
        attempt.code = error.errorCode();
        attempt.message = error.what();
    }
    attempt.directory = currentDirectory();
    return attempt;
}

std::vector<ListedDirectory> namesOnly(const std::vector<std::string>& names)
{
    std::vector<ListedDirectory> way;
    for (const auto& name : names)
        way.push_back({name, 0});
    return way;
}

// The same attempt with a user's rights, so that permissions count: run by
// root, it is made in a child process that has given root's rights up.
// Nothing when that process cannot reach `reachable` at all (the temporary
// directory is closed to other users); code -1 when the child failed.
std::optional<Attempt> tryEnterAsUser(const std::string& reachable, const std::string& root,
                                      const std::vector<ListedDirectory>& way)
{
    if (::geteuid() != 0)
        return tryEnter(root, way);
    constexpr const char* kUnreachable = "unreachable";
    const auto report = testing::runAsNobody([&]() -> std::string {
        if (::access(reachable.c_str(), X_OK) != 0)
            return kUnreachable;
        const Attempt attempt = tryEnter(root, way);
        return std::to_string(attempt.code) + '\n' + attempt.message + '\n' + attempt.directory;
    });
    if (!report)
        return Attempt{-1, "the child process failed", {}};
    if (*report == kUnreachable)
        return std::nullopt;
    const auto first = report->find('\n');
    const auto second = report->find('\n', first + 1);
    return Attempt{std::stoi(report->substr(0, first)), report->substr(first + 1, second - first - 1),
                   report->substr(second + 1)};
}

struct EnterCase {
    const char* what;
    std::string root;  // relative to the tree; empty for the tree itself
    std::vector<std::string> way;
    bool asUser;          // made with a user's rights
    const char* entered;  // relative to the tree; nullptr when the call throws
    int code;
    const char* message;
};

// The start directory, the directories on the way and the one entered; a
// failure leaves the process in "start".
TEST_F(CurrentDirectoryTest, EntersADirectoryBelowARootOnlyThroughDirectoriesThatAreStillThere)
{
    for (const char* dir :
         {"start", "top/mid/leaf", "outside/mid/leaf", "top/closed/inner", "top/nosearch", "top/searchonly/in"})
        tree.dir(dir);
    tree.file("top/plain");
    tree.symlink("top/link", "../outside/mid");
    tree.symlink("top/mid/leaflink", "leaf");
    tree.symlink("top/dangling", "nothing");
    tree.symlink("rootlink", "top");
    ::chmod(tree.root().c_str(), 0755);
    ::chmod(tree.path("top/closed").c_str(), 0);
    ::chmod(tree.path("top/nosearch").c_str(), 0644);
    ::chmod(tree.path("top/searchonly").c_str(), 0111);

    const std::string tooLong(NAME_MAX + 1, 'n');
    bool userRowsSkipped = false;
    const std::vector<EnterCase> cases = {
        {"the root alone", "", {}, false, "", 0, ""},
        {"a directory below the root", "", {"top", "mid", "leaf"}, false, "top/mid/leaf", 0, ""},
        {"a root given by a link is followed", "rootlink", {"mid"}, false, "top/mid", 0, ""},
        {"a missing directory", "", {"top", "gone"}, false, nullptr, ENOENT, "File not found"},
        {"a missing directory on the way", "", {"top", "gone", "leaf"}, false, nullptr, ENOENT, "File not found"},
        {"a file at the end", "", {"top", "plain"}, false, nullptr, ENOENT, "File not found"},
        {"a file on the way", "", {"top", "plain", "leaf"}, false, nullptr, ENOENT, "File not found"},
        {"a link at the end", "", {"top", "mid", "leaflink"}, false, nullptr, ENOENT, "File not found"},
        {"a link on the way", "", {"top", "link", "leaf"}, false, nullptr, ENOENT, "File not found"},
        {"a dangling link", "", {"top", "dangling"}, false, nullptr, ENOENT, "File not found"},
        {"a missing root", "gone", {}, false, nullptr, ENOENT, "File not found"},
        {"a root that is a file fails as chdir does", "top/plain", {"mid"}, false, nullptr, ENOTDIR, "I/O error 20"},
        {"an empty name", "", {"top", ""}, false, nullptr, EINVAL, "Invalid filename"},
        {"a name going up", "", {"top", ".."}, false, nullptr, EINVAL, "Invalid filename"},
        {"a name holding a separator", "", {"top/mid"}, false, nullptr, EINVAL, "Invalid filename"},
        {"a name too long", "", {"top", tooLong}, false, nullptr, ENAMETOOLONG, "Invalid filename"},
        {"a directory without search permission", "", {"top", "nosearch"}, true, nullptr, EACCES, "File access denied"},
        {"one without any permission on the way",
         "",
         {"top", "closed", "inner"},
         true,
         nullptr,
         EACCES,
         "File access denied"},
        {"a directory that can be searched but not read", "", {"top", "searchonly"}, true, "top/searchonly", 0, ""},
        {"and passed through", "", {"top", "searchonly", "in"}, true, "top/searchonly/in", 0, ""},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.what);
        setCurrentDirectory(tree.path("start"));
        const std::string root = c.root.empty() ? tree.root() : tree.path(c.root);
        const auto way = namesOnly(c.way);
        const std::optional<Attempt> attempt = c.asUser ? tryEnterAsUser(tree.root(), root, way) : tryEnter(root, way);
        if (!attempt) {
            userRowsSkipped = true;
            continue;
        }
        EXPECT_EQ(attempt->code, c.code);
        EXPECT_EQ(attempt->message, c.message);
        const std::string expected = !c.entered ? tree.path("start") : *c.entered ? tree.path(c.entered) : tree.root();
        EXPECT_EQ(attempt->directory, expected);
    }

    setCurrentDirectory(tree.path("start"));
    const Attempt noRoot = tryEnter("", {});
    EXPECT_EQ(noRoot.message, "File not found");
    EXPECT_EQ(noRoot.directory, tree.path("start"));
    if (userRowsSkipped)
        GTEST_SKIP() << "the rows with a user's rights need " << tree.root() << " open to other users";
}

// A directory moved into the place of one that was listed has the same name
// but not the identity the listing gave.
// What a listing gives as a directory's number is a hint: FUSE, overlay and
// bind mounts give one that the opened directory does not have. A directory
// is entered when its name leads to it now, whatever number was listed:
// here another directory moved into the listed one's place.
TEST_F(CurrentDirectoryTest, ADirectoryIsEnteredWhereItsNameLeadsNowWhateverNumberWasListed)
{
    tree.dir("top/mid/leaf");
    tree.dir("other/leaf");
    struct stat listed {};
    ASSERT_EQ(::stat(tree.path("top/mid").c_str(), &listed), 0);
    ASSERT_EQ(::rename(tree.path("top/mid").c_str(), tree.path("top/was").c_str()), 0);
    ASSERT_EQ(::rename(tree.path("other").c_str(), tree.path("top/mid").c_str()), 0);
    setCurrentDirectory(tree.root());

    EXPECT_EQ(tryEnter(tree.root(), {{"top", 0}, {"mid", listed.st_ino}, {"leaf", 0}}).directory,
              tree.path("top/mid/leaf"));
    EXPECT_EQ(tryEnter(tree.root(), {{"top", 0}, {"was", listed.st_ino}, {"leaf", 0}}).directory,
              tree.path("top/was/leaf"));
    EXPECT_EQ(tryEnter(tree.root(), {{"top", 0}, {"mid", 0}}).directory, tree.path("top/mid"));
    EXPECT_EQ(tryEnter(tree.root(), {{"top", listed.st_ino + 1000}, {"was", 1}}).directory, tree.path("top/was"));
}

}  // namespace
}  // namespace zorvane::platform
