// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of FileSearch spread over threads, in the order of one thread.
//
// The calling thread (the consumer) walks the tree depth first as the
// single-threaded walk does and is the only one to touch the sink. The other
// threads (readers) read ahead: each takes the directory that the walk will
// need soonest among those whose parent has been listed, opens it from its
// parent's held descriptor, reads its whole listing through the one pass
// (name test, type, link rule, mask) into a compact buffer, and keeps the
// directory open for its own subdirectories. The consumer takes the buffers
// in walk order and emits them as the single-threaded walk would have; a
// directory that nobody has taken yet, it reads itself, and while it waits
// for one that a reader is still reading, it reads ahead like a reader.
//
// Everything read ahead is bounded: listings and bytes buffered (a listing
// read ahead stops at kListingBytes, and the consumer reads the rest of it
// when it gets there, emitting as it reads), and the directories held open
// by every thread together stay within the walk's share of the free
// descriptors. When the consumer would need one more held directory than
// the bound allows, it walks that subtree alone, as the single-threaded walk
// does, with an enumeration of its own keeping the rest of the bound.
//
// The walk starts with as many threads as it is given; by default it adds
// readers while they spend their time waiting for the volume (a share that
// answers slowly, a cold disk) rather than on the processors, so that as
// many reads are in flight as the volume serves.
#include "search/file_search.h"

#include "platform/process_limits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorvane::search {

using platform::DirectoryEnumeration;
using platform::Outcome;

namespace {

constexpr platform::Attributes kWanted = kFileWanted | kSubdirectoryWanted;

// The default starts at the usable cores, and no more than this: on a warm
// cache threads beyond the cores only cost (on 2 cores, -j 4 took 1.5 times
// as long as -j 2 on the benchmark's million-entry tree), and the one
// consumer, which alone emits the results, bounds what more readers gain.
constexpr std::size_t kMostDefaultThreads = 4;
// Where readers wait for the volume, the default adds them up to this many
// threads: reads in flight past it stopped paying on a share answering
// each request in 0.5 ms (see the benchmark's latency tables).
constexpr std::size_t kMostDefaultInFlight = 32;
// How often, at most, the consumer looks whether the readers wait, and the
// share of the processors they leave unused, at least, when they do.
constexpr std::chrono::milliseconds kGaugeInterval{2};
constexpr double kWaitingShare = 0.5;

// Directories the consumer's walk of a subtree alone keeps open; the held
// directories of all threads together keep to the rest of the walk's
// descriptor budget, and to kMostHeld. Below kLeastHeld there is too little
// room to read ahead, and the walk stays on one thread.
constexpr std::size_t kAloneKept = 16;
constexpr std::size_t kMostHeld = 128;
constexpr std::size_t kLeastHeld = 12;
// Held directories the readers leave to the consumer, so that it reads on
// with the others rather than alone.
constexpr std::size_t kConsumerReserve = 8;
// Listings read ahead and not yet taken by the consumer, and their bytes.
// Past a few dozen the readers only run further ahead of a consumer that
// cannot go faster, and a deep tree would fill them with far-away listings.
constexpr std::size_t kBufferedListings = 64;
constexpr std::size_t kBufferedBytes = 1024 * 1024;
// The names of one listing that a thread reads before the consumer needs
// them: a directory of a million files is read ahead no further, the rest
// streamed by the consumer.
constexpr std::size_t kListingBytes = 64 * 1024;
// Listings done with are kept for the next ones, their buffers with them, so
// that a listing costs no allocation once the walk is under way: as many as
// can be in use at once, none that grew past kSpareBytes.
constexpr std::size_t kSpareListings = kBufferedListings + 16;
constexpr std::size_t kSpareBytes = kListingBytes;
// Listings the consumer takes under one lock: consecutive subdirectories
// read ahead, so that it locks once for a run of small directories.
constexpr std::size_t kTakenAtOnce = 16;
// Listings a reader claims under one lock, and hands over under one: a few,
// for the consumer waits for the first of them until the last is read. One
// only with more readers than cores: they wait for the volume, and a claim
// of several would read them one after the other.
constexpr std::size_t kClaimedAtOnce = 8;

// Whether the walk's threads spend their time waiting for the volume: over
// each interval, the processor time the process used against what its busy
// threads could have used.
class WaitingGauge {
public:
    explicit WaitingGauge(std::size_t cores) : m_cores(cores) {}

    // Whether `busyThreads` used less than kWaitingShare of the processors
    // they could have since the last answer; false until kGaugeInterval has
    // passed.
    bool threadsWait(std::size_t busyThreads)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_since < kGaugeInterval)
            return false;
        const std::chrono::nanoseconds used = platform::processorTime();
        const double wall = std::chrono::duration<double>(now - m_since).count();
        const double processors = std::chrono::duration<double>(used - m_usedSince).count();
        m_since = now;
        m_usedSince = used;
        return processors < kWaitingShare * wall * static_cast<double>(std::min(busyThreads, m_cores));
    }

private:
    const std::size_t m_cores;
    std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
    std::chrono::nanoseconds m_usedSince = platform::processorTime();
};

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
        : m_search(search),
          m_alone(std::move(alone)),
          m_heldLimit(heldLimit),
          m_cores(platform::usableCores()),
          m_gauge(m_cores)
    {
    }

    // Stops the readers, waits for them, and closes every held directory,
    // on every way out: an exception from the sink included.
    ~ParallelWalk()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        m_readers.clear();  // joins
    }

    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // The start directory is open as the only level of the search's
    // enumeration, its listing begun with `first`.
    void run(Outcome first);

private:
    struct Node;

    // A subdirectory to walk: where its name ends in the listing's names,
    // the identity listed, and its own listing once someone has claimed it.
    struct Subdirectory {
        std::size_t end;
        platform::FileId id;
        std::unique_ptr<Node> listing;
    };

    // One directory's listing, in its order: the matching file names, and
    // the names of the subdirectories to walk, each kind back to back.
    struct Node {
        std::string fileNames;
        std::vector<std::size_t> fileEnds;
        std::string subdirectoryNames;
        std::vector<Subdirectory> subdirectories;
        UnexaminedEntries unexamined;
        // A listing read ahead as far as kListingBytes: the rest is read from
        // here, from this step on, by the consumer.
        std::unique_ptr<DirectoryEnumeration> rest;
        Outcome restStep = Outcome::End;
        bool opened = false;
        // Why it could not be opened, or why its listing was cut short.
        std::error_code error;
        // Not opened for want of a descriptor: the consumer opens it again,
        // walking it alone.
        bool retry = false;
        std::size_t bytes = 0;

        // The rest changes under the mutex only.
        bool ready = false;
        // Kept open while some subdirectory has not been opened from it.
        std::unique_ptr<platform::HeldDirectory> held;
        std::size_t unopened = 0;
        // Subdirectories claimed by some thread, and taken by the consumer;
        // the listings of those in between wait in their Subdirectory.
        std::size_t claimed = 0;
        std::size_t taken = 0;
        // Nothing is left to claim below the children before this one, nor,
        // when settled, below this directory at all: the search for the next
        // directory to read passes them by.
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
            restStep = Outcome::End;
            opened = false;
            error.clear();
            retry = false;
            bytes = 0;
            ready = false;
            held.reset();
            unopened = claimed = taken = settledUpTo = 0;
            settled = false;
        }
    };

    // A directory on the consumer's path whose subdirectories it is walking.
    struct Frame {
        std::unique_ptr<Node> node;
        std::size_t pathLength;  // of the search's path there, separator included
    };

    // A subdirectory claimed to be read ahead.
    struct Claim {
        Node* parent = nullptr;
        std::size_t index = 0;
        Node* node = nullptr;
    };

    // What a change under the mutex calls for, done once it is released.
    struct Wake {
        bool readers = false;
        bool consumer = false;
    };

    template <typename OnFile>
    void sortEntry(Outcome step, const DirectoryEnumeration& enumeration, Node& node, OnFile&& onFile) const;
    Outcome read(Outcome step, DirectoryEnumeration& enumeration, Node& node, bool ahead) const;
    void readBelow(std::unique_ptr<DirectoryEnumeration>& reader, const Node& parent, std::size_t index, Node& node,
                   bool ahead) const;
    std::unique_ptr<Node> newNode();
    void recycle(std::unique_ptr<Node> node);
    void emit(Node& node, DirectoryEnumeration* rest, Outcome step);
    bool finishListing(Node& node);
    void releaseHeld(std::size_t closed, Wake& wake);
    std::size_t readersToAdd();
    void startReaders(std::size_t count);
    void walkAlone(Node& parent, std::size_t index);
    void wake(Wake wake);
    std::unique_ptr<platform::HeldDirectory> openedBelow(Node& parent, bool childHeld, bool retry, Wake& wake);
    void pushFrame(std::unique_ptr<Node> node, Wake& wake);
    bool roomToReadAhead();
    Node* nextToRead();
    static Node* unclaimedBelow(Node& node);
    Claim claimNext(Node& parent);
    std::unique_ptr<platform::HeldDirectory> publish(const Claim& claim, Wake& wake);
    void readAhead(std::unique_ptr<DirectoryEnumeration>& reader);
    void throwIfFailed() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    FileSearch& m_search;
    const std::unique_ptr<DirectoryEnumeration> m_alone;
    const std::size_t m_heldLimit;
    const std::size_t m_cores;
    // The readers the walk may have, and the consumer's own enumeration for
    // the listings it reads (its own, and ahead while it waits).
    std::size_t m_mostReaders = 0;
    WaitingGauge m_gauge;
    std::unique_ptr<DirectoryEnumeration> m_consumerReader;

    std::mutex m_mutex;
    std::condition_variable m_work;   // readers: something to read, or room
    std::condition_variable m_ready;  // consumer: a listing it waits for
    std::atomic<bool> m_stop = false;
    std::exception_ptr m_failure;
    std::vector<Frame> m_frames;
    // The frames that still have something to read below them, deepest last.
    std::vector<std::size_t> m_liveFrames;
    std::size_t m_heldDirectories = 0;  // held, and being opened
    // The process ran out of descriptors: no more reading ahead, and the
    // consumer walks the rest alone, which gives up descriptors it keeps
    // when it must.
    bool m_descriptorsShort = false;
    // Idle readers are woken when there is something for them to do: a
    // directory to read, or room again after read-ahead reached a bound
    // (buffers: once they are half empty, so that readers and consumer do
    // not take turns at every listing).
    std::size_t m_idleReaders = 0;
    bool m_buffersFull = false;
    bool m_descriptorsFull = false;
    bool m_consumerWaiting = false;
    std::size_t m_claimedAtOnce = kClaimedAtOnce;
    std::size_t m_bufferedListings = 0;
    std::size_t m_bufferedBytes = 0;
    std::vector<std::unique_ptr<Node>> m_spare;
    // The consumer's own, kept here so that they outlive the readers, which
    // may still be reading below them when the sink throws: listings done
    // with and a directory to walk below, both left to the next step's lock,
    // and the listings taken in one step (consecutive subdirectories of the
    // deepest frame that were read ahead, the last perhaps one to walk
    // below; else the one the consumer reads).
    std::vector<std::unique_ptr<Node>> m_spent;
    std::unique_ptr<Node> m_below;
    std::vector<std::unique_ptr<Node>> m_taken;

    // Last, so that they are gone before anything they use.
    std::vector<std::jthread> m_readers;
};

// The one pass of FileSearch::walkCurrentLevel over one entry: a matching
// file goes to `onFile`, a subdirectory to walk and an entry that could not
// be examined are noted in `node`.
template <typename OnFile>
void FileSearch::ParallelWalk::sortEntry(Outcome step, const DirectoryEnumeration& enumeration, Node& node,
                                         OnFile&& onFile) const
{
    const platform::DirectoryEntry& entry = enumeration.entry();
    if (step == Outcome::EntryError) {
        node.unexamined.add(entry.name, enumeration.error());
    } else if (platform::passesFilter(entry.attributes, kFileWanted)) {
        if (m_search.m_mask.matches(entry.name))
            onFile(entry.name);
    } else if (isEnteredDirectory(entry)) {
        node.subdirectoryNames.append(entry.name);
        node.subdirectories.push_back({node.subdirectoryNames.size(), entry.id, nullptr});
    }
}

// The listing into a buffer, up to kListingBytes of names; returns the step
// it stopped at, which goes on when the rest is still to be read. A listing
// cut short by an error keeps what it gave. Reading ahead, it is given up as
// soon as the walk stops.
Outcome FileSearch::ParallelWalk::read(Outcome step, DirectoryEnumeration& enumeration, Node& node, bool ahead) const
{
    const auto buffer = [&node](std::string_view name) {
        node.fileNames.append(name);
        node.fileEnds.push_back(node.fileNames.size());
    };
    for (; platform::listingGoesOn(step); step = enumeration.next()) {
        if (ahead && m_stop.load(std::memory_order_relaxed))
            return Outcome::End;
        if (node.fileNames.size() + node.subdirectoryNames.size() >= kListingBytes)
            break;
        sortEntry(step, enumeration, node, buffer);
    }
    if (step == Outcome::Error)
        node.error = enumeration.error();
    node.bytes = sizeof(Node) + node.capacity();
    return step;
}

// Opens subdirectory `index` of `parent` with `reader` and reads it into
// `node`, which keeps the directory held when it has subdirectories to walk,
// or takes the reader over, with the rest of the listing, when that is
// longer than kListingBytes (the reader gets a new enumeration).
void FileSearch::ParallelWalk::readBelow(std::unique_ptr<DirectoryEnumeration>& reader, const Node& parent,
                                         std::size_t index, Node& node, bool ahead) const
{
    if (m_search.m_options.beforeReadAhead)
        m_search.m_options.beforeReadAhead();
    DirectoryEnumeration& enumeration = *reader;
    const Outcome first =
        enumeration.openBelow(*parent.held, parent.subdirectoryName(index), parent.subdirectories[index].id, kWanted);
    if (first == Outcome::Error) {
        node.error = enumeration.error();
        node.retry =
            node.error == std::errc::too_many_files_open || node.error == std::errc::too_many_files_open_in_system;
        return;
    }
    node.opened = true;
    const Outcome step = read(first, enumeration, node, ahead);
    if (platform::listingGoesOn(step)) {
        node.restStep = step;
        node.rest = std::move(reader);
        reader = node.rest->newSibling(2);
    } else if (!node.subdirectories.empty()) {
        node.held = enumeration.holdCurrent();
        node.unopened = node.subdirectories.size();
    } else {
        enumeration.close();
    }
}

// Under the mutex, once a subdirectory of `parent` has been opened or found
// unreadable (`childHeld`: its descriptor stays counted, for its own
// subdirectories; `retry`: it is to be opened again). Returns the parent's held directory
// when that was the last subdirectory, to be closed outside the mutex.
std::unique_ptr<platform::HeldDirectory> FileSearch::ParallelWalk::openedBelow(Node& parent, bool childHeld, bool retry,
                                                                               Wake& wake)
{
    std::unique_ptr<platform::HeldDirectory> released;
    std::size_t closed = childHeld ? 0 : 1;
    if (retry) {
        m_descriptorsShort = true;
    } else if (--parent.unopened == 0) {
        released = std::move(parent.held);
        ++closed;
    }
    releaseHeld(closed, wake);
    return released;
}

// Under the mutex: a listing to fill, one done with when there is one.
std::unique_ptr<FileSearch::ParallelWalk::Node> FileSearch::ParallelWalk::newNode()
{
    if (m_spare.empty())
        return std::make_unique<Node>();
    std::unique_ptr<Node> node = std::move(m_spare.back());
    m_spare.pop_back();
    return node;
}

// Under the mutex: keeps a listing done with for a later one.
void FileSearch::ParallelWalk::recycle(std::unique_ptr<Node> node)
{
    if (node && m_spare.size() < kSpareListings && node->capacity() <= kSpareBytes) {
        node->clear();
        m_spare.push_back(std::move(node));
    }
}

void FileSearch::ParallelWalk::wake(Wake wake)
{
    if (wake.consumer)
        m_ready.notify_one();
    if (wake.readers)
        m_work.notify_all();
}

// Emits a listing, and reads the rest of it from `rest`, from `step` on, if
// it was cut at kListingBytes: matching files appended as they come, the
// subdirectories noted.
void FileSearch::ParallelWalk::emit(Node& node, DirectoryEnumeration* rest, Outcome step)
{
    for (std::size_t i = 0; i < node.fileEnds.size(); ++i)
        m_search.appendResult(node.fileName(i));
    if (rest != nullptr) {
        const auto append = [this](std::string_view name) { m_search.appendResult(name); };
        for (; platform::listingGoesOn(step); step = rest->next())
            sortEntry(step, *rest, node, append);
        if (step == Outcome::Error)
            node.error = rest->error();
    }
    m_search.reportUnexamined(node.unexamined);
    if (node.error)
        m_search.reportSkipped(node.error, false);
}

// Once the consumer has emitted a listing that was cut, whose reader it took
// over: holds the directory for its subdirectories, else closes it. True
// when a descriptor counted among the held directories was closed.
bool FileSearch::ParallelWalk::finishListing(Node& node)
{
    if (!node.rest)
        return false;
    const bool closed = node.subdirectories.empty();
    if (!closed) {
        node.held = node.rest->holdCurrent();
        node.unopened = node.subdirectories.size();
    }
    node.rest.reset();
    return closed;
}

// Under the mutex: `closed` held directories are gone.
void FileSearch::ParallelWalk::releaseHeld(std::size_t closed, Wake& wake)
{
    m_heldDirectories -= closed;
    if (closed != 0 && m_descriptorsFull) {
        m_descriptorsFull = false;
        wake.readers = true;
    }
}

// The single-threaded walk of subdirectory `index` of `parent` and all below
// it, for when the held directories are at their bound.
void FileSearch::ParallelWalk::walkAlone(Node& parent, std::size_t index)
{
    DirectoryEnumeration& enumeration = *m_alone;
    const platform::EnumerationGuard guard(enumeration);
    const Outcome first =
        enumeration.openBelow(*parent.held, parent.subdirectoryName(index), parent.subdirectories[index].id, kWanted);
    std::unique_ptr<platform::HeldDirectory> released;
    Wake wakes;
    {
        const std::lock_guard lock(m_mutex);
        // The child walked alone was never counted among the held
        // directories: it is the first of its own enumeration's.
        released = openedBelow(parent, true, false, wakes);
    }
    released.reset();
    wake(wakes);
    if (first == Outcome::Error) {
        m_search.reportSkipped(enumeration.error(), false);
        return;
    }
    m_search.m_path.push_back(m_search.m_rules.separator);
    m_search.walkCurrentLevel(enumeration, first);
}

// Under the mutex.
void FileSearch::ParallelWalk::pushFrame(std::unique_ptr<Node> node, Wake& wake)
{
    wake.readers = wake.readers || (node->hasUnclaimed() && m_idleReaders > 0);
    const bool live = node->hasUnclaimed() || node->hasWaiting();
    m_frames.push_back({std::move(node), m_search.m_path.size()});
    if (live)
        m_liveFrames.push_back(m_frames.size() - 1);
}

// Under the mutex: the directory whose next unclaimed subdirectory the walk
// will reach soonest, or none, or none yet when read-ahead is at its bounds.
// Under the mutex: whether the bounds let one more listing be read ahead;
// notes which bound stops it.
bool FileSearch::ParallelWalk::roomToReadAhead()
{
    if (m_bufferedListings >= kBufferedListings || m_bufferedBytes >= kBufferedBytes) {
        m_buffersFull = true;
        return false;
    }
    if (m_heldDirectories + kConsumerReserve >= m_heldLimit) {
        m_descriptorsFull = true;
        return false;
    }
    return !m_descriptorsShort;
}

FileSearch::ParallelWalk::Node* FileSearch::ParallelWalk::nextToRead()
{
    if (!roomToReadAhead())
        return nullptr;
    // After the consumer's place come the rest of the deepest frame's
    // subdirectories, each with all below it, then the next frame up's.
    for (auto frame = m_liveFrames.rbegin(); frame != m_liveFrames.rend(); ++frame) {
        if (Node* found = unclaimedBelow(*m_frames[*frame].node))
            return found;
    }
    return nullptr;
}

// The first directory in walk order, from the next subdirectory the consumer
// takes of `node` on, that has a subdirectory nobody has claimed. Notes on
// the way what is settled: a listing that is in, whose subdirectories are
// all claimed and settled, has nothing more to give.
FileSearch::ParallelWalk::Node* FileSearch::ParallelWalk::unclaimedBelow(Node& node)
{
    bool settled = true;  // every child before i
    for (std::size_t i = std::max(node.taken, node.settledUpTo); i < node.claimed; ++i) {
        Node& child = *node.subdirectories[i].listing;
        if (!child.ready || child.rest) {
            settled = false;
            continue;
        }
        if (!child.subdirectories.empty() && !child.settled) {
            if (Node* found = unclaimedBelow(child))
                return found;
            settled = settled && child.settled;
        }
        if (settled)
            node.settledUpTo = i + 1;
    }
    if (node.hasUnclaimed())
        return &node;
    node.settled = settled;
    return nullptr;
}

// Under the mutex: the next subdirectory of `parent`, claimed to be read
// ahead, and the node its listing waits in.
FileSearch::ParallelWalk::Claim FileSearch::ParallelWalk::claimNext(Node& parent)
{
    const std::size_t index = parent.claimed++;
    auto& listing = parent.subdirectories[index].listing;
    listing = newNode();
    ++m_heldDirectories;
    ++m_bufferedListings;
    return {&parent, index, listing.get()};
}

// Under the mutex: hands a listing read ahead to the consumer. Returns the
// parent's held directory when it is no longer needed.
std::unique_ptr<platform::HeldDirectory> FileSearch::ParallelWalk::publish(const Claim& claim, Wake& wake)
{
    Node& node = *claim.node;
    auto released = openedBelow(*claim.parent, node.held != nullptr || node.rest != nullptr, node.retry, wake);
    node.ready = true;
    m_bufferedBytes += node.bytes;
    wake.consumer = m_consumerWaiting;
    wake.readers = wake.readers || (m_idleReaders > 0 && !node.subdirectories.empty());
    return released;
}

// A reader: claims the listings the walk needs soonest, reads them, hands
// them over and claims the next under one lock, until the walk stops.
void FileSearch::ParallelWalk::readAhead(std::unique_ptr<DirectoryEnumeration>& reader)
{
    // The listings claimed together: consecutive subdirectories of one
    // directory, read one after the other and handed over together.
    std::vector<Claim> claims;
    std::vector<std::unique_ptr<platform::HeldDirectory>> released;
    try {
        for (;;) {
            Wake wakes;
            {
                std::unique_lock lock(m_mutex);
                for (const Claim& done : claims)
                    released.push_back(publish(done, wakes));
                claims.clear();
                Node* parent = m_stop ? nullptr : nextToRead();
                if (parent == nullptr && !m_stop) {
                    lock.unlock();
                    released.clear();
                    wake(std::exchange(wakes, {}));
                    lock.lock();
                    ++m_idleReaders;
                    m_work.wait(lock, [&] { return m_stop || (parent = nextToRead()) != nullptr; });
                    --m_idleReaders;
                }
                if (m_stop)
                    return;
                do
                    claims.push_back(claimNext(*parent));
                while (claims.size() < m_claimedAtOnce && parent->hasUnclaimed() && roomToReadAhead());
            }
            released.clear();
            wake(wakes);
            for (const Claim& claim : claims)
                readBelow(reader, *claim.parent, claim.index, *claim.node, true);
        }
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_stop = true;
        }
        m_ready.notify_one();
        m_work.notify_all();
    }
}

// Under the mutex: how many readers to add, when the readers there are all
// have something to read yet leave the processors idle: they wait for the
// volume, and more of them keep more reads in flight. Twice as many each
// time, up to m_mostReaders.
std::size_t FileSearch::ParallelWalk::readersToAdd()
{
    const std::size_t readers = m_readers.size();
    if (readers >= m_mostReaders || m_idleReaders != 0 || !m_gauge.threadsWait(readers + 1))
        return 0;
    const std::size_t added = std::min(std::max<std::size_t>(readers, 1), m_mostReaders - readers);
    if (readers + added > m_cores)
        m_claimedAtOnce = 1;
    return added;
}

// A thread the system will not start is one reader fewer, and the last
// that is tried: the consumer reads what nobody else does.
void FileSearch::ParallelWalk::startReaders(std::size_t count)
{
    try {
        for (std::size_t i = 0; i < count; ++i) {
            m_readers.emplace_back(
                [this, reader = m_search.m_enumeration.newSibling(2)]() mutable { readAhead(reader); });
        }
    } catch (const std::system_error&) {
        m_mostReaders = m_readers.size();
    }
}

void FileSearch::ParallelWalk::run(Outcome first)
{
    DirectoryEnumeration& own = m_search.m_enumeration;
    auto root = std::make_unique<Node>();
    root->opened = true;
    const Outcome step = read(first, own, *root, false);
    emit(*root, platform::listingGoesOn(step) ? &own : nullptr, step);
    if (!root->subdirectories.empty()) {
        root->held = own.holdCurrent();
        root->unopened = root->subdirectories.size();
        m_heldDirectories = 1;
    }
    own.close();
    if (root->subdirectories.empty())
        return;

    // Each reader holds a directory open while it reads: more than the
    // descriptors allow would only wait.
    const std::size_t readerRoom = m_heldLimit - kConsumerReserve;
    m_mostReaders = std::min(std::max(m_search.m_options.mostThreads, m_search.m_options.threads) - 1, readerRoom);
    const std::size_t readers = std::min(m_search.m_options.threads - 1, m_mostReaders);
    if (readers + 1 > m_cores)
        m_claimedAtOnce = 1;
    m_consumerReader = own.newSibling(2);
    {
        Wake ignored;
        const std::lock_guard lock(m_mutex);
        pushFrame(std::move(root), ignored);
    }
    startReaders(readers);

    std::string& path = m_search.m_path;
    std::vector<std::unique_ptr<Node>>& spent = m_spent;
    std::unique_ptr<Node>& below = m_below;
    std::vector<std::unique_ptr<Node>>& taken = m_taken;
    // A subdirectory the consumer opened itself, and held directories it
    // closed, to be counted under the next step's lock.
    Node* openedParent = nullptr;
    bool openedHeld = false;
    std::size_t closed = 0;
    for (;;) {
        Wake wakes;
        std::unique_ptr<platform::HeldDirectory> released;
        std::unique_lock lock(m_mutex);
        if (openedParent != nullptr) {
            released = openedBelow(*openedParent, openedHeld, false, wakes);
            openedParent = nullptr;
        }
        releaseHeld(std::exchange(closed, 0), wakes);
        if (below)
            pushFrame(std::move(below), wakes);
        for (auto& node : spent)
            recycle(std::move(node));
        spent.clear();
        throwIfFailed();
        if (m_frames.empty())
            break;
        Frame& frame = m_frames.back();
        Node& parent = *frame.node;
        const std::size_t pathLength = frame.pathLength;
        if (parent.taken == parent.subdirectories.size()) {
            recycle(std::move(frame.node));
            m_frames.pop_back();
            if (!m_liveFrames.empty() && m_liveFrames.back() == m_frames.size())
                m_liveFrames.pop_back();
            lock.unlock();
            released.reset();
            wake(wakes);
            continue;
        }
        const std::size_t firstIndex = parent.taken;
        taken.clear();
        bool alone = false;
        if (firstIndex < parent.claimed) {
            // Rather than wait for the listing it needs, the consumer adds
            // readers when those there wait for the volume, and reads ahead
            // too while there is something to read and no more readers than
            // cores.
            while (!parent.subdirectories[firstIndex].listing->ready && !m_failure) {
                Node* next = nullptr;
                if (const std::size_t added = readersToAdd()) {
                    lock.unlock();
                    released.reset();
                    wake(std::exchange(wakes, {}));
                    startReaders(added);
                    lock.lock();
                } else if (m_readers.size() < m_cores && (next = nextToRead()) != nullptr) {
                    const Claim claim = claimNext(*next);
                    lock.unlock();
                    released.reset();
                    wake(std::exchange(wakes, {}));
                    readBelow(m_consumerReader, *claim.parent, claim.index, *claim.node, true);
                    lock.lock();
                    released = publish(claim, wakes);
                    wakes.consumer = false;
                } else {
                    lock.unlock();
                    released.reset();
                    wake(std::exchange(wakes, {}));
                    lock.lock();
                    m_consumerWaiting = true;
                    m_ready.wait(lock, [&] { return parent.subdirectories[firstIndex].listing->ready || m_failure; });
                    m_consumerWaiting = false;
                }
            }
            throwIfFailed();
            // This one, and the next ones that are in, up to one to walk
            // below or one to open again.
            do {
                taken.push_back(std::move(parent.subdirectories[parent.taken++].listing));
                --m_bufferedListings;
                m_bufferedBytes -= taken.back()->bytes;
            } while (taken.size() < kTakenAtOnce && parent.taken < parent.claimed
                     && taken.back()->subdirectories.empty() && !taken.back()->retry && !taken.back()->rest
                     && parent.subdirectories[parent.taken].listing->ready
                     && !parent.subdirectories[parent.taken].listing->retry);
            if (m_buffersFull && m_bufferedListings <= kBufferedListings / 2 && m_bufferedBytes <= kBufferedBytes / 2) {
                m_buffersFull = false;
                wakes.readers = true;
            }
        } else {
            ++parent.taken;
            ++parent.claimed;
            alone = m_heldDirectories >= m_heldLimit || m_descriptorsShort;
            if (!alone) {
                ++m_heldDirectories;
                taken.push_back(newNode());
            }
        }
        if (!parent.hasUnclaimed() && !parent.hasWaiting() && !m_liveFrames.empty()
            && m_liveFrames.back() == m_frames.size() - 1)
            m_liveFrames.pop_back();
        lock.unlock();
        released.reset();
        wake(wakes);

        if (alone) {
            path.resize(pathLength);
            path.append(parent.subdirectoryName(firstIndex));
            walkAlone(parent, firstIndex);
            continue;
        }
        for (std::size_t k = 0; k < taken.size(); ++k) {
            std::unique_ptr<Node>& child = taken[k];
            const std::size_t index = firstIndex + k;
            path.resize(pathLength);
            path.append(parent.subdirectoryName(index));
            const bool readHere = !child->ready && !child->retry;
            if (readHere) {
                readBelow(m_consumerReader, parent, index, *child, false);
                if (!child->retry) {
                    openedParent = &parent;
                    openedHeld = false;
                } else {
                    Wake retryWakes;
                    {
                        const std::lock_guard relock(m_mutex);
                        released = openedBelow(parent, false, true, retryWakes);
                    }
                    wake(retryWakes);
                }
            }
            if (child->retry) {
                walkAlone(parent, index);
                continue;
            }
            if (!child->opened) {
                m_search.reportSkipped(child->error, false);
                spent.push_back(std::move(child));
                continue;
            }
            path.push_back(m_search.m_rules.separator);
            emit(*child, child->rest.get(), child->restStep);
            const bool closedRest = finishListing(*child);
            // A directory read here is counted once its parent's step is;
            // one read ahead was counted as held when it was handed over.
            if (readHere)
                openedHeld = child->held != nullptr;
            else if (closedRest)
                ++closed;
            if (child->subdirectories.empty())
                spent.push_back(std::move(child));
            else
                below = std::move(child);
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
