// SPDX-License-Identifier: MIT
#include "app/ScreenCentrer.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

ScreenCentrer::ScreenCentrer(QWidget *window)
    : QObject(window), m_window(window), m_watch([this] {
          if (!m_window->isVisible())
              m_watch.stop();
          else
              follow();
      })
{
    window->installEventFilter(this);
}

bool ScreenCentrer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_watch.start();
            follow();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            follow();
            break;
        case QEvent::Hide:
            m_watch.stop();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentrer::follow()
{
    const QWindow *window = m_window->windowHandle();
    if (!window || !m_window->isVisible())
        return;
    // The platform's frame margins rather than the widget's frame geometry,
    // whose place can lag behind its size for a moment after framing.
    const QMargins frame = window->frameMargins();
    const QSize size = m_window->size();
    if (m_centred && frame == m_frame && size == m_size)
        return;
    m_centred = true;
    m_frame = frame;
    m_size = size;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(screen->geometry().center());
    // The place of the window inside its frame: a move would turn the frame's
    // place into that by the frame Qt knew last.
    const QPoint inside = outer.topLeft() + QPoint(frame.left(), frame.top());
    if (m_window->geometry().topLeft() != inside)
        m_window->setGeometry(QRect(inside, size));
}
