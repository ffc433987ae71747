// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Looks at a window's frame for a while after the window is shown: every
// 20 ms for 3 s, long enough for a window manager on a busy machine to frame
// it. Qt sends no event when a window manager frames a window without moving
// it, so its frame is known only by looking.
class FrameWatch
{
public:
    // look runs on each tick of the watch.
    explicit FrameWatch(std::function<void()> look);
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    // From the window's show on; again from the start when it is called again.
    void start();
    void stop();
    // Whether it was ever started.
    bool started() const { return m_shown.isValid(); }

private:
    QTimer m_timer;
    QElapsedTimer m_shown;
};
