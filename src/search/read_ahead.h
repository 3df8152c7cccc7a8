// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule of the threaded walk: which directory is read next (the one
// the walk will reach soonest), who holds which directory open, and the
// bounds on what is read ahead. One lock guards it all; the threads ask it
// what to do and do the reading and the emitting outside it.
#pragma once

#include "search/listing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zorvane::search {

// The names of one listing that a thread reads before the consumer needs
// them: a directory of a million files is read ahead no further, the rest
// read by the consumer when it gets there.
inline constexpr std::size_t kListingBytes = 64 * 1024;

// Whether the readers spend their time waiting for the volume: over each
// interval, the processor time they used against the time they had work
// (on no more processors than there are).
class WaitingGauge {
public:
    explicit WaitingGauge(std::size_t cores);

    // Whether `readers`, which have used `used` so far and have been idle
    // (without work) for `idle` so far, used less than kWaitingShare of what
    // they could have, over the last two intervals of a few milliseconds.
    bool readersWait(std::size_t readers, std::chrono::nanoseconds used, std::chrono::nanoseconds idle);

private:
    const std::size_t m_cores;
    std::chrono::steady_clock::time_point m_since;
    std::chrono::nanoseconds m_usedSince{};
    std::chrono::nanoseconds m_idleSince{};
    bool m_waitedBefore = false;
};

class ReadAhead {
public:
    struct Bounds {
        // Directories held open by all threads together, those being read
        // included (the consumer's walk of a subtree alone apart).
        std::size_t heldDirectories;
        std::size_t cores;
        // Readers at the start, and at most (both fewer when the held
        // directories leave no room for so many).
        std::size_t readers;
        std::size_t mostReaders;
    };

    // A subdirectory claimed to be read: subdirectory `index` of `parent`,
    // to be read into `listing`.
    struct Claim {
        Listing* parent = nullptr;
        std::size_t index = 0;
        Listing* listing = nullptr;
    };

    // A reader's own, from one call to the next: the listings it claimed
    // (read once the call returns, handed over at the next), held
    // directories to close once the lock is released, and the processor
    // time it had used at its last call.
    struct ReaderState {
        std::vector<Claim> claims;
        std::vector<std::unique_ptr<platform::HeldDirectory>> released;
        std::chrono::nanoseconds used{};
    };

    // What the consumer did since its last step, counted at the next one.
    struct Done {
        // A listing it read ahead, to hand over.
        std::optional<Claim> readAhead;
        // A subdirectory of this listing it opened and read itself, and
        // whether it holds that one open for its own subdirectories.
        Listing* openedIn = nullptr;
        bool openedHeld = false;
        // Held directories it closed (listings read ahead as far as the
        // bound, which it read to their end).
        std::size_t closed = 0;
        // The listing to walk below next, and the length of the path there.
        std::unique_ptr<Listing> below;
        std::size_t belowPath = 0;
        std::vector<std::unique_ptr<Listing>> spent;
        // Readers it was told to add and the system would not start.
        std::size_t readersNotStarted = 0;
    };

    // What the consumer does next.
    struct Step {
        enum class Kind {
            Finished,    // the walk is done
            AddReaders,  // start `readers` more readers
            ReadAhead,   // read `claim`, then hand it over with Done::readAhead
            WalkAlone,   // walk subdirectory `firstIndex` of `parent` alone
            Walk,        // walk the listings in `taken`
        };
        Kind kind = Kind::Finished;
        std::size_t readers = 0;
        Claim claim;
        Listing* parent = nullptr;
        std::size_t firstIndex = 0;
        std::size_t pathLength = 0;
        // Walk: the listings of subdirectories firstIndex, firstIndex + 1,
        // ... of `parent`, in order: read ahead, but for one that nobody
        // claimed, which the consumer reads.
        std::vector<std::unique_ptr<Listing>>* taken = nullptr;
    };

    // The start directory's listing, read and emitted, with subdirectories
    // and held open, and the length of the path there.
    ReadAhead(std::unique_ptr<Listing> start, std::size_t pathLength, Bounds bounds);

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The readers the walk has; more are added when a step says so.
    std::size_t readers() const { return m_readers; }

    // The consumer: counts what it did, then says what it does next; waits
    // for the listing it needs when it has nothing else to do. Rethrows a
    // reader's failure.
    Step next(Done& done);
    // The consumer opened subdirectory `index` of `parent` outside the
    // steps: `childHeld` when it keeps that directory open as the first of
    // an enumeration of its own (walking it alone); `retry` when it could
    // not for want of descriptors and will walk it alone.
    void openedOutside(Listing& parent, bool childHeld, bool retry);

    // A reader: hands over the listings it read, then claims the next ones
    // the walk needs, waiting until there are some. False when the walk
    // stops.
    bool nextClaims(ReaderState& state);

    // Stops the walk: readers stop reading and return; with a failure, the
    // consumer's next step rethrows it.
    void stop(std::exception_ptr failure = {});
    // Whether the walk stops: reading ahead gives up.
    bool stopping() const { return m_stop.load(std::memory_order_relaxed); }

private:
    class Section;
    struct Frame {
        std::unique_ptr<Listing> listing;
        std::size_t pathLength;  // of the path there, separator included
    };

    void count(Done& done, Section& section);
    std::optional<Step> waitOrWork(Listing& wanted, Section& section);
    Step take(Listing& parent, std::size_t pathLength, Section& section);
    void pushFrame(std::unique_ptr<Listing> listing, std::size_t pathLength, Section& section);
    void popFrame();
    std::size_t bufferedListingsBound() const;
    bool roomToReadAhead();
    Listing* nextToRead();
    static Listing* unclaimedBelow(Listing& listing);
    Claim claimNext(Listing& parent);
    void publish(const Claim& claim, Section& section);
    void openedBelow(Listing& parent, bool childHeld, bool retry, Section& section);
    void releaseHeld(std::size_t closed, Section& section);
    std::size_t readersToAdd();
    bool invariantsHold() const;

    const Bounds m_bounds;
    std::mutex m_mutex;
    std::condition_variable m_work;   // readers: something to read, or room
    std::condition_variable m_ready;  // consumer: a listing it waits for
    std::atomic<bool> m_stop = false;

    // The rest is guarded by m_mutex.
    std::exception_ptr m_failure;
    // The consumer's path: the directories whose subdirectories it walks.
    std::vector<Frame> m_frames;
    // The frames that still have something to read below them, deepest last.
    std::vector<std::size_t> m_liveFrames;
    std::size_t m_heldDirectories = 1;  // held, and being opened; the start's first
    // The process ran out of descriptors: no more reading ahead, and the
    // consumer walks the rest alone, which gives up descriptors it keeps
    // when it must.
    bool m_descriptorsShort = false;
    // The readers there are (counted from the step that adds them), the most
    // there may be, and the listings each claims at once.
    std::size_t m_readers;
    std::size_t m_mostReaders;
    std::size_t m_claimedAtOnce;
    // Idle readers are woken when there is something for them to do: a
    // directory to read, or room again after read-ahead reached a bound
    // (buffers: once they are half empty, so that readers and consumer do
    // not take turns at every listing).
    std::size_t m_idleReaders = 0;
    bool m_buffersFull = false;
    bool m_descriptorsFull = false;
    bool m_consumerWaiting = false;
    std::size_t m_bufferedListings = 0;
    std::size_t m_bufferedBytes = 0;
    // The processor time the readers used, and the time they spent idle.
    std::chrono::nanoseconds m_readersUsed{};
    std::chrono::nanoseconds m_readersIdle{};
    ListingPool m_pool;
    WaitingGauge m_gauge;
    // The consumer's own: listings taken in one step, and held directories
    // to close once the lock is released.
    std::vector<std::unique_ptr<Listing>> m_taken;
    std::vector<std::unique_ptr<platform::HeldDirectory>> m_consumerReleased;
};

}  // namespace zorvane::search
