// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace zorvane::testing {

namespace {

// Throws with the current errno, so it has to be called straight after the failing call, before
// anything else can overwrite errno.
[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Directory steps are taken with chdir, relative to the current directory,
// so no path ever grows past PATH_MAX. Returns to where it started.
class WorkingDirectoryGuard {
public:
    // Holds a descriptor of the starting directory. If opening "." fails, m_fd is negative and the
    // destructor leaves the working directory where it is.
    WorkingDirectoryGuard() : m_fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~WorkingDirectoryGuard()
    {
        if (m_fd >= 0) {
            // A destructor cannot report the result, so it is dropped.
            [[maybe_unused]] const int ignored = ::fchdir(m_fd);
            ::close(m_fd);
        }
    }
    WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
    WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

private:
    int m_fd;
};

// Deletes everything below the working directory, depth first. The working directory is the same
// on return.
void removeEntriesOfCurrentDirectory()
{
    // Names are gathered first and removed afterwards, so the listing is not read while entries
    // are being deleted from it.
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(".")) {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(directory);
    }
    for (const auto& name : names) {
        struct stat status {};
        // lstat, not stat, so a symbolic link to a directory is unlinked as a link and its target
        // is never entered.
        if (::lstat(name.c_str(), &status) != 0)
            continue;
        // Directories are opened up to 0700 first, so one without read or search permission can
        // still be listed and entered.
        if (S_ISDIR(status.st_mode)) {
            ::chmod(name.c_str(), 0700);
            if (::chdir(name.c_str()) == 0) {
                removeEntriesOfCurrentDirectory();
                // Going back by ".." instead of through a full path keeps every path one component
                // long, however deep the tree.
                if (::chdir("..") != 0)
                    fail("chdir ..");
            }
            ::rmdir(name.c_str());
        } else {
            ::unlink(name.c_str());
        }
    }
}

}  // namespace

// After emptying the tree it moves to "/" before rmdir, so `path` is expected to be absolute. If
// `path` cannot be entered, nothing is removed.
void removeTree(const std::string& path)
{
    WorkingDirectoryGuard back;
    ::chmod(path.c_str(), 0700);
    if (::chdir(path.c_str()) != 0)
        return;
    removeEntriesOfCurrentDirectory();
    if (::chdir("/") != 0)
        return;
    ::rmdir(path.c_str());
}

TestTree::TestTree()
{
    const char* base = std::getenv("TMPDIR");
    // With TMPDIR unset or empty, /tmp is used. For example, TMPDIR=/var/t gives
    // "/var/t/zorvane-test-XXXXXX".
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorvane-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer itself, so afterwards `pattern` holds the created
    // directory's path.
    if (!::mkdtemp(pattern.data()))
        fail("mkdtemp");
    // Other users may need to walk it (tests that drop privileges).
    ::chmod(pattern.c_str(), 0755);
    m_root = pattern;
}

TestTree::~TestTree()
{
    removeTree(m_root);
}

std::string TestTree::path(std::string_view relative) const
{
    return m_root + "/" + std::string(relative);
}

void TestTree::makeParents(std::string_view relative) const
{
    // Creates every prefix that ends before a '/', so "a/b/c.txt" makes "a" and then "a/b". EEXIST
    // is accepted, so existing parents and repeated calls are fine. The last component is never
    // made here.
    for (auto slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1)) {
        const std::string parent = path(relative.substr(0, slash));
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            fail("mkdir " + parent);
    }
}

void TestTree::file(std::string_view relative, std::string_view contents) const
{
    makeParents(relative);
    const std::string full = path(relative);
    // O_TRUNC replaces the contents of a file that already exists.
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + full);
    // The data goes in one write call, and a short write counts as a failure.
    const bool written = ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    ::close(fd);
    if (!written)
        fail("write " + full);
}

void TestTree::dir(std::string_view relative) const
{
    // The trailing '/' makes makeParents create the last component as well.
    makeParents(std::string(relative) + "/");
}

void TestTree::symlink(std::string_view relative, std::string_view target) const
{
    makeParents(relative);
    const std::string full = path(relative);
    if (::symlink(std::string(target).c_str(), full.c_str()) != 0)
        fail("symlink " + full);
}

void TestTree::fifo(std::string_view relative) const
{
    makeParents(relative);
    const std::string full = path(relative);
    if (::mkfifo(full.c_str(), 0644) != 0)
        fail("mkfifo " + full);
}

void TestTree::deepChain(std::string_view relative, int depth, std::string_view name, int fileEvery) const
{
    dir(relative);
    WorkingDirectoryGuard back;
    // Each later step is relative to the current directory, which the guard restores when the
    // function returns or throws.
    if (::chdir(path(relative).c_str()) != 0)
        fail("chdir");
    const std::string step(name);
    for (int level = 1; level <= depth; ++level) {
        // mkdir fails if the level already exists, so a chain cannot be built twice in the same
        // place.
        if (::mkdir(step.c_str(), 0755) != 0 || ::chdir(step.c_str()) != 0)
            fail("deep mkdir");
        // With depth 10 and fileEvery 4, files "4.pas" and "8.pas" are made in levels 4 and 8. A
        // fileEvery of zero or less makes no files.
        if (fileEvery > 0 && level % fileEvery == 0) {
            const std::string fileName = std::to_string(level) + ".pas";
            const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                fail("deep file");
            ::close(fd);
        }
    }
}

}  // namespace zorvane::testing
