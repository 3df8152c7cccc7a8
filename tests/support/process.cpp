// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorvane::testing {

namespace {

// Uses TMPDIR when it is set and non-empty, else /tmp. mkstemp creates the file; only its name is
// kept, and the caller removes it.
std::string temporaryFile()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorvane-out-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    return pattern;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace

// Stdout goes to the caller's file or a temporary one, and stderr always goes to a temporary one.
// Both are read back only after the child has ended.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    const std::string outPath = options.stdoutPath.empty() ? temporaryFile() : options.stdoutPath;
    const std::string errPath = temporaryFile();
    // A pipe whose read end is closed before the child exists: no process
    // ever reads it, so the child's first write fails with EPIPE, however
    // the two are scheduled.
    int brokenPipe[2] = {-1, -1};
    if (options.closeStdout) {
        if (::pipe(brokenPipe) != 0)
            throw std::runtime_error("pipe failed");
        ::close(brokenPipe[0]);
    }

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Exit codes 126 (chdir failed) and 127 (exec failed) reach the result like the program's
        // own.
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
            ::_exit(126);
        const int devNull = ::open("/dev/null", O_RDONLY);
        // The file opened here has no O_CREAT, so a caller's stdoutPath must already exist.
        const int out = options.closeStdout ? brokenPipe[1] : ::open(outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_TRUNC);
        ::dup2(devNull, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The program starts with the three standard streams and nothing
        // else of this process's (tests count and limit its descriptors).
        for (int fd = 3, last = static_cast<int>(::sysconf(_SC_OPEN_MAX)); fd < last && fd < 65536; ++fd)
            ::close(fd);
        // putenv keeps pointers into `options`, which stay valid because the child execs right
        // away.
        for (const auto& variable : options.environment)
            ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> args;
        for (const auto& argument : argv)
            args.push_back(const_cast<char*>(argument.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // The parent drops its copy of the write end, so only the child holds the pipe.
    if (options.closeStdout)
        ::close(brokenPipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);

    ProcessResult result;
    // A program killed by a signal leaves exitCode at -1 and sets `signal`.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    if (options.stdoutPath.empty()) {
        result.out = slurp(outPath);
        std::remove(outPath.c_str());
    }
    result.err = slurp(errPath);
    std::remove(errPath.c_str());
    return result;
}

// When this process is not root, the work runs as the current user. Exit code 3 means the rights
// could not be dropped, and 4 means the output was not fully written.
std::optional<std::string> runAsNobody(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t nobody = 65534;
        // Groups and the group id are dropped before the user id, since after setuid the process
        // may no longer change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(3);
        const std::string output = work();
        const bool written = ::write(channel[1], output.data(), output.size()) == static_cast<ssize_t>(output.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    std::string output;
    char buffer[4096];
    // The pipe is read to its end before waiting, so a long output cannot leave the child blocked
    // on a full pipe. If fork failed, the read sees the end at once and nullopt follows.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

}  // namespace zorvane::testing
