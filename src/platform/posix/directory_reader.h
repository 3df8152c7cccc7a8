// SPDX-License-Identifier: GPL-3.0-or-later
// The one part of the POSIX enumeration that differs between systems: how
// the names of a directory are read from its descriptor. Linux reads them
// with getdents64 into a large buffer; every other system (and Linux built
// with ZORVANE_POSIX_READDIR) with readdir on a second descriptor of the
// same directory. CMake chooses the file that defines the reader.
#pragma once

#include <sys/types.h>

#include <memory>

namespace zorvane::platform {

// What a listing says of an entry's type; Unknown where the file system
// does not say (the entry is then looked at with fstatat).
enum class ListedType { Unknown, Directory, Link, Other };

struct ListedEntry {
    const char* name = nullptr;  // NUL-terminated, valid until the next read
    ListedType type = ListedType::Unknown;
    ino_t inode = 0;
};

class DirectoryReader {
public:
    enum class Read { Entry, End, Error };

    DirectoryReader();
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Begins to read the directory open as `fd` from its first entry. The
    // descriptor stays the caller's and must stay open until stop(). False
    // when the listing cannot begin (why in error()).
    bool start(int fd);
    // The next entry of the listing, "." and ".." included: Entry (in
    // `entry`), End, or Error (why in error()). After End or Error the
    // listing is over.
    Read next(ListedEntry& entry);
    // Ends the listing and releases what it holds. Safe when none was begun.
    void stop() noexcept;
    // The errno of the last Error, or of a start() that failed.
    int error() const { return m_error; }

private:
    struct Listing;
    std::unique_ptr<Listing> m_listing;
    int m_error = 0;
};

}  // namespace zorvane::platform
