// SPDX-License-Identifier: GPL-3.0-or-later
// The results list: an append-only list of byte lines shown in a QListView,
// made to hold a million paths without slowing down per line.
#pragma once

#include "search/result_sink.h"

#include <QAbstractListModel>
#include <QListView>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::ui {

// The platform's out-of-resources error ("Unable to insert a line").
class EOutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lines, stored back to back in one buffer (a line costs its bytes and
// one offset). Rows reach the view in batches: lines appended while no event
// loop turns are announced together once control returns to the loop, so a
// long search emits one insertion, not one per line.
class TListBoxModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TListBoxModel(QObject* parent = nullptr);

    // Throws EOutOfResources("Unable to insert a line") when the list holds
    // Capacity() lines already; the lines before stay.
    void Add(std::string_view line);
    // Removes every line in one step; reports nothing.
    void Clear();
    int Count() const { return static_cast<int>(m_offsets.size()); }
    std::string_view line(int index) const;
    // The line as text, every character as it is; what the list shows
    // differs in control characters only, which it shows as pictures.
    QString lineText(int index) const;

    int Capacity() const { return m_capacity; }
    void setCapacity(int capacity) { m_capacity = capacity; }

    // Every line is this many pixels high (96 dpi), whatever the font.
    static constexpr int ItemHeight() { return 13; }

    // Announces the lines added since the last announcement to the views.
    void flush();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void scheduleFlush();

    std::string m_bytes;
    std::vector<std::size_t> m_offsets;  // start of each line in m_bytes
    int m_announced = 0;                 // rows the views know of
    bool m_flushScheduled = false;
    int m_capacity = INT_MAX;
};

class TListBox final : public QListView {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    void Add(std::string_view line) { m_model->Add(line); }
    void Clear() { m_model->Clear(); }
    int Count() const { return m_model->Count(); }
    std::string Item(int index) const { return std::string(m_model->line(index)); }

    int Capacity() const { return m_model->Capacity(); }
    void setCapacity(int capacity) { m_model->setCapacity(capacity); }
    static constexpr int ItemHeight() { return TListBoxModel::ItemHeight(); }

    // The same object as model(), with the list's own functions.
    TListBoxModel* listModel() const { return m_model; }

    // What Ctrl+C and the menu's 复制路径 do: puts line `row` on the
    // clipboard as it is, as text and as a file URI (text/uri-list).
    void copyLine(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A line's menu (打开所在文件夹, 复制路径): the right button opens it on the
    // line under the pointer, the Menu key and Shift+F10 on the current
    // line. Nowhere else: without a line there is nothing to act on, so an
    // empty list or a place below the last line opens none.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showCurrentLineMenu();
    // Shows line `row`'s menu at `globalPosition` and carries out the entry
    // chosen; opening the folder throws as showContainingFolder does.
    void showLineMenu(int row, const QPoint& globalPosition);

    TListBoxModel* m_model;
};

// Feeds a search's results into a list box.
class TListBoxSink final : public search::ResultSink {
public:
    explicit TListBoxSink(TListBox& list) : m_list(list) {}
    void append(std::string_view line) override { m_list.Add(line); }

private:
    TListBox& m_list;
};

}  // namespace zorvane::ui
