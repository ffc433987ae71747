// SPDX-License-Identifier: MIT
#include "FrameFitter.h"

#include <QEvent>
#include <QWidget>

FrameFitter::FrameFitter(QWidget *window)
    : QObject(window), m_window(window), m_outerSize(window->size())
{
    window->installEventFilter(this);
}

bool FrameFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        // Without a window manager there is no frame, and nothing to do.
        if (!frame.isEmpty()) {
            m_window->removeEventFilter(this);
            m_window->resize(m_outerSize - frame);
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}
