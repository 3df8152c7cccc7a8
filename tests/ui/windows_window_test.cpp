// SPDX-License-Identifier: GPL-3.0-or-later
// The window on Windows, on the system's own drives: c: and z: as Wine has
// them, plus r: (removable) and s: (CD-ROM, labelled "Zorvane Disc") that
// scripts/windows-test maps to empty scratch folders. Drive letters and
// labels in the picker, c:\ as the tree's root, names and result paths
// lower-cased with backslashes, every letter without regard to case.
#include "app/tapplication.h"
#include "platform/current_directory.h"
#include "platform/win32/wide_text.h"
#include "support/win32_test_tree.h"
#include "ui/form.h"
#include "ui/tdirectoryoutline.h"
#include "ui/tdrivecombobox.h"
#include "ui/tlistbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using zorvane::ui::TDirectoryOutline;
using zorvane::ui::TDriveComboBox;
using zorvane::ui::TMainForm;

namespace {

constexpr char kRemovable[] = "r:\\";
constexpr char kOptical[] = "s:\\";

bool testDrivesMapped()
{
    return ::GetDriveTypeA(kRemovable) == DRIVE_REMOVABLE && ::GetDriveTypeA(kOptical) == DRIVE_CDROM;
}

// Creates `relative` (backslashes; a trailing one makes a folder) below
// `root` with its parent folders, as the system spells the names given.
void make(const std::string& root, const std::string& relative)
{
    zorvane::testing::createFolders(root + relative, root.size());
    if (!relative.ends_with('\\'))
        zorvane::testing::createFile(root + relative, {});
}

// Empties a scratch drive's root, its label file excepted. Listed through
// the W functions, which hold names of any length.
void clearDrive(const std::string& root)
{
    WIN32_FIND_DATAW data;
    // The roots are ASCII ("r:\\"): a unit for each byte.
    const std::wstring pattern = std::wstring(root.begin(), root.end()) + L"*";
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> names;
    do {
        const std::string name = zorvane::platform::narrowText(data.cFileName);
        if (name != "." && name != ".." && name != ".windows-label")
            names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    for (const auto& name : names)
        zorvane::testing::removeWin32Tree(root + name);
}

QStringList entries(const TDriveComboBox& picker)
{
    QStringList texts;
    for (int i = 0; i < picker.count(); ++i)
        texts << picker.itemText(i);
    return texts;
}

QStringList rows(const TDirectoryOutline& tree)
{
    QStringList shown;
    for (int row = 0; row < tree.rowCount(); ++row)
        shown << tree.rowText(row);
    return shown;
}

}  // namespace

class WindowsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!testDrivesMapped())
            QSKIP("the test drives r: and s: are mapped by scripts/windows-test");
        clearDrive(kRemovable);
        clearDrive(kOptical);
        zorvane::platform::setCurrentDirectory("c:\\");
    }

    void cleanup()
    {
        zorvane::platform::setCurrentDirectory("c:\\");
        if (testDrivesMapped()) {
            clearDrive(kRemovable);
            clearDrive(kOptical);
        }
    }

    void thePickerListsTheDrivesByLetterWithLowerCasedLabels()
    {
        TDriveComboBox picker;
        picker.show();  // the list is read when the picker's window is made
        const QStringList texts = entries(picker);
        // The removable drive is listed without touching its medium: no
        // label is read, so it has no brackets at all.
        for (const char* text : {"c: []", "r:", "s: [zorvane disc]", "z: []"})
            QVERIFY2(texts.contains(QString::fromLatin1(text)), qPrintable(texts.join(" | ")));
        QStringList letters;
        for (const auto& volume : picker.volumes())
            letters << QString::fromStdString(volume.name);
        QStringList sorted = letters;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(letters, sorted);
        for (const auto& volume : picker.volumes())
            QCOMPARE(volume.root, volume.name + "\\");
    }

    void thePickerStartsAtTheDriveOfTheCurrentDirectory()
    {
        zorvane::platform::setCurrentDirectory(kOptical);
        TDriveComboBox picker;
        picker.show();
        QCOMPARE(picker.Drive(), std::string(kOptical));
        QCOMPARE(picker.currentText(), QStringLiteral("s: [zorvane disc]"));
    }

    void theTreeShowsTheDriveRootAndLowerCasedNamesInOrder()
    {
        for (const char* folder : {"Beta\\", "alpha\\Inner\\", "_Gamma\\", "ÉTÉ\\", ".Hidden\\"})
            make(kRemovable, folder);
        make(kRemovable, "File.pas");
        TDirectoryOutline tree;
        tree.resize(213, 121);
        tree.show();
        // The drive as the system spells it: the tree shows it lower-cased.
        tree.setDrive("R:\\");
        QCOMPARE(tree.Directory(), std::string(kRemovable));
        QCOMPARE(tree.rowText(0), QStringLiteral("r:\\"));
        tree.expandRow(0);
        // By the bytes of the lower-cased names: '_' before the letters, and
        // the two bytes of 'é' after every ASCII letter.
        QCOMPARE(rows(tree), (QStringList{"r:\\", "_gamma", "alpha", "beta", "été"}));
        const int alpha = rows(tree).indexOf(QStringLiteral("alpha"));
        QVERIFY(alpha > 0);
        tree.expandRow(alpha);
        QCOMPARE(tree.rowText(alpha + 1), QStringLiteral("inner"));
        tree.selectRow(alpha + 1);
        QCOMPARE(tree.Directory(), std::string("r:\\alpha\\inner"));
    }

    void aSearchListsLowerCasedBackslashPathsMatchingEveryLetter()
    {
        for (const char* file : {"Main.PAS", "Café.pas", "中文.pas", "Notes.txt", "Src\\Unit1.Pas", "ÉTÉ\\ÉTÉ.PAS",
                                 "Src\\Deep\\Form.PAS", "Src\\Deep\\Form.DFM"})
            make(kRemovable, file);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int removable = form.dcbDrives->findText(QStringLiteral("r:"));
        QVERIFY(removable >= 0);
        form.dcbDrives->setFocus();
        while (form.dcbDrives->currentIndex() != removable)
            QTest::keyClick(form.dcbDrives, form.dcbDrives->currentIndex() < removable ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(form.dolDirectories->Drive(), std::string(kRemovable));

        // "É" is upper case: it matches "é" as the system's own matching does.
        form.edtFileMask->setText(QStringLiteral("*.PAS"));
        QTest::mouseClick(form.btnSearchForFiles, Qt::LeftButton);
        std::vector<std::string> lines;
        for (int i = 0; i < form.lbFiles->Count(); ++i)
            lines.push_back(form.lbFiles->Item(i));
        std::sort(lines.begin(), lines.end());
        const std::vector<std::string> wanted{"r:\\café.pas",       "r:\\main.pas",     "r:\\src\\deep\\form.pas",
                                              "r:\\src\\unit1.pas", "r:\\été\\été.pas", "r:\\中文.pas"};
        QCOMPARE(lines, wanted);

        form.edtFileMask->setText(QStringLiteral("CAFÉ.PAS"));
        QTest::mouseClick(form.btnSearchForFiles, Qt::LeftButton);
        QCOMPARE(form.lbFiles->Count(), 1);
        QCOMPARE(form.lbFiles->Item(0), std::string("r:\\café.pas"));
    }

    void namesLongerThanAnAListingHoldsAreShownEnteredAndFound()
    {
        // Wine lists each byte of a Linux name that is no UTF-8 as U+FFFD,
        // three bytes in UTF-8: these names take 270 bytes and more, past
        // the 259 that a listing through the A functions holds.
        const std::string noUtf8(90, '\xFF');
        std::string replacement;
        for (int i = 0; i < 90; ++i)
            replacement += "\xEF\xBF\xBD";
        if (!zorvane::testing::runningUnderWine())
            QSKIP("the names are made with Linux's system calls, under Wine");
        QVERIFY(zorvane::testing::makeWithLinuxName(kRemovable, "Dir" + noUtf8, true));
        QVERIFY(zorvane::testing::makeWithLinuxName(kRemovable, "Dir" + noUtf8 + "/In.pas", false));
        QVERIFY(zorvane::testing::makeWithLinuxName(kRemovable, "Long" + noUtf8 + ".pas", false));
        make(kRemovable, "Short.pas");

        {
            TDirectoryOutline tree;
            tree.resize(213, 121);
            tree.show();
            tree.setDrive(kRemovable);
            tree.expandRow(0);
            const QString folder = QString::fromStdString("dir" + replacement);
            QCOMPARE(rows(tree), (QStringList{"r:\\", folder}));
            tree.selectRow(1);
            QCOMPARE(tree.Directory(), "r:\\dir" + replacement);
        }

        // The window starts on another drive, and r: is chosen.
        zorvane::platform::setCurrentDirectory("c:\\");
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.dolDirectories->setDrive(kRemovable);
        form.edtFileMask->setText(QStringLiteral("*.pas"));
        QTest::mouseClick(form.btnSearchForFiles, Qt::LeftButton);
        std::vector<std::string> lines;
        for (int i = 0; i < form.lbFiles->Count(); ++i)
            lines.push_back(form.lbFiles->Item(i));
        std::sort(lines.begin(), lines.end());
        const std::vector<std::string> wanted{"r:\\dir" + replacement + "\\in.pas", "r:\\long" + replacement + ".pas",
                                              "r:\\short.pas"};
        QCOMPARE(lines, wanted);
    }
};

int main(int argc, char** argv)
{
    zorvane::app::TApplication application(argc, argv);
    WindowsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "windows_window_test.moc"
