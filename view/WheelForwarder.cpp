// SPDX-License-Identifier: MIT
#include "view/WheelForwarder.h"

#include <QWheelEvent>
#include <QWidget>

// Diverts wheel events from widgets on the host to the handler: watchChild puts this object's
// filter on them, and eventFilter consumes what it forwards.
WheelForwarder::WheelForwarder(QWidget *host, Handler handler)
    : QObject(host), m_host(host), m_handler(std::move(handler))
{}

void WheelForwarder::watchChild(QObject *child)
{
    if (!child->isWidgetType())
        return;
    child->installEventFilter(this);
    // A filter sees only events sent to the object it is installed on, so nested widgets need it
    // too.
    const auto parts = child->findChildren<QWidget *>();
    for (QWidget *part : parts)
        part->installEventFilter(this);
}

bool WheelForwarder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Tested at each event, since the filter stays installed when a widget moves to another
        // parent or window.
        if (widget->window() == m_host->window() && m_host->isAncestorOf(widget)) {
            m_handler(*static_cast<QWheelEvent *>(event));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
