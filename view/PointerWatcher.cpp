// SPDX-License-Identifier: MIT
#include "view/PointerWatcher.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

PointerWatcher::PointerWatcher(QWidget *widget, Handlers handlers)
    : QObject(widget), m_widget(widget), m_handlers(std::move(handlers)),
      m_unplaced(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
    qApp->installEventFilter(this);
}

PointerWatcher::~PointerWatcher()
{
    qApp->removeEventFilter(this);
}

void PointerWatcher::lookAgain()
{
    // The X server tells the window that the pointer is back over it only
    // when its grab allows; asked, it always tells where the pointer is and
    // which window lies there. A Wayland client knows no place on the
    // screen, but there the compositor always tells the window.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        QApplication::activePopupWidget())
        return;
    QWindow *window = m_widget->window()->windowHandle();
    const QPoint global = QCursor::pos();
    if (window && QGuiApplication::topLevelAt(global) == window)
        m_handlers.entered(window->mapFromGlobal(QPointF(global)));
}

bool PointerWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // What the window system delivers goes to a window first; the widgets
    // get it from there.
    if (!watched->isWindowType())
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) {
        // While a pop-up is open it takes every press, inside it or not, and
        // closes on one outside.
        auto *window = static_cast<QWindow *>(watched);
        // Qt pairs two presses into a double-click by their places on the
        // screen, which a Wayland client does not know: there each window
        // has a place of its own, and a press in the window after one in a
        // box that has closed seems far from it.
        const bool closed =
            m_pressed && m_unplaced && (!m_pressWindow || !m_pressWindow->isVisible());
        m_pressWindow = window;
        m_pressed = true;
        m_handlers.pressed(static_cast<QMouseEvent *>(event)->timestamp(),
                           QApplication::activePopupWidget() != nullptr, closed);
        return false;
    }
    const bool ours = watched == m_widget->window()->windowHandle();
    if (type == QEvent::Hide && !ours) {
        // A pop-up, a box or a dialog has gone, perhaps from under the
        // pointer, once its hiding is over.
        QMetaObject::invokeMethod(this, &PointerWatcher::lookAgain, Qt::QueuedConnection);
        return false;
    }
    if (type != QEvent::MouseMove && type != QEvent::Enter && type != QEvent::Leave)
        return false;
    if (!ours) {
        // Over a pop-up or a box, or a press held from it.
        if (type != QEvent::Leave)
            m_handlers.left();
        return false;
    }
    // A pop-up takes the pointer wherever it is until it closes; what lies
    // under it is no concern of the window's meanwhile.
    if (type == QEvent::Leave || QApplication::activePopupWidget())
        m_handlers.left();
    else if (type == QEvent::Enter)
        m_handlers.entered(static_cast<QEnterEvent *>(event)->position());
    else
        m_handlers.moved(static_cast<QMouseEvent *>(event)->position());
    return false;
}
