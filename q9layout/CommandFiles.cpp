// SPDX-License-Identifier: MIT
#include "CommandFiles.h"

#include "CommandLine.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stream's whole content: the first bytes into the layout, the rest
// counted off and dropped, so that the writer is never left blocked or
// killed by a closed pipe.
ReadResult readToEnd(int fd, LayoutBytes &bytes)
{
    ReadResult result;
    result.opened = true;
    // A descriptor shared with the caller's shell (a terminal, a pipe opened
    // non-blocking elsewhere) must wait for its bytes here.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    char drop[65536];
    for (;;) {
        const bool filling = result.bytesRead < bytes.size();
        char *into = filling ? reinterpret_cast<char *>(bytes.data()) + result.bytesRead : drop;
        const std::size_t room = filling ? bytes.size() - result.bytesRead : sizeof drop;
        const ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.error = errno;
        if (got <= 0)
            break;
        if (filling)
            result.bytesRead += static_cast<std::size_t>(got);
        else
            result.longer = true;
    }
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags);
    return result;
}

} // namespace

ReadResult readInput(const std::string &path, LayoutBytes &bytes)
{
    if (path == "-") {
        struct stat status;
        if (::fstat(STDIN_FILENO, &status) != 0) {
            ReadResult failed;
            failed.error = errno;
            return failed;
        }
        if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
            (S_ISCHR(status.st_mode) && ::isatty(STDIN_FILENO)))
            return readToEnd(STDIN_FILENO, bytes);
        // A file or device: its first bytes from where the shell left it, as
        // the editor would read them.
        ReadResult result;
        result.opened = true;
        while (result.bytesRead < bytes.size()) {
            const ssize_t got = ::read(STDIN_FILENO, bytes.data() + result.bytesRead,
                                       bytes.size() - result.bytesRead);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                result.error = errno;
            if (got <= 0)
                return result;
            result.bytesRead += static_cast<std::size_t>(got);
        }
        char extra;
        ssize_t got;
        do {
            got = ::read(STDIN_FILENO, &extra, 1);
        } while (got < 0 && errno == EINTR);
        result.longer = got > 0;
        return result;
    }

    // A look without waiting first: what the name is decides how it is read.
    struct stat status;
    {
        FileDescriptor look(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!look.isOpen() || ::fstat(look.get(), &status) != 0) {
            ReadResult failed;
            failed.error = errno;
            return failed;
        }
        // A terminal ends when its user says so; a device such as /dev/zero
        // never ends, so it is read as the editor reads it.
        if (S_ISCHR(status.st_mode) && ::isatty(look.get()))
            return readToEnd(look.get(), bytes);
        if (S_ISSOCK(status.st_mode))
            return readToEnd(look.get(), bytes);
    }
    if (!S_ISFIFO(status.st_mode))
        return readLayout(path, bytes);
    // A named pipe, or a pipe by its /dev/fd name: opened again so that the
    // open waits for a writer, as cat's would.
    FileDescriptor pipe(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!pipe.isOpen()) {
        ReadResult failed;
        failed.error = errno;
        return failed;
    }
    return readToEnd(pipe.get(), bytes);
}

std::string readMessage(const std::string &path, const ReadResult &read)
{
    const std::string name = oneLine(path);
    if (!read.opened || read.error != 0)
        return name + ": " + std::strerror(read.error);
    if (read.longer)
        return "note: " + name +
               " is longer than 4096 bytes; the bytes after the 4096th are ignored";
    if (!read.exact())
        return "note: " + name + " holds " + std::to_string(read.bytesRead) +
               (read.bytesRead == 1 ? " byte" : " bytes") +
               ", not 4096; the missing ones read as 0";
    return std::string();
}

bool sameFile(const std::string &input, const std::string &output)
{
    struct stat in, out;
    const bool haveIn =
        (input == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(input.c_str(), &in)) == 0;
    const bool haveOut =
        (output == "-" ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out)) == 0;
    // Only files whose bytes stay: a pipe read and written is no harm done.
    return haveIn && haveOut && S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

OutputTarget openOutput(const std::string &path, bool binary)
{
    OutputTarget target;
    if (path == "-") {
        target.fd = STDOUT_FILENO;
    } else {
        struct stat status;
        if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) ||
            S_ISDIR(status.st_mode)) {
            target.kind = OutputTarget::Replace;
            return target;
        }
        // No O_CREAT: the file is there; no O_TRUNC: a device or pipe has
        // nothing to truncate.
        target.fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (target.fd < 0) {
            target.reason = std::strerror(errno);
            return target;
        }
        target.ownsFd = true;
    }
    if (binary && ::isatty(target.fd)) {
        if (target.ownsFd)
            ::close(target.fd);
        target.fd = -1;
        target.ownsFd = false;
        target.reason = "a terminal; binary output is not written to one (redirect it to a file or "
                        "a pipe)";
        return target;
    }
    target.kind = OutputTarget::Stream;
    return target;
}

int writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}
