// SPDX-License-Identifier: MIT
#include "app/PopupShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

PopupShortcuts::PopupShortcuts(QWidget *window, QList<QAction *> actions)
    : QObject(window), m_window(window), m_actions(std::move(actions))
{
    qApp->installEventFilter(this);
}

bool PopupShortcuts::ours(const QWidget *popup) const
{
    // The window that the pop-up opened from, through pop-ups opened from
    // pop-ups; one of a dialog over the window is the dialog's.
    const QWidget *window = popup;
    while (window && window->windowType() == Qt::Popup)
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window == m_window && !QApplication::activeModalWidget();
}

bool PopupShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup || !ours(popup))
        return QObject::eventFilter(watched, event);
    const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
    for (QAction *action : std::as_const(m_actions)) {
        if (!action->isEnabled() || action->shortcut().isEmpty() || action->shortcut() != pressed)
            continue;
        // Every pop-up goes, as when the menu's item is chosen; one that
        // refuses to close is not waited for.
        for (int tries = 0; tries < 16; ++tries) {
            QWidget *open = QApplication::activePopupWidget();
            if (!open)
                break;
            open->close();
        }
        action->trigger();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
