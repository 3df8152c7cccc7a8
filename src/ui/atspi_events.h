// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt's AT-SPI bridge (the link to screen readers on Linux desktops)
// leaves out for the directory tree, said on the bridge's own connection:
// rows as tree items rather than table cells, the expanded, collapsed and
// expandable states as they change, and rows coming and going. Elsewhere
// (Windows, a system without the bridge, no screen reader) each of these
// does nothing.
#pragma once

class QAccessibleInterface;

namespace zorvane::ui::atspi {

// Makes the bridge report QAccessible::TreeItem as AT-SPI's tree item
// (Qt 6.4 reports it as a table cell). The bridge fills its table of roles
// again whenever a screen reader turns it on, so a row calls this each time
// its role is asked, before the bridge looks the role up; cheap when done.
void useTreeItemRole();

// Tells listeners that `state` ("expanded", "collapsed", "expandable") of
// `object` is now `on`.
void announceState(QAccessibleInterface* object, const char* state, bool on);

// Tells listeners that `count` rows starting at `first` came into `tree`
// (row-inserted, then children-changed:add for each of the first rows) or
// left it (row-deleted, children-changed:remove).
void announceRowsInserted(QAccessibleInterface* tree, int first, int count);
void announceRowsRemoved(QAccessibleInterface* tree, int first, int count);

}  // namespace zorvane::ui::atspi
