// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tapplication.h"

#include "app/application_title.h"
#include "app/error_display.h"

#include <QDir>
#include <QIcon>

#include <exception>

namespace zorvane::app {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      m_title(
          ApplicationTitle(QDir::toNativeSeparators(applicationFilePath()).toStdString(), QDir::separator().toLatin1()))
{
    // Closing the main window, its last window, ends the message loop with 0.
    setQuitOnLastWindowClosed(true);
    // The program's icon on every window, and the desktop entry that
    // launches it, so that docks and task bars match the two.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/org.zorvane.Zorvane-48.png"));
    icon.addFile(QStringLiteral(":/icons/org.zorvane.Zorvane-256.png"));
    setWindowIcon(icon);
    setDesktopFileName(QStringLiteral("org.zorvane.Zorvane"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Shown after the handler has been left, as runHandler does: its
    // clean-up has run by then, and the box's own event loop does not run
    // inside a catch block.
    std::exception_ptr error;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        error = std::current_exception();
    }
    ShowException(ui::errorMessage(error));
    return false;
}

void TApplication::ShowException(const std::string& message) const
{
    showErrorMessage(message, m_title);
}

}  // namespace zorvane::app
