// SPDX-License-Identifier: GPL-3.0-or-later
// One directory's listing as the threaded walk reads it ahead: what the one
// pass of the walk keeps of it, and the pool that keeps listings done with
// for the next ones.
#pragma once

#include "platform/directory_enumeration.h"
#include "search/file_search.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zorvane::search {

struct Listing;

// A subdirectory to walk: where its name ends in the listing's names, the
// identity listed, and its own listing once some thread has claimed it.
struct Subdirectory {
    std::size_t end;
    platform::FileId id;
    std::unique_ptr<Listing> listing;
};

// One directory's listing, in its order: the matching file names and the
// subdirectories to walk, each kind back to back.
struct Listing {
    // Filled by the one thread that reads the directory.
    std::string fileNames;
    std::vector<std::size_t> fileEnds;
    std::string subdirectoryNames;
    std::vector<Subdirectory> subdirectories;
    UnexaminedEntries unexamined;
    // A listing read only as far as a bound: the rest is read from here,
    // from this step on, by the thread that emits it.
    std::unique_ptr<platform::DirectoryEnumeration> rest;
    platform::Outcome restStep = platform::Outcome::End;
    bool opened = false;
    // Why it could not be opened, or why its listing was cut short.
    std::error_code error;
    // Not opened for want of a descriptor: to be opened again by a walk
    // that gives up kept descriptors when it must.
    bool retry = false;
    std::size_t bytes = 0;
    // Kept open while some subdirectory has not been opened from it.
    std::unique_ptr<platform::HeldDirectory> held;

    // The read-ahead schedule's, under its lock (see ReadAhead).
    bool ready = false;
    std::size_t unopened = 0;
    // Subdirectories claimed by some thread, and taken by the consumer;
    // the listings of those in between wait in their Subdirectory.
    std::size_t claimed = 0;
    std::size_t taken = 0;
    // Nothing is left to claim below the children before this one, nor,
    // when settled, below this directory at all.
    std::size_t settledUpTo = 0;
    bool settled = false;

    std::string_view fileName(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : fileEnds[i - 1];
        return std::string_view(fileNames).substr(begin, fileEnds[i] - begin);
    }
    std::string_view subdirectoryName(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : subdirectories[i - 1].end;
        return std::string_view(subdirectoryNames).substr(begin, subdirectories[i].end - begin);
    }
    // The names read so far, which a listing read ahead stops at.
    std::size_t nameBytes() const { return fileNames.size() + subdirectoryNames.size(); }
    bool hasUnclaimed() const { return claimed < subdirectories.size(); }
    bool hasWaiting() const { return taken < claimed; }
    std::size_t capacity() const
    {
        return fileNames.capacity() + subdirectoryNames.capacity() + fileEnds.capacity() * sizeof(std::size_t)
               + subdirectories.capacity() * sizeof(Subdirectory);
    }
    // Empty again, its buffers kept.
    void clear()
    {
        fileNames.clear();
        fileEnds.clear();
        subdirectoryNames.clear();
        subdirectories.clear();
        unexamined.clear();
        rest.reset();
        restStep = platform::Outcome::End;
        opened = false;
        error.clear();
        retry = false;
        bytes = 0;
        held.reset();
        ready = false;
        unopened = claimed = taken = settledUpTo = 0;
        settled = false;
    }
};

// Listings done with, kept for the next ones with their buffers, so that a
// listing costs no allocation once the walk is under way: up to `most` of
// them, none whose buffers grew past `mostBytes`. Not locked: its owner's
// lock guards it.
class ListingPool {
public:
    ListingPool(std::size_t most, std::size_t mostBytes) : m_most(most), m_mostBytes(mostBytes) {}

    std::unique_ptr<Listing> get()
    {
        if (m_spare.empty())
            return std::make_unique<Listing>();
        std::unique_ptr<Listing> listing = std::move(m_spare.back());
        m_spare.pop_back();
        return listing;
    }

    void put(std::unique_ptr<Listing> listing)
    {
        if (listing && m_spare.size() < m_most && listing->capacity() <= m_mostBytes) {
            listing->clear();
            m_spare.push_back(std::move(listing));
        }
    }

private:
    const std::size_t m_most;
    const std::size_t m_mostBytes;
    std::vector<std::unique_ptr<Listing>> m_spare;
};

}  // namespace zorvane::search
