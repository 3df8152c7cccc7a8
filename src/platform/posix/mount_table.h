// SPDX-License-Identifier: GPL-3.0-or-later
// The texts Linux describes its mounts with, read into what the volume list
// needs: the lines of /proc/self/mountinfo and the names of
// /dev/disk/by-label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvane::platform {

struct MountInfoLine {
    std::string mountPoint;
    std::string source;  // "/dev/sda1", "server:/export", "proc"
    std::string type;    // "ext4", "nfs4", "tmpfs", "fuse.sshfs"
    // The device number of the mounted file system.
    unsigned major = 0;
    unsigned minor = 0;
};

// One line of /proc/self/mountinfo, such as
// "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the
// mount point and source with their octal escapes ("\040" for a space,
// "\134" for a backslash) decoded. Nothing when the line is not of that form.
std::optional<MountInfoLine> parseMountInfoLine(std::string_view line);

// A label as /dev/disk/by-label names it, with the "\x20"-style escapes
// of bytes that cannot stand in a file name decoded.
std::string decodeLabelName(std::string_view name);

}  // namespace zorvane::platform
