// SPDX-License-Identifier: MIT
#include "MessageBox.h"

#include "ApplicationTitle.h"
#include "Exception.h"
#include "ScreenCentrer.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void showBox(QMessageBox::Icon icon, const QString &text, const char *objectName)
{
    // No parent: the box stands over the whole application and opens in the
    // middle of the screen, not over the window.
    QMessageBox box(icon, QLatin1String(ApplicationTitle), text, QMessageBox::Ok);
    new ScreenCentrer(&box);
    box.setObjectName(QLatin1String(objectName));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void ShowException(const Exception &error)
{
    showBox(QMessageBox::Critical, error.Message(), "ErrorBox");
}

void ShowMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, text, "MessageBox");
}
