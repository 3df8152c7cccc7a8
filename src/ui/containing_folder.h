// SPDX-License-Identifier: GPL-3.0-or-later
// Shows a result in the desktop's file manager: the folder that holds it,
// with the file picked out where the file manager can do that.
#pragma once

#include <string>

namespace zorvane::ui {

// Opens the folder holding `path` (a full path in the system's 8-bit
// encoding, as the results list keeps it). Linux and other freedesktop.org
// desktops: the file manager's org.freedesktop.FileManager1 ShowItems over
// the session D-Bus when a file manager is on the bus or can be started by
// it, with `path`'s file URI (its bytes percent-encoded, so any name gets
// there); otherwise, or when that call fails, xdg-open of the folder.
// Windows: Explorer with the file selected.
// Throws std::runtime_error with the reason when nothing could be asked to
// show it; a D-Bus call that fails later, with its fall-back failing too,
// is reported the same way from the event loop (the window's error display
// shows it).
void showContainingFolder(const std::string& path);

}  // namespace zorvane::ui
