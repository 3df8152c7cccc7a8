// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of the main window tells a screen reader what it is, in the
// language of the captions; the directory tree and the results list show
// their rows, their texts and states to the accessibility layer and report
// what changes; and the program's icon is on its windows.
#include "app/tapplication.h"
#include "platform/current_directory.h"
#include "support/test_tree.h"
#include "ui/form.h"
#include "ui/tdirectoryoutline.h"
#include "ui/tlistbox.h"

#include <QAccessible>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <memory>
#include <string>

using zorvane::testing::TestTree;
using zorvane::ui::TDirectoryOutline;
using zorvane::ui::TListBox;
using zorvane::ui::TMainForm;

namespace {

// The accessibility events sent while a test runs, one line each:
// "Focus 2", "Selection 2", "Expanded 2" (the expanded state changed),
// "Expandable 2" (read, and found without sub-directories),
// "RowsInserted 3..4", "RowsRemoved 3..4", "ModelReset".
QStringList g_events;
// Only events whose object is this widget are recorded, so the main form, the list or any other
// widget never adds lines of its own; it is null between tests, which records nothing.
const QObject* g_watched = nullptr;

// Installed as Qt's update handler in initTestCase, so it sees every accessibility event of the
// process. event->child() is the row index, so "Focus 2" means the third row got the focus. Event
// types not named here are dropped.
void recordEvent(QAccessibleEvent* event)
{
    if (!g_watched || event->object() != g_watched)
        return;
    switch (event->type()) {
    case QAccessible::Focus:
        g_events << QStringLiteral("Focus %1").arg(event->child());
        break;
    case QAccessible::Selection:
        g_events << QStringLiteral("Selection %1").arg(event->child());
        break;
    case QAccessible::StateChanged: {
        // changedStates() holds the flags that changed, not their new values. Expanded is tested
        // first, so an event that changes both flags is recorded as "Expanded".
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        if (changed.expanded)
            g_events << QStringLiteral("Expanded %1").arg(event->child());
        else if (changed.expandable)
            g_events << QStringLiteral("Expandable %1").arg(event->child());
        break;
    }
    case QAccessible::TableModelChanged: {
        const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        switch (change->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::RowsInserted:
            // firstRow and lastRow are both inclusive: expanding the root over _c, A and b gives
            // "RowsInserted 1..3".
            g_events << QStringLiteral("RowsInserted %1..%2").arg(change->firstRow()).arg(change->lastRow());
            break;
        case QAccessibleTableModelChangeEvent::RowsRemoved:
            g_events << QStringLiteral("RowsRemoved %1..%2").arg(change->firstRow()).arg(change->lastRow());
            break;
        case QAccessibleTableModelChangeEvent::ModelReset:
            g_events << QStringLiteral("ModelReset");
            break;
        default:
            // Any other kind of model change is still recorded, so it shows up in a comparison
            // instead of passing unseen.
            g_events << QStringLiteral("TableModelChanged");
            break;
        }
        break;
    }
    default:
        break;
    }
}

// One row as a screen reader reads it: "text|description|states", the
// states among selected, focused, expandable, expanded, collapsed.
QString describe(QAccessibleInterface* row)
{
    if (!row)
        return QStringLiteral("<none>");
    const QAccessible::State state = row->state();
    QStringList states;
    if (state.selected)
        states << QStringLiteral("selected");
    if (state.focused)
        states << QStringLiteral("focused");
    if (state.expandable)
        states << QStringLiteral("expandable");
    if (state.expanded)
        states << QStringLiteral("expanded");
    if (state.collapsed)
        states << QStringLiteral("collapsed");
    // The description carries the row's level, such as "第 1 级" for the root. The states come in a
    // fixed order, so a collapsed root with the focus reads "C:\...|第 1
    // 级|selected,focused,expandable,collapsed".
    return row->text(QAccessible::Name) + QLatin1Char('|') + row->text(QAccessible::Description) + QLatin1Char('|')
           + states.join(QLatin1Char(','));
}

// Asks for each child by index up to childCount(); `parent` must not be null.
QStringList describeChildren(QAccessibleInterface* parent)
{
    QStringList rows;
    for (int i = 0; i < parent->childCount(); ++i)
        rows << describe(parent->child(i));
    return rows;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    // Whatever handler was installed before recordEvent, put back in cleanupTestCase.
    QAccessible::UpdateHandler m_previousHandler = nullptr;
    // A fresh tree for every test, made in init and removed in cleanup after the outline.
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<TDirectoryOutline> m_outline;

    // Queried again on each call, so after showOutline replaces the outline it answers for the new
    // one.
    QAccessibleInterface* tree() const { return QAccessible::queryAccessibleInterface(m_outline.get()); }
    QString root() const { return QString::fromStdString(m_tree->root()); }

    // A shown, focused tree of `height` pixels on `tree`'s root, its events
    // recorded from here on; false when it did not get the focus.
    [[nodiscard]] bool showOutline(const TestTree& tree, int height = 121)
    {
        // Each call replaces the outline before it, along with its rows.
        m_outline = std::make_unique<TDirectoryOutline>();
        m_outline->setBeep([] {});
        m_outline->resize(213, height);
        m_outline->show();
        m_outline->activateWindow();
        // The focus is set only once the window is active; without that setFocus may not take, and
        // hasFocus() at the end reports it.
        if (!QTest::qWaitForWindowActive(m_outline.get()))
            return false;
        m_outline->setFocus(Qt::OtherFocusReason);
        // The drive is loaded before g_watched is set and the events are cleared, so its loading
        // events are not recorded: every expected event list starts from a tree that shows only
        // the root row.
        m_outline->setDrive(tree.root());
        g_watched = m_outline.get();
        g_events.clear();
        return m_outline->hasFocus();
    }

    // "+ Down Return" and the like: one key a word.
    void pressKeys(const QString& keys)
    {
        // Built once and shared by every call; a word not in it fails the test.
        static const QHash<QString, Qt::Key> named{
            {QStringLiteral("+"), Qt::Key_Plus},      {QStringLiteral("-"), Qt::Key_Minus},
            {QStringLiteral("*"), Qt::Key_Asterisk},  {QStringLiteral("Up"), Qt::Key_Up},
            {QStringLiteral("Down"), Qt::Key_Down},   {QStringLiteral("Left"), Qt::Key_Left},
            {QStringLiteral("Right"), Qt::Key_Right}, {QStringLiteral("Home"), Qt::Key_Home},
            {QStringLiteral("End"), Qt::Key_End},     {QStringLiteral("Return"), Qt::Key_Return},
        };
        for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // On an unknown word the failure is recorded and pressKeys returns, so the keys after
            // it are not pressed.
            QVERIFY2(named.contains(key), qPrintable(key));
            QTest::keyClick(m_outline.get(), named.value(key));
        }
    }

private slots:
    // Qt passes events on only while an assistive technology listens, which
    // on the offscreen platform nothing turns on but its own switch.
    void initTestCase()
    {
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        // Keeps the handler that was there so that cleanupTestCase can restore it.
        m_previousHandler = QAccessible::installUpdateHandler(recordEvent);
    }

    void cleanupTestCase() { QAccessible::installUpdateHandler(m_previousHandler); }

    void init()
    {
        m_tree = std::make_unique<TestTree>();
        // The expected rows below show _c, A and b at level 2: neither .hidden nor file.pas
        // becomes a row. A and _c have sub-directories and b has none, which is why b stops being
        // expandable once it is read.
        for (const char* dir : {"b", "A/a1", "A/a2/deep", "_c/x", ".hidden"})
            m_tree->dir(dir);
        m_tree->file("file.pas");
        g_events.clear();
    }

    // Watching stops first, so the outline's own teardown adds no events. The outline goes before
    // the tree it shows, and the current directory is moved out of the tree before the tree is
    // removed.
    void cleanup()
    {
        g_watched = nullptr;
        m_outline.reset();
        // Moves the current directory out of the tree before the tree is removed.
        zorvane::platform::setCurrentDirectory("/");
        m_tree.reset();
    }

    void controlsHaveAccessibleNames_data()
    {
        // Each row pairs a control's object name with the exact accessible name it must have.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("drive picker") << "dcbDrives" << "搜索路径";
        QTest::newRow("mask field") << "edtFileMask" << "文件名称";
        QTest::newRow("search button") << "btnSearchForFiles" << "搜索";
        QTest::newRow("results list") << "lbFiles" << "搜索结果";
        QTest::newRow("directory tree") << "dolDirectories" << "目录树";
        QTest::newRow("close button") << "btnClose" << "关闭";
        // clang-format on
    }

    // In the captions' language: no Latin letter in a name or description.
    void controlsHaveAccessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        TMainForm form;
        auto* widget = form.findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        const QString description = accessible->text(QAccessible::Description);
        QVERIFY(!description.isEmpty());
        // The name must match exactly. The description only has to be non-empty, contain no ASCII
        // letter and contain at least one Han character.
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QVERIFY2(!description.contains(latin), qPrintable(description));
        QVERIFY(description.contains(QRegularExpression(QStringLiteral("\\p{Han}"))));
    }

    void buttonsAreNamedByTheirCaptions()
    {
        TMainForm form;
        // Each button's accessible name is checked against its caption text as it stands, not
        // against a fixed string.
        for (QPushButton* button : {form.btnSearchForFiles, form.btnClose})
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->text());
    }

    void fieldsAreAnnouncedByTheirCaptions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        // clang-format off
        QTest::newRow("search path") << "Label1" << "dcbDrives";
        QTest::newRow("file name") << "lblFileMask" << "edtFileMask";
        // clang-format on
    }

    // The caption is the field's buddy and its label for a screen reader,
    // and the field's name is the caption without its colon.
    void fieldsAreAnnouncedByTheirCaptions()
    {
        QFETCH(QString, label);
        QFETCH(QString, field);
        TMainForm form;
        auto* caption = form.findChild<QLabel*>(label);
        auto* control = form.findChild<QWidget*>(field);
        QVERIFY(caption && control);
        QCOMPARE(caption->buddy(), control);
        // The caption ends in the full-width colon, and chopped(1) removes it: "文件名称：" gives the
        // name "文件名称".
        QVERIFY(caption->text().endsWith(QStringLiteral("：")));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(accessible->text(QAccessible::Name), caption->text().chopped(1));
        // There must be exactly one Label relation, and it must point at the caption itself, with
        // the colon still in its name.
        const auto labels = accessible->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->object(), caption);
        QCOMPARE(labels.front().first->text(QAccessible::Name), caption->text());
    }

    void labelsKeepTheirTexts()
    {
        TMainForm form;
        // These are literal captions, so any change of wording shows up here as well as in the
        // names above.
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblFileMask"))->text(), QStringLiteral("文件名称："));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("搜索路径："));
        QCOMPARE(form.btnSearchForFiles->text(), QStringLiteral("搜索"));
    }

    void treeExposesItsRowsAsChildren()
    {
        QVERIFY(showOutline(*m_tree));
        QAccessibleInterface* outline = tree();
        QVERIFY(outline);
        QCOMPARE(outline->role(), QAccessible::Tree);
        // Before any key is pressed the tree has one row, the root, which is both selected and
        // focused, and is expandable but collapsed.
        QCOMPARE(describeChildren(outline), QStringList{root() + "|第 1 级|selected,focused,expandable,collapsed"});
        QAccessibleInterface* row = outline->child(0);
        QCOMPARE(row->role(), QAccessible::TreeItem);
        QCOMPARE(row->parent(), outline);
        QCOMPARE(outline->indexOfChild(row), 0);
        QCOMPARE(outline->child(0), row);
        QCOMPARE(outline->focusChild(), row);
        // With a single row, asking for index 1 gives no interface.
        QVERIFY(!outline->child(1));
        // row->rect() is in screen coordinates, so the viewport is mapped to global coordinates
        // before the two are compared.
        const QRect viewport(m_outline->viewport()->mapToGlobal(QPoint(0, 0)), m_outline->viewport()->size());
        QVERIFY(viewport.contains(row->rect()));
        QCOMPARE(row->rect().height(), m_outline->ItemHeight());
        // childAt also takes screen coordinates: the centre of the row's rectangle must give back
        // the same row interface.
        QCOMPARE(outline->childAt(row->rect().center().x(), row->rect().center().y()), row);
        QVERIFY(!row->state().offscreen);
    }

    void keysMoveTheSelectionAndExpandRows_data()
    {
        QTest::addColumn<QString>("keys");
        // "text|description|states"; <root> stands for the tree's root path.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("events");
        // Rows without "selected,focused" are the ones the keys moved away from. <root> is
        // replaced by the real path when the test runs.
        const QString rootOpen = "<root>|第 1 级|expandable,expanded";
        const QString c = "_c|第 2 级|expandable,collapsed";
        const QString a = "A|第 2 级|expandable,collapsed";
        const QString b = "b|第 2 级|expandable,collapsed";
        const QString a1 = "a1|第 3 级|expandable,collapsed";
        const QString a2 = "a2|第 3 级|expandable,collapsed";
        // Expanding the root first inserts rows 1..3 (_c, A, b) and only then reports the changed
        // state of row 0.
        const QStringList expandRoot{"RowsInserted 1..3", "Expanded 0"};
        QTest::newRow("plus expands the root")
            << "+" << QStringList{"<root>|第 1 级|selected,focused,expandable,expanded", c, a, b} << expandRoot;
        QTest::newRow("down selects the first directory")
            << "+ Down" << QStringList{rootOpen, "_c|第 2 级|selected,focused,expandable,collapsed", a, b}
            << expandRoot + QStringList{"Focus 1", "Selection 1"};
        // Down Down reaches A at row 2. Plus inserts a1 and a2 as rows 3..4, which moves b down to
        // row 5.
        QTest::newRow("plus on a directory inserts its rows")
            << "+ Down Down +" << QStringList{rootOpen, c, "A|第 2 级|selected,focused,expandable,expanded", a1, a2, b}
            << expandRoot
                   + QStringList{"Focus 1", "Selection 1", "Focus 2", "Selection 2", "RowsInserted 3..4", "Expanded 2"};
        // End selects b at row 3. Plus reads it, finds no sub-directories, and it loses its
        // expandable state: the event is "Expandable 3", not "Expanded", and no rows are inserted.
        QTest::newRow("a directory read without sub-directories is no longer expandable")
            << "+ End +" << QStringList{rootOpen, c, a, "b|第 2 级|selected,focused"}
            << expandRoot + QStringList{"Focus 3", "Selection 3", "Expandable 3"};
        // After A is expanded, Down moves to a1 at row 3 and Left goes back to its parent at row
        // 2. Minus then removes a1 and a2, rows 3..4.
        QTest::newRow("minus on the parent removes the rows below it")
            << "+ Down Down + Down Left -"
            << QStringList{rootOpen, c, "A|第 2 级|selected,focused,expandable,collapsed", b}
            << expandRoot + QStringList{"Focus 1",           "Selection 1", "Focus 2",          "Selection 2",
                                        "RowsInserted 3..4", "Expanded 2",  "Focus 3",          "Selection 3",
                                        "Focus 2",           "Selection 2", "RowsRemoved 3..4", "Expanded 2"};
        // Return on the expanded root collapses it, removing its three rows 1..3.
        QTest::newRow("return collapses the root")
            << "+ Return" << QStringList{"<root>|第 1 级|selected,focused,expandable,collapsed"}
            << expandRoot + QStringList{"RowsRemoved 1..3", "Expanded 0"};
        // Home and minus remove five rows, 1..5 (_c, A, a1, a2, b). The asterisk brings all five
        // back, because A kept its expanded state while it was hidden; A is now expanded but no
        // longer selected.
        QTest::newRow("asterisk brings back every row read below")
            << "+ Down Down + Home - *" << QStringList{"<root>|第 1 级|selected,focused,expandable,expanded",
                                                       c,
                                                       "A|第 2 级|expandable,expanded",
                                                       a1,
                                                       a2,
                                                       b}
            << expandRoot + QStringList{"Focus 1",           "Selection 1", "Focus 2",           "Selection 2",
                                        "RowsInserted 3..4", "Expanded 2",  "Focus 0",           "Selection 0",
                                        "RowsRemoved 1..5",  "Expanded 0",  "RowsInserted 1..5", "Expanded 0"};
    }

    // What a screen reader reads after each key, and what it was told.
    void keysMoveTheSelectionAndExpandRows()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, events);
        QVERIFY(showOutline(*m_tree));
        pressKeys(keys);
        // The placeholder is filled in here because the root's path is only known once the tree
        // exists.
        rows.replaceInStrings(QStringLiteral("<root>"), root());
        QCOMPARE(describeChildren(tree()), rows);
        QCOMPARE(g_events, events);
        // The interface must have as many children as the outline has rows, and its focused child
        // must be the selected row.
        QCOMPARE(tree()->childCount(), m_outline->rowCount());
        QCOMPARE(tree()->focusChild(), tree()->child(m_outline->selectedRow()));
    }

    void selectedRowIsNotFocusedWithoutTheFocus()
    {
        QVERIFY(showOutline(*m_tree));
        pressKeys(QStringLiteral("+"));
        // With the focus gone, selecting a row sends only a Selection event: no Focus event, no
        // focused state on the row, and no focusChild.
        m_outline->clearFocus();
        g_events.clear();
        m_outline->selectRow(2);
        QCOMPARE(g_events, QStringList{"Selection 2"});
        QCOMPARE(describe(tree()->child(2)), QStringLiteral("A|第 2 级|selected,expandable,collapsed"));
        QVERIFY(!tree()->focusChild());
    }

    // A row's interface stands for one entry: when rows come or go, the
    // interfaces made before are dropped and the new ones read the new rows.
    void rowInterfacesFollowTheRows()
    {
        QVERIFY(showOutline(*m_tree));
        pressKeys(QStringLiteral("+"));
        QAccessibleInterface* before = tree()->child(3);
        QCOMPARE(before->text(QAccessible::Name), QStringLiteral("b"));
        // The id outlives the interface, so it can show afterwards whether the old row's interface
        // was dropped.
        const QAccessible::Id id = QAccessible::uniqueId(before);
        QCOMPARE(tree()->indexOfChild(before), 3);
        pressKeys(QStringLiteral("Down Down +"));
        // Inserting a1 and a2 drops the interface made for b at row 3; b is now found at row 5
        // through a new interface.
        QVERIFY(!QAccessible::accessibleInterface(id));
        QCOMPARE(tree()->child(3)->text(QAccessible::Name), QStringLiteral("a1"));
        QCOMPARE(tree()->child(5)->text(QAccessible::Name), QStringLiteral("b"));
        QCOMPARE(tree()->indexOfChild(tree()->child(5)), 5);
    }

    void rowsScrolledAwayAreOffscreen()
    {
        TestTree many;
        // The two-digit names d00..d29 keep the rows in order: together with the root that makes
        // 31 rows, more than 121 pixels can show.
        for (int i = 0; i < 30; ++i)
            many.dir(QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        QVERIFY(showOutline(many, 121));
        pressKeys(QStringLiteral("+"));
        QAccessibleInterface* outline = tree();
        QCOMPARE(outline->childCount(), 31);
        QVERIFY(!outline->child(0)->state().offscreen);
        QVERIFY(outline->child(30)->state().offscreen);
        // End selects d29, the last row, scrolls it into view and pushes the root off screen; the
        // last event recorded is its selection.
        pressKeys(QStringLiteral("End"));
        QCOMPARE(describe(outline->child(30)), QStringLiteral("d29|第 2 级|selected,focused,expandable,collapsed"));
        QVERIFY(!outline->child(30)->state().offscreen);
        QVERIFY(outline->child(0)->state().offscreen);
        const QPoint centre = outline->child(30)->rect().center();
        QCOMPARE(outline->childAt(centre.x(), centre.y()), outline->child(30));
        QCOMPARE(g_events.last(), QStringLiteral("Selection 30"));
    }

    void anotherDriveReplacesEveryRow()
    {
        TestTree other;
        other.dir("x");
        QVERIFY(showOutline(*m_tree));
        pressKeys(QStringLiteral("+ Down"));
        const QAccessible::Id id = QAccessible::uniqueId(tree()->child(1));
        g_events.clear();
        m_outline->setDrive(other.root());
        // A new drive resets the whole model and then gives the focus and the selection back to
        // row 0, the new root. The ids of the old rows no longer resolve.
        QCOMPARE(g_events, (QStringList{"ModelReset", "Focus 0", "Selection 0"}));
        QVERIFY(!QAccessible::accessibleInterface(id));
        QCOMPARE(describeChildren(tree()),
                 QStringList{QString::fromStdString(other.root()) + "|第 1 级|selected,focused,expandable,collapsed"});
        // The outline goes here, while `other`, the folder it shows, still exists; otherwise it
        // would outlive that folder until cleanup.
        m_outline.reset();
    }

    // A row's actions: press selects it, toggle expands or collapses it,
    // both carried out from the event loop.
    void rowActionsSelectAndToggle()
    {
        QVERIFY(showOutline(*m_tree));
        pressKeys(QStringLiteral("+"));
        QAccessibleActionInterface* actions = tree()->child(2)->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(),
                 (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}));
        // Toggling A expands it: root, _c, A, a1, a2 and b make six rows. The action runs from the
        // event loop, so QTRY_COMPARE waits for it.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(m_outline->rowCount(), 6);
        tree()->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Pressing selects A, row 2, and it keeps the expanded state the toggle gave it.
        QTRY_COMPARE(m_outline->selectedRow(), 2);
        QCOMPARE(describe(tree()->child(2)), QStringLiteral("A|第 2 级|selected,focused,expandable,expanded"));
    }

    // The tree in the window: every row a child, none of them anything else.
    void windowTreeShowsItsRows()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Expanding the root gives the window's tree more rows than the root alone to check.
        form.dolDirectories->expandRow(0);
        QAccessibleInterface* outline = QAccessible::queryAccessibleInterface(form.dolDirectories);
        QVERIFY(form.dolDirectories->rowCount() > 0);
        QCOMPARE(outline->childCount(), form.dolDirectories->rowCount());
        for (int row = 0; row < outline->childCount(); ++row) {
            QCOMPARE(outline->child(row)->role(), QAccessible::TreeItem);
            // Every row's accessible name must equal the outline's own text for that row.
            QCOMPARE(outline->child(row)->text(QAccessible::Name), form.dolDirectories->rowText(row));
        }
    }

    // The results list needs nothing of its own: QListView's rows are read
    // as they are shown, and the keys' selection is theirs.
    void resultsListRowsAreReadable()
    {
        TListBox list;
        list.resize(377, 137);
        for (const char* line : {"/srv/a.pas", "/srv/文件.pas", "/srv/z/b.pas"})
            list.Add(line);
        // The rows are read only after flush(), once the added lines are in the model.
        list.listModel()->flush();
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.setFocus(Qt::OtherFocusReason);
        g_watched = &list;
        // Home sets a known current row first; clearing the events after it means only what Down
        // sends is compared, and that is a single "Focus 1", with no Selection event.
        QTest::keyClick(&list, Qt::Key_Home);
        g_events.clear();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(g_events, QStringList{"Focus 1"});
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::List);
        QCOMPARE(accessible->childCount(), 3);
        QStringList texts;
        for (int row = 0; row < accessible->childCount(); ++row)
            texts << accessible->child(row)->text(QAccessible::Name);
        QCOMPARE(texts, (QStringList{"/srv/a.pas", "/srv/文件.pas", "/srv/z/b.pas"}));
        QCOMPARE(list.currentIndex().row(), 1);
        QVERIFY(accessible->child(1)->state().selected);
        QVERIFY(accessible->child(1)->state().focused);
        QVERIFY(!accessible->child(0)->state().selected);
        QVERIFY(!accessible->child(2)->state().selected);
        QCOMPARE(accessible->child(1)->role(), QAccessible::ListItem);
    }

    // A name with control characters shows them as pictures, but is read
    // as it is, in the tree and in the results list.
    void namesAreReadWithTheirControlCharacters()
    {
        // The name holds a newline and a tab, which a file system on this platform accepts.
        m_tree->dir("new\nline\t");
        QVERIFY(showOutline(*m_tree));
        m_outline->expandRow(0);
        int row = 0;
        // The folder's row is found by its path, since its position among the sorted rows is not
        // fixed here.
        while (row < m_outline->rowCount() && m_outline->rowPath(row) != m_tree->path("new\nline\t"))
            ++row;
        QVERIFY(row < m_outline->rowCount());
        // On screen the newline and the tab become the control pictures U+240A and U+2409, while
        // the accessible name keeps the original characters.
        QCOMPARE(m_outline->rowShownText(row), QStringLiteral(u"new\u240Aline\u2409"));
        QCOMPARE(tree()->child(row)->text(QAccessible::Name), QStringLiteral("new\nline\t"));

        TListBox list;
        list.Add("/srv/new\nline\t.pas");
        list.listModel()->flush();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
        // The list model's display data has the pictures, while the accessible name has the raw
        // characters, just as in the tree.
        QCOMPARE(list.model()->index(0, 0).data().toString(), QStringLiteral(u"/srv/new\u240Aline\u2409.pas"));
        QCOMPARE(accessible->child(0)->text(QAccessible::Name), QStringLiteral("/srv/new\nline\t.pas"));
    }

    void windowsCarryTheProgramIcon()
    {
        QVERIFY(!QApplication::windowIcon().isNull());
        // The desktop file name is set when TApplication is built in main, before any test runs.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.zorvane.Zorvane"));
        TMainForm form;
        QVERIFY(!form.windowIcon().isNull());
    }
};

int main(int argc, char** argv)
{
    // The application object is built first: the forms and the icon test depend on it, and QTest
    // runs inside it.
    zorvane::app::TApplication application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
