// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of Linux's mount table and the label names of /dev/disk/by-label,
// as the POSIX volume list reads them.
#include "platform/posix/mount_table.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane::platform {
namespace {

// One row of the table below: a line as Linux's mountinfo gives it, and the mount point, source,
// type and device numbers that parseMountInfoLine must take from it; `what` names the row in a
// failure.
struct MountLineCase {
    const char* what;
    std::string line;
    std::string mountPoint;
    std::string source;
    std::string type;
    // The two halves of the third field, so "8:2" gives major 8 and minor 2.
    unsigned major;
    unsigned minor;
};

TEST(MountInfoLine, GivesMountPointSourceTypeAndDevice)
{
    // The mount point is the fifth field, and the type and source are the two fields after the
    // lone "-", however many optional fields come before it. In mount points and sources alike, a
    // backslash and three octal digits give one byte: \040 a space, \011 a tab, \134 a backslash.
    // A backslash that does not start such an escape, as in "a\b" or "x\9", is kept as it is.
    const MountLineCase cases[] = {
        {"no optional fields", "22 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw,errors=remount-ro\n", "/", "/dev/sda2",
         "ext4", 8, 2},
        {"several optional fields", "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw", "/mnt2",
         "/dev/root", "ext3", 98, 0},
        {"escaped space, tab and backslash", "90 22 8:17 / /media/me/My\\040Stick\\011x\\134y rw - vfat /dev/sdb1 rw",
         "/media/me/My Stick\tx\\y", "/dev/sdb1", "vfat", 8, 17},
        {"escaped source of a network share", "91 22 0:52 / /mnt/share rw - cifs //server/my\\040share rw",
         "/mnt/share", "//server/my share", "cifs", 0, 52},
        {"a backslash that starts no escape stays", "92 22 0:53 / /mnt/a\\b rw - nfs4 srv:/x\\9 rw", "/mnt/a\\b",
         "srv:/x\\9", "nfs4", 0, 53},
    };
    for (const MountLineCase& row : cases) {
        // Every failure in this iteration is reported under the row's `what`, so a failing row can
        // be told from the others.
        SCOPED_TRACE(row.what);
        const auto mount = parseMountInfoLine(row.line);
        // Stops the test here, so that an empty result is never dereferenced below.
        ASSERT_TRUE(mount.has_value());
        EXPECT_EQ(mount->mountPoint, row.mountPoint);
        EXPECT_EQ(mount->source, row.source);
        EXPECT_EQ(mount->type, row.type);
        EXPECT_EQ(mount->major, row.major);
        EXPECT_EQ(mount->minor, row.minor);
    }
}

TEST(MountInfoLine, RefusesLinesOfAnotherForm)
{
    // Each is refused: an empty line, a line with no "-", a line with no source after the type, a
    // device field that is not numeric, and a line in the older mtab form.
    for (const char* line : {"", "22 1 8:2 / / rw,relatime", "22 1 8:2 / / rw,relatime - ext4",
                             "22 1 eight:2 / / rw - ext4 /dev/sda2 rw", "/dev/sda2 / ext4 rw 0 0"}) {
        EXPECT_FALSE(parseMountInfoLine(line).has_value()) << line;
    }
}

// decodeLabelName turns each \x and two hex digits, of either case, into that byte. An escape with
// fewer than two hex digits, or with digits that are not hex, is left as it stands.
TEST(LabelName, DecodesHexEscapes)
{
    EXPECT_EQ(decodeLabelName("My\\x20Stick"), "My Stick");
    EXPECT_EQ(decodeLabelName("a\\x2fb\\x5C"), "a/b\\");
    EXPECT_EQ(decodeLabelName("DATA"), "DATA");
    EXPECT_EQ(decodeLabelName("odd\\x2"), "odd\\x2");
    EXPECT_EQ(decodeLabelName("odd\\xzz"), "odd\\xzz");
}

}  // namespace
}  // namespace zorvane::platform
