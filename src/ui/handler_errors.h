// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's handlers hand on an error. Qt does not let an exception
// leave a slot that a signal invoked, so every handler (a slot, or an event
// handler of a control) catches what it throws at its own boundary and
// hands it to the application's one error display, which shows it and lets
// the program run on.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zorvane::ui {

// The application's error display (TApplication is one).
class ErrorDisplay {
public:
    // Shows `message`; the caption and the period rule are the display's.
    virtual void ShowException(const std::string& message) const = 0;

protected:
    ~ErrorDisplay() = default;
};

// The message `error` shows: what() of a std::exception, "Out of memory"
// for bad_alloc, "Unknown error" for anything else.
std::string errorMessage(const std::exception_ptr& error);

// Shows `error` in the application's error display: the application object,
// when it is an ErrorDisplay. Without one (a control's own tests on a bare
// QApplication), `error` is thrown on.
void showError(const std::exception_ptr& error);

// Runs a handler's body. What it throws is shown once the body has been
// left, its clean-up done (the wait cursor reset), and outside the catch
// block, since the message box runs an event loop of its own.
template <typename Body> void runHandler(Body&& body)
{
    std::exception_ptr error;
    try {
        std::forward<Body>(body)();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        showError(error);
}

}  // namespace zorvane::ui
