// SPDX-License-Identifier: MIT
#include "q9layout/StandardOutput.h"

#include "q9layout/CommandFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Readies the standard streams and reports through them. guardStandardStreams belongs before other
// files are opened, or one could land on a closed stream's number; it also ignores SIGPIPE, so a
// reader that has gone shows up as EPIPE, which printThen does not count as a failure.
void guardStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open gives the lowest free number, which is fd: those below are open.
        const int opened = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
}

void complain(const std::string &message)
{
    std::fprintf(stderr, "q9layout: %s\n", message.c_str());
}

int printThen(const std::string &text, int status)
{
    const int error = writeAll(STDOUT_FILENO, text);
    if (error == 0 || error == EPIPE)
        return status;
    complain(std::string("standard output: ") + std::strerror(error));
    return 2;
}
