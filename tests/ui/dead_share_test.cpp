// SPDX-License-Identifier: GPL-3.0-or-later
// The drive picker and the tree on the system's own volumes while a share
// that never answers is mounted at $ZORVANE_DEAD_SHARE (a FUSE file system
// that stands in for a network share whose server is gone; see
// dead-share-probe.sh, which mounts it in a mount namespace of its own and
// runs this). The picker comes up at once and lists the share as not
// ready; choosing it gives the not-ready error after a few seconds instead
// of holding the window for good. Skipped without the variable.
#include "platform/current_directory.h"
#include "platform/deadline.h"
#include "platform/in_out_error.h"
#include "ui/tdirectoryoutline.h"
#include "ui/tdrivecombobox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <string>

using zorvane::platform::InOutError;
using zorvane::platform::Volume;
using zorvane::ui::TDirectoryOutline;
using zorvane::ui::TDriveComboBox;

class DeadShareTest : public QObject {
    Q_OBJECT

private:
    std::string m_share;

    // The index of the picker's entry for the share, or -1.
    int shareEntry(const TDriveComboBox& picker) const
    {
        const auto& volumes = picker.volumes();
        const auto found =
            std::find_if(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.root == m_share; });
        return found == volumes.end() ? -1 : static_cast<int>(found - volumes.begin());
    }

    static int rowNamed(const TDirectoryOutline& outline, const std::string& name)
    {
        for (int row = 0; row < outline.rowCount(); ++row) {
            if (outline.rowText(row) == QString::fromStdString(name))
                return row;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        m_share = qEnvironmentVariable("ZORVANE_DEAD_SHARE").toStdString();
        if (m_share.empty())
            QSKIP("no share that never answers is mounted (ZORVANE_DEAD_SHARE; see dead-share-probe.sh)");
        zorvane::platform::setCurrentDirectory("/");
    }

    void theShareIsListedNotReadyAtOnce()
    {
        QElapsedTimer clock;
        clock.start();
        TDriveComboBox picker(nullptr);
        picker.show();
        qInfo("the picker listed %d volumes in %lld ms", picker.count(), static_cast<long long>(clock.elapsed()));
        // The picker's own deadline, with room for a loaded machine; waiting
        // for the share would never end.
        QVERIFY(clock.elapsed() < 10 * zorvane::platform::kVolumeListPatience.count());

        const int entry = shareEntry(picker);
        QVERIFY2(entry >= 0, "the share is not listed");
        const Volume& share = picker.volumes()[static_cast<std::size_t>(entry)];
        QVERIFY(!share.answered);
        QVERIFY(!share.ready);
        // What the mount table says of it, without asking the share.
        QCOMPARE(share.kind, zorvane::platform::VolumeKind::Network);
        QCOMPARE(picker.itemText(entry), QString::fromStdString(m_share + " zorvane-test:/dead-share"));

        const Volume& root = picker.volumes().front();
        QCOMPARE(root.root, std::string("/"));
        QVERIFY(root.answered && root.ready);
        QCOMPARE(picker.Drive(), std::string("/"));
    }

    // As the main window links them: choosing the share makes the tree try
    // to enter it.
    void choosingTheShareGivesTheNotReadyError()
    {
        TDriveComboBox picker(nullptr);
        TDirectoryOutline outline;
        picker.setOnChange([&] { outline.setDrive(picker.Drive()); });
        picker.show();
        outline.show();
        QCOMPARE(outline.Drive(), std::string("/"));
        const int entry = shareEntry(picker);
        QVERIFY(entry >= 0);

        for (int attempt = 0; attempt < 2; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            try {
                emit picker.activated(entry);
                QFAIL("no error");
            } catch (const InOutError& error) {
                QCOMPARE(error.errorCode(), zorvane::platform::notReadyErrorCode());
                QCOMPARE(error.what(), "I/O error 110");
            }
            qInfo("choosing the share failed after %lld ms", static_cast<long long>(clock.elapsed()));
            QVERIFY(clock.elapsed() >= zorvane::platform::kChosenVolumePatience.count() - 50);
            QVERIFY(clock.elapsed() < 10 * zorvane::platform::kChosenVolumePatience.count());
            // Nothing changed: the tree and the process stay on the root.
            QCOMPARE(picker.Drive(), m_share);
            QCOMPARE(outline.Drive(), std::string("/"));
            QCOMPARE(zorvane::platform::currentDirectory(), std::string("/"));
        }
    }

    // The share is also a directory of the root's tree (a mount point
    // below it): expanding or entering it there is given up on too.
    void aDirectoryOnTheShareInAnotherDrivesTreeIsNotReady_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::newRow("expanded") << true;
        QTest::newRow("selected") << false;
    }

    void aDirectoryOnTheShareInAnotherDrivesTreeIsNotReady()
    {
        QFETCH(bool, expand);
        const std::size_t slash = m_share.rfind('/');
        QVERIFY2(slash > 0 && m_share.find('/', 1) == slash, "the share is mounted one level below a folder of /");
        TDirectoryOutline outline;
        outline.show();
        outline.setDrive("/");
        outline.expandRow(0);
        const int folder = rowNamed(outline, m_share.substr(1, slash - 1));
        QVERIFY(folder > 0);
        outline.expandRow(folder);
        const int share = rowNamed(outline, m_share.substr(slash + 1));
        QVERIFY(share > folder);

        QElapsedTimer clock;
        clock.start();
        try {
            if (expand)
                outline.expandRow(share);
            else
                outline.selectRow(share);
            QFAIL("no error");
        } catch (const InOutError& error) {
            QCOMPARE(error.errorCode(), zorvane::platform::notReadyErrorCode());
        }
        qInfo("the tree gave up on the share after %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY(clock.elapsed() < 10 * zorvane::platform::kChosenVolumePatience.count());
        QCOMPARE(zorvane::platform::currentDirectory(), std::string("/"));
        // Not read, so expanding it again asks again.
        QVERIFY(!outline.isRowExpanded(share));
        QVERIFY(outline.isRowExpandable(share));
    }
};

QTEST_MAIN(DeadShareTest)
#include "dead_share_test.moc"
