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

#ifdef ZORVANE_WATCHES_XCB
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>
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

#ifdef ZORVANE_WATCHES_XCB
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atomNamed(xcb_connection_t* connection, std::string_view name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of `property` on `window`, as many as it has up to 1024.
std::vector<uint32_t> propertyValues(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type)
{
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE)
        return values;
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (reply && reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

// What the window manager says of the frame around `window`: the extents
// it announced (_NET_FRAME_EXTENTS: left, right, top, bottom), none yet
// when it announces frames but has not framed this window, or nothing to
// go by when it does not announce them at all.
enum class FrameNews { Announced, NotYet, NotAnnounced };

FrameNews frameNews(xcb_window_t window, QMargins& frame)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return FrameNews::NotAnnounced;
    const xcb_atom_t extents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    const std::vector<uint32_t> values = propertyValues(connection, window, extents, XCB_ATOM_CARDINAL);
    if (values.size() == 4) {
        frame = QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                         static_cast<int>(values[3]));
        return FrameNews::Announced;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::vector<uint32_t> supported =
        propertyValues(connection, root, atomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), extents) != supported.end() ? FrameNews::NotYet
                                                                                     : FrameNews::NotAnnounced;
}

}  // namespace
#endif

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
#ifdef ZORVANE_WATCHES_XCB
    // On X11 a window manager that announces its frames is taken at its
    // word: while it builds a frame, the frame window may already have its
    // full size with the window not yet moved into it, which measured
    // gives a frame all on the right and at the bottom.
    if (window != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
        QMargins announced;
        switch (frameNews(static_cast<xcb_window_t>(window->winId()), announced)) {
        case FrameNews::Announced:
            return announced;
        case FrameNews::NotYet:
            return QMargins();
        case FrameNews::NotAnnounced:
            break;
        }
    }
#endif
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
