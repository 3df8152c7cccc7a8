// SPDX-License-Identifier: GPL-3.0-or-later
// What the system lets this process use: processors and open files.
#pragma once

#include <cstddef>

namespace zorvane::platform {

// The processors the process's affinity allows, never more than the machine
// has and never fewer than one.
std::size_t usableCores();

// How many files the process may have open at once; SIZE_MAX when the
// system sets no such limit.
std::size_t openFileLimit();

}  // namespace zorvane::platform
