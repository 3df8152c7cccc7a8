// SPDX-License-Identifier: GPL-3.0-or-later
// The walk read ahead on several threads, on real trees: the output of one
// thread whatever the readers' timing, the descriptor bound of one thread,
// and nothing left behind when the sink throws.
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
#include <new>
#include <random>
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

    const std::size_t before = openDescriptors();
    std::size_t most = before;
    LogSink sink([&] { most = std::max(most, openDescriptors() - 1); });  // less the one reading /proc/self/fd
    walk(tree.root(), sink, onThreads(4));
    EXPECT_EQ(sink.log, single);
    EXPECT_LE(most - before, platform::kKeptDirectories);
    EXPECT_EQ(openDescriptors(), before);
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
