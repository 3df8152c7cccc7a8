// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tlistbox.h"

#include "ui/containing_folder.h"
#include "ui/control_pictures.h"
#include "ui/file_uri.h"
#include "ui/handler_errors.h"

#include "platform/path_rules.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QSize>
#include <QString>

#include <memory>

namespace zorvane::ui {

TListBoxModel::TListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

void TListBoxModel::Add(std::string_view line)
{
    if (Count() >= m_capacity)
        throw EOutOfResources("Unable to insert a line");
    // The announcement is posted first: when posting runs out of memory the
    // line is refused, rather than kept where the view would never learn
    // of it.
    scheduleFlush();
    m_offsets.push_back(m_bytes.size());
    try {
        m_bytes.append(line);
    } catch (...) {
        m_offsets.pop_back();
        throw;
    }
}

void TListBoxModel::Clear()
{
    beginResetModel();
    std::string().swap(m_bytes);
    std::vector<std::size_t>().swap(m_offsets);
    m_announced = 0;
    endResetModel();
}

std::string_view TListBoxModel::line(int index) const
{
    const auto row = static_cast<std::size_t>(index);
    const std::size_t begin = m_offsets.at(row);
    const std::size_t end = row + 1 < m_offsets.size() ? m_offsets[row + 1] : m_bytes.size();
    return std::string_view(m_bytes).substr(begin, end - begin);
}

QString TListBoxModel::lineText(int index) const
{
    // Paths come in the system's 8-bit encoding (UTF-8 on Linux, the ANSI
    // code page on Windows).
    const std::string_view bytes = line(index);
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void TListBoxModel::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    QMetaObject::invokeMethod(this, &TListBoxModel::flush, Qt::QueuedConnection);
    m_flushScheduled = true;
}

void TListBoxModel::flush()
{
    m_flushScheduled = false;
    if (Count() <= m_announced)
        return;
    beginInsertRows(QModelIndex(), m_announced, Count() - 1);
    m_announced = Count();
    endInsertRows();
}

int TListBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_announced;
}

QVariant TListBoxModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_announced)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A control character in a name shows as its picture; the line
        // itself keeps it.
        return withControlPictures(lineText(index.row()));
    case Qt::AccessibleTextRole:
        return lineText(index.row());
    case Qt::SizeHintRole:
        // A width of 1 keeps the contents as wide as the viewport: a top-to-
        // bottom list stretches its rows to the viewport, so long lines are
        // cut at the right edge and there is nothing to scroll sideways.
        return QSize(1, ItemHeight());
    default:
        return {};
    }
}

TListBox::TListBox(QWidget* parent) : QListView(parent), m_model(new TListBoxModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

// The view's own copy key would take the shown text, with control
// characters as pictures; a copy takes the line as it is: as text, and as
// a file URI (text/uri-list) whose bytes are exactly the path's, for file
// managers and for a name whose bytes are no text.
void TListBox::copyLine(int row)
{
#if QT_CONFIG(clipboard)
    if (row < 0 || row >= Count())
        return;
    auto copied = std::make_unique<QMimeData>();
    copied->setText(m_model->lineText(row));
    const std::string uri = fileUri(m_model->line(row), platform::nativePathRules().separator);
    if (!uri.empty())
        copied->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(uri + "\r\n"));
    QGuiApplication::clipboard()->setMimeData(copied.release());
#else
    (void)row;
#endif
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        event->accept();
        runHandler([this] {
            const QModelIndex current = currentIndex();
            if (current.isValid())
                copyLine(current.row());
        });
        return;
    }
    // The Menu key comes as a context menu event; Shift+F10, the other key
    // for a menu, does not everywhere.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        event->accept();
        runHandler([this] { showCurrentLineMenu(); });
        return;
    }
    QListView::keyPressEvent(event);
}

void TListBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    runHandler([this, event] {
        if (event->reason() != QContextMenuEvent::Mouse) {
            showCurrentLineMenu();
            return;
        }
        const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (under.isValid())
            showLineMenu(under.row(), event->globalPos());
    });
}

void TListBox::showCurrentLineMenu()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    scrollTo(current);
    // Below the line's start, where the pointer would be on it.
    const QRect line = visualRect(current).intersected(viewport()->rect());
    showLineMenu(current.row(), viewport()->mapToGlobal(QPoint(line.left() + 4, line.center().y())));
}

void TListBox::showLineMenu(int row, const QPoint& globalPosition)
{
    QMenu menu(this);
    const QAction* const showFolder = menu.addAction(QStringLiteral("打开所在文件夹"));
    const QAction* const copyPath = menu.addAction(QStringLiteral("复制路径"));
    // Carried out once the menu is gone, here, inside the handler that
    // opened it, which hands an error to the error display.
    const QAction* const chosen = menu.exec(globalPosition);
    if (!chosen || row >= Count())
        return;
    if (chosen == showFolder)
        showContainingFolder(Item(row));
    else if (chosen == copyPath)
        copyLine(row);
}

}  // namespace zorvane::ui
