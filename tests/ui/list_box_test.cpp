// SPDX-License-Identifier: GPL-3.0-or-later
// The results list: append-only, one-step emptying, the capacity error, the
// look of long lines, and a million lines without slowing down.
#include "allocation_budget.h"
#include "app/tapplication.h"
#include "ui/file_uri.h"
#include "ui/tlistbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <new>
#include <string>
#include <vector>

using zorvane::ui::EOutOfResources;
using zorvane::ui::fileUri;
using zorvane::ui::TListBox;
using zorvane::ui::TListBoxSink;

class ListBoxTest : public QObject {
    Q_OBJECT
private slots:
    void keepsLinesInAppendOrder()
    {
        TListBox list;
        for (const char* line : {"/b/z.pas", "/a/y.pas", "/c/x.pas"})
            list.Add(line);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Item(0), std::string("/b/z.pas"));
        QCOMPARE(list.Item(1), std::string("/a/y.pas"));
        QCOMPARE(list.Item(2), std::string("/c/x.pas"));
    }

    void capacityErrorKeepsEarlierLines()
    {
        TListBox list;
        // With a capacity of 3, the fourth line appended through the sink is refused with
        // EOutOfResources. The three lines taken before it must stay in both the list and its
        // model.
        list.setCapacity(3);
        TListBoxSink sink(list);
        sink.append("one");
        sink.append("two");
        sink.append("three");
        try {
            sink.append("four");
            QFAIL("the fourth line was taken");
        } catch (const EOutOfResources& error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("Unable to insert a line"));
        }
        // The list hands its pending lines to the model only when events are processed, so the
        // model's row count is compared after that, not straight after the throw.
        QCoreApplication::processEvents();
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.model()->rowCount(), 3);
        QCOMPARE(list.Item(2), std::string("three"));
    }

    void linesReachTheViewInOneBatch()
    {
        TListBox list;
        // The spy counts rowsInserted. After 1000 Add calls it is still 0, and once the event loop
        // runs it is exactly 1, covering all 1000 rows in one batch.
        QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 1000; ++i)
            list.Add("line " + std::to_string(i));
        QCOMPARE(inserted.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(list.model()->rowCount(), 1000);
        QCOMPARE(list.model()->index(999, 0).data().toString(), QString("line 999"));
    }

    // Whichever allocation of an append runs out of memory, the line is
    // either taken and shown, or refused and absent; later lines show.
    void runningOutOfMemoryLeavesTheListWhole_data()
    {
        // Each row runs the test once, with the allocation budget set to a different count from 0
        // to 5, so running out of memory lands at a different point inside the same Add.
        QTest::addColumn<int>("allocations");
        for (int allocations = 0; allocations < 6; ++allocations)
            QTest::addRow("after %d allocations", allocations) << allocations;
    }

    void runningOutOfMemoryLeavesTheListWhole()
    {
        QFETCH(int, allocations);
        TListBox list;
        // The line is longer than any short-string buffer, so copying it needs an allocation of
        // its own.
        const std::string line = "/a/line/longer/than/any/short/string/buffer.pas";
        zorvane::testing::armAllocationBudget(static_cast<std::size_t>(allocations));
        bool refused = false;
        try {
            list.Add(line);
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        // The budget is disarmed before any check runs, so the checks' own allocations and the
        // later Add cannot be refused.
        zorvane::testing::disarmAllocationBudget();
        // Either outcome passes: refused leaves 0 lines and taken leaves 1. The model must agree
        // with Count after events, and a line added afterwards must still reach the end of the
        // list.
        QCOMPARE(list.Count(), refused ? 0 : 1);
        QCoreApplication::processEvents();
        QCOMPARE(list.model()->rowCount(), list.Count());
        list.Add("/next.pas");
        QCoreApplication::processEvents();
        QCOMPARE(list.model()->rowCount(), list.Count());
        QCOMPARE(list.Item(list.Count() - 1), std::string("/next.pas"));
    }

    void clearEmptiesInOneStep()
    {
        TListBox list;
        for (int i = 0; i < 100; ++i)
            list.Add("x");
        QCoreApplication::processEvents();
        // The spies are made only after the first 100 lines were delivered, so they count just
        // what Clear does: one model reset and no row removals.
        QSignalSpy removed(list.model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);
        list.Clear();
        QCOMPARE(list.Count(), 0);
        QCOMPARE(list.model()->rowCount(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(reset.count(), 1);
        // A line added after Clear reaches the model as row 0, so the list works again from empty.
        list.Add("after");
        QCoreApplication::processEvents();
        QCOMPARE(list.model()->rowCount(), 1);
    }

    void bytesStayBytesDisplayIsDecoded()
    {
        TListBox list;
        // The lone byte 0xE9 is not valid UTF-8. Item gives it back unchanged, while the model
        // shows U+FFFD in its place.
        list.Add("/tmp/caf\xe9.pas");  // Latin-1, not UTF-8
        list.Add("/tmp/文件.pas");
        QCoreApplication::processEvents();
        QCOMPARE(list.Item(0), std::string("/tmp/caf\xe9.pas"));
        QCOMPARE(list.model()->index(0, 0).data().toString(), QString("/tmp/caf\uFFFD.pas"));
        QCOMPARE(list.model()->index(1, 0).data().toString(), QString("/tmp/文件.pas"));
    }

    // A control character in a name shows as its picture (a newline would
    // cut the line, a tab stretch it); the line, what screen readers read
    // and what a copy takes keep the name as it is.
    void controlCharactersShowAsPictures_data()
    {
        // Each row pairs the raw bytes of a line with the text the model displays. A C0 control c
        // shows as U+2400 + c, DEL as U+2421 and NEL (bytes C2 85) as U+2424; for example, tab
        // 0x09 becomes U+2409.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("newline") << QByteArray("/tmp/new\nline.pas") << QStringLiteral(u"/tmp/new\u240Aline.pas");
        QTest::newRow("carriage return") << QByteArray("/tmp/a\r.pas") << QStringLiteral(u"/tmp/a\u240D.pas");
        QTest::newRow("tab") << QByteArray("/tmp/a\tb.pas") << QStringLiteral(u"/tmp/a\u2409b.pas");
        QTest::newRow("escape") << QByteArray("/tmp/\x1b[31mred.pas") << QStringLiteral(u"/tmp/\u241B[31mred.pas");
        QTest::newRow("delete") << QByteArray("/tmp/x\x7fy.pas") << QStringLiteral(u"/tmp/x\u2421y.pas");
        QTest::newRow("next line (NEL)") << QByteArray("/tmp/x\xc2\x85y.pas") << QStringLiteral(u"/tmp/x\u2424y.pas");
        QTest::newRow("mixed with UTF-8")
            << QByteArray("/tmp/文件\n\t名é\x7f.pas") << QStringLiteral(u"/tmp/文件\u240A\u2409名é\u2421.pas");
        QTest::newRow("next to bytes that are not UTF-8")
            << QByteArray("/tmp/caf\xe9\n.pas") << QStringLiteral(u"/tmp/caf\uFFFD\u240A.pas");
        QByteArray every;
        QString pictures;
        // This builds one line holding all 32 C0 characters in order, starting with NUL, each
        // paired with U+2400 + c. So 0x0A pairs with U+240A and 0x1B with U+241B.
        for (char16_t c = 0; c < 0x20; ++c) {
            every.append(static_cast<char>(c));
            pictures.append(QChar(static_cast<char16_t>(0x2400 + c)));
        }
        every.append('\x7f');
        pictures.append(QChar(u'\u2421'));
        every.append("\xc2\x85");
        pictures.append(QChar(u'\u2424'));
        QTest::newRow("every C0 character, NUL first, DEL and NEL") << every << pictures;
        QTest::newRow("space and tilde are no controls") << QByteArray("/tmp/ ~.pas") << QStringLiteral("/tmp/ ~.pas");
    }

    void controlCharactersShowAsPictures()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        TListBox list;
        list.resize(377, 137);
        // The line goes in by pointer and size rather than as a C string, so a NUL inside it is
        // kept.
        list.Add(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        QCoreApplication::processEvents();
        const QModelIndex row = list.model()->index(0, 0);
        // Only the display role shows pictures. Item keeps the bytes, and both the accessible text
        // and the copied text must equal the bytes read as local 8-bit text.
        QCOMPARE(row.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(list.Item(0), line.toStdString());
        const QString exact = QString::fromLocal8Bit(line);
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), exact);

        // Copy works on the current row of a shown, focused list. The clipboard is cleared first
        // so that text left from an earlier row cannot make the comparison pass.
        list.show();
        list.setFocus(Qt::OtherFocusReason);
        list.setCurrentIndex(row);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), exact);
    }

    // Each control character's picture needs a font that has it: without
    // one every picture is the same empty box, and a tab and a newline in a
    // name look alike. The pictures painted must differ from each other and
    // from the box of a character no font has.
    void everyControlPictureIsDrawnDistinctly()
    {
#ifdef Q_OS_WIN
        QSKIP("the tests under Wine have the CJK font only; Windows itself draws the pictures with its symbol font");
#endif
        std::vector<std::string> lines;
        // There is one line per control from 0x01 to 0x1F, then DEL and NEL, each after an "x".
        // The last line, U+0378, gives the look of a character no font has, to compare the others
        // against.
        for (char c = 1; c < 0x20; ++c)
            lines.push_back(std::string("x") + c);
        lines.push_back("x\x7f");
        lines.push_back("x\xc2\x85");  // NEL
        lines.push_back("x\xcd\xb8");  // U+0378, which no font has: the missing-glyph box
        TListBox list;
        // Rows are 13 pixels high, so this height holds every line plus one spare row, and each
        // row can be grabbed while visible.
        list.resize(377, 13 * static_cast<int>(lines.size() + 1));
        for (const std::string& line : lines)
            list.Add(line);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCoreApplication::processEvents();

        std::vector<QImage> looks;
        // Each row's picture is grabbed from the viewport inside that row's visual rectangle, so
        // only that row's pixels are compared.
        for (int row = 0; row < static_cast<int>(lines.size()); ++row)
            looks.push_back(list.viewport()->grab(list.visualRect(list.model()->index(row, 0))).toImage());
        const QImage& missing = looks.back();
        // The bound i + 1 < size keeps the missing-glyph row out of the loop. Every other row is
        // checked against it and against each later row, except that row.
        for (std::size_t i = 0; i + 1 < looks.size(); ++i) {
            QVERIFY2(looks[i] != missing, qPrintable(QStringLiteral("line %1 shows the missing-glyph box").arg(i)));
            for (std::size_t j = i + 1; j + 1 < looks.size(); ++j)
                QVERIFY2(looks[i] != looks[j], qPrintable(QStringLiteral("lines %1 and %2 look alike").arg(i).arg(j)));
        }
    }

    // A copied line names its file exactly: the text as before, and a
    // text/uri-list whose percent-encoded bytes are the path's, whatever
    // they are.
    void copyCarriesTheExactPathAsAFileUri_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("decoded");
#ifdef Q_OS_WIN
        // On Windows the decoded URI path gains a leading slash and uses forward slashes, while %,
        // # and space come back as they were.
        QTest::newRow("drive path") << QByteArray(R"(c:\tmp\a b\50%#1\x.pas)") << QByteArray("/c:/tmp/a b/50%#1/x.pas");
#else
        const QByteArray odd("/tmp/caf\xe9\xff/new\nline 50%#1?.pas");
        // On POSIX the percent-decoded path must be byte for byte the line itself, including bytes
        // that are not UTF-8 and a newline.
        QTest::newRow("bytes that are no UTF-8, newline, space, % and #") << odd << odd;
        QTest::newRow("UTF-8 and controls")
            << QByteArray("/tmp/文件/\t\x7f\x01.pas") << QByteArray("/tmp/文件/\t\x7f\x01.pas");
#endif
    }

    void copyCarriesTheExactPathAsAFileUri()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, decoded);
        TListBox list;
        list.resize(377, 137);
        // The first line makes the copied line row 1, so the copy must come from the current row
        // rather than from the first row.
        list.Add("first line");
        list.Add(line.toStdString());
        list.show();
        QCoreApplication::processEvents();
        list.setFocus(Qt::OtherFocusReason);
        list.setCurrentIndex(list.model()->index(1, 0));
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&list, QKeySequence::Copy);

        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied != nullptr);
        QCOMPARE(copied->text(), QString::fromLocal8Bit(line));
        QVERIFY(copied->hasFormat("text/uri-list"));
        const QByteArray uris = copied->data("text/uri-list");
        // One URI, ended by CRLF as the format has it; nothing in it but
        // printable ASCII.
        QVERIFY2(uris.endsWith("\r\n") && uris.count('\n') == 1, uris.constData());
        const QByteArray uri = uris.chopped(2);
        QVERIFY(uri.startsWith("file:///"));
        // Every byte must be printable ASCII other than space. A # or ? must not appear raw,
        // because it would start a fragment or a query.
        for (const char byte : uri)
            QVERIFY2(byte > ' ' && byte < '\x7f' && byte != '#' && byte != '?', uri.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(uri.mid(7)), decoded);
    }

    void fileUris_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("uri");
        // clang-format off
        QTest::newRow("root")                 << QByteArray("/") << '/' << QByteArray("file:///");
        QTest::newRow("unreserved kept")      << QByteArray("/a/Z-9._~") << '/' << QByteArray("file:///a/Z-9._~");
        QTest::newRow("reserved encoded")     << QByteArray("/a b/%#?:;@&=+$,!*'()[]")
                                              << '/'
                                              << QByteArray("file:///a%20b/%25%23%3F%3A%3B%40%26%3D%2B%24%2C%21%2A%27%28%29%5B%5D");
        QTest::newRow("every byte by itself") << QByteArray("/\xff\xc3\xa9\n\x01") << '/'
                                              << QByteArray("file:///%FF%C3%A9%0A%01");
        QTest::newRow("backslash is a byte")  << QByteArray("/a\\b") << '/' << QByteArray("file:///a%5Cb");
        QTest::newRow("not a full path")      << QByteArray("a/b") << '/' << QByteArray();
        QTest::newRow("empty")                << QByteArray() << '/' << QByteArray();
        QTest::newRow("drive path")           << QByteArray("c:\\dir\\a b.pas") << '\\'
                                              << QByteArray("file:///c:/dir/a%20b.pas");
        QTest::newRow("drive root")           << QByteArray("C:\\") << '\\' << QByteArray("file:///C:/");
        QTest::newRow("slash is a byte there") << QByteArray("c:\\a/b") << '\\' << QByteArray("file:///c:/a%2Fb");
        QTest::newRow("network path")         << QByteArray("\\\\server\\share\\x") << '\\'
                                              << QByteArray("file://server/share/x");
        QTest::newRow("drive-relative")       << QByteArray("c:dir") << '\\' << QByteArray();
        QTest::newRow("POSIX path on Windows") << QByteArray("/tmp/x") << '\\' << QByteArray();
        // clang-format on
    }

    void fileUris()
    {
        QFETCH(QByteArray, path);
        QFETCH(char, separator);
        QFETCH(QByteArray, uri);
        // The path goes in as bytes through std::string, and the expected URI is compared byte for
        // byte.
        QCOMPARE(QByteArray::fromStdString(fileUri(path.toStdString(), separator)), uri);
    }

    void settingsOfTheStandardListBox()
    {
        TListBox list;
        // The list allows one selection, never elides, never edits, and never shows a horizontal
        // bar. Uniform item sizes let it skip measuring each line.
        QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(list.textElideMode(), Qt::ElideNone);
        QVERIFY(list.uniformItemSizes());
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void longLinesAreCutAndNeverScrollSideways()
    {
        TListBox list;
        // At this size two 13-pixel lines need no vertical scroll bar, while twenty-two lines do.
        list.setGeometry(24, 188, 377, 137);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.Add("/short.pas");
        list.Add("/" + std::string(600, 'w') + ".pas");
        QCoreApplication::processEvents();
        // The short wait lets the list settle its layout and scroll bars before their visibility
        // is read.
        QTest::qWait(20);
        QVERIFY(!list.verticalScrollBar()->isVisible());
        // With no eliding and no horizontal bar, the 600-character line is cut at the viewport's
        // edge. The horizontal maximum stays 0, so selecting that line cannot scroll sideways.
        QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
        const QRect row = list.visualRect(list.model()->index(1, 0));
        QCOMPARE(row.height(), 13);
        QVERIFY(row.right() < list.viewport()->width());
        list.setCurrentIndex(list.model()->index(1, 0));
        QCOMPARE(list.horizontalScrollBar()->value(), 0);

        for (int i = 0; i < 20; ++i)
            list.Add("/more.pas");
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QVERIFY(list.verticalScrollBar()->isVisible());
    }

    void takesAMillionLines()
    {
        TListBox list;
        list.setGeometry(24, 188, 377, 137);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // A million lines appended through the sink before any event processing must still reach
        // the model in one rowsInserted.
        QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
        TListBoxSink sink(list);
        constexpr int kLines = 1'000'000;
        const std::string prefix = "/home/user/projects/zorvane/src/some/deeper/directory/file";
        for (int i = 0; i < kLines; ++i)
            sink.append(prefix + std::to_string(i) + ".pas");
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(list.Count(), kLines);
        QCOMPARE(list.model()->rowCount(), kLines);
        // After scrollToBottom, the last row's rectangle must overlap the viewport, which shows
        // the view can reach the end of a million rows.
        list.scrollToBottom();
        const QModelIndex last = list.model()->index(kLines - 1, 0);
        QCOMPARE(last.data().toString(), QString::fromStdString(prefix + std::to_string(kLines - 1) + ".pas"));
        QVERIFY(list.viewport()->rect().intersects(list.visualRect(last)));
        // Clear must empty a model of a million rows in one step as well.
        list.Clear();
        QCOMPARE(list.model()->rowCount(), 0);
    }
};

int main(int argc, char** argv)
{
    // The application object is made before the test object and its widgets, and qExec reads the
    // command line to choose which test functions run.
    zorvane::app::TApplication application(argc, argv);
    ListBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_box_test.moc"
