// SPDX-License-Identifier: GPL-3.0-or-later
// The recursive file search: every file below a start directory whose name
// matches a mask, depth first, the files of a directory before anything
// found below it.
#pragma once

#include "platform/directory_enumeration.h"
#include "platform/path_rules.h"
#include "platform/wildcard.h"
#include "search/result_sink.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zorvane::search {

// `path` unchanged when its last byte is `separator`, else with one appended.
std::string AppendPathDelimiter(std::string_view path, char separator);

// True exactly for "." and "..".
bool IsDotEntry(std::string_view name);

// Wanted-attribute sets of the two kinds of entry a directory contributes:
// files of every kind but directories and volume labels, and directories
// that are neither hidden nor system.
inline constexpr platform::Attributes kFileWanted =
    platform::attr::Hidden | platform::attr::System | platform::attr::Device;
inline constexpr platform::Attributes kSubdirectoryWanted = platform::attr::Directory;
// What one listing of the walk asks for: both kinds at once.
inline constexpr platform::Attributes kWalkWanted = kFileWanted | kSubdirectoryWanted;

// True for an entry the walk goes into: a directory that is neither hidden
// nor system, not reached through a link or junction, and not "." or "..".
bool isEnteredDirectory(const platform::DirectoryEntry& entry);

// How a search spreads its walk over threads.
struct WalkOptions {
    // Threads that read directories, the calling one included. With more
    // than one, the others read ahead the listings the walk needs next; the
    // results and their order stay those of one thread, and only the calling
    // thread ever touches the sink. 1: the walk stays on the calling thread.
    std::size_t threads = 1;
    // When above `threads`: the walk starts with `threads` and adds readers,
    // up to this many threads in all, while they spend their time waiting for
    // the volume rather than on the processors (a network share, a cold
    // disk).
    std::size_t mostThreads = 0;
    // With more than one thread: called on the thread that reads it before
    // each listing below the start, for tests that shake the threads' timing
    // or play a slow volume.
    std::function<void()> beforeReadAhead;
};

// How a search spreads its walk unless told otherwise: on the cores this
// process may run on, up to the count beyond which more threads stopped
// paying on a warm cache, and on as many more threads as a slow volume keeps
// waiting, up to the count beyond which more reads in flight stopped paying.
WalkOptions defaultWalkOptions();

// `threads` threads, no more and no fewer.
WalkOptions fixedWalkOptions(std::size_t threads);

// The entries of one listing whose type could not be looked up, in their
// order: reported once the listing has ended, after its files, so that the
// reports come in the same order whichever thread read the listing.
class UnexaminedEntries {
public:
    void add(std::string_view name, std::error_code reason)
    {
        m_names.append(name);
        m_entries.push_back({m_names.size(), reason});
    }
    std::size_t size() const { return m_entries.size(); }
    std::string_view name(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : m_entries[i - 1].end;
        return std::string_view(m_names).substr(begin, m_entries[i].end - begin);
    }
    std::error_code reason(std::size_t i) const { return m_entries[i].reason; }
    void clear()
    {
        m_names.clear();
        m_entries.clear();
    }

private:
    struct Entry {
        std::size_t end;  // of the name in m_names
        std::error_code reason;
    };
    std::string m_names;
    std::vector<Entry> m_entries;
};

class FileSearch {
public:
    // `mask` is compiled once here and read, never changed, by every level.
    FileSearch(platform::DirectoryEnumeration& enumeration, ResultSink& sink, std::string_view mask,
               platform::PathRules rules, WalkOptions options = {});

    // Appends to the sink the full path of every matching file in
    // `directory` and below. A directory that cannot be read contributes
    // nothing but a report to the sink's skipped(); an empty path names no
    // directory and contributes nothing at all. An exception from the sink
    // (or bad_alloc) ends the whole walk and reaches the caller; what was
    // appended stays, the enumeration is closed.
    void SearchDirectory(std::string_view directory);

private:
    struct PendingDirectory {
        std::size_t offset;  // of the name in m_pendingNames
        std::size_t length;
        platform::FileId id;
    };

    class ParallelWalk;

    void walkCurrentLevel(platform::DirectoryEnumeration& enumeration, platform::Outcome first);
    void walkInParallel(platform::Outcome first);
    void appendResult(std::string_view name);
    void reportSkipped(std::error_code reason, bool wholeSearch);
    void reportUnexamined(const UnexaminedEntries& entries);

    platform::DirectoryEnumeration& m_enumeration;
    ResultSink& m_sink;
    const platform::Wildcard m_mask;
    const platform::PathRules m_rules;
    const WalkOptions m_options;

    // The start directory as given, and the directory being read, ending in
    // a separator, which grows and shrinks in place as the walk goes down
    // and up.
    std::string m_start;
    std::string m_path;
    std::size_t m_startLength = 0;
    // Subdirectories still to be walked, for every level at once, as a stack.
    std::string m_pendingNames;
    std::vector<PendingDirectory> m_pending;
    // The current listing's entries that could not be examined.
    UnexaminedEntries m_unexamined;
    std::string m_line;
    std::string m_lowered;  // room for lowering a line beyond ASCII
};

}  // namespace zorvane::search
