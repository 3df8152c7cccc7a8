// SPDX-License-Identifier: GPL-3.0-or-later
// The search on trees that fight back: huge, deep, changing under the walk,
// full of things that are not plain files.
#include "search/file_search.h"
#include "support/process.h"
#include "support/test_tree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::search {
namespace {

using testing::TestTree;
using Lines = std::vector<std::string>;

// Keeps the lines and the reports, and lets a test act on the tree when a
// given line comes: the walk is then at a known point.
class CallbackSink final : public ResultSink {
public:
    explicit CallbackSink(std::function<void(std::string_view)> onLine = {}) : m_onLine(std::move(onLine)) {}
    void append(std::string_view line) override
    {
        lines.emplace_back(line);
        if (m_onLine)
            m_onLine(line);
    }
    void skipped(const SkippedDirectory& directory) override
    {
        reports.push_back(std::string(directory.path) + ": " + directory.reason.message());
    }
    Lines lines;
    Lines reports;

private:
    std::function<void(std::string_view)> m_onLine;
};

CallbackSink walk(const std::string& start, const std::string& mask, CallbackSink sink = CallbackSink(),
                  std::size_t keptDirectories = platform::kKeptDirectories, std::size_t threads = 1)
{
    auto enumeration = platform::newNativeEnumerationKeeping(keptDirectories);
    WalkOptions options;
    options.threads = threads;
    FileSearch(*enumeration, sink, mask, platform::kPosixPathRules, options).SearchDirectory(start);
    std::sort(sink.lines.begin(), sink.lines.end());
    return sink;
}

Lines search(const std::string& start, const std::string& mask, CallbackSink sink = CallbackSink())
{
    return walk(start, mask, std::move(sink)).lines;
}

const std::string kChanged = platform::changedDuringWalk().message();

int openDescriptors()
{
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds))
            ++count;
        ::closedir(fds);
    }
    return count;
}

TEST(HostileTree, ADirectoryOfTwoHundredThousandEntries)
{
    TestTree tree;
    tree.dir("huge");
    const std::string huge = tree.path("huge") + "/";
    for (int i = 0; i < 200000; ++i) {
        const std::string name = huge + std::to_string(i) + (i % 4 == 0 ? ".pas" : ".txt");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(search(tree.root(), "*.pas").size(), 50000u);
    EXPECT_EQ(search(tree.root(), "1999?.txt").size(), 8u);
}

TEST(HostileTree, TenThousandLevelsAreWalkedToTheBottomWithFewDescriptors)
{
    TestTree tree;
    tree.deepChain("deep", 10000, "d", 250);
    const int before = openDescriptors();
    int most = before;
    const CallbackSink sink =
        walk(tree.root(), "*.pas", CallbackSink([&](std::string_view) {
                 most = std::max(most, openDescriptors() - 1);  // less the one that reads /proc/self/fd
             }));
    // Every file, the last one 20,000 bytes deep, far past PATH_MAX.
    ASSERT_EQ(sink.lines.size(), 40u);
    EXPECT_TRUE(std::any_of(sink.lines.begin(), sink.lines.end(),
                            [](const std::string& line) { return line.ends_with("/d/10000.pas"); }));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_LE(most - before, static_cast<int>(platform::kKeptDirectories));
    EXPECT_EQ(openDescriptors(), before);

    const auto result = testing::runProcess({ZORVANE_FIND_PATH, tree.root(), "*.pas"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')), 40u);
}

TEST(HostileTree, NamesOfTheLongestKindNestedPastThePathLimit)
{
    // Twenty nested directories with 250-byte names, a hit.pas in each; the
    // paths pass PATH_MAX, so the tree is made from directory descriptors.
    TestTree tree;
    std::string path = tree.root();
    Lines expected;
    int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < 20; ++level) {
        const std::string name(250, static_cast<char>('a' + level));
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int down = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(down, 0);
        fd = down;
        const int file = ::openat(fd, "hit.pas", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        path += "/" + name;
        expected.push_back(path + "/hit.pas");
    }
    // The start of a second walk: the eighteenth level, past the limit.
    const std::string deep = path.substr(0, tree.root().size() + 18 * 251);
    Lines belowDeep(expected.begin() + 17, expected.end());
    std::sort(belowDeep.begin(), belowDeep.end());
    ::close(fd);
    ASSERT_GT(expected.back().size(), static_cast<std::size_t>(PATH_MAX));
    std::sort(expected.begin(), expected.end());

    const CallbackSink sink = walk(tree.root(), "hit.pas");
    EXPECT_EQ(sink.lines, expected);
    EXPECT_TRUE(sink.reports.empty());

    // A start below the path limit is opened a part at a time, on one
    // thread and on several: what the walk reached from above, it reaches
    // as a start too.
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
    for (const std::size_t threads : {1, 4}) {
        const CallbackSink below = walk(deep, "hit.pas", CallbackSink(), platform::kKeptDirectories, threads);
        EXPECT_EQ(below.lines, belowDeep) << threads;
        EXPECT_TRUE(below.reports.empty()) << threads;
    }
}

TEST(HostileTree, DirectoriesRemovedDuringTheWalkAreReported)
{
    TestTree tree;
    tree.file("trigger.pas");
    tree.file("a/kept.pas");
    tree.file("a/sub/gone.pas");
    tree.file("b/gone.pas");
    tree.file("b/deeper/gone.pas");
    tree.file("c/kept.pas");
    // The root's files are listed before anything below it is read, so by
    // then b is noted but not yet entered; a is read after a/sub has gone.
    CallbackSink sink([&](std::string_view line) {
        if (line.ends_with("/trigger.pas")) {
            testing::removeTree(tree.path("b"));
            testing::removeTree(tree.path("a/sub"));
        }
    });
    const CallbackSink seen = walk(tree.root(), "*.pas", std::move(sink));
    EXPECT_EQ(seen.lines, (Lines{tree.path("a/kept.pas"), tree.path("c/kept.pas"), tree.path("trigger.pas")}));
    const std::string gone = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_EQ(seen.reports, Lines{tree.path("b") + ": " + gone});

    // Read ahead on several threads: none reads below the start before the
    // start's own files are listed.
    TestTree again;
    again.file("trigger.pas");
    again.file("b/gone.pas");
    again.file("c/kept.pas");
    const CallbackSink ahead = walk(again.root(), "*.pas", CallbackSink([&](std::string_view line) {
                                        if (line.ends_with("/trigger.pas"))
                                            testing::removeTree(again.path("b"));
                                    }),
                                    platform::kKeptDirectories, 4);
    EXPECT_EQ(ahead.lines, (Lines{again.path("c/kept.pas"), again.path("trigger.pas")}));
    EXPECT_EQ(ahead.reports, Lines{again.path("b") + ": " + gone});
}

// "swapped" is noted as a directory while the root is read and replaced
// before it is entered. A link or a file there is reported and never
// followed; another directory moved into its place is where the name leads
// now, inside the start, and is walked as what it is (the number the
// listing gave is a hint, wrong on FUSE, overlay and bind mounts anyway).
TEST(HostileTree, ADirectoryReplacedAfterItWasListedIsReportedNeverFollowed)
{
    TestTree elsewhere;
    elsewhere.file("secret.pas");
    struct Row {
        const char* what;
        std::function<void(const TestTree&)> replace;
        bool walked;
    };
    const Row rows[] = {
        {"a link to a directory outside", [&](const TestTree& tree) { tree.symlink("swapped", elsewhere.root()); },
         false},
        {"a file", [](const TestTree& tree) { tree.file("swapped"); }, false},
        {"another directory", [](const TestTree& tree) { tree.file("swapped/impostor.pas"); }, true},
    };
    for (const Row& row : rows) {
        for (const std::size_t threads : {1, 4}) {
            TestTree tree;
            tree.file("trigger.pas");
            tree.file("swapped/own.pas");
            tree.file("kept/own.pas");
            const CallbackSink seen =
                walk(tree.root(), "*.pas", CallbackSink([&](std::string_view line) {
                         if (line.ends_with("/trigger.pas")) {
                             ASSERT_EQ(::rename(tree.path("swapped").c_str(), tree.path("old").c_str()), 0);
                             row.replace(tree);
                         }
                     }),
                     platform::kKeptDirectories, threads);
            Lines expected{tree.path("kept/own.pas"), tree.path("trigger.pas")};
            if (row.walked)
                expected.push_back(tree.path("swapped/impostor.pas"));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen.lines, expected) << row.what << ", threads " << threads;
            EXPECT_EQ(seen.reports, row.walked ? Lines{} : Lines{tree.path("swapped") + ": " + kChanged})
                << row.what << ", threads " << threads;
        }
    }
}

TEST(HostileTree, AStartDirectoryGivenAsALinkIsFollowedOnceAndOnlyOnce)
{
    TestTree tree;
    TestTree outside;
    tree.file("a/first.pas");
    tree.file("b/second.pas");
    outside.file("a/secret.pas");
    outside.file("b/secret.pas");
    TestTree links;
    links.symlink("start", tree.root());
    // Repointed to the outside directory as soon as the walk is below it.
    const std::string start = links.path("start");
    bool repointed = false;
    const CallbackSink seen = walk(start, "*.pas", CallbackSink([&](std::string_view) {
                                       if (!std::exchange(repointed, true)) {
                                           ASSERT_EQ(::unlink(start.c_str()), 0);
                                           links.symlink("start", outside.root());
                                       }
                                   }));
    EXPECT_EQ(seen.lines, (Lines{start + "/a/first.pas", start + "/b/second.pas"}));
    EXPECT_TRUE(seen.reports.empty());
}

// root/a holds b and c, each with a file. As soon as the walk has listed
// the first of them, a is moved away and a link to an outside directory,
// which holds b and c as well, takes its name. The walk carries on in the
// directory it listed, wherever that is now, and never reads the outside
// one: with the descriptors of every level kept, and with only two kept,
// so that a is reached again from below; and read ahead on several
// threads, each opening from a's descriptor, whenever they do.
TEST(HostileTree, AnAncestorSwappedForALinkMidWalkNeverLeadsOutOfTheTree)
{
    const std::pair<std::size_t, std::size_t> settings[] = {
        {platform::kKeptDirectories, 1}, {2, 1}, {platform::kKeptDirectories, 4}};
    for (const auto& [kept, threads] : settings) {
        TestTree tree;
        TestTree outside;
        tree.file("a/b/b.pas");
        tree.file("a/c/c.pas");
        outside.file("b/SECRET.pas");
        outside.file("c/SECRET.pas");
        std::string first;
        const CallbackSink seen =
            walk(tree.root(), "*.pas", CallbackSink([&](std::string_view line) {
                     if (first.empty()) {
                         first = line;
                         ASSERT_EQ(::rename(tree.path("a").c_str(), tree.path("a.moved").c_str()), 0);
                         tree.symlink("a", outside.root());
                     }
                 }),
                 kept, threads);
        EXPECT_EQ(seen.lines, (Lines{tree.path("a/b/b.pas"), tree.path("a/c/c.pas")})) << kept << ", " << threads;
        EXPECT_TRUE(seen.reports.empty()) << kept << ", " << threads;
    }
}

// With two directories kept open, a level the walk comes back up to is
// reached again through its child's "..", or by name from the start when
// the child has moved; either way it must be the directory that was
// listed. root/a/b holds c1 and c2 (one file each) and a holds z; the
// first of c1 and c2 to be walked is moved out of the tree mid-walk.
TEST(HostileTree, ALevelReachedAgainMustBeTheOneListed)
{
    struct Row {
        const char* what;
        bool moveChildOut;
        bool replaceParent;
        bool siblingListed;
    };
    const Row rows[] = {
        {"parent renamed: found again through '..'", false, false, true},
        {"child moved out: parent found again by name", true, false, true},
        {"child moved out, parent replaced: siblings reported", true, true, false},
    };
    for (const Row& row : rows) {
        TestTree tree;
        TestTree outside;
        tree.file("a/b/c1/c1.pas");
        tree.file("a/b/c2/c2.pas");
        tree.file("a/z/z.pas");
        std::string first;
        std::string sibling;
        const CallbackSink seen = walk(
            tree.root(), "*.pas", CallbackSink([&](std::string_view line) {
                if (!first.empty())
                    return;
                first = line;
                const std::string child = first.ends_with("c1.pas") ? "c1" : "c2";
                sibling = child == "c1" ? "c2" : "c1";
                if (row.moveChildOut) {
                    ASSERT_EQ(::rename(tree.path("a/b/" + child).c_str(), (outside.root() + "/" + child).c_str()), 0);
                }
                ASSERT_EQ(::rename(tree.path("a/b").c_str(), tree.path("a/b.old").c_str()), 0);
                if (row.replaceParent) {
                    tree.dir("a/b/" + sibling);
                } else {
                    ASSERT_EQ(::rename(tree.path("a/b.old").c_str(), tree.path("a/b").c_str()), 0);
                }
            }),
            2);
        Lines expected{first, tree.path("a/z/z.pas")};
        if (row.siblingListed)
            expected.push_back(tree.path("a/b/" + sibling + "/" + sibling + ".pas"));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen.lines, expected) << row.what;
        EXPECT_EQ(seen.reports, row.siblingListed ? Lines{} : Lines{tree.path("a/b/" + sibling) + ": " + kChanged})
            << row.what;
    }
}

TEST(HostileTree, SpecialFilesAreListedLikeFilesAndNeverOpened)
{
    TestTree tree;
    tree.fifo("pipe.pas");  // opening it for reading would block the walk
    const std::string socketPath = tree.path("socket.pas");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(listener);

    Lines expected{tree.path("pipe.pas"), tree.path("socket.pas")};
    if (::mknod(tree.path("null.pas").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        expected.push_back(tree.path("null.pas"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(search(tree.root(), "*.pas"), expected);
}

TEST(HostileTree, ProcEndsWithoutACrash)
{
    // Every link under /proc (self, cwd, root, fd/...) is left unentered, so
    // the walk ends; what it finds changes from run to run.
    const Lines lines = search("/proc", "*");
    EXPECT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/proc/version"), lines.end());
}

}  // namespace
}  // namespace zorvane::search
