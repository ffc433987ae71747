// SPDX-License-Identifier: MIT
#include "app/FrameWatch.h"

namespace {

constexpr int WatchMilliseconds = 3000;
constexpr int WatchInterval = 20;

} // namespace

FrameWatch::FrameWatch(std::function<void()> look)
{
    m_timer.setInterval(WatchInterval);
    QObject::connect(&m_timer, &QTimer::timeout, [this, look = std::move(look)] {
        // The age is checked first, so a tick past 3000 ms stops the timer without another look.
        if (m_shown.elapsed() > WatchMilliseconds)
            m_timer.stop();
        else
            look();
    });
}

void FrameWatch::start()
{
    m_shown.start();
    m_timer.start();
}

void FrameWatch::stop()
{
    // m_shown stays valid, so started() still returns true after a stop.
    m_timer.stop();
}
