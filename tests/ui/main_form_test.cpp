// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it is stored (controls, texts, tab order, size and
// place), its skin, and the error display as the window's handlers meet it.
#include "app/tapplication.h"
#include "ui/form.h"
#include "ui/handler_errors.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

using zorvane::ui::MainForm;
using zorvane::ui::TMainForm;

namespace {

// What the error display showed.
struct ShownBox {
    // Set only when a visible QMessageBox was found and read, so a caller's QTRY_VERIFY on it
    // fails if no box ever came up.
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // True only when the box is modal and its modality is application-wide, so a box modal to one
    // window alone does not count.
    bool modal = false;
    // The skin's mark on the box; an empty string when the property is unset, because an invalid
    // QVariant converts to an empty QString.
    QString boxSkin;
    QString okButtonSkin;
    // Runs while the box is still up and before OK is pressed, so a test can sample its own state
    // at the moment the message shows.
    std::function<void()> whileOpen;
};

// Waits for the next message box, notes what it shows and presses its OK
// button, as a user would.
void closeNextMessageBox(ShownBox& seen, int triesLeft = 500)
{
    // Polls by re-arming a single-shot timer: with the default 500 tries at 10 ms each, it waits
    // about five seconds before giving up and leaves `seen.shown` false. The timer also fires
    // inside the box's own event loop, which is why the caller arms it before the click that opens
    // the box. `seen` is captured by reference and is written when the box is found.
    QTimer::singleShot(10, [&seen, triesLeft] {
        // The cast yields null for a modal widget that is not a message box, so such a widget is
        // treated like no box and polling goes on.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            if (triesLeft > 0)
                closeNextMessageBox(seen, triesLeft - 1);
            return;
        }
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Both conditions together rule out a box that is window-modal.
        seen.modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
        seen.boxSkin = box->property(zorvane::ui::TSkinData::kSkinnedProperty).toString();
        // Reads the skin's mark off the OK button itself, which shows that the skin reaches
        // widgets created inside the box.
        seen.okButtonSkin = box->button(QMessageBox::Ok)->property(zorvane::ui::TSkinData::kSkinnedProperty).toString();
        if (seen.whileOpen)
            seen.whileOpen();
        // Clicking OK ends the box's modal loop, so the code that opened the box carries on from
        // there.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

// Tries the control kinds the window uses, in order, and returns an empty string for any other
// widget, such as the drive picker or the tree.
QString textOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* bar = qobject_cast<const zorvane::ui::TStatusBar*>(control))
        return bar->panelText();
    return {};
}

// The title every error box in this program must carry.
const QString kAppTitle = QStringLiteral("zorvane_main_form_tests");

}  // namespace

// The slots run in declaration order against one window that initTestCase creates, and several of
// them rely on state that earlier ones leave behind, such as the "*.pas" mask and the active
// window. closeButtonClosesTheWindow hides the window, so it comes last.
class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_form = std::make_unique<TMainForm>();
        // Constructing the window sets the global MainForm pointer to it; cleanupTestCase checks
        // that destroying the window clears the pointer again.
        QCOMPARE(MainForm, m_form.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanupTestCase()
    {
        m_form.reset();
        QCOMPARE(MainForm, nullptr);
    }

    void window()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Zorvanev1.2"));
        // The same fixed size is checked again after the resize attempts and after the skin is
        // switched off and on.
        QCOMPARE(m_form->size(), QSize(408, 352));
        QCOMPARE(m_form->font().pointSize(), 8);
        QCOMPARE(m_form->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(m_form->font().styleHint(), QFont::SansSerif);
        QCOMPARE(m_form->lbFiles->ItemHeight(), 13);
        QCOMPARE(m_form->stat1->panelText(), QStringLiteral("https://zorvane.example"));
        QCOMPARE(m_form->stat1->panel()->alignment(), Qt::AlignCenter);
        QVERIFY(m_form->stat1->isSizeGripEnabled());
    }

    void fieldsKeepTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"dcbDrives", "edtFileMask", "lblFileMask", "btnSearchForFiles", "lbFiles",
                                 "dolDirectories", "Label1", "btnClose", "SkinData1", "SkinCaption1", "stat1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void fieldsKeepTheirNames()
    {
        QFETCH(QString, name);
        // findChild searches by objectName at any depth, so each stored field name must still be
        // set as the object's name.
        QVERIFY(m_form->findChild<QObject*>(name) != nullptr);
    }

    void control_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab");  // -1: not in the tab order

        QTest::newRow("lblFileMask") << "lblFileMask" << QRect(260, 0, 60, 13) << "文件名称：" << -1;
        QTest::newRow("Label1") << "Label1" << QRect(24, 0, 60, 13) << "搜索路径：" << -1;
        // The tab values run from 0 to 5 and give the tab order: drive picker, mask, search
        // button, file list, tree, close button. The tree follows the list even though it sits
        // above it.
        QTest::newRow("dcbDrives") << "dcbDrives" << QRect(28, 24, 213, 19) << "" << 0;
        QTest::newRow("edtFileMask") << "edtFileMask" << QRect(260, 24, 141, 21) << "*.pas" << 1;
        QTest::newRow("btnSearchForFiles") << "btnSearchForFiles" << QRect(328, 68, 73, 33) << "搜索" << 2;
        QTest::newRow("lbFiles") << "lbFiles" << QRect(24, 188, 377, 137) << "" << 3;
        QTest::newRow("dolDirectories") << "dolDirectories" << QRect(28, 52, 213, 121) << "" << 4;
        QTest::newRow("btnClose") << "btnClose" << QRect(328, 116, 73, 33) << "关闭" << 5;
        // The status bar spans the whole width at the bottom: 328 + 24 = 352, the window's height.
        QTest::newRow("stat1") << "stat1" << QRect(0, 328, 408, 24) << "https://zorvane.example" << -1;
    }

    void control()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, tab);

        auto* control = m_form->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // Each control is a direct child of the window, not of some inner container.
        QCOMPARE(control->parentWidget(), m_form.get());
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        // Controls whose expected text is empty are checked only when they are labels, because
        // textOf gives an empty string for the combo box, list and tree whatever they hold.
        if (!text.isEmpty() || qobject_cast<QLabel*>(control) != nullptr)
            QCOMPARE(textOf(control), text);

        // A negative tab value means the control must not take focus from the Tab key.
        if (tab < 0) {
            QVERIFY((control->focusPolicy() & Qt::TabFocus) == 0);
            return;
        }
        // Tab from the first control reaches this one after `tab` presses.
        m_form->activateWindow();
        // Tab presses move focus only inside the active window, and an earlier row or test may
        // have left another window active.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->dcbDrives->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), m_form->dcbDrives);
        // Each press goes to whichever widget has the focus now. For btnSearchForFiles, with tab
        // 2, focus moves from the drive picker to the mask and then to the button.
        for (int i = 0; i < tab; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
    }

    void tabWrapsToTheDrivePicker()
    {
        m_form->btnClose->setFocus(Qt::TabFocusReason);
        // From the last control in the order, index 5, one Tab wraps around to index 0.
        QTest::keyClick(m_form->btnClose, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_form->dcbDrives);
    }

    void firstShowGivesTheDrivePickerTheFocus()
    {
        {
            // Constructing a second window points MainForm at it, and destroying it at the end of
            // the block clears MainForm.
            TMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QCOMPARE(QApplication::focusWidget(), form.dcbDrives);
        }
        // Points MainForm back at the shared window, and makes that window active again, for the
        // slots that follow.
        MainForm = m_form.get();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void firstShowCentresOnThePrimaryScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = m_form->frameGeometry();
        // Centred means half the spare room on each side. On a screen 1920 wide with a frame 416
        // wide, x is 752; std::max gives 0 when the frame is wider than the screen.
        QCOMPARE(frame.x() - screen.x(), std::max(0, (screen.width() - frame.width()) / 2));
        QCOMPARE(frame.y() - screen.y(), std::max(0, (screen.height() - frame.height()) / 2));

        // Later showings keep the window where it is.
        m_form->move(10, 20);
        // A hide and show stands for a later showing, which must not centre the window again.
        m_form->hide();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QCOMPARE(m_form->pos(), QPoint(10, 20));
    }

    void firstShowOfTheDrivePickerSetsTheTree()
    {
        QVERIFY(!m_form->dolDirectories->Drive().empty());
        QCOMPARE(m_form->dolDirectories->Drive(), m_form->dcbDrives->Drive());
        // On first show the tree takes the picker's drive and opens at its root, so its directory
        // equals the drive.
        QCOMPARE(m_form->dolDirectories->Directory(), m_form->dcbDrives->Drive());
    }

    void enterAndEscapePressNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void enterAndEscapePressNothing()
    {
        QFETCH(int, key);
        // Neither button is default or auto-default, so Return in the line edit has no button to
        // press.
        QVERIFY(!m_form->btnSearchForFiles->isDefault() && !m_form->btnSearchForFiles->autoDefault());
        QVERIFY(!m_form->btnClose->isDefault() && !m_form->btnClose->autoDefault());
        QSignalSpy search(m_form->btnSearchForFiles, &QPushButton::clicked);
        QSignalSpy close(m_form->btnClose, &QPushButton::clicked);
        // A known line in the list shows whether a search ran, because a search would replace it.
        m_form->lbFiles->Clear();
        m_form->lbFiles->Add("kept");
        m_form->edtFileMask->setFocus();
        QTest::keyClick(m_form->edtFileMask, Qt::Key(key));
        // Lets any queued click or close run before the spies are counted.
        QCoreApplication::processEvents();
        QCOMPARE(search.count(), 0);
        QCOMPARE(close.count(), 0);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->lbFiles->Count(), 1);
        QCOMPARE(m_form->edtFileMask->text(), QStringLiteral("*.pas"));
    }

    void resizeRequestsAreRefused()
    {
        // Equal minimum and maximum sizes fix the window at its stored size.
        QCOMPARE(m_form->minimumSize(), QSize(408, 352));
        QCOMPARE(m_form->maximumSize(), QSize(408, 352));
        m_form->resize(600, 500);
        QCOMPARE(m_form->size(), QSize(408, 352));
        m_form->resize(200, 100);
        QCOMPARE(m_form->size(), QSize(408, 352));

        // Dragging the status bar's size grip.
        auto* grip = m_form->stat1->findChild<QSizeGrip*>();
        // The grip exists because the status bar's size grip is enabled.
        QVERIFY(grip != nullptr);
        const QPoint start = grip->rect().center();
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(60, 40));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(60, 40));
        // A drag of 60 by 40 pixels still leaves the size unchanged.
        QCOMPARE(m_form->size(), QSize(408, 352));
    }

    void maskFieldIsReadWhole()
    {
        QCOMPARE(m_form->edtFileMask->maxLength(), 32767);
        // Leading, trailing and inner spaces all survive, so the field does no trimming.
        m_form->edtFileMask->setText(QStringLiteral("  *.p s  "));
        QCOMPARE(m_form->edtFileMask->text(), QStringLiteral("  *.p s  "));
        // Puts back the stored mask that later slots start from.
        m_form->edtFileMask->setText(QStringLiteral("*.pas"));
    }

    void skinMarksControlsButNotLabels()
    {
        QVERIFY(m_form->SkinData1->Active());
        // An active skin installs an application-wide style sheet.
        QVERIFY(!qApp->styleSheet().isEmpty());
        const char* property = zorvane::ui::TSkinData::kSkinnedProperty;
        // The window is marked "window" and each control "control"; labels carry no mark, which
        // reads back as an empty string.
        QCOMPARE(m_form->property(property).toString(), QStringLiteral("window"));
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_form->dcbDrives, m_form->edtFileMask, m_form->btnSearchForFiles,
                                             m_form->lbFiles, m_form->dolDirectories, m_form->btnClose, m_form->stat1})
            QCOMPARE(control->property(property).toString(), QStringLiteral("control"));
        QCOMPARE(m_form->lblFileMask->property(property).toString(), QString());
        QCOMPARE(m_form->Label1->property(property).toString(), QString());
        QCOMPARE(m_form->SkinCaption1->Active(), true);
    }

    // A sheet that cannot be read is reported, not taken for an empty one.
    void skinSheetThatCannotBeReadIsReported()
    {
        // ignoreMessage makes the test fail if this critical message is never logged, so a sheet
        // that cannot be read must be reported.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Cannot read the skin's style sheet "
                                                                              ":/skin/missing\\.qss: .+")));
        // The empty result alone cannot be told from an empty sheet; the logged message is what
        // tells them apart.
        QVERIFY(zorvane::ui::TSkinData::styleSheetFrom(QStringLiteral(":/skin/missing.qss")).isEmpty());

        const QString compiledIn = zorvane::ui::TSkinData::styleSheet();
        // The built-in sheet must refer to the mark property, or none of its selectors could match
        // the marked widgets.
        QVERIFY(compiledIn.contains(QLatin1String(zorvane::ui::TSkinData::kSkinnedProperty)));
    }

    void skinHonoursDisableTag()
    {
        const char* property = zorvane::ui::TSkinData::kSkinnedProperty;
        QCOMPARE(m_form->SkinData1->DisableTag(), 99);

        // A control created after the skin is active and tagged 99 is left unmarked once it is
        // shown.
        auto* tagged = new QPushButton(QStringLiteral("x"), m_form.get());
        tagged->setProperty("tag", 99);
        tagged->setGeometry(0, 0, 1, 1);
        tagged->show();
        QCOMPARE(tagged->property(property).toString(), QString());
        // Deleted at once so it is not among the window's direct children when
        // windowIsTheSameWithTheSkinOff lists them.
        delete tagged;

        // A top-level window tagged 99 is left unmarked, and so is the control inside it.
        QWidget window;
        window.setProperty("tag", 99);
        auto* inside = new QPushButton(QStringLiteral("y"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.property(property).toString(), QString());
        QCOMPARE(inside->property(property).toString(), QString());

        // An untagged window of its own still gets its controls marked, so the skin reaches
        // windows other than the main one.
        QWidget plain;
        auto* skinned = new QPushButton(QStringLiteral("z"), &plain);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(skinned->property(property).toString(), QStringLiteral("control"));

        // The windows shown here took the activation, and later slots expect the main window to be
        // active.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void windowIsTheSameWithTheSkinOff()
    {
        QList<QRect> before;
        // Only direct children are taken, in findChildren's order; the same list is compared twice
        // below.
        const auto controls = m_form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls)
            before.append(control->geometry());
        const QImage skinned = m_form->grab().toImage();
        m_form->SkinData1->setActive(false);
        QVERIFY(qApp->styleSheet().isEmpty());
        // The skin shows: the window looks different without it, the
        // labels' text aside.
        const QImage plain = m_form->grab().toImage();
        QCOMPARE(plain.size(), skinned.size());
        // The full images differ, and so does each listed control's area; labels are not compared
        // because they carry no skin.
        QVERIFY(plain != skinned);
        for (QWidget* control : std::initializer_list<QWidget*>{m_form->btnSearchForFiles, m_form->edtFileMask,
                                                                m_form->dcbDrives, m_form->stat1}) {
            const QRect area = control->geometry();
            QVERIFY2(plain.copy(area) != skinned.copy(area), qPrintable(control->objectName()));
        }
        // Lets any relayout from the style change happen before the geometries are compared.
        QCoreApplication::processEvents();
        QCOMPARE(m_form->size(), QSize(408, 352));
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), before[i]);
        // Turning the skin back on must not move or resize any control either.
        m_form->SkinData1->setActive(true);
        QVERIFY(!qApp->styleSheet().isEmpty());
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), before[i]);
    }

    void errorFromTheSearchIsShownAndTheWindowRunsOn()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->lbFiles->Clear();
        // With room for three lines and the mask "*", the list refuses the fourth line, and that
        // refusal becomes the error the box shows.
        m_form->lbFiles->setCapacity(3);
        m_form->edtFileMask->setText(QStringLiteral("*"));

        ShownBox seen;
        // Armed before the click, because the click does not return until the box is closed.
        closeNextMessageBox(seen);
        QTest::mouseClick(m_form->btnSearchForFiles, Qt::LeftButton);
        QTRY_VERIFY(seen.shown);
        QCOMPARE(seen.title, kAppTitle);
        QCOMPARE(seen.text, QStringLiteral("Unable to insert a line."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(seen.modal);

        // The lines appended before the error stay and are shown.
        QCOMPARE(m_form->lbFiles->Count(), 3);
        // QTRY is used because the view learns of the new lines through a batched announcement, so
        // its row count may lag behind Count().
        QTRY_COMPARE(m_form->lbFiles->model()->rowCount(), 3);

        // The window is usable again.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(m_form->isVisible() && m_form->isEnabled());
        QTRY_VERIFY(m_form->isActiveWindow());
        m_form->edtFileMask->setFocus();
        m_form->edtFileMask->selectAll();
        QTest::keyClicks(m_form->edtFileMask, QStringLiteral("*.pas"));
        QCOMPARE(m_form->edtFileMask->text(), QStringLiteral("*.pas"));
        // Restores an unlimited capacity for the slots that follow.
        m_form->lbFiles->setCapacity(INT_MAX);
    }

    void errorFromAnyHandlerAfterItsCleanUp()
    {
        bool cleanedUp = false;
        bool cleanedUpWhenShown = false;
        QPushButton button(QStringLiteral("fail"), m_form.get());
        button.setGeometry(0, 0, 10, 10);
        button.show();
        // The slot throws with nothing wrapped around it; the box still appears, so an exception
        // that escapes a slot reaches the error display.
        connect(&button, &QPushButton::clicked, this, [&cleanedUp] {
            struct CleanUp {
                bool& done;
                // The destructor runs only when the stack unwinds, and it marks that the clean-up
                // happened.
                ~CleanUp() { done = true; }
            } cleanUp{cleanedUp};
            throw std::runtime_error("Cannot read drive q:");
        });
        ShownBox seen;
        // Samples the flag while the box is up; a true value means unwinding finished before the
        // message appeared.
        seen.whileOpen = [&] { cleanedUpWhenShown = cleanedUp; };
        closeNextMessageBox(seen);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_VERIFY(seen.shown);
        QVERIFY(cleanedUpWhenShown);
        QCOMPARE(seen.title, kAppTitle);
        // The display adds a full stop to the exception's text: "Cannot read drive q:" becomes
        // "Cannot read drive q:.".
        QCOMPARE(seen.text, QStringLiteral("Cannot read drive q:."));
        // The skin takes the program's message boxes too.
        QCOMPARE(seen.boxSkin, QStringLiteral("window"));
        QCOMPARE(seen.okButtonSkin, QStringLiteral("control"));

        // A second error is shown just the same.
        ShownBox again;
        closeNextMessageBox(again);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_VERIFY(again.shown);
        QCOMPARE(again.text, QStringLiteral("Cannot read drive q:."));
    }

    // A handler hands its error on at its own boundary: the message is shown
    // once, after the handler's clean-up, and whatever else the signal
    // reaches still runs, which an exception travelling through the signal
    // would have skipped.
    void aHandlerHandsItsErrorOnAtItsOwnBoundary_data()
    {
        // Kind 0 throws a std::exception, kind 1 std::bad_alloc, and kind 2 an int.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // A std::exception shows its own text with a full stop; bad_alloc and any other thrown
        // type get fixed texts.
        QTest::newRow("std::exception") << 0 << QStringLiteral("File access denied.");
        QTest::newRow("bad_alloc") << 1 << QStringLiteral("Out of memory.");
        QTest::newRow("anything else") << 2 << QStringLiteral("Unknown error.");
    }
    void aHandlerHandsItsErrorOnAtItsOwnBoundary()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QPushButton button(QStringLiteral("fail"), m_form.get());
        button.setGeometry(0, 0, 10, 10);
        button.show();
        bool cleanedUp = false;
        bool cleanedUpWhenShown = false;
        int laterSlots = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            // runHandler catches the error inside this slot, so it never travels back through the
            // signal.
            zorvane::ui::runHandler([&] {
                struct CleanUp {
                    bool& done;
                    ~CleanUp() { done = true; }
                } cleanUp{cleanedUp};
                if (kind == 0)
                    throw std::runtime_error("File access denied");
                if (kind == 1)
                    throw std::bad_alloc();
                throw 42;
            });
        });
        // Connected after the failing slot, so it runs only if the failing slot returned normally.
        connect(&button, &QPushButton::clicked, this, [&laterSlots] { ++laterSlots; });
        ShownBox seen;
        seen.whileOpen = [&] { cleanedUpWhenShown = cleanedUp; };
        closeNextMessageBox(seen);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_VERIFY(seen.shown);
        QVERIFY(cleanedUpWhenShown);
        QCOMPARE(seen.title, kAppTitle);
        QCOMPARE(seen.text, shown);
        // Exactly one call: the later slot ran despite the first slot's error, and no second
        // emission happened.
        QCOMPARE(laterSlots, 1);
    }

    void closeButtonClosesTheWindow()
    {
        QTest::mouseClick(m_form->btnClose, Qt::LeftButton);
        // The window is only hidden here; destroying it is left to cleanupTestCase.
        QVERIFY(!m_form->isVisible());
    }

private:
    // Owned here and destroyed in cleanupTestCase, which also checks that MainForm was cleared.
    std::unique_ptr<TMainForm> m_form;
};

int main(int argc, char** argv)
{
    // Created before any widget, so every window in the test uses this application object.
    zorvane::app::TApplication application(argc, argv);
    // Closing the window under test must not end the test run.
    application.setQuitOnLastWindowClosed(false);
    MainFormTest test;
    // qExec runs the private slots in declaration order.
    return QTest::qExec(&test, argc, argv);
}

#include "main_form_test.moc"
