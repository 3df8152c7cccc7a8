// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/file_search.h"

#include <utility>

namespace zorvane::search {

using platform::passesFilter;
using platform::attr::Directory;
using platform::attr::ReparsePoint;

std::string AppendPathDelimiter(std::string_view path, char separator)
{
    std::string result(path);
    if (result.empty() || result.back() != separator)
        result.push_back(separator);
    return result;
}

bool IsDotEntry(std::string_view name)
{
    return name == "." || name == "..";
}

bool isEnteredDirectory(const platform::DirectoryEntry& entry)
{
    return passesFilter(entry.attributes, kSubdirectoryWanted) && (entry.attributes & Directory) != 0
           && (entry.attributes & ReparsePoint) == 0  // links and junctions
           && !IsDotEntry(entry.name);
}

FileSearch::FileSearch(platform::DirectoryEnumeration& enumeration, ResultSink& sink, std::string_view mask,
                       platform::PathRules rules, WalkOptions options)
    : m_enumeration(enumeration),
      m_sink(sink),
      m_mask(mask, rules.separator, rules.letterCase),
      m_rules(rules),
      m_options(std::move(options))
{
}

void FileSearch::SearchDirectory(std::string_view directory)
{
    // An empty path names no directory; appending a separator would turn it
    // into the root of the file system.
    if (directory.empty())
        return;
    m_start.assign(directory);
    m_path = AppendPathDelimiter(directory, m_rules.separator);
    m_startLength = m_path.size();
    m_pendingNames.clear();
    m_pending.clear();
    m_unexamined.clear();

    platform::EnumerationGuard guard(m_enumeration);
    const platform::Outcome first = m_enumeration.open(m_path, kWalkWanted);
    if (first == platform::Outcome::Error)
        reportSkipped(m_enumeration.error(), true);
    else if (m_options.threads > 1)
        walkInParallel(first);
    else
        walkCurrentLevel(m_enumeration, first);
}

// A directory contributes files and subdirectories to two filters over the
// same listing, so it is read once: matching files are appended as they
// come, subdirectories are noted in their order and walked after the
// listing has ended, each opened from this directory. The result is the one
// a file pass followed by a subdirectory pass gives.
void FileSearch::walkCurrentLevel(platform::DirectoryEnumeration& enumeration, platform::Outcome step)
{
    const std::size_t pathLength = m_path.size();
    const std::size_t firstPending = m_pending.size();
    const std::size_t namesLength = m_pendingNames.size();
    for (; platform::listingGoesOn(step); step = enumeration.next()) {
        const platform::DirectoryEntry& entry = enumeration.entry();
        if (step == platform::Outcome::EntryError) {
            m_unexamined.add(entry.name, enumeration.error());
        } else if (passesFilter(entry.attributes, kFileWanted)) {
            if (m_mask.matches(entry.name))
                appendResult(entry.name);
        } else if (isEnteredDirectory(entry)) {
            m_pending.push_back({m_pendingNames.size(), entry.name.size(), entry.id});
            m_pendingNames.append(entry.name);
        }
    }
    reportUnexamined(m_unexamined);
    m_unexamined.clear();
    // A listing cut short by an error keeps what it gave: those files are
    // listed and those subdirectories walked.
    if (step == platform::Outcome::Error)
        reportSkipped(enumeration.error(), false);

    const std::size_t endPending = m_pending.size();
    for (std::size_t i = firstPending; i < endPending; ++i) {
        const PendingDirectory pending = m_pending[i];
        const std::string_view name(m_pendingNames.data() + pending.offset, pending.length);
        m_path.append(name);
        const platform::Outcome first = enumeration.openChild(name, pending.id, kWalkWanted);
        if (first == platform::Outcome::Error) {
            reportSkipped(enumeration.error(), false);
        } else {
            m_path.push_back(m_rules.separator);
            walkCurrentLevel(enumeration, first);
            enumeration.closeChild();
        }
        m_path.resize(pathLength);
    }
    m_pending.resize(firstPending);
    m_pendingNames.resize(namesLength);
}

void FileSearch::reportSkipped(std::error_code reason, bool wholeSearch)
{
    // m_path is the directory's path, perhaps with the separator the walk
    // appends; at the start it is the start directory, named as given.
    std::string_view path = m_path;
    if (path.size() <= m_startLength)
        path = m_start;
    else if (path.back() == m_rules.separator)
        path.remove_suffix(1);
    m_sink.skipped({path, reason, wholeSearch});
}

// Each as its own path below the directory being read.
void FileSearch::reportUnexamined(const UnexaminedEntries& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        m_line.assign(m_path);
        m_line.append(entries.name(i));
        m_sink.skipped({m_line, entries.reason(i), false});
    }
}

void FileSearch::appendResult(std::string_view name)
{
    m_line.assign(m_path);
    m_line.append(name);
    if (m_rules.foldsCase)
        platform::lowerInPlace(m_line, m_rules.letterCase, m_lowered);
    m_sink.append(m_line);
}

}  // namespace zorvane::search
