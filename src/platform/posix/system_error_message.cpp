// SPDX-License-Identifier: GPL-3.0-or-later
// The input-output error's messages for POSIX's error numbers.
#include "platform/in_out_error.h"

#include <cerrno>
#include <string>

namespace zorvane::platform {

// Related error numbers share one message; any code not listed falls to the default, whose message
// carries the number itself.
std::string systemErrorMessage(int code)
{
    switch (code) {
    case ENOENT:
        return "File not found";
    case ENAMETOOLONG:
    case EINVAL:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

int notReadyErrorCode()
{
    // checkVolumeAnswers throws with this code when a file system has not answered in time.
    return ETIMEDOUT;
}

}  // namespace zorvane::platform
