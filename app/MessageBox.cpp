// SPDX-License-Identifier: MIT
#include "app/MessageBox.h"

#include "app/ApplicationTitle.h"
#include "app/ScreenCentrer.h"
#include "exception/Exception.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The window of parent, or else the active one, while it is shown, under a
// Wayland compositor: there a window cannot place itself, and a box without
// a parent window goes where the compositor puts it, which may be anywhere,
// also behind the window.
QWidget *waylandParent(QWidget *parent)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QWidget *window = parent ? parent->window() : QApplication::activeWindow();
    return window && window->isVisible() ? window : nullptr;
}

void showBox(QMessageBox::Icon icon, const QString &text, const char *objectName, QWidget *given)
{
    // No parent elsewhere: the box stands over the whole application and
    // opens in the middle of the screen, not over the window. On Wayland it
    // is attached to the window, and the compositor places it over that.
    QWidget *parent = waylandParent(given);
    QMessageBox box(icon, QLatin1String(ApplicationTitle), text, QMessageBox::Ok, parent);
    if (!parent)
        new ScreenCentrer(&box);
    box.setObjectName(QLatin1String(objectName));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void ShowException(const Exception &error, QWidget *parent)
{
    showBox(QMessageBox::Critical, error.Message(), "ErrorBox", parent);
}

void ShowMessage(const QString &text, QWidget *parent)
{
    showBox(QMessageBox::NoIcon, text, "MessageBox", parent);
}
