// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/memory_file_system.h"

#include "platform/ascii_case.h"

#include <stdexcept>

namespace zorvane::testing {

using platform::Attributes;
using platform::DirectoryEntry;
using platform::Outcome;

namespace {

// Splits on backslashes only. One trailing backslash adds an empty last part, which is dropped, so
// "C:\a\" and "C:\a" both give {"C:", "a"}.
std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('\\');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    return parts;
}

}  // namespace

// A directory handed over between enumerations: still counted as open.
class MemoryHeldDirectory final : public platform::HeldDirectory {
public:
    // Takes over a count in `open` that the enumeration already made, and gives it back when
    // destroyed. The shared state keeps the counters alive for as long as the held directory
    // lives.
    MemoryHeldDirectory(std::shared_ptr<MemoryFileSystem::State> state, MemoryFileSystem::Node& node)
        : m_state(std::move(state)), m_node(node)
    {
    }
    ~MemoryHeldDirectory() override { --m_state->open; }
    MemoryFileSystem::Node& node() const { return m_node; }

private:
    std::shared_ptr<MemoryFileSystem::State> m_state;
    MemoryFileSystem::Node& m_node;
};

class MemoryEnumeration final : public platform::DirectoryEnumeration {
public:
    explicit MemoryEnumeration(MemoryFileSystem& fileSystem) : m_fileSystem(fileSystem), m_state(fileSystem.m_state) {}
    ~MemoryEnumeration() override { close(); }

    // Closes first, so the previous listing's levels stop counting as open. A path that is not on
    // this drive or names a missing directory throws in nodeFor, and that becomes
    // no_such_file_or_directory.
    Outcome open(std::string_view directory, Attributes wanted) override
    {
        close();
        MemoryFileSystem::Node* node = nullptr;
        try {
            node = &m_fileSystem.nodeFor(directory, false);
        } catch (const std::out_of_range&) {
            return fail(std::errc::no_such_file_or_directory);
        }
        if (!(node->attributes & platform::attr::Directory))
            return fail(std::errc::not_a_directory);
        return enter(*node, wanted);
    }

    // The child is looked up in the innermost level. The entries are cleared first, so after a
    // failure next() gives End rather than stale names.
    Outcome openChild(std::string_view name, platform::FileId, Attributes wanted) override
    {
        m_entries.clear();
        if (m_levels.empty())
            return fail(std::errc::bad_file_descriptor);
        return enterChild(*m_levels.back(), name, wanted);
    }

    // The size argument is ignored. The sibling shares this file system's state, so its opens
    // count in the same totals.
    std::unique_ptr<platform::DirectoryEnumeration> newSibling(std::size_t) const override
    {
        return std::make_unique<MemoryEnumeration>(m_fileSystem);
    }

    // A directory is handed over only when it is the sole level, meaning no child has been
    // entered. The levels are cleared before close() so that its count of one is not subtracted
    // twice. Otherwise nothing is held and everything is closed.
    std::unique_ptr<platform::HeldDirectory> holdCurrent() override
    {
        std::unique_ptr<platform::HeldDirectory> held;
        if (m_levels.size() == 1) {
            held = std::make_unique<MemoryHeldDirectory>(m_state, *m_levels[0]);
            m_levels.clear();  // its count of one open directory goes with it
        }
        close();
        return held;
    }

    // `parent` must be a MemoryHeldDirectory; the reference dynamic_cast throws std::bad_cast for
    // any other kind.
    Outcome openBelow(const platform::HeldDirectory& parent, std::string_view name, platform::FileId,
                      Attributes wanted) override
    {
        close();
        return enterChild(dynamic_cast<const MemoryHeldDirectory&>(parent).node(), name, wanted);
    }

    // The top level stays open; only an entered child is popped and uncounted.
    void closeChild() noexcept override
    {
        m_entries.clear();
        if (m_levels.size() > 1) {
            m_levels.pop_back();
            --m_state->open;
        }
    }

    // enter() already made entry 0 current, so the index moves forward before it is read. With
    // three kept entries, enter gives 0, next gives 1 and 2, and then the index reaches 3. That
    // ends the listing, or reports a broken listing's error after the kept entries. Later calls
    // see an empty list and give End.
    Outcome next() override
    {
        if (m_index >= m_entries.size())
            return Outcome::End;
        if (++m_index == m_entries.size()) {
            m_entries.clear();
            return m_broken ? fail(m_brokenError) : Outcome::End;
        }
        m_entry = {m_entries[m_index].name, m_entries[m_index].attributes, 0};
        return Outcome::Entry;
    }

    void close() noexcept override
    {
        // Each level still on the stack counted one open directory.
        m_state->open -= static_cast<int>(m_levels.size());
        m_levels.clear();
        m_entries.clear();
        m_index = 0;
    }

    const DirectoryEntry& entry() const override { return m_entry; }
    std::error_code error() const override { return m_error; }

private:
    // The name is matched ignoring ASCII case. A match that is no longer a directory is reported
    // as changedDuringWalk.
    Outcome enterChild(MemoryFileSystem::Node& parent, std::string_view name, Attributes wanted)
    {
        for (auto& child : parent.children) {
            if (platform::equalsIgnoringAsciiCase(child.name, name)) {
                if (!(child.attributes & platform::attr::Directory))
                    return fail(platform::changedDuringWalk());
                // This depth is compared afterwards to tell whether enter() pushed a level. An
                // unreadable directory fails before pushing.
                const std::size_t depth = m_levels.size();
                const Outcome first = enter(child, wanted);
                // A child unreadable from its first entry on leaves the
                // current level as it was.
                if (first == Outcome::Error && m_levels.size() > depth) {
                    m_levels.pop_back();
                    --m_state->open;
                }
                return first;
            }
        }
        return fail(std::errc::no_such_file_or_directory);
    }

    Outcome fail(std::error_code error)
    {
        m_error = error;
        return Outcome::Error;
    }
    Outcome fail(std::errc error) { return fail(std::make_error_code(error)); }

    // Makes `directory` the current level and lists the entries that pass
    // the filter, as far as the directory can be read.
    Outcome enter(MemoryFileSystem::Node& directory, Attributes wanted)
    {
        // This fails before anything is pushed or counted, so the current level and the counts
        // stay as they were.
        if (directory.unreadable)
            return fail(std::errc::permission_denied);
        m_entries.clear();
        m_index = 0;
        m_broken = false;
        std::size_t read = 0;
        // `read` counts every entry offered, including ones the filter drops. Once it reaches
        // breakAfter, that entry and every later one are lost. With breakAfter 2 in a
        // subdirectory, "." and ".." are listed and the first child triggers the error. The
        // default of SIZE_MAX is never reached.
        auto offer = [&](const std::string& name, Attributes attributes) {
            if (read++ == directory.breakAfter) {
                m_broken = true;
                m_brokenError = std::make_error_code(directory.breakError);
            }
            if (!m_broken && platform::passesFilter(attributes, wanted))
                m_entries.push_back({name, attributes});
        };
        if (&directory != &m_state->root) {
            offer(".", platform::attr::Directory);
            offer("..", platform::attr::Directory);
        }
        for (const auto& child : directory.children)
            offer(child.name, child.attributes);

        // The level is pushed even when nothing is listed, so the caller must still close it.
        // `open` counts directories held now, `opened` counts every directory entered.
        m_levels.push_back(&directory);
        ++m_state->open;
        ++m_state->opened;
        // A listing broken at its first entry (breakAfter 0) reports the error at once.
        if (m_entries.empty())
            return m_broken ? fail(m_brokenError) : Outcome::End;
        m_entry = {m_entries[0].name, m_entries[0].attributes, 0};
        return Outcome::Entry;
    }

    struct Item {
        std::string name;
        Attributes attributes;
    };
    MemoryFileSystem& m_fileSystem;
    std::shared_ptr<MemoryFileSystem::State> m_state;
    std::vector<MemoryFileSystem::Node*> m_levels;
    std::vector<Item> m_entries;
    std::size_t m_index = 0;
    bool m_broken = false;
    std::error_code m_brokenError;
    DirectoryEntry m_entry;
    std::error_code m_error;
};

MemoryFileSystem::MemoryFileSystem(std::string root) : m_state(std::make_shared<State>())
{
    m_state->root.name = std::move(root);
    m_state->root.attributes = platform::attr::Directory;
}

// The first part must name the root, ignoring case. Each later part is matched ignoring case, and
// with duplicate names the last match wins. With `create`, missing parts become plain directories;
// without it, a missing part throws std::out_of_range.
MemoryFileSystem::Node& MemoryFileSystem::nodeFor(std::string_view path, bool create)
{
    const auto parts = splitPath(path);
    if (parts.empty() || !platform::equalsIgnoringAsciiCase(parts[0], m_state->root.name))
        throw std::out_of_range("not on this drive");
    Node* node = &m_state->root;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Node* found = nullptr;
        for (auto& child : node->children) {
            if (platform::equalsIgnoringAsciiCase(child.name, parts[i]))
                found = &child;
        }
        if (!found) {
            if (!create)
                throw std::out_of_range("no such directory");
            node->children.push_back({std::string(parts[i]), platform::attr::Directory, false, {}});
            found = &node->children.back();
        }
        node = found;
    }
    return *node;
}

// Everything before the last backslash is the parent, created as needed. An existing child with
// the same name is not checked, so a second entry is appended.
void MemoryFileSystem::addFile(std::string_view path, Attributes attributes)
{
    const auto slash = path.rfind('\\');
    Node& parent = nodeFor(path.substr(0, slash), true);
    parent.children.push_back({std::string(path.substr(slash + 1)), attributes, false, {}});
}

void MemoryFileSystem::addDirectory(std::string_view path, Attributes attributes)
{
    // The Directory bit is always added, and an existing node's attributes are replaced.
    nodeFor(path, true).attributes = platform::attr::Directory | attributes;
}

void MemoryFileSystem::makeUnreadable(std::string_view path)
{
    nodeFor(path, true).unreadable = true;
}

void MemoryFileSystem::breakListingAfter(std::string_view path, std::size_t entries, std::errc error)
{
    Node& node = nodeFor(path, true);
    node.breakAfter = entries;
    node.breakError = error;
}

std::unique_ptr<platform::DirectoryEnumeration> MemoryFileSystem::newEnumeration()
{
    return std::make_unique<MemoryEnumeration>(*this);
}

}  // namespace zorvane::testing
