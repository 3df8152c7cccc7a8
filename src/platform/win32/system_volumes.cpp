// SPDX-License-Identifier: GPL-3.0-or-later
// The logical drives of Windows, as the original drive picker listed them.
// Each drive is looked at (its type, label and remote name) on threads that
// may wait in vain for a network drive whose server is gone.
#include "platform/deadline.h"
#include "platform/in_out_error.h"
#include "platform/volumes.h"
#include "platform/win32/no_medium_prompts.h"
#include "platform/win32/wide_text.h"

#include <windows.h>
#include <winnetwk.h>

#include <string>
#include <utility>
#include <vector>

namespace zorvane::platform {

namespace {

std::string volumeLabel(const std::string& root)
{
    char label[MAX_PATH + 1] = {};
    DWORD serial = 0, maxLength = 0, flags = 0;
    if (!GetVolumeInformationA(root.c_str(), label, sizeof label, &serial, &maxLength, &flags, nullptr, 0))
        return {};
    return label;
}

std::string remoteName(const std::string& name)
{
    char remote[MAX_PATH + 1] = {};
    DWORD size = sizeof remote;
    if (WNetGetConnectionA(name.c_str(), remote, &size) != NO_ERROR)
        return {};
    return remote;
}

// The drive's kind, and its label or remote name, as the original listed
// them; a drive of no kind listed (no root directory, unknown) is made not
// valid. Blocks for as long as the drive takes to answer.
void lookAtDrive(Volume& volume)
{
    const NoMediumPrompts noPrompts;
    switch (GetDriveTypeA(volume.root.c_str())) {
    case DRIVE_REMOVABLE:
        volume.kind = VolumeKind::Removable;
        volume.labelRead = false;  // reading it would spin up the medium
        break;
    case DRIVE_FIXED:
        volume.kind = VolumeKind::Fixed;
        break;
    case DRIVE_REMOTE:
        volume.kind = VolumeKind::Network;
        volume.remote = remoteName(volume.name);
        break;
    case DRIVE_CDROM:
        volume.kind = VolumeKind::Optical;
        break;
    case DRIVE_RAMDISK:
        volume.kind = VolumeKind::RamDisk;
        break;
    default:
        volume.valid = false;
        return;
    }
    if (volume.labelRead && volume.remote.empty())
        volume.label = volumeLabel(volume.root);
}

}  // namespace

std::vector<Volume> systemVolumes()
{
    std::vector<Volume> present;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((letters & (DWORD{1} << i)) == 0)
            continue;
        Volume volume;
        const char letter = static_cast<char>('a' + i);
        volume.name = std::string{letter, ':'};
        volume.root = volume.name + '\\';
        present.push_back(std::move(volume));
    }
    std::vector<Volume> drives;
    for (Volume& volume : lookedAtWithin(std::move(present), lookAtDrive, deadlineIn(kVolumeListPatience))) {
        if (volume.valid)
            drives.push_back(std::move(volume));
    }
    return drives;
}

void checkVolumeAnswers(const std::string& path)
{
    // Both go to the drive's server for a network drive; the second also
    // for a directory below a root. Through the W functions, as the tree
    // enters it: an A call refuses a long path at once, without asking the
    // drive at all. A path that has no UTF-16 form is left to the call
    // that enters it, which refuses it.
    std::wstring wide;
    if (!appendWideText(path, wide))
        return;
    const bool answered = answerWithin(kChosenVolumePatience, [wide] {
                              const NoMediumPrompts noPrompts;
                              GetFileAttributesW(wide.c_str());
                              GetDiskFreeSpaceExW(wide.c_str(), nullptr, nullptr, nullptr);
                              return true;
                          }).has_value();
    if (!answered)
        throw InOutError(notReadyErrorCode());
}

}  // namespace zorvane::platform
