// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <functional>

class QWidget;

// Hears the pointer as the window system hands it to the application's
// windows, before any widget gets it: every press of a button in any window
// (a pop-up, a box, a menu), and where the pointer is over the window of the
// widget it watches for. A widget hears only of the presses and moves that
// reach it; a double-click of the window system pairs presses wherever they
// landed.
class PointerWatcher : public QObject
{
    Q_OBJECT

public:
    struct Handlers
    {
        // A press in any window; toPopup while a pop-up takes every press;
        // afterClosedWindow when the press before it went to a window that
        // is gone or hidden now, where the window system's places cannot
        // tell whether the two make a double-click (Wayland).
        std::function<void(quint64 timestamp, bool toPopup, bool afterClosedWindow)> pressed;
        // The pointer over the window at pos, in the window's coordinates:
        // moved over it, or come back over it (a window that lay above it
        // has gone, or the pointer came in from outside). After a window of
        // the application goes, the watcher looks where the pointer is.
        std::function<void(const QPointF &pos)> moved;
        std::function<void(const QPointF &pos)> entered;
        // Over another window or none.
        std::function<void()> left;
    };

    // Watches the application for widget's window; a child of widget.
    PointerWatcher(QWidget *widget, Handlers handlers);
    ~PointerWatcher() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the pointer is now, after a window of the application went.
    void lookAgain();

    QWidget *m_widget;
    Handlers m_handlers;
    // The window of the last press.
    QPointer<QWindow> m_pressWindow;
    bool m_pressed = false;
    // Whether the windows' places on the screen are unknown.
    bool m_unplaced;
};
