// SPDX-License-Identifier: GPL-3.0-or-later
// What the system lets this process use: processors and open files.
#pragma once

#include <chrono>
#include <cstddef>

namespace zorvane::platform {

// The processors the process's affinity allows, never more than the machine
// has and never fewer than one.
std::size_t usableCores();

// How many files the process may have open at once; SIZE_MAX when the
// system sets no such limit.
std::size_t openFileLimit();

// The processor time the calling thread has used so far.
std::chrono::nanoseconds threadProcessorTime();

// Raises the process's soft limit on open files to its hard limit, so that
// a walk has room to keep directories open; leaves it as it is where the
// system refuses. Called once at start.
void raiseOpenFileLimit() noexcept;

// The descriptors a walk may keep open at once, all its threads together:
// half of those the process can still open now (its limit less those already
// open), the other half left to the program around the walk (a window's
// display connection and fonts, the output). SIZE_MAX where the system sets
// no limit.
std::size_t walkDescriptorBudget();

}  // namespace zorvane::platform
