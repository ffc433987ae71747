// SPDX-License-Identifier: MIT
#include "exception/Exception.h"

// Keeps a UTF-8 copy so that what() can return a lasting pointer.
Exception::Exception(const QString &message) : m_message(message), m_what(message.toUtf8()) {}

const char *Exception::what() const noexcept
{
    return m_what.constData();
}
