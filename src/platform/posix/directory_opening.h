// SPDX-License-Identifier: GPL-3.0-or-later
// How POSIX code opens directories, the same way for the search's walk (on
// one thread or several), the directory tree and the current directory:
// - a start directory by its path, of any length;
// - a directory that a listing named, relative to the directory that listed
//   it, never through a link, and only if it is still what was listed there.
#pragma once

#include "platform/directory_enumeration.h"

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace zorvane::platform {

// Owns one descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

// Which directory a descriptor is open on.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// The identity of what `fd` is open on; nothing when fstat fails (errno
// says why).
std::optional<Identity> identityOf(int fd);

// A directory opened, and what it is.
struct OpenedDirectory {
    FileDescriptor fd;
    Identity identity;
};

// Opens `path` as a directory with `flags` (O_DIRECTORY is added), following
// links on the way as the system does. A path longer than the system takes
// at once is opened a part at a time, each part from the directory the one
// before it reached, so that any directory the walk or the tree can reach
// can also be a start. Sets errno and gives an invalid descriptor on
// failure.
FileDescriptor openDirectoryPath(std::string_view path, int flags);

// Opens `name`, which the listing of `parent` (open as `parentFd`) named as
// a directory with the identity `listed` (0: none given), with `flags`
// (O_DIRECTORY and O_NOFOLLOW are added), and checks that it is still that
// directory. What a listing gives as an entry's number is a hint only: FUSE
// file systems give none that fstat agrees with, overlay file systems give
// the lower layer's for a merged folder, and at a mount point (a bind mount
// of the same file system too) it is the number of the directory mounted
// over. So the directory opened is taken when its number is the one listed
// or when a look-up of the name made now finds the very directory opened: a
// directory that has since been replaced by a link, a file or another
// directory at that name is not. Errors: the system's reason, or
// changedDuringWalk() for an entry that is no longer the directory listed
// (a link there is ELOOP under O_NOFOLLOW, a file ENOTDIR).
std::error_code openListedDirectory(int parentFd, const char* name, FileId listed, int flags, OpenedDirectory& opened);

}  // namespace zorvane::platform
