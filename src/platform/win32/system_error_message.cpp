// SPDX-License-Identifier: GPL-3.0-or-later
// The input-output error's messages for Windows' error codes.
#include "platform/in_out_error.h"

#include <windows.h>

#include <string>

namespace zorvane::platform {

// Four Windows codes get a fixed text; any other code reads as "I/O error " and its number, so an
// unknown code 1234 gives "I/O error 1234".
std::string systemErrorMessage(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return "File not found";
    case ERROR_PATH_NOT_FOUND:
        return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_ACCESS_DENIED:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

// checkVolumeAnswers throws this code when a chosen drive does not answer in time; the switch
// above has no case for it.
int notReadyErrorCode()
{
    return ERROR_NOT_READY;
}

}  // namespace zorvane::platform
