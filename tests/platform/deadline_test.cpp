// SPDX-License-Identifier: GPL-3.0-or-later
// Questions with a deadline: an answer in time comes back, a question that
// never returns is given up on at the deadline and left to finish on its
// own copies, and one such question among many holds up no other.
#include "platform/deadline.h"
#include "platform/in_out_error.h"
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::platform {
namespace {

using namespace std::chrono_literals;

// Stands in for a file system that does not answer: whoever asks waits
// until the test lets it go (or a minute at most, so that a broken test
// cannot hang the run for good).
class Gate {
public:
    // Waits for the gate to open; false when it stayed shut for a minute.
    bool pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        return m_changed.wait_for(lock, 60s, [&] { return m_open; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Counts a question that got through and finished.
    void finished()
    {
        const std::lock_guard lock(m_mutex);
        ++m_finished;
        m_changed.notify_all();
    }
    // Waits (ten seconds at most) until `count` questions have finished.
    bool awaitFinished(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_finished >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
    int m_finished = 0;
};

TEST(PendingAnswer, GivesTheAnswerOrTheQuestionsError)
{
    EXPECT_EQ(answerWithin(10s, [] { return std::string("answer"); }), std::optional<std::string>("answer"));
    PendingAnswer<int> failing([]() -> int { throw InOutError(notReadyErrorCode()); });
    try {
        failing.waitUntil(deadlineIn(10s));
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.errorCode(), notReadyErrorCode());
    }
}

// The question outlives the asker and everything the asker had: it works on
// its own copies, which an address sanitizer build would show it does.
TEST(PendingAnswer, GivesUpAtTheDeadlineAndLeavesTheQuestionItsOwnCopies)
{
    const auto gate = std::make_shared<Gate>();
    const auto sawItsCopy = std::make_shared<bool>(false);
    {
        std::string root = "/mnt/dead-share";
        PendingAnswer<std::string> pending([gate, sawItsCopy, root] {
            const bool passed = gate->pass();
            *sawItsCopy = passed && root == "/mnt/dead-share";
            gate->finished();
            return root;
        });
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(pending.waitUntil(deadlineIn(100ms)), std::nullopt);
        EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
        root.assign(64, 'x');
    }
    gate->open();
    ASSERT_TRUE(gate->awaitFinished(1));
    EXPECT_TRUE(*sawItsCopy);
}

TEST(AnswersWithin, AQuestionThatNeverReturnsHoldsUpNoOther)
{
    const auto gate = std::make_shared<Gate>();
    struct Question {
        int number;
        std::shared_ptr<Gate> gate;
        int operator()() const
        {
            if (number % 7 == 0)
                gate->pass();
            gate->finished();
            return number * 10;
        }
    };
    std::vector<Question> questions;
    for (int number = 1; number <= 20; ++number)
        questions.push_back({number, gate});
    // Fewer threads than stuck questions would leave the rest unasked; three
    // threads, two of them stuck at 7 and 14, still answer all the others.
    const auto answers = answersWithin<int>(std::move(questions), deadlineIn(1s), 3);
    ASSERT_EQ(answers.size(), 20u);
    for (int number = 1; number <= 20; ++number) {
        const auto& answer = answers[static_cast<std::size_t>(number - 1)];
        if (number % 7 == 0)
            EXPECT_EQ(answer, std::nullopt) << number;
        else
            EXPECT_EQ(answer, std::optional<int>(number * 10)) << number;
    }
    gate->open();
    EXPECT_TRUE(gate->awaitFinished(20));
}

TEST(AnswersWithin, NoQuestionsNoAnswers)
{
    EXPECT_TRUE((answersWithin<int>(std::vector<int (*)()>{}, deadlineIn(1s), 4).empty()));
}

// The look at a volume whose file system does not answer: a function
// without state, as the system's own look-ups are.
std::shared_ptr<Gate> deadShare;

void lookAtFakeVolume(Volume& volume)
{
    const std::shared_ptr<Gate> gate = deadShare;
    if (volume.root == "/mnt/dead")
        gate->pass();
    volume.label = "looked at";
    volume.ready = volume.root != "/media/cdrom";
    if (volume.root == "/mnt/dead")
        gate->finished();
}

TEST(LookedAtWithin, AVolumeThatDoesNotAnswerComesBackNotReadyInTime)
{
    const auto gate = std::make_shared<Gate>();
    deadShare = gate;
    std::vector<Volume> volumes;
    for (const char* root : {"/", "/mnt/dead", "/media/cdrom", "/srv"}) {
        Volume volume;
        volume.root = volume.name = root;
        volume.label = "before";
        volumes.push_back(std::move(volume));
    }
    const auto before = std::chrono::steady_clock::now();
    const auto looked = lookedAtWithin(volumes, lookAtFakeVolume, deadlineIn(300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    ASSERT_EQ(looked.size(), 4u);
    for (const Volume& volume : looked) {
        SCOPED_TRACE(volume.root);
        const bool dead = volume.root == "/mnt/dead";
        EXPECT_EQ(volume.answered, !dead);
        EXPECT_EQ(volume.ready, !dead && volume.root != "/media/cdrom");
        EXPECT_EQ(volume.labelRead, !dead);
        EXPECT_EQ(volume.label, dead ? "" : "looked at");
    }
    EXPECT_EQ(looked[1].root, "/mnt/dead");
    gate->open();
    ASSERT_TRUE(gate->awaitFinished(1));
}

}  // namespace
}  // namespace zorvane::platform
