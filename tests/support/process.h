// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as a black box and collects what it printed and how it ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::testing {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    int signal = 0;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::string stdoutPath;    // write stdout here instead of capturing it
    bool closeStdout = false;  // start with stdout being a pipe nobody reads
    std::string workingDirectory;
    std::vector<std::string> environment;  // NAME=VALUE entries added for the program
};

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs `work` in a child process that has the rights of the user "nobody"
// when this process is root (root reads everything, so permissions only
// count for another user), and gives back what `work` returned. Nothing
// when the child could not give up root's rights or did not finish.
std::optional<std::string> runAsNobody(const std::function<std::string()>& work);

}  // namespace zorvane::testing
