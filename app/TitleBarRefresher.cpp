// SPDX-License-Identifier: MIT
#include "app/TitleBarRefresher.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

TitleBarRefresher::TitleBarRefresher(QWidget *window) : QObject(window), m_window(window)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->installEventFilter(this);
}

bool TitleBarRefresher::eventFilter(QObject *watched, QEvent *event)
{
    // One pixel of the window is enough for a new frame, and with it the
    // decoration, to go to the compositor; the caption changes with every
    // hover, so the rest of the window is not painted again.
    if (watched == m_window && event->type() == QEvent::WindowTitleChange && m_window->isVisible())
        m_window->update(0, 0, 1, 1);
    return QObject::eventFilter(watched, event);
}
