// SPDX-License-Identifier: GPL-3.0-or-later
// What the directory tree of the main window shows, without showing it: one
// drive's root and the directories below it, each read once, the first time
// it is expanded, in the order they are shown; which entries are expanded,
// and the rows they make, top to bottom. No Qt: TDirectoryOutline paints it,
// and the tests read it without a window.
#pragma once

#include "platform/current_directory.h"
#include "platform/directory_enumeration.h"
#include "platform/path_rules.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zorvane::ui {

class DirectoryTree {
public:
    // One entry: a directory name as the file system spells it (exact
    // bytes), the identity its parent's listing gave it, its sub-entries
    // once read, and where it stands among the rows. Changed by the tree
    // alone.
    class Node {
    public:
        // The drive's root path for the root entry.
        const std::string& name() const { return m_name; }
        platform::FileId id() const { return m_id; }
        Node* parent() const { return m_parent; }
        // 0 for the root.
        int level() const { return m_level; }
        int indexInParent() const { return m_indexInParent; }
        // Numbers the entries of one drive from 0 in the order they were
        // made, for whoever keeps something of its own for each entry.
        std::size_t serial() const { return m_serial; }
        bool isRead() const { return m_read; }
        bool isExpanded() const { return m_expanded; }
        bool hasChildren() const { return !m_children.empty(); }
        int childCount() const { return static_cast<int>(m_children.size()); }
        Node* child(int index) const { return m_children[static_cast<std::size_t>(index)].get(); }
        // Whether the entry can be expanded as far as the tree knows: not
        // read yet, or read with sub-entries.
        bool isExpandable() const { return !m_read || hasChildren(); }
        bool isLastChild() const { return m_parent && m_indexInParent + 1 == m_parent->childCount(); }

    private:
        friend class DirectoryTree;

        std::string m_name;
        platform::FileId m_id = 0;
        Node* m_parent = nullptr;
        int m_level = 0;
        int m_indexInParent = 0;
        std::size_t m_serial = 0;
        bool m_read = false;
        bool m_expanded = false;
        std::vector<std::unique_ptr<Node>> m_children;
        // The entry's row while m_rowGeneration is the tree's (see rowOf).
        int m_row = -1;
        unsigned m_rowGeneration = 0;
    };

    // Reads through `source`, the native enumeration when none is given.
    explicit DirectoryTree(platform::PathRules rules, platform::EnumerationSource source = {});
    ~DirectoryTree();
    DirectoryTree(const DirectoryTree&) = delete;
    DirectoryTree& operator=(const DirectoryTree&) = delete;

    const platform::PathRules& rules() const { return m_rules; }

    // `text` lower-cased where the system's names ignore case, as it is
    // elsewhere.
    std::string fold(std::string text) const;
    // Whether `root` is a root path of this system: any absolute path on
    // POSIX, a drive letter, a colon and the separator where names ignore
    // case.
    bool isDriveRoot(const std::string& root) const;

    // Drops every entry and makes `driveRoot` the root entry alone,
    // collapsed and not read, and the only row; the entries' serials start
    // again from 0.
    void setRoot(const std::string& driveRoot);
    // Null before the first setRoot.
    Node* root() const { return m_root.get(); }
    // The number of entries made since the last setRoot.
    std::size_t nodeCount() const { return m_nodeCount; }

    // The full path of `node`: the root's path, then each name as the file
    // system spells it, joined by the system's separator.
    std::string pathOf(const Node* node) const;
    // The directories from below the root down to `node`, as they were
    // listed; the names point into the nodes.
    std::vector<platform::ListedDirectory> wayTo(const Node* node) const;

    // Reads the sub-directories of `node` if it has not been read (see the
    // definition); throws platform::InOutError with the not-ready code when
    // the drive has not answered in time, and `node` then stays unread.
    void read(Node* node);
    // Reads `node` if need be (throwing as read does), then marks it
    // expanded. Rows are rebuilt by rebuildRows.
    void expand(Node* node);
    void collapse(Node* node);
    // Marks `node` and every entry below it that was read and has
    // sub-entries expanded, reading nothing; gives those that were not
    // expanded before.
    std::vector<const Node*> expandRead(Node* node);

    // Makes the rows again from the entries and what is expanded; gives the
    // rows there were before.
    std::vector<Node*> rebuildRows();
    const std::vector<Node*>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The entry shown in `row`, or null for a row out of range.
    Node* nodeAt(int row) const;
    // The row `node` is shown in as of the last rebuildRows, or -1.
    int rowOf(const Node* node) const;

private:
    Node* adopt(Node* parent, std::string name, platform::FileId id);

    platform::PathRules m_rules;
    // Gives a fresh enumeration for each directory read.
    platform::EnumerationSource m_source;
    std::unique_ptr<Node> m_root;
    std::size_t m_nodeCount = 0;
    std::vector<Node*> m_rows;
    unsigned m_generation = 0;
};

}  // namespace zorvane::ui
