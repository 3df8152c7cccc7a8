// SPDX-License-Identifier: GPL-3.0-or-later
// The directory tree on fixture trees: what it lists, in which order, what
// each key and the mouse do, and where the tree's and the process's current
// directories stand after each step.
#include "platform/current_directory.h"
#include "platform/in_out_error.h"
#include "support/test_tree.h"
#include "ui/tdirectoryoutline.h"

#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

using zorvane::platform::currentDirectory;
using zorvane::platform::InOutError;
using zorvane::testing::TestTree;
using zorvane::ui::TDirectoryOutline;

class TDirectoryOutlineTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<TDirectoryOutline> m_outline;
    // Counts calls to the beep callback set in init(), so tests can see when the outline beeps
    // without any sound.
    int m_beeps = 0;

    // The rows shown, as paths relative to the tree's root ("." for it).
    QStringList rows() const
    {
        QStringList shown;
        for (int row = 0; row < m_outline->rowCount(); ++row)
            shown << relative(m_outline->rowPath(row));
        return shown;
    }

    // The root gives ".". Any other path loses the root and the '/' after it: for root "/tmp/t",
    // "/tmp/t/A/a1" becomes "A/a1" from index 7. This assumes the path lies at or below the root.
    QString relative(const std::string& path) const
    {
        if (path == m_tree->root())
            return QStringLiteral(".");
        return QString::fromStdString(path.substr(m_tree->root().size() + 1));
    }

    QString selected() const { return relative(m_outline->rowPath(m_outline->selectedRow())); }

    // Returns the relative paths of the expanded rows in row order, joined by commas, for example
    // ".,A". It returns "" when none is expanded, which is how keys_data writes "nothing open".
    QString expanded() const
    {
        QStringList open;
        for (int row = 0; row < m_outline->rowCount(); ++row) {
            if (m_outline->isRowExpanded(row))
                open << relative(m_outline->rowPath(row));
        }
        return open.join(QLatin1Char(','));
    }

    // Returns the index of a relative path among the rows now shown, or -1 when it is not shown.
    // rows() is rebuilt on each call, so the index follows the current expansion.
    int rowNamed(const QString& path) const { return static_cast<int>(rows().indexOf(path)); }

private slots:
    void init()
    {
        m_tree = std::make_unique<TestTree>();
        // ".git/objects" and ".hidden" are dot directories that must never be listed. "_c", "A"
        // and "b" pin down the sort order.
        for (const char* dir : {"b", "A/a1", "A/a2/deep", "_c/x", ".git/objects", ".hidden"})
            m_tree->dir(dir);
        m_tree->file("file.pas");
        m_tree->file("A/readme");
        // A new outline for every test means expansion, selection and any directories already read
        // all start fresh.
        m_outline = std::make_unique<TDirectoryOutline>();
        m_beeps = 0;
        // The beep is replaced by a counter that keys() and other tests compare.
        m_outline->setBeep([this] { ++m_beeps; });
        m_outline->resize(213, 121);
        m_outline->show();
        // Setting the drive selects the root and, as the first test checks, also makes it the
        // process's current directory.
        m_outline->setDrive(m_tree->root());
    }

    void cleanup()
    {
        // The order matters: the outline goes first, then the process moves to "/", and only then
        // is the tree deleted. This way the tree is never removed while it holds the current
        // directory.
        m_outline.reset();
        zorvane::platform::setCurrentDirectory("/");
        m_tree.reset();
    }

    void startsAtTheRootAloneCollapsedAndSelected()
    {
        QCOMPARE(rows(), QStringList{"."});
        QCOMPARE(m_outline->selectedRow(), 0);
        QVERIFY(!m_outline->isRowExpanded(0));
        QCOMPARE(m_outline->Drive(), m_tree->root());
        QCOMPARE(m_outline->Directory(), m_tree->root());
        QCOMPARE(currentDirectory(), m_tree->root());
        // The root's row shows its full path. The rows below it show only their name, as
        // rowText(2) == "A" does.
        QCOMPARE(m_outline->rowText(0), QString::fromStdString(m_tree->root()));
    }

    void listsDirectoriesByTheirLowerCasedBytes()
    {
        m_outline->expandRow(0);
        // Names keep their case on POSIX; "_" (0x5f) sorts before "a" (0x61).
        QCOMPARE(rows(), (QStringList{".", "_c", "A", "b"}));
        QCOMPARE(m_outline->rowText(2), QStringLiteral("A"));
        // "A" sits one level below the root.
        QCOMPARE(m_outline->rowLevel(2), 1);
    }

    void neverShowsHiddenOrDotDirectoriesFilesOrLinks()
    {
        // Links to a directory and to a file, plus a dot directory below A, are added. None of
        // them shows, and neither do the files file.pas and A/readme.
        m_tree->symlink("link-to-A", "A");
        m_tree->symlink("link-to-file", "file.pas");
        m_tree->dir("A/.cache");
        m_outline->expandRow(0);
        m_outline->expandRow(rowNamed("A"));
        QCOMPARE(rows(), (QStringList{".", "_c", "A", "A/a1", "A/a2", "b"}));
    }

    void readsADirectoryOnceUntilTheDriveChanges()
    {
        m_outline->expandRow(0);
        // "new" is made after the root was read. Collapsing and expanding again reuses that
        // reading, so "new" stays unseen.
        m_tree->dir("new");
        m_outline->collapseRow(0);
        m_outline->expandRow(0);
        QVERIFY(!rows().contains("new"));

        // The same drive again changes nothing; another drive rebuilds.
        m_outline->setDrive(m_tree->root());
        QVERIFY(m_outline->isRowExpanded(0));
        QVERIFY(!rows().contains("new"));
        TestTree other;
        // Another drive leaves only its root row. Setting the first drive again reads from disk
        // anew, so "new" now shows, sorted last.
        m_outline->setDrive(other.root());
        QCOMPARE(m_outline->rowCount(), 1);
        m_outline->setDrive(m_tree->root());
        m_outline->expandRow(0);
        QCOMPARE(rows(), (QStringList{".", "_c", "A", "b", "new"}));
    }

    void followsTheSelectionWithBothCurrentDirectories()
    {
        m_outline->expandRow(0);
        // Selecting a row moves both the outline's Directory and the process's current directory
        // to it.
        m_outline->selectRow(rowNamed("A"));
        QCOMPARE(m_outline->Directory(), m_tree->path("A"));
        QCOMPARE(currentDirectory(), m_tree->path("A"));

        // A is collapsed, so Down goes from A to b, the next visible row.
        QTest::keyClick(m_outline.get(), Qt::Key_Down);
        QCOMPARE(selected(), QStringLiteral("b"));
        QCOMPARE(m_outline->Directory(), m_tree->path("b"));
        QCOMPARE(currentDirectory(), m_tree->path("b"));

        // Collapsing an entry that holds the selection selects it.
        m_outline->selectRow(rowNamed("A"));
        m_outline->expandRow(rowNamed("A"));
        m_outline->selectRow(rowNamed("A/a2"));
        QCOMPARE(currentDirectory(), m_tree->path("A/a2"));
        m_outline->collapseRow(0);
        // Collapsing the root leaves its single row, and the selection that was on A/a2 moves
        // there, taking both directories with it.
        QCOMPARE(rows(), QStringList{"."});
        QCOMPARE(m_outline->Directory(), m_tree->root());
        QCOMPARE(currentDirectory(), m_tree->root());
    }

    void aRemovedDirectoryIsFileNotFound()
    {
        m_outline->expandRow(0);
        // b is removed after the root was read, so its row is still shown.
        QVERIFY(::rmdir(m_tree->path("b").c_str()) == 0);
        try {
            // Entering the removed directory throws. QFAIL is reached only if no InOutError
            // escapes.
            m_outline->selectRow(rowNamed("b"));
            QFAIL("no error");
        } catch (const InOutError& error) {
            QCOMPARE(error.what(), "File not found");
        }
        // The tree names the selected directory; the process stays put.
        QCOMPARE(selected(), QStringLiteral("b"));
        QCOMPARE(m_outline->Directory(), m_tree->path("b"));
        // The process stays at the root, where init()'s setDrive left it.
        QCOMPARE(currentDirectory(), m_tree->root());
    }

    void aRemovedDirectoryFailsFromTheKeyboardToo()
    {
        m_outline->expandRow(0);
        QVERIFY(::rmdir(m_tree->path("b").c_str()) == 0);
        // End selects the last row, b. The error from entering it escapes the key event, and the
        // selection stays on b.
        QVERIFY_THROWS_EXCEPTION(InOutError, QTest::keyClick(m_outline.get(), Qt::Key_End));
        QCOMPARE(selected(), QStringLiteral("b"));
    }

    void aDriveThatCannotBeEnteredChangesNothingAndIsRetried()
    {
        m_outline->expandRow(0);
        m_outline->selectRow(rowNamed("A"));
        // This is a path inside the tree that does not exist yet.
        const std::string missing = m_tree->path("not-yet");
        try {
            m_outline->setDrive(missing);
            QFAIL("no error");
        } catch (const InOutError& error) {
            QCOMPARE(error.what(), "File not found");
        }
        // After the failure the drive, the directory, the current directory and the selection all
        // keep their values from before.
        QCOMPARE(m_outline->Drive(), m_tree->root());
        QCOMPARE(m_outline->Directory(), m_tree->path("A"));
        QCOMPARE(currentDirectory(), m_tree->path("A"));
        QCOMPARE(selected(), QStringLiteral("A"));

        // Once the directory exists, the same call succeeds. The failed attempt left nothing that
        // would refuse a retry.
        m_tree->dir("not-yet");
        m_outline->setDrive(missing);
        QCOMPARE(m_outline->Drive(), missing);
        QCOMPARE(currentDirectory(), missing);
    }

    void ignoresWhatIsNoRootPath()
    {
        m_outline->setDrive("");
        m_outline->setDrive("relative/path");
        // The six bytes are "/tmp", a NUL and "x". Like the empty and the relative path, this must
        // leave Drive as it was, and without an error.
        m_outline->setDrive(std::string("/tmp\0x", 6));
        QCOMPARE(m_outline->Drive(), m_tree->root());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("expansion");
        // "keys" names keys separated by spaces, as mapped in keys(). "selection" is a relative
        // path, "expansion" is written as expanded() writes it, and "beeps" is the expected count.
        // Once the root is read, its rows are "_c", "A" and "b".
        QTest::addColumn<int>("beeps");

        // clang-format off
        QTest::newRow("Left on the root beeps") << "Left" << "." << "" << 1;
        QTest::newRow("Right on a collapsed entry beeps") << "Right" << "." << "" << 1;
        QTest::newRow("Ctrl+Up on the only top-level entry beeps") << "C-Up" << "." << "" << 1;
        QTest::newRow("Ctrl+Down on the only top-level entry beeps") << "C-Down" << "." << "" << 1;
        QTest::newRow("Up at the top is silent") << "Up" << "." << "" << 0;
        QTest::newRow("+ expands, Right takes the first sub-entry") << "+ Right" << "_c" << "." << 0;
        // After "+" the rows are ".", "_c", "A" and "b", so two Downs go from "." to _c to A.
        QTest::newRow("Down moves one entry") << "+ Down Down" << "A" << "." << 0;
        QTest::newRow("Down at the bottom is silent") << "+ End Down" << "b" << "." << 0;
        // The second "+" opens A, whose a1 and a2 come after it. End still takes b, the last
        // visible row, not A/a2.
        QTest::newRow("End takes the last visible entry") << "+ Down Down + End" << "b" << ".,A" << 0;
        QTest::newRow("Home takes the root") << "+ End Home" << "." << "." << 0;
        QTest::newRow("Left takes the parent") << "+ Down Down + Right Left" << "A" << ".,A" << 0;
        // "+" reads b and finds no sub-directories, so Right beeps. b still counts as expanded.
        QTest::newRow("Right on an entry without sub-entries beeps") << "+ End + Right" << "b" << ".,b" << 1;
        QTest::newRow("Ctrl+Down takes the next at the same level") << "+ Down Down + C-Down" << "b" << ".,A" << 0;
        // From b, each Ctrl+Up steps back one row at level one: first A, then _c.
        QTest::newRow("Ctrl+Up takes the previous at the same level") << "+ End C-Up C-Up" << "_c" << "." << 0;
        QTest::newRow("Ctrl+Down at the last of a level beeps") << "+ End C-Down" << "b" << "." << 1;
        QTest::newRow("Ctrl+Up at the first of a level beeps") << "+ Right C-Up" << "_c" << "." << 1;
        QTest::newRow("- collapses the selected entry") << "+ -" << "." << "" << 0;
        QTest::newRow("- on a collapsed entry does nothing") << "-" << "." << "" << 0;
        QTest::newRow("Enter toggles") << "Enter" << "." << "." << 0;
        QTest::newRow("Enter toggles back") << "Enter Enter" << "." << "" << 0;
        QTest::newRow("Keypad Enter toggles") << "KP-Enter" << "." << "." << 0;
        // The steps are: open the root, open A, close A, go Home, close the root, then "*". "*"
        // reopens the root and A, which were read, but not _c or b, which never were.
        QTest::newRow("* expands only what was read") << "+ Down Down + - Home - *" << "." << ".,A" << 0;
        // Nothing has been read on a fresh outline, so "*" opens nothing.
        QTest::newRow("* reads nothing new") << "*" << "." << "" << 0;
        // With A closed and b selected, "*" works from b only, so A stays closed.
        QTest::newRow("* works from the selected entry") << "+ Down Down + - Down *" << "b" << "." << 0;
        // Ctrl+keypad "*" works from the root even with b selected, so A, read earlier, opens
        // again.
        QTest::newRow("Ctrl+keypad * works from the root") << "+ Down Down + - Down KP-C-*" << "b" << ".,A" << 0;
        // PgDn lands on b, the last of the four rows.
        QTest::newRow("Page Down and Page Up") << "+ PgDn" << "b" << "." << 0;
        QTest::newRow("Page Up returns") << "+ PgDn PgUp" << "." << "." << 0;
        // clang-format on
    }

    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, selection);
        QFETCH(QString, expansion);
        QFETCH(int, beeps);

        // SkipEmptyParts lets doubled spaces pass without an empty key name.
        for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The table is built once. "KP-C-*" sends Control and Keypad together, and "Enter" is
            // Key_Return while "KP-Enter" is Key_Enter with the keypad flag.
            static const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> table = {
                {"Up", {Qt::Key_Up, {}}},
                {"Down", {Qt::Key_Down, {}}},
                {"C-Up", {Qt::Key_Up, Qt::ControlModifier}},
                {"C-Down", {Qt::Key_Down, Qt::ControlModifier}},
                {"Left", {Qt::Key_Left, {}}},
                {"Right", {Qt::Key_Right, {}}},
                {"Home", {Qt::Key_Home, {}}},
                {"End", {Qt::Key_End, {}}},
                {"PgUp", {Qt::Key_PageUp, {}}},
                {"PgDn", {Qt::Key_PageDown, {}}},
                {"+", {Qt::Key_Plus, {}}},
                {"-", {Qt::Key_Minus, {}}},
                {"*", {Qt::Key_Asterisk, {}}},
                {"KP-C-*", {Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier}},
                {"Enter", {Qt::Key_Return, {}}},
                {"KP-Enter", {Qt::Key_Enter, Qt::KeypadModifier}},
            };
            // An unknown name fails the row with that name. Indexing a const QMap by it would give
            // a default pair, and so a key nobody asked for.
            QVERIFY2(table.contains(key), qPrintable(key));
            QTest::keyClick(m_outline.get(), table[key].first, table[key].second);
        }
        QCOMPARE(selected(), selection);
        QCOMPARE(expanded(), expansion);
        QCOMPARE(m_beeps, beeps);
        // After any sequence, Directory is the selected row's path and the process's current
        // directory is Directory.
        QCOMPARE(m_outline->Directory(), m_outline->rowPath(m_outline->selectedRow()));
        QCOMPARE(currentDirectory(), m_outline->Directory());
    }

    void selectsWhenTheButtonIsReleased()
    {
        m_outline->expandRow(0);
        QWidget* area = m_outline->viewport();
        // y = 2 * ItemHeight + 5 falls 5 pixels into row 2, "A", counting from the viewport's top;
        // with 13-pixel rows that is y 31. Rows are ".", "_c", "A", so A is row 2.
        const QPoint onA(40, 2 * m_outline->ItemHeight() + 5);
        // A press alone leaves the selection where it was.
        QTest::mousePress(area, Qt::LeftButton, {}, onA);
        QCOMPARE(selected(), QStringLiteral("."));
        QTest::mouseRelease(area, Qt::LeftButton, {}, onA);
        QCOMPARE(selected(), QStringLiteral("A"));
        QCOMPARE(currentDirectory(), m_tree->path("A"));

        // Below the last entry nothing happens.
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 90));
        QCOMPARE(selected(), QStringLiteral("A"));
    }

    void doubleClickToggles()
    {
        m_outline->expandRow(0);
        QWidget* area = m_outline->viewport();
        const QPoint onA(40, 2 * m_outline->ItemHeight() + 5);
        // The first double click selects A and opens it. The second closes A again, while the root
        // stays open.
        QTest::mouseDClick(area, Qt::LeftButton, {}, onA);
        QCOMPARE(selected(), QStringLiteral("A"));
        QCOMPARE(expanded(), QStringLiteral(".,A"));
        QTest::mouseDClick(area, Qt::LeftButton, {}, onA);
        QCOMPARE(expanded(), QStringLiteral("."));
    }

    void theWheelMovesTheSelection()
    {
        m_outline->expandRow(0);
        QWidget* area = m_outline->viewport();
        const QPoint at(40, 20);
        // angleDelta is the 4th argument; 120 is one notch. From the root, -240 goes two rows down
        // to A, then 120 goes one row back up to _c.
        auto wheel = [&](int delta) {
            QWheelEvent event(at, area->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &event);
        };
        wheel(-240);
        QCOMPARE(selected(), QStringLiteral("A"));
        wheel(120);
        QCOMPARE(selected(), QStringLiteral("_c"));
        QCOMPARE(currentDirectory(), m_tree->path("_c"));
    }

    void picturesFollowTheEntries()
    {
        using Picture = TDirectoryOutline::Picture;
        // A directory that has not been read shows Leaf. Open means expanded with entries, Leaf
        // after reading means no sub-directories, and Closed means collapsed with entries.
        QCOMPARE(m_outline->rowPicture(0), Picture::Leaf);  // not read yet
        m_outline->expandRow(0);
        QCOMPARE(m_outline->rowPicture(0), Picture::Open);
        m_outline->expandRow(rowNamed("b"));  // no sub-directories
        QCOMPARE(m_outline->rowPicture(rowNamed("b")), Picture::Leaf);
        m_outline->expandRow(rowNamed("A"));
        m_outline->collapseRow(rowNamed("A"));
        QCOMPARE(m_outline->rowPicture(rowNamed("A")), Picture::Closed);
    }

    void rowsAre13PixelsForAnEightPointFontAt96Dpi()
    {
        QFont font = m_outline->font();
        // 8 points at 96 dpi is 8 * 96 / 72, about 10.7, so 11 pixels. With that font a row is
        // expected to be 13 pixels high.
        font.setPixelSize(11);
        m_outline->setFont(font);
        QCOMPARE(m_outline->ItemHeight(), 13);
    }

    void entersANameThatIsNotUtf8()
    {
        // The lone byte 0xe9 is not valid UTF-8.
        const std::string name = "caf\xe9";
        m_tree->dir(name);
        m_outline->expandRow(0);
        // "caf..." sorts after "b", so it is the last row.
        const int row = static_cast<int>(m_outline->rowCount()) - 1;
        // The path keeps the raw bytes. Only the text shows the replacement character.
        QCOMPARE(m_outline->rowPath(row), m_tree->path(name));
        QVERIFY(m_outline->rowText(row).contains(QChar::ReplacementCharacter));
        m_outline->selectRow(row);
        QCOMPARE(m_outline->Directory(), m_tree->path(name));
        QCOMPARE(currentDirectory(), m_tree->path(name));
    }

    // A control character in a name shows as its picture; the row's text
    // and path keep the name as it is, and the directory is entered by it.
    void controlCharactersInNamesShowAsPictures_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // NEL is the two-byte UTF-8 sequence C2 85. In the last row the CJK characters pass
        // through unchanged, and only the control characters become pictures.
        QTest::newRow("newline") << QByteArray("new\nline") << QStringLiteral(u"new\u240Aline");
        QTest::newRow("carriage return") << QByteArray("cr\r") << QStringLiteral(u"cr\u240D");
        QTest::newRow("tab") << QByteArray("tab\there") << QStringLiteral(u"tab\u2409here");
        QTest::newRow("escape") << QByteArray("esc\x1b[0m") << QStringLiteral(u"esc\u241B[0m");
        QTest::newRow("delete") << QByteArray("del\x7f") << QStringLiteral(u"del\u2421");
        QTest::newRow("next line (NEL)") << QByteArray("nel\xc2\x85") << QStringLiteral(u"nel\u2424");
        QTest::newRow("mixed with UTF-8") << QByteArray("文件\n名\t") << QStringLiteral(u"文件\u240A名\u2409");
    }

    void controlCharactersInNamesShowAsPictures()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        m_tree->dir(name.toStdString());
        m_outline->expandRow(0);
        // rows() decodes paths as UTF-8, so the name is looked up the same way. row > 0 confirms
        // it was listed below the root.
        const int row = rowNamed(QString::fromUtf8(name));
        QVERIFY(row > 0);
        // rowShownText swaps control characters for their pictures, while rowText keeps the name
        // as it is.
        QCOMPARE(m_outline->rowShownText(row), shown);
        QCOMPARE(m_outline->rowText(row), QString::fromUtf8(name));
        QCOMPARE(m_outline->rowPath(row), m_tree->path(name.toStdString()));
        m_outline->selectRow(row);
        QCOMPARE(currentDirectory(), m_tree->path(name.toStdString()));
    }

    // What is painted is the shown text: a tree whose directory is named
    // with a tab looks like one whose directory is named with its picture.
    void aControlCharacterIsPaintedAsItsPicture()
    {
        // Each call builds its own tree and outline the same way, so the two images differ only by
        // the name.
        const auto look = [](const std::string& name) {
            TestTree tree;
            tree.dir(name);
            TDirectoryOutline outline;
            outline.resize(213, 121);
            outline.show();
            outline.setDrive(tree.root());
            outline.expandRow(0);
            // Only the directory's own row: the root's row names the
            // temporary directory, which differs between the two trees.
            const QRect row = outline.rowRect(1);
            return outline.viewport()->grab(row).toImage();
        };
        const QImage tab = look("x\ty");
        QCOMPARE(tab, look("x\u2409y"));
        // The result must also differ from a space, so the tab is not painted as a blank.
        QVERIFY(tab != look("x y"));
    }

    void aDirectoryGoneBeforeItIsReadGetsNoEntriesAndNoMessage()
    {
        m_outline->expandRow(0);
        // b is removed after the root was read but before b itself was read.
        QVERIFY(::rmdir(m_tree->path("b").c_str()) == 0);
        // Expanding a directory that is gone adds no rows and throws nothing. Because expanding
        // does not select, the selection stays at the root.
        m_outline->expandRow(rowNamed("b"));
        QCOMPARE(rows(), (QStringList{".", "_c", "A", "b"}));
        QCOMPARE(m_outline->rowPicture(rowNamed("b")), TDirectoryOutline::Picture::Leaf);
        QCOMPARE(selected(), QStringLiteral("."));
    }

    void anUnreadableDirectoryGetsNoEntriesAndNoMessage()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every directory");
        ::chmod(m_tree->path("A").c_str(), 0);
        m_outline->expandRow(0);
        m_outline->expandRow(rowNamed("A"));
        // After expanding A no rows are added below it.
        QCOMPARE(rows(), (QStringList{".", "_c", "A", "b"}));
        ::chmod(m_tree->path("A").c_str(), 0755);
    }

    // A directory of the tree is swapped after its parent was read: for a
    // link to a directory elsewhere holding the same sub-directory names and
    // more, or for a file. The tree reads and enters directories only the
    // way it listed them, so the swapped one (or one below it) reads as
    // empty, without a message, and selecting it throws "File not found"
    // with the process left where it was.
    void aDirectorySwappedAfterItWasListedIsNeitherReadNorEntered_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<QString>("entry");
        // There are four rows: A swapped for a link or for a file, then expanding A itself or
        // A/a2, which was listed below A.
        for (const char* swap : {"link", "file"}) {
            for (const char* entry : {"A", "A/a2"})
                QTest::newRow(qPrintable(QStringLiteral("%1 for A, then %2").arg(swap, entry))) << swap << entry;
        }
    }

    void aDirectorySwappedAfterItWasListedIsNeitherReadNorEntered()
    {
        QFETCH(QString, swap);
        QFETCH(QString, entry);
        // Outside holds the same names as A and more ("outside-only"), so following the link would
        // add rows.
        TestTree outside;
        for (const char* dir : {"A/a1", "A/a2/deep", "A/a2/outside-only", "A/outside-only"})
            outside.dir(dir);

        m_outline->expandRow(0);
        // For A/a2, A is opened before the swap so that A/a2 is listed.
        if (entry != QStringLiteral("A"))
            m_outline->expandRow(rowNamed("A"));
        const QStringList before = rows();

        // The real A is renamed within the tree, and a link or a file then takes its name.
        QVERIFY(::rename(m_tree->path("A").c_str(), m_tree->path("moved-away").c_str()) == 0);
        if (swap == QStringLiteral("link"))
            m_tree->symlink("A", outside.path("A"));
        else
            m_tree->file("A");

        const int row = rowNamed(entry);
        m_outline->expandRow(row);
        // The rows match those before the swap, with no "outside-only", and the row reads as
        // empty.
        QCOMPARE(rows(), before);
        QCOMPARE(m_outline->rowPicture(row), TDirectoryOutline::Picture::Leaf);

        try {
            m_outline->selectRow(row);
            QFAIL("no error");
        } catch (const InOutError& error) {
            QCOMPARE(error.what(), "File not found");
        }
        QCOMPARE(selected(), entry);
        QCOMPARE(m_outline->Directory(), m_tree->path(entry.toStdString()));
        // The process stays at the root, where init() left it.
        QCOMPARE(currentDirectory(), m_tree->root());
    }

    // Another directory moved into the place of one the tree listed is
    // where the tree's path leads, inside the tree: it is read and entered
    // as what is there now, as a directory whose listed number is not the
    // one it opens with (FUSE, overlay, bind mounts) must be.
    void aDirectoryMovedIntoTheListedOnesPlaceIsReadAsItIsNow()
    {
        TestTree outside;
        for (const char* dir : {"A/a1", "A/other"})
            outside.dir(dir);
        m_outline->expandRow(0);
        QVERIFY(::rename(m_tree->path("A").c_str(), m_tree->path("moved-away").c_str()) == 0);
        // Another directory now stands at A's path: it holds a1 and other, but no a2.
        QVERIFY(::rename(outside.path("A").c_str(), m_tree->path("A").c_str()) == 0);

        m_outline->expandRow(rowNamed("A"));
        // A's rows come from the directory there now: a2 is gone and "other" appears.
        QCOMPARE(rows(), (QStringList{".", "_c", "A", "A/a1", "A/other", "b"}));
        m_outline->selectRow(rowNamed("A/other"));
        QCOMPARE(currentDirectory(), m_tree->path("A/other"));
    }

    // The bottom row of the view selected, then rows come or a scroll bar
    // appears and takes room from the view: the tree scrolls so that the
    // selected row stays whole in view.
    void keepsTheSelectionInViewWhenRowsOrScrollBarsChange_data()
    {
        QTest::addColumn<int>("beyondTheView");
        QTest::addColumn<int>("longNames");
        // "beyondTheView" is how many rows lie below the view's last one. "longNames" is how many
        // 200-character names go under both A and the last y directory. "openAbove" opens A above
        // the selection instead of the selected row itself.
        QTest::addColumn<bool>("openAbove");
        // clang-format off
        QTest::newRow("the horizontal bar appears")          << 5 << 1 << false;
        QTest::newRow("both bars appear")                    << 0 << 6 << false;
        QTest::newRow("a row above the selection opens")     << 5 << 0 << true;
        QTest::newRow("above opens onto long names")         << 0 << 1 << true;
        // clang-format on
    }

    void keepsTheSelectionInViewWhenRowsOrScrollBarsChange()
    {
        QFETCH(int, beyondTheView);
        QFETCH(int, longNames);
        QFETCH(bool, openAbove);
        // The viewport only has its final size once the window is exposed, and the row counts
        // below rely on that size.
        QVERIFY(QTest::qWaitForWindowExposed(m_outline.get()));
        QVERIFY(!m_outline->horizontalScrollBar()->isVisible());
        QVERIFY(!m_outline->verticalScrollBar()->isVisible());
        // Rows enough to fill the view ("." and the fixture's three first),
        // and `beyondTheView` more; the last ones sort last.
        const int inView = m_outline->viewport()->height() / m_outline->ItemHeight();
        // With beyondTheView 0 the rows exactly fill the view. If 7 rows fit, more is 3, and the
        // total is 4 + 3 = 7.
        const int more = inView - 4 + beyondTheView;
        // Keeping "more" under 100 lets two digits keep the names in number order.
        QVERIFY(more > 0 && more < 100);
        for (int i = 0; i < more; ++i)
            m_tree->dir(QStringLiteral("y%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        const std::string longName(200, 'w');
        for (int i = 0; i < longNames; ++i) {
            // The long names sit under the last y directory and under A, so they show only when
            // that row or A is opened.
            m_tree->dir("y" + std::to_string(more - 1) + "/" + longName + std::to_string(i));
            m_tree->dir("A/" + longName + std::to_string(i));
        }
        m_outline->expandRow(0);
        // End selects the bottom row. The checks below show it is whole in view while the row
        // after it would not be, so it sits at the view's bottom edge.
        QTest::keyClick(m_outline.get(), Qt::Key_End);
        QCoreApplication::processEvents();
        const int bottom = m_outline->selectedRow();
        QCOMPARE(bottom, m_outline->rowCount() - 1);
        QVERIFY(m_outline->viewport()->rect().contains(m_outline->rowRect(bottom)));
        QVERIFY(
            !m_outline->viewport()->rect().contains(m_outline->rowRect(bottom).translated(0, m_outline->ItemHeight())));

        // With openAbove, A is opened and its rows come in above the selection. Otherwise "+"
        // opens the selected last y directory, whose long names come in below it.
        if (openAbove)
            m_outline->expandRow(rowNamed("A"));
        else
            QTest::keyClick(m_outline.get(), Qt::Key_Plus);
        // Scroll bars come and go after the change, once events are handled.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
        QCOMPARE(m_outline->horizontalScrollBar()->isVisible(), longNames > 0);
        // The vertical bar is expected in every row, since the rows always overflow the view here.
        QVERIFY(m_outline->verticalScrollBar()->isVisible());
        const QRect shown = m_outline->rowRect(m_outline->selectedRow());
        QVERIFY2(m_outline->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("row at y %1..%2, view %3 high")
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(m_outline->viewport()->height())));
    }

    // Speed is measured in bench/ui; this checks that a large level is
    // listed whole, in order, and can be scrolled to its end.
    void listsALargeDirectoryWhole()
    {
        const int count = 3000;
        for (int i = 0; i < count; ++i)
            m_tree->dir("big/d" + std::to_string(i));
        m_outline->expandRow(0);
        m_outline->expandRow(rowNamed("big"));
        // Five rows come before the new entries: ".", "_c", "A", "b" and then "big", which sorts
        // after "b". They are followed by the 3000 sub-directories.
        QCOMPARE(m_outline->rowCount(), 4 + 1 + count);
        const int first = rowNamed("big") + 1;
        QCOMPARE(m_outline->rowText(first), QStringLiteral("d0"));
        QCOMPARE(m_outline->rowText(first + 1), QStringLiteral("d1"));
        // Byte order puts d10 right after d1, and before d2.
        QCOMPARE(m_outline->rowText(first + 2), QStringLiteral("d10"));
        QTest::keyClick(m_outline.get(), Qt::Key_End);
        QCOMPARE(m_outline->verticalScrollBar()->value(), m_outline->verticalScrollBar()->maximum());
        // In byte order d999 is the last name, after d2999. End selects it, and the scroll bar
        // reaches its maximum.
        QCOMPARE(selected(), QStringLiteral("big/d999"));
        QTest::keyClick(m_outline.get(), Qt::Key_Up);
        QCOMPARE(selected(), QStringLiteral("big/d998"));
    }
};

// QTEST_MAIN provides main() together with an application object for the widgets.
QTEST_MAIN(TDirectoryOutlineTest)
#include "tdirectoryoutline_test.moc"
