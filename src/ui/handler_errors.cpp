// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/handler_errors.h"

#include <QCoreApplication>

#include <new>

namespace zorvane::ui {

std::string errorMessage(const std::exception_ptr& error)
{
    try {
        // Rethrowing lets the catch clauses pick the message by type; bad_alloc comes before
        // std::exception, which it derives from, so its own what() never shows.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "Unknown error";
    }
}

void showError(const std::exception_ptr& error)
{
    const auto* display = dynamic_cast<const ErrorDisplay*>(QCoreApplication::instance());
    // With no error display, the error goes on to whoever called the handler.
    if (!display)
        std::rethrow_exception(error);
    display->ShowException(errorMessage(error));
}

}  // namespace zorvane::ui
