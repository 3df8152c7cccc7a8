// SPDX-License-Identifier: GPL-3.0-or-later
// The form class the main window derives from: a top-level widget with the
// stored-window behaviour of the original framework that the program relies
// on (placement at the screen centre, size following the controls).
#pragma once

#include <QMargins>
#include <QWidget>

#include <memory>

namespace zorvane::ui {

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

protected:
    // AutoSize: fixes the client size to the extent of the visible controls,
    // at least `minimum`. Every later resize request gets this size, so
    // neither the border nor a size grip can change it.
    void AutoSize(QSize minimum);

    bool event(QEvent* event) override;

private:
    class FrameWatch;

    // poScreenCenter: the outer window at half the difference between the
    // primary screen's full geometry and the window's size, at least 0.
    void centreOnPrimaryScreen();
    // Once the window manager's frame is known, centres the window again
    // with its frame and waits no longer.
    void centreOnceFramed();
    // The window manager's frame around the window, as the window system
    // knows it now; none before the window is framed.
    QMargins frameMargins() const;

    bool m_shownBefore = false;
    // Present from a first showing without a known frame until the window
    // manager's frame is known: tells of changes to the window's properties,
    // among them the frame's extents (X11 only).
    std::unique_ptr<FrameWatch> m_frameWatch;
};

}  // namespace zorvane::ui
