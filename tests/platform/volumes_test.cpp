// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/path_rules.h"
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zorvane::platform {
namespace {

// A volume whose name is its root, of the given kind, with every other field as Volume leaves it.
Volume volumeAt(std::string root, VolumeKind kind = VolumeKind::Fixed)
{
    Volume volume;
    volume.root = volume.name = std::move(root);
    volume.kind = kind;
    return volume;
}

// Every entry from this helper is ext4 from the same device, so only the flags and the label tell
// the rows apart.
MountEntry mounted(std::string root, bool valid = true, bool ready = true, bool isDirectory = true,
                   std::string label = {})
{
    MountEntry mount;
    mount.volume = volumeAt(std::move(root));
    mount.volume.label = std::move(label);
    mount.volume.valid = valid;
    mount.volume.ready = ready;
    mount.volume.rootIsDirectory = isDirectory;
    mount.type = "ext4";
    mount.source = "/dev/sda2";
    return mount;
}

// Leaves the volume's flags at their defaults, so only the type, the source, the kind and the root
// decide whether the entry is shown.
MountEntry mountOf(std::string root, std::string type, std::string source, VolumeKind kind = VolumeKind::Fixed)
{
    MountEntry mount;
    mount.volume = volumeAt(std::move(root), kind);
    mount.type = std::move(type);
    mount.source = std::move(source);
    return mount;
}

// The roots in the order usableMountedVolumes returned them, so the comparisons check that order
// too.
std::vector<std::string> roots(const std::vector<Volume>& volumes)
{
    std::vector<std::string> result;
    for (const Volume& volume : volumes)
        result.push_back(volume.root);
    return result;
}

// The current directory of most cases: on the root, so that it shows nothing
// of its own.
constexpr std::string_view kOnTheRoot = "/";

// The user the picker is for, whose media desktops mount at /run/media/me.
constexpr std::string_view kUser = "me";

// A bind mount of a file, a drive with no medium and a volume that is not valid are all dropped.
// The rest come out sorted by root, with "/" first.
TEST(MountedVolumes, KeepsValidReadyDirectoriesOrderedByRoot)
{
    const std::vector<MountEntry> table = {
        mounted("/home"),
        mounted("/"),
        mounted("/etc/hostname", true, true, false),  // bind mount of a file
        mounted("/media/cdrom", true, false),         // no medium
        mounted("/run/sandbox", false),               // gone
        mounted("/srv"),
        mounted("/media/usb"),
    };
    // With the current directory on "/", nothing is added for it, and only the rules decide what
    // is shown.
    EXPECT_EQ(roots(usableMountedVolumes(table, kOnTheRoot, kUser)),
              (std::vector<std::string>{"/", "/home", "/media/usb", "/srv"}));
}

// A share whose server is gone may come back: listed, not ready, as a drive
// without a medium is; one that answered with an error is passed over.
TEST(MountedVolumes, ListsAMountThatDidNotAnswerAsNotReady)
{
    // A mount that never answered: kept but not ready. By contrast, `failed` below answered and is
    // not ready, so it is dropped.
    auto unanswered = [](MountEntry mount) {
        mount.volume.answered = false;
        mount.volume.ready = false;
        return mount;
    };
    MountEntry failed = mountOf("/mnt/gone", "nfs4", "server:/gone", VolumeKind::Network);
    failed.volume.ready = false;
    const auto kept = usableMountedVolumes(
        {
            mountOf("/", "ext4", "/dev/sda1"),
            unanswered(mountOf("/mnt/share", "nfs4", "server:/export", VolumeKind::Network)), failed,
            unanswered(mountOf("/mnt/disk", "ext4", "/dev/sdb1")),
            unanswered(mountOf("/run/user/1000/doc", "fuse.portal", "portal")),  // hidden by the rule anyway
        },
        kOnTheRoot, kUser);
    // Sorted, index 1 is /mnt/disk and index 2 is /mnt/share, and both stay not ready. The portal
    // mount under /run/user is hidden by its place whether or not it answered.
    ASSERT_EQ(roots(kept), (std::vector<std::string>{"/", "/mnt/disk", "/mnt/share"}));
    EXPECT_FALSE(kept[1].ready);
    EXPECT_FALSE(kept[2].ready);
    EXPECT_FALSE(kept[2].answered);
}

// "/" is always listed: when it is invalid, not ready and not a directory; when the table lacks
// it; when the table is empty; and when it is an overlay, a type that is hidden anywhere else.
TEST(MountedVolumes, AlwaysKeepsTheRoot)
{
    EXPECT_EQ(roots(usableMountedVolumes({mounted("/", false, false, false), mounted("/mnt/data")}, kOnTheRoot, kUser)),
              (std::vector<std::string>{"/", "/mnt/data"}));
    EXPECT_EQ(roots(usableMountedVolumes({mounted("/mnt/data")}, kOnTheRoot, kUser)),
              (std::vector<std::string>{"/", "/mnt/data"}));
    EXPECT_EQ(roots(usableMountedVolumes({}, kOnTheRoot, kUser)), (std::vector<std::string>{"/"}));
    EXPECT_EQ(roots(usableMountedVolumes({mountOf("/", "overlay", "overlay")}, kOnTheRoot, kUser)),
              (std::vector<std::string>{"/"}));
}

// Of several entries on one root, the last in the table wins, so the label is "over". An overlay
// mounted on top then hides /mnt/data altogether.
TEST(MountedVolumes, KeepsTheLastOfSeveralMountsOnOneRoot)
{
    const auto kept = usableMountedVolumes(
        {mounted("/mnt/data", true, true, true, "under"), mounted("/"), mounted("/mnt/data", true, true, true, "over")},
        kOnTheRoot, kUser);
    ASSERT_EQ(roots(kept), (std::vector<std::string>{"/", "/mnt/data"}));
    EXPECT_EQ(kept[1].label, "over");
    // The one on top decides whether the root is shown at all.
    EXPECT_EQ(roots(usableMountedVolumes({mounted("/mnt/data"), mountOf("/mnt/data", "overlay", "overlay")}, kOnTheRoot,
                                         kUser)),
              (std::vector<std::string>{"/"}));
}

// Bytes decide the order: "B" is 0x42, "_" is 0x5F, and "a" and "b" are 0x61 and 0x62, so "/mnt/B"
// comes before "/mnt/_c", which comes before "/mnt/a".
TEST(MountedVolumes, OrdersByBytesNotByLocale)
{
    EXPECT_EQ(roots(usableMountedVolumes({mounted("/mnt/b"), mounted("/mnt/B"), mounted("/mnt/a"), mounted("/mnt/_c")},
                                         kOnTheRoot, kUser)),
              (std::vector<std::string>{"/", "/mnt/B", "/mnt/_c", "/mnt/a", "/mnt/b"}));
}

// A mount entry and whether it should be listed when it is the only entry besides "/".
struct MountRule {
    MountEntry mount;
    bool shown;
};

// What a desktop's mount table holds, and whether the picker lists it.
TEST(MountedVolumes, ShowsWhatAUserWouldSearch)
{
    using enum VolumeKind;
    // A place counts only at a separator boundary: "/homework" is not under "/home" and "/media2"
    // is not under "/media". "/run/media" itself is hidden, and "/run/media/men" is hidden for the
    // user "me". Network and removable kinds are shown outside the usual places, but not under
    // another user's /run/media. A source on a loop device is hidden whatever its kind and place.
    const MountRule table[] = {
        {mountOf("/", "ext4", "/dev/nvme0n1p2"), true},
        // Where users' and administrators' data is mounted.
        {mountOf("/home", "ext4", "/dev/nvme0n1p3"), true},
        {mountOf("/home/me/projects", "xfs", "/dev/sdb1"), true},
        {mountOf("/media/me/STICK", "vfat", "/dev/sdc1", Removable), true},
        {mountOf("/run/media/me/Backup", "ext4", "/dev/sdd1"), true},
        {mountOf("/run/media/me", "ext4", "/dev/sdd2"), true},
        {mountOf("/mnt/archive", "btrfs", "/dev/sde1"), true},
        {mountOf("/mnt/tmp", "ext4", "/dev/sde2"), true},
        {mountOf("/srv/data", "ext4", "/dev/sdf1"), true},
        {mountOf("/media/me/DISC", "iso9660", "/dev/sr0", Optical), true},
        // Removable and network volumes wherever they are.
        {mountOf("/run/mount/usb", "exfat", "/dev/sdg1", Removable), true},
        {mountOf("/net/server/export", "nfs4", "server:/export", Network), true},
        {mountOf("/var/shares/team", "cifs", "//server/team", Network), true},
        // Elsewhere: not where users keep files.
        {mountOf("/opt/tools", "ext4", "/dev/sdh1"), false},
        {mountOf("/homework", "ext4", "/dev/sdh2"), false},
        {mountOf("/media2", "ext4", "/dev/sdh3"), false},
        {mountOf("/run/media", "ext4", "/dev/sdh4"), false},
        {mountOf("/run/media/men/Backup", "ext4", "/dev/sdh5"), false},
        // Another user's media: only the user's own /run/media/USER is
        // where this user mounts things, whatever the kind.
        {mountOf("/run/media/other/Backup", "ext4", "/dev/sdj1"), false},
        {mountOf("/run/media/other/STICK", "vfat", "/dev/sdj2", Removable), false},
        {mountOf("/run/media/other/share", "cifs", "//server/other", Network), false},
        {mountOf("/run/media/other", "ext4", "/dev/sdj3"), false},
        // RAM disks a user mounted where users mount things.
        {mountOf("/media/ram", "tmpfs", "tmpfs", RamDisk), true},
        {mountOf("/mnt/ramdisk", "tmpfs", "tmpfs", RamDisk), true},
        {mountOf("/mnt", "ramfs", "ramfs", RamDisk), true},
        {mountOf("/srv/scratch", "tmpfs", "tmpfs", RamDisk), true},
        {mountOf("/home/me/.cache/ram", "tmpfs", "tmpfs", RamDisk), true},
        {mountOf("/run/media/me/ram", "tmpfs", "tmpfs", RamDisk), true},
        {mountOf("/run/media/me", "tmpfs", "tmpfs", RamDisk), true},
        // The system's own RAM disks, and other users' ones.
        {mountOf("/run", "tmpfs", "tmpfs", RamDisk), false},
        {mountOf("/run/lock", "tmpfs", "tmpfs", RamDisk), false},
        {mountOf("/tmp", "tmpfs", "tmpfs", RamDisk), false},
        {mountOf("/var/tmp/ram", "ramfs", "ramfs", RamDisk), false},
        {mountOf("/mediaram", "tmpfs", "tmpfs", RamDisk), false},
        {mountOf("/run/media/other/ram", "tmpfs", "tmpfs", RamDisk), false},
        // The system's own folders.
        {mountOf("/boot", "ext4", "/dev/nvme0n1p1"), false},
        {mountOf("/boot/efi", "vfat", "/dev/nvme0n1p1"), false},
        {mountOf("/efi", "vfat", "/dev/nvme0n1p1"), false},
        {mountOf("/var", "ext4", "/dev/sdi1"), false},
        {mountOf("/var/log", "ext4", "/dev/sdi2"), false},
        {mountOf("/tmp", "ext4", "/dev/sdi3"), false},
        {mountOf("/tmp/build", "ext4", "/dev/sdi4"), false},
        // Pseudo file systems, wherever they are.
        {mountOf("/proc", "proc", "proc"), false},
        {mountOf("/sys", "sysfs", "sysfs"), false},
        {mountOf("/sys/fs/cgroup", "cgroup2", "cgroup2"), false},
        {mountOf("/dev", "devtmpfs", "udev"), false},
        {mountOf("/dev/pts", "devpts", "devpts"), false},
        {mountOf("/dev/shm", "tmpfs", "tmpfs", RamDisk), false},
        {mountOf("/run/user/1000", "tmpfs", "tmpfs", RamDisk), false},
        {mountOf("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"), false},
        {mountOf("/mnt/container", "overlay", "overlay"), false},
        {mountOf("/var/lib/docker/overlay2/1f/merged", "overlay", "overlay"), false},
        {mountOf("/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc"), false},
        {mountOf("/media/auto", "autofs", "systemd-1"), false},
        // Images mounted from a loop device: snaps and the like.
        {mountOf("/snap/core22/1033", "squashfs", "/dev/loop3"), false},
        {mountOf("/var/lib/snapd/snap/core22/1033", "squashfs", "/dev/loop4"), false},
        {mountOf("/mnt/image", "iso9660", "/dev/loop0", Optical), false},
        {mountOf("/media/me/image", "ext4", "/dev/loop7", Removable), false},
    };
    for (const MountRule& row : table) {
        // Each row is checked alone, beside an ext4 "/". A row at "/" replaces that entry, since
        // the last mount on a root wins, and so leaves one volume; any other row that is shown
        // makes two.
        const auto kept = usableMountedVolumes({mountOf("/", "ext4", "/dev/sda1"), row.mount}, kOnTheRoot, kUser);
        const bool shown = row.mount.volume.root == "/" ? kept.size() == 1 : kept.size() == 2;
        EXPECT_EQ(shown, row.shown) << row.mount.volume.root << " (" << row.mount.type << " from " << row.mount.source
                                    << ")";
    }
}

// /run/media/USER is where desktops mount the media of USER: the picker lists
// its own user's, for whoever that is, and no one's when the user is unknown.
TEST(MountedVolumes, ListsOnlyTheUsersOwnMedia)
{
    // The mounts of several users' /run/media trees and a shared mount, checked for a range of
    // users below.
    const std::vector<MountEntry> table = {
        mountOf("/", "ext4", "/dev/sda1"),
        mountOf("/run/media/ann/Photos", "ext4", "/dev/sdb1", VolumeKind::Removable),
        mountOf("/run/media/bob/Music", "vfat", "/dev/sdc1", VolumeKind::Removable),
        mountOf("/run/media/bob/ram", "tmpfs", "tmpfs", VolumeKind::RamDisk),
        mountOf("/run/media/bobby/Films", "ext4", "/dev/sdd1", VolumeKind::Removable),
        mountOf("/mnt/shared", "ext4", "/dev/sde1"),
    };
    struct Case {
        std::string_view user;
        std::vector<std::string> shown;
    };
    // The user must be a whole path component: "bob" does not show /run/media/bobby. An empty
    // user, "..", and a name holding a separator show no one's media.
    const Case cases[] = {
        {"ann", {"/", "/mnt/shared", "/run/media/ann/Photos"}},
        {"bob", {"/", "/mnt/shared", "/run/media/bob/Music", "/run/media/bob/ram"}},
        {"bobby", {"/", "/mnt/shared", "/run/media/bobby/Films"}},
        {"carol", {"/", "/mnt/shared"}},
        {"", {"/", "/mnt/shared"}},
        {"..", {"/", "/mnt/shared"}},
        {"bob/Music", {"/", "/mnt/shared"}},
    };
    // With the current directory on "/", only the rules and the user decide; the shared mount and
    // "/" appear for every user.
    for (const Case& row : cases)
        EXPECT_EQ(roots(usableMountedVolumes(table, kOnTheRoot, row.user)), row.shown) << "user " << row.user;
    // The volume of the current directory is listed even on another's media.
    EXPECT_EQ(roots(usableMountedVolumes(table, "/run/media/ann/Photos/2024", "bob")),
              (std::vector<std::string>{"/", "/mnt/shared", "/run/media/ann/Photos", "/run/media/bob/Music",
                                        "/run/media/bob/ram"}));
}

TEST(MountedVolumes, ShowsTheVolumeOfTheCurrentDirectoryWhateverTheRule)
{
    // "/tmp", "/run/user/1000" and "/boot" are hidden by the rules unless they hold the current
    // directory.
    const std::vector<MountEntry> table = {
        mountOf("/", "ext4", "/dev/sda1"),
        mountOf("/tmp", "tmpfs", "tmpfs", VolumeKind::RamDisk),
        mountOf("/run/user/1000", "tmpfs", "tmpfs", VolumeKind::RamDisk),
        mountOf("/boot", "ext4", "/dev/sda2"),
        mountOf("/home", "ext4", "/dev/sda3"),
    };
    struct Case {
        std::string_view current;
        std::vector<std::string> shown;
    };
    // The current directory's volume is found by the longest root that ends at a separator, so
    // "/tmp/work" and "/tmp" add /tmp, while "/tmpwork" adds nothing. An empty current directory
    // adds nothing.
    const Case cases[] = {
        {"/tmp/work", {"/", "/home", "/tmp"}},
        {"/tmp", {"/", "/home", "/tmp"}},
        {"/run/user/1000/doc", {"/", "/home", "/run/user/1000"}},
        {"/boot/grub", {"/", "/boot", "/home"}},
        {"/tmpwork", {"/", "/home"}},
        {"/home/me", {"/", "/home"}},
        {"", {"/", "/home"}},  // removed, or its path too long
    };
    for (const Case& row : cases)
        EXPECT_EQ(roots(usableMountedVolumes(table, row.current, kUser)), row.shown) << row.current;
}

// The type decides first: network types are Network even on a removable device, iso9660 and udf
// are Optical, and tmpfs is RamDisk. Otherwise a removable device gives Removable. So does a place
// under /media or /run/media, but "/mediafiles" stays Fixed.
TEST(MountKind, ByTypeDeviceAndPlace)
{
    using enum VolumeKind;
    struct Case {
        std::string_view type;
        std::string_view root;
        bool removableDevice;
        VolumeKind kind;
    };
    const Case cases[] = {
        {"nfs4", "/mnt/nfs", false, Network},
        {"cifs", "/media/share", true, Network},
        {"fuse.sshfs", "/home/me/remote", false, Network},
        {"iso9660", "/media/me/DISC", true, Optical},
        {"udf", "/mnt/dvd", false, Optical},
        {"tmpfs", "/tmp", false, RamDisk},
        {"vfat", "/mnt/stick", true, Removable},
        {"ext4", "/media/me/Backup", false, Removable},
        {"ext4", "/run/media/me/Backup", false, Removable},
        {"ext4", "/mediafiles", false, Fixed},
        {"ext4", "/", false, Fixed},
    };
    for (const Case& row : cases)
        EXPECT_EQ(mountKind(row.type, row.root, row.removableDevice), row.kind) << row.type << " at " << row.root;
}

// The longest root that is a prefix of the path and ends at a separator wins, so "/media/usb2"
// falls back to "/". With the last argument false, case matters, and "/Home/me" also falls back to
// "/". An empty path has no volume.
TEST(VolumeHolding, PicksTheLongestRootEndingAtASeparator)
{
    const std::vector<Volume> volumes = {volumeAt("/"), volumeAt("/media/usb"), volumeAt("/home")};
    EXPECT_EQ(volumeHolding("/media/usb/photos", volumes, '/', false)->root, "/media/usb");
    EXPECT_EQ(volumeHolding("/media/usb", volumes, '/', false)->root, "/media/usb");
    EXPECT_EQ(volumeHolding("/media/usb2", volumes, '/', false)->root, "/");
    EXPECT_EQ(volumeHolding("/home/me", volumes, '/', false)->root, "/home");
    EXPECT_EQ(volumeHolding("/Home/me", volumes, '/', false)->root, "/");
    EXPECT_EQ(volumeHolding("", volumes, '/', false), nullptr);
}

// With the last argument true, "C:" finds the root stored as "c:\". A UNC path and a drive that is
// not in the list both give no volume.
TEST(VolumeHolding, DriveLettersIgnoreCase)
{
    std::vector<Volume> drives(2);
    drives[0].root = "c:\\";
    drives[1].root = "d:\\";
    EXPECT_EQ(volumeHolding("C:\\Windows", drives, '\\', true)->root, "c:\\");
    EXPECT_EQ(volumeHolding("d:\\", drives, '\\', true)->root, "d:\\");
    EXPECT_EQ(volumeHolding("\\\\server\\share\\dir", drives, '\\', true), nullptr);
    EXPECT_EQ(volumeHolding("e:\\x", drives, '\\', true), nullptr);
}

// On a system whose separator is "/", the first volume is "/". Elsewhere each root is a lower-case
// drive letter, a colon and a backslash, three bytes in all.
TEST(SystemVolumes, HoldTheRootOrTheSystemDrive)
{
    const auto volumes = systemVolumes();
    ASSERT_FALSE(volumes.empty());
    if (nativePathRules().separator == '/') {
        EXPECT_EQ(volumes.front().root, "/");
        return;
    }
    // Windows: the system drive is among them, as a lower-case root.
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [](const Volume& drive) { return drive.root == "c:\\"; }));
    for (const Volume& drive : volumes) {
        EXPECT_EQ(drive.root.size(), 3u) << drive.root;
        EXPECT_TRUE(drive.root[0] >= 'a' && drive.root[0] <= 'z') << drive.root;
    }
}

}  // namespace
}  // namespace zorvane::platform
