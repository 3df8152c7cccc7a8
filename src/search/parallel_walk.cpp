// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of FileSearch spread over threads, in the order of one thread.
//
// The calling thread (the consumer) walks the tree depth first as the
// single-threaded walk does and is the only one to touch the sink. The other
// threads (readers) read ahead: each takes the directory that the walk will
// need soonest among those whose parent has been listed, opens it from its
// parent's held descriptor, reads its listing through the one pass (name
// test, type, link rule, mask) into a Listing, and keeps the directory open
// for its own subdirectories. The consumer takes the listings in walk order
// and emits them as the single-threaded walk would have; a directory that
// nobody has taken yet, it reads itself, and while it waits for one that a
// reader is still reading, it reads ahead like a reader.
//
// What is read next, who holds which directory and the bounds on all of it
// are the schedule's (ReadAhead, read_ahead.h); this file reads and emits.
// A listing read ahead stops at kListingBytes of names, and the consumer
// reads the rest when it gets there, emitting as it reads. When the
// consumer would need one more held directory than the bound allows, it
// walks that subtree alone, as the single-threaded walk does, with an
// enumeration of its own keeping kAloneKept directories.
//
// The walk starts with as many threads as it is given; by default it adds
// readers while they spend their time waiting for the volume (a share that
// answers slowly, a cold disk) rather than on the processors, so that as
// many reads are in flight as the volume serves.
#include "search/file_search.h"
#include "search/listing.h"
#include "search/read_ahead.h"

#include "platform/process_limits.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorvane::search {

using platform::DirectoryEnumeration;
using platform::Outcome;

namespace {

// The default starts at the usable cores, and no more than this: on a warm
// cache threads beyond the cores only cost (on 2 cores, -j 4 took 1.5 times
// as long as -j 2 on the benchmark's million-entry tree), and the one
// consumer, which alone emits the results, bounds what more readers gain.
constexpr std::size_t kMostDefaultThreads = 4;
// Where readers wait for the volume, the default adds them up to this many
// threads: reads in flight past it stopped paying on a share answering
// each request in 0.5 ms (see the benchmark's latency tables).
constexpr std::size_t kMostDefaultInFlight = 48;

// Directories the consumer's walk of a subtree alone keeps open; the
// directories held by all threads together keep to the rest of the walk's
// descriptor budget, and to kMostHeld. Below kLeastHeld there is too little
// room to read ahead, and the walk stays on one thread.
constexpr std::size_t kAloneKept = 16;
constexpr std::size_t kMostHeld = 128;
constexpr std::size_t kLeastHeld = 12;

}  // namespace

WalkOptions defaultWalkOptions()
{
    WalkOptions options;
    options.threads = std::min(platform::usableCores(), kMostDefaultThreads);
    options.mostThreads = kMostDefaultInFlight;
    return options;
}

WalkOptions fixedWalkOptions(std::size_t threads)
{
    WalkOptions options;
    options.threads = options.mostThreads = threads;
    return options;
}

class FileSearch::ParallelWalk {
public:
    ParallelWalk(FileSearch& search, std::unique_ptr<DirectoryEnumeration> alone, std::size_t heldLimit)
        : m_search(search), m_alone(std::move(alone)), m_heldLimit(heldLimit)
    {
    }

    // Stops the readers, waits for them, and closes every held directory,
    // on every way out: an exception from the sink included.
    ~ParallelWalk()
    {
        if (m_schedule)
            m_schedule->stop();
        m_readers.clear();  // joins
    }

    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // The start directory is open as the only level of the search's
    // enumeration, its listing begun with `first`.
    void run(Outcome first);

private:
    using Step = ReadAhead::Step;

    template <typename OnFile>
    void sortEntry(Outcome step, const DirectoryEnumeration& enumeration, Listing& listing, OnFile&& onFile) const;
    Outcome read(Outcome step, DirectoryEnumeration& enumeration, Listing& listing, bool ahead) const;
    void readBelow(std::unique_ptr<DirectoryEnumeration>& reader, const Listing& parent, std::size_t index,
                   Listing& listing, bool ahead) const;
    void emit(Listing& listing, DirectoryEnumeration* rest, Outcome step);
    void walk(const Step& step);
    void walkAlone(Listing& parent, std::size_t index);
    std::size_t startReaders(std::size_t count);
    void readAhead(std::unique_ptr<DirectoryEnumeration>& reader);

    FileSearch& m_search;
    const std::unique_ptr<DirectoryEnumeration> m_alone;
    const std::size_t m_heldLimit;
    // The consumer's enumeration for the listings it reads (its own, and
    // ahead while it waits), and its reports to the schedule.
    std::unique_ptr<DirectoryEnumeration> m_consumerReader;
    ReadAhead::Done m_done;
    std::unique_ptr<ReadAhead> m_schedule;

    // Last, so that they are gone before anything they use.
    std::vector<std::jthread> m_readers;
};

// The one pass of FileSearch::walkCurrentLevel over one entry: a matching
// file goes to `onFile`, a subdirectory to walk and an entry that could not
// be examined are noted in `listing`.
template <typename OnFile>
void FileSearch::ParallelWalk::sortEntry(Outcome step, const DirectoryEnumeration& enumeration, Listing& listing,
                                         OnFile&& onFile) const
{
    const platform::DirectoryEntry& entry = enumeration.entry();
    if (step == Outcome::EntryError) {
        listing.unexamined.add(entry.name, enumeration.error());
    } else if (platform::passesFilter(entry.attributes, kFileWanted)) {
        if (m_search.m_mask.matches(entry.name))
            onFile(entry.name);
    } else if (isEnteredDirectory(entry)) {
        listing.subdirectoryNames.append(entry.name);
        listing.subdirectories.push_back({listing.subdirectoryNames.size(), entry.id, nullptr});
    }
}

// The listing into its buffers, up to kListingBytes of names; returns the
// step it stopped at, which goes on when the rest is still to be read. A
// listing cut short by an error keeps what it gave. Reading ahead, it is
// given up as soon as the walk stops.
Outcome FileSearch::ParallelWalk::read(Outcome step, DirectoryEnumeration& enumeration, Listing& listing,
                                       bool ahead) const
{
    const auto buffer = [&listing](std::string_view name) {
        listing.fileNames.append(name);
        listing.fileEnds.push_back(listing.fileNames.size());
    };
    for (; platform::listingGoesOn(step); step = enumeration.next()) {
        if (ahead && m_schedule->stopping())
            return Outcome::End;
        if (listing.nameBytes() >= kListingBytes)
            break;
        sortEntry(step, enumeration, listing, buffer);
    }
    if (step == Outcome::Error)
        listing.error = enumeration.error();
    listing.bytes = sizeof(Listing) + listing.capacity();
    return step;
}

// Opens subdirectory `index` of `parent` with `reader` and reads it into
// `listing`, which keeps the directory held when it has subdirectories to
// walk, or takes the reader over, with the rest of the listing, when that is
// longer than kListingBytes (the reader gets a new enumeration).
void FileSearch::ParallelWalk::readBelow(std::unique_ptr<DirectoryEnumeration>& reader, const Listing& parent,
                                         std::size_t index, Listing& listing, bool ahead) const
{
    if (m_search.m_options.beforeReadAhead)
        m_search.m_options.beforeReadAhead();
    DirectoryEnumeration& enumeration = *reader;
    const Outcome first = enumeration.openBelow(*parent.held, parent.subdirectoryName(index),
                                                parent.subdirectories[index].id, kWalkWanted);
    if (first == Outcome::Error) {
        listing.error = enumeration.error();
        listing.retry = listing.error == std::errc::too_many_files_open
                        || listing.error == std::errc::too_many_files_open_in_system;
        return;
    }
    listing.opened = true;
    const Outcome step = read(first, enumeration, listing, ahead);
    if (platform::listingGoesOn(step)) {
        listing.restStep = step;
        listing.rest = std::move(reader);
        reader = listing.rest->newSibling(2);
    } else if (!listing.subdirectories.empty()) {
        listing.held = enumeration.holdCurrent();
        listing.unopened = listing.subdirectories.size();
    } else {
        enumeration.close();
    }
}

// Emits a listing, and reads the rest of it from `rest`, from `step` on, if
// it was cut at kListingBytes: matching files appended as they come, the
// subdirectories noted.
void FileSearch::ParallelWalk::emit(Listing& listing, DirectoryEnumeration* rest, Outcome step)
{
    for (std::size_t i = 0; i < listing.fileEnds.size(); ++i)
        m_search.appendResult(listing.fileName(i));
    if (rest != nullptr) {
        const auto append = [this](std::string_view name) { m_search.appendResult(name); };
        for (; platform::listingGoesOn(step); step = rest->next())
            sortEntry(step, *rest, listing, append);
        if (step == Outcome::Error)
            listing.error = rest->error();
    }
    m_search.reportUnexamined(listing.unexamined);
    if (listing.error)
        m_search.reportSkipped(listing.error, false);
}

// The listings of one step, each below `parent` at the path's length there:
// read by the consumer when nobody read it ahead, emitted, then done with or
// the one to walk below next.
void FileSearch::ParallelWalk::walk(const Step& step)
{
    std::string& path = m_search.m_path;
    Listing& parent = *step.parent;
    for (std::size_t k = 0; k < step.taken->size(); ++k) {
        std::unique_ptr<Listing>& listing = (*step.taken)[k];
        const std::size_t index = step.firstIndex + k;
        path.resize(step.pathLength);
        path.append(parent.subdirectoryName(index));
        const bool readHere = !listing->ready;
        if (readHere) {
            readBelow(m_consumerReader, parent, index, *listing, false);
            if (listing->retry)
                m_schedule->openedOutside(parent, false, true);
        }
        if (listing->retry) {
            walkAlone(parent, index);
            continue;
        }
        if (readHere)
            m_done.openedIn = &parent;
        if (!listing->opened) {
            m_search.reportSkipped(listing->error, false);
            m_done.spent.push_back(std::move(listing));
            continue;
        }
        path.push_back(m_search.m_rules.separator);
        emit(*listing, listing->rest.get(), listing->restStep);
        // A listing read only in part keeps its directory open for its
        // subdirectories, or closes it: counted as held since it was handed
        // over, or, read here, once its parent's step is counted.
        if (listing->rest) {
            if (!listing->subdirectories.empty()) {
                listing->held = listing->rest->holdCurrent();
                listing->unopened = listing->subdirectories.size();
            } else if (!readHere) {
                ++m_done.closed;
            }
            listing->rest.reset();
        }
        if (readHere)
            m_done.openedHeld = listing->held != nullptr;
        if (listing->subdirectories.empty()) {
            m_done.spent.push_back(std::move(listing));
        } else {
            m_done.below = std::move(listing);
            m_done.belowPath = path.size();
        }
    }
}

// The single-threaded walk of subdirectory `index` of `parent` and all below
// it, for when the held directories are at their bound.
void FileSearch::ParallelWalk::walkAlone(Listing& parent, std::size_t index)
{
    DirectoryEnumeration& enumeration = *m_alone;
    const platform::EnumerationGuard guard(enumeration);
    const Outcome first = enumeration.openBelow(*parent.held, parent.subdirectoryName(index),
                                                parent.subdirectories[index].id, kWalkWanted);
    // The child walked alone is never counted among the held directories:
    // it is the first of its own enumeration's.
    m_schedule->openedOutside(parent, true, false);
    if (first == Outcome::Error) {
        m_search.reportSkipped(enumeration.error(), false);
        return;
    }
    m_search.m_path.push_back(m_search.m_rules.separator);
    m_search.walkCurrentLevel(enumeration, first);
}

// Starts `count` readers; returns how many the system would not start (a
// thread it refuses is the last tried: the consumer reads what nobody else
// does).
std::size_t FileSearch::ParallelWalk::startReaders(std::size_t count)
{
    for (std::size_t started = 0; started < count; ++started) {
        try {
            m_readers.emplace_back(
                [this, reader = m_search.m_enumeration.newSibling(2)]() mutable { readAhead(reader); });
        } catch (const std::system_error&) {
            return count - started;
        }
    }
    return 0;
}

// A reader: claims the listings the walk needs soonest, reads them, hands
// them over and claims the next, until the walk stops.
void FileSearch::ParallelWalk::readAhead(std::unique_ptr<DirectoryEnumeration>& reader)
{
    ReadAhead::ReaderState state;
    try {
        while (m_schedule->nextClaims(state)) {
            for (const ReadAhead::Claim& claim : state.claims)
                readBelow(reader, *claim.parent, claim.index, *claim.listing, true);
        }
    } catch (...) {
        m_schedule->stop(std::current_exception());
    }
}

void FileSearch::ParallelWalk::run(Outcome first)
{
    DirectoryEnumeration& own = m_search.m_enumeration;
    auto start = std::make_unique<Listing>();
    start->opened = true;
    const Outcome step = read(first, own, *start, false);
    emit(*start, platform::listingGoesOn(step) ? &own : nullptr, step);
    if (start->subdirectories.empty())
        return;
    start->held = own.holdCurrent();
    start->unopened = start->subdirectories.size();

    const WalkOptions& options = m_search.m_options;
    m_schedule =
        std::make_unique<ReadAhead>(std::move(start), m_search.m_path.size(),
                                    ReadAhead::Bounds{m_heldLimit, platform::usableCores(), options.threads - 1,
                                                      std::max(options.mostThreads, options.threads) - 1});
    m_consumerReader = own.newSibling(2);
    m_done.readersNotStarted = startReaders(m_schedule->readers());
    for (;;) {
        const Step next = m_schedule->next(m_done);
        switch (next.kind) {
        case Step::Kind::Finished:
            return;
        case Step::Kind::AddReaders:
            m_done.readersNotStarted = startReaders(next.readers);
            break;
        case Step::Kind::ReadAhead:
            readBelow(m_consumerReader, *next.claim.parent, next.claim.index, *next.claim.listing, true);
            m_done.readAhead = next.claim;
            break;
        case Step::Kind::WalkAlone:
            m_search.m_path.resize(next.pathLength);
            m_search.m_path.append(next.parent->subdirectoryName(next.firstIndex));
            walkAlone(*next.parent, next.firstIndex);
            break;
        case Step::Kind::Walk:
            walk(next);
            break;
        }
    }
}

void FileSearch::walkInParallel(Outcome first)
{
    // The descriptors free now, less those of the walk alone, are what the
    // threads may hold together.
    const std::size_t budget = platform::walkDescriptorBudget();
    const std::size_t heldLimit = budget > kAloneKept ? std::min(kMostHeld, budget - kAloneKept) : 0;
    auto alone = heldLimit >= kLeastHeld ? m_enumeration.newSibling(kAloneKept) : nullptr;
    if (!alone) {
        walkCurrentLevel(m_enumeration, first);
        return;
    }
    ParallelWalk(*this, std::move(alone), heldLimit).run(first);
}

}  // namespace zorvane::search
