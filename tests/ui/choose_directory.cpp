// SPDX-License-Identifier: GPL-3.0-or-later
#include "choose_directory.h"

#include "platform/volumes.h"
#include "ui/tdirectoryoutline.h"
#include "ui/tdrivecombobox.h"

#include <QTest>

namespace zorvane::testing {

QString chooseDirectory(ui::TMainForm& form, const std::string& path)
{
    const auto& volumes = form.dcbDrives->volumes();
    const auto* holding = platform::volumeHolding(path, volumes, '/', false);
    if (!holding)
        return QStringLiteral("no volume of the drive picker holds the path");
    // volumeHolding returns a pointer into `volumes`, so subtracting data() gives the picker
    // index; for example, the third volume gives 2.
    const int wanted = static_cast<int>(holding - volumes.data());
    form.dcbDrives->setFocus();
    // Each arrow key moves one entry toward `wanted`; the 200-press cap ends the loop if the index
    // is never reached, and the Drive check below then reports it.
    for (int tries = 0; form.dcbDrives->currentIndex() != wanted && tries < 200; ++tries)
        QTest::keyClick(form.dcbDrives, form.dcbDrives->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    if (form.dolDirectories->Drive() != holding->root)
        return QStringLiteral("the tree did not take the drive ") + QString::fromStdString(holding->root);

    ui::TDirectoryOutline* tree = form.dolDirectories;
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Home);
    std::string at = tree->Drive();
    while (at != path) {
        // For the path "/usr/lib": at "/" gives from=1 and next "/usr"; at "/usr" gives from=5,
        // find returns npos, and next is the whole path.
        const std::size_t from = at.ends_with('/') ? at.size() : at.size() + 1;
        const std::string next = path.substr(0, path.find('/', from));
        QTest::keyClick(tree, Qt::Key_Plus);
        for (int row = 0; row < tree->rowCount(); ++row) {
            if (tree->rowPath(row) == next) {
                tree->selectRow(row);
                break;
            }
        }
        // When no row matched, nothing new was selected, so this reports the missing entry instead
        // of looping forever.
        if (tree->rowPath(tree->selectedRow()) != next)
            return QStringLiteral("the tree shows no entry for ") + QString::fromStdString(next);
        at = next;
    }
    return tree->Directory() == path ? QString() : QStringLiteral("the tree's directory is another");
}

}  // namespace zorvane::testing
