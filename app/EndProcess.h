// SPDX-License-Identifier: MIT
#pragma once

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
