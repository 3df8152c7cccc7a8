// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/containing_folder.h"

#include "ui/file_uri.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <stdexcept>

namespace zorvane::ui {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kFileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
// A file manager started by the bus may take a while to answer its first call.
constexpr int kShowItemsTimeoutMs = 25000;

const std::string kFailure = "无法打开所在文件夹：";

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

// The folder part of a full path: "/a/b/x" gives "/a/b", "/x" gives "/".
std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of('/');
    return cut == 0 || cut == std::string::npos ? std::string("/") : path.substr(0, cut);
}

// Whether a file manager answers org.freedesktop.FileManager1: one running,
// or one the bus starts on the first call.
bool fileManagerOnBus(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(kFileManagerService))
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kFileManagerService);
}

// Starts xdg-open on the folder holding `path`; returns an empty text, or
// why it could not be started.
std::string openWithXdgOpen(const std::string& path)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return "找不到 xdg-open";
    // The folder by its path when the path is text that converts back to
    // the same bytes, else by its file URI, which names any bytes.
    const std::string folder = folderOf(path);
    const QByteArray folderBytes = QByteArray::fromStdString(folder);
    QString argument = QFile::decodeName(folderBytes);
    if (QFile::encodeName(argument) != folderBytes)
        argument = QString::fromStdString(fileUri(folder, '/'));
    QProcess process;
    process.setProgram(program);
    process.setArguments({argument});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return "无法启动 xdg-open（" + toUtf8(process.errorString()) + "）";
    return {};
}

}  // namespace

void showContainingFolder(const std::string& path)
{
    const std::string uri = fileUri(path, '/');
    if (uri.empty())
        throw std::runtime_error(kFailure + "“" + path + "”不是完整路径");

    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerOnBus(bus)) {
        const std::string reason = bus.isConnected() ? "会话 D-Bus 上没有文件管理器" : "没有会话 D-Bus";
        if (const std::string failed = openWithXdgOpen(path); !failed.empty())
            throw std::runtime_error(kFailure + reason + "，" + failed);
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerInterface,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QString::fromStdString(uri)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError())
            return;
        const std::string failed = openWithXdgOpen(path);
        if (failed.empty())
            return;
        // Reported from the event loop, like an error of a key or a click,
        // rather than thrown through this signal.
        const std::string message =
            kFailure + "文件管理器未能显示它（" + toUtf8(reply.error().message()) + "），" + failed;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [message] { throw std::runtime_error(message); }, Qt::QueuedConnection);
    });
}

}  // namespace zorvane::ui
