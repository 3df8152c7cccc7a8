// SPDX-License-Identifier: GPL-3.0-or-later
// A file system that stands in for a network share whose server has gone:
// mounted at MOUNTPOINT, it answers the kernel's greeting and then stops
// reading requests, so that whoever asks anything of it (a name, a file's
// attributes, the file system's size, a directory) waits in the kernel
// until the mount is aborted or this program ends. As on a hard-mounted
// share, such a wait can still be ended by killing the process that waits:
// the requests were never taken from the kernel.
//
// It stops with the first request, which it makes itself (a look at the
// file system's size from a thread of its own) so that nobody else's is the
// one taken, and writes "not answering" then.
// Usage: zorvane_dead_share_fs MOUNTPOINT   (stays in the foreground; ends on
// SIGTERM or SIGINT, unmounting the share and failing every waiting request)
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

fuse_session* session = nullptr;

// The one thread that reads requests stays here, with the first request it
// took, until the program is told to end: no later request is ever read.
void stopAnswering()
{
    std::printf("not answering\n");
    std::fflush(stdout);
    while (!fuse_session_exited(session))
        ::sleep(1);
}

void unansweredLookup(fuse_req_t, fuse_ino_t, const char*)
{
    stopAnswering();
}
void unansweredGetattr(fuse_req_t, fuse_ino_t, fuse_file_info*)
{
    stopAnswering();
}
void unansweredReadlink(fuse_req_t, fuse_ino_t)
{
    stopAnswering();
}
void unansweredOpen(fuse_req_t, fuse_ino_t, fuse_file_info*)
{
    stopAnswering();
}
void unansweredOpendir(fuse_req_t, fuse_ino_t, fuse_file_info*)
{
    stopAnswering();
}
void unansweredReaddir(fuse_req_t, fuse_ino_t, size_t, off_t, fuse_file_info*)
{
    stopAnswering();
}
void unansweredStatfs(fuse_req_t, fuse_ino_t)
{
    stopAnswering();
}
void unansweredAccess(fuse_req_t, fuse_ino_t, int)
{
    stopAnswering();
}
void unansweredGetxattr(fuse_req_t, fuse_ino_t, const char*, size_t)
{
    stopAnswering();
}
void unansweredListxattr(fuse_req_t, fuse_ino_t, size_t)
{
    stopAnswering();
}

// What the mount table shows: a share of a server, like sshfs mounts one.
const char* const kOptions[] = {"zorvane_dead_share_fs", "-o", "fsname=zorvane-test:/dead-share,subtype=sshfs"};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 2;
    }
    fuse_lowlevel_ops operations;
    std::memset(&operations, 0, sizeof operations);
    operations.lookup = unansweredLookup;
    operations.getattr = unansweredGetattr;
    operations.readlink = unansweredReadlink;
    operations.open = unansweredOpen;
    operations.opendir = unansweredOpendir;
    operations.readdir = unansweredReaddir;
    operations.statfs = unansweredStatfs;
    operations.access = unansweredAccess;
    operations.getxattr = unansweredGetxattr;
    operations.listxattr = unansweredListxattr;

    fuse_args arguments = FUSE_ARGS_INIT(0, nullptr);
    for (const char* option : kOptions) {
        if (fuse_opt_add_arg(&arguments, option) != 0)
            return 1;
    }
    session = fuse_session_new(&arguments, &operations, sizeof operations, nullptr);
    fuse_opt_free_args(&arguments);
    if (session == nullptr)
        return 1;
    int status = 1;
    if (fuse_set_signal_handlers(session) == 0) {
        if (fuse_session_mount(session, argv[1]) == 0) {
            // The first request: this thread waits until the session's
            // device is closed below, which fails it.
            std::thread([mountPoint = std::string(argv[1])] {
                struct statvfs size {};
                ::statvfs(mountPoint.c_str(), &size);
            }).detach();
            status = fuse_session_loop(session) == 0 ? 0 : 1;
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    fuse_session_destroy(session);
    return status;
}
