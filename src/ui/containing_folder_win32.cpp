// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/containing_folder.h"

#include <QProcess>
#include <QString>

#include <stdexcept>

namespace zorvane::ui {

void showContainingFolder(const std::string& path)
{
    // Paths are UTF-8 here (the program's code page). Explorer reads its
    // own command line: /select, then the path in quotes, which no Windows
    // name can contain.
    const QString file = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    QProcess process;
    process.setProgram(QStringLiteral("explorer.exe"));
    process.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(file));
    if (!process.startDetached())
        throw std::runtime_error("无法打开所在文件夹：无法启动 explorer.exe（" + process.errorString().toStdString()
                                 + "）");
}

}  // namespace zorvane::ui
