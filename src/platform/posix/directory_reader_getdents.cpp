// SPDX-License-Identifier: GPL-3.0-or-later
// Names read with getdents64 (Linux): a batch of entries per call, into a
// 64 KiB buffer, on the directory's own descriptor.
#include "platform/posix/directory_reader.h"

#include <dirent.h>

#include <cerrno>
#include <cstddef>

namespace zorvane::platform {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}  // namespace

// One batch of getdents64 records and how far it has been read: filled is the byte count the last
// call returned, position the offset of the next record; when position reaches filled, next() asks
// the kernel for another batch.
struct DirectoryReader::Listing {
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kBufferSize);
    int fd = -1;
    std::size_t filled = 0;
    std::size_t position = 0;
};

DirectoryReader::DirectoryReader() : m_listing(std::make_unique<Listing>()) {}
DirectoryReader::~DirectoryReader() = default;

bool DirectoryReader::start(int fd)
{
    // Nothing is opened or checked here, so start() always succeeds; zeroing filled and position
    // drops any batch left from an earlier directory, so the first next() reads anew.
    m_listing->fd = fd;
    m_listing->filled = m_listing->position = 0;
    return true;
}

DirectoryReader::Read DirectoryReader::next(ListedEntry& entry)
{
    Listing& listing = *m_listing;
    if (listing.position >= listing.filled) {
        ssize_t got;
        // A call cut short by a signal is retried; any other failure ends the listing with Error.
        do {
            got = ::getdents64(listing.fd, listing.buffer.get(), kBufferSize);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            m_error = errno;
            return Read::Error;
        }
        if (got == 0)
            return Read::End;
        listing.filled = static_cast<std::size_t>(got);
        listing.position = 0;
    }
    const auto* raw = reinterpret_cast<const dirent64*>(listing.buffer.get() + listing.position);
    // Records differ in size, so d_reclen is what reaches the next one; the name points into the
    // buffer and stays valid only until the next refill overwrites it.
    listing.position += raw->d_reclen;
    entry.name = raw->d_name;
    entry.inode = raw->d_ino;
    entry.type = raw->d_type == DT_DIR       ? ListedType::Directory
                 : raw->d_type == DT_LNK     ? ListedType::Link
                 : raw->d_type == DT_UNKNOWN ? ListedType::Unknown
                                             : ListedType::Other;
    return Read::Entry;
}

void DirectoryReader::stop() noexcept
{
    // The descriptor stays the caller's and is not closed; only the reader's hold on it is
    // dropped.
    m_listing->fd = -1;
    m_listing->filled = m_listing->position = 0;
}

}  // namespace zorvane::platform
