// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/error_display.h"

#include "platform/utf8.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace zorvane::app {

std::string withPeriod(std::string_view message)
{
    std::string result(message);
    if (message.empty())
        return result;
    // The last character is the well-formed UTF-8 sequence the message ends
    // in, else its last byte alone (platform/utf8.h); at most four bytes back.
    std::size_t last = message.size() - 1;
    for (std::size_t length = 2; length <= 4 && length <= message.size(); ++length) {
        if (platform::wellFormedCharacterLength(message.substr(message.size() - length)) == length) {
            last = message.size() - length;
            break;
        }
    }
    if (static_cast<unsigned char>(message[last]) > 0x2E)
        result.push_back('.');
    return result;
}

void showErrorMessage(std::string_view message, std::string_view title)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focused = QApplication::focusWidget();

    const std::string text = withPeriod(message);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorDisplay"));
    box.setTextFormat(Qt::PlainText);
    // Every other window of the program waits while the box is open.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();

    // Back to where the user was.
    if (activeWindow != nullptr && activeWindow->isVisible()) {
        activeWindow->activateWindow();
        if (focused != nullptr && focused->window() == activeWindow)
            focused->setFocus(Qt::ActiveWindowFocusReason);
    }
}

}  // namespace zorvane::app
