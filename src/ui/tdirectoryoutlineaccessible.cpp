// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tdirectoryoutlineaccessible.h"

#include "ui/atspi_events.h"
#include "ui/handler_errors.h"
#include "ui/tdirectoryoutline.h"

#include <QMetaObject>
#include <QScrollBar>
#include <QWidget>

namespace zorvane::ui {

namespace {

// Returns null for any class but the tree, so other widgets get their interfaces elsewhere; the
// cast also turns away an object whose class name matches but is not a tree.
QAccessibleInterface* outlineFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(TDirectoryOutline::staticMetaObject.className()))
        return nullptr;
    auto* outline = qobject_cast<TDirectoryOutline*>(object);
    return outline ? new TDirectoryOutlineAccessible(outline) : nullptr;
}

}  // namespace

void installDirectoryOutlineAccessibility()
{
    // The function-local static runs its initialiser only once, so the factory is installed a
    // single time however many trees are constructed.
    static const bool installed = [] {
        QAccessible::installFactory(outlineFactory);
        return true;
    }();
    (void)installed;
}

// --- the tree ---------------------------------------------------------------

TDirectoryOutlineAccessible::TDirectoryOutlineAccessible(TDirectoryOutline* outline)
    : QAccessibleWidget(outline, QAccessible::Tree)
{
}

// Removes the rows' interfaces this tree registered, so none stays in QAccessible's cache once the
// tree's interface is gone.
TDirectoryOutlineAccessible::~TDirectoryOutlineAccessible()
{
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

TDirectoryOutline* TDirectoryOutlineAccessible::outline() const
{
    return static_cast<TDirectoryOutline*>(widget());
}

void TDirectoryOutlineAccessible::forgetStaleRows() const
{
    // The tree's counter changes whenever rows come or go. After row 2 is expanded, for example,
    // the interface cached for index 5 may now stand for another entry, so every cached interface
    // is dropped and remade on demand.
    const unsigned version = outline()->rowsVersion();
    if (version == m_rowsVersion)
        return;
    m_rowsVersion = version;
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}

int TDirectoryOutlineAccessible::childCount() const
{
    return outline()->rowCount();
}

QAccessibleInterface* TDirectoryOutlineAccessible::child(int index) const
{
    // Out-of-range indexes give null before the cache is touched, so no interface is made for a
    // row that does not exist.
    if (index < 0 || index >= outline()->rowCount())
        return nullptr;
    forgetStaleRows();
    // Hands out the interface already registered for this index, so a screen reader gets the same
    // object for a row for as long as the rows stay unchanged.
    if (const auto found = m_rows.constFind(index); found != m_rows.cend())
        return QAccessible::accessibleInterface(*found);
    // Owned by QAccessible's cache from here on; removed from it when the
    // rows change or the tree goes.
    auto* row = new TDirectoryOutlineRowAccessible(outline(), index);
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int TDirectoryOutlineAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only rows of this same tree can have an index here; anything else gives -1.
    const auto* rowChild = dynamic_cast<const TDirectoryOutlineRowAccessible*>(child);
    if (!rowChild || rowChild->outline() != outline())
        return -1;
    forgetStaleRows();
    const int row = rowChild->row();
    const auto found = m_rows.constFind(row);
    // An interface that is not the one now cached for its index gives -1 rather than the index of
    // whatever row sits there.
    if (found == m_rows.cend() || QAccessible::accessibleInterface(*found) != child)
        return -1;
    return row;
}

QAccessibleInterface* TDirectoryOutlineAccessible::childAt(int x, int y) const
{
    // x and y are screen coordinates. A point outside the viewport gives null. A point inside it
    // but below the last row gives rowAt's -1, which child turns into null.
    const QPoint inViewport = outline()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!outline()->viewport()->rect().contains(inViewport))
        return nullptr;
    return child(outline()->rowAt(inViewport));
}

QAccessibleInterface* TDirectoryOutlineAccessible::focusChild() const
{
    // Without the focus, the tree names no focused child. With it, the focused child is the
    // selected row, or the tree itself when child finds no row for the selected index.
    if (!outline()->hasFocus())
        return nullptr;
    QAccessibleInterface* selected = child(outline()->selectedRow());
    return selected ? selected : const_cast<TDirectoryOutlineAccessible*>(this);
}

// --- a row ------------------------------------------------------------------

TDirectoryOutlineRowAccessible::TDirectoryOutlineRowAccessible(TDirectoryOutline* outline, int row)
    : m_outline(outline), m_row(row)
{
}

bool TDirectoryOutlineRowAccessible::isValid() const
{
    // The row is a place in the list, not an entry. It stays valid while the tree exists and has
    // that many rows.
    return m_outline && m_row >= 0 && m_row < m_outline->rowCount();
}

// No object of its own: QAccessible keeps one interface per object, and the
// tree's object is the tree's.
QObject* TDirectoryOutlineRowAccessible::object() const
{
    return nullptr;
}

QWindow* TDirectoryOutlineRowAccessible::window() const
{
    // The QPointer becomes null once the tree is deleted.
    if (!m_outline)
        return nullptr;
    const QWidget* top = m_outline->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* TDirectoryOutlineRowAccessible::parent() const
{
    return m_outline ? QAccessible::queryAccessibleInterface(m_outline.data()) : nullptr;
}

QAccessibleInterface* TDirectoryOutlineRowAccessible::child(int) const
{
    return nullptr;
}

int TDirectoryOutlineRowAccessible::childCount() const
{
    return 0;
}

int TDirectoryOutlineRowAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* TDirectoryOutlineRowAccessible::childAt(int, int) const
{
    return nullptr;
}

QString TDirectoryOutlineRowAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        // The name keeps control characters as they are, not the pictures painted for them.
        return m_outline->rowText(m_row);
    case QAccessible::Description:
        // rowLevel counts from 0, so the drive's root reads as "第 1 级" and its sub-directories as
        // "第 2 级".
        return QStringLiteral("第 %1 级").arg(m_outline->rowLevel(m_row) + 1);
    default:
        return {};
    }
}

void TDirectoryOutlineRowAccessible::setText(QAccessible::Text, const QString&) {}

// The whole width of the tree's viewport, on the screen.
QRect TDirectoryOutlineRowAccessible::rect() const
{
    if (!isValid())
        return {};
    // rowRect is in viewport coordinates; only its corner is mapped to the screen, and the size
    // stays as it is.
    const QRect inViewport = m_outline->rowRect(m_row);
    return QRect(m_outline->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

QAccessible::Role TDirectoryOutlineRowAccessible::role() const
{
    // The bridge asks the role, then looks it up.
    atspi::useTreeItemRole();
    return QAccessible::TreeItem;
}

QAccessible::State TDirectoryOutlineRowAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    // Only the selected row is focused, and only while the tree has the focus, matching
    // focusChild.
    if (m_outline->selectedRow() == m_row) {
        state.selected = true;
        state.focused = m_outline->hasFocus();
    }
    // An expandable row reports exactly one of expanded or collapsed; a row that cannot be
    // expanded reports neither.
    if (m_outline->isRowExpandable(m_row)) {
        state.expandable = true;
        if (m_outline->isRowExpanded(m_row))
            state.expanded = true;
        else
            state.collapsed = true;
    }
    // A row scrolled out of the viewport is offscreen but not invisible; invisible is kept for a
    // tree that is itself hidden.
    if (!m_outline->isVisible() || !m_outline->viewport()->rect().intersects(m_outline->rowRect(m_row))) {
        state.invisible = !m_outline->isVisible();
        state.offscreen = true;
    }
    if (!m_outline->isEnabled())
        state.disabled = true;
    return state;
}

void* TDirectoryOutlineRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; any other interface type gives null.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList TDirectoryOutlineRowAccessible::actionNames() const
{
    QStringList names{pressAction()};
    // Toggle is listed only for rows the tree could expand, so other rows list press alone.
    if (isValid() && m_outline->isRowExpandable(m_row))
        names << toggleAction();
    return names;
}

// Carried out from the event loop, like a key: a directory that cannot be
// entered goes to the error display, as a key's error does.
void TDirectoryOutlineRowAccessible::doAction(const QString& actionName)
{
    if (!isValid())
        return;
    // Selecting or toggling changes the rows, which can delete this interface before the queued
    // call runs, so the lambda captures copies of the row and the QPointer instead of using this
    // interface.
    const int row = m_row;
    if (actionName == pressAction()) {
        QMetaObject::invokeMethod(
            m_outline.data(),
            [outline = m_outline, row] {
                if (outline)
                    runHandler([&outline, row] { outline->selectRow(row); });
            },
            Qt::QueuedConnection);
    } else if (actionName == toggleAction()) {
        // Goes the same way as press. A tree deleted before the call runs is skipped by the
        // QPointer check.
        QMetaObject::invokeMethod(
            m_outline.data(),
            [outline = m_outline, row] {
                if (outline)
                    runHandler([&outline, row] { outline->toggleRow(row); });
            },
            Qt::QueuedConnection);
    }
}

QStringList TDirectoryOutlineRowAccessible::keyBindingsForAction(const QString& actionName) const
{
    // Return is named only for toggle; press lists no key.
    if (actionName == toggleAction())
        return {QStringLiteral("Return")};
    return {};
}

}  // namespace zorvane::ui
