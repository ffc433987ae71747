// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>

class QAction;
class QWidget;

// The window's shortcuts while one of its pop-ups is open: the picker's
// list, the File menu, the field's right-click menu. Qt gives an open pop-up
// every key and matches no shortcut of the window behind it, so the key
// would be dropped without a word. The shortcut of one of the actions given
// closes the pop-ups and triggers the action, as choosing it from the menu
// does.
class PopupShortcuts : public QObject
{
    Q_OBJECT

public:
    PopupShortcuts(QWidget *window, QList<QAction *> actions);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether popup is one of the window's own, opened while no dialog or
    // box is open over it.
    bool ours(const QWidget *popup) const;

    QWidget *m_window;
    QList<QAction *> m_actions;
};
