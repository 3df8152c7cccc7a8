// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/directory_tree.h"

#include "platform/ascii_case.h"
#include "platform/attributes.h"
#include "platform/deadline.h"
#include "platform/in_out_error.h"
#include "platform/letter_case.h"
#include "search/file_search.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zorvane::ui {

DirectoryTree::DirectoryTree(platform::PathRules rules, platform::EnumerationSource source)
    : m_rules(rules), m_source(source ? std::move(source) : platform::EnumerationSource(platform::newNativeEnumeration))
{
}

DirectoryTree::~DirectoryTree() = default;

std::string DirectoryTree::fold(std::string text) const
{
    if (m_rules.foldsCase) {
        std::string scratch;
        platform::lowerInPlace(text, m_rules.letterCase, scratch);
    }
    return text;
}

bool DirectoryTree::isDriveRoot(const std::string& root) const
{
    if (root.empty() || root.find('\0') != std::string::npos)
        return false;
    if (!m_rules.foldsCase)
        return root.front() == '/';
    // A drive letter, a colon and a backslash.
    const char letter = platform::lowerAscii(root[0]);
    return root.size() == 3 && letter >= 'a' && letter <= 'z' && root[1] == ':' && root[2] == m_rules.separator;
}

void DirectoryTree::setRoot(const std::string& driveRoot)
{
    m_rows.clear();
    m_nodeCount = 0;
    m_root = std::make_unique<Node>();
    m_root->m_name = driveRoot;
    m_root->m_serial = m_nodeCount++;
    rebuildRows();
}

DirectoryTree::Node* DirectoryTree::adopt(Node* parent, std::string name, platform::FileId id)
{
    auto child = std::make_unique<Node>();
    child->m_name = std::move(name);
    child->m_id = id;
    child->m_parent = parent;
    child->m_level = parent->m_level + 1;
    child->m_indexInParent = parent->childCount();
    child->m_serial = m_nodeCount++;
    parent->m_children.push_back(std::move(child));
    return parent->m_children.back().get();
}

std::vector<platform::ListedDirectory> DirectoryTree::wayTo(const Node* node) const
{
    std::vector<platform::ListedDirectory> way(static_cast<std::size_t>(node->m_level));
    for (; node->m_parent; node = node->m_parent)
        way[static_cast<std::size_t>(node->m_level - 1)] = {node->m_name, node->m_id};
    return way;
}

std::string DirectoryTree::pathOf(const Node* node) const
{
    if (!node->m_parent)
        return node->m_name;
    std::string path = pathOf(node->m_parent);
    if (path.empty() || path.back() != m_rules.separator)
        path.push_back(m_rules.separator);
    path.append(node->m_name);
    return path;
}

namespace {

struct Found {
    std::string key;
    std::string name;
    platform::FileId id;
};

// The sub-directories the tree lists of the directory `way` names below the
// drive's root `root`, unsorted (see DirectoryTree::read). Owns all it reads
// from, its enumeration's source and its own enumeration too: it runs on a
// thread of its own that a drive which does not answer may hold for good.
struct SubDirectoryListing {
    platform::EnumerationSource source;
    std::string root;
    std::vector<std::pair<std::string, platform::FileId>> way;

    std::vector<Found> operator()() const
    {
        std::vector<Found> found;
        const std::unique_ptr<platform::DirectoryEnumeration> enumeration = source();
        platform::EnumerationGuard guard(*enumeration);
        auto step = enumeration->open(root, platform::attr::Directory);
        for (const auto& [name, id] : way) {
            if (step == platform::Outcome::Error)
                break;
            step = enumeration->openChild(name, id, platform::attr::Directory);
        }
        for (; platform::listingGoesOn(step); step = enumeration->next()) {
            const platform::DirectoryEntry& entry = enumeration->entry();
            // The directories the search would enter, less those whose names
            // begin with a full stop (and those whose type is unknown).
            if (step == platform::Outcome::EntryError || !search::isEnteredDirectory(entry) || entry.name.empty()
                || entry.name.front() == '.')
                continue;
            std::string name(entry.name);
            std::string key = name;
            platform::lowerAsciiInPlace(key);
            found.push_back({std::move(key), std::move(name), entry.id});
        }
        return found;
    }
};

}  // namespace

// Reads the sub-directories of `node` once: directories that are neither
// hidden nor system, whose names do not begin with a full stop, and that are
// not links (the search does not enter links to directories either, and a
// link back up would make the tree endless), sorted by the bytes of their
// lower-cased names. A directory that cannot be read gets no entries.
//
// Only the drive's root is opened by its path; the way down to `node` is
// taken one listed name at a time from the directory above, never through a
// link, and each directory must still be a directory at the name that was
// listed. A directory on the way that has since been replaced (by a link,
// or by a file) or removed makes `node` unreadable: it gets no entries,
// and nothing from wherever a link would have led is shown.
//
// The listing is read on a thread of its own: when the drive has not
// answered within platform::kChosenVolumePatience (a network share whose
// server is gone), `node` stays unread, to be read when it is expanded
// again, and this throws platform::InOutError with the not-ready code.
void DirectoryTree::read(Node* node)
{
    if (node->m_read)
        return;

    SubDirectoryListing listing{m_source, m_root->m_name, {}};
    for (const platform::ListedDirectory& below : wayTo(node))
        listing.way.emplace_back(std::string(below.name), below.id);
    std::optional<std::vector<Found>> answer = platform::answerWithin(platform::kChosenVolumePatience, listing);
    if (!answer)
        throw platform::InOutError(platform::notReadyErrorCode());
    node->m_read = true;
    std::vector<Found>& found = *answer;
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });

    node->m_children.reserve(found.size());
    for (auto& entry : found)
        adopt(node, std::move(entry.name), entry.id);
}

void DirectoryTree::expand(Node* node)
{
    read(node);
    node->m_expanded = true;
}

void DirectoryTree::collapse(Node* node)
{
    node->m_expanded = false;
}

std::vector<const DirectoryTree::Node*> DirectoryTree::expandRead(Node* node)
{
    std::vector<Node*> pending{node};
    std::vector<const Node*> opened;
    while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        if (!current->m_read || !current->hasChildren())
            continue;
        if (!current->m_expanded)
            opened.push_back(current);
        current->m_expanded = true;
        for (auto& child : current->m_children)
            pending.push_back(child.get());
    }
    return opened;
}

std::vector<DirectoryTree::Node*> DirectoryTree::rebuildRows()
{
    ++m_generation;
    std::vector<Node*> before;
    before.swap(m_rows);
    if (m_root) {
        // Depth first without recursion: deep trees stay cheap.
        std::vector<Node*> pending{m_root.get()};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            node->m_row = static_cast<int>(m_rows.size());
            node->m_rowGeneration = m_generation;
            m_rows.push_back(node);
            if (node->m_expanded) {
                for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
                    pending.push_back(it->get());
            }
        }
    }
    return before;
}

DirectoryTree::Node* DirectoryTree::nodeAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

int DirectoryTree::rowOf(const Node* node) const
{
    return node && node->m_rowGeneration == m_generation ? node->m_row : -1;
}

}  // namespace zorvane::ui
