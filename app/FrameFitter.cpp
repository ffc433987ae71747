// SPDX-License-Identifier: MIT
#include "app/FrameFitter.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The frame rectangle moved, and cut where it is larger, so that it lies on
// available; left as it is where it does already.
QRect fitted(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int left = std::clamp(frame.left(), available.left(),
                                available.left() + available.width() - size.width());
    const int top = std::clamp(frame.top(), available.top(),
                               available.top() + available.height() - size.height());
    return QRect(QPoint(left, top), size);
}

} // namespace

FrameFitter::FrameFitter(QWidget *window)
    : QObject(window), m_window(window), m_designed(window->pos(), window->size()),
      m_watch([this] { fitOnceFramed(); })
{
    window->installEventFilter(this);
}

bool FrameFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // The first time only, before any window manager has framed it:
            // on the screen with the frame known so far (none, where no
            // window manager runs).
            if (m_watch.started())
                break;
            fit();
            m_watch.start();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            fitOnceFramed();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QMargins FrameFitter::frame() const
{
    const QWindow *window = m_window->windowHandle();
    return window ? window->frameMargins() : QMargins();
}

void FrameFitter::fitOnceFramed()
{
    // Without a window manager there is no frame, and nothing more to do;
    // one that frames the window without moving it is seen by the watch.
    if (frame().isNull())
        return;
    m_window->removeEventFilter(this);
    m_watch.stop();
    fit();
    deleteLater();
}

void FrameFitter::fit()
{
    const QMargins margins = frame();
    QRect outer = m_designed;
    if (const QScreen *screen = m_window->screen())
        outer = fitted(outer, screen->availableGeometry());
    // A window's place is its frame's.
    if (m_window->pos() != outer.topLeft())
        m_window->move(outer.topLeft());
    const QSize inside =
        outer.size().shrunkBy(margins).expandedTo(QSize(1, 1)).boundedTo(outer.size());
    if (m_window->size() != inside)
        m_window->resize(inside);
}
