// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps the size a window was designed with as its outer size, frame and
// caption bar included. Qt sizes a window without its frame, and the frame is
// known only once a window manager has framed the shown window; then the
// window is shrunk by it, once.
class FrameFitter : public QObject
{
    Q_OBJECT

public:
    // Takes window's present size as the outer size to keep.
    explicit FrameFitter(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSize m_outerSize;
};
