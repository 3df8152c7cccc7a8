// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/volumes.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

namespace zorvane::platform {

VolumeKind mountKind(std::string_view type, std::string_view root, bool removableDevice)
{
    static constexpr std::array<std::string_view, 11> kNetworkTypes = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p", "afs", "ceph", "glusterfs"};
    if (std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end())
        return VolumeKind::Network;
    if (type == "iso9660" || type == "udf")
        return VolumeKind::Optical;
    if (type == "tmpfs" || type == "ramfs")
        return VolumeKind::RamDisk;
    if (removableDevice || root.starts_with("/media/") || root.starts_with("/run/media/"))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

namespace {

// File systems that hold no files of the user's: the kernel's views of
// itself and container layers. A RAM disk (tmpfs, ramfs) is one of them only
// where the system mounts it: see isRamDiskType.
constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",    "sysfs",    "cgroup",  "cgroup2", "devtmpfs",   "devpts",    "securityfs", "debugfs",
    "tracefs", "configfs", "fusectl", "mqueue",  "hugetlbfs",  "pstore",    "bpf",        "binfmt_misc",
    "autofs",  "efivarfs", "overlay", "nsfs",    "rpc_pipefs", "selinuxfs", "devfs",      "fdescfs"};

// The system's own folders, and where it mounts its own file systems.
constexpr std::array<std::string_view, 9> kSystemFolders = {"/run",  "/dev", "/sys", "/proc", "/snap",
                                                            "/boot", "/efi", "/var", "/tmp"};

// Where users and administrators mount what users work on.
constexpr std::array<std::string_view, 4> kUserFolders = {"/home", "/media", "/mnt", "/srv"};

// Where desktops mount the media of each user: /run/media/USER.
constexpr std::string_view kRunMedia = "/run/media";

template <std::size_t N> bool isAmong(std::string_view text, const std::array<std::string_view, N>& list)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool isRamDiskType(std::string_view type)
{
    return type == "tmpfs" || type == "ramfs";
}

// `path` is `folder` or lies below it ("/home/me" is below "/home",
// "/homework" is not).
bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

template <std::size_t N> bool isAtOrBelowAny(std::string_view path, const std::array<std::string_view, N>& folders)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&](std::string_view folder) { return isAtOrBelow(path, folder); });
}

// At or below /run/media/USER for the user `userName`; never for an unknown
// user (an empty name) or a name that is no single folder name.
bool isUserMediaMount(std::string_view root, std::string_view userName)
{
    if (userName.empty() || userName == "." || userName == ".." || userName.find('/') != std::string_view::npos)
        return false;
    if (!root.starts_with(kRunMedia) || root.size() <= kRunMedia.size() || root[kRunMedia.size()] != '/')
        return false;
    return isAtOrBelow(root.substr(kRunMedia.size() + 1), userName);
}

// At or below one of the places where users mount what they work on.
bool isWhereUsersMount(std::string_view root, std::string_view userName)
{
    return isUserMediaMount(root, userName)
           || (!isAtOrBelowAny(root, kSystemFolders) && isAtOrBelowAny(root, kUserFolders));
}

bool isShown(const MountEntry& mount, std::string_view userName)
{
    const std::string& root = mount.volume.root;
    if (root == "/")
        return true;
    if (isAmong(mount.type, kPseudoTypes) || mount.source.starts_with("/dev/loop"))
        return false;
    // Another user's media: not where this user mounts things, and, as
    // desktops set them up, not readable for this user either.
    if (isAtOrBelow(root, kRunMedia) && !isUserMediaMount(root, userName))
        return false;
    // A RAM disk a user mounted to work on; the system's own (/run, /dev/shm,
    // /tmp) hold no files of the user's.
    if (isRamDiskType(mount.type))
        return isWhereUsersMount(root, userName);
    if (mount.volume.kind == VolumeKind::Removable || mount.volume.kind == VolumeKind::Network)
        return true;
    return isWhereUsersMount(root, userName);
}

}  // namespace

std::vector<Volume> usableMountedVolumes(std::vector<MountEntry> mounted, std::string_view currentDirectory,
                                         std::string_view userName)
{
    // From the end, so that of several mounts on one root the last one listed
    // (the one on top, the one a path reaches) is the one that counts.
    std::vector<MountEntry> reachable;
    for (auto it = mounted.rbegin(); it != mounted.rend(); ++it) {
        const Volume& volume = it->volume;
        const bool isRoot = volume.root == "/";
        // One that did not answer may be a share whose server is gone for
        // now: listed, not ready, as a drive without a medium is.
        if (!isRoot && volume.answered && !(volume.valid && volume.ready && volume.rootIsDirectory))
            continue;
        if (volume.root.empty() || volume.root.front() != '/')
            continue;
        const bool seen = std::any_of(reachable.begin(), reachable.end(),
                                      [&](const MountEntry& m) { return m.volume.root == volume.root; });
        if (!seen)
            reachable.push_back(std::move(*it));
    }

    std::vector<Volume> volumes;
    volumes.reserve(reachable.size());
    for (const MountEntry& mount : reachable)
        volumes.push_back(mount.volume);
    const Volume* holding = volumeHolding(currentDirectory, volumes, '/', false);
    const std::size_t current = holding ? static_cast<std::size_t>(holding - volumes.data()) : volumes.size();

    std::vector<Volume> kept;
    bool haveRoot = false;
    for (std::size_t i = 0; i < reachable.size(); ++i) {
        if (i != current && !isShown(reachable[i], userName))
            continue;
        haveRoot = haveRoot || volumes[i].root == "/";
        kept.push_back(std::move(volumes[i]));
    }
    if (!haveRoot) {
        Volume root;
        root.root = root.name = "/";
        kept.push_back(std::move(root));
    }
    std::sort(kept.begin(), kept.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return kept;
}

std::vector<Volume> lookedAtWithin(std::vector<Volume> volumes, void (*lookAt)(Volume&), Deadline deadline)
{
    // Enough threads that a few dead shares leave the rest to be looked at.
    constexpr std::size_t kLookers = 8;
    struct LookAt {
        Volume volume;
        void (*lookAt)(Volume&);
        Volume operator()()
        {
            lookAt(volume);
            return volume;
        }
    };
    std::vector<LookAt> questions;
    questions.reserve(volumes.size());
    for (const Volume& volume : volumes)
        questions.push_back({volume, lookAt});
    std::vector<std::optional<Volume>> answers;
    try {
        answers = answersWithin<Volume>(std::move(questions), deadline, kLookers);
    } catch (const std::system_error&) {
        // No thread to ask on: asking here could hang the caller.
        answers.resize(volumes.size());
    }
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        if (answers[i]) {
            volumes[i] = std::move(*answers[i]);
            continue;
        }
        Volume& unanswered = volumes[i];
        unanswered.answered = false;
        unanswered.ready = false;
        unanswered.labelRead = false;
        unanswered.label.clear();
    }
    return volumes;
}

namespace {

bool sameBytes(std::string_view a, std::string_view b, bool foldsCase)
{
    return foldsCase ? equalsIgnoringAsciiCase(a, b) : a == b;
}

}  // namespace

const Volume* volumeHolding(std::string_view path, const std::vector<Volume>& volumes, char separator, bool foldsCase)
{
    const Volume* best = nullptr;
    for (const Volume& volume : volumes) {
        std::string_view root = volume.root;
        if (root.empty() || path.size() < root.size() || !sameBytes(path.substr(0, root.size()), root, foldsCase))
            continue;
        // "/media/usb" holds "/media/usb" and "/media/usb/x", not "/media/usb2".
        const bool endsAtSeparator =
            root.back() == separator || path.size() == root.size() || path[root.size()] == separator;
        if (!endsAtSeparator)
            continue;
        if (!best || root.size() > best->root.size())
            best = &volume;
    }
    return best;
}

}  // namespace zorvane::platform
