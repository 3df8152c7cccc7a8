// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps Windows from asking the user to insert a disk while the program
// reads a drive that has no medium: the call fails with its error instead.
// For the calling thread alone, so that threads looking at drives at the
// same time do not undo each other's setting.
#pragma once

#include <windows.h>

namespace zorvane::platform {

class NoMediumPrompts {
public:
    NoMediumPrompts() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &m_previous); }
    ~NoMediumPrompts() { SetThreadErrorMode(m_previous, nullptr); }
    NoMediumPrompts(const NoMediumPrompts&) = delete;
    NoMediumPrompts& operator=(const NoMediumPrompts&) = delete;

private:
    DWORD m_previous = 0;
};

}  // namespace zorvane::platform
