// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tdirectoryoutline.h"

#include "platform/attributes.h"
#include "platform/current_directory.h"
#include "platform/deadline.h"
#include "platform/in_out_error.h"
#include "platform/volumes.h"
#include "platform/wildcard.h"
#include "search/file_search.h"
#include "ui/atspi_events.h"
#include "ui/control_pictures.h"
#include "ui/pictures.h"
#include "ui/tdirectoryoutlineaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <utility>

namespace zorvane::ui {

namespace {

// Pixels per level of the outline and the space a picture takes.
constexpr int kIndent = 16;
constexpr int kPictureLeft = 2;
constexpr int kPictureWidth = 16;
constexpr int kTextGap = 3;
constexpr int kTextPadding = 2;

}  // namespace

// One entry: a directory name as the file system spells it (exact bytes),
// the identity its parent's listing gave it, its sub-entries once read, and
// where it stands among the visible rows.
struct TDirectoryOutline::Node {
    std::string name;  // the drive's root path for the root entry
    platform::FileId id = 0;
    Node* parent = nullptr;
    int level = 0;
    int indexInParent = 0;
    bool read = false;
    bool expanded = false;
    std::vector<std::unique_ptr<Node>> children;

    // The text cache, filled by layoutText the first time the entry is laid
    // out or asked for its text: painting draws shownText in textWidth
    // pixels without decoding or measuring the name again. A change of font
    // empties the width (-1) only.
    QString text;       // the name as text, as it is (what screen readers read)
    QString shownText;  // as painted: control characters as their pictures
    int textWidth = -1;
    // The entry's row while rowGeneration is the tree's (see rowOf).
    int row = -1;
    unsigned rowGeneration = 0;

    bool hasChildren() const { return !children.empty(); }
};

TDirectoryOutline::TDirectoryOutline(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_rules(platform::nativePathRules()),
      m_beep([] { QApplication::beep(); }),
      m_pictureOpen(openFolderPicture()),
      m_pictureClosed(closedFolderPicture()),
      m_pictureLeaf(leafPicture()),
      m_directory(fold(platform::currentDirectory()))
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    installDirectoryOutlineAccessibility();
    updateMetrics();
}

TDirectoryOutline::~TDirectoryOutline() = default;

void TDirectoryOutline::setBeep(std::function<void()> beep)
{
    m_beep = std::move(beep);
}

const QPixmap& TDirectoryOutline::picture(Picture which) const
{
    switch (which) {
    case Picture::Open:
        return m_pictureOpen;
    case Picture::Closed:
        return m_pictureClosed;
    case Picture::Leaf:
        break;
    }
    return m_pictureLeaf;
}

int TDirectoryOutline::pictureLeft(int level) const
{
    return level * kIndent + kPictureLeft;
}

int TDirectoryOutline::textLeft(int level) const
{
    return pictureLeft(level) + kPictureWidth + kTextGap;
}

void TDirectoryOutline::beep()
{
    if (m_beep)
        m_beep();
}

std::string TDirectoryOutline::Drive() const
{
    return m_drive;
}

std::string TDirectoryOutline::Directory() const
{
    return m_directory;
}

std::string TDirectoryOutline::fold(std::string text) const
{
    if (m_rules.foldsCase) {
        std::string scratch;
        platform::lowerInPlace(text, m_rules.letterCase, scratch);
    }
    return text;
}

bool TDirectoryOutline::isDriveRoot(const std::string& root) const
{
    if (root.empty() || root.find('\0') != std::string::npos)
        return false;
    if (!m_rules.foldsCase)
        return root.front() == '/';
    // A drive letter, a colon and a backslash.
    const char letter = platform::lowerAscii(root[0]);
    return root.size() == 3 && letter >= 'a' && letter <= 'z' && root[1] == ':' && root[2] == m_rules.separator;
}

void TDirectoryOutline::setDrive(const std::string& driveRoot)
{
    if (!isDriveRoot(driveRoot) || fold(driveRoot) == fold(m_drive))
        return;
    // Entered first: when the drive cannot be entered the tree keeps its
    // drive, entries and current directory, and the same drive is tried
    // again the next time it is chosen. A drive that does not answer (a
    // network share whose server is gone) would hold the window in the
    // system for minutes: it is given a few seconds, then is not ready.
    platform::checkVolumeAnswers(driveRoot);
    platform::setCurrentDirectory(driveRoot);

    m_drive = driveRoot;
    m_directory = fold(driveRoot);
    m_root = std::make_unique<Node>();
    m_root->name = driveRoot;
    m_selected = m_root.get();
    m_pressedRow = -1;
    rebuildRows(true);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    announceSelection();
}

// The directories from below the root down to `node`, as they were listed.
std::vector<platform::ListedDirectory> TDirectoryOutline::wayTo(const Node* node) const
{
    std::vector<platform::ListedDirectory> way(static_cast<std::size_t>(node->level));
    for (; node->parent; node = node->parent)
        way[static_cast<std::size_t>(node->level - 1)] = {node->name, node->id};
    return way;
}

std::string TDirectoryOutline::pathOf(const Node* node) const
{
    if (!node->parent)
        return node->name;
    std::string path = pathOf(node->parent);
    if (path.empty() || path.back() != m_rules.separator)
        path.push_back(m_rules.separator);
    path.append(node->name);
    return path;
}

namespace {

struct Found {
    std::string key;
    std::string name;
    platform::FileId id;
};

// The sub-directories the tree lists of the directory `way` names below the
// drive's root `root`, unsorted (see TDirectoryOutline::read). Owns all it
// reads from, its own enumeration too: it runs on a thread of its own that
// a drive which does not answer may hold for good.
struct SubDirectoryListing {
    std::string root;
    std::vector<std::pair<std::string, platform::FileId>> way;
    char separator;

    std::vector<Found> operator()() const
    {
        std::vector<Found> found;
        const std::unique_ptr<platform::DirectoryEnumeration> enumeration = platform::newNativeEnumeration();
        platform::EnumerationGuard guard(*enumeration);
        auto step = enumeration->open(search::AppendPathDelimiter(root, separator), platform::attr::Directory);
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
void TDirectoryOutline::read(Node* node)
{
    if (node->read)
        return;

    SubDirectoryListing listing{m_root->name, {}, m_rules.separator};
    for (const platform::ListedDirectory& below : wayTo(node))
        listing.way.emplace_back(std::string(below.name), below.id);
    std::optional<std::vector<Found>> answer = platform::answerWithin(platform::kChosenVolumePatience, listing);
    if (!answer)
        throw platform::InOutError(platform::notReadyErrorCode());
    node->read = true;
    std::vector<Found>& found = *answer;
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });

    node->children.reserve(found.size());
    for (auto& entry : found) {
        auto child = std::make_unique<Node>();
        child->name = std::move(entry.name);
        child->id = entry.id;
        child->parent = node;
        child->level = node->level + 1;
        child->indexInParent = static_cast<int>(node->children.size());
        node->children.push_back(std::move(child));
    }
}

void TDirectoryOutline::rebuildRows(bool replaced)
{
    ++m_generation;
    std::vector<Node*> before;
    const int previousCount = rowCount();
    if (!replaced)
        before.swap(m_visible);
    m_visible.clear();
    m_contentWidth = 0;
    if (m_root) {
        // Depth first without recursion: deep trees stay cheap.
        std::vector<Node*> pending{m_root.get()};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            node->row = static_cast<int>(m_visible.size());
            node->rowGeneration = m_generation;
            m_visible.push_back(node);
            if (node->expanded) {
                for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                    pending.push_back(it->get());
            }
        }
        for (Node* node : m_visible)
            m_contentWidth = std::max(m_contentWidth, textLeft(node->level) + layoutText(node) + 2 * kTextPadding);
    }
    updateScrollBars();
    viewport()->update();
    announceRows(before, replaced, previousCount);
}

// Tells the accessibility layer which rows came or went: one block of rows
// inserted (an entry expanded) or removed (collapsed), or a new list when
// rows came and went at once.
void TDirectoryOutline::announceRows(const std::vector<Node*>& before, bool replaced, int previousCount)
{
    const std::vector<Node*>& after = m_visible;
    std::size_t same = 0;
    if (!replaced) {
        while (same < before.size() && same < after.size() && before[same] == after[same])
            ++same;
        if (same == before.size() && same == after.size())
            return;
    }
    std::size_t sameAtEnd = 0;
    if (!replaced) {
        while (same + sameAtEnd < before.size() && same + sameAtEnd < after.size()
               && before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd])
            ++sameAtEnd;
    }
    ++m_rowsVersion;
    const int removed = static_cast<int>(before.size() - same - sameAtEnd);
    const int inserted = static_cast<int>(after.size() - same - sameAtEnd);
    using Change = QAccessibleTableModelChangeEvent;
    Change event(this, replaced || (removed > 0 && inserted > 0) ? Change::ModelReset
                       : inserted > 0                            ? Change::RowsInserted
                                                                 : Change::RowsRemoved);
    if (event.modelChangeType() != Change::ModelReset) {
        event.setFirstRow(static_cast<int>(same));
        event.setLastRow(static_cast<int>(same) + std::max(inserted, removed) - 1);
        event.setFirstColumn(0);
        event.setLastColumn(0);
    }
    QAccessible::updateAccessibility(&event);
    // Qt's AT-SPI bridge passes none of these on: the rows that went, then
    // those that came (every row, for a new list).
    QAccessibleInterface* tree = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(this) : nullptr;
    if (!tree)
        return;
    if (replaced) {
        atspi::announceRowsRemoved(tree, 0, previousCount);
        atspi::announceRowsInserted(tree, 0, rowCount());
    } else {
        atspi::announceRowsRemoved(tree, static_cast<int>(same), removed);
        atspi::announceRowsInserted(tree, static_cast<int>(same), inserted);
    }
}

// The selected row is the selected and, while the tree has the focus, the
// focused child of the tree.
void TDirectoryOutline::announceSelection()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(row);
    QAccessible::updateAccessibility(&selection);
}

// An entry with sub-entries went from collapsed to expanded or back; one
// read for the first time without any stopped being expandable.
void TDirectoryOutline::announceExpansion(const Node* node)
{
    const int row = rowOf(node);
    if (row < 0)
        return;
    QAccessible::State changed;
    changed.collapsed = true;
    if (node->hasChildren())
        changed.expanded = true;
    else
        changed.expandable = true;
    QAccessibleStateChangeEvent event(this, changed);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
    // Qt's AT-SPI bridge has no mapping for these states and drops them.
    if (QAccessibleInterface* tree = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(this) : nullptr) {
        QAccessibleInterface* item = tree->child(row);
        if (node->hasChildren()) {
            atspi::announceState(item, "expanded", node->expanded);
            atspi::announceState(item, "collapsed", !node->expanded);
        } else {
            atspi::announceState(item, "expandable", false);
            atspi::announceState(item, "collapsed", false);
        }
    }
}

int TDirectoryOutline::rowOf(const Node* node) const
{
    return node && node->rowGeneration == m_generation ? node->row : -1;
}

int TDirectoryOutline::layoutText(Node* node) const
{
    if (node->text.isNull()) {
        const std::string shown = fold(node->name);
        node->text = QString::fromLocal8Bit(shown.data(), static_cast<qsizetype>(shown.size()));
        node->shownText = withControlPictures(node->text);
    }
    if (node->textWidth < 0)
        node->textWidth = fontMetrics().horizontalAdvance(node->shownText);
    return node->textWidth;
}

void TDirectoryOutline::select(Node* node)
{
    if (!node || node == m_selected)
        return;
    m_selected = node;
    scrollToRow(rowOf(node));
    viewport()->update();
    announceSelection();
    std::string path = fold(pathOf(node));
    if (path == m_directory)
        return;
    // The current directory changes before the process's does: when the
    // directory cannot be entered, the tree still names it. It is entered
    // the way it was read, so a directory on the way that has become a link
    // or another directory since it was listed is not entered ("File not
    // found"), and the process stays where it was.
    m_directory = std::move(path);
    // By its full path, which crosses every mount on the way (a share can be
    // mounted on any directory of another drive).
    platform::checkVolumeAnswers(pathOf(node));
    platform::enterDirectoryBelow(m_root->name, wayTo(node));
}

void TDirectoryOutline::expand(Node* node)
{
    if (!node || node->expanded)
        return;
    const bool wasRead = node->read;
    read(node);
    node->expanded = true;
    rebuildRows();
    if (node->hasChildren() || !wasRead)
        announceExpansion(node);
}

void TDirectoryOutline::collapse(Node* node)
{
    if (!node || !node->expanded)
        return;
    node->expanded = false;
    rebuildRows();
    if (node->hasChildren())
        announceExpansion(node);
    for (Node* above = m_selected ? m_selected->parent : nullptr; above; above = above->parent) {
        if (above == node) {
            select(node);
            break;
        }
    }
}

void TDirectoryOutline::fullExpand(Node* node)
{
    if (!node)
        return;
    std::vector<Node*> pending{node};
    std::vector<const Node*> opened;
    while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        if (!current->read || !current->hasChildren())
            continue;
        if (!current->expanded)
            opened.push_back(current);
        current->expanded = true;
        for (auto& child : current->children)
            pending.push_back(child.get());
    }
    rebuildRows();
    for (const Node* current : opened)
        announceExpansion(current);
}

int TDirectoryOutline::selectedRow() const
{
    return rowOf(m_selected);
}

TDirectoryOutline::Node* TDirectoryOutline::nodeAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_visible[static_cast<std::size_t>(row)] : nullptr;
}

int TDirectoryOutline::rowLevel(int row) const
{
    const Node* node = nodeAt(row);
    return node ? node->level : -1;
}

QString TDirectoryOutline::rowText(int row) const
{
    Node* node = nodeAt(row);
    if (!node)
        return {};
    layoutText(node);
    return node->text;
}

QString TDirectoryOutline::rowShownText(int row) const
{
    Node* node = nodeAt(row);
    if (!node)
        return {};
    layoutText(node);
    return node->shownText;
}

std::string TDirectoryOutline::rowPath(int row) const
{
    const Node* node = nodeAt(row);
    return node ? pathOf(node) : std::string();
}

bool TDirectoryOutline::isRowExpanded(int row) const
{
    const Node* node = nodeAt(row);
    return node && node->expanded;
}

bool TDirectoryOutline::isRowExpandable(int row) const
{
    const Node* node = nodeAt(row);
    return node && (!node->read || node->hasChildren());
}

QRect TDirectoryOutline::rowRect(int row) const
{
    if (!nodeAt(row))
        return {};
    return QRect(0, (row - verticalScrollBar()->value()) * m_rowHeight, viewport()->width(), m_rowHeight);
}

TDirectoryOutline::Picture TDirectoryOutline::rowPicture(int row) const
{
    const Node* node = nodeAt(row);
    if (!node || !node->hasChildren())
        return Picture::Leaf;
    return node->expanded ? Picture::Open : Picture::Closed;
}

void TDirectoryOutline::selectRow(int row)
{
    select(nodeAt(row));
}

void TDirectoryOutline::expandRow(int row)
{
    expand(nodeAt(row));
}

void TDirectoryOutline::collapseRow(int row)
{
    collapse(nodeAt(row));
}

void TDirectoryOutline::toggleRow(int row)
{
    Node* node = nodeAt(row);
    if (!node)
        return;
    if (node->expanded)
        collapse(node);
    else
        expand(node);
}

void TDirectoryOutline::keyPressEvent(QKeyEvent* event)
{
    if (!m_selected) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int row = selectedRow();
    Node* node = m_selected;
    switch (event->key()) {
    case Qt::Key_Up:
        if (control) {
            if (node->parent && node->indexInParent > 0)
                select(node->parent->children[node->indexInParent - 1].get());
            else
                beep();
        } else {
            selectRow(row - 1);
        }
        break;
    case Qt::Key_Down:
        if (control) {
            if (node->parent && node->indexInParent + 1 < static_cast<int>(node->parent->children.size()))
                select(node->parent->children[node->indexInParent + 1].get());
            else
                beep();
        } else {
            selectRow(row + 1);
        }
        break;
    case Qt::Key_PageUp:
        selectRow(std::max(0, row - pageRows()));
        break;
    case Qt::Key_PageDown:
        selectRow(std::min(rowCount() - 1, row + pageRows()));
        break;
    case Qt::Key_Home:
        selectRow(0);
        break;
    case Qt::Key_End:
        selectRow(rowCount() - 1);
        break;
    case Qt::Key_Left:
        if (node->parent)
            select(node->parent);
        else
            beep();
        break;
    case Qt::Key_Right:
        if (node->expanded && node->hasChildren())
            select(node->children.front().get());
        else
            beep();
        break;
    case Qt::Key_Plus:
        expand(node);
        break;
    case Qt::Key_Minus:
        collapse(node);
        break;
    case Qt::Key_Asterisk:
        if (control && (event->modifiers() & Qt::KeypadModifier))
            fullExpand(m_root.get());
        else
            fullExpand(node);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toggleRow(row);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

int TDirectoryOutline::rowAt(const QPoint& position) const
{
    if (position.y() < 0)
        return -1;
    const int row = verticalScrollBar()->value() + position.y() / m_rowHeight;
    return row < rowCount() ? row : -1;
}

void TDirectoryOutline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressedRow = rowAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// A click selects when the button is released, over the entry it was
// pressed on.
void TDirectoryOutline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    const bool sameRow = row == m_pressedRow;
    m_pressedRow = -1;
    if (row >= 0 && sameRow)
        selectRow(row);
    event->accept();
}

void TDirectoryOutline::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of the pair selected the entry under the pointer on
    // its release; the pair toggles that entry.
    const int row = rowAt(event->position().toPoint());
    m_pressedRow = row;
    if (row >= 0)
        selectRow(row);
    toggleRow(selectedRow());
    event->accept();
}

// Each notch of the wheel moves the selection one entry, as the arrow keys do.
void TDirectoryOutline::wheelEvent(QWheelEvent* event)
{
    m_wheelRemainder += event->angleDelta().y();
    while (m_wheelRemainder >= 120) {
        m_wheelRemainder -= 120;
        selectRow(selectedRow() - 1);
    }
    while (m_wheelRemainder <= -120) {
        m_wheelRemainder += 120;
        selectRow(selectedRow() + 1);
    }
    event->accept();
}

int TDirectoryOutline::pageRows() const
{
    return std::max(1, viewport()->height() / m_rowHeight);
}

void TDirectoryOutline::scrollToRow(int row)
{
    if (row < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int visible = pageRows();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
}

void TDirectoryOutline::updateMetrics()
{
    // Qt reports the pixel height of a font given in points at the screen's
    // logical resolution: 11 for 8 points at 96 dpi, giving 13.
    m_rowHeight = std::max(1, QFontInfo(font()).pixelSize() * 12 / 10);
    if (m_root) {
        std::vector<Node*> pending{m_root.get()};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            node->textWidth = -1;
            for (auto& child : node->children)
                pending.push_back(child.get());
        }
    }
    rebuildRows();
}

void TDirectoryOutline::updateScrollBars()
{
    const QSize area = viewport()->size();
    QScrollBar* vertical = verticalScrollBar();
    const int visible = std::max(1, area.height() / m_rowHeight);
    vertical->setRange(0, std::max(0, rowCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_contentWidth - area.width()));
    horizontal->setPageStep(std::max(1, area.width()));
    horizontal->setSingleStep(kIndent);
    // The rows changed, or the room for them did (a scroll bar came or went,
    // which shrinks or grows the viewport): the selected row stays in view,
    // whole.
    scrollToRow(selectedRow());
}

void TDirectoryOutline::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TDirectoryOutline::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMetrics();
}

// The focus rectangle comes and goes with the focus.
void TDirectoryOutline::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    announceFocusedRow();
    // QWidget announces the tree as a whole once this returns (a click, Tab,
    // the window coming to the front), which would leave the screen reader
    // on the tree rather than on the row the keys act on: the row is told
    // again after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                announceFocusedRow();
        },
        Qt::QueuedConnection);
}

void TDirectoryOutline::announceFocusedRow()
{
    if (const int row = selectedRow(); row >= 0 && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
    }
}

void TDirectoryOutline::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TDirectoryOutline::scrollContentsBy(int, int)
{
    viewport()->update();
}

QSize TDirectoryOutline::viewportSizeHint() const
{
    return QSize(m_contentWidth, rowCount() * m_rowHeight);
}

void TDirectoryOutline::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const int first = verticalScrollBar()->value();
    const int left = -horizontalScrollBar()->value();
    const int last = std::min(rowCount(), first + viewport()->height() / m_rowHeight + 2);
    QPen linePen(colours.color(QPalette::Mid));
    linePen.setStyle(Qt::DotLine);

    for (int row = first; row < last; ++row) {
        Node* node = m_visible[row];
        const int top = (row - first) * m_rowHeight;
        const int middle = top + m_rowHeight / 2;

        // Tree lines, none for the top-level entry: a branch to this entry
        // from its parent's picture, and the lines of the ancestors that
        // have entries further down.
        painter.setPen(linePen);
        if (node->level > 0) {
            const int branch = left + pictureLeft(node->level - 1) + kPictureWidth / 2;
            const bool lastChild = node->indexInParent + 1 == static_cast<int>(node->parent->children.size());
            painter.drawLine(branch, top, branch, lastChild ? middle : top + m_rowHeight - 1);
            painter.drawLine(branch, middle, left + pictureLeft(node->level) - 1, middle);
            for (const Node* above = node->parent; above && above->level > 0; above = above->parent) {
                if (above->indexInParent + 1 < static_cast<int>(above->parent->children.size())) {
                    const int x = left + pictureLeft(above->level - 1) + kPictureWidth / 2;
                    painter.drawLine(x, top, x, top + m_rowHeight - 1);
                }
            }
        }

        // The picture at its own size, centred on the row and cut to it.
        const QPixmap& shown = picture(rowPicture(row));
        painter.save();
        painter.setClipRect(QRect(0, top, viewport()->width(), m_rowHeight));
        painter.drawPixmap(left + pictureLeft(node->level), top + (m_rowHeight - shown.height()) / 2, shown);
        painter.restore();

        const int width = layoutText(node);
        const QRect textRect(left + textLeft(node->level), top, width + 2 * kTextPadding, m_rowHeight);
        const bool selected = node == m_selected;
        if (selected)
            painter.fillRect(textRect, colours.brush(QPalette::Highlight));
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(textRect.adjusted(kTextPadding, 0, -kTextPadding, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, node->shownText);
        if (selected && hasFocus()) {
            // The focus rectangle (the window stores the outline with
            // DrawFocusRect), drawn here rather than by the style: some
            // styles draw focus frames only after a keyboard focus change.
            QPen dotted(colours.color(QPalette::HighlightedText));
            dotted.setStyle(Qt::DotLine);
            painter.setPen(dotted);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(textRect.adjusted(0, 0, -1, -1));
        }
    }
}

}  // namespace zorvane::ui
