// SPDX-License-Identifier: MIT
#include "q9layout/CommandFiles.h"

#include "fileservice/FileDescriptor.h"
#include "fileservice/FileOpen.h"
#include "fileservice/OneLine.h"
#include "fileservice/SystemCalls.h"
#include "q9layout/CommandLine.h"
#include "q9layout/StandardOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
        const ssize_t got = retryInterrupted([&] { return ::read(fd, into, room); });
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
    int fd = STDIN_FILENO;
    struct stat status;
    OpenedFile opened;
    if (path == "-") {
        if (::fstat(STDIN_FILENO, &status) != 0) {
            ReadResult failed;
            failed.error = errno;
            return failed;
        }
    } else {
        // Looked at without opening: a named pipe whose writer already waits
        // would otherwise be let through by the look and lose its bytes.
        opened = openForReading(path, true);
        if (!opened.file.isOpen()) {
            ReadResult failed;
            failed.error = opened.error;
            return failed;
        }
        fd = opened.file.get();
        status = opened.status;
    }
    // A terminal ends when its user says so; a device such as /dev/zero
    // never ends, so it is read as the editor reads it.
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
        (S_ISCHR(status.st_mode) && ::isatty(fd)))
        return readToEnd(fd, bytes);
    // A file or device: its first bytes (from where the shell left standard
    // input), as the editor would read them.
    return readLayoutFrom(fd, bytes);
}

bool loadLayout(const std::string &path, LayoutBytes &bytes)
{
    bytes.fill(0);
    const ReadResult read = readInput(path, bytes);
    const std::string message = readMessage(path, read);
    if (!message.empty())
        complain(message);
    return read.opened && read.error == 0;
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

std::optional<FileIdentity> inputIdentity(const std::string &path)
{
    return path == "-" ? identityOf(STDIN_FILENO) : identityOf(path);
}

std::string CommandOutput::name() const
{
    return m_path == "-" ? std::string("standard output") : oneLine(m_path);
}

bool CommandOutput::open(const std::string &path, bool binary, const WriteOptions &options)
{
    m_path = path;
    m_options = options;
    if (path == "-") {
        // A file that the shell opened as standard output may be an input
        // itself (`>> TEXT`): the rule for a path holds for it too.
        const std::optional<FileIdentity> out = identityOf(STDOUT_FILENO);
        if (out && !options.inputsReadWhole &&
            std::find(options.inputs.begin(), options.inputs.end(), *out) != options.inputs.end()) {
            m_sameAsInput = true;
            m_reason = SameFileAsInput;
            return false;
        }
        m_streamFd = STDOUT_FILENO;
    } else {
        OutputLook look = lookAtOutput(path, options);
        if (look.kind == OutputLook::Kind::Refused) {
            m_sameAsInput = look.refusal.why == SameFileAsInput;
            m_reason = look.refusal.reason();
            return false;
        }
        if (look.kind == OutputLook::Kind::File)
            return true;
        // Where the walk of links ended: no O_CREAT, the stream is there; no
        // O_TRUNC, a device or pipe has nothing to truncate. An entry under
        // /proc is the link to follow.
        const Place &place = look.place;
        m_stream = FileDescriptor(
            ::openat(place.folder.get(), place.name.c_str(),
                     O_WRONLY | O_NOCTTY | O_CLOEXEC | (place.pathless ? 0 : O_NOFOLLOW)));
        struct stat status;
        if (!m_stream.isOpen() || ::fstat(m_stream.get(), &status) != 0) {
            m_reason = std::strerror(errno);
            return false;
        }
        // Became a file since the look: the file service's to write.
        if (S_ISREG(status.st_mode)) {
            m_stream = FileDescriptor();
            return true;
        }
        m_streamFd = m_stream.get();
    }
    if (binary && ::isatty(m_streamFd)) {
        m_stream = FileDescriptor();
        m_streamFd = -1;
        m_reason = "a terminal; binary output is not written to one (redirect it to a file or a "
                   "pipe)";
        return false;
    }
    return true;
}

CommandOutput::Put CommandOutput::put(std::string_view bytes)
{
    if (m_streamFd < 0) {
        const WriteResult written = writeFile(m_path, bytes, m_options);
        if (written.ok())
            return Put::Done;
        m_sameAsInput = written.why == SameFileAsInput;
        m_reason = written.reason();
        return Put::Failed;
    }
    const int error = writeAll(m_streamFd, bytes);
    if (error == EPIPE)
        return Put::ReaderGone;
    if (error != 0) {
        m_reason = std::strerror(error);
        return Put::Failed;
    }
    if (m_stream.isOpen() && ::close(m_stream.release()) != 0) {
        m_reason = std::strerror(errno);
        return Put::Failed;
    }
    return Put::Done;
}

int writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written =
            retryInterrupted([&] { return ::write(fd, data.data(), data.size()); });
        // A stream left non-blocking by whoever shares it: wait until it
        // takes more, as a blocking write would.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd stream{fd, POLLOUT, 0};
            if (retryInterrupted([&] { return ::poll(&stream, 1, -1); }) < 0)
                return errno;
            continue;
        }
        if (written < 0)
            return errno;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}
