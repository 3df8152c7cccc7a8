// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_limits.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <thread>

namespace zorvane::platform {

std::size_t usableCores()
{
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        cores = std::min<std::size_t>(cores, std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return cores;
}

// Windows counts handles per process in the millions: no limit the walk
// could reach.
std::size_t openFileLimit()
{
    return SIZE_MAX;
}

std::chrono::nanoseconds threadProcessorTime()
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
        return {};
    const auto ticks = [](const FILETIME& time) {
        return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);  // in 100 ns ticks
}

// Nothing to raise: see openFileLimit.
void raiseOpenFileLimit() noexcept {}

std::size_t walkDescriptorBudget()
{
    return SIZE_MAX;
}

}  // namespace zorvane::platform
