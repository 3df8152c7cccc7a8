// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes of a POSIX system: the mounted file systems that Qt lists,
// filtered by the platform's rule.
#include "ui/tdrivecombobox.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace zorvane::ui {

using zorvane::platform::Volume;
using zorvane::platform::VolumeKind;

namespace {

// Checks run in order and the first match wins: a cifs share mounted under /media/ is Network,
// because its type is tested before the path, and any other type mounted under /media/ or
// /run/media/ is Removable.
VolumeKind kindOf(const QByteArray& type, const QString& root)
{
    static const QByteArrayList network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p", "afs", "ceph", "glusterfs"};
    if (network.contains(type))
        return VolumeKind::Network;
    if (type == "tmpfs" || type == "ramfs")
        return VolumeKind::RamDisk;
    if (type == "iso9660" || type == "udf")
        return VolumeKind::Optical;
    if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

}  // namespace

std::vector<Volume> TDriveComboBox::systemVolumes()
{
    std::vector<Volume> mounted;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        Volume volume;
        // The root is kept as the file system's bytes, encoded by QFile::encodeName, and the name
        // starts as those same bytes.
        volume.root = QFile::encodeName(storage.rootPath()).toStdString();
        volume.name = volume.root;
        volume.label = storage.name().toStdString();
        volume.kind = kindOf(storage.fileSystemType(), storage.rootPath());
        // Only network volumes record their device as the remote; every other kind leaves remote
        // as it was.
        if (volume.kind == VolumeKind::Network)
            volume.remote = storage.device().toStdString();
        volume.valid = storage.isValid();
        volume.ready = storage.isReady();
        volume.rootIsDirectory = QFileInfo(storage.rootPath()).isDir();
        mounted.push_back(std::move(volume));
    }
    // Every mounted file system is described first; which of them are kept is decided by the
    // platform's filter.
    return zorvane::platform::usableMountedVolumes(std::move(mounted));
}

}  // namespace zorvane::ui
