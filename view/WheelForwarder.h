// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

class QWheelEvent;
class QWidget;

// The wheel over a widget that lies on a scrolled widget (the picker on the
// grid), or over its parts (the picker's field takes the wheel before the
// picker sees it), is the view's: each one goes to the handler, and the
// widget neither takes it nor the focus. A list that such a widget opens is a
// window of its own and keeps its wheel.
class WheelForwarder : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QWheelEvent &wheel)>;

    // Watches the widgets that come to lie on host, each from the time it
    // is made ready to be shown (host's ChildPolished, see watchChild).
    WheelForwarder(QWidget *host, Handler handler);

    // Watches child, a widget on the host, and the widgets inside it.
    void watchChild(QObject *child);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_host;
    Handler m_handler;
};
