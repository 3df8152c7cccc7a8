// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_limits.h"

#include <dirent.h>
#if ZORVANE_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#endif
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace zorvane::platform {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The descriptors open in this process, from the directory that lists them
// (/proc/self/fd on Linux, /dev/fd on the BSDs and macOS); nothing where
// there is no such directory.
std::optional<std::size_t> openDescriptors()
{
    for (const char* listing : {"/proc/self/fd", "/dev/fd"}) {
        const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(listing));
        if (!directory)
            continue;
        std::size_t count = 0;
        while (const dirent* entry = ::readdir(directory.get())) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        return count > 0 ? count - 1 : 0;  // less the listing's own
    }
    return std::nullopt;
}

}  // namespace

std::size_t usableCores()
{
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
#if ZORVANE_HAVE_SCHED_GETAFFINITY
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = std::min<std::size_t>(cores, std::max(1, CPU_COUNT(&allowed)));
#endif
    return cores;
}

std::size_t openFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::chrono::nanoseconds threadProcessorTime()
{
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

void raiseOpenFileLimit() noexcept
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t walkDescriptorBudget()
{
    const std::size_t limit = openFileLimit();
    if (limit == SIZE_MAX)
        return SIZE_MAX;
    // Unknown how many are open: as if a quarter of the limit were.
    const std::size_t open = openDescriptors().value_or(limit / 4);
    return open < limit ? (limit - open) / 2 : 0;
}

}  // namespace zorvane::platform
