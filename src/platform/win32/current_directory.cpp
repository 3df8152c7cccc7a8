// SPDX-License-Identifier: GPL-3.0-or-later
// The current directory on Windows: SetCurrentDirectoryW and
// GetCurrentDirectoryW, with paths converted as the directory enumeration
// converts them (platform/win32/wide_text.h), so that every name a listing
// gives is entered as itself. A directory below a root is entered by its
// full path once every directory on the way has been checked to be a
// directory and no reparse point (link, junction, mount point), each one
// held open meanwhile so that it cannot be renamed or removed before the
// path is entered.
#include "platform/current_directory.h"
#include "platform/in_out_error.h"
#include "platform/win32/no_medium_prompts.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

void setCurrentDirectory(const std::string& path)
{
    // A drive without a medium must fail with its error code (21), not bring
    // up the system's "insert a disk" prompt.
    std::wstring wide;
    if (!appendWideText(path, wide))
        throw InOutError(ERROR_INVALID_NAME);
    BOOL done = FALSE;
    DWORD error = 0;
    {
        const NoMediumPrompts quiet;
        done = SetCurrentDirectoryW(wide.c_str());
        error = GetLastError();
    }
    if (!done)
        throw InOutError(static_cast<int>(error));
}

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

bool isSingleName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

// Opens the directory entry at `path` itself, not what a reparse point there
// leads to. Traverse access (what entering needs) without delete sharing
// keeps the directory from being renamed or removed while the handle is
// open; where that is refused (no traverse right of its own, or someone
// deleting it), an open for its attributes alone still lets it be checked.
Handle openEntry(const std::wstring& path)
{
    constexpr DWORD kEntryFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreateFileW(path.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, kEntryFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE
        && (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION)) {
        handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, kEntryFlags, nullptr);
    }
    return Handle(handle);
}

}  // namespace

void enterDirectoryBelow(const std::string& root, std::span<const ListedDirectory> way)
{
    const NoMediumPrompts quiet;
    std::wstring path;
    if (!appendWideText(root, path))
        throw InOutError(ERROR_INVALID_NAME);
    std::vector<Handle> held;
    held.reserve(way.size());
    for (const ListedDirectory& step : way) {
        if (!isSingleName(step.name))
            throw InOutError(ERROR_INVALID_NAME);
        if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
            path.push_back(L'\\');
        if (!appendWideText(step.name, path))
            throw InOutError(ERROR_INVALID_NAME);
        Handle entry = openEntry(path);
        if (!entry.valid())
            throw InOutError(static_cast<int>(GetLastError()));
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(entry.get(), &information))
            throw InOutError(static_cast<int>(GetLastError()));
        // A link, junction or file where a directory was listed: the
        // directory is gone from its place. The listing gives no identity
        // to compare on this system.
        const DWORD attributes = information.dwFileAttributes;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw InOutError(ERROR_FILE_NOT_FOUND);
        held.push_back(std::move(entry));
    }
    if (!SetCurrentDirectoryW(path.c_str()))
        throw InOutError(static_cast<int>(GetLastError()));
}

std::string currentDirectory()
{
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::wstring path(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, path.data());
    if (length == 0 || length >= needed)
        return {};
    path.resize(length);
    return narrowText(path);
}

std::string resolveDriveRelative(const std::string& path)
{
    const bool drive = path.size() >= 2 && path[1] == ':'
                       && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    if (!drive || (path.size() > 2 && (path[2] == '\\' || path[2] == '/')))
        return path;
    // Each drive keeps a current directory of its own (in the environment,
    // as "=C:"); GetFullPathNameW starts there, as `dir C:` does.
    std::wstring wide;
    if (!appendWideText(path, wide))
        return path;
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return narrowText(full);
        }
        full.resize(length);  // too small: `length` counts the terminating zero
    }
    return path;
}

}  // namespace zorvane::platform
