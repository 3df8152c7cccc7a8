// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_up.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef ZORVANE_VERSION
// Used when the build does not define a version.
#define ZORVANE_VERSION "unknown"
#endif

namespace zorvane::app {

// The first help or version flag decides: "--version --help" shows the version. Every other
// argument is ignored here.
StartRequest startRequest(const std::vector<std::string_view>& arguments)
{
    for (const std::string_view argument : arguments) {
        if (argument == "-h" || argument == "--help")
            return StartRequest::ShowHelp;
        if (argument == "-V" || argument == "--version")
            return StartRequest::ShowVersion;
    }
    return StartRequest::OpenWindow;
}

std::string helpText()
{
    return "Usage: zorvane [OPTION]\n"
           "Open Zorvane's window: choose a volume and a directory, type a mask\n"
           "such as *.pas and list every file below the directory whose name\n"
           "matches it. The window takes no options but these:\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "To search from a terminal, use zorvane-find.\n";
}

std::string versionText()
{
    // The version is joined to the text at compile time.
    return "zorvane " ZORVANE_VERSION "\n";
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
namespace {

// The platform Qt would open: -platform NAME on the command line (Qt takes
// the last), else QT_QPA_PLATFORM; empty for Qt's default.
std::string_view chosenPlatform(const std::vector<std::string_view>& arguments, EnvironmentLookup lookup)
{
    std::string_view chosen;
    // Stops one short of the end so each flag has a value; a later flag overrides an earlier one,
    // and an empty value falls back to the environment.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            chosen = arguments[i + 1];
    }
    if (!chosen.empty())
        return chosen;
    const char* variable = lookup("QT_QPA_PLATFORM");
    // An unset variable gives an empty view, which stands for Qt's default platform.
    return variable != nullptr ? std::string_view(variable) : std::string_view();
}

bool isSet(EnvironmentLookup lookup, const char* name)
{
    const char* value = lookup(name);
    // A variable set to the empty string counts as unset.
    return value != nullptr && *value != '\0';
}

}  // namespace
#endif

std::string missingDisplay(const std::vector<std::string_view>& arguments, EnvironmentLookup lookup)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (isSet(lookup, "DISPLAY") || isSet(lookup, "WAYLAND_DISPLAY"))
        return {};
    // A list ("wayland;xcb") is tried in order: one that needs no display
    // will do. Only Qt's default and the X11 and Wayland platforms need one.
    std::string_view platforms = chosenPlatform(arguments, lookup);
    // An empty choice skips the loop and ends in the message, since Qt's default needs a display;
    // "offscreen" returns no message.
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        std::string_view platform = platforms.substr(0, end);
        platform = platform.substr(0, platform.find(':'));  // "vnc:size=800x600"
        // On the last entry `end` equals the size, so the minimum keeps the prefix removal inside
        // the view.
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        if (!platform.empty() && platform != "xcb" && !platform.starts_with("wayland"))
            return {};
    }
    return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
#else
    (void)arguments;
    (void)lookup;
    return {};
#endif
}

bool writeToStandardOutput(std::string_view text)
{
#ifdef _WIN32
    // A window program has no console of its own: started from one without
    // its output redirected, it writes to the console it was started from.
    if (::GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS))
        std::freopen("CONOUT$", "w", stdout);
#endif
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Succeeds only if every byte was written, the flush worked and the stream shows no error.
    return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

void writeError(std::string_view message)
{
    std::string line = "zorvane: ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

namespace {

// The handler replaced while a StartUpErrorReport lives; set by its constructor and restored by
// its destructor.
QtMessageHandler previousHandler = nullptr;

void reportStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Messages other than fatal ones go on to the replaced handler, when there is one.
    if (type != QtFatalMsg) {
        if (previousHandler != nullptr)
            previousHandler(type, context, message);
        return;
    }
    // Only the first line of Qt's fatal message is reported.
    const QString firstLine = message.section(QLatin1Char('\n'), 0, 0);
    writeError("cannot open the window: " + firstLine.toLocal8Bit().toStdString());
    // Ends at once, running no destructors or exit handlers.
    std::_Exit(1);
}

}  // namespace

StartUpErrorReport::StartUpErrorReport()
{
    // Held in main only while the application object is built, so a fatal message from that
    // start-up becomes one line on standard error.
    previousHandler = qInstallMessageHandler(reportStartUpMessage);
}

StartUpErrorReport::~StartUpErrorReport()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

}  // namespace zorvane::app
