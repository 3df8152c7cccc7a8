// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/directory_enumeration.h"

#include <string>

namespace zorvane::platform {

namespace {

// A category of its own, so an error_code from changedDuringWalk() never equals any system errno;
// message() ignores the value.
class WalkErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zorvane-walk"; }
    std::string message(int) const override { return "changed during the search"; }
};

}  // namespace

std::error_code changedDuringWalk()
{
    // Kept as one static object because error_code equality compares categories by identity, so
    // every call must hand out the same one.
    static const WalkErrorCategory category;
    return {1, category};
}

std::unique_ptr<DirectoryEnumeration> newNativeEnumeration()
{
    return newNativeEnumerationKeeping(kKeptDirectories);
}

}  // namespace zorvane::platform
