// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory tree that enumerates the way the original Windows platform
// does: backslash paths, names that ignore case, hidden/system/volume bits,
// "." and ".." in every directory but a root, entries in the order added.
#pragma once

#include "platform/directory_enumeration.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zorvane::testing {

class MemoryFileSystem {
public:
    // `root` is a drive such as "c:"; paths below are "c:\dir\file".
    explicit MemoryFileSystem(std::string root = "C:");

    // Both create missing parent directories (plain ones).
    void addFile(std::string_view path, platform::Attributes attributes = platform::attr::Archive);
    void addDirectory(std::string_view path, platform::Attributes attributes = 0);
    // Opening this directory fails, as for access denied.
    void makeUnreadable(std::string_view path);
    // Reading this directory fails with `error` after `entries` entries
    // (".", ".." and the rest, before any filter) have been read.
    void breakListingAfter(std::string_view path, std::size_t entries, std::errc error);

    std::unique_ptr<platform::DirectoryEnumeration> newEnumeration();

    // Directories held open by enumerations now, and opened in all.
    int openEnumerations() const { return m_state->open; }
    int enumerationsOpened() const { return m_state->opened; }

    struct Node {
        std::string name;
        platform::Attributes attributes = 0;
        bool unreadable = false;
        std::vector<Node> children;
        std::size_t breakAfter = static_cast<std::size_t>(-1);
        std::errc breakError = {};
    };

private:
    // Enumerations on several threads share the counts.
    struct State {
        Node root;
        std::atomic<int> open = 0;
        std::atomic<int> opened = 0;
    };
    Node& nodeFor(std::string_view path, bool create);

    std::shared_ptr<State> m_state;
    friend class MemoryEnumeration;
    friend class MemoryHeldDirectory;
};

}  // namespace zorvane::testing
