// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tdirectoryoutline.h"

#include "platform/current_directory.h"
#include "platform/path_rules.h"
#include "platform/volumes.h"
#include "ui/atspi_events.h"
#include "ui/control_pictures.h"
#include "ui/handler_errors.h"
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

TDirectoryOutline::TDirectoryOutline(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_tree(platform::nativePathRules()),
      m_beep([] { QApplication::beep(); }),
      m_pictureOpen(openFolderPicture()),
      m_pictureClosed(closedFolderPicture()),
      m_pictureLeaf(leafPicture()),
      m_directory(m_tree.fold(platform::currentDirectory()))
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

void TDirectoryOutline::setDrive(const std::string& driveRoot)
{
    if (!m_tree.isDriveRoot(driveRoot) || m_tree.fold(driveRoot) == m_tree.fold(m_drive))
        return;
    // Entered first: when the drive cannot be entered the tree keeps its
    // drive, entries and current directory, and the same drive is tried
    // again the next time it is chosen. A drive that does not answer (a
    // network share whose server is gone) would hold the window in the
    // system for minutes: it is given a few seconds, then is not ready.
    platform::checkVolumeAnswers(driveRoot);
    platform::setCurrentDirectory(driveRoot);

    m_drive = driveRoot;
    m_directory = m_tree.fold(driveRoot);
    const int previousCount = rowCount();
    m_rowTexts.clear();
    m_tree.setRoot(driveRoot);
    m_selected = m_tree.root();
    m_pressedRow = -1;
    showRows();
    announceRows({}, true, previousCount);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    announceSelection();
}

void TDirectoryOutline::rebuildRows()
{
    const std::vector<Node*> before = m_tree.rebuildRows();
    showRows();
    announceRows(before, false, static_cast<int>(before.size()));
}

void TDirectoryOutline::showRows()
{
    m_contentWidth = 0;
    for (const Node* node : m_tree.rows())
        m_contentWidth = std::max(m_contentWidth, textLeft(node->level()) + layoutText(node).width + 2 * kTextPadding);
    updateScrollBars();
    viewport()->update();
}

// Tells the accessibility layer which rows came or went: one block of rows
// inserted (an entry expanded) or removed (collapsed), or a new list when
// rows came and went at once.
void TDirectoryOutline::announceRows(const std::vector<Node*>& before, bool replaced, int previousCount)
{
    const std::vector<Node*>& after = m_tree.rows();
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
            atspi::announceState(item, "expanded", node->isExpanded());
            atspi::announceState(item, "collapsed", !node->isExpanded());
        } else {
            atspi::announceState(item, "expandable", false);
            atspi::announceState(item, "collapsed", false);
        }
    }
}

int TDirectoryOutline::rowOf(const Node* node) const
{
    return m_tree.rowOf(node);
}

const TDirectoryOutline::RowText& TDirectoryOutline::layoutText(const Node* node) const
{
    if (m_rowTexts.size() <= node->serial())
        m_rowTexts.resize(m_tree.nodeCount());
    RowText& cached = m_rowTexts[node->serial()];
    if (cached.text.isNull()) {
        const std::string shown = m_tree.fold(node->name());
        cached.text = QString::fromLocal8Bit(shown.data(), static_cast<qsizetype>(shown.size()));
        cached.shownText = withControlPictures(cached.text);
    }
    if (cached.width < 0)
        cached.width = fontMetrics().horizontalAdvance(cached.shownText);
    return cached;
}

void TDirectoryOutline::select(Node* node)
{
    if (!node || node == m_selected)
        return;
    m_selected = node;
    scrollToRow(rowOf(node));
    viewport()->update();
    announceSelection();
    std::string path = m_tree.fold(m_tree.pathOf(node));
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
    platform::checkVolumeAnswers(m_tree.pathOf(node));
    platform::enterDirectoryBelow(m_tree.root()->name(), m_tree.wayTo(node));
}

void TDirectoryOutline::expand(Node* node)
{
    if (!node || node->isExpanded())
        return;
    const bool wasRead = node->isRead();
    m_tree.expand(node);
    rebuildRows();
    if (node->hasChildren() || !wasRead)
        announceExpansion(node);
}

void TDirectoryOutline::collapse(Node* node)
{
    if (!node || !node->isExpanded())
        return;
    m_tree.collapse(node);
    rebuildRows();
    if (node->hasChildren())
        announceExpansion(node);
    for (Node* above = m_selected ? m_selected->parent() : nullptr; above; above = above->parent()) {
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
    const std::vector<const Node*> opened = m_tree.expandRead(node);
    rebuildRows();
    for (const Node* current : opened)
        announceExpansion(current);
}

int TDirectoryOutline::selectedRow() const
{
    return rowOf(m_selected);
}

int TDirectoryOutline::rowLevel(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    return node ? node->level() : -1;
}

QString TDirectoryOutline::rowText(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    return node ? layoutText(node).text : QString();
}

QString TDirectoryOutline::rowShownText(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    return node ? layoutText(node).shownText : QString();
}

std::string TDirectoryOutline::rowPath(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    return node ? m_tree.pathOf(node) : std::string();
}

bool TDirectoryOutline::isRowExpanded(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    return node && node->isExpanded();
}

bool TDirectoryOutline::isRowExpandable(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    return node && node->isExpandable();
}

QRect TDirectoryOutline::rowRect(int row) const
{
    if (!m_tree.nodeAt(row))
        return {};
    return QRect(0, (row - verticalScrollBar()->value()) * m_rowHeight, viewport()->width(), m_rowHeight);
}

TDirectoryOutline::Picture TDirectoryOutline::rowPicture(int row) const
{
    const Node* node = m_tree.nodeAt(row);
    if (!node || !node->hasChildren())
        return Picture::Leaf;
    return node->isExpanded() ? Picture::Open : Picture::Closed;
}

void TDirectoryOutline::selectRow(int row)
{
    select(m_tree.nodeAt(row));
}

void TDirectoryOutline::expandRow(int row)
{
    expand(m_tree.nodeAt(row));
}

void TDirectoryOutline::collapseRow(int row)
{
    collapse(m_tree.nodeAt(row));
}

void TDirectoryOutline::toggleRow(int row)
{
    Node* node = m_tree.nodeAt(row);
    if (!node)
        return;
    if (node->isExpanded())
        collapse(node);
    else
        expand(node);
}

// Each handler below hands what it throws (a directory that cannot be
// entered) to the error display at its own boundary.
void TDirectoryOutline::keyPressEvent(QKeyEvent* event)
{
    runHandler([this, event] { pressKey(event); });
}

void TDirectoryOutline::pressKey(QKeyEvent* event)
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
            if (node->parent() && node->indexInParent() > 0)
                select(node->parent()->child(node->indexInParent() - 1));
            else
                beep();
        } else {
            selectRow(row - 1);
        }
        break;
    case Qt::Key_Down:
        if (control) {
            if (node->parent() && !node->isLastChild())
                select(node->parent()->child(node->indexInParent() + 1));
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
        if (node->parent())
            select(node->parent());
        else
            beep();
        break;
    case Qt::Key_Right:
        if (node->isExpanded() && node->hasChildren())
            select(node->child(0));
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
            fullExpand(m_tree.root());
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
    event->accept();
    if (row >= 0 && sameRow)
        runHandler([this, row] { selectRow(row); });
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
    event->accept();
    runHandler([this, row] {
        if (row >= 0)
            selectRow(row);
        toggleRow(selectedRow());
    });
}

// Each notch of the wheel moves the selection one entry, as the arrow keys do.
void TDirectoryOutline::wheelEvent(QWheelEvent* event)
{
    m_wheelRemainder += event->angleDelta().y();
    event->accept();
    runHandler([this] {
        while (m_wheelRemainder >= 120) {
            m_wheelRemainder -= 120;
            selectRow(selectedRow() - 1);
        }
        while (m_wheelRemainder <= -120) {
            m_wheelRemainder += 120;
            selectRow(selectedRow() + 1);
        }
    });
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
    for (RowText& cached : m_rowTexts)
        cached.width = -1;
    showRows();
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
        const Node* node = m_tree.nodeAt(row);
        const int top = (row - first) * m_rowHeight;
        const int middle = top + m_rowHeight / 2;

        // Tree lines, none for the top-level entry: a branch to this entry
        // from its parent's picture, and the lines of the ancestors that
        // have entries further down.
        painter.setPen(linePen);
        if (node->level() > 0) {
            const int branch = left + pictureLeft(node->level() - 1) + kPictureWidth / 2;
            painter.drawLine(branch, top, branch, node->isLastChild() ? middle : top + m_rowHeight - 1);
            painter.drawLine(branch, middle, left + pictureLeft(node->level()) - 1, middle);
            for (const Node* above = node->parent(); above && above->level() > 0; above = above->parent()) {
                if (!above->isLastChild()) {
                    const int x = left + pictureLeft(above->level() - 1) + kPictureWidth / 2;
                    painter.drawLine(x, top, x, top + m_rowHeight - 1);
                }
            }
        }

        // The picture at its own size, centred on the row and cut to it.
        const QPixmap& shown = picture(rowPicture(row));
        painter.save();
        painter.setClipRect(QRect(0, top, viewport()->width(), m_rowHeight));
        painter.drawPixmap(left + pictureLeft(node->level()), top + (m_rowHeight - shown.height()) / 2, shown);
        painter.restore();

        const RowText& text = layoutText(node);
        const QRect textRect(left + textLeft(node->level()), top, text.width + 2 * kTextPadding, m_rowHeight);
        const bool selected = node == m_selected;
        if (selected)
            painter.fillRect(textRect, colours.brush(QPalette::Highlight));
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(textRect.adjusted(kTextPadding, 0, -kTextPadding, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text.shownText);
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
