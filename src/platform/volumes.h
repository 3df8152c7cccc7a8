// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes the drive picker offers: on Windows the logical drives a..z of
// the kinds the original listed, on POSIX the mounted file systems a user
// would search; and the rules that pick them and the volume holding a
// directory.
#pragma once

#include "platform/deadline.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorvane::platform {

enum class VolumeKind { Removable, Fixed, Network, Optical, RamDisk };

struct Volume {
    // The drive: the root path ("/", "/media/usb"; "c:\" on Windows).
    std::string root;
    // What the entry shows before its label: the root path on POSIX, the
    // letter and a colon ("c:") on Windows.
    std::string name;
    std::string label;
    // The remote source of a network volume ("server:/export",
    // "\\server\share"); empty when unknown.
    std::string remote;
    VolumeKind kind = VolumeKind::Fixed;
    // False when the label was deliberately not read (a removable drive on
    // Windows, whose medium is never touched): the entry shows no brackets.
    bool labelRead = true;
    // As the mount table reports it (POSIX filter only).
    bool valid = true;
    // False for a drive without a medium, and for a volume that did not
    // answer in time.
    bool ready = true;
    bool rootIsDirectory = true;
    // False when its file system did not answer in time when it was looked
    // at (a network share whose server is gone): nothing was read from it,
    // and it is listed as not ready, its label unread.
    bool answered = true;

    friend bool operator==(const Volume&, const Volume&) = default;
};

// One mount of a POSIX mount table, as the volume rule looks at it: the
// volume as read (root, kind, label, whether it answers) and where it comes
// from.
struct MountEntry {
    Volume volume;
    std::string type;    // "ext4", "nfs4", "tmpfs", "squashfs"
    std::string source;  // "/dev/sda1", "/dev/loop3", "server:/export", "proc"
};

// The POSIX volumes a user would search, as desktop file managers pick them
// for their side bars, from the mount table `mounted` (in its order), for the
// user named `userName` (empty when unknown):
// - of several mounts on one root, the last listed (the one on top, the one a
//   path reaches) stands for it; one that is not valid, not ready or whose
//   root is no directory (a bind mount of a file) is passed over, unless it
//   did not answer at all (`answered` false): that one stands, not ready;
// - shown: the root "/"; removable and network volumes wherever they are
//   mounted; other mounts, RAM disks (tmpfs, ramfs) among them, at or below
//   /home, /media, /mnt, /srv and /run/media/USER (the user's own);
// - hidden even there: other pseudo file systems (proc, sysfs, cgroup,
//   overlay, ...) and images mounted from a loop device (/dev/loopN); hidden
//   anyway: other users' media at /run/media/OTHER, mounts at or below /run,
//   /dev, /sys, /proc, /snap, /boot, /efi, /var and /tmp (RAM disks such as
//   /run and /dev/shm among them), and everywhere else;
// - the volume holding `currentDirectory` is shown whatever the rule says,
//   so that the picker can start on it.
// "/" is always listed (added when missing); the list is ordered by the bytes
// of the root paths.
std::vector<Volume> usableMountedVolumes(std::vector<MountEntry> mounted, std::string_view currentDirectory,
                                         std::string_view userName);

// The kind of a mounted file system of type `type` ("nfs4", "iso9660") at
// `root`: network by its type, optical for CD and DVD file systems, a RAM
// disk for tmpfs and ramfs, removable when its device says so or it is
// mounted where desktops mount removable media (/media, /run/media), else
// fixed.
VolumeKind mountKind(std::string_view type, std::string_view root, bool removableDevice);

// The volume among `volumes` that holds `path`: the one whose root is the
// longest leading part of it, ending at a separator; `separator` is the
// platform's, and with `foldsCase` roots compare without regard to ASCII case.
// Returns nullptr when none holds it (a Windows network path, or an empty
// path).
const Volume* volumeHolding(std::string_view path, const std::vector<Volume>& volumes, char separator, bool foldsCase);

// The volumes the drive picker offers. Windows: the logical drives a..z that
// are removable, fixed, network, CD-ROM or RAM disks (GetLogicalDrives,
// GetDriveTypeA), with their labels (GetVolumeInformationA) and remote names
// (WNetGetConnectionA), read without touching removable media or prompting
// for a missing one. Linux: the mount table of /proc/self/mountinfo, labels
// from /dev/disk/by-label, removable devices from /sys/dev/block; the BSDs
// and macOS: getmntinfo(); any other POSIX system: the root alone. On POSIX
// the list is filtered by usableMountedVolumes() for the user the process
// runs as (its real user id's name in the user database).
std::vector<Volume> systemVolumes();

// `volumes`, each as `lookAt` fills it in from its root (on POSIX: valid,
// rootIsDirectory, ready; on Windows: the drive's kind, label and remote
// name), looked at all at once on threads of their own (see answersWithin
// in deadline.h), so that a volume that does not answer holds up none of
// the others. A volume not looked at by `deadline` comes back as it was
// given, not answered and not ready, with no label read. `lookAt` must
// touch nothing but the volume it is given: it may still be running, on a
// copy of its own, after this returns.
std::vector<Volume> lookedAtWithin(std::vector<Volume> volumes, void (*lookAt)(Volume&), Deadline deadline);

// Waits at most kChosenVolumePatience for the file system at `path` (a
// drive's root, or a directory below it, whatever is mounted on the way) to
// answer a look at it (on POSIX stat and statvfs; on Windows its attributes
// and free space). Throws InOutError with notReadyErrorCode() when
// it has not answered by then, as for a drive without a medium; returns
// when it answered, with an error or without: what the caller does with
// `path` next reports that error.
void checkVolumeAnswers(const std::string& path);

}  // namespace zorvane::platform
