// SPDX-License-Identifier: GPL-3.0-or-later
// Names read with readdir, on every POSIX system. The directory stream owns
// its descriptor and closes it with closedir(), while the enumeration keeps
// the directory's own to open subdirectories from after the listing: the
// stream gets a second descriptor of the same directory, opened as "."
// relative to the first.
#include "platform/posix/directory_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zorvane::platform {

struct DirectoryReader::Listing {
    DIR* stream = nullptr;
};

DirectoryReader::DirectoryReader() : m_listing(std::make_unique<Listing>()) {}

DirectoryReader::~DirectoryReader()
{
    stop();
}

bool DirectoryReader::start(int fd)
{
    stop();
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        m_error = errno;
        return false;
    }
    m_listing->stream = ::fdopendir(own);
    if (m_listing->stream == nullptr) {
        m_error = errno;
        ::close(own);
        return false;
    }
    return true;
}

DirectoryReader::Read DirectoryReader::next(ListedEntry& entry)
{
    Listing& listing = *m_listing;
    if (listing.stream == nullptr) {
        m_error = EBADF;
        return Read::Error;
    }
    errno = 0;
    const dirent* raw = ::readdir(listing.stream);
    if (raw == nullptr) {
        const int code = errno;
        stop();
        if (code == 0)
            return Read::End;
        m_error = code;
        return Read::Error;
    }
    entry.name = raw->d_name;
    entry.inode = raw->d_ino;
#ifdef DT_UNKNOWN
    entry.type = raw->d_type == DT_DIR       ? ListedType::Directory
                 : raw->d_type == DT_LNK     ? ListedType::Link
                 : raw->d_type == DT_UNKNOWN ? ListedType::Unknown
                                             : ListedType::Other;
#else
    entry.type = ListedType::Unknown;  // no d_type on this system
#endif
    return Read::Entry;
}

void DirectoryReader::stop() noexcept
{
    if (m_listing->stream != nullptr)
        ::closedir(m_listing->stream);
    m_listing->stream = nullptr;
}

}  // namespace zorvane::platform
