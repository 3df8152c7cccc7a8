// SPDX-License-Identifier: GPL-3.0-or-later
// Systems without Qt's AT-SPI bridge: Qt's own accessibility events are all
// a screen reader gets.
#include "ui/atspi_events.h"

namespace zorvane::ui::atspi {

void useTreeItemRole() {}

void announceState(QAccessibleInterface*, const char*, bool) {}

void announceRowsInserted(QAccessibleInterface*, int, int) {}

void announceRowsRemoved(QAccessibleInterface*, int, int) {}

}  // namespace zorvane::ui::atspi
