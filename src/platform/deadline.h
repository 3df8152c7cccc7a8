// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the system something that may never be answered, with a deadline.
// A file system whose server has gone (a hard-mounted network share, a
// disconnected network drive, a FUSE daemon that hangs) holds the thread
// that asks in the kernel for minutes or for good. Such a question runs on a
// thread of its own here; the asker waits until its deadline and goes on
// without the answer when there is none by then.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorvane::platform {

using Deadline = std::chrono::steady_clock::time_point;

// How long the drive picker waits for all the volumes together: a healthy
// volume answers in well under a millisecond, the window must show at once.
inline constexpr std::chrono::milliseconds kVolumeListPatience{400};
// How long choosing a drive, or a directory on it, waits for its file
// system: a network share that is slow but alive answers within it.
inline constexpr std::chrono::milliseconds kChosenVolumePatience{3000};

// The deadline `patience` from now.
inline Deadline deadlineIn(std::chrono::milliseconds patience)
{
    return std::chrono::steady_clock::now() + patience;
}

// A question put to the system on a thread of its own, and its answer once
// there is one.
//
// The thread owns the question (with everything it captured, which must
// therefore be copies, never references to the asker's objects) and the
// place its answer goes to, shared with this object. When the asker gives
// up, or this object is destroyed first, the thread is left behind
// (detached): it finishes whenever the system answers, touching nothing but
// what it owns, or ends with the process, which it never holds up.
template <typename Answer> class PendingAnswer {
public:
    // Starts `question`, a callable returning Answer, on its own thread.
    // Throws std::system_error when no thread can be started.
    template <typename Question> explicit PendingAnswer(Question question) : m_state(std::make_shared<State>())
    {
        static_assert(std::is_same_v<std::invoke_result_t<Question&>, Answer>);
        std::thread([state = m_state, question = std::move(question)]() mutable {
            std::optional<Answer> answer;
            std::exception_ptr error;
            try {
                answer.emplace(question());
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(state->mutex);
            state->answer = std::move(answer);
            state->error = error;
            state->done = true;
            state->answered.notify_all();
        }).detach();
    }

    // The answer, waiting for it until `deadline` at the latest; nothing
    // when the question has not been answered by then. An exception the
    // question threw is thrown here. Once answered, the answer is given
    // again by every later call.
    std::optional<Answer> waitUntil(Deadline deadline) const
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->answered.wait_until(lock, deadline, [&] { return m_state->done; }))
            return std::nullopt;
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return m_state->answer;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        std::optional<Answer> answer;
        std::exception_ptr error;
    };
    std::shared_ptr<State> m_state;
};

// The answer to `question` when it comes within `patience`, else nothing
// (see PendingAnswer).
template <typename Question>
auto answerWithin(std::chrono::milliseconds patience, Question question)
    -> std::optional<std::invoke_result_t<Question&>>
{
    const Deadline deadline = deadlineIn(patience);
    return PendingAnswer<std::invoke_result_t<Question&>>(std::move(question)).waitUntil(deadline);
}

// The answers to `questions` (callables returning Answer), in their order;
// nothing for a question not answered by `deadline`. Up to `threads`
// threads of their own (at least one) each take the next question nobody
// has taken yet, so that one question that never returns holds up no other
// but those its thread would have taken after it, which the other threads
// take. The threads own the questions and the places of the answers, as
// PendingAnswer's thread does. An exception from a question answered in
// time is thrown here (the first in the questions' order), once all the
// others have been waited for. Throws std::system_error when not one
// thread can be started.
template <typename Answer, typename Question>
std::vector<std::optional<Answer>> answersWithin(std::vector<Question> questions, Deadline deadline,
                                                 std::size_t threads)
{
    struct Outcome {
        std::optional<Answer> answer;
        std::exception_ptr error;
        bool done = false;
    };
    struct State {
        explicit State(std::vector<Question> asked) : questions(std::move(asked)), outcomes(questions.size()) {}
        std::vector<Question> questions;
        std::mutex mutex;
        std::condition_variable answered;
        std::vector<Outcome> outcomes;
        std::size_t next = 0;
        std::size_t left = 0;
    };
    const auto state = std::make_shared<State>(std::move(questions));
    state->left = state->outcomes.size();
    const auto ask = [state] {
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard lock(state->mutex);
                if (state->next == state->questions.size())
                    return;
                index = state->next++;
            }
            // Each question is touched by the one thread that took it.
            Outcome outcome;
            try {
                outcome.answer.emplace(state->questions[index]());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            outcome.done = true;
            const std::lock_guard lock(state->mutex);
            state->outcomes[index] = std::move(outcome);
            --state->left;
            state->answered.notify_all();
        }
    };
    const std::size_t wanted = std::min(std::max<std::size_t>(threads, 1), state->questions.size());
    for (std::size_t started = 0; started < wanted; ++started) {
        try {
            std::thread(ask).detach();
        } catch (const std::system_error&) {
            if (started == 0)
                throw;
            break;  // those started take every question in turn
        }
    }

    std::unique_lock lock(state->mutex);
    state->answered.wait_until(lock, deadline, [&] { return state->left == 0; });
    std::vector<std::optional<Answer>> answers(state->outcomes.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        Outcome& outcome = state->outcomes[i];
        if (!outcome.done)
            continue;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        answers[i] = std::move(outcome.answer);
    }
    return answers;
}

}  // namespace zorvane::platform
