// SPDX-License-Identifier: GPL-3.0-or-later
/* The benchmark's slow file system: a read-only passthrough FUSE file system
 * that answers every request only after waiting a set time, as a share
 * across a network does. It serves many requests at once (the multithreaded
 * loop, a thread and a cloned descriptor per request in flight), so that
 * the wait is latency, not a queue: a walker that asks for many directories
 * at once gets them all after one wait.
 *
 * Every name is looked up relative to a descriptor of the source root held
 * from the start (the *at() calls). A listing is read through one DIR
 * stream per open directory, continued where the kernel's offset says
 * (telldir/seekdir), and hands the kernel each entry's type and the
 * source's inode number, so a walker learns what is a directory without
 * asking for its attributes. Plain READDIR only: READDIRPLUS would answer
 * a look-up per entry along with the listing, which no walker here needs.
 *
 * Usage: slow_fs SOURCE MOUNTPOINT [-f] [-o OPTION,...]
 *   -o delay_us=N      wait N microseconds before every answer (default 500)
 *   -o max_threads=N   at most N requests served at once (default 128)
 * and the usual FUSE options (ro, default_permissions, entry_timeout=0,
 * attr_timeout=0, ...). Stop it with fusermount3 -u MOUNTPOINT. */
#define _GNU_SOURCE
#define FUSE_USE_VERSION 312
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static int sourceRoot = -1;
static long delayMicroseconds = 500;

static void answerLater(void)
{
    if (delayMicroseconds <= 0)
        return;
    struct timespec left = {delayMicroseconds / 1000000, (delayMicroseconds % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

/* The path the library hands over, relative to the source root. */
static const char* relative(const char* path)
{
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

static void* slowInit(struct fuse_conn_info* connection, struct fuse_config* config)
{
    connection->want &= ~(unsigned)(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    config->use_ino = 1;
    return NULL;
}

static int slowGetattr(const char* path, struct stat* status, struct fuse_file_info* file)
{
    (void)file;
    answerLater();
    return fstatat(sourceRoot, relative(path), status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int slowAccess(const char* path, int mode)
{
    answerLater();
    return faccessat(sourceRoot, relative(path), mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int slowReadlink(const char* path, char* buffer, size_t size)
{
    answerLater();
    ssize_t length = readlinkat(sourceRoot, relative(path), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

struct OpenDirectory {
    DIR* stream;
    struct dirent* pending; /* read but not yet taken by the kernel */
    off_t offset;           /* where the stream stands */
};

static int slowOpendir(const char* path, struct fuse_file_info* file)
{
    answerLater();
    int fd = openat(sourceRoot, relative(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    struct OpenDirectory* directory = calloc(1, sizeof *directory);
    if (directory == NULL) {
        close(fd);
        return -ENOMEM;
    }
    directory->stream = fdopendir(fd);
    if (directory->stream == NULL) {
        int error = errno;
        close(fd);
        free(directory);
        return -error;
    }
    file->fh = (uint64_t)(uintptr_t)directory;
    return 0;
}

static int slowReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* file,
                       enum fuse_readdir_flags flags)
{
    (void)path;
    (void)flags;
    answerLater();
    struct OpenDirectory* directory = (struct OpenDirectory*)(uintptr_t)file->fh;
    if (offset != directory->offset) {
        seekdir(directory->stream, offset);
        directory->pending = NULL;
        directory->offset = offset;
    }
    for (;;) {
        if (directory->pending == NULL) {
            errno = 0;
            directory->pending = readdir(directory->stream);
            if (directory->pending == NULL) {
                if (errno != 0)
                    return -errno;
                break;
            }
        }
        struct stat status;
        memset(&status, 0, sizeof status);
        status.st_ino = directory->pending->d_ino;
        status.st_mode = (mode_t)directory->pending->d_type << 12;
        off_t next = telldir(directory->stream);
        if (fill(buffer, directory->pending->d_name, &status, next, 0) != 0)
            break; /* the kernel's buffer is full: this entry goes first next time */
        directory->pending = NULL;
        directory->offset = next;
    }
    return 0;
}

static int slowReleasedir(const char* path, struct fuse_file_info* file)
{
    (void)path;
    answerLater();
    struct OpenDirectory* directory = (struct OpenDirectory*)(uintptr_t)file->fh;
    closedir(directory->stream);
    free(directory);
    return 0;
}

static int slowOpen(const char* path, struct fuse_file_info* file)
{
    answerLater();
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    int fd = openat(sourceRoot, relative(path), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = (uint64_t)fd;
    return 0;
}

static int slowRead(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    answerLater();
    ssize_t length = pread((int)file->fh, buffer, size, offset);
    return length < 0 ? -errno : (int)length;
}

static int slowRelease(const char* path, struct fuse_file_info* file)
{
    (void)path;
    answerLater();
    close((int)file->fh);
    return 0;
}

static int slowStatfs(const char* path, struct statvfs* status)
{
    (void)path;
    answerLater();
    return fstatvfs(sourceRoot, status) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .init = slowInit,
    .getattr = slowGetattr,
    .access = slowAccess,
    .readlink = slowReadlink,
    .opendir = slowOpendir,
    .readdir = slowReaddir,
    .releasedir = slowReleasedir,
    .open = slowOpen,
    .read = slowRead,
    .release = slowRelease,
    .statfs = slowStatfs,
};

struct Options {
    char* source;
    long delay;
    int maxThreads;
};

static const struct fuse_opt optionSpecs[] = {
    {"delay_us=%ld", offsetof(struct Options, delay), 0},
    {"max_threads=%d", offsetof(struct Options, maxThreads), 0},
    FUSE_OPT_END,
};

/* The first argument that is no option is the source; the rest (the mount
 * point among them) go on to the library. */
static int takeSource(void* data, const char* argument, int key, struct fuse_args* arguments)
{
    (void)arguments;
    struct Options* options = data;
    if (key == FUSE_OPT_KEY_NONOPT && options->source == NULL) {
        options->source = strdup(argument);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    struct fuse_args arguments = FUSE_ARGS_INIT(argc, argv);
    struct Options options = {NULL, 500, 128};
    if (fuse_opt_parse(&arguments, &options, optionSpecs, takeSource) != 0)
        return 2;
    struct fuse_cmdline_opts command;
    if (fuse_parse_cmdline(&arguments, &command) != 0)
        return 2;
    if (options.source == NULL || command.mountpoint == NULL || command.show_help) {
        fprintf(stderr, "Usage: %s SOURCE MOUNTPOINT [-f] [-o delay_us=N,max_threads=N,FUSE options]\n", argv[0]);
        return 2;
    }
    if (options.delay < 0 || options.maxThreads < 1) {
        fprintf(stderr, "slow_fs: delay_us must be 0 or more, max_threads 1 or more\n");
        return 2;
    }
    delayMicroseconds = options.delay;
    sourceRoot = open(options.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sourceRoot < 0) {
        fprintf(stderr, "slow_fs: %s: %s\n", options.source, strerror(errno));
        return 1;
    }

    struct fuse* fuse = fuse_new(&arguments, &operations, sizeof operations, NULL);
    if (fuse == NULL)
        return 1;
    int status = 1;
    if (fuse_mount(fuse, command.mountpoint) == 0) {
        if (fuse_daemonize(command.foreground) == 0 && fuse_set_signal_handlers(fuse_get_session(fuse)) == 0) {
            struct fuse_loop_config* config = fuse_loop_cfg_create();
            fuse_loop_cfg_set_clone_fd(config, 1);
            fuse_loop_cfg_set_max_threads(config, (unsigned)options.maxThreads);
            /* Threads that wait stay: making one per burst would add to the
             * delay. */
            fuse_loop_cfg_set_idle_threads(config, (unsigned)options.maxThreads);
            status = fuse_loop_mt(fuse, config) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(config);
            fuse_remove_signal_handlers(fuse_get_session(fuse));
        }
        fuse_unmount(fuse);
    }
    fuse_destroy(fuse);
    fuse_opt_free_args(&arguments);
    free(command.mountpoint);
    free(options.source);
    close(sourceRoot);
    return status;
}
