// SPDX-License-Identifier: GPL-3.0-or-later
// The walk read ahead on several threads, on real trees: the output of one
// thread whatever the readers' timing, the descriptor bound of one thread,
// and nothing left behind when the sink throws.
#include "platform/process_limits.h"
#include "search/file_search.h"
#include "support/process.h"
#include "support/test_tree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorvane::search {
namespace {

using testing::TestTree;
using Lines = std::vector<std::string>;

// Lines and reports in walk order; throws at the chosen line.
class LogSink final : public ResultSink {
public:
    enum class Failure { None, CannotInsert, OutOfMemory };

    explicit LogSink(std::function<void()> onLine = {}, std::size_t failAt = 0, Failure failure = Failure::None)
        : m_onLine(std::move(onLine)), m_failAt(failAt), m_failure(failure)
    {
    }
    void append(std::string_view line) override
    {
        if (m_failure != Failure::None && lines == m_failAt) {
            if (m_failure == Failure::OutOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("Unable to insert a line");
        }
        if (m_onLine)
            m_onLine();
        log.emplace_back(line);
        ++lines;
    }
    void skipped(const SkippedDirectory& directory) override
    {
        log.push_back("cannot read " + std::string(directory.path) + ": " + directory.reason.message());
    }
    Lines log;
    std::size_t lines = 0;

private:
    std::function<void()> m_onLine;
    std::size_t m_failAt;
    Failure m_failure;
};

WalkOptions onThreads(std::size_t threads, std::function<void()> beforeReadAhead = {})
{
    WalkOptions options;
    options.threads = threads;
    options.beforeReadAhead = std::move(beforeReadAhead);
    return options;
}

void walk(const std::string& start, LogSink& sink, WalkOptions options)
{
    auto enumeration = platform::newNativeEnumeration();
    FileSearch(*enumeration, sink, "*.pas", platform::kPosixPathRules, std::move(options)).SearchDirectory(start);
}

Lines walkLog(const std::string& start, WalkOptions options)
{
    LogSink sink;
    walk(start, sink, std::move(options));
    return sink.log;
}

std::size_t entriesOf(const char* directory)
{
    std::size_t count = 0;
    if (DIR* listing = ::opendir(directory)) {
        while (::readdir(listing))
            ++count;
        ::closedir(listing);
    }
    return count;
}

std::size_t openDescriptors()
{
    return entriesOf("/proc/self/fd");
}

// A joined thread may stay listed for a moment after join() returns.
std::size_t threadsOnceSettled(std::size_t expected)
{
    std::size_t threads = entriesOf("/proc/self/task");
    for (int wait = 0; wait < 200 && threads != expected; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        threads = entriesOf("/proc/self/task");
    }
    return threads;
}

// About 300 directories in a fixed random shape, bushy and deep, with files
// matching and not, hidden directories, links to directories and special
// files among them.
void buildTree(const TestTree& tree, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> directories{"t"};
    tree.dir("t");
    for (int i = 0; i < 900; ++i) {
        // The newest directories are the likeliest parents: deep branches.
        const std::size_t last = directories.size() - 1;
        const std::string parent = directories[random() % 2 ? last - random() % std::min<std::size_t>(last + 1, 4)
                                                            : random() % directories.size()];
        switch (random() % 9) {
        case 0:
        case 1:
        case 2: {
            const std::string child = parent + (random() % 12 == 0 ? "/.h" : "/d") + std::to_string(i);
            tree.dir(child);
            directories.push_back(child);
            break;
        }
        case 3:
            tree.symlink(parent + "/link" + std::to_string(i), "..");
            break;
        case 4:
            tree.fifo(parent + "/pipe" + std::to_string(i) + ".pas");
            break;
        default:
            tree.file(parent + "/f" + std::to_string(i) + (random() % 2 ? ".pas" : ".txt"));
        }
    }
}

TEST(ParallelWalk, TheOrderOfOneThreadWhateverTheReadersTiming)
{
    TestTree tree;
    buildTree(tree, 7);
    const std::string start = tree.path("t");
    const Lines single = walkLog(start, onThreads(1));
    ASSERT_GT(single.size(), 200u);

    for (const std::size_t threads : {2, 3, 8}) {
        EXPECT_EQ(walkLog(start, onThreads(threads)), single) << threads << " threads";
        // Readers held back at random, each listing by another amount: the
        // consumer overtakes some, waits for others.
        for (unsigned round = 0; round < 3; ++round) {
            std::atomic<unsigned> calls = 0;
            const auto shake = [&calls, round] {
                const unsigned call = calls++;
                std::this_thread::sleep_for(std::chrono::microseconds((call * 2654435761u + round * 7919u) % 500));
            };
            EXPECT_EQ(walkLog(start, onThreads(threads, shake)), single) << threads << " threads, round " << round;
        }
    }
}

// Every level holds a directory to walk later: more directories wait for
// their next subdirectory than the threads may hold open, and the walk goes
// on within the bound of one thread.
TEST(ParallelWalk, ManyLevelsWaitingAtOnceKeepTheDescriptorBound)
{
    TestTree tree;
    std::string relative = "top";
    for (int level = 0; level < 150; ++level) {
        relative += "/level" + std::to_string(level);
        tree.file(relative + "/here.pas");
        tree.file(relative + "-sibling/there.pas");
        tree.file(relative + "-sibling/below/more.pas");
    }
    const Lines single = walkLog(tree.root(), onThreads(1));
    ASSERT_EQ(single.size(), 450u);

    // With the limit as it is, and with all but a few dozen descriptors in
    // use, as for a program that inherited many: the walk keeps to its share
    // of those free, whatever the threads.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    for (const rlim_t free : {limit.rlim_cur, rlim_t{40}, rlim_t{12}}) {
        const std::size_t before = openDescriptors();
        limit.rlim_cur = std::min<rlim_t>(saved.rlim_cur, before + free);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        const std::size_t budget = platform::walkDescriptorBudget();
        for (const std::size_t threads : {2, 4, 32}) {
            std::size_t most = before;
            // less the one reading /proc/self/fd
            LogSink sink([&] { most = std::max(most, openDescriptors() - 1); });
            walk(tree.root(), sink, onThreads(threads));
            EXPECT_EQ(sink.log, single) << free << " free, " << threads << " threads";
            EXPECT_LE(most - before, std::max<std::size_t>(budget, 2)) << free << " free, " << threads << " threads";
            EXPECT_EQ(openDescriptors(), before);
        }
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// Threads that wait (here: sleep before each listing they read, as on a
// share that answers slowly) leave the processors idle: a walk allowed more threads
// adds readers, one told its count keeps to it, and both give the output of
// one thread.
TEST(ParallelWalk, ReadersAreAddedWhileTheyWaitForTheVolume)
{
    TestTree tree;
    buildTree(tree, 19);
    const std::string start = tree.path("t");
    const Lines single = walkLog(start, onThreads(1));

    struct Case {
        std::size_t threads;
        std::size_t mostThreads;
        std::size_t leastThreads;
    };
    for (const Case& row : {Case{2, 8, 3}, Case{3, 0, 1}, Case{2, 32, 3}}) {
        std::mutex mutex;
        std::set<std::thread::id> readers;  // the threads that read listings
        WalkOptions options = onThreads(row.threads, [&] {
            {
                const std::lock_guard lock(mutex);
                readers.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        options.mostThreads = row.mostThreads;
        EXPECT_EQ(walkLog(start, options), single) << row.threads << " to " << row.mostThreads;
        EXPECT_GE(readers.size(), row.leastThreads) << row.threads << " to " << row.mostThreads;
        EXPECT_LE(readers.size(), std::max(row.threads, row.mostThreads)) << row.threads << " to " << row.mostThreads;
    }
}

// Directories whose names alone are far more than a listing read ahead may
// hold, with subdirectories listed before, among and after the files: the
// consumer reads the rest of each when it gets there, in the order of one
// thread, and a sink that throws in the middle of such a rest leaves nothing
// open.
TEST(ParallelWalk, LongListingsAreReadOnWhenTheWalkGetsThere)
{
    TestTree tree;
    const std::string padding(120, 'n');
    for (const char* big : {"t", "t/a0/big", "t/zz"}) {
        for (int i = 0; i < 1500; ++i) {
            const std::string name = std::string(big) + "/" + std::to_string(i) + padding;
            if (i % 500 == 7)
                tree.file(name + "-dir/inside.pas");
            else
                tree.file(name + (i % 3 == 0 ? ".txt" : ".pas"));
        }
    }
    tree.file("t/a0/small.pas");
    const std::string start = tree.path("t");
    const Lines single = walkLog(start, onThreads(1));
    ASSERT_EQ(single.size(), 3004u);

    for (const std::size_t threads : {2, 3, 8}) {
        EXPECT_EQ(walkLog(start, onThreads(threads)), single) << threads << " threads";
        EXPECT_EQ(walkLog(start, onThreads(threads, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); })),
                  single)
            << threads << " threads, readers held back";
    }
    const std::size_t descriptors = openDescriptors();
    for (const std::size_t at : {std::size_t{1500}, std::size_t{2500}}) {
        LogSink sink({}, at, LogSink::Failure::CannotInsert);
        EXPECT_THROW(walk(start, sink, onThreads(4)), std::runtime_error);
        EXPECT_EQ(sink.log, Lines(single.begin(), single.begin() + static_cast<long>(at)));
        EXPECT_EQ(openDescriptors(), descriptors) << at;
    }
}

TEST(ParallelWalk, ASinkThatThrowsStopsEveryThreadAndLeavesNothingOpen)
{
    TestTree tree;
    buildTree(tree, 11);
    const std::string start = tree.path("t");
    LogSink all;
    walk(start, all, onThreads(1));
    Lines lines;
    std::copy_if(all.log.begin(), all.log.end(), std::back_inserter(lines),
                 [](const std::string& entry) { return entry.rfind("cannot ", 0) != 0; });
    ASSERT_GT(lines.size(), 100u);

    // Counted after a walk on threads, which has started whatever threads
    // a sanitizer's runtime adds for itself.
    walkLog(start, onThreads(4));
    const std::size_t descriptors = openDescriptors();
    const std::size_t threads = entriesOf("/proc/self/task");
    for (const auto failure : {LogSink::Failure::CannotInsert, LogSink::Failure::OutOfMemory}) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}, lines.size() / 2, lines.size() - 1}) {
            LogSink sink({}, at, failure);
            if (failure == LogSink::Failure::OutOfMemory)
                EXPECT_THROW(walk(start, sink, onThreads(4)), std::bad_alloc);
            else
                EXPECT_THROW(walk(start, sink, onThreads(4)), std::runtime_error);
            EXPECT_EQ(sink.log, Lines(lines.begin(), lines.begin() + static_cast<long>(at))) << at;
            EXPECT_EQ(openDescriptors(), descriptors) << at;
            EXPECT_EQ(threadsOnceSettled(threads), threads) << at;
        }
    }
}

// A reader that runs out of memory ends the search the same way: the
// failure reaches the caller, and nothing is left behind. The consumer is
// slowed at every line, so that the readers surely read ahead.
TEST(ParallelWalk, AReaderOutOfMemoryEndsTheSearchCleanly)
{
    TestTree tree;
    buildTree(tree, 13);
    const std::string start = tree.path("t");
    const Lines single = walkLog(start, onThreads(1));
    walkLog(start, onThreads(3));  // as above: the runtime's own threads first
    const std::size_t descriptors = openDescriptors();
    const std::size_t threads = entriesOf("/proc/self/task");
    LogSink sink([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    EXPECT_THROW(walk(start, sink, onThreads(3, [] { throw std::bad_alloc(); })), std::bad_alloc);
    ASSERT_LE(sink.log.size(), single.size());
    EXPECT_TRUE(std::equal(sink.log.begin(), sink.log.end(), single.begin()));
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(threadsOnceSettled(threads), threads);
}

// A system that starts no thread for the search leaves the calling thread
// to read everything itself: the same output, and no failure.
TEST(ParallelWalk, WithNoThreadToBeHadTheCallingThreadReadsAlone)
{
    TestTree tree;
    buildTree(tree, 17);
    const std::string start = tree.path("t");
    const auto joined = [](const Lines& lines) {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        return text;
    };
    const std::string single = joined(walkLog(start, onThreads(1)));
    // As another user than root, whom the limit on processes does not bind.
    const auto output = testing::runAsNobody([&]() -> std::string {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_NPROC, &none);
        try {
            return joined(walkLog(start, onThreads(4)));
        } catch (const std::exception& error) {
            return std::string("the search failed: ") + error.what();
        }
    });
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, single);
}

}  // namespace
}  // namespace zorvane::search
