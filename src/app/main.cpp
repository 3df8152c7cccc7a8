// SPDX-License-Identifier: GPL-3.0-or-later
// Zorvane: the window. Answers --help and --version without one, refuses to
// start where no window can be shown, else creates the application and the
// main window, runs the message loop until the main window closes, and ends
// with its exit code. A main window that cannot be built is shown in the
// error display, and the program ends with a failure.
#include "app/start_up.h"
#include "app/tapplication.h"
#include "ui/form.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    using namespace zorvane::app;
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (startRequest(arguments)) {
    case StartRequest::ShowHelp:
        return writeToStandardOutput(helpText()) ? EXIT_SUCCESS : EXIT_FAILURE;
    case StartRequest::ShowVersion:
        return writeToStandardOutput(versionText()) ? EXIT_SUCCESS : EXIT_FAILURE;
    case StartRequest::OpenWindow:
        break;
    }
    const auto lookup = [](const char* name) -> const char* { return std::getenv(name); };
    if (const std::string missing = missingDisplay(arguments, lookup); !missing.empty()) {
        writeError(missing);
        return EXIT_FAILURE;
    }
    std::optional<StartUpErrorReport> report(std::in_place);
    TApplication application(argc, argv);
    report.reset();
    std::optional<zorvane::ui::TMainForm> form;
    std::exception_ptr error;
    try {
        form.emplace();
        form->show();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        form.reset();
        application.ShowException(zorvane::ui::errorMessage(error));
        return EXIT_FAILURE;
    }
    return application.exec();
}
