// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into zorvane-find by the command-line tests: makes chosen system
// calls fail for chosen directories, so that every kind of failure reaches
// the real program the way the kernel would give it.
//
// ZORVANE_FAULTS holds rules separated by ',': CALL:NAME:ERROR[:PASSES]
//   CALL    open (open, openat and their 64 forms), getdents (getdents64,
//           or readdir where the program reads directories with it), stat
//           (fstatat and fstatat64), or untyped: the listing of the
//           directory gives no entry's type, as on file systems that do not
//           keep them (ERROR is not used: "-")
//   NAME    the last component of the directory's (or for stat the entry's)
//           path
//   ERROR   EACCES, EMFILE, ENFILE, EIO, ENOMEM or ENOENT
//   PASSES  calls that succeed before the failures start (default 0); for
//           getdents, 1 gives part of the listing, then the error
// A rule for open with PASSES -1 fails only the first call, then lets
// every later one through.
//
// readdir reads a batch of names behind the scenes; here its first call on
// a stream and the call that finds the end stand for the reads of a batch,
// which is what getdents64 gives for a directory that fits in one (all the
// tests' directories do). The stream reads a descriptor of its own, opened
// as "." below the directory's: it is watched as the directory is.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum { kMaxRules = 8, kMaxDescriptors = 4096 };

enum Call { kOpen, kGetdents, kStat, kUntyped };

struct Rule {
    Call call;
    char name[256];
    int error;
    int passes;
    int calls;
};

Rule rules[kMaxRules];
int ruleCount = -1;
// For each descriptor opened on a directory a getdents rule names: rule + 1.
int watched[kMaxDescriptors];
int getdentsCalls[kMaxDescriptors];

int errorNamed(const char* name)
{
    struct Known {
        const char* name;
        int value;
    };
    static const Known known[] = {
        {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
        {"EIO", EIO},       {"ENOMEM", ENOMEM}, {"ENOENT", ENOENT},
    };
    for (const Known& entry : known) {
        if (strcmp(entry.name, name) == 0)
            return entry.value;
    }
    return EINVAL;
}

void readRules(void)
{
    if (ruleCount >= 0)
        return;
    ruleCount = 0;
    const char* faults = getenv("ZORVANE_FAULTS");
    if (!faults)
        return;
    char copy[2048];
    strncpy(copy, faults, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    char* saveRule = NULL;
    for (char* text = strtok_r(copy, ",", &saveRule); text && ruleCount < kMaxRules;
         text = strtok_r(NULL, ",", &saveRule)) {
        char* saveField = NULL;
        const char* call = strtok_r(text, ":", &saveField);
        const char* name = strtok_r(NULL, ":", &saveField);
        const char* error = strtok_r(NULL, ":", &saveField);
        const char* passes = strtok_r(NULL, ":", &saveField);
        if (!call || !name || !error)
            continue;
        Rule* rule = &rules[ruleCount++];
        rule->call = strcmp(call, "getdents") == 0  ? kGetdents
                     : strcmp(call, "stat") == 0    ? kStat
                     : strcmp(call, "untyped") == 0 ? kUntyped
                                                    : kOpen;
        strncpy(rule->name, name, sizeof rule->name - 1);
        rule->error = errorNamed(error);
        rule->passes = passes ? atoi(passes) : 0;
    }
}

const char* lastComponent(const char* path)
{
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/')
        --length;
    const char* end = path + length;
    const char* start = end;
    while (start > path && start[-1] != '/')
        --start;
    thread_local char name[256];
    size_t size = (size_t)(end - start) < sizeof name - 1 ? (size_t)(end - start) : sizeof name - 1;
    memcpy(name, start, size);
    name[size] = '\0';
    return name;
}

// The rule that fails this open, or -1; notes getdents rules to watch.
int failingOpen(int directory, const char* path, int* watch)
{
    readRules();
    *watch = -1;
    if (strcmp(path, ".") == 0) {
        if (directory >= 0 && directory < kMaxDescriptors)
            *watch = watched[directory] - 1;
        return -1;
    }
    const char* name = lastComponent(path);
    for (int i = 0; i < ruleCount; ++i) {
        if (strcmp(rules[i].name, name) != 0)
            continue;
        if (rules[i].call == kGetdents || rules[i].call == kUntyped) {
            *watch = i;
            continue;
        }
        if (rules[i].call != kOpen)
            continue;
        const int call = rules[i].calls++;
        if (rules[i].passes < 0 ? call == 0 : call >= rules[i].passes)
            return i;
    }
    return -1;
}

int opened(int fd, int watch)
{
    if (fd >= 0 && fd < kMaxDescriptors) {
        watched[fd] = watch + 1;
        getdentsCalls[fd] = 0;
    }
    return fd;
}

// The next definition of a call, past this library: the C library's.
template <typename Function> Function* nextDefinition(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// The rule of `call` that `fd` is watched for, or null.
const Rule* watchedFor(int fd, Call call)
{
    if (fd < 0 || fd >= kMaxDescriptors || watched[fd] <= 0)
        return NULL;
    const Rule* rule = &rules[watched[fd] - 1];
    return rule->call == call ? rule : NULL;
}

// Whether a read of a batch of names from `fd` fails, by the rule it is
// watched for; sets errno when it does.
bool failingRead(int fd)
{
    const Rule* rule = watchedFor(fd, kGetdents);
    if (!rule)
        return false;
    if (getdentsCalls[fd]++ < rule->passes)
        return false;
    errno = rule->error;
    return true;
}

// readdir and readdir64: the first call on a stream and the one that finds
// the end are reads of a batch.
template <typename Entry> Entry* guardedReaddir(DIR* stream, Entry* (*real)(DIR*))
{
    const int fd = dirfd(stream);
    if (fd >= 0 && fd < kMaxDescriptors && getdentsCalls[fd] == 0 && failingRead(fd))
        return nullptr;
    const int saved = errno;
    errno = 0;
    Entry* entry = real(stream);
    if (entry == nullptr && errno == 0 && failingRead(fd))
        return nullptr;
    if (entry != nullptr && watchedFor(fd, kUntyped))
        entry->d_type = DT_UNKNOWN;
    if (errno == 0)
        errno = saved;
    return entry;
}

// Whether a look-up of `path` fails by a stat rule; sets errno when it does.
bool failingStat(const char* path)
{
    readRules();
    const char* name = lastComponent(path);
    for (int i = 0; i < ruleCount; ++i) {
        if (rules[i].call == kStat && strcmp(rules[i].name, name) == 0 && rules[i].calls++ >= rules[i].passes) {
            errno = rules[i].error;
            return true;
        }
    }
    return false;
}

// Fails the open when a rule says so, else makes it and watches the result.
template <typename Open> int guardedOpen(int directory, const char* path, Open open)
{
    int watch;
    const int rule = failingOpen(directory, path, &watch);
    if (rule >= 0) {
        errno = rules[rule].error;
        return -1;
    }
    return opened(open(), watch);
}

// The mode argument, present only when the flags create a file.
#define MODE_ARGUMENT(flags)                                                                                           \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                             \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = va_arg(arguments, mode_t);                                                                              \
        va_end(arguments);                                                                                             \
    }

}  // namespace

extern "C" {

int openat(int directory, const char* path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    static auto* real = nextDefinition<int(int, const char*, int, ...)>("openat");
    return guardedOpen(directory, path, [&] { return real(directory, path, flags, mode); });
}

int openat64(int directory, const char* path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    static auto* real = nextDefinition<int(int, const char*, int, ...)>("openat64");
    return guardedOpen(directory, path, [&] { return real(directory, path, flags, mode); });
}

int open(const char* path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    static auto* real = nextDefinition<int(const char*, int, ...)>("open");
    return guardedOpen(AT_FDCWD, path, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    static auto* real = nextDefinition<int(const char*, int, ...)>("open64");
    return guardedOpen(AT_FDCWD, path, [&] { return real(path, flags, mode); });
}

ssize_t getdents64(int fd, void* buffer, size_t size)
{
    static auto* real = nextDefinition<ssize_t(int, void*, size_t)>("getdents64");
    if (failingRead(fd))
        return -1;
    const ssize_t read = real(fd, buffer, size);
    if (read > 0 && watchedFor(fd, kUntyped)) {
        char* bytes = static_cast<char*>(buffer);
        for (ssize_t at = 0; at < read; at += reinterpret_cast<struct dirent64*>(bytes + at)->d_reclen)
            reinterpret_cast<struct dirent64*>(bytes + at)->d_type = DT_UNKNOWN;
    }
    return read;
}

int fstatat(int directory, const char* path, struct stat* status, int flags)
{
    static auto* real = nextDefinition<int(int, const char*, struct stat*, int)>("fstatat");
    return failingStat(path) ? -1 : real(directory, path, status, flags);
}

int fstatat64(int directory, const char* path, struct stat64* status, int flags)
{
    static auto* real = nextDefinition<int(int, const char*, struct stat64*, int)>("fstatat64");
    return failingStat(path) ? -1 : real(directory, path, status, flags);
}

struct dirent* readdir(DIR* stream)
{
    static auto* real = nextDefinition<struct dirent*(DIR*)>("readdir");
    return guardedReaddir(stream, real);
}

struct dirent64* readdir64(DIR* stream)
{
    static auto* real = nextDefinition<struct dirent64*(DIR*)>("readdir64");
    return guardedReaddir(stream, real);
}

int closedir(DIR* stream)
{
    static auto* real = nextDefinition<int(DIR*)>("closedir");
    const int fd = dirfd(stream);
    if (fd >= 0 && fd < kMaxDescriptors)
        watched[fd] = 0;
    return real(stream);
}

int close(int fd)
{
    static auto* real = nextDefinition<int(int)>("close");
    if (fd >= 0 && fd < kMaxDescriptors)
        watched[fd] = 0;
    return real(fd);
}

}  // extern "C"
