// SPDX-License-Identifier: GPL-3.0-or-later
// The current directory on POSIX: chdir, getcwd and fchdir.
// A directory below a root is entered the way the walk reaches it: the root
// opened by its path, each name opened relative to the directory before it
// with O_NOFOLLOW, and fchdir to the last descriptor.
#include "platform/current_directory.h"
#include "platform/in_out_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

void setCurrentDirectory(const std::string& path)
{
    // An empty path or one with a NUL byte names nothing chdir could take.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw InOutError(path.empty() ? ENOENT : EINVAL);
    if (::chdir(path.c_str()) != 0)
        throw InOutError(errno);
}

namespace {

// A descriptor that only names a directory: opening it needs no read
// permission, only the search permission on the way that chdir needs too,
// and fchdir checks the directory's own search permission as chdir does.
#ifdef O_PATH
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool isSingleName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

}  // namespace

void enterDirectoryBelow(const std::string& root, std::span<const ListedDirectory> way)
{
    if (root.empty() || root.find('\0') != std::string::npos)
        throw InOutError(root.empty() ? ENOENT : EINVAL);
    Descriptor current(::open(root.c_str(), kDirectoryFlags));
    if (!current.valid())
        throw InOutError(errno);
    struct stat status {};
    if (::fstat(current.get(), &status) != 0)
        throw InOutError(errno);

    std::string name;  // NUL-terminated copy of the name being opened
    for (const ListedDirectory& step : way) {
        if (!isSingleName(step.name))
            throw InOutError(EINVAL);
        name.assign(step.name);
        Descriptor below(::openat(current.get(), name.c_str(), kDirectoryFlags | O_NOFOLLOW));
        if (!below.valid()) {
            // A link (ELOOP, or ENOTDIR as O_DIRECTORY sees it) or a file
            // where a directory was listed: the directory is gone from its
            // place.
            const int code = errno == ELOOP || errno == ENOTDIR ? ENOENT : errno;
            throw InOutError(code);
        }
        const dev_t parentDevice = status.st_dev;
        if (::fstat(below.get(), &status) != 0)
            throw InOutError(errno);
        // Another directory moved into the listed one's place. At a mount
        // point the listing gives the number of the directory mounted over,
        // so a directory on another device is taken as it is.
        if (step.id != 0 && status.st_dev == parentDevice && status.st_ino != step.id)
            throw InOutError(ENOENT);
        current = std::move(below);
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
