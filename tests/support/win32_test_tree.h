// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture tree for the Windows tests, built through the Win32 API in a
// fresh folder of the temporary directory (hidden and system bits set with
// SetFileAttributesA) and removed with everything in it when it goes.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::testing {

class Win32TestTree {
public:
    Win32TestTree();
    ~Win32TestTree();
    Win32TestTree(const Win32TestTree&) = delete;
    Win32TestTree& operator=(const Win32TestTree&) = delete;

    // The tree's folder as the system spells it, without a trailing backslash.
    const std::string& root() const { return m_root; }
    // `relative` uses backslashes.
    std::string path(std::string_view relative) const { return m_root + "\\" + std::string(relative); }

    // Each creates the missing parent folders of `relative` (plain ones) and
    // then gives the new entry `attributes` (FILE_ATTRIBUTE_HIDDEN and so on).
    void file(std::string_view relative, unsigned long attributes = 0, std::string_view contents = {}) const;
    void dir(std::string_view relative, unsigned long attributes = 0) const;

private:
    std::string m_root;
};

// A new folder in the temporary directory whose name starts with `prefix`
// and is unique to this process and call.
std::string newTemporaryFolder(std::string_view prefix);

// Creates the folders of `path` up to its last backslash, from the first
// backslash at or after `from` on; those already there are fine.
void createFolders(const std::string& path, std::size_t from);

// A new file at `path` holding `contents`; an existing one is an error.
void createFile(const std::string& path, std::string_view contents);

// `path` (absolute, "C:\\..." or "\\\\server\\...") as a "\\?\\" path, which the
// system takes literally: a name ending in a dot or a space stays as it is.
std::string literalPath(const std::string& path);

// Removes `path` and everything below it, clearing read-only, hidden and
// system bits on the way; quiet about what is not there. Links are removed
// themselves, never what they lead to.
void removeWin32Tree(const std::string& path);

// Make a folder or an empty file at `path` (absolute, in the A functions'
// code page) through the W functions and a literal path, which reach paths
// longer than the A functions take.
void makeLiteralDirectory(const std::string& path);
void makeLiteralFile(const std::string& path);

// A junction at `link` (a new folder) to the folder `target`; false when the
// system cannot make one (Wine 8 cannot: FSCTL_SET_REPARSE_POINT is not
// supported there), with GetLastError() saying why.
bool makeJunction(const std::string& link, const std::string& target);

// A directory symbolic link at `link` to `target`; false when the system
// cannot make one (no privilege, or Wine 8, whose CreateSymbolicLinkA reports
// success and makes nothing).
bool makeDirectorySymlink(const std::string& link, const std::string& target);

// Whether this system keeps a folder that is held open without delete
// sharing from being renamed, tried on a scratch folder in `scratchParent`.
bool sharingKeepsFoldersInPlace(const std::string& scratchParent);

// Under Wine only: a file or a folder at `linuxPath` (relative, '/'
// between names) in the folder `folder`, made with Linux's own system calls
// so that its name can be any bytes. Wine lists a Linux name that is no
// UTF-8 with U+FFFD for each byte that is no character, three bytes in
// UTF-8 for one: the way to names longer in UTF-8 than the 255 bytes a Linux
// file system keeps. False elsewhere, or when the system refuses.
bool makeWithLinuxName(const std::string& folder, std::string_view linuxPath, bool directory);

// Whether the program runs under Wine.
bool runningUnderWine();

// The folder of the running program, without a trailing backslash.
std::string programDirectory();

}  // namespace zorvane::testing
