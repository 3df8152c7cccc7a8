// SPDX-License-Identifier: GPL-3.0-or-later
// Where a search puts the paths it finds, append-only and in the search's
// order, and what it says of the directories it could not read.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zorvane::search {

// A directory that the walk could not read, or read only in part.
struct SkippedDirectory {
    // The start directory as given, or a path below it without a trailing
    // separator.
    std::string_view path;
    std::error_code reason;
    // The start directory itself could not be opened: nothing was searched.
    bool wholeSearch = false;
};

class ResultSink {
public:
    virtual ~ResultSink() = default;
    // Takes a copy of `line`. May throw; the search then ends and the lines
    // appended before stay where they were put.
    virtual void append(std::string_view line) = 0;
    // Told in walk order, as the walk passes the directory, which then goes
    // on with the rest. Does nothing unless overridden: the window lists what
    // it can read and says nothing of the rest. May throw, as append().
    virtual void skipped(const SkippedDirectory& /*directory*/) {}
};

class VectorSink final : public ResultSink {
public:
    void append(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

}  // namespace zorvane::search
