// SPDX-License-Identifier: MIT
#include "layout/LayoutFile.h"

#include "fileservice/FileOpen.h"
#include "fileservice/SystemCalls.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

ReadResult readLayout(const std::string &path, LayoutBytes &bytes)
{
    // A named pipe with no writer, or a terminal, would hold the open or a
    // read until someone else acts: they are opened with O_NONBLOCK and give
    // what they hold at once, the rest of the layout read as if the file had
    // ended there. A plain file reads as ever.
    const OpenedFile file = openForReading(path, false);
    if (!file.file.isOpen()) {
        ReadResult failed;
        failed.error = file.error;
        return failed;
    }
    return readLayoutFrom(file.file.get(), bytes);
}

ReadResult readLayoutFrom(int fd, LayoutBytes &bytes)
{
    ReadResult result;
    result.opened = true;
    std::size_t &done = result.bytesRead;
    while (done < bytes.size()) {
        const ssize_t got =
            retryInterrupted([&] { return ::read(fd, bytes.data() + done, bytes.size() - done); });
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
    const ssize_t got = retryInterrupted([&] { return ::read(fd, &extra, 1); });
    // A pipe with nothing more waiting (EAGAIN) is not known to be longer.
    result.longer = got > 0;
    return result;
}

SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes)
{
    return writeFile(path,
                     std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}
