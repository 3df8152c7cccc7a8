// SPDX-License-Identifier: GPL-3.0-or-later
// The directory tree of the main window: one drive at a time, its root the
// only top-level entry, sub-directories read the first time an entry is
// expanded; every change of selection makes the selected directory the
// tree's and the process's current directory.
#pragma once

#include "ui/directory_tree.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace zorvane::ui {

class TDirectoryOutline : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TDirectoryOutline(QWidget* parent = nullptr);
    ~TDirectoryOutline() override;

    // Shows the drive whose root path is `driveRoot` ("/", "/media/usb";
    // "c:\" on Windows). Ignored when it is not a root path of this system
    // or is the drive already shown. Otherwise makes the root the process's
    // current directory (throws platform::InOutError when that fails, or
    // with the not-ready code when the drive has not answered within
    // platform::kChosenVolumePatience, and then changes nothing, so
    // choosing the same drive again retries it),
    // then takes it as the tree's current directory and shows the root
    // alone, collapsed and selected.
    void setDrive(const std::string& driveRoot);
    // The drive shown: its root path as given to setDrive; empty before the
    // first one.
    std::string Drive() const;
    // The tree's current directory as a byte path: the drive's root, or the
    // full path of the selected directory without a trailing separator
    // (lower-cased where the system's names ignore case). Before the first
    // drive, the process's current directory when the tree was created.
    std::string Directory() const;

    // Row height in pixels: 120 % of the font's pixel height (13 for an
    // 11-pixel, 8-point font at 96 dpi).
    int ItemHeight() const { return m_rowHeight; }

    // What sounds the "not possible" beep; QApplication::beep by default.
    void setBeep(std::function<void()> beep);

    // The visible entries, top to bottom, as the user sees them; for the
    // window's tests and for tools that inspect the tree.
    enum class Picture { Open, Closed, Leaf };
    int rowCount() const { return m_tree.rowCount(); }
    int selectedRow() const;
    int rowLevel(int row) const;
    // The entry's name as text, every character as it is (what a screen
    // reader reads); what the row shows differs in control characters only,
    // which it shows as pictures (see withControlPictures).
    QString rowText(int row) const;
    QString rowShownText(int row) const;
    std::string rowPath(int row) const;
    bool isRowExpanded(int row) const;
    Picture rowPicture(int row) const;
    // Whether `row` can be expanded as far as the tree knows: a directory
    // not read yet, or one with sub-entries.
    bool isRowExpandable(int row) const;
    // Where `row` is drawn, in the viewport's coordinates: the viewport's
    // whole width, one row high (outside the viewport when scrolled away).
    QRect rowRect(int row) const;
    // The row under `position` (viewport coordinates), or -1.
    int rowAt(const QPoint& position) const;
    // Counts the changes of the rows shown (entries coming or going), for
    // the accessibility interface's cache of rows.
    unsigned rowsVersion() const { return m_rowsVersion; }

    // What the keys and the mouse do, also callable directly. Each throws
    // platform::InOutError when the resulting directory cannot be entered,
    // "File not found" too when a directory on its way has become a link or
    // another directory since it was listed (see
    // platform::enterDirectoryBelow), and with the not-ready code when the
    // drive has not answered within platform::kChosenVolumePatience (an
    // entry then stays unread, to be read when expanded again); the
    // process's current directory then stays where it was.
    void selectRow(int row);
    void expandRow(int row);
    void collapseRow(int row);
    void toggleRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;

private:
    // What a key does (keyPressEvent hands its error on).
    void pressKey(QKeyEvent* event);
    using Node = DirectoryTree::Node;

    // An entry's name as text, kept once it was laid out or asked for its
    // text: painting draws shownText in width pixels without decoding or
    // measuring the name again. A change of font empties the width (-1)
    // only.
    struct RowText {
        QString text;       // the name as text, as it is (what screen readers read)
        QString shownText;  // as painted: control characters as their pictures
        int width = -1;
    };

    void select(Node* node);
    void expand(Node* node);
    void collapse(Node* node);
    // Expands `node` and every entry below it that was already read.
    void fullExpand(Node* node);
    // Makes the rows again after entries were expanded or collapsed, shows
    // and announces them.
    void rebuildRows();
    // The rows as they are now: the width they take, the scroll bars, the
    // view.
    void showRows();
    // `replaced`: every entry is new (another drive), so the rows are
    // announced as a whole new list; `previousCount`: the number of rows
    // before, which `before` does not hold for a new list.
    void announceRows(const std::vector<Node*>& before, bool replaced, int previousCount);
    void announceSelection();
    // The selected row as the focused object, while the tree has the focus.
    void announceFocusedRow();
    void announceExpansion(const Node* node);
    int rowOf(const Node* node) const;
    int pageRows() const;
    // Fills the entry's text cache (its name as text, as shown, and the
    // width shown) on first use, which painting, the content width and
    // rowText rely on.
    const RowText& layoutText(const Node* node) const;
    void updateMetrics();
    void updateScrollBars();
    void scrollToRow(int row);
    void beep();
    const QPixmap& picture(Picture which) const;
    int pictureLeft(int level) const;
    int textLeft(int level) const;

    // The entries, what is read and expanded, and the rows they make.
    DirectoryTree m_tree;
    std::function<void()> m_beep;
    // The original's PictureOpen, PictureClosed and PictureLeaf: open and
    // closed folders for entries with sub-entries, the leaf picture (a
    // 14 x 14 closed folder) for every other entry.
    QPixmap m_pictureOpen;
    QPixmap m_pictureClosed;
    QPixmap m_pictureLeaf;

    std::string m_drive;
    std::string m_directory;
    Node* m_selected = nullptr;
    // By the entries' serials, filled as they are laid out.
    mutable std::vector<RowText> m_rowTexts;
    unsigned m_rowsVersion = 0;

    int m_rowHeight = 13;
    int m_contentWidth = 0;
    int m_pressedRow = -1;
    int m_wheelRemainder = 0;
};

}  // namespace zorvane::ui
