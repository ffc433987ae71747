// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>

// Two rules of the system's calls that all our callers of them keep alike.

// Runs call again for as long as a signal interrupts it (EINTR), and gives
// the result of the call that ran to its end; errno is as that call left it.
template <typename Call> auto retryInterrupted(Call call) -> decltype(call())
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// Whether error says that the kernel or the filesystem lacks what was asked
// for, which a caller may do without.
inline bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}
