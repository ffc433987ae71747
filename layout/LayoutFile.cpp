#include "LayoutFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>

ReadResult readLayout(const std::string &path, LayoutBytes &bytes)
{
    ReadResult result;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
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
        if (got < 0) // a read error, such as a folder's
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
    result.longer = got > 0;
    return result;
}
