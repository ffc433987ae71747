// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

// Repaints the title bar that Qt draws itself on Wayland when the window's
// caption changes. Qt marks that decoration for repainting on a new title but
// paints it only with the window's next frame, which a caption change alone
// does not bring; so the bar would keep the old caption until something else
// repaints. On other platforms the window manager draws the title bar, and
// this does nothing.
class TitleBarRefresher : public QObject
{
    Q_OBJECT

public:
    explicit TitleBarRefresher(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
