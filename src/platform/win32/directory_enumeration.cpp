// SPDX-License-Identifier: GPL-3.0-or-later
// Directory enumeration on Windows: FindFirstFileExW, FindNextFileW and
// FindClose, with the program's attribute filter applied here to the bits
// the system reports (FindFirstFileExW filters nothing by attribute) and
// junctions and directory symbolic links marked so that the search never
// enters them.
//
// The W functions, not the A ones: WIN32_FIND_DATAA holds a name of at most
// 259 bytes, and a name of 255 UTF-16 units (the most Windows allows) takes
// up to 765 bytes in UTF-8, so the A functions cut or leave out long names
// in the program's code page. Names and paths are converted at this
// boundary (platform/win32/wide_text.h); inside, the levels' paths are
// UTF-16, "\\?\" paths of any length where the system gives a final path.
//
// Windows has no openat(): a listing is always asked for by a path. What
// keeps that path pointing at the directories the walk came down through is
// a handle per level of the walk, opened without FILE_SHARE_DELETE:
//
// - The start directory is opened by its path, following links there, and
//   its levels' paths are built from the path the system gives for that
//   handle (GetFinalPathNameByHandleW): a "\\?\" path with every link and
//   drive substitution of the given path already resolved, taken literally
//   (a name ending in a dot or a space names that directory, not another).
// - Every directory below is opened by that path plus the names the walk
//   came down through, with FILE_FLAG_OPEN_REPARSE_POINT, so that a link
//   there is opened itself and not followed, and it must be a directory that
//   is not a link (checked on the handle), else the walk is told
//   changedDuringWalk().
// - While a handle without delete sharing is open, nobody can rename or
//   delete that directory, nor replace it with a junction (that takes a
//   rename or a delete first). The start and every level below it hold one,
//   so no component of a level's path from the start down can change while
//   the walk is below it. A directory that holds a level is not empty, and
//   only an empty directory can be turned into a junction in place.
//
// What stays possible:
// - The current level, while it is empty, can be turned into a junction in
//   place by someone with write access to it. It is checked again once its
//   listing has begun, which sees such a change unless it has been undone
//   again within that moment.
// - The directories above the start are not held. NTFS refuses to rename a
//   directory while something below it is open; file systems that allow it
//   (Wine's does) let a rename there, followed by a junction under the old
//   name, lead the walk's paths elsewhere.
// - Links that the file system itself hides: a network share whose server
//   follows its own symbolic links shows them as plain directories. Wine
//   lists a Unix symbolic link with the reparse bit (so the search does not
//   enter it), but opens it as its target even with
//   FILE_FLAG_OPEN_REPARSE_POINT, so there a directory swapped for one
//   after it was listed is not seen on the handle.
// - When the system gives no final path for the start (some network and
//   virtual file systems), the start's path is used as given.
// Holding the handles has a cost for others: while the walk is below a
// directory, renaming or deleting it fails ("in use").
//
// Several threads share a walk through held directories (holdCurrent,
// openBelow): a held directory keeps its handle and its path, and holds the
// directory above it for as long as it is held itself, up to the start, so
// that every directory on the path of any listing still to be read stays
// held, as on one thread.
#include "platform/directory_enumeration.h"
#include "platform/win32/find_data_attributes.h"
#include "platform/win32/no_medium_prompts.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

Attributes attributesFromFindData(unsigned long fileAttributes, unsigned long reparseTag)
{
    Attributes attributes =
        fileAttributes
        & (attr::ReadOnly | attr::Hidden | attr::System | attr::VolumeLabel | attr::Directory | attr::Archive);
    // dwReserved0 holds the reparse tag when the reparse bit is set. Only a
    // name surrogate (junction, symbolic link, mount point) leads elsewhere;
    // other tags (cloud-file placeholders, deduplicated files) mark entries
    // that are where they are. Wine 8 leaves the field unwritten, so the
    // enumeration clears it before each call, and a tag of 0 counts as a
    // link: the safe side.
    if ((fileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && (reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag)))
        attributes |= attr::ReparsePoint;
    return attributes;
}

namespace {

std::error_code systemError(DWORD code)
{
    return {static_cast<int>(code), std::system_category()};
}

// A directory that is not there is a path not found, whether it was the
// last component that was missing (CreateFileW says "file not found") or
// one before it.
std::error_code directoryOpenError(DWORD code)
{
    return systemError(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Owns one handle; `kClose` releases it on every way out.
template <BOOL(WINAPI* kClose)(HANDLE)> class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        reset(std::exchange(other.m_handle, INVALID_HANDLE_VALUE));
        return *this;
    }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            kClose(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

using FindHandle = OwnedHandle<::FindClose>;
using DirectoryHandle = OwnedHandle<::CloseHandle>;

// Opens the directory at `path` to hold it: listing and reading its
// attributes are allowed to others and to this handle, renaming and
// deleting to nobody while it is open. With `followLink` false a link at
// `path` is opened itself.
DirectoryHandle holdDirectory(const std::wstring& path, bool followLink)
{
    const NoMediumPrompts quiet;  // an empty drive fails, it does not ask
    return DirectoryHandle(::CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
}

// What the held entry is now, by the rule a listing applies to its entries
// (so that a cloud-file placeholder folder, a reparse point that leads
// nowhere else, is a directory here as it is in its parent's listing).
// FileAttributeTagInfo gives the reparse tag with the attributes.
std::error_code attributesOf(HANDLE handle, Attributes& attributes)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info))
        return systemError(::GetLastError());
    attributes = attributesFromFindData(info.FileAttributes, info.ReparseTag);
    return {};
}

// Why a held entry cannot be walked as the directory that was listed:
// changedDuringWalk() when it is not a directory or is a link.
std::error_code checkListedDirectory(HANDLE handle)
{
    Attributes attributes = 0;
    if (const std::error_code error = attributesOf(handle, attributes))
        return error;
    if ((attributes & attr::Directory) == 0 || (attributes & attr::ReparsePoint) != 0)
        return changedDuringWalk();
    return {};
}

// Holds the directory a listing named at `path`, opened as itself and never
// through a link, and checks that it still is a directory and not a link.
std::error_code holdListedDirectory(const std::wstring& path, DirectoryHandle& handle)
{
    handle = holdDirectory(path, false);
    if (!handle.valid())
        return directoryOpenError(::GetLastError());
    return checkListedDirectory(handle.get());
}

// The path the system gives for the held directory, every link resolved;
// empty when it gives none.
std::wstring finalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // too small: `length` counts the terminating zero
    }
    return {};
}

// A held directory: its handle and path, and the held directory above it
// (none for the start), which stays held while this one is.
struct HeldLevel {
    DirectoryHandle handle;
    std::wstring path;
    std::shared_ptr<const HeldLevel> above;
};

class Win32HeldDirectory final : public HeldDirectory {
public:
    explicit Win32HeldDirectory(std::shared_ptr<const HeldLevel> level) : m_level(std::move(level)) {}
    const std::shared_ptr<const HeldLevel>& level() const { return m_level; }

private:
    const std::shared_ptr<const HeldLevel> m_level;
};

// Only a name of a directory's own entries: nothing that leads elsewhere
// ("..", another path, a drive, a stream) and no NUL that would end it.
bool isEntryName(std::string_view name)
{
    constexpr std::string_view kNotInAName("\\/:\0", 4);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(kNotInAName) == std::string_view::npos;
}

class Win32DirectoryEnumeration final : public DirectoryEnumeration {
public:
    Outcome open(std::string_view directory, Attributes wanted) override
    {
        close();
        // A NUL would end the path early and name another directory.
        if (directory.find('\0') != std::string_view::npos)
            return fail(systemError(ERROR_INVALID_NAME));
        if (directory.empty())
            return fail(systemError(ERROR_PATH_NOT_FOUND));

        // Trailing separators go, but not a root's ("\", "C:\", "\\?\C:\"):
        // without it, it would name another directory.
        std::string_view path = directory;
        while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
            path.remove_suffix(1);
        std::wstring wide;
        if (!appendWideText(path, wide))
            return fail(systemError(ERROR_INVALID_NAME));

        DirectoryHandle handle = holdDirectory(wide, true);
        if (!handle.valid())
            return fail(directoryOpenError(::GetLastError()));
        Attributes attributes = 0;
        if (const std::error_code error = attributesOf(handle.get(), attributes))
            return fail(error);
        if ((attributes & attr::Directory) == 0)
            return fail(systemError(ERROR_DIRECTORY));

        m_path = finalPathOf(handle.get());
        if (m_path.empty())
            m_path = std::move(wide);
        m_levels.push_back(Level{std::move(handle), m_path.size()});
        const Outcome first = startListing(wanted);
        if (first == Outcome::Error)
            close();
        return first;
    }

    Outcome openChild(std::string_view name, FileId /*listed: Windows listings give none*/, Attributes wanted) override
    {
        endListing();
        if (m_levels.empty())
            return fail(systemError(ERROR_INVALID_HANDLE));
        if (!isEntryName(name))
            return fail(systemError(ERROR_INVALID_NAME));

        const std::size_t parentLength = m_path.size();
        appendSeparator();
        if (!appendWideText(name, m_path)) {
            m_path.resize(parentLength);
            return fail(systemError(ERROR_INVALID_NAME));
        }
        DirectoryHandle handle;
        if (const std::error_code error = holdListedDirectory(m_path, handle)) {
            m_path.resize(parentLength);
            return fail(error);
        }

        m_levels.push_back(Level{std::move(handle), m_path.size()});
        const Outcome first = startListing(wanted);
        if (first == Outcome::Error) {
            m_levels.pop_back();
            m_path.resize(parentLength);
        }
        return first;
    }

    void closeChild() noexcept override
    {
        endListing();
        if (m_levels.size() < 2)
            return;
        m_levels.pop_back();
        m_path.resize(m_levels.back().pathLength);
    }

    Outcome next() override
    {
        while (m_find.valid()) {
            m_data.dwReserved0 = 0;
            if (!::FindNextFileW(m_find.get(), &m_data)) {
                const DWORD code = ::GetLastError();
                endListing();
                if (code == ERROR_NO_MORE_FILES)
                    return Outcome::End;
                return fail(systemError(code));
            }
            if (accept())
                return Outcome::Entry;
        }
        return Outcome::End;
    }

    void close() noexcept override
    {
        endListing();
        // The deepest first, the way the walk would leave them.
        while (!m_levels.empty())
            m_levels.pop_back();
        m_above.reset();
        m_path.clear();
    }

    std::unique_ptr<DirectoryEnumeration> newSibling(std::size_t /*keptDirectories*/) const override
    {
        return std::make_unique<Win32DirectoryEnumeration>();
    }

    std::unique_ptr<HeldDirectory> holdCurrent() override
    {
        std::unique_ptr<HeldDirectory> held;
        endListing();
        if (m_levels.size() == 1) {
            m_path.resize(m_levels[0].pathLength);
            held = std::make_unique<Win32HeldDirectory>(std::make_shared<const HeldLevel>(
                HeldLevel{std::move(m_levels[0].handle), m_path, std::move(m_above)}));
        }
        close();
        return held;
    }

    Outcome openBelow(const HeldDirectory& parent, std::string_view name, FileId /*listed*/, Attributes wanted) override
    {
        close();
        const auto* held = dynamic_cast<const Win32HeldDirectory*>(&parent);
        if (held == nullptr)
            return fail(systemError(ERROR_INVALID_HANDLE));
        if (!isEntryName(name))
            return fail(systemError(ERROR_INVALID_NAME));
        m_path = held->level()->path;
        appendSeparator();
        if (!appendWideText(name, m_path)) {
            m_path.clear();
            return fail(systemError(ERROR_INVALID_NAME));
        }
        DirectoryHandle handle;
        if (const std::error_code error = holdListedDirectory(m_path, handle)) {
            m_path.clear();
            return fail(error);
        }
        m_above = held->level();
        m_levels.push_back(Level{std::move(handle), m_path.size()});
        const Outcome first = startListing(wanted);
        if (first == Outcome::Error)
            close();
        return first;
    }

    const DirectoryEntry& entry() const override { return m_entry; }
    std::error_code error() const override { return m_error; }

private:
    // One directory on the way from the start to the current level: its
    // handle, held for as long as the walk is in it or below it, and the
    // length of its path, which is the start of m_path.
    struct Level {
        DirectoryHandle handle;
        std::size_t pathLength;
    };

    Outcome fail(std::error_code error)
    {
        m_error = error;
        return Outcome::Error;
    }

    void appendSeparator()
    {
        if (!m_path.empty() && !isSeparator(m_path.back()) && m_path.back() != L':')
            m_path.push_back(L'\\');
    }

    void endListing() noexcept { m_find.reset(); }

    // Begins the listing of the current level with FindFirstFileExW on its
    // path and "*.*", every name, and reads the first entry that passes the
    // filter of `wanted`.
    Outcome startListing(Attributes wanted)
    {
        m_wanted = wanted;
        appendSeparator();
        m_path.append(L"*.*");
        m_data.dwReserved0 = 0;
        {
            const NoMediumPrompts quiet;
            // FindFirstFileW's way: short names are read (the pattern names
            // every entry, so they decide nothing here).
            m_find.reset(
                ::FindFirstFileExW(m_path.c_str(), FindExInfoStandard, &m_data, FindExSearchNameMatch, nullptr, 0));
        }
        const DWORD code = m_find.valid() ? ERROR_SUCCESS : ::GetLastError();
        m_path.resize(m_levels.back().pathLength);
        if (!m_find.valid()) {
            // The directory is held, so it is there: it is empty (a root
            // lists no "." and "..").
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES)
                return Outcome::End;
            return fail(systemError(code));
        }
        // The level was checked when it was opened; the path could have
        // turned into a junction between then and the listing.
        if (const std::error_code error = checkListedDirectory(m_levels.back().handle.get())) {
            endListing();
            return fail(error);
        }
        if (accept())
            return Outcome::Entry;
        return next();
    }

    bool accept()
    {
        const Attributes attributes = attributesFromFindData(m_data.dwFileAttributes, m_data.dwReserved0);
        if (!passesFilter(attributes, m_wanted))
            return false;
        // cFileName is the long name up to its terminating zero. Windows
        // listings give no identity: the id stays 0.
        m_name.clear();
        appendNarrowText(m_data.cFileName, m_name);
        m_entry = DirectoryEntry{m_name, attributes, 0};
        return true;
    }

    std::vector<Level> m_levels;
    // Above the first level, when it was opened below a held directory:
    // the held directories up to the start, held while it is.
    std::shared_ptr<const HeldLevel> m_above;
    // The current level's path; the levels above it are its beginnings.
    std::wstring m_path;
    FindHandle m_find;
    WIN32_FIND_DATAW m_data{};
    // The name of m_entry, in the program's text.
    std::string m_name;
    Attributes m_wanted = 0;
    DirectoryEntry m_entry;
    std::error_code m_error;
};

}  // namespace

// The bound on open directories is for POSIX, where descriptors run out. A
// Windows process may hold millions of handles, and a walk is at most as
// deep as a path of 32,767 characters is long: every level keeps its handle.
std::unique_ptr<DirectoryEnumeration> newNativeEnumerationKeeping(std::size_t /*keptDirectories*/)
{
    return std::make_unique<Win32DirectoryEnumeration>();
}

}  // namespace zorvane::platform
