// SPDX-License-Identifier: GPL-3.0-or-later
// The process's current directory, which the directory tree changes as the
// user moves through it.
#pragma once

#include "platform/directory_enumeration.h"

#include <span>
#include <string>
#include <string_view>

namespace zorvane::platform {

// Makes `path` the process's current directory. Throws InOutError (with the
// system's error code) when that fails; the current directory is unchanged
// then.
void setCurrentDirectory(const std::string& path);

// One directory on the way down from a root: its name as its parent's
// listing gave it (a single name, no separator) and the identity the
// listing gave it (0: none).
struct ListedDirectory {
    std::string_view name;
    FileId id = 0;
};

// Makes the directory that `way` names below `root` the process's current
// directory: `root` (a drive's root) is taken by its path, a link there
// followed, as setCurrentDirectory takes it; below it each name is taken
// from the directory before it and must still be the directory that was
// listed there. A directory on the way that has become a link (or a
// junction), a file, or, where the system lets its identity be compared
// (POSIX), another directory, counts as gone: the call throws InOutError
// with the system's "file not found" code (message "File not found"), so
// the process never ends up where a link points. A name that is empty,
// "." or "..", or holds a separator throws InOutError with the code for an
// invalid name. Every other failure throws InOutError with the system's
// error code, as setCurrentDirectory does. Only the last directory needs
// to be enterable and those on the way searchable, as for a path. The
// current directory is unchanged when the call throws.
void enterDirectoryBelow(const std::string& root, std::span<const ListedDirectory> way);

// `path` as the system's own tools take a start directory: on Windows a
// path relative to a drive's current directory ("C:", "C:work") is made the
// full path (GetFullPathNameW); every other path, and every path on POSIX,
// stays as it is. Left as it is too when the system cannot make it full:
// opening it then tells why.
std::string resolveDriveRelative(const std::string& path);

// The process's current directory as the system spells it; empty when it
// cannot be had (it was removed, or its path is too long).
std::string currentDirectory();

}  // namespace zorvane::platform
