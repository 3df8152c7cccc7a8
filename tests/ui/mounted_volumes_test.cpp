// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the file systems users mount (sshfs, overlayfs, bind
// mounts, ext4 without types in its listings, tmpfs, FAT): scripts/fs-test
// mounts them and names directories on them in ZORVANE_FS_TEST_DIRECTORIES
// (separated by ":"). For each, the directory is chosen in the drive picker
// and the tree as a user does it, the tree must show its subdirectories,
// and the search must list what zorvane-find lists there. Without the
// variable every case is skipped: ctest's own run mounts nothing.
#include "app/tapplication.h"
#include "platform/current_directory.h"
#include "platform/volumes.h"
#include "support/process.h"
#include "ui/form.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

using zorvane::ui::TDirectoryOutline;
using zorvane::ui::TMainForm;

namespace {

constexpr const char* kDirectoriesVariable = "ZORVANE_FS_TEST_DIRECTORIES";

std::vector<std::string> linesOf(const TMainForm& form)
{
    std::vector<std::string> lines;
    for (int i = 0; i < form.lbFiles->Count(); ++i)
        lines.push_back(form.lbFiles->Item(i));
    return lines;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return lines;
}

// The subdirectories the tree must show below `directory`, read here with
// readdir and lstat: real directories whose names do not begin with ".",
// ordered by their names with ASCII letters lower-cased.
std::vector<std::string> subdirectoriesOf(const std::string& directory)
{
    std::vector<std::pair<std::string, std::string>> found;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    if (!listing)
        return {};
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.')
            continue;
        struct stat status {};
        if (::lstat((directory + "/" + name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        found.emplace_back(std::move(key), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [key, name] : found)
        paths.push_back(directory + "/" + name);
    return paths;
}

}  // namespace

class MountedVolumesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> m_form;
    std::vector<QString> m_boxes;
    QTimer m_boxWatch;

    // Picks the volume that holds `path` in the drive picker with the arrow
    // keys, then opens the tree down to `path` one level at a time ("+" on
    // the selected entry, then the entry of the next name, as a click
    // selects it). Empty on success, else what went wrong.
    QString choose(const std::string& path)
    {
        try {
            return chooseOrThrow(path);
        } catch (const std::exception& error) {
            return QStringLiteral("the tree could not open the way to ") + QString::fromStdString(path)
                   + QStringLiteral(": ") + QString::fromLocal8Bit(error.what());
        }
    }

    QString chooseOrThrow(const std::string& path)
    {
        const auto& volumes = m_form->dcbDrives->volumes();
        const auto* holding = zorvane::platform::volumeHolding(path, volumes, '/', false);
        if (!holding)
            return QStringLiteral("no volume of the drive picker holds the path");
        const int wanted = static_cast<int>(holding - volumes.data());
        m_form->dcbDrives->setFocus();
        for (int tries = 0; m_form->dcbDrives->currentIndex() != wanted && tries < 200; ++tries)
            QTest::keyClick(m_form->dcbDrives, m_form->dcbDrives->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        if (m_form->dolDirectories->Drive() != holding->root)
            return QStringLiteral("the tree did not take the drive ") + QString::fromStdString(holding->root);

        TDirectoryOutline* tree = m_form->dolDirectories;
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Home);
        std::string at = tree->Drive();
        while (at != path) {
            const std::size_t from = at.ends_with('/') ? at.size() : at.size() + 1;
            const std::string next = path.substr(0, path.find('/', from));
            QTest::keyClick(tree, Qt::Key_Plus);
            for (int row = 0; row < tree->rowCount(); ++row) {
                if (tree->rowPath(row) == next) {
                    tree->selectRow(row);
                    break;
                }
            }
            if (tree->rowPath(tree->selectedRow()) != next)
                return QStringLiteral("the tree shows no entry for ") + QString::fromStdString(next);
            at = next;
        }
        return tree->Directory() == path ? QString() : QStringLiteral("the tree's directory is another");
    }

    // The rows the tree shows right below the selected one once it is
    // expanded.
    std::vector<std::string> shownBelowSelected()
    {
        TDirectoryOutline* tree = m_form->dolDirectories;
        const int selected = tree->selectedRow();
        QTest::keyClick(tree, Qt::Key_Plus);
        std::vector<std::string> shown;
        for (int row = selected + 1; row < tree->rowCount() && tree->rowLevel(row) > tree->rowLevel(selected); ++row) {
            if (tree->rowLevel(row) == tree->rowLevel(selected) + 1)
                shown.push_back(tree->rowPath(row));
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        // A message box would stop the test until someone closes it: note
        // its text and close it.
        m_boxWatch.setInterval(10);
        connect(&m_boxWatch, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            m_boxes.push_back(box->text());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        m_boxWatch.start();
    }

    void init()
    {
        m_boxes.clear();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        zorvane::platform::setCurrentDirectory("/");
    }

    void searchListsWhatTheToolLists_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("mask");
        const char* named = std::getenv(kDirectoriesVariable);
        const QStringList directories =
            QString::fromLocal8Bit(named ? named : "").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (directories.isEmpty()) {
            QTest::newRow("no directory named") << QString() << QString();
            return;
        }
        for (const QString& directory : directories) {
            for (const QString& mask : {QStringLiteral("*.pas"), QStringLiteral("*")})
                QTest::addRow("%s %s", qPrintable(directory), qPrintable(mask)) << directory << mask;
        }
    }

    void searchListsWhatTheToolLists()
    {
        QFETCH(QString, directory);
        QFETCH(QString, mask);
        if (directory.isEmpty())
            QSKIP(
                "ZORVANE_FS_TEST_DIRECTORIES names no directory: scripts/fs-test names directories on the "
                "file systems it mounts");
        const std::string path = directory.toLocal8Bit().toStdString();

        const QString chosen = choose(path);
        QVERIFY2(chosen.isEmpty(), qPrintable(chosen));
        QCOMPARE(shownBelowSelected(), subdirectoriesOf(path));

        m_form->edtFileMask->setFocus();
        QTest::keyClick(m_form->edtFileMask, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_form->edtFileMask, mask);
        QTest::mouseClick(m_form->btnSearchForFiles, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front()));

        // The same lines as the tool's, which must have searched everything.
        const zorvane::testing::ProcessResult tool =
            zorvane::testing::runProcess({ZORVANE_FIND_PATH, path, mask.toStdString()});
        const std::vector<std::string> wanted = splitLines(tool.out);
        QCOMPARE(linesOf(*m_form), wanted);
        QCOMPARE(m_form->lbFiles->model()->rowCount(), static_cast<int>(wanted.size()));
        QVERIFY2(tool.err.empty(), tool.err.c_str());
        QCOMPARE(tool.exitCode, 0);
        QVERIFY(!wanted.empty());
    }
};

int main(int argc, char** argv)
{
    zorvane::app::TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    MountedVolumesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mounted_volumes_test.moc"
