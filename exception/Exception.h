// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The base class of the errors that the program reports in its error box.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);

    // The text that the error box shows.
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};
