// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader sees of the directory tree: a tree whose children
// are the rows shown, top to bottom (also those scrolled out of view), each
// with the text it shows, whether it is expanded, collapsed or cannot be
// expanded, whether it is selected, and its level ("第 N 级", the drive's
// root being level 1) as its description.
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace zorvane::ui {

class TDirectoryOutline;

// Makes QAccessible build TDirectoryOutlineAccessible for every directory
// tree. Called by the tree's constructor; later calls do nothing.
void installDirectoryOutlineAccessibility();

class TDirectoryOutlineAccessible final : public QAccessibleWidget {
public:
    explicit TDirectoryOutlineAccessible(TDirectoryOutline* outline);
    ~TDirectoryOutlineAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    TDirectoryOutline* outline() const;
    // Drops the rows' interfaces made before the rows last changed: a row's
    // interface stands for one entry, not for a place in the list.
    void forgetStaleRows() const;

    mutable QHash<int, QAccessible::Id> m_rows;
    mutable unsigned m_rowsVersion = 0;
};

// One row of the tree, by its index among the rows shown.
class TDirectoryOutlineRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TDirectoryOutlineRowAccessible(TDirectoryOutline* outline, int row);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Select the row (press), expand or collapse it (toggle).
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    int row() const { return m_row; }
    TDirectoryOutline* outline() const { return m_outline; }

private:
    QPointer<TDirectoryOutline> m_outline;
    int m_row;
};

}  // namespace zorvane::ui
