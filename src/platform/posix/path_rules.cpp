// SPDX-License-Identifier: GPL-3.0-or-later
// How POSIX spells paths: '/' between names, and names that keep their case.
#include "platform/path_rules.h"

namespace zorvane::platform {

PathRules nativePathRules()
{
    return kPosixPathRules;
}

}  // namespace zorvane::platform
