// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does before it makes its application object: answer
// --help and --version without a window, and refuse to start, with one line
// on standard error, where no window can be shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvane::app {

enum class StartRequest { OpenWindow, ShowHelp, ShowVersion };

// What the command line asks for: the first of -h/--help and -V/--version
// decides; every other argument is left to Qt, which takes its own options
// (-platform, -style, ...) and ignores the rest, as before.
StartRequest startRequest(const std::vector<std::string_view>& arguments);

// The texts of --help and --version, each ending in a newline.
std::string helpText();
std::string versionText();

// Reads an environment variable: nullptr when it is not set.
using EnvironmentLookup = const char* (*)(const char*);

// Why Qt could not open a window on this system, in one sentence; empty
// when it can try. Only X11 and Wayland sessions need a display to be named
// (DISPLAY, WAYLAND_DISPLAY); a platform chosen with QT_QPA_PLATFORM or
// -platform that needs none (offscreen, minimal, eglfs, linuxfb, vnc, ...)
// can always try. Windows and macOS always can.
std::string missingDisplay(const std::vector<std::string_view>& arguments, EnvironmentLookup lookup);

// Writes `text` to standard output; false when it could not be written.
bool writeToStandardOutput(std::string_view text);

// Writes "zorvane: `message`" and a newline to standard error.
void writeError(std::string_view message);

// While it lives, a fatal message of Qt's (a platform that cannot be opened:
// an X server that does not answer) ends the program with "zorvane: cannot
// open the window: ..." on standard error and exit status 1 instead of an
// abort; other messages go where they went. Made around the application
// object's construction, where the platform is opened.
class StartUpErrorReport {
public:
    StartUpErrorReport();
    ~StartUpErrorReport();
    StartUpErrorReport(const StartUpErrorReport&) = delete;
    StartUpErrorReport& operator=(const StartUpErrorReport&) = delete;
};

}  // namespace zorvane::app
