// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// Thrown to end the process with a status of its own. It unwinds to the
// program entry, so Qt is torn down in order on the way out.
class EndProcess
{
public:
    explicit EndProcess(int status) : m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// The application object. An error that escapes an event handler is shown in
// the error box and the event loop goes on: Qt itself lets no exception pass.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
