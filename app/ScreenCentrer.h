// SPDX-License-Identifier: MIT
#pragma once

#include "app/FrameWatch.h"

#include <QMargins>
#include <QObject>
#include <QSize>

class QWidget;

// Keeps a top-level window centred on its screen, frame included. Qt centres
// a dialog without a parent by a guessed frame (10 px at the sides, 40 px on
// top), and a window manager frames the window only after it is shown; so the
// window is placed again whenever its outer size changes. A window the user
// has moved stays where it was put, as its outer size does not change.
class ScreenCentrer : public QObject
{
    Q_OBJECT

public:
    explicit ScreenCentrer(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Centres the window again when its size or its frame has changed.
    void follow();

    QWidget *m_window;
    bool m_centred = false;
    QMargins m_frame;
    QSize m_size;
    FrameWatch m_watch;
};
