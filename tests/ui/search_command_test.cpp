// SPDX-License-Identifier: GPL-3.0-or-later
// The search command through the real window on fixture trees: the drive
// picked, the directory chosen in the tree with the keyboard, the mask typed
// and the search button clicked, as a user does it; the wait cursor, the
// errors and the masks and directories nobody expected.
#include "allocation_budget.h"
#include "app/tapplication.h"
#include "choose_directory.h"
#include "platform/attributes.h"
#include "platform/current_directory.h"
#include "platform/volumes.h"
#include "support/reference_search.h"
#include "support/test_tree.h"
#include "ui/form.h"
#include "ui/tscreen.h"

#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using zorvane::platform::DirectoryEntry;
using zorvane::platform::DirectoryEnumeration;
using zorvane::platform::Outcome;
using zorvane::testing::TestTree;
using zorvane::ui::Screen;
using zorvane::ui::TDirectoryOutline;
using zorvane::ui::TMainForm;

namespace {

const QString kAppTitle = QStringLiteral("zorvane_search_command_tests");

// Notes every message box that comes up and presses its OK button.
class BoxWatcher {
public:
    // What one message box showed, together with the cursor state at the moment it was found.
    struct Box {
        QString title;
        QString text;
        // The Screen's cursor setting, as opposed to whatever override cursor Qt has in place.
        int cursorSetting;
        // True when any Qt override cursor is still in force while the box is up.
        bool overrideCursor;
    };

    // Polls every 10 ms; the timer lives on the main thread, so it also fires inside a box's modal
    // loop.
    BoxWatcher()
    {
        m_timer.setInterval(10);
        // The connection has no context object; the timer is a member, so the connection ends with
        // the watcher.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            seen.push_back(
                {box->windowTitle(), box->text(), Screen()->Cursor(), QGuiApplication::overrideCursor() != nullptr});
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        m_timer.start();
    }

    // The boxes in the order they appeared; slots check its size to show that no message came.
    std::vector<Box> seen;

private:
    QTimer m_timer;
};

// What one open of a directory saw of the cursor.
struct OpenSeen {
    std::string what;
    // The Screen's cursor setting at the time of the open.
    int cursorSetting;
    int overrideShape;  // -1: no override cursor
};

// Passes everything on to the system's enumeration and notes each directory
// opened (the start by its path, the others by their names); can run the
// program out of memory right after the Nth open.
class WatchingEnumeration final : public DirectoryEnumeration {
public:
    // `opens` belongs to the caller and must outlive the enumeration. A failAfterOpen of 0 never
    // fires, because the count is at least 1 when it is compared.
    WatchingEnumeration(std::vector<OpenSeen>& opens, int failAfterOpen)
        : m_inner(zorvane::platform::newNativeEnumeration()), m_opens(opens), m_failAfterOpen(failAfterOpen)
    {
    }

    Outcome open(std::string_view directory, zorvane::platform::Attributes wanted) override
    {
        // The start directory is recorded by its full path.
        return watch(directory, [&] { return m_inner->open(directory, wanted); });
    }
    Outcome openChild(std::string_view name, zorvane::platform::FileId listed,
                      zorvane::platform::Attributes wanted) override
    {
        // A child directory is recorded by its name alone.
        return watch(name, [&] { return m_inner->openChild(name, listed, wanted); });
    }
    void closeChild() noexcept override { m_inner->closeChild(); }
    Outcome next() override { return m_inner->next(); }
    void close() noexcept override { m_inner->close(); }
    const DirectoryEntry& entry() const override { return m_inner->entry(); }
    std::error_code error() const override { return m_inner->error(); }

private:
    // Records the cursor state before the real open runs, so each entry shows what a user saw
    // while that directory was read.
    template <typename Open> Outcome watch(std::string_view what, Open open)
    {
        const QCursor* shown = QGuiApplication::overrideCursor();
        m_opens.push_back({std::string(what), Screen()->Cursor(), shown ? int(shown->shape()) : -1});
        const Outcome outcome = open();
        // Compared after the push: with 2, the first open is the start directory, the second open
        // itself completes, and only the allocations after it fail.
        if (static_cast<int>(m_opens.size()) == m_failAfterOpen)
            zorvane::testing::armAllocationBudget(0);
        return outcome;
    }

    std::unique_ptr<DirectoryEnumeration> m_inner;
    std::vector<OpenSeen>& m_opens;
    int m_failAfterOpen;
};

// A drive root "/" holding Readme.TXT and sub/Main.PAS, nothing else.
class RootEnumeration final : public DirectoryEnumeration {
public:
    Outcome open(std::string_view directory, zorvane::platform::Attributes wanted) override
    {
        using namespace zorvane::platform;
        // Only "/" opens; any other path fails, so the search cannot reach the real root.
        if (directory != "/")
            return Outcome::Error;
        // "." and ".." are listed the way a real directory lists them, and the search must not
        // count them as lines or walk into them.
        return list(
            {{".", attr::Directory}, {"..", attr::Directory}, {"Readme.TXT", attr::Archive}, {"sub", attr::Directory}},
            wanted);
    }
    Outcome openChild(std::string_view name, zorvane::platform::FileId, zorvane::platform::Attributes wanted) override
    {
        using namespace zorvane::platform;
        // Only "sub" opens as a child.
        if (name != "sub")
            return Outcome::Error;
        return list({{".", attr::Directory}, {"..", attr::Directory}, {"Main.PAS", attr::Archive}}, wanted);
    }
    void closeChild() noexcept override { m_entries.clear(); }
    // open has already placed the enumeration on the first entry, so each next moves on by one.
    // With four entries, open stands at index 0, the next calls give 1, 2 and 3, and the fourth
    // gives End.
    Outcome next() override { return ++m_at < m_entries.size() ? Outcome::Entry : Outcome::End; }
    void close() noexcept override { m_entries.clear(); }
    // at() throws std::out_of_range when called after End.
    const DirectoryEntry& entry() const override { return m_entries.at(m_at); }
    // Reports the same error whatever went wrong.
    std::error_code error() const override { return std::make_error_code(std::errc::no_such_file_or_directory); }

private:
    // Drops the entries whose attributes fail the wanted filter, then stands at the first entry
    // left, or returns End at once when none are left.
    Outcome list(std::vector<DirectoryEntry> entries, zorvane::platform::Attributes wanted)
    {
        m_entries = std::move(entries);
        std::erase_if(m_entries, [wanted](const DirectoryEntry& e) {
            return !zorvane::platform::passesFilter(e.attributes, wanted);
        });
        m_at = 0;
        return m_entries.empty() ? Outcome::End : Outcome::Entry;
    }

    std::vector<DirectoryEntry> m_entries;
    std::size_t m_at = 0;
};

std::vector<std::string> linesOf(const TMainForm& form)
{
    std::vector<std::string> lines;
    for (int i = 0; i < form.lbFiles->Count(); ++i)
        lines.push_back(form.lbFiles->Item(i));
    return lines;
}

// What the search must list, in its order, by the slow two-pass walk.
std::vector<std::string> expectedLines(const std::string& directory, const std::string& mask)
{
    std::vector<std::string> lines;
    zorvane::testing::twoPassSearch(zorvane::platform::newNativeEnumeration, directory, mask,
                                    zorvane::platform::nativePathRules(), lines);
    return lines;
}

// An empty prefix always matches; a prefix longer than the lines never does.
bool startsWith(const std::vector<std::string>& lines, const std::vector<std::string>& prefix)
{
    return prefix.size() <= lines.size() && std::equal(prefix.begin(), prefix.end(), lines.begin());
}

}  // namespace

// init gives each slot a new tree, window and watcher; cleanup checks that the cursor is back at
// the default and that no override cursor is left.
class SearchCommandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<BoxWatcher> m_boxes;
    std::vector<OpenSeen> m_opens;

    // Empty when the directory was reached, else a description of what went wrong.
    QString choose(const std::string& path) { return zorvane::testing::chooseDirectory(*m_form, path); }

    void typeMask(const QString& mask)
    {
        m_form->edtFileMask->setFocus();
        QTest::keyClick(m_form->edtFileMask, Qt::Key_A, Qt::ControlModifier);
        // Select-all and Delete empty the field first, so the new mask replaces the old one rather
        // than adding to it.
        QTest::keyClick(m_form->edtFileMask, Qt::Key_Delete);
        // QTest types no NUL: that key goes in as a bare key event.
        const QStringList parts = mask.split(QChar(0));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0)));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0)));
                QApplication::sendEvent(m_form->edtFileMask, &press);
                QApplication::sendEvent(m_form->edtFileMask, &release);
            }
            QTest::keyClicks(m_form->edtFileMask, parts[i]);
        }
    }

    // A paste skips the keyboard's filtering, so it keeps characters such as NUL; select-all makes
    // it replace the old text.
    void pasteMask(const QString& mask)
    {
        QGuiApplication::clipboard()->setText(mask);
        m_form->edtFileMask->setFocus();
        QTest::keyClick(m_form->edtFileMask, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_form->edtFileMask, Qt::Key_V, Qt::ControlModifier);
    }

    // Clicks the search button and lets the window catch up: the list's
    // batched announcement of its new lines has reached the view after it.
    void search()
    {
        QTest::mouseClick(m_form->btnSearchForFiles, Qt::LeftButton);
        // Lets the batched announcement of new lines reach the view before the slot checks it.
        QCoreApplication::processEvents();
    }

    // True once the view's row count has caught up with the list's line count.
    bool viewShowsEveryLine() const { return m_form->lbFiles->model()->rowCount() == m_form->lbFiles->Count(); }

    // Each search gets a new WatchingEnumeration, and all of them write to the same m_opens; the
    // default 0 never runs memory out.
    void watchOpens(int failAfterOpen = 0)
    {
        m_form->setEnumerationSource(
            [this, failAfterOpen] { return std::make_unique<WatchingEnumeration>(m_opens, failAfterOpen); });
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<TestTree>();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Created after the window is shown, so its polling starts with the window already active.
        m_boxes = std::make_unique<BoxWatcher>();
        m_opens.clear();
    }

    void cleanup()
    {
        // Disarmed first so that the teardown's own allocations cannot fail.
        zorvane::testing::disarmAllocationBudget();
        m_boxes.reset();
        m_form.reset();
        // Moves the process out of the tree before the tree is removed.
        zorvane::platform::setCurrentDirectory("/");
        m_tree.reset();
        QCOMPARE(Screen()->Cursor(), zorvane::ui::crDefault);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void screenCursorSettingTakesEffectAtOnce()
    {
        using namespace zorvane::ui;
        // The setting takes effect at once as a wait-shaped override cursor.
        Screen()->setCursor(crHourGlass);
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Setting it again does not stack: one reset gives the default back.
        Screen()->setCursor(crHourGlass);
        // A negative value is refused with invalid_argument and leaves the setting as it was.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Screen()->setCursor(-12));
        QCOMPARE(Screen()->Cursor(), crHourGlass);
        // One reset removes the override, so setting the hourglass twice did not stack two
        // overrides.
        Screen()->setCursor(crDefault);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(Screen()->Cursor(), crDefault);
    }

    void wholeSearchListsTheTreeInItsOrder()
    {
        // Case variants, a deeper level, a file and a directory that begin with ".", and a
        // directory named like a match all test what counts as a line.
        for (const char* file :
             {"Main.PAS", "notes.txt", "src/form.pas", "src/Form.pascal", "src/deep/x/unit.pas", "src/deep/.dot.pas",
              "lib/b.pas", "lib/a.pas", ".hidden/secret.pas", "dir.pas/inside.txt"})
            m_tree->file(file);
        // A link back to the root; no expected line goes through it, so the walk must not enter
        // it.
        m_tree->symlink("loop", ".");
        QVERIFY2(choose(m_tree->root()).isEmpty(), "choosing the directory");
        typeMask(QStringLiteral("*.pas"));
        search();

        const std::string root = m_tree->root();
        const std::vector<std::string> lines = linesOf(*m_form);
        // Form.pascal, notes.txt, the directory dir.pas and .hidden/secret.pas are left out, while
        // src/deep/.dot.pas is listed.
        const std::vector<std::string> wanted{
            root + "/Main.PAS",          root + "/src/form.pas", root + "/src/deep/x/unit.pas",
            root + "/src/deep/.dot.pas", root + "/lib/b.pas",    root + "/lib/a.pas"};
        // The order comes from the reference walk; the hand-written set checks the content
        // independently of that walk.
        QCOMPARE(lines, expectedLines(root, "*.pas"));
        QCOMPARE(std::set<std::string>(lines.begin(), lines.end()),
                 std::set<std::string>(wanted.begin(), wanted.end()));
        QCOMPARE(lines.front(), root + "/Main.PAS");  // the start directory's files come first
        QVERIFY(viewShowsEveryLine());
        QCOMPARE(m_form->lbFiles->model()->index(0, 0).data().toString(), QString::fromStdString(root + "/Main.PAS"));
        QVERIFY(m_boxes->seen.empty());
    }

    void twoSearchesNeverMix()
    {
        m_tree->file("one/a.pas");
        m_tree->file("one/b.pas");
        m_tree->file("two/c.pas");
        QVERIFY(choose(m_tree->path("one")).isEmpty());
        search();
        QCOMPARE(linesOf(*m_form), expectedLines(m_tree->path("one"), "*.pas"));
        QCOMPARE(m_form->lbFiles->Count(), 2);
        // The same search again: the same lines, not twice as many.
        search();
        QCOMPARE(m_form->lbFiles->Count(), 2);

        QVERIFY(choose(m_tree->path("two")).isEmpty());
        search();
        QCOMPARE(linesOf(*m_form), std::vector<std::string>{m_tree->path("two/c.pas")});
        QVERIFY(viewShowsEveryLine());
    }

    void maskChangedAfterASearchWaitsForTheNext()
    {
        m_tree->file("a.pas");
        m_tree->file("b.txt");
        QVERIFY(choose(m_tree->root()).isEmpty());
        typeMask(QStringLiteral("*.pas"));
        search();
        QCOMPARE(linesOf(*m_form), std::vector<std::string>{m_tree->path("a.pas")});
        typeMask(QStringLiteral("*.txt"));
        // Editing the mask alone starts no search, so the lines stay those of the old mask.
        QCoreApplication::processEvents();
        QCOMPARE(linesOf(*m_form), std::vector<std::string>{m_tree->path("a.pas")});
        search();
        QCOMPARE(linesOf(*m_form), std::vector<std::string>{m_tree->path("b.txt")});
    }

    void waitCursorWhileSearchingOnly()
    {
        m_tree->file("a/x.pas");
        m_tree->file("b/y.pas");
        QVERIFY(choose(m_tree->root()).isEmpty());
        watchOpens();
        std::vector<int> cursorAtEmptying;
        // The model is reset when the search empties the list; the cursor recorded then shows the
        // wait cursor is on before the list is cleared.
        connect(m_form->lbFiles->model(), &QAbstractItemModel::modelAboutToBeReset, this,
                [&cursorAtEmptying] { cursorAtEmptying.push_back(Screen()->Cursor()); });
        QCOMPARE(Screen()->Cursor(), zorvane::ui::crDefault);
        search();

        // Exactly one reset, so a search empties the list once.
        QCOMPARE(cursorAtEmptying, std::vector<int>{zorvane::ui::crHourGlass});
        QCOMPARE(m_opens.size(), std::size_t(3));  // the start directory, a and b
        for (const OpenSeen& open : m_opens) {
            // Every directory open happened under the hourglass setting with a wait-shaped
            // override cursor.
            QCOMPARE(open.cursorSetting, zorvane::ui::crHourGlass);
            QCOMPARE(open.overrideShape, int(Qt::WaitCursor));
        }
        // After the search both the setting and the override are back to the default.
        QCOMPARE(Screen()->Cursor(), zorvane::ui::crDefault);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(m_form->lbFiles->Count(), 2);
    }

    // An error ends the search: the lines before it stay and are shown, the
    // cursor is back to the default before the message comes up, and the
    // window searches again afterwards.
    void errorKeepsTheLinesBeforeIt_data()
    {
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("message");
        QTest::newRow("the list refuses a line") << false << "Unable to insert a line.";
        QTest::newRow("memory runs out") << true << "Out of memory.";
    }

    void errorKeepsTheLinesBeforeIt()
    {
        QFETCH(bool, outOfMemory);
        QFETCH(QString, message);
        m_tree->file("Top.pas");
        m_tree->file("top2.pas");
        // Three hundred long names in "many" give the walk far more lines than either failure
        // leaves room for.
        for (int i = 0; i < 300; ++i)
            m_tree->file("many/a-file-with-a-rather-long-name-number-" + std::to_string(i) + ".pas");
        QVERIFY(choose(m_tree->root()).isEmpty());
        const std::vector<std::string> all = expectedLines(m_tree->root(), "*.pas");
        // The start directory is open 1; "many" is open 2, after which allocations fail.
        if (outOfMemory)
            watchOpens(2);  // memory runs out once the walk enters "many"
        else
            m_form->lbFiles->setCapacity(5);
        search();

        // QTRY is used because the box comes up while events are being processed after the click.
        QTRY_COMPARE(m_boxes->seen.size(), std::size_t(1));
        const BoxWatcher::Box& box = m_boxes->seen.front();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, kAppTitle);
        // The cursor was back at the default before the message came up.
        QCOMPARE(box.cursorSetting, zorvane::ui::crDefault);
        QVERIFY(!box.overrideCursor);
        // The budget is spent only in the out-of-memory row, so there the error came from an
        // allocation and not from the list.
        QCOMPARE(zorvane::testing::allocationBudgetSpent(), outOfMemory);

        const std::vector<std::string> kept = linesOf(*m_form);
        // The lines kept are a prefix of the full order, at least the two top-level files and
        // fewer than all.
        QVERIFY(startsWith(all, kept));
        QVERIFY(kept.size() >= 2 && kept.size() < all.size());
        if (!outOfMemory)
            QCOMPARE(kept.size(), std::size_t(5));
        QTRY_VERIFY(viewShowsEveryLine());

        // Usable again: the next search lists everything.
        zorvane::testing::disarmAllocationBudget();
        // A null source gives the window back its own enumeration.
        m_form->setEnumerationSource(nullptr);
        m_form->lbFiles->setCapacity(INT_MAX);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        search();
        QCOMPARE(linesOf(*m_form), all);
        // Still one box, so the second search raised no error.
        QCOMPARE(m_boxes->seen.size(), std::size_t(1));
    }

    void rootStartDirectoryGetsNoDoubledSeparator()
    {
        QVERIFY(choose("/").isEmpty());
        QCOMPARE(m_form->dolDirectories->Directory(), std::string("/"));
        // The fake root keeps the search off the real file system.
        m_form->setEnumerationSource([] { return std::make_unique<RootEnumeration>(); });
        typeMask(QStringLiteral("*"));
        search();
        // Lines are joined to "/" with no doubled separator.
        QCOMPARE(linesOf(*m_form), (std::vector<std::string>{"/Readme.TXT", "/sub/Main.PAS"}));
    }

    void nameThatIsNotUtf8CanBeChosenAndSearched()
    {
        // A name whose bytes are not valid UTF-8.
        const std::string odd = "caf\xe9-\xff";
        m_tree->file(odd + "/Inside.pas");
        m_tree->file(odd + "/sub\x80/deeper.pas");
        QVERIFY(choose(m_tree->path(odd)).isEmpty());
        search();
        QCOMPARE(linesOf(*m_form), (std::vector<std::string>{m_tree->path(odd + "/Inside.pas"),
                                                             m_tree->path(odd + "/sub\x80/deeper.pas")}));
        QVERIFY(viewShowsEveryLine());
        // Shown with replacement characters, never lost.
        QVERIFY(m_form->lbFiles->model()->index(0, 0).data().toString().endsWith(QStringLiteral("/Inside.pas")));
    }

    // The tree enters directories one name at a time, past the system's
    // path limit; a search started there lists what is there.
    void searchStartsWhereTheTreeIsPastThePathLimit()
    {
        // Each level is made and entered relative to the open descriptor of the one above it, so
        // no system call gets the full path. Each level adds 251 characters to the path.
        std::string path = m_tree->root();
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Stops once the path runs 300 characters past PATH_MAX, or when a level cannot be opened.
        for (int level = 0; fd >= 0 && path.size() <= PATH_MAX + 300; ++level) {
            const std::string name(250, static_cast<char>('a' + level));
            QCOMPARE(::mkdirat(fd, name.c_str(), 0755), 0);
            const int down = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = down;
            path += "/" + name;
        }
        // A failed open would have ended the loop early with fd below zero.
        QVERIFY(fd >= 0);
        const int file = ::openat(fd, "Deep.pas", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(file >= 0);
        ::close(file);
        ::close(fd);

        QVERIFY(choose(path).isEmpty());
        search();
        QCOMPARE(linesOf(*m_form), std::vector<std::string>{path + "/Deep.pas"});
        QVERIFY(m_boxes->seen.empty());
    }

    // A directory chosen in the tree and removed before the search: the
    // list stays empty and no message comes, as for any directory that
    // cannot be read; the window searches elsewhere afterwards.
    void startDirectoryThatVanishedListsNothing()
    {
        m_tree->file("gone/a.pas");
        m_tree->file("here/b.pas");
        QVERIFY(choose(m_tree->path("gone")).isEmpty());
        // A leftover line shows that the search empties the list even when its start directory
        // cannot be opened.
        m_form->lbFiles->Add("left over");
        // The process leaves the directory before it is removed.
        zorvane::platform::setCurrentDirectory("/");
        zorvane::testing::removeTree(m_tree->path("gone"));
        search();
        // The list is empty and no box came: a start directory that cannot be read is handled like
        // any directory that cannot be read.
        QCOMPARE(m_form->lbFiles->Count(), 0);
        QVERIFY(m_boxes->seen.empty());
        QCOMPARE(Screen()->Cursor(), zorvane::ui::crDefault);

        QVERIFY(choose(m_tree->path("here")).isEmpty());
        search();
        QCOMPARE(linesOf(*m_form), std::vector<std::string>{m_tree->path("here/b.pas")});
    }

    // Masks nobody expects: the walk ends, nothing crashes, no message
    // comes, and the list holds what the mask dialect says.
    void unusualMasks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<int>("fieldLength");     // what the field takes of it
        QTest::addColumn<QStringList>("listed");  // relative to the tree

        // An empty mask matches no name.
        QTest::newRow("empty") << QString() << false << 0 << QStringList();
        // The marks need at least three characters: "ccc.pas" and "ddd" match, while "a" and "bb"
        // are too short.
        QTest::newRow("only * and ?") << QStringLiteral("*?*??**") << false << 7 << QStringList{"ccc.pas", "sub/ddd"};
        // Exactly three characters: only "ddd", since "ccc.pas" has seven.
        QTest::newRow("only ?") << QStringLiteral("???") << false << 3 << QStringList{"sub/ddd"};
        // Names are matched one at a time, so a mask with a separator or ".." matches none.
        QTest::newRow("with a separator") << QStringLiteral("sub/*") << false << 5 << QStringList();
        QTest::newRow("with ..") << QStringLiteral("../*") << false << 4 << QStringList();
        // The field takes no NUL from the keyboard, but keeps one pasted;
        // no name holds a NUL, so such a mask lists nothing.
        QTest::newRow("NUL typed") << QStringLiteral("*.pas") + QChar(0) << false << 5 << QStringList{"ccc.pas"};
        QTest::newRow("NUL pasted") << QStringLiteral("*.pas") + QChar(0) << true << 6 << QStringList();
        // The field holds at most 32767 characters.
        QTest::newRow("100,000 characters pasted")
            << QString(100000, QLatin1Char('a')) << true << 32767 << QStringList();
        QTest::newRow("100,000 stars and marks pasted")
            << QStringLiteral("*?").repeated(50000) << true << 32767 << QStringList();
    }

    void unusualMasks()
    {
        QFETCH(QString, mask);
        QFETCH(bool, paste);
        QFETCH(int, fieldLength);
        QFETCH(QStringList, listed);
        // Two files too short for some masks, one ".pas" file, and a file in a subdirectory.
        for (const char* file : {"a", "bb", "ccc.pas", "sub/ddd"})
            m_tree->file(file);
        QVERIFY(choose(m_tree->root()).isEmpty());
        watchOpens();
        if (paste)
            pasteMask(mask);
        else
            typeMask(mask);
        const QString field = m_form->edtFileMask->text();
        QCOMPARE(field.size(), fieldLength);
        // A pasted mask is cut from its end, so the field holds a prefix of it; typed masks may
        // lose a NUL and are not checked.
        QVERIFY(mask.startsWith(field) || !paste);
        search();

        std::vector<std::string> wanted;
        for (const QString& relative : listed)
            wanted.push_back(m_tree->path(relative.toStdString()));
        std::vector<std::string> lines = linesOf(*m_form);
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines, wanted);
        // The whole tree was walked, whatever the mask.
        QCOMPARE(m_opens.size(), std::size_t(2));
        QVERIFY(m_boxes->seen.empty());
        // The search leaves the field as it was.
        QCOMPARE(m_form->edtFileMask->text(), field);
    }
};

int main(int argc, char** argv)
{
    zorvane::app::TApplication application(argc, argv);
    // Closing the window under test must not end the run.
    application.setQuitOnLastWindowClosed(false);
    SearchCommandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "search_command_test.moc"
