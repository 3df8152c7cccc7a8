// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: Qt's, plus the application title and the error
// display that the window's handlers hand their errors to.
#pragma once

#include "ui/handler_errors.h"

#include <QApplication>

#include <string>

namespace zorvane::app {

class TApplication final : public QApplication, public ui::ErrorDisplay {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Derived from the executable's path (ApplicationTitle).
    const std::string& Title() const { return m_title; }

    // Dispatches as QApplication does. The window's handlers catch their own
    // errors; this is the last net, for an event handler that does not: what
    // escapes it is shown by the error display and the event counts as not
    // handled. The program then runs on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The error display (showErrorMessage with the application title).
    void ShowException(const std::string& message) const override;

private:
    std::string m_title;
};

}  // namespace zorvane::app
