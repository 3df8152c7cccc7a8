// SPDX-License-Identifier: GPL-3.0-or-later
// The drive picker with a fake list of volumes: its entries, its first
// drive, and how often it announces a drive, alone and linked to the tree as
// the main window links them.
#include "platform/current_directory.h"
#include "platform/in_out_error.h"
#include "support/test_tree.h"
#include "ui/tdirectoryoutline.h"
#include "ui/tdrivecombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using zorvane::platform::currentDirectory;
using zorvane::platform::setCurrentDirectory;
using zorvane::platform::Volume;
using zorvane::platform::VolumeKind;
using zorvane::testing::TestTree;
using zorvane::ui::TDirectoryOutline;
using zorvane::ui::TDriveComboBox;

// Runs the drive combo box against a fake volume lister that counts its reads, and checks entry
// texts, the first drive chosen, how often the change handler fires and when the list is read
// again. Before each test, init builds a fresh temporary tree with one/sub and two, three volumes
// over "/", one and two, and a current directory inside one/sub. The later tests link the picker's
// handler to a directory outline, so picking a drive also moves the process's current directory.
// Registering Volume as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(Volume)

namespace {

// Root and name get the same string; rows that need a drive-letter name overwrite name afterwards.
Volume volume(std::string root, VolumeKind kind = VolumeKind::Fixed, std::string label = {})
{
    Volume v;
    // The inner assignment moves into name first, then root copies name, so both hold the string.
    v.root = v.name = std::move(root);
    v.kind = kind;
    v.label = std::move(label);
    return v;
}

}  // namespace

class TDriveComboBoxTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestTree> m_tree;
    // The lister returns these volumes, and m_listed counts how many times it has been asked.
    std::vector<Volume> m_volumes;
    int m_listed = 0;

    // The lambda returns m_volumes by value at call time, so volumes added later reach the picker
    // only when it lists again.
    std::unique_ptr<TDriveComboBox> newPicker()
    {
        return std::make_unique<TDriveComboBox>(nullptr, [this] {
            ++m_listed;
            return m_volumes;
        });
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<TestTree>();
        m_tree->dir("one/sub");
        m_tree->dir("two");
        m_volumes = {volume("/", VolumeKind::Fixed, "System"),
                     volume(m_tree->path("one"), VolumeKind::Removable, "Stick"),
                     volume(m_tree->path("two"), VolumeKind::Optical)};
        m_listed = 0;
        // The current directory lies under both "/" and one, which lets the tests check which of
        // the two the picker starts at.
        setCurrentDirectory(m_tree->path("one/sub"));
    }

    void cleanup()
    {
        // Leaves the tree before it is removed so the process does not sit in a deleted directory.
        setCurrentDirectory("/");
        m_tree.reset();
    }

    void entryTexts_data()
    {
        QTest::addColumn<Volume>("volume");
        QTest::addColumn<QString>("text");
        Volume usb = volume("/media/usb", VolumeKind::Removable, "My Stick");
        // Labels are lower-cased, and a missing label still gives the brackets, as the next row
        // shows.
        QTest::newRow("label lower-cased in brackets") << usb << "/media/usb [my stick]";
        QTest::newRow("no label gives empty brackets") << volume("/", VolumeKind::Fixed) << "/ []";
        Volume share = volume("/mnt/share", VolumeKind::Network, "ignored");
        share.remote = "Server:/Export";
        // A network volume with a remote shows the lower-cased remote instead of its label;
        // without one it falls back to the label.
        QTest::newRow("network shows its remote source") << share << "/mnt/share server:/export";
        Volume unknownShare = volume("/mnt/nfs", VolumeKind::Network, "NFS");
        QTest::newRow("network without a source shows its label") << unknownShare << "/mnt/nfs [nfs]";
        Volume floppy = volume("a:\\", VolumeKind::Removable);
        floppy.name = "a:";
        floppy.labelRead = false;
        // With labelRead false only the name appears, with no brackets, so the text never depends
        // on the medium.
        QTest::newRow("removable drive letter, medium untouched") << floppy << "a:";
        Volume system = volume("c:\\", VolumeKind::Fixed, "SYSTEM");
        system.name = "c:";
        QTest::newRow("fixed drive letter with its label") << system << "c: [system]";
    }

    void entryTexts()
    {
        QFETCH(Volume, volume);
        QFETCH(QString, text);
        QCOMPARE(TDriveComboBox::entryText(volume), text);
    }

    void startsAtTheVolumeOfTheCurrentDirectory()
    {
        auto picker = newPicker();
        // The expected drive is one, not "/", so the deepest root that holds the current directory
        // wins.
        QCOMPARE(picker->Drive(), m_tree->path("one"));
        QVERIFY(!picker->isEditable());
    }

    void fallsBackToTheFirstFixedVolume()
    {
        // "/" is under neither root and the optical volume comes first, so the expected drive is
        // the first Fixed volume.
        m_volumes = {volume(m_tree->path("two"), VolumeKind::Optical), volume(m_tree->path("one"), VolumeKind::Fixed)};
        setCurrentDirectory("/");
        auto picker = newPicker();
        QCOMPARE(picker->Drive(), m_tree->path("one"));
    }

    void announcesOnceWhenItsWindowIsCreated()
    {
        auto picker = newPicker();
        int changes = 0;
        picker->setOnChange([&changes] { ++changes; });
        QCOMPARE(changes, 0);
        // The constructor has listed once but announced nothing, because no window exists yet.
        QCOMPARE(m_listed, 1);
        picker->show();
        QCOMPARE(changes, 1);
        // The first window lists what the constructor read.
        QCOMPARE(m_listed, 1);
        QCOMPARE(picker->count(), 3);
        // Index 1 is the removable volume over one, and its label "Stick" shows as "[stick]".
        QCOMPARE(picker->currentIndex(), 1);
        QCOMPARE(picker->currentText(), QString::fromStdString(m_tree->path("one") + " [stick]"));
        QCOMPARE(picker->iconSize(), QSize(16, 11));

        // Showing again is no new window; re-creating it is.
        picker->hide();
        picker->show();
        QCOMPARE(changes, 1);
        QCOMPARE(m_listed, 1);
        picker->recreateWindow();
        QCOMPARE(changes, 2);
        QCOMPARE(m_listed, 2);
        QFont font = picker->font();
        // pixelSize() is -1 when the font is sized in points, so 15 is used then; the changed font
        // re-creates the window, which announces and lists once more.
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 3 : 15);
        picker->setFont(font);
        QCOMPARE(changes, 3);
        QCOMPARE(m_listed, 3);
        QCOMPARE(picker->Drive(), m_tree->path("one"));
    }

    // Read by the constructor for the first window, then anew for each
    // re-created one.
    void theListIsReadWhenTheWindowIsCreated()
    {
        auto picker = newPicker();
        // Added after construction, so the first show, which uses the constructor's list, still
        // holds 3 entries.
        m_volumes.push_back(volume(m_tree->path("three")));
        picker->show();
        QCOMPARE(picker->count(), 3);
        m_volumes.push_back(volume(m_tree->path("four")));
        QCOMPARE(picker->count(), 3);
        picker->recreateWindow();
        QCOMPARE(picker->count(), 5);
        QCOMPARE(picker->volumes().size(), std::size_t(5));
    }

    void announcesAUserSelectionTwiceWhenItChangesTheDrive()
    {
        auto picker = newPicker();
        picker->show();
        int changes = 0;
        picker->setOnChange([&changes] { ++changes; });
        // One key press that moves to another drive announces twice. Two more presses go from two
        // to one to "/", adding 4 for a total of 6.
        QTest::keyClick(picker.get(), Qt::Key_Down);
        QCOMPARE(changes, 2);
        QCOMPARE(picker->Drive(), m_tree->path("two"));
        QTest::keyClick(picker.get(), Qt::Key_Up);
        QTest::keyClick(picker.get(), Qt::Key_Up);
        QCOMPARE(changes, 6);
        QCOMPARE(picker->Drive(), std::string("/"));
    }

    void theWheelOnTheClosedListSelectsEachDriveItPasses()
    {
        auto picker = newPicker();
        picker->show();
        int changes = 0;
        picker->setOnChange([&changes] { ++changes; });
        const QPoint at(10, 5);
        // One notch with delta -120 moves down one entry, from one to two, and announces like a
        // key press.
        QWheelEvent notch(at, picker->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker.get(), &notch);
        QCOMPARE(picker->Drive(), m_tree->path("two"));
        QCOMPARE(changes, 2);
    }

    // Reads the real system volumes, so it checks only the first root and that the list is not
    // empty.
    void theSystemListAlwaysHoldsTheRoot()
    {
        // Only what holds on every machine: the filter keeps "/", first.
        const auto volumes = zorvane::platform::systemVolumes();
        QVERIFY(!volumes.empty());
        QCOMPARE(volumes.front().root, std::string("/"));
    }

    void announcesAUserSelectionOfTheSameDriveOnce()
    {
        auto picker = newPicker();
        picker->show();
        int changes = 0;
        picker->setOnChange([&changes] { ++changes; });
        // The same drive chosen again from the open list.
        picker->showPopup();
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QCOMPARE(changes, 1);
        QCOMPARE(picker->Drive(), m_tree->path("one"));
    }

    void aFailedFirstAnnouncementIsNotRepeated()
    {
        auto picker = newPicker();
        int calls = 0;
        picker->show();
        // The handler throws on every call; a count of 1 shows that the second announcement is
        // skipped after the first fails.
        picker->setOnChange([&] {
            ++calls;
            throw std::runtime_error("cannot enter");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, QTest::keyClick(picker.get(), Qt::Key_Down));
        QCOMPARE(calls, 1);
    }

    // The main window's link: dcbDrivesChange sets the tree's drive.
    void givesTheTreeItsFirstDriveAndEachChosenOne()
    {
        auto picker = newPicker();
        TDirectoryOutline outline;
        int handled = 0;
        // outline.setDrive also changes the process's current directory, as the checks below show.
        picker->setOnChange([&] {
            ++handled;
            outline.setDrive(picker->Drive());
        });
        picker->show();
        outline.show();
        // Only the picker's window creation announces; showing the outline adds no call.
        QCOMPARE(handled, 1);
        QCOMPARE(outline.Drive(), m_tree->path("one"));
        QCOMPARE(outline.Directory(), m_tree->path("one"));
        QCOMPARE(currentDirectory(), m_tree->path("one"));

        QTest::keyClick(picker.get(), Qt::Key_Down);
        // One from the window plus two for the key press.
        QCOMPARE(handled, 3);
        QCOMPARE(outline.Drive(), m_tree->path("two"));
        QCOMPARE(currentDirectory(), m_tree->path("two"));
    }

    void aDriveThatCannotBeEnteredLeavesTheTreeAndIsRetried()
    {
        // No directory is made for this root, so entering it fails with InOutError "File not
        // found".
        m_volumes.push_back(volume(m_tree->path("zz-missing"), VolumeKind::Removable));
        auto picker = newPicker();
        TDirectoryOutline outline;
        picker->setOnChange([&] { outline.setDrive(picker->Drive()); });
        picker->show();
        QTest::keyClick(picker.get(), Qt::Key_Down);  // two
        try {
            QTest::keyClick(picker.get(), Qt::Key_Down);  // zz-missing
            QFAIL("no error");
        } catch (const zorvane::platform::InOutError& error) {
            QCOMPARE(error.what(), "File not found");
        }
        // The picker keeps the drive that failed, while the outline and the current directory stay
        // at two.
        QCOMPARE(picker->Drive(), m_tree->path("zz-missing"));
        QCOMPARE(outline.Drive(), m_tree->path("two"));
        QCOMPARE(outline.Directory(), m_tree->path("two"));
        QCOMPARE(currentDirectory(), m_tree->path("two"));

        // Choosing it again, once its medium is in, enters it.
        m_tree->dir("zz-missing");
        // Choosing the same entry again still announces once, so setDrive runs again and now
        // succeeds because the directory exists.
        picker->showPopup();
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QCOMPARE(outline.Drive(), m_tree->path("zz-missing"));
    }
};

// Builds the application and runs each private slot as a test, with init before it and cleanup
// after it.
QTEST_MAIN(TDriveComboBoxTest)
#include "tdrivecombobox_test.moc"
