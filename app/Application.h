// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler is shown in
// the error box and the event loop goes on: Qt itself lets no exception pass.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
