// SPDX-License-Identifier: GPL-3.0-or-later
// What the process may use: the processors its affinity allows, and the
// descriptors a walk may keep open.
#include "platform/process_limits.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

using namespace zorvane::platform;

namespace {

#ifdef __linux__
// Linux has an affinity mask: a thread bound to one processor counts one,
// whatever the machine has.
TEST(ProcessLimits, UsableCoresFollowTheAffinityMask)
{
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
        ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t bound = usableCores();
    ::sched_setaffinity(0, sizeof allowed, &allowed);
    EXPECT_EQ(bound, 1u);
    EXPECT_EQ(usableCores(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
}
#endif

// Half of what is still free: every two descriptors opened take one from
// the walk.
TEST(ProcessLimits, TheWalkGetsHalfOfTheFreeDescriptors)
{
    if (openFileLimit() == SIZE_MAX)
        GTEST_SKIP() << "no limit on open files";
    const std::size_t before = walkDescriptorBudget();
    std::vector<int> opened;
    for (int i = 0; i < 20; ++i) {
        const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        opened.push_back(fd);
    }
    const std::size_t during = walkDescriptorBudget();
    for (const int fd : opened)
        ::close(fd);
    EXPECT_EQ(before - during, 10u);
    EXPECT_EQ(walkDescriptorBudget(), before);
}

}  // namespace
