// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes of a POSIX system: its mount table, each mount looked at
// (does its root exist, is it a directory, does the file system answer) on
// threads that may wait in vain for a share whose server is gone, filtered
// by usableMountedVolumes() with the process's current directory and user.
// Linux:
// /proc/self/mountinfo, labels from /dev/disk/by-label and removable devices
// from sysfs. The BSDs and macOS: getmntinfo(), without labels. Elsewhere:
// the root alone. Only the look at each mount asks its file system.
#include "platform/current_directory.h"
#include "platform/deadline.h"
#include "platform/in_out_error.h"
#include "platform/volumes.h"

#if defined(__linux__)
#include "platform/posix/mount_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <utility>
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)                        \
    || defined(__DragonFly__)
#define ZORVANE_HAVE_GETMNTINFO 1
#include <sys/mount.h>
#include <sys/param.h>
#endif

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

namespace {

// Whether the mount point exists, is a directory and its file system
// answers (a network mount whose server is gone or an unplugged device
// does not). Blocks for as long as the file system takes to answer.
void inspect(Volume& volume)
{
    struct stat status {};
    volume.valid = ::stat(volume.root.c_str(), &status) == 0;
    volume.rootIsDirectory = volume.valid && S_ISDIR(status.st_mode);
    struct statvfs fileSystem {};
    volume.ready = volume.valid && ::statvfs(volume.root.c_str(), &fileSystem) == 0;
}

MountEntry mountAt(std::string root, std::string type, std::string source, bool removableDevice)
{
    MountEntry mount;
    Volume& volume = mount.volume;
    volume.kind = mountKind(type, root, removableDevice);
    if (volume.kind == VolumeKind::Network)
        volume.remote = source;
    volume.root = volume.name = std::move(root);
    mount.type = std::move(type);
    mount.source = std::move(source);
    return mount;
}

#if defined(__linux__)

// `path` with every link resolved; empty when it cannot be.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The labels of /dev/disk/by-label, each with the device its link leads to.
std::vector<std::pair<std::string, std::string>> labelledDevices()
{
    std::vector<std::pair<std::string, std::string>> labels;
    const std::string folder = "/dev/disk/by-label/";
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return labels;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string device = resolved(folder + entry->d_name);
        if (!device.empty())
            labels.emplace_back(std::move(device), decodeLabelName(name));
    }
    ::closedir(directory);
    return labels;
}

// The first byte of a small sysfs file, or 0 when it cannot be read.
char firstByteOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char byte = 0;
    if (::read(fd, &byte, 1) != 1)
        byte = 0;
    ::close(fd);
    return byte;
}

// Whether the block device major:minor is removable; a partition is as its
// disk is, one folder up in sysfs.
bool isRemovableDevice(unsigned major, unsigned minor)
{
    const std::string device = "/sys/dev/block/" + std::to_string(major) + ':' + std::to_string(minor);
    char flag = firstByteOf(device + "/removable");
    if (flag == 0)
        flag = firstByteOf(device + "/../removable");
    return flag == '1';
}

std::vector<MountEntry> mountTable()
{
    std::vector<MountEntry> mounted;
    std::ifstream table("/proc/self/mountinfo");
    if (!table)
        return mounted;
    const auto labels = labelledDevices();
    std::string line;
    while (std::getline(table, line)) {
        const auto mount = parseMountInfoLine(line);
        if (!mount)
            continue;
        // The device itself, where the source is one: the file system's own
        // number is not the disk's on every file system (btrfs).
        unsigned major = mount->major, minor = mount->minor;
        std::string device;
        if (mount->source.starts_with("/dev/")) {
            device = resolved(mount->source);
            struct stat status {};
            if (!device.empty() && ::stat(device.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
                major = ::major(status.st_rdev);
                minor = ::minor(status.st_rdev);
            }
        }
        MountEntry entry = mountAt(mount->mountPoint, mount->type, mount->source, isRemovableDevice(major, minor));
        for (const auto& [labelled, label] : labels) {
            if (!device.empty() && labelled == device)
                entry.volume.label = label;
        }
        mounted.push_back(std::move(entry));
    }
    return mounted;
}

#elif defined(ZORVANE_HAVE_GETMNTINFO)

std::vector<MountEntry> mountTable()
{
    std::vector<MountEntry> mounted;
#if defined(__NetBSD__)
    struct statvfs* mounts = nullptr;
#else
    struct statfs* mounts = nullptr;
#endif
    const int count = ::getmntinfo(&mounts, MNT_NOWAIT);
    for (int i = 0; i < count; ++i) {
        mounted.push_back(mountAt(mounts[i].f_mntonname, mounts[i].f_fstypename, mounts[i].f_mntfromname, false));
    }
    return mounted;
}

#else

// No mount table this program knows how to read: the root alone.
std::vector<MountEntry> mountTable()
{
    std::vector<MountEntry> mounted;
    mounted.push_back(mountAt("/", "", "", false));
    return mounted;
}

#endif

// The name of the user the process runs as, from the user database (not
// from the environment, which a program may be started with any of); empty
// when the database has no entry for it.
std::string userName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr && found->pw_name != nullptr ? std::string(found->pw_name) : std::string();
}

}  // namespace

std::vector<Volume> systemVolumes()
{
    std::vector<MountEntry> mounted = mountTable();
    std::vector<Volume> volumes;
    volumes.reserve(mounted.size());
    for (const MountEntry& mount : mounted)
        volumes.push_back(mount.volume);
    volumes = lookedAtWithin(std::move(volumes), inspect, deadlineIn(kVolumeListPatience));
    for (std::size_t i = 0; i < mounted.size(); ++i)
        mounted[i].volume = std::move(volumes[i]);
    return usableMountedVolumes(std::move(mounted), currentDirectory(), userName());
}

void checkVolumeAnswers(const std::string& path)
{
    Volume volume;
    volume.root = path;
    if (!answerWithin(kChosenVolumePatience, [volume]() mutable {
            inspect(volume);
            return true;
        }))
        throw InOutError(notReadyErrorCode());
}

}  // namespace zorvane::platform
