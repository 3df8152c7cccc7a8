// SPDX-License-Identifier: GPL-3.0-or-later
// Directory enumeration on POSIX. The start directory is opened by its path;
// every directory below it with openat() relative to its parent's
// descriptor, O_NOFOLLOW and O_DIRECTORY, so neither a link nor a path
// length limit is ever in the way, and it must be the directory that the
// listing named (see openListedDirectory). The names of a listing come from a
// DirectoryReader (getdents64 on Linux, readdir elsewhere: the one part that
// differs); the Windows attribute bits come from what the entry says:
// a name starting with "." is hidden, system and volume-label bits are never
// set, and the type comes from d_type (a stat only when it is unknown or the
// entry is a link, which is classified by its target).
#include "platform/directory_enumeration.h"
#include "platform/posix/directory_opening.h"
#include "platform/posix/directory_reader.h"
#include "platform/process_limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

std::error_code systemError(int code)
{
    return {code, std::generic_category()};
}

bool isOutOfDescriptors(std::error_code error)
{
    return error == std::errc::too_many_files_open || error == std::errc::too_many_files_open_in_system;
}

// The open levels an enumeration never gives up below: the start's and the
// current one's.
constexpr std::size_t kLeastKept = 2;

// No more than the walk's share of the descriptors still free, so that the
// program around the walk (the window's display connection, fonts, the
// output) keeps what it needs; never fewer than the two the walk cannot do
// without: past those, it gives up kept descriptors when it runs short.
std::size_t boundedByLimit(std::size_t wanted)
{
    return std::max(std::min(wanted, walkDescriptorBudget()), kLeastKept);
}

// A listed directory handed over to other threads: its descriptor, only
// ever used read-only (openat), which the kernel allows from several threads
// at once, and the identity it was opened as.
class PosixHeldDirectory final : public HeldDirectory {
public:
    PosixHeldDirectory(FileDescriptor fd, Identity identity) : m_fd(std::move(fd)), m_identity(identity) {}
    int fd() const { return m_fd.get(); }
    const Identity& identity() const { return m_identity; }

private:
    const FileDescriptor m_fd;
    const Identity m_identity;
};

// The one name of an entry of a directory: "..", a path or a NUL would lead
// somewhere else.
bool isEntryName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".."
           && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

class PosixDirectoryEnumeration final : public DirectoryEnumeration {
public:
    explicit PosixDirectoryEnumeration(std::size_t keptDirectories) : m_wantedKept(keptDirectories) {}

    Outcome open(std::string_view directory, Attributes wanted) override
    {
        close();
        // "" is no path: the system would refuse it too, but not every
        // system with ENOENT.
        if (directory.empty())
            return fail(systemError(ENOENT));
        FileDescriptor fd = openDirectoryPath(directory, kDirectoryFlags);
        if (!fd.valid())
            return fail(systemError(errno));
        const auto identity = identityOf(fd.get());
        if (!identity)
            return fail(systemError(errno));
        m_levels.push_back(Level{std::move(fd), *identity, 0, 0});
        m_openCount = 1;
        return startListing(wanted);
    }

    Outcome openChild(std::string_view name, FileId listed, Attributes wanted) override
    {
        stopListing();
        if (m_levels.empty())
            return fail(systemError(EBADF));
        if (!isEntryName(name))
            return fail(systemError(EINVAL));
        const std::size_t parent = m_levels.size() - 1;
        const std::error_code unreachable = reopen(parent);
        dropWayUp();  // it leads up from a level that is no longer on the walk's path
        if (unreachable)
            return fail(unreachable);

        m_name.assign(name);
        OpenedDirectory opened;
        if (const std::error_code error = openListedBelow(parent, listed, opened))
            return fail(error);

        m_levels.push_back(Level{std::move(opened.fd), opened.identity, m_names.size(), name.size()});
        m_names.append(name);
        ++m_openCount;
        keepWithinBound();
        const Outcome first = startListing(wanted);
        if (first == Outcome::Error) {
            // Unreadable from its first entry on: the walk stays on the
            // parent, as for one that cannot be opened.
            m_names.resize(m_levels.back().nameOffset);
            m_levels.pop_back();
            --m_openCount;
        }
        return first;
    }

    void closeChild() noexcept override
    {
        stopListing();
        if (m_levels.size() < 2)
            return;
        dropWayUp();
        Level& child = m_levels.back();
        // The parent's descriptor was given up while the walk was deeper:
        // the child's is kept as the way back up, through "..", should the
        // walk need the parent again.
        if (!m_levels[m_levels.size() - 2].fd.valid() && child.fd.valid()) {
            m_wayUp = std::move(child.fd);
            m_wayUpLevel = m_levels.size() - 1;
        } else if (child.fd.valid()) {
            --m_openCount;
        }
        m_names.resize(child.nameOffset);
        m_levels.pop_back();
    }

    Outcome next() override
    {
        ListedEntry listed;
        while (m_listing) {
            switch (m_reader.next(listed)) {
            case DirectoryReader::Read::Entry:
                if (const std::optional<Outcome> outcome = accept(listed))
                    return *outcome;
                break;
            case DirectoryReader::Read::End:
                stopListing();
                return Outcome::End;
            case DirectoryReader::Read::Error:
                stopListing();
                return fail(systemError(m_reader.error()));
            }
        }
        return Outcome::End;
    }

    void close() noexcept override
    {
        stopListing();
        m_wayUp.reset();
        m_levels.clear();
        m_names.clear();
        m_openCount = 0;
        m_evictFrom = 1;
    }

    const DirectoryEntry& entry() const override { return m_entry; }
    std::error_code error() const override { return m_error; }

    std::unique_ptr<DirectoryEnumeration> newSibling(std::size_t keptDirectories) const override
    {
        return std::make_unique<PosixDirectoryEnumeration>(keptDirectories);
    }

    std::unique_ptr<HeldDirectory> holdCurrent() override
    {
        std::unique_ptr<HeldDirectory> held;
        if (m_levels.size() == 1 && m_levels[0].fd.valid())
            held = std::make_unique<PosixHeldDirectory>(std::move(m_levels[0].fd), m_levels[0].identity);
        close();
        return held;
    }

    Outcome openBelow(const HeldDirectory& parent, std::string_view name, FileId listed, Attributes wanted) override
    {
        close();
        const auto* held = dynamic_cast<const PosixHeldDirectory*>(&parent);
        if (held == nullptr)
            return fail(systemError(EBADF));
        if (!isEntryName(name))
            return fail(systemError(EINVAL));
        m_name.assign(name);
        OpenedDirectory opened;
        if (const std::error_code error =
                openListedDirectory(held->fd(), m_name.c_str(), listed, kDirectoryFlags, opened))
            return fail(error);
        m_levels.push_back(Level{std::move(opened.fd), opened.identity, 0, 0});
        m_openCount = 1;
        return startListing(wanted);
    }

private:
    // One directory on the way from the start to the current level. Its
    // descriptor may have been given up; its identity and name (in m_names)
    // are kept to reach it again.
    struct Level {
        FileDescriptor fd;
        Identity identity;
        std::size_t nameOffset;
        std::size_t nameLength;
    };

    Outcome fail(std::error_code error)
    {
        m_error = error;
        return Outcome::Error;
    }

    Outcome startListing(Attributes wanted)
    {
        m_wanted = wanted;
        // A reader that needs a descriptor of its own (readdir) may find the
        // process out of them: the ones kept for the way back up go first.
        const int fd = m_levels.back().fd.get();
        bool started = m_reader.start(fd);
        if (!started && (m_reader.error() == EMFILE || m_reader.error() == ENFILE) && releaseKept(m_levels.size() - 1))
            started = m_reader.start(fd);
        if (!started)
            return fail(systemError(m_reader.error()));
        m_listing = true;
        return next();
    }

    void stopListing() noexcept
    {
        if (m_listing)
            m_reader.stop();
        m_listing = false;
    }

    // Opens m_name below level `parent` (whose descriptor is open), as the
    // listing named it. When the process is out of descriptors, the ones
    // kept for the way back up are given up and the open is tried once more.
    std::error_code openListedBelow(std::size_t parent, FileId listed, OpenedDirectory& opened)
    {
        std::error_code error =
            openListedDirectory(m_levels[parent].fd.get(), m_name.c_str(), listed, kDirectoryFlags, opened);
        if (isOutOfDescriptors(error) && releaseKept(parent))
            error = openListedDirectory(m_levels[parent].fd.get(), m_name.c_str(), listed, kDirectoryFlags, opened);
        return error;
    }

    // Closes the descriptors of every level but the start, the current one
    // and `inUse`; true when there was one to close.
    bool releaseKept(std::size_t inUse)
    {
        const int saved = errno;
        bool released = m_wayUp.valid();
        dropWayUp();
        for (std::size_t i = 1; i + 1 < m_levels.size(); ++i) {
            if (i != inUse && m_levels[i].fd.valid()) {
                m_levels[i].fd.reset();
                --m_openCount;
                released = true;
            }
        }
        m_evictFrom = 1;
        errno = saved;
        return released;
    }

    // Reaches level `index` again from the way up kept by closeChild(),
    // through "..", one level at a time, each the directory it was. False
    // when there is no such way, or a directory on it has been moved.
    bool climbTo(std::size_t index)
    {
        if (!m_wayUp.valid() || m_wayUpLevel <= index)
            return false;
        while (m_wayUpLevel > index) {
            FileDescriptor up(::openat(m_wayUp.get(), "..", kDirectoryFlags | O_NOFOLLOW));
            if (!up.valid() || identityOf(up.get()) != m_levels[m_wayUpLevel - 1].identity) {
                dropWayUp();
                return false;
            }
            m_wayUp = std::move(up);
            --m_wayUpLevel;
        }
        m_levels[index].fd = std::move(m_wayUp);
        m_evictFrom = std::min(m_evictFrom, index);
        keepWithinBound(index);
        return true;
    }

    void dropWayUp() noexcept
    {
        if (m_wayUp.valid()) {
            m_wayUp.reset();
            --m_openCount;
        }
    }

    // Makes sure level `index` has its descriptor: if it was given up, it is
    // reached again through the way up, or else opened again from its
    // nearest open ancestor, one name at a time; either way each directory
    // must be the one the walk came down through.
    std::error_code reopen(std::size_t index)
    {
        if (m_levels[index].fd.valid() || climbTo(index))
            return {};
        std::size_t from = index;
        while (!m_levels[from].fd.valid())
            --from;  // the start directory's descriptor is never given up
        for (std::size_t level = from + 1; level <= index; ++level) {
            Level& current = m_levels[level];
            m_name.assign(m_names, current.nameOffset, current.nameLength);
            // The identity it had when the walk came down through it, which
            // an fstat gives again whatever the listing said.
            OpenedDirectory opened;
            if (const std::error_code error = openListedBelow(level - 1, current.identity.inode, opened))
                return error;
            if (opened.identity != current.identity)
                return changedDuringWalk();
            current.fd = std::move(opened.fd);
            ++m_openCount;
            m_evictFrom = std::min(m_evictFrom, level);
            keepWithinBound(level);
        }
        return {};
    }

    // Gives up the descriptors nearest the start (never the start's own, the
    // current level's, nor that of level `inUse`, which the caller is about
    // to open from) until no more than the bound are open.
    void keepWithinBound(std::size_t inUse = 0) noexcept
    {
        const std::size_t top = m_levels.size() - 1;
        const std::size_t bound = m_openCount <= kLeastKept ? kLeastKept : kept();
        for (std::size_t level = m_evictFrom; m_openCount > bound; ++level) {
            while (level < top && (level == inUse || !m_levels[level].fd.valid()))
                ++level;
            if (level >= top)
                break;
            m_levels[level].fd.reset();
            --m_openCount;
        }
        while (m_evictFrom < top && !m_levels[m_evictFrom].fd.valid())
            ++m_evictFrom;
    }

    // Entry or EntryError for an entry to hand out; nothing for one that
    // does not pass, or is gone since the listing was read.
    std::optional<Outcome> accept(const ListedEntry& listed)
    {
        const std::string_view name(listed.name);
        Attributes attributes = name[0] == '.' ? attr::Hidden : 0;
        if (listed.type == ListedType::Directory) {
            attributes |= attr::Directory;
        } else if (listed.type == ListedType::Link || listed.type == ListedType::Unknown) {
            const TypeLookup type = typeAttributes(listed.name, listed.type == ListedType::Link);
            if (type.error == ENOENT || type.error == ENOTDIR)
                return std::nullopt;  // gone since the listing was read: nothing to report
            if (type.error != 0) {
                m_entry = DirectoryEntry{name, 0, listed.inode};
                m_error = systemError(type.error);
                return Outcome::EntryError;
            }
            attributes |= type.attributes;
        }
        if (!passesFilter(attributes, m_wanted))
            return std::nullopt;
        m_entry = DirectoryEntry{name, attributes, listed.inode};
        return Outcome::Entry;
    }

    // The type bits of an entry, or the errno of the look-up that failed.
    struct TypeLookup {
        Attributes attributes = 0;
        int error = 0;
    };

    // The type bits (Directory, ReparsePoint) of an entry that the listing
    // gives as a link or gives no type for, looked up with fstatat: a link is
    // a file or a directory by its target and carries the reparse bit either
    // way. A link whose target does not exist (or is a loop of links) is a
    // file; one whose target cannot be examined (no permission on the way,
    // an I/O error) is a failure like any other. ENOENT when the entry
    // itself no longer exists.
    TypeLookup typeAttributes(const char* name, bool knownLink) const
    {
        const int directory = m_levels.back().fd.get();
        struct stat status {};
        bool link = knownLink;
        if (!knownLink) {
            if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return {0, errno};
            if (S_ISDIR(status.st_mode))
                return {attr::Directory, 0};
            link = S_ISLNK(status.st_mode);
        }
        if (!link)
            return {0, 0};
        if (::fstatat(directory, name, &status, 0) == 0)
            return {S_ISDIR(status.st_mode) ? attr::Directory | attr::ReparsePoint : attr::ReparsePoint, 0};
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return {attr::ReparsePoint, 0};
        return {0, errno};
    }

    DirectoryReader m_reader;
    bool m_listing = false;

    std::vector<Level> m_levels;
    std::string m_names;
    std::string m_name;  // the name being opened, NUL-terminated
    // The bound on open levels: at most m_wantedKept, and within the walk's
    // share of the free descriptors, counted the first time the walk goes
    // deeper than kLeastKept (an enumeration that never does, as a reader's
    // or the tree's, never counts them).
    std::size_t kept() noexcept
    {
        if (m_kept == 0)
            m_kept = boundedByLimit(m_wantedKept);
        return m_kept;
    }
    const std::size_t m_wantedKept;
    std::size_t m_kept = 0;
    std::size_t m_openCount = 0;
    std::size_t m_evictFrom = 1;  // no level above this one has a descriptor to give up
    // The descriptor of a level the walk has left, below one whose own was
    // given up: the way back up to it (see closeChild).
    FileDescriptor m_wayUp;
    std::size_t m_wayUpLevel = 0;

    Attributes m_wanted = 0;
    DirectoryEntry m_entry;
    std::error_code m_error;
};

}  // namespace

std::unique_ptr<DirectoryEnumeration> newNativeEnumerationKeeping(std::size_t keptDirectories)
{
    return std::make_unique<PosixDirectoryEnumeration>(keptDirectories);
}

}  // namespace zorvane::platform
