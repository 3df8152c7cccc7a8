// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/win32_test_tree.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zorvane::testing {

namespace {

// Reads GetLastError, so it has to be called straight after the failing call.
[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " failed for " + path + ": error " + std::to_string(::GetLastError()));
}

// An attributes value of 0 leaves the item's attributes as they were at creation.
void setAttributes(const std::string& path, unsigned long attributes)
{
    if (attributes != 0 && !::SetFileAttributesA(path.c_str(), attributes))
        fail("SetFileAttributesA", path);
}

}  // namespace

std::string newTemporaryFolder(std::string_view prefix)
{
    static std::atomic<int> counter{0};
    char temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof temp, temp);
    // GetTempPathA returns 0 on error and a length above the buffer when the path does not fit.
    // The path ends in a backslash, so the prefix follows it directly.
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("GetTempPathA failed");
    // The name combines the process id, a per-process counter and the tick count. CreateDirectoryA
    // fails instead of reusing a folder that already exists.
    std::string folder = std::string(temp) + std::string(prefix) + std::to_string(::GetCurrentProcessId()) + "-"
                         + std::to_string(counter++) + "-" + std::to_string(::GetTickCount());
    if (!::CreateDirectoryA(folder.c_str(), nullptr))
        fail("CreateDirectoryA", folder);
    return folder;
}

void createFolders(const std::string& path, std::size_t from)
{
    // Creates each prefix that ends at a backslash at or after `from`. With root "C:\T\R" (size
    // 6), path "C:\T\R\a\b\" and from 7, it makes "C:\T\R\a" and then "C:\T\R\a\b". Only a
    // trailing backslash makes the last component a folder, and existing folders are accepted.
    for (auto at = path.find('\\', from); at != std::string::npos; at = path.find('\\', at + 1)) {
        const std::string parent = path.substr(0, at);
        if (!::CreateDirectoryA(parent.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            fail("CreateDirectoryA", parent);
    }
}

void createFile(const std::string& path, std::string_view contents)
{
    // CREATE_NEW fails if the file already exists, so a fixture never overwrites one.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail("CreateFileA", path);
    DWORD written = 0;
    const bool ok = contents.empty()
                    || ::WriteFile(handle, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    ::CloseHandle(handle);
    if (!ok)
        fail("WriteFile", path);
}

// Mixed case on purpose: the search lowers the whole path, this part too.
Win32TestTree::Win32TestTree() : m_root(newTemporaryFolder("Zorvane-Tree-")) {}

Win32TestTree::~Win32TestTree()
{
    removeWin32Tree(m_root);
}

void Win32TestTree::file(std::string_view relative, unsigned long attributes, std::string_view contents) const
{
    const std::string full = path(relative);
    // Makes parents only: there is no trailing backslash, so the file's own name never becomes a
    // folder.
    createFolders(full, m_root.size() + 1);
    createFile(full, contents);
    setAttributes(full, attributes);
}

void Win32TestTree::dir(std::string_view relative, unsigned long attributes) const
{
    const std::string full = path(relative);
    createFolders(full + "\\", m_root.size() + 1);
    setAttributes(full, attributes);
}

std::string literalPath(const std::string& path)
{
    // A path already in "\\?\" form comes back unchanged, and "\\server\share\x" becomes
    // "\\?\UNC\server\share\x". Anything else gets "\\?\" in front, which suits only an absolute
    // drive path because literal paths are not normalised.
    if (path.rfind("\\\\?\\", 0) == 0)
        return path;
    if (path.rfind("\\\\", 0) == 0)
        return "\\\\?\\UNC\\" + path.substr(2);
    return "\\\\?\\" + path;
}

namespace {

std::wstring wideOf(const std::string& text)
{
    // A code page conversion never yields more UTF-16 units than input bytes, so text.size() is
    // room enough. On failure the result is empty.
    std::wstring wide(text.size(), L'\0');
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                            static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return wide;
}

// Through the W functions, which take "\\?\" paths of any length even where
// the A functions stop at MAX_PATH (Wine, or Windows without long paths).
void removeLiteral(const std::wstring& path)
{
    // A missing item is simply skipped. Otherwise attributes are reset to normal so that read-only
    // items can be deleted.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A link is removed itself, never what it leads to.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::DeleteFileW(path.c_str());
        return;
    }
    // Directory links carry the reparse-point attribute and are removed without being entered, so
    // nothing they point to is deleted.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW data;
        const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                // The "\*" listing includes "." and "..", which are skipped so the recursion does
                // not loop.
                if (name != L"." && name != L"..")
                    removeLiteral(path + L"\\" + name);
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace

void removeWin32Tree(const std::string& path)
{
    // Literal paths reach names that end in a dot or a space too.
    removeLiteral(wideOf(literalPath(path)));
}

void makeLiteralDirectory(const std::string& path)
{
    if (!::CreateDirectoryW(wideOf(literalPath(path)).c_str(), nullptr))
        fail("CreateDirectoryW", path);
}

void makeLiteralFile(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(wideOf(literalPath(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail("CreateFileW", path);
    ::CloseHandle(handle);
}

bool makeJunction(const std::string& link, const std::string& target)
{
    // The link starts as an empty folder. FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be
    // opened, and FILE_FLAG_OPEN_REPARSE_POINT opens the folder itself.
    if (!::CreateDirectoryA(link.c_str(), nullptr))
        return false;
    const HANDLE handle = ::CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // On every failure path the folder is removed and the original error restored, so the
        // caller's GetLastError reports the real cause.
        const DWORD error = ::GetLastError();
        ::RemoveDirectoryA(link.c_str());
        ::SetLastError(error);
        return false;
    }
    std::wstring substitute = L"\\??\\";
    for (const char c : target)
        substitute.push_back(static_cast<unsigned char>(c));
    const auto bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // The mount-point layout of REPARSE_DATA_BUFFER: tag, sizes, offsets,
    // then the substitute name and an empty print name, each NUL-ended.
    std::vector<char> buffer(8 + 8 + bytes + 2 * sizeof(wchar_t));
    auto put16 = [&](std::size_t at, WORD value) { std::memcpy(&buffer[at], &value, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    put16(4, static_cast<WORD>(buffer.size() - 8));
    put16(8, 0);
    put16(10, bytes);
    put16(12, static_cast<WORD>(bytes + sizeof(wchar_t)));
    put16(14, 0);
    // The vector starts zeroed, so the reserved field, the NUL ends and the empty print name need
    // no writes.
    std::memcpy(&buffer[16], substitute.data(), bytes);
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
    // The error is taken before CloseHandle, which could change it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!ok) {
        ::RemoveDirectoryA(link.c_str());
        ::SetLastError(error);
    }
    return ok;
}

bool makeDirectorySymlink(const std::string& link, const std::string& target)
{
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, developer mode
    // The first attempt uses the unprivileged flag for developer mode. If that is refused, it
    // tries again without the flag, which needs the privilege to create symbolic links.
    if (!::CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged)
        && !::CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        return false;
    const DWORD attributes = ::GetFileAttributesA(link.c_str());
    // A call that reports success but leaves no reparse point counts as unsupported.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

// True when a folder opened for listing, shared for read and write but not delete, cannot be
// renamed. It is also false when the probe folder cannot be created.
bool sharingKeepsFoldersInPlace(const std::string& scratchParent)
{
    const std::string scratch = scratchParent + "\\sharing-probe";
    const std::string moved = scratch + "-moved";
    if (!::CreateDirectoryA(scratch.c_str(), nullptr))
        return false;
    const HANDLE held = ::CreateFileA(scratch.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool kept = held != INVALID_HANDLE_VALUE && !::MoveFileA(scratch.c_str(), moved.c_str());
    // Both names are removed afterwards because the move may have succeeded.
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);
    ::RemoveDirectoryA(scratch.c_str());
    ::RemoveDirectoryA(moved.c_str());
    return kept;
}

namespace {

// A system call of Linux's own, made by the program itself: under Wine the
// program's code runs on Linux, and Linux answers it (Wine does not step in).
long long linuxCall(long long number, long long first, long long second, long long third)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // On x86-64 Linux the number goes in rax, arguments in rdi, rsi and rdx, and the fourth in
    // r10. The instruction overwrites rcx and r11, and a failure comes back as a negative errno.
    long long result = 0;
    register long long fourth asm("r10") = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second), "d"(third), "r"(fourth)
                 : "rcx", "r11", "memory");
    return result;
#else
    (void)number, (void)first, (void)second, (void)third;
    return -38;  // ENOSYS
#endif
}

}  // namespace

bool makeWithLinuxName(const std::string& folder, std::string_view linuxPath, bool directory)
{
    // Only under Wine can these calls reach Linux.
    if (!runningUnderWine())
        return false;
    // Wine's own export: the Linux path of a Windows one, from the process heap.
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr)
        return false;
    // Null when Wine gives no Linux path for the folder. Otherwise the string is copied and then
    // freed with HeapFree.
    char* const unixFolder = unixFileName(wideOf(folder).c_str());
    if (unixFolder == nullptr)
        return false;
    // `linuxPath` is appended as given, with no conversion to a Windows name.
    const std::string path = std::string(unixFolder) + "/" + std::string(linuxPath);
    ::HeapFree(::GetProcessHeap(), 0, unixFolder);

    constexpr long long kOpen = 2, kClose = 3, kMkdir = 83;  // x86-64 Linux
    constexpr long long kCreateNew = 0101 | 0200;            // O_WRONLY | O_CREAT | O_EXCL
    const auto address = reinterpret_cast<long long>(path.c_str());
    if (directory)
        return linuxCall(kMkdir, address, 0755, 0) == 0;
    // The exclusive create fails if the name already exists. The descriptor is only needed to
    // close it again.
    const long long descriptor = linuxCall(kOpen, address, kCreateNew, 0644);
    if (descriptor < 0)
        return false;
    linuxCall(kClose, descriptor, 0, 0);
    return true;
}

bool runningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    // Detection relies on this export being present in Wine's ntdll.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

std::string programDirectory()
{
    char buffer[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A length equal to the buffer size means the name was cut short.
    if (length == 0 || length >= sizeof buffer)
        throw std::runtime_error("GetModuleFileNameA failed");
    std::string path(buffer, length);
    // Drops the last component, so "C:\t\run.exe" gives "C:\t".
    return path.substr(0, path.rfind('\\'));
}

}  // namespace zorvane::testing
