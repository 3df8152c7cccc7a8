// SPDX-License-Identifier: GPL-3.0-or-later
// The directory tree's entries without a window, on fixture trees: how often
// and by which way each directory is read, the order of its sub-directories,
// names where they ignore case, and directories that cannot be read, are
// gone, or have become links since they were listed.
#include "platform/directory_enumeration.h"
#include "platform/in_out_error.h"
#include "platform/path_rules.h"
#include "support/test_tree.h"
#include "ui/directory_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using zorvane::platform::Attributes;
using zorvane::platform::DirectoryEntry;
using zorvane::platform::DirectoryEnumeration;
using zorvane::platform::FileId;
using zorvane::platform::InOutError;
using zorvane::platform::Outcome;
using zorvane::platform::PathRules;
using zorvane::testing::TestTree;
using zorvane::ui::DirectoryTree;
using Node = DirectoryTree::Node;

// What the enumerations of one tree were asked to open, one list per read:
// "<root>" for the drive's root opened by its path, then each name opened
// from the directory above. Shared with the reading threads.
struct OpenLog {
    std::mutex mutex;
    std::vector<std::vector<std::string>> reads;
    // A name whose opening fails as a directory without permission does.
    std::string unreadable;
    // While closed, every open waits (at most a minute) for it to open.
    bool gateOpen = true;
    std::condition_variable gateOpened;

    std::vector<std::vector<std::string>> taken()
    {
        const std::lock_guard lock(mutex);
        return reads;
    }

    void setGate(bool open)
    {
        const std::lock_guard lock(mutex);
        gateOpen = open;
        gateOpened.notify_all();
    }
};

// Passes everything on to the system's enumeration and notes what is opened
// in the log; can fail one name, or hold every open until the log's gate
// opens.
class WatchingEnumeration final : public DirectoryEnumeration {
public:
    explicit WatchingEnumeration(std::shared_ptr<OpenLog> log)
        : m_inner(zorvane::platform::newNativeEnumeration()), m_log(std::move(log))
    {
    }

    Outcome open(std::string_view pattern, Attributes wanted) override
    {
        {
            std::unique_lock lock(m_log->mutex);
            m_log->gateOpened.wait_for(lock, std::chrono::minutes(1), [&] { return m_log->gateOpen; });
            m_log->reads.push_back({"<root>"});
        }
        return m_inner->open(pattern, wanted);
    }
    Outcome openChild(std::string_view name, FileId listed, Attributes wanted) override
    {
        {
            const std::lock_guard lock(m_log->mutex);
            m_log->reads.back().emplace_back(name);
            if (name == m_log->unreadable) {
                m_failed = true;
                return Outcome::Error;
            }
        }
        m_failed = false;
        return m_inner->openChild(name, listed, wanted);
    }
    void closeChild() noexcept override { m_inner->closeChild(); }
    Outcome next() override { return m_inner->next(); }
    void close() noexcept override { m_inner->close(); }
    const DirectoryEntry& entry() const override { return m_inner->entry(); }
    std::error_code error() const override
    {
        return m_failed ? std::error_code(EACCES, std::generic_category()) : m_inner->error();
    }

private:
    std::unique_ptr<DirectoryEnumeration> m_inner;
    std::shared_ptr<OpenLog> m_log;
    bool m_failed = false;
};

class DirectoryTreeTest : public ::testing::Test {
protected:
    DirectoryTreeTest()
    {
        for (const char* dir : {"b", "A/a1", "A/a2/deep", "_c/x"})
            m_fixture.dir(dir);
        m_fixture.file("file.pas");
    }

    ~DirectoryTreeTest() override
    {
        // A reading thread the test gave up on finishes.
        m_log->setGate(true);
    }

    // A tree on the fixture whose reads go through the log.
    std::unique_ptr<DirectoryTree> makeTree(PathRules rules = zorvane::platform::kPosixPathRules)
    {
        const std::shared_ptr<OpenLog> log = m_log;
        auto tree =
            std::make_unique<DirectoryTree>(rules, [log] { return std::make_unique<WatchingEnumeration>(log); });
        tree->setRoot(m_fixture.root());
        return tree;
    }

    // The entry at `relative` ("" for the root), each step of it shown.
    static Node* entry(const DirectoryTree& tree, std::string_view relative)
    {
        Node* node = tree.root();
        while (node && !relative.empty()) {
            const std::size_t slash = relative.find('/');
            const std::string_view name = relative.substr(0, slash);
            Node* found = nullptr;
            for (int i = 0; i < node->childCount() && !found; ++i) {
                if (node->child(i)->name() == name)
                    found = node->child(i);
            }
            node = found;
            relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        }
        return node;
    }

    // The rows, as paths relative to the fixture ("." for its root).
    std::vector<std::string> rows(const DirectoryTree& tree) const
    {
        std::vector<std::string> shown;
        for (const Node* node : tree.rows()) {
            const std::string path = tree.pathOf(node);
            shown.push_back(path == m_fixture.root() ? "." : path.substr(m_fixture.root().size() + 1));
        }
        return shown;
    }

    static std::vector<std::string> childNames(const Node* node)
    {
        std::vector<std::string> names;
        for (int i = 0; i < node->childCount(); ++i)
            names.push_back(node->child(i)->name());
        return names;
    }

    TestTree m_fixture;
    std::shared_ptr<OpenLog> m_log = std::make_shared<OpenLog>();
};

using Reads = std::vector<std::vector<std::string>>;

TEST_F(DirectoryTreeTest, ReadsEachDirectoryOnceFromTheRootByItsListedNames)
{
    const auto tree = makeTree();
    EXPECT_EQ(rows(*tree), std::vector<std::string>{"."});
    EXPECT_TRUE(tree->root()->isExpandable());
    EXPECT_TRUE(m_log->taken().empty());

    for (int round = 0; round < 3; ++round) {
        tree->expand(tree->root());
        tree->collapse(tree->root());
    }
    tree->expand(tree->root());
    tree->read(tree->root());
    tree->expand(entry(*tree, "A"));
    tree->collapse(entry(*tree, "A"));
    tree->expand(entry(*tree, "A"));
    tree->expand(entry(*tree, "A/a2"));
    tree->rebuildRows();
    EXPECT_EQ(rows(*tree), (std::vector<std::string>{".", "_c", "A", "A/a1", "A/a2", "A/a2/deep", "b"}));
    EXPECT_EQ(m_log->taken(), (Reads{{"<root>"}, {"<root>", "A"}, {"<root>", "A", "a2"}}));

    // Expanding what was read opens nothing and leaves what was not read
    // collapsed.
    tree->collapse(tree->root());
    tree->collapse(entry(*tree, "A/a2"));
    const std::vector<const Node*> opened = tree->expandRead(tree->root());
    EXPECT_EQ(opened, (std::vector<const Node*>{tree->root(), entry(*tree, "A/a2")}));
    tree->rebuildRows();
    EXPECT_EQ(rows(*tree), (std::vector<std::string>{".", "_c", "A", "A/a1", "A/a2", "A/a2/deep", "b"}));
    EXPECT_FALSE(entry(*tree, "_c")->isRead());
    EXPECT_EQ(m_log->taken().size(), 3U);
}

// The entries' serials key the window's text of each entry: one number per
// entry, from 0 again for each drive.
TEST_F(DirectoryTreeTest, NumbersEveryEntryOnceAndAgainFromZeroForEachDrive)
{
    const auto tree = makeTree();
    tree->expand(tree->root());
    tree->expand(entry(*tree, "A"));
    tree->expandRead(tree->root());
    tree->rebuildRows();
    ASSERT_EQ(tree->nodeCount(), 6U);
    std::set<std::size_t> serials;
    for (const Node* node : tree->rows())
        serials.insert(node->serial());
    EXPECT_EQ(serials, (std::set<std::size_t>{0, 1, 2, 3, 4, 5}));

    tree->setRoot(m_fixture.path("A"));
    EXPECT_EQ(tree->nodeCount(), 1U);
    EXPECT_EQ(tree->root()->serial(), 0U);
    EXPECT_EQ(rows(*tree), std::vector<std::string>{"A"});
    EXPECT_EQ(tree->rowOf(tree->root()), 0);
    tree->expand(tree->root());
    EXPECT_EQ(childNames(tree->root()), (std::vector<std::string>{"a1", "a2"}));
}

// Sorted by the bytes of the names with ASCII letters lower-cased, the names
// themselves deciding between names that differ in case only.
TEST_F(DirectoryTreeTest, OrdersSubDirectoriesByLowerCasedBytes)
{
    const std::vector<std::string> expected{"10", "9", "A", "a", "B", "b", "Zeta", "\xc3\xa9t\xc3\xa9"};
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        m_fixture.dir("sorted/" + *it);
    const auto tree = makeTree();
    tree->setRoot(m_fixture.path("sorted"));
    tree->expand(tree->root());

    EXPECT_EQ(childNames(tree->root()), expected);
    for (int i = 0; i < tree->root()->childCount(); ++i) {
        const Node* child = tree->root()->child(i);
        EXPECT_EQ(child->indexInParent(), i);
        EXPECT_EQ(child->level(), 1);
        EXPECT_EQ(child->parent(), tree->root());
        EXPECT_EQ(child->isLastChild(), i + 1 == tree->root()->childCount());
    }
    tree->rebuildRows();
    EXPECT_EQ(tree->rowOf(tree->root()->child(3)), 4);
    EXPECT_EQ(tree->nodeAt(4), tree->root()->child(3));
    EXPECT_EQ(tree->nodeAt(-1), nullptr);
    EXPECT_EQ(tree->nodeAt(tree->rowCount()), nullptr);
}

// Where names ignore case the tree shows and compares them lower-cased, but
// reads and enters each directory by the bytes its parent listed.
TEST_F(DirectoryTreeTest, FoldsNamesWhereTheyIgnoreCaseButReadsThemAsListed)
{
    m_fixture.dir("Docs/Sub/Inner");
    struct Case {
        const char* name;
        PathRules rules;
        std::string folded;
    };
    const Case cases[] = {
        {"case kept", zorvane::platform::kPosixPathRules, "Docs/Sub\xc3\x84Z"},
        // ASCII letters only without the system's letter table.
        {"case ignored", PathRules{'/', true}, "docs/sub\xc3\x84z"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto tree = makeTree(test.rules);
        EXPECT_EQ(tree->fold("Docs/Sub\xc3\x84Z"), test.folded);
        tree->expand(tree->root());
        tree->expand(entry(*tree, "Docs"));
        tree->expand(entry(*tree, "Docs/Sub"));
        const Node* inner = entry(*tree, "Docs/Sub/Inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(tree->pathOf(inner), m_fixture.path("Docs/Sub/Inner"));
        const auto way = tree->wayTo(inner);
        ASSERT_EQ(way.size(), 3U);
        EXPECT_EQ(way[0].name, "Docs");
        EXPECT_EQ(way[2].name, "Inner");
        EXPECT_NE(way[2].id, 0U);
    }
}

TEST(DirectoryTree, KnowsTheRootPathsOfEachSystem)
{
    struct Case {
        const char* root;
        bool posix;
        bool windows;
    };
    const Case cases[] = {
        {"/", true, false},     {"/media/usb", true, false}, {"relative", false, false}, {"", false, false},
        {"c:\\", false, true},  {"Z:\\", false, true},       {"c:", false, false},       {"c:/", false, false},
        {"1:\\", false, false}, {"cd:\\", false, false},     {"c:\\work", false, false},
    };
    const DirectoryTree posix(zorvane::platform::kPosixPathRules);
    const DirectoryTree windows(zorvane::platform::kWindowsPathRules);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.root);
        EXPECT_EQ(posix.isDriveRoot(test.root), test.posix);
        EXPECT_EQ(windows.isDriveRoot(test.root), test.windows);
    }
    EXPECT_FALSE(posix.isDriveRoot(std::string("/a\0b", 4)));
}

// A directory that cannot be read, or is gone, is read as having no
// entries: it is not read again, and shows as a leaf.
TEST_F(DirectoryTreeTest, ADirectoryThatCannotBeReadOrIsGoneHasNoEntries)
{
    const auto tree = makeTree();
    tree->expand(tree->root());
    m_log->unreadable = "A";
    ASSERT_EQ(::rmdir(m_fixture.path("b").c_str()), 0);
    for (const char* gone : {"A", "b"}) {
        SCOPED_TRACE(gone);
        Node* node = entry(*tree, gone);
        tree->expand(node);
        EXPECT_TRUE(node->isRead());
        EXPECT_TRUE(node->isExpanded());
        EXPECT_FALSE(node->hasChildren());
        EXPECT_FALSE(node->isExpandable());
    }
    m_log->unreadable.clear();
    tree->expand(entry(*tree, "A"));
    EXPECT_FALSE(entry(*tree, "A")->hasChildren());
    EXPECT_EQ(m_log->taken().size(), 3U);

    // The drive's root itself gone.
    tree->setRoot(m_fixture.path("_c/x"));
    ASSERT_EQ(::rmdir(m_fixture.path("_c/x").c_str()), 0);
    tree->expand(tree->root());
    EXPECT_TRUE(tree->root()->isRead());
    EXPECT_FALSE(tree->root()->isExpandable());
}

// A directory on the way that has become a link since it was listed (to a
// directory outside the tree with names like those listed, or to the very
// directory that was listed, moved away) is not followed: what is below it
// reads as empty. What was read before stays.
TEST_F(DirectoryTreeTest, ADirectoryThatBecameALinkIsNotFollowed)
{
    TestTree outside;
    for (const char* dir : {"A/a1/only-outside", "A/a2/deep/only-outside"})
        outside.dir(dir);
    for (const std::string& target : {outside.path("A"), m_fixture.path("moved")}) {
        SCOPED_TRACE(target);
        const auto tree = makeTree();
        tree->expand(tree->root());
        tree->expand(entry(*tree, "A"));
        ASSERT_EQ(::rename(m_fixture.path("A").c_str(), m_fixture.path("moved").c_str()), 0);
        m_fixture.symlink("A", target);

        for (const char* below : {"A/a1", "A/a2"}) {
            Node* node = entry(*tree, below);
            tree->expand(node);
            EXPECT_TRUE(node->isRead());
            EXPECT_FALSE(node->hasChildren()) << below;
        }
        EXPECT_EQ(childNames(entry(*tree, "A")), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(tree->pathOf(entry(*tree, "A/a2")), m_fixture.path("A/a2"));

        ASSERT_EQ(::unlink(m_fixture.path("A").c_str()), 0);
        ASSERT_EQ(::rename(m_fixture.path("moved").c_str(), m_fixture.path("A").c_str()), 0);
    }
}

// A drive that does not answer in time leaves the entry unread and
// collapsed, to be read when it is expanded again.
TEST_F(DirectoryTreeTest, ADriveThatDoesNotAnswerLeavesTheEntryUnread)
{
    const auto tree = makeTree();
    m_log->setGate(false);
    try {
        tree->expand(tree->root());
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.errorCode(), zorvane::platform::notReadyErrorCode());
    }
    EXPECT_FALSE(tree->root()->isRead());
    EXPECT_FALSE(tree->root()->isExpanded());
    EXPECT_TRUE(tree->root()->isExpandable());

    m_log->setGate(true);
    tree->expand(tree->root());
    EXPECT_EQ(childNames(tree->root()), (std::vector<std::string>{"_c", "A", "b"}));
}

}  // namespace
