// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/read_ahead.h"

#include "platform/process_limits.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zorvane::search {

namespace {

// Held directories the readers leave to the consumer, so that it reads on
// with the others rather than alone.
constexpr std::size_t kConsumerReserve = 8;
// Listings read ahead and not yet taken by the consumer (those being read
// included), and their bytes. On a warm cache, past a few dozen the readers
// only run further ahead of a consumer that cannot go faster, and a deep
// tree would fill them with far-away listings; each reader adds some, for
// readers that wait for the volume finish out of order, and the consumer
// waits for the one it needs while the others' listings wait for it (on a
// share answering in 0.5 ms, 32 threads within 64 listings took 8 s, within
// 64 + 8 per reader 1.5 s).
constexpr std::size_t kBufferedListings = 64;
constexpr std::size_t kBufferedPerReader = 8;
constexpr std::size_t kBufferedBytes = 1024 * 1024;
// Listings done with, kept for the next ones: as many as can be in use at
// once, none that grew past a listing read ahead.
constexpr std::size_t kSpareListings = kBufferedListings + 16;
// Listings the consumer takes in one step: consecutive subdirectories read
// ahead, so that it locks once for a run of small directories.
constexpr std::size_t kTakenAtOnce = 16;
// Listings a reader claims at once, and hands over at once: a few, for the
// consumer waits for the first of them until the last is read. One only
// with more readers than cores: they wait for the volume, and a claim of
// several would read them one after the other.
constexpr std::size_t kClaimedAtOnce = 8;

// How often, at most, the gauge answers, and the share of the processors
// the readers use, at most, when they wait for the volume. Reading from a
// warm cache takes them nearly all; on a cold disk eight readers on two
// cores used 60% of them (and 48 read twice as fast), behind a share
// answering in 0.5 ms a few per cent.
constexpr std::chrono::milliseconds kGaugeInterval{2};
constexpr double kWaitingShare = 0.75;

}  // namespace

WaitingGauge::WaitingGauge(std::size_t cores) : m_cores(cores), m_since(std::chrono::steady_clock::now()) {}

bool WaitingGauge::readersWait(std::size_t readers, std::chrono::nanoseconds used, std::chrono::nanoseconds idle)
{
    using Seconds = std::chrono::duration<double>;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_since < kGaugeInterval)
        return false;
    const double wall = Seconds(now - m_since).count();
    const double working = static_cast<double>(readers) * wall - Seconds(idle - m_idleSince).count();
    const double could = std::min(working, static_cast<double>(m_cores) * wall);
    const double processors = Seconds(used - m_usedSince).count();
    m_since = now;
    m_usedSince = used;
    m_idleSince = idle;
    // Twice in a row: a moment when something else on the machine had the
    // processors says little of the volume.
    const bool waited = could > 0 && processors < kWaitingShare * could;
    return std::exchange(m_waitedBefore, waited) && waited;
}

// A stretch under the schedule's lock. What it decides to close and whom to
// wake is done once the lock is released, so that neither a close() nor a
// woken thread's first step waits for the lock.
class ReadAhead::Section {
public:
    Section(ReadAhead& schedule, std::vector<std::unique_ptr<platform::HeldDirectory>>& released)
        : m_schedule(schedule), m_released(released), m_lock(schedule.m_mutex)
    {
        assert(m_schedule.invariantsHold());
    }
    ~Section() { leave(); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    void close(std::unique_ptr<platform::HeldDirectory> held)
    {
        if (held)
            m_released.push_back(std::move(held));
    }
    void wakeReaders() { m_wakeReaders = true; }
    void wakeConsumer() { m_wakeConsumer = true; }

    // Does what is pending, then waits on `condition` until `ready`.
    template <typename Ready> void wait(std::condition_variable& condition, Ready ready)
    {
        leave();
        m_lock.lock();
        condition.wait(m_lock, ready);
    }

private:
    void leave()
    {
        if (!m_lock.owns_lock())
            return;
        assert(m_schedule.invariantsHold());
        m_lock.unlock();
        m_released.clear();
        if (std::exchange(m_wakeConsumer, false))
            m_schedule.m_ready.notify_one();
        if (std::exchange(m_wakeReaders, false))
            m_schedule.m_work.notify_all();
    }

    ReadAhead& m_schedule;
    std::vector<std::unique_ptr<platform::HeldDirectory>>& m_released;
    std::unique_lock<std::mutex> m_lock;
    bool m_wakeReaders = false;
    bool m_wakeConsumer = false;
};

ReadAhead::ReadAhead(std::unique_ptr<Listing> start, std::size_t pathLength, Bounds bounds)
    : m_bounds(bounds),
      m_readers(std::min({bounds.readers, bounds.mostReaders, bounds.heldDirectories - kConsumerReserve})),
      // Each reader holds a directory open while it reads: more than the
      // descriptors allow would only wait.
      m_mostReaders(std::min(bounds.mostReaders, bounds.heldDirectories - kConsumerReserve)),
      m_claimedAtOnce(m_readers + 1 > bounds.cores ? 1 : kClaimedAtOnce),
      m_pool(kSpareListings, kListingBytes),
      m_gauge(bounds.cores)
{
    m_frames.push_back({std::move(start), pathLength});
    m_liveFrames.push_back(0);
}

// What holds whenever the lock is free.
bool ReadAhead::invariantsHold() const
{
    return m_heldDirectories <= m_bounds.heldDirectories
           && m_bufferedListings <= kBufferedListings + kBufferedPerReader * m_bounds.mostReaders
           && m_readers <= m_mostReaders && m_idleReaders <= m_readers
           && std::is_sorted(m_liveFrames.begin(), m_liveFrames.end())
           && (m_liveFrames.empty() || m_liveFrames.back() < m_frames.size());
}

ReadAhead::Step ReadAhead::next(Done& done)
{
    Section section(*this, m_consumerReleased);
    count(done, section);
    for (;;) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_frames.empty())
            return {};
        Frame& frame = m_frames.back();
        Listing& parent = *frame.listing;
        if (parent.taken == parent.subdirectories.size()) {
            popFrame();
            continue;
        }
        if (parent.taken < parent.claimed) {
            Listing& wanted = *parent.subdirectories[parent.taken].listing;
            if (!wanted.ready) {
                if (std::optional<Step> work = waitOrWork(wanted, section))
                    return *work;
                continue;
            }
        }
        return take(parent, frame.pathLength, section);
    }
}

// The consumer's reports of its last step.
void ReadAhead::count(Done& done, Section& section)
{
    if (done.readAhead) {
        publish(*done.readAhead, section);
        done.readAhead.reset();
    }
    if (done.openedIn != nullptr) {
        openedBelow(*done.openedIn, done.openedHeld, false, section);
        done.openedIn = nullptr;
    }
    releaseHeld(std::exchange(done.closed, 0), section);
    if (done.below)
        pushFrame(std::move(done.below), done.belowPath, section);
    for (auto& listing : done.spent)
        m_pool.put(std::move(listing));
    done.spent.clear();
    if (done.readersNotStarted != 0) {
        m_readers -= std::exchange(done.readersNotStarted, 0);
        m_mostReaders = m_readers;
    }
}

// The listing the consumer needs is still being read. Rather than wait, it
// adds readers when those there wait for the volume, and reads ahead itself
// while there is something to read and no more readers than cores; else it
// waits (nothing: the caller looks again).
std::optional<ReadAhead::Step> ReadAhead::waitOrWork(Listing& wanted, Section& section)
{
    if (const std::size_t added = readersToAdd()) {
        m_readers += added;
        m_claimedAtOnce = m_readers + 1 > m_bounds.cores ? 1 : kClaimedAtOnce;
        Step step;
        step.kind = Step::Kind::AddReaders;
        step.readers = added;
        return step;
    }
    if (m_readers < m_bounds.cores) {
        if (Listing* parent = nextToRead()) {
            Step step;
            step.kind = Step::Kind::ReadAhead;
            step.claim = claimNext(*parent);
            return step;
        }
    }
    m_consumerWaiting = true;
    section.wait(m_ready, [&] { return wanted.ready || m_failure; });
    m_consumerWaiting = false;
    return std::nullopt;
}

// Takes the parent's next subdirectory for the consumer: the listings read
// ahead from there, up to one to walk below or one to open again; or,
// nobody having claimed it, the subdirectory to read itself, or to walk
// alone when the held directories are at their bound.
ReadAhead::Step ReadAhead::take(Listing& parent, std::size_t pathLength, Section& section)
{
    Step step;
    step.parent = &parent;
    step.firstIndex = parent.taken;
    step.pathLength = pathLength;
    m_taken.clear();
    if (parent.taken < parent.claimed) {
        const auto takeOne = [&] {
            m_taken.push_back(std::move(parent.subdirectories[parent.taken++].listing));
            --m_bufferedListings;
            m_bufferedBytes -= m_taken.back()->bytes;
        };
        takeOne();
        while (m_taken.size() < kTakenAtOnce && parent.taken < parent.claimed) {
            const Listing& last = *m_taken.back();
            const Listing& next = *parent.subdirectories[parent.taken].listing;
            if (!last.subdirectories.empty() || last.retry || last.rest || !next.ready || next.retry)
                break;
            takeOne();
        }
        if (m_buffersFull && m_bufferedListings <= bufferedListingsBound() / 2
            && m_bufferedBytes <= kBufferedBytes / 2) {
            m_buffersFull = false;
            section.wakeReaders();
        }
        step.kind = Step::Kind::Walk;
        step.taken = &m_taken;
    } else {
        ++parent.taken;
        ++parent.claimed;
        if (m_heldDirectories >= m_bounds.heldDirectories || m_descriptorsShort) {
            step.kind = Step::Kind::WalkAlone;
        } else {
            ++m_heldDirectories;
            m_taken.push_back(m_pool.get());
            step.kind = Step::Kind::Walk;
            step.taken = &m_taken;
        }
    }
    if (!parent.hasUnclaimed() && !parent.hasWaiting() && !m_liveFrames.empty()
        && m_liveFrames.back() == m_frames.size() - 1)
        m_liveFrames.pop_back();
    return step;
}

void ReadAhead::openedOutside(Listing& parent, bool childHeld, bool retry)
{
    Section section(*this, m_consumerReleased);
    openedBelow(parent, childHeld, retry, section);
}

bool ReadAhead::nextClaims(ReaderState& state)
{
    const std::chrono::nanoseconds used = platform::threadProcessorTime();
    Section section(*this, state.released);
    m_readersUsed += used - std::exchange(state.used, used);
    for (const Claim& done : state.claims)
        publish(done, section);
    state.claims.clear();
    Listing* parent = m_stop ? nullptr : nextToRead();
    if (parent == nullptr && !m_stop) {
        ++m_idleReaders;
        const auto idleSince = std::chrono::steady_clock::now();
        section.wait(m_work, [&] { return m_stop || (parent = nextToRead()) != nullptr; });
        m_readersIdle += std::chrono::steady_clock::now() - idleSince;
        --m_idleReaders;
    }
    if (m_stop)
        return false;
    do
        state.claims.push_back(claimNext(*parent));
    while (state.claims.size() < m_claimedAtOnce && parent->hasUnclaimed() && roomToReadAhead());
    return true;
}

void ReadAhead::stop(std::exception_ptr failure)
{
    {
        const std::lock_guard lock(m_mutex);
        if (failure && !m_failure)
            m_failure = std::move(failure);
        m_stop = true;
    }
    m_ready.notify_one();
    m_work.notify_all();
}

void ReadAhead::pushFrame(std::unique_ptr<Listing> listing, std::size_t pathLength, Section& section)
{
    if (listing->hasUnclaimed() && m_idleReaders > 0)
        section.wakeReaders();
    const bool live = listing->hasUnclaimed() || listing->hasWaiting();
    m_frames.push_back({std::move(listing), pathLength});
    if (live)
        m_liveFrames.push_back(m_frames.size() - 1);
}

void ReadAhead::popFrame()
{
    m_pool.put(std::move(m_frames.back().listing));
    m_frames.pop_back();
    if (!m_liveFrames.empty() && m_liveFrames.back() == m_frames.size())
        m_liveFrames.pop_back();
}

std::size_t ReadAhead::bufferedListingsBound() const
{
    return kBufferedListings + kBufferedPerReader * m_readers;
}

// Whether the bounds let one more listing be read ahead; notes which bound
// stops it.
bool ReadAhead::roomToReadAhead()
{
    if (m_bufferedListings >= bufferedListingsBound() || m_bufferedBytes >= kBufferedBytes) {
        m_buffersFull = true;
        return false;
    }
    if (m_heldDirectories + kConsumerReserve >= m_bounds.heldDirectories) {
        m_descriptorsFull = true;
        return false;
    }
    return !m_descriptorsShort;
}

// The directory whose next unclaimed subdirectory the walk will reach
// soonest, or none, or none yet when read-ahead is at its bounds: after the
// consumer's place come the rest of the deepest frame's subdirectories,
// each with all below it, then the next frame up's.
Listing* ReadAhead::nextToRead()
{
    if (!roomToReadAhead())
        return nullptr;
    for (auto frame = m_liveFrames.rbegin(); frame != m_liveFrames.rend(); ++frame) {
        if (Listing* found = unclaimedBelow(*m_frames[*frame].listing))
            return found;
    }
    return nullptr;
}

// The first directory in walk order, from the next subdirectory the consumer
// takes of `listing` on, that has a subdirectory nobody has claimed. Notes
// on the way what is settled: a listing that is in, whose subdirectories are
// all claimed and settled, has nothing more to give. A listing still being
// read, or read only in part and left to the consumer, has nothing to give
// yet.
Listing* ReadAhead::unclaimedBelow(Listing& listing)
{
    bool settled = true;  // every child before i
    for (std::size_t i = std::max(listing.taken, listing.settledUpTo); i < listing.claimed; ++i) {
        Listing& child = *listing.subdirectories[i].listing;
        if (!child.ready || child.rest) {
            settled = false;
            continue;
        }
        if (!child.subdirectories.empty() && !child.settled) {
            if (Listing* found = unclaimedBelow(child))
                return found;
            settled = settled && child.settled;
        }
        if (settled)
            listing.settledUpTo = i + 1;
    }
    if (listing.hasUnclaimed())
        return &listing;
    listing.settled = settled;
    return nullptr;
}

// The next subdirectory of `parent`, claimed to be read, and the listing
// it is read into; its descriptor counts from now on.
ReadAhead::Claim ReadAhead::claimNext(Listing& parent)
{
    const std::size_t index = parent.claimed++;
    auto& listing = parent.subdirectories[index].listing;
    listing = m_pool.get();
    ++m_heldDirectories;
    ++m_bufferedListings;
    return {&parent, index, listing.get()};
}

// Hands a listing read ahead to the consumer.
void ReadAhead::publish(const Claim& claim, Section& section)
{
    Listing& listing = *claim.listing;
    openedBelow(*claim.parent, listing.held != nullptr || listing.rest != nullptr, listing.retry, section);
    listing.ready = true;
    m_bufferedBytes += listing.bytes;
    if (m_consumerWaiting)
        section.wakeConsumer();
    if (m_idleReaders > 0 && !listing.subdirectories.empty())
        section.wakeReaders();
}

// Once a subdirectory of `parent` has been opened or found unreadable
// (`childHeld`: its descriptor stays counted, for its own subdirectories or
// the rest of its listing; `retry`: it is to be opened again). The parent's
// held directory is closed after its last subdirectory.
void ReadAhead::openedBelow(Listing& parent, bool childHeld, bool retry, Section& section)
{
    std::size_t closed = childHeld ? 0 : 1;
    if (retry) {
        m_descriptorsShort = true;
    } else if (--parent.unopened == 0) {
        section.close(std::move(parent.held));
        ++closed;
    }
    releaseHeld(closed, section);
}

void ReadAhead::releaseHeld(std::size_t closed, Section& section)
{
    m_heldDirectories -= closed;
    if (closed != 0 && m_descriptorsFull) {
        m_descriptorsFull = false;
        section.wakeReaders();
    }
}

// How many readers to add, when the readers there all have something to
// read yet leave idle much of the processors they could use: they wait for
// the volume, and more of them keep more reads in flight. Twice as many
// each time, up to the most.
std::size_t ReadAhead::readersToAdd()
{
    if (m_readers >= m_mostReaders || m_idleReaders != 0
        || !m_gauge.readersWait(m_readers, m_readersUsed, m_readersIdle))
        return 0;
    return std::min(std::max<std::size_t>(m_readers, 1), m_mostReaders - m_readers);
}

}  // namespace zorvane::search
