#include "ScreenCentrer.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

ScreenCentrer::ScreenCentrer(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool ScreenCentrer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
            if (m_window->isVisible() && m_window->frameGeometry().size() != m_centredSize)
                centre();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentrer::centre()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect frame = m_window->frameGeometry();
    m_centredSize = frame.size();
    // A top-level widget's position is its frame's, with or without a frame.
    QRect placed(QPoint(), frame.size());
    placed.moveCenter(screen->geometry().center());
    if (placed.topLeft() != frame.topLeft())
        m_window->move(placed.topLeft());
}
