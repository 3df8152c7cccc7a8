// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, run in a subprocess on the offscreen platform: closing
// its window from the close button or the caption ends it with exit code 0.
#include "app/tapplication.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Each data row starts the real program in a fresh process, so one way of closing leaves nothing
// behind for the other.
class ShutdownTest : public QObject {
    Q_OBJECT
private slots:
    void closingEndsWithExitCodeZero_data()
    {
        // "action" is handed to the zorvaneclicker generic plugin. "report" is text that standard
        // error must hold, which shows the action was carried out before the exit is judged.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("report");
        // clang-format off
        QTest::newRow("close button") << "click=btnClose" << "zorvaneclicker: clicking btnClose";
        QTest::newRow("caption close box") << "close" << "zorvaneclicker: closing Zorvanev1.2";
        // clang-format on
    }

    void closingEndsWithExitCodeZero()
    {
        QFETCH(QString, action);
        QFETCH(QString, report);

        // The system environment is kept so the program can still load what it needs. Only the
        // platform, the plugin path and the plugin list are set.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_PLUGIN_PATH", ZORVANE_TEST_PLUGIN_PATH);
        // Generic plugins are listed as "name:arguments", for example
        // "zorvaneclicker:click=btnClose".
        environment.insert("QT_QPA_GENERIC_PLUGINS", "zorvaneclicker:" + action);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QDir::tempPath());
        program.start(ZORVANE_PROGRAM, QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // A program that is still running after 30 seconds is killed and waited for, so no process
        // outlives the test.
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program did not end after its window was closed");
        }
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(errors.contains(report), qPrintable(errors));
        // The exit status is checked before the exit code, because an exit code says nothing about
        // a run that crashed.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    zorvane::app::TApplication application(argc, argv);
    ShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shutdown_test.moc"
