// SPDX-License-Identifier: GPL-3.0-or-later
// The portable fixture tree on Windows: relative paths with '/' become
// backslash paths in a fresh folder of the temporary directory.
#include "support/test_tree.h"
#include "support/win32_test_tree.h"

#include <algorithm>
#include <stdexcept>

namespace zorvane::testing {

void removeTree(const std::string& path)
{
    removeWin32Tree(path);
}

// Mixed case on purpose: the window lowers the whole path, this part too.
TestTree::TestTree() : m_root(newTemporaryFolder("Zorvane-Test-")) {}

TestTree::~TestTree()
{
    removeTree(m_root);
}

std::string TestTree::path(std::string_view relative) const
{
    std::string full = m_root + "\\" + std::string(relative);
    std::replace(full.begin() + static_cast<std::ptrdiff_t>(m_root.size()), full.end(), '/', '\\');
    return full;
}

void TestTree::makeParents(std::string_view relative) const
{
    createFolders(path(relative), m_root.size() + 1);
}

void TestTree::file(std::string_view relative, std::string_view contents) const
{
    makeParents(relative);
    createFile(path(relative), contents);
}

void TestTree::dir(std::string_view relative) const
{
    makeParents(std::string(relative) + "/");
}

void TestTree::symlink(std::string_view, std::string_view) const
{
    throw std::logic_error("TestTree::symlink is POSIX only");
}

void TestTree::fifo(std::string_view) const
{
    throw std::logic_error("TestTree::fifo is POSIX only");
}

void TestTree::deepChain(std::string_view relative, int depth, std::string_view name, int fileEvery) const
{
    // Literal paths: the chain may be longer than MAX_PATH.
    std::string level = literalPath(path(relative));
    createFolders(level + "\\", literalPath(m_root).size() + 1);
    for (int step = 1; step <= depth; ++step) {
        level += "\\" + std::string(name);
        createFolders(level + "\\", level.size());
        if (fileEvery > 0 && step % fileEvery == 0)
            createFile(level + "\\" + std::to_string(step) + ".pas", {});
    }
}

}  // namespace zorvane::testing
