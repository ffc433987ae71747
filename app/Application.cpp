// SPDX-License-Identifier: MIT
#include "app/Application.h"

#include "app/MessageBox.h"
#include "exception/Exception.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // An EndProcess matches neither handler and passes on to the caller.
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &error) {
        ShowException(error);
    } catch (const std::exception &error) {
        ShowException(Exception(QString::fromLocal8Bit(error.what())));
    }
    // Reached only once the error box is closed; the event is reported as not handled.
    return false;
}
