// SPDX-License-Identifier: GPL-3.0-or-later
// The results list's menu in the real window (run by context-menu-probe.sh
// on a virtual screen, in a D-Bus session of its own): the right button,
// the Menu key and Shift+F10, sent by the X server (xdotool), open it on a
// line and nowhere else; 复制路径 copies the line; 打开所在文件夹 asks the
// file manager on the bus (a stand-in the test starts) to show the file,
// falls back to xdg-open (a stand-in script on PATH) and reports a failure.
#include "app/tapplication.h"
#include "ui/file_uri.h"
#include "ui/form.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

using zorvane::ui::TListBox;
using zorvane::ui::TMainForm;

namespace {

const QString kShowFolder = QStringLiteral("打开所在文件夹");
const QString kCopyPath = QStringLiteral("复制路径");

enum class Opening { RightButton, MenuKey, ShiftF10 };

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits up to `ms` for `done`, turning the event loop; `done` is asked
// until it says yes, and not again.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done())
            return true;
        if (clock.elapsed() >= ms)
            return false;
        QTest::qWait(20);
    }
}

}  // namespace

class ContextMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> m_form;
    TListBox* m_list = nullptr;
    QString m_xdotool;
    QString m_python;
    QByteArray m_path;
    QTemporaryDir m_work;
    QString m_stubs;      // holds the stand-in xdg-open
    QString m_emptyPath;  // a folder with no programs
    QString m_xdgRecord;  // what the stand-in xdg-open was given
    QString m_busRecord;  // what the stand-in file manager was asked
    std::unique_ptr<QProcess> m_fileManager;

    void xdotool(const QStringList& arguments) { QCOMPARE(QProcess::execute(m_xdotool, arguments), 0); }

    QPoint lineCentre(int row) const
    {
        const QRect line = m_list->visualRect(m_list->model()->index(row, 0));
        return m_list->viewport()->mapToGlobal(line.center());
    }

    // Sends the input that opens the menu on line `row` (the current line
    // for the keys), as the X server delivers a user's.
    void sendOpening(Opening how, int row)
    {
        if (how == Opening::RightButton) {
            const QPoint at = lineCentre(row);
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
            return;
        }
        m_list->setFocus(Qt::OtherFocusReason);
        if (row >= 0)
            m_list->setCurrentIndex(m_list->model()->index(row, 0));
        xdotool({"key", how == Opening::MenuKey ? "Menu" : "shift+F10"});
    }

    // Sends `open`, then waits for a menu; gives its entries (none when no
    // menu came within a second and a half) after `act` has dealt with it
    // (`act` must close it). A message box coming up meanwhile is closed,
    // its text kept in `boxText`.
    QStringList withMenu(const std::function<void()>& open, const std::function<void(QMenu*)>& act,
                         QString* boxText = nullptr)
    {
        QStringList entries;
        bool menuSeen = false;
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (boxText)
                    *boxText = box->text();
                box->close();
                return;
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menuSeen && menu && menu->isVisible()) {
                menuSeen = true;
                for (const QAction* action : menu->actions())
                    entries << action->text();
                act(menu);
            }
        });
        watch.start();
        open();
        waitFor([&] { return menuSeen || clock.elapsed() > 1500; }, 3000);
        // What the entry chosen does, a message box included, runs after
        // the menu has closed.
        QTest::qWait(300);
        return entries;
    }

    static std::function<void(QMenu*)> choose(const QString& entry)
    {
        return [entry](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->text() == entry) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        };
    }

    void setLines(const QList<QByteArray>& lines)
    {
        m_list->Clear();
        for (const QByteArray& line : lines)
            m_list->Add(line.toStdString());
        QCoreApplication::processEvents();
        m_list->clearSelection();
        m_list->setCurrentIndex(QModelIndex());
    }

    void startFileManager(const QStringList& arguments)
    {
        m_fileManager = std::make_unique<QProcess>();
        m_fileManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fileManager->start(m_python,
                             QStringList{qEnvironmentVariable("ZORVANE_FAKE_FILE_MANAGER"), m_busRecord} + arguments);
        QVERIFY(m_fileManager->waitForStarted(5000));
        QVERIFY(waitFor([this] {
            m_fileManager->waitForReadyRead(50);
            return m_fileManager->readAll().contains("ready") || m_fileManager->state() != QProcess::Running;
        }));
        QCOMPARE(m_fileManager->state(), QProcess::Running);
    }

    void stopFileManager()
    {
        if (!m_fileManager)
            return;
        m_fileManager->kill();
        m_fileManager->waitForFinished(5000);
        m_fileManager.reset();
        // The bus drops the name when the connection goes.
        QTest::qWait(200);
    }

private slots:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        m_python = QStringLiteral("/usr/bin/python3");
        QVERIFY(!m_xdotool.isEmpty());
        QVERIFY(!qEnvironmentVariableIsEmpty("ZORVANE_FAKE_FILE_MANAGER"));
        QVERIFY(m_work.isValid());
        m_path = qgetenv("PATH");
        m_stubs = m_work.filePath(QStringLiteral("stubs"));
        m_emptyPath = m_work.filePath(QStringLiteral("empty"));
        m_xdgRecord = m_work.filePath(QStringLiteral("xdg-open.txt"));
        m_busRecord = m_work.filePath(QStringLiteral("file-manager.txt"));
        QVERIFY(QDir().mkpath(m_stubs) && QDir().mkpath(m_emptyPath));
        QFile stub(m_stubs + QStringLiteral("/xdg-open"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(m_xdgRecord) + "'\n");
        stub.close();
        QVERIFY(stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner));

        m_form = std::make_unique<TMainForm>();
        m_list = m_form->lbFiles;
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void init()
    {
        QFile::remove(m_xdgRecord);
        QFile::remove(m_busRecord);
        qputenv("PATH", m_stubs.toLocal8Bit() + ':' + m_path);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup()
    {
        stopFileManager();
        qputenv("PATH", m_path);
    }

    void opensOnALine_data()
    {
        QTest::addColumn<Opening>("how");
        QTest::newRow("right button") << Opening::RightButton;
        QTest::newRow("Menu key") << Opening::MenuKey;
        QTest::newRow("Shift+F10") << Opening::ShiftF10;
    }

    void opensOnALine()
    {
        QFETCH(Opening, how);
        setLines({"/tmp/a.pas", "/tmp/b.pas", "/tmp/c.pas"});
        const QStringList entries = withMenu([&] { sendOpening(how, 1); }, [](QMenu* menu) { menu->close(); });
        QCOMPARE(entries, (QStringList{kShowFolder, kCopyPath}));
        // Closing the menu does nothing.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_xdgRecord));
    }

    // Without a line there is nothing to act on: no menu.
    void noMenuWithoutALine_data()
    {
        QTest::addColumn<Opening>("how");
        QTest::addColumn<bool>("empty");
        QTest::newRow("right button below the last line") << Opening::RightButton << false;
        QTest::newRow("right button on an empty list") << Opening::RightButton << true;
        QTest::newRow("Menu key on an empty list") << Opening::MenuKey << true;
        QTest::newRow("Shift+F10 on an empty list") << Opening::ShiftF10 << true;
    }

    void noMenuWithoutALine()
    {
        QFETCH(Opening, how);
        QFETCH(bool, empty);
        setLines(empty ? QList<QByteArray>{} : QList<QByteArray>{"/tmp/a.pas"});
        const QStringList entries = withMenu(
            [&] {
                if (how == Opening::RightButton) {
                    const QPoint below = m_list->viewport()->mapToGlobal(QPoint(40, m_list->viewport()->height() - 10));
                    xdotool({"mousemove", QString::number(below.x()), QString::number(below.y()), "click", "3"});
                } else {
                    sendOpening(how, -1);
                }
            },
            [](QMenu* menu) { menu->close(); });
        QVERIFY2(entries.isEmpty(), qPrintable(entries.join(u',')));
    }

    // 复制路径 is Ctrl+C on the line the menu was opened on: the path as it
    // is, as text and as its file URI.
    void copyPathCopiesTheLine()
    {
        const QByteArray line("/tmp/caf\xe9 50%/b.pas");
        setLines({"/tmp/a.pas", line, "/tmp/c.pas"});
        QGuiApplication::clipboard()->clear();
        withMenu([&] { sendOpening(Opening::RightButton, 1); }, choose(kCopyPath));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->text(), QString::fromLocal8Bit(line));
        QCOMPARE(copied->data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/caf%E9%2050%25/b.pas\r\n"));
    }

    // A file manager on the bus shows the file itself, named by its exact
    // bytes; xdg-open is not run.
    void showFolderAsksTheFileManager_data()
    {
        QTest::addColumn<Opening>("how");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("uri");
        QTest::newRow("right button") << Opening::RightButton << QByteArray("/tmp/dir/a.pas")
                                      << QByteArray("file:///tmp/dir/a.pas");
        QTest::newRow("Shift+F10, bytes that are no UTF-8, a newline, space and %")
            << Opening::ShiftF10 << QByteArray("/tmp/caf\xe9/new\nline 1%.pas")
            << QByteArray("file:///tmp/caf%E9/new%0Aline%201%25.pas");
    }

    void showFolderAsksTheFileManager()
    {
        QFETCH(Opening, how);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, uri);
        startFileManager({});
        setLines({"/tmp/first.pas", line});
        withMenu([&] { sendOpening(how, 1); }, choose(kShowFolder));
        QVERIFY(waitFor([this] { return QFile::exists(m_busRecord); }));
        QCOMPARE(readAll(m_busRecord), "ShowItems " + uri + "|\n");
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_xdgRecord));
    }

    // Without a file manager on the bus, or when it fails, xdg-open opens
    // the folder.
    void showFolderFallsBackToXdgOpen_data()
    {
        QTest::addColumn<bool>("refusingFileManager");
        QTest::newRow("no file manager on the bus") << false;
        QTest::newRow("the file manager answers with an error") << true;
    }

    void showFolderFallsBackToXdgOpen()
    {
        QFETCH(bool, refusingFileManager);
        if (refusingFileManager)
            startFileManager({QStringLiteral("fail")});
        setLines({"/tmp/dir one/a.pas"});
        QString boxText;
        withMenu([&] { sendOpening(Opening::RightButton, 0); }, choose(kShowFolder), &boxText);
        QVERIFY(waitFor([this] { return QFile::exists(m_xdgRecord); }));
        QCOMPARE(readAll(m_xdgRecord), QByteArray("/tmp/dir one\n"));
        QVERIFY2(boxText.isEmpty(), qPrintable(boxText));
        if (refusingFileManager)
            QCOMPARE(readAll(m_busRecord), QByteArray("ShowItems file:///tmp/dir%20one/a.pas|\n"));
    }

    // Nothing to ask: the user is told why, in the window's error display.
    void showFolderReportsAFailure_data()
    {
        QTest::addColumn<bool>("refusingFileManager");
        QTest::newRow("no file manager, no xdg-open") << false;
        QTest::newRow("the file manager fails, no xdg-open") << true;
    }

    void showFolderReportsAFailure()
    {
        QFETCH(bool, refusingFileManager);
        if (refusingFileManager)
            startFileManager({QStringLiteral("fail")});
        qputenv("PATH", m_emptyPath.toLocal8Bit());
        setLines({"/tmp/a.pas"});
        QString boxText;
        withMenu([&] { sendOpening(Opening::RightButton, 0); }, choose(kShowFolder), &boxText);
        QVERIFY(waitFor([&] { return !boxText.isEmpty(); }));
        QVERIFY2(boxText.contains(QStringLiteral("xdg-open")), qPrintable(boxText));
        QVERIFY2(boxText.startsWith(QStringLiteral("无法打开所在文件夹")), qPrintable(boxText));
        if (refusingFileManager)
            QVERIFY2(boxText.contains(QStringLiteral("the stand-in refuses")), qPrintable(boxText));
    }

    // Selecting a line or double-clicking it opens nothing.
    void doubleClickOpensNothing()
    {
        startFileManager({});
        setLines({"/tmp/a.pas"});
        const QPoint at = lineCentre(0);
        const QStringList entries = withMenu(
            [&] {
                xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2",
                         "--delay", "80", "1"});
            },
            [](QMenu* menu) { menu->close(); });
        QVERIFY(entries.isEmpty());
        QCOMPARE(m_list->currentIndex().row(), 0);
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_busRecord));
        QVERIFY(!QFile::exists(m_xdgRecord));
    }

    void cleanupTestCase() { m_form.reset(); }
};

int main(int argc, char** argv)
{
    zorvane::app::TApplication application(argc, argv);
    ContextMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "context_menu_test.moc"
