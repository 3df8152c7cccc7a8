// SPDX-License-Identifier: GPL-3.0-or-later
// The letter case of Windows' own tables, which its path rules carry.
#pragma once

#include "platform/letter_case.h"

namespace zorvane::platform {

// The system's letter case, for as long as the program runs.
const LetterCase& systemLetterCase();

}  // namespace zorvane::platform
