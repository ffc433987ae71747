#include "FrameFitter.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

FrameFitter::FrameFitter(QWidget *window)
    : QObject(window), m_window(window), m_designed(window->pos(), window->size())
{
    window->installEventFilter(this);
}

QRect FrameFitter::fitted(const QRect &frame, const QRect &available)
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

bool FrameFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // Before any window manager has framed it: on the screen with
            // the frame known so far (none, where no window manager runs).
            fit();
            break;
        case QEvent::Move:
        case QEvent::Resize: {
            const QSize frame = m_window->frameGeometry().size() - m_window->size();
            // Without a window manager there is no frame, and nothing more
            // to do.
            if (!frame.isEmpty()) {
                m_window->removeEventFilter(this);
                fit();
                deleteLater();
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameFitter::fit()
{
    const QSize frame = m_window->frameGeometry().size() - m_window->size();
    QRect outer = m_designed;
    if (const QScreen *screen = m_window->screen())
        outer = fitted(outer, screen->availableGeometry());
    // A window's place is its frame's.
    if (m_window->pos() != outer.topLeft())
        m_window->move(outer.topLeft());
    const QSize inside = outer.size() - frame;
    if (m_window->size() != inside)
        m_window->resize(inside);
}
