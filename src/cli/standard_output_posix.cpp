// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/standard_output.h"

#include <csignal>

namespace zorvane::cli {

// POSIX streams never translate bytes: lines end in "\n" either way.
void prepareStandardOutput(std::FILE*, bool) {}

bool isConsole(std::FILE*)
{
    return false;
}

bool writeConsole(std::FILE*, std::string_view)
{
    return false;
}

// An ignored or blocked SIGPIPE is inherited through exec; a pipeline's
// tool must not keep writing (or complain) when its reader has gone.
void restoreBrokenPipeSignal()
{
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
}

// EPIPE comes through as it is (when SIGPIPE has not ended the program).
int writeFailure(int error)
{
    return error;
}

int brokenPipeExitStatus()
{
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;  // what a shell reports for it, should the signal not end us
}

}  // namespace zorvane::cli
