// SPDX-License-Identifier: MIT
#include "LayoutFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>

ReadResult readLayout(const std::string &path, LayoutBytes &bytes)
{
    ReadResult result;
    // Without O_NONBLOCK a named pipe with no writer, or a terminal, would
    // hold the open or a read until someone else acts. With it a pipe,
    // socket or terminal gives what it holds at once, and the rest of the
    // layout is read as if the file had ended there; a plain file reads as
    // ever.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        result.error = errno;
        return result;
    }
    result.opened = true;
    std::size_t &done = result.bytesRead;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return result; // nothing more for now: as short as a short file
        if (got < 0)       // a read error, such as a folder's
            result.error = errno;
        if (got <= 0)
            return result;
        done += static_cast<std::size_t>(got);
    }
    // One byte more tells a file that is longer than a layout.
    std::uint8_t extra;
    ssize_t got;
    do {
        got = ::read(file.get(), &extra, 1);
    } while (got < 0 && errno == EINTR);
    // A pipe with nothing more waiting (EAGAIN) is not known to be longer.
    result.longer = got > 0;
    return result;
}
