// SPDX-License-Identifier: MIT
#pragma once

#include "app/FrameWatch.h"

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// Keeps the place and size a window was designed with as those of its frame,
// caption bar included, as far as the screen lets it. Qt sizes a window
// without its frame, and the frame is known only once a window manager has
// framed the shown window; then the window is shrunk by it, once. Where the
// designed frame does not lie wholly on the screen's available area (a
// small screen, or a large scale), the window is moved onto it, and shrunk
// where it is larger; its scroll bars then show the rest.
class FrameFitter : public QObject
{
    Q_OBJECT

public:
    // Takes window's present place and size as the designed frame.
    explicit FrameFitter(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the window so that its frame, as far as it is known, is the
    // designed one fitted onto its screen.
    void fit();
    // fit() once, as soon as the window has a frame.
    void fitOnceFramed();
    QMargins frame() const;

    QWidget *m_window;
    QRect m_designed;
    FrameWatch m_watch;
};
