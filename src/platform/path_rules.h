// SPDX-License-Identifier: GPL-3.0-or-later
// How the platform spells paths: its separator and whether names ignore case.
#pragma once

namespace zorvane::platform {

class LetterCase;

struct PathRules {
    char separator = '/';
    // Names that ignore case are reported lower-cased, and masks match them
    // without regard to case.
    bool foldsCase = false;
    // The letters beyond ASCII, by the system's own tables; none: only ASCII
    // letters lose their case. The system's, for as long as the program runs.
    const LetterCase* letterCase = nullptr;
};

inline constexpr PathRules kPosixPathRules{'/', false};
// Windows' rules with ASCII letters only, the same on every system: what the
// core's tests check the search's rules with.
inline constexpr PathRules kWindowsPathRules{'\\', true};

// The rules of the system this program was built for (on Windows with the
// system's own letter case).
PathRules nativePathRules();

}  // namespace zorvane::platform
