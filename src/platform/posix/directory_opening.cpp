// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/directory_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace zorvane::platform {

namespace {

// The directories on the way to a long path's last part only need to be
// passed through, as the system's own path look-up passes them: no read
// permission is asked for where the system can open without it.
#if defined(O_PATH)
constexpr int kPassThroughFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kPassThroughFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kPassThroughFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The most the system takes as one path, its terminating NUL included.
#ifdef PATH_MAX
constexpr std::size_t kPathMax = PATH_MAX;
#else
constexpr std::size_t kPathMax = 4096;
#endif

std::error_code systemError(int code)
{
    return {code, std::generic_category()};
}

// Whether `name` in `parentFd` is, by a look-up made now, the directory
// `opened`.
bool nameLeadsTo(int parentFd, const char* name, const Identity& opened)
{
    struct stat status {};
    return ::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)
           && Identity{status.st_dev, status.st_ino} == opened;
}

}  // namespace

void FileDescriptor::reset(int fd) noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

std::optional<Identity> identityOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

FileDescriptor openDirectoryPath(std::string_view path, int flags)
{
    flags |= O_DIRECTORY;
    // A NUL would end the path early and name another directory.
    if (path.find('\0') != std::string_view::npos) {
        errno = EINVAL;
        return {};
    }
    std::string part(path);
    FileDescriptor whole(::open(part.c_str(), flags));
    if (whole.valid() || errno != ENAMETOOLONG)
        return whole;

    // Too long for one call: the longest leading part that ends before a
    // separator and fits is opened, and the rest from there, until what is
    // left fits. A single name too long for the system stays ENAMETOOLONG.
    FileDescriptor at;
    std::size_t begin = 0;
    for (;;) {
        const std::string_view rest = path.substr(begin);
        const int from = at.valid() ? at.get() : AT_FDCWD;
        if (rest.size() < kPathMax) {
            part.assign(rest.empty() ? std::string_view(".") : rest);
            return FileDescriptor(::openat(from, part.c_str(), flags));
        }
        const std::size_t cut = rest.rfind('/', kPathMax - 1);
        if (cut == std::string_view::npos) {
            errno = ENAMETOOLONG;
            return {};
        }
        part.assign(rest.substr(0, cut == 0 ? 1 : cut));  // "/" when the path starts at the root
        FileDescriptor next(::openat(from, part.c_str(), kPassThroughFlags));
        if (!next.valid())
            return next;
        at = std::move(next);
        begin += cut + 1;
        // Further separators would make the rest an absolute path.
        while (begin < path.size() && path[begin] == '/')
            ++begin;
    }
}

std::error_code openListedDirectory(int parentFd, const char* name, FileId listed, int flags, OpenedDirectory& opened)
{
    FileDescriptor fd(::openat(parentFd, name, flags | O_DIRECTORY | O_NOFOLLOW));
    if (!fd.valid())
        return errno == ELOOP || errno == ENOTDIR ? changedDuringWalk() : systemError(errno);
    const auto identity = identityOf(fd.get());
    if (!identity)
        return systemError(errno);
    // The listed number agrees in the common case, and then no second
    // look-up is made.
    if (listed != 0 && identity->inode != listed && !nameLeadsTo(parentFd, name, *identity))
        return changedDuringWalk();
    opened.fd = std::move(fd);
    opened.identity = *identity;
    return {};
}

}  // namespace zorvane::platform
