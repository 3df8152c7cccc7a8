// SPDX-License-Identifier: GPL-3.0-or-later
// How Windows spells paths: '\\' between names, and names that ignore case
// by the system's own letter tables.
#include "platform/path_rules.h"
#include "platform/win32/system_letter_case.h"

namespace zorvane::platform {

PathRules nativePathRules()
{
    PathRules rules = kWindowsPathRules;
    rules.letterCase = &systemLetterCase();
    return rules;
}

}  // namespace zorvane::platform
