// SPDX-License-Identifier: GPL-3.0-or-later
// The program before its window: --help and --version answered without one
// and without a display, and a clear error, never an abort, where no window
// can be shown. The real program runs as a black box in a subprocess.
#include "app/start_up.h"
#include "app/tapplication.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Holds what one run of a subprocess left behind. The defaults describe a program that never
// started: not ended, CrashExit, exit code -1 and no output.
struct Finished {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` in `environment`; a program that has not
// ended after 20 seconds (one that opened its window) is killed.
Finished run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program, arguments);
    Finished result;
    // A program that did not start returns the defaults, so callers see ended == false.
    if (!process.waitForStarted(10000))
        return result;
    // waitForFinished returns false on a timeout, so "ended" tells a program that kept running
    // apart from one that exited by itself.
    result.ended = process.waitForFinished(20000);
    if (!result.ended) {
        // The process is killed and waited for, so the status and output below are read from a
        // process that has ended.
        process.kill();
        process.waitForFinished(10000);
    }
    result.status = process.exitStatus();
    result.exitCode = process.exitCode();
    // QProcess buffers both channels while waiting, and they are read whole here.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
#ifdef Q_OS_WIN
    // Text mode: lines end in CRLF there, as the command-line tool's do.
    result.out.replace("\r\n", "\n");
#endif
    return result;
}

// What the program is started with: nothing at all, or Qt's offscreen
// platform, on which it would open its window at once.
QProcessEnvironment startedWith(const QString& platform)
{
#ifdef Q_OS_WIN
    // Wine and Windows need their own variables; a window program there
    // always has its desktop.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#else
    // Elsewhere the environment starts empty, so no DISPLAY or WAYLAND_DISPLAY reaches the
    // program. This is how the "no display" runs are made.
    QProcessEnvironment environment;
#endif
    // An empty platform leaves QT_QPA_PLATFORM unset, and the program then picks its platform
    // itself.
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    return environment;
}

// Holds the variables that lookUpFake reports. whetherADisplayIsMissing refills it for each row,
// so the test process's own environment plays no part in that check.
std::map<std::string, std::string> fakeEnvironment;

// Returns nullptr for a name that is not set and the stored text otherwise. This lets an unset
// variable differ from an empty one, as the "empty DISPLAY" row needs. The pointer stays valid
// until fakeEnvironment changes.
const char* lookUpFake(const char* name)
{
    const auto found = fakeEnvironment.find(name);
    return found == fakeEnvironment.end() ? nullptr : found->second.c_str();
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void helpAndVersionNeedNoWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("help");
        // Each argument list runs twice: with no platform at all, and on offscreen, where a
        // program that went on would open its window at once.
        for (const QString& platform : {QString(), QStringLiteral("offscreen")}) {
            const QByteArray on = platform.isEmpty() ? "no display" : platform.toLatin1();
            QTest::newRow("--help, " + on) << QStringList{"--help"} << platform << true;
            QTest::newRow("-h, " + on) << QStringList{"-h"} << platform << true;
            QTest::newRow("--version, " + on) << QStringList{"--version"} << platform << false;
            QTest::newRow("-V, " + on) << QStringList{"-V"} << platform << false;
            // This row expects the version text, not the usage: the first of --version and --help
            // decides, and the unknown "--ignored" before them changes nothing.
            QTest::newRow("after an ignored argument, " + on)
                << QStringList{"--ignored", "--version", "--help"} << platform << false;
        }
    }

    void helpAndVersionNeedNoWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(bool, help);
        // run() kills a program that is still going after 20 seconds, so ended == false means it
        // showed a window instead of answering.
        const Finished result = run(ZORVANE_PROGRAM, arguments, startedWith(platform));
        QVERIFY2(result.ended, "the program did not end: it opened its window");
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 0);
        // Standard error must be empty, with not even a warning about the absent display.
        QCOMPARE(result.err, QByteArray());
        if (help) {
            QVERIFY2(result.out.startsWith("Usage: zorvane"), result.out.constData());
            QVERIFY2(result.out.contains("--version"), result.out.constData());
            QVERIFY(result.out.endsWith('\n'));
        } else {
            // Output must equal versionText() byte for byte. versionAsTheCommandLineToolsOne pins
            // down its form.
            QCOMPARE(result.out, QByteArray::fromStdString(zorvane::app::versionText()));
        }
    }

    // "zorvane 1.2.3" as "zorvane-find 1.2.3": the same version, the same form.
    void versionAsTheCommandLineToolsOne()
    {
        const Finished window = run(ZORVANE_PROGRAM, {"--version"}, startedWith({}));
        // The command-line tool gets the normal environment, since it needs no display.
        const Finished tool = run(ZORVANE_FIND_PROGRAM, {"--version"}, QProcessEnvironment::systemEnvironment());
        QCOMPARE(tool.exitCode, 0);
        QVERIFY(tool.out.startsWith("zorvane-find "));
        // sizeof counts the string's closing NUL, so subtracting 1 gives the 13 characters of
        // "zorvane-find ". mid() drops them, leaving for example "1.2.3\n", and "zorvane " is put
        // in front of that.
        QCOMPARE(window.out, "zorvane " + tool.out.mid(int(sizeof "zorvane-find ") - 1));
        // The pattern is exactly one line: "zorvane", a three-part number, then the newline.
        QVERIFY2(QRegularExpression("^zorvane [0-9]+\\.[0-9]+\\.[0-9]+\n$").match(window.out).hasMatch(),
                 window.out.constData());
    }

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    void withoutADisplayEndsWithOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::newRow("nothing set") << QStringList() << QString();
        QTest::newRow("an ignored argument") << QStringList{"--ignored"} << QString();
        QTest::newRow("X11 asked for") << QStringList() << QStringLiteral("xcb");
        // "wayland;xcb" lists two platforms, and neither has its variable set in the empty
        // environment.
        QTest::newRow("Wayland, then X11") << QStringList() << QStringLiteral("wayland;xcb");
    }

    void withoutADisplayEndsWithOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        const Finished result = run(ZORVANE_PROGRAM, arguments, startedWith(platform));
        QVERIFY(result.ended);
        QCOMPARE(result.status, QProcess::NormalExit);
        // The failure shows as exit code 1, an empty standard output and a standard error that
        // names the program and the display.
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.startsWith("zorvane: ") && result.err.contains("display"), result.err.constData());
        // Exactly one '\n', and that at the very end, means the error is a single line with
        // nothing printed after it.
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY(result.err.endsWith('\n'));
    }
#endif

    void whetherADisplayIsMissing_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("missing");
        // A null QString leaves the variable out of fakeEnvironment, while "" sets it to an empty
        // value. The two are different rows.
        const QString unset;
        // clang-format off
        QTest::newRow("nothing")                 << unset << unset << unset << QStringList() << true;
        // A DISPLAY that is set but empty counts the same as no DISPLAY.
        QTest::newRow("empty DISPLAY")           << "" << unset << unset << QStringList() << true;
        QTest::newRow("X11")                     << ":0" << unset << unset << QStringList() << false;
        QTest::newRow("Wayland")                 << unset << "wayland-0" << unset << QStringList() << false;
        QTest::newRow("offscreen")               << unset << unset << "offscreen" << QStringList() << false;
        QTest::newRow("minimal")                 << unset << unset << "minimal" << QStringList() << false;
        // Options after ':' are expected not to matter: "vnc" needs no display, so nothing is
        // missing.
        QTest::newRow("vnc with options")        << unset << unset << "vnc:size=800x600" << QStringList() << false;
        QTest::newRow("xcb")                     << unset << unset << "xcb" << QStringList() << true;
        QTest::newRow("wayland-egl then xcb")    << unset << unset << "wayland-egl;xcb" << QStringList() << true;
        // In a ';' list one platform that needs no display is enough. "xcb;offscreen" is fine,
        // while "wayland-egl;xcb" with neither variable set is not.
        QTest::newRow("xcb then offscreen")      << unset << unset << "xcb;offscreen" << QStringList() << false;
        QTest::newRow("-platform offscreen")     << unset << unset << unset
                                                 << QStringList{"-platform", "offscreen"} << false;
        // The -platform argument wins over QT_QPA_PLATFORM: offscreen in the variable and xcb on
        // the command line, with no DISPLAY, counts as missing.
        QTest::newRow("-platform over variable") << unset << unset << "offscreen"
                                                 << QStringList{"-platform", "xcb"} << true;
        // "-platform" with no name after it is expected to count as missing.
        QTest::newRow("-platform without a name") << unset << unset << unset << QStringList{"-platform"} << true;
        // clang-format on
    }

    void whetherADisplayIsMissing()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QFETCH(bool, missing);
        // The map is cleared first, so variables from an earlier row cannot leak into this one.
        fakeEnvironment.clear();
        const std::pair<const char*, QString> variables[] = {
            {"DISPLAY", display}, {"WAYLAND_DISPLAY", wayland}, {"QT_QPA_PLATFORM", platform}};
        for (const auto& [name, value] : variables) {
            if (!value.isNull())
                fakeEnvironment[name] = value.toStdString();
        }
        // "kept" owns the strings, so the string_views in "views" stay valid during the call. The
        // views are built only after "kept" has stopped growing, since a push_back could move its
        // strings.
        std::vector<std::string> kept;
        for (const QString& argument : arguments)
            kept.push_back(argument.toStdString());
        const std::vector<std::string_view> views(kept.begin(), kept.end());
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // A non-empty result is the message about the missing display. An empty result means a
        // display is usable or none is needed.
        QCOMPARE(!zorvane::app::missingDisplay(views, lookUpFake).empty(), missing);
#else
        // On these systems the check must report nothing, whatever the row expects.
        Q_UNUSED(missing);
        QVERIFY(zorvane::app::missingDisplay(views, lookUpFake).empty());
#endif
    }
};

int main(int argc, char** argv)
{
    // The application object is made before qExec and lives for the whole run.
    zorvane::app::TApplication application(argc, argv);
    StartUpTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "start_up_test.moc"
