// SPDX-License-Identifier: GPL-3.0-or-later
// The walk's view of the file system: a start directory opened by its path,
// subdirectories opened relative to the directory that listed them, and the
// entries of the directory at hand, each read ending in an entry, the end of
// the directory, or an error with the system's reason (for the directory,
// or for one entry whose type could not be looked up).
#pragma once

#include "platform/attributes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

namespace zorvane::platform {

// The identity a listing gives an entry (the inode number on POSIX); 0 when
// the listing gives none.
using FileId = std::uint64_t;

struct DirectoryEntry {
    std::string_view name;  // valid until the next call on the enumeration
    Attributes attributes = 0;
    FileId id = 0;
};

// How a step through a directory ended.
enum class Outcome {
    Entry,  // entry() holds the next entry that passes the filter
    End,    // the directory has no more such entries
    Error,  // the directory cannot be read (any further); error() says why
    // entry().name names an entry whose type could not be looked up (its
    // attributes are unknown, so no filter was applied); error() says why.
    // The listing goes on with next().
    EntryError,
};

// Whether a listing goes on after `step`: it gave an entry, or an entry it
// could not examine.
inline bool listingGoesOn(Outcome step)
{
    return step == Outcome::Entry || step == Outcome::EntryError;
}

// Why a directory was not entered although it was listed: the entry at that
// name is no longer the directory that was listed (it was replaced, or
// became a link).
std::error_code changedDuringWalk();

// A directory that an enumeration has listed and handed over with
// holdCurrent(): kept open, and kept the directory it was, so that
// enumerations of the same kind, on any thread, can open its subdirectories
// from it with openBelow(). Destroying it releases it.
class HeldDirectory {
public:
    virtual ~HeldDirectory() = default;
};

// A stack of open directories, the deepest of them being listed. The
// search and the directory tree go down with openChild() and back up with
// closeChild(), so that every directory below the start is reached from its
// parent and never again by a path string that a link could redirect.
class DirectoryEnumeration {
public:
    virtual ~DirectoryEnumeration() = default;

    // Closes every open level, then opens `directory` by its path, following
    // a link there, as the only level, and reads its first entry that passes
    // the filter of `wanted`; the listing gives every entry of it, whatever
    // its name (matching names against a mask is the caller's). The path may
    // end in a separator or not, "dir/" being "dir"; a root keeps its own
    // ("/", "C:\"). An empty path names no directory. Entry or End: the
    // directory is open as the current level. Error: it could not be opened
    // or read, and nothing is open.
    virtual Outcome open(std::string_view directory, Attributes wanted) = 0;

    // Opens `name`, which the current level's listing reported as a
    // directory with the identity `listed` (0: none given), relative to the
    // current level and never through a link, makes it the current level and
    // reads its first entry (every name, filtered by `wanted`). The listing
    // of the level it leaves ends. Error: the directory cannot be read, or is
    // no longer the one listed (error() is changedDuringWalk()); the current
    // level stays as it was.
    virtual Outcome openChild(std::string_view name, FileId listed, Attributes wanted) = 0;

    // Leaves the current level for its parent, after an openChild that gave
    // Entry or End. The parent's listing has ended; openChild may follow.
    virtual void closeChild() noexcept = 0;

    // The next entry of the current level that passes the filter.
    virtual Outcome next() = 0;

    // Releases every level. Safe on a closed or never opened enumeration.
    virtual void close() noexcept = 0;

    // The current entry; meaningful only after a step that gave Entry.
    virtual const DirectoryEntry& entry() const = 0;

    // Why the last step gave Error.
    virtual std::error_code error() const = 0;

    // The three below let several threads share one walk. A kind that gives
    // no sibling is walked on one thread only, and never sees the other two.

    // Another enumeration of the same file system, independent of this one,
    // keeping at most `keptDirectories` directories open.
    virtual std::unique_ptr<DirectoryEnumeration> newSibling(std::size_t /*keptDirectories*/) const { return nullptr; }

    // Hands over the only level (opened with open() or openBelow()), whose
    // listing has ended, and closes the enumeration.
    virtual std::unique_ptr<HeldDirectory> holdCurrent() { return nullptr; }

    // Closes every level, then opens `name` below `parent` as openChild()
    // would from the level that was handed over, as the only level. Several
    // enumerations may open below the same held directory at once.
    virtual Outcome openBelow(const HeldDirectory& /*parent*/, std::string_view /*name*/, FileId /*listed*/,
                              Attributes /*wanted*/)
    {
        close();
        return Outcome::Error;
    }
};

// How many directories of the walk's path a native enumeration keeps open at
// once (and at most the walk's share of the free descriptors, see
// walkDescriptorBudget).
// Deeper levels are reached again from below or from their nearest open
// ancestor when the walk comes back up to them.
inline constexpr std::size_t kKeptDirectories = 64;

// The enumeration of the file system the program runs on.
std::unique_ptr<DirectoryEnumeration> newNativeEnumeration();

// Gives a fresh enumeration at each call: what the window's search and tree
// read through, newNativeEnumeration unless tests give them another.
using EnumerationSource = std::function<std::unique_ptr<DirectoryEnumeration>()>;
// The same with another bound on its open directories (at least 2), for
// tests that reach the deep levels' way back up with small trees.
std::unique_ptr<DirectoryEnumeration> newNativeEnumerationKeeping(std::size_t keptDirectories);

// Closes an enumeration on every way out of a scope.
class EnumerationGuard {
public:
    explicit EnumerationGuard(DirectoryEnumeration& enumeration) : m_enumeration(enumeration) {}
    ~EnumerationGuard() { m_enumeration.close(); }
    EnumerationGuard(const EnumerationGuard&) = delete;
    EnumerationGuard& operator=(const EnumerationGuard&) = delete;

private:
    DirectoryEnumeration& m_enumeration;
};

}  // namespace zorvane::platform
