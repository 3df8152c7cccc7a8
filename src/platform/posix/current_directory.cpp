// SPDX-License-Identifier: GPL-3.0-or-later
// The current directory on POSIX: chdir, getcwd and fchdir.
// A directory below a root is entered the way the walk reaches it: the root
// opened by its path, each name opened relative to the directory before it
// with O_NOFOLLOW and checked as the walk checks it, and fchdir to the last
// descriptor.
#include "platform/current_directory.h"
#include "platform/in_out_error.h"
#include "platform/posix/directory_opening.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

namespace {

// A descriptor that only names a directory: opening it needs no read
// permission, only the search permission on the way that chdir needs too,
// and fchdir checks the directory's own search permission as chdir does.
#ifdef O_PATH
constexpr int kDirectoryFlags = O_PATH | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_CLOEXEC;
#endif

bool isSingleName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

// The directory `path` names, of any length; throws InOutError when it
// cannot be opened.
FileDescriptor openNamedDirectory(const std::string& path)
{
    // An empty path or one with a NUL byte names nothing the system could take.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw InOutError(path.empty() ? ENOENT : EINVAL);
    FileDescriptor fd = openDirectoryPath(path, kDirectoryFlags);
    if (!fd.valid())
        throw InOutError(errno);
    return fd;
}

}  // namespace

void setCurrentDirectory(const std::string& path)
{
    // An empty path or one with a NUL byte names nothing chdir could take.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw InOutError(path.empty() ? ENOENT : EINVAL);
    // chdir where the path fits, else the directory opened a part at a time.
    if (::chdir(path.c_str()) == 0)
        return;
    if (errno != ENAMETOOLONG)
        throw InOutError(errno);
    if (::fchdir(openNamedDirectory(path).get()) != 0)
        throw InOutError(errno);
}

void enterDirectoryBelow(const std::string& root, std::span<const ListedDirectory> way)
{
    FileDescriptor current = openNamedDirectory(root);
    std::string name;  // NUL-terminated copy of the name being opened
    for (const ListedDirectory& step : way) {
        if (!isSingleName(step.name))
            throw InOutError(EINVAL);
        name.assign(step.name);
        OpenedDirectory below;
        // A link or a file where a directory was listed, or another
        // directory moved into its place: the directory is gone from there.
        if (const std::error_code error =
                openListedDirectory(current.get(), name.c_str(), step.id, kDirectoryFlags, below))
            throw InOutError(error == changedDuringWalk() ? ENOENT : error.value());
        current = std::move(below.fd);
    }
    if (::fchdir(current.get()) != 0)
        throw InOutError(errno);
}

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX + 1);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
        return {};
    return std::string(buffer.data());
}

std::string resolveDriveRelative(const std::string& path)
{
    return path;
}

}  // namespace zorvane::platform
