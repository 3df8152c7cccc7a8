// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing a directory in the window as a user does, for the tests that
// search from it.
#pragma once

#include "ui/form.h"

#include <QString>

#include <string>

namespace zorvane::testing {

// Picks the volume that holds `path` in the drive picker with the arrow
// keys, then walks the tree down to `path`: "+" expands the selected entry,
// and the wanted sub-entry is selected straight away, as a click would
// (stepping down through its siblings would enter each of them, and other
// tests create and remove directories beside ours all the time). Empty on
// success, else what went wrong; an error the window raises on the way is
// thrown.
QString chooseDirectory(ui::TMainForm& form, const std::string& path);

}  // namespace zorvane::testing
