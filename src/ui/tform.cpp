// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define ZORVANE_WATCHES_XCB 1
#endif

namespace zorvane::ui {

// An X11 window manager that is only starting may frame the window after it
// was shown, and even activated, and frame it where it stands: the window
// then neither moves nor changes size, and nothing tells the widget of its
// frame. The frame comes as a change of the window's _NET_FRAME_EXTENTS
// property; this watch hands every change of a property of the form's
// window on to the form, once Qt has taken it in.
class TForm::FrameWatch final : public QAbstractNativeEventFilter {
public:
    explicit FrameWatch(TForm& form) : m_form(&form) { QCoreApplication::instance()->installNativeEventFilter(this); }

    ~FrameWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
#ifdef ZORVANE_WATCHES_XCB
        if (eventType != "xcb_generic_event_t" || !m_form)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window != m_form->internalWinId())
            return false;
        // Filters see an event before Qt does: the form looks once Qt has
        // marked the frame as changed.
        QMetaObject::invokeMethod(
            m_form.data(),
            [form = m_form] {
                if (form)
                    form->centreOnceFramed();
            },
            Qt::QueuedConnection);
#else
        (void)eventType;
        (void)message;
#endif
        return false;
    }

private:
    QPointer<TForm> m_form;
};

TForm::TForm(QWidget* parent) : QWidget(parent) {}

TForm::~TForm() = default;

void TForm::AutoSize(QSize minimum)
{
    QRect extent(QPoint(0, 0), minimum);
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && !widget->isHidden())
            extent |= widget->geometry();
    }
    setFixedSize(extent.right() + 1, extent.bottom() + 1);
}

bool TForm::event(QEvent* event)
{
    // The show event comes before the window is mapped, so the first
    // placement is the one the window manager sees.
    if (event->type() == QEvent::Show && !m_shownBefore) {
        m_shownBefore = true;
        centreOnPrimaryScreen();
        if (frameMargins().isNull())
            m_frameWatch = std::make_unique<FrameWatch>(*this);
    } else if (m_frameWatch
               && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                   || event->type() == QEvent::WindowActivate)) {
        centreOnceFramed();
    }
    return QWidget::event(event);
}

// Asked of the window itself: the widget's own idea of its frame is brought
// up to date only when the window moves or changes size, and a window
// manager that frames a window where it stands does neither.
QMargins TForm::frameMargins() const
{
    const QWindow* window = windowHandle();
    const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
    // Where the window manager does not announce its frame's extents, Qt
    // measures the frame window, which a window manager still building it
    // may not have grown around the window yet: that is no frame either.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return QMargins();
    return frame;
}

void TForm::centreOnceFramed()
{
    const QMargins frame = frameMargins();
    if (!m_frameWatch || frame.isNull())
        return;
    // The window manager has framed the window: centre the frame, not the
    // client area, wherever the window manager put it. Without its frame
    // nobody could have moved the window yet.
    m_frameWatch.reset();
    centreOnPrimaryScreen();
}

void TForm::centreOnPrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect full = screen->geometry();
    // The frame is known only once the window manager has decorated the
    // window; until then the client area stands for the whole window.
    const QMargins frame = frameMargins();
    const QSize outer = size().grownBy(frame);
    const int x = std::max(0, (full.width() - outer.width()) / 2);
    const int y = std::max(0, (full.height() - outer.height()) / 2);
    // The client area's place, so that a frame the widget does not know of
    // yet cannot shift it.
    setGeometry(QRect(full.topLeft() + QPoint(x + frame.left(), y + frame.top()), size()));
}

}  // namespace zorvane::ui
