// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include "CommandFiles.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Writes output either straight to a stream or to a temporary file that replaces the target in one
// rename. open() settles which, and an empty m_temporary tells the later calls that it is a
// stream. For a file, commit() syncs, closes and renames; until that succeeds, cancel(), which the
// destructor also runs, closes and removes the temporary.
OutputFile::~OutputFile()
{
    cancel();
}

bool OutputFile::fail(int error)
{
    m_reason = std::strerror(error);
    return false;
}

namespace {

// The name that links at the end of path lead to, as a save follows them:
// the file replaced is the one the link names, never the link itself.
std::string followLinks(std::string path)
{
    // The limit ends a circle of links, which would otherwise be followed forever.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::vector<char> target(PATH_MAX);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        // A result that fills the buffer may have been cut short, so it is not used as a name.
        if (length <= 0 || std::size_t(length) >= target.size())
            return path;
        const std::string to(target.data(), std::size_t(length));
        const std::size_t slash = path.rfind('/');
        // A relative target counts from the link's own folder: out/a.png leading to b.png gives
        // out/b.png, while /x/b.png replaces the whole path.
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

} // namespace

bool OutputFile::open(const std::string &name)
{
    const OutputTarget target = openOutput(name, true);
    if (target.kind == OutputTarget::Failed) {
        m_reason = target.reason;
        return false;
    }
    if (target.kind == OutputTarget::Stream) {
        m_fd = target.fd;
        m_ownsFd = target.ownsFd;
        return true;
    }
    const std::string path = followLinks(name);
    m_path = path;

    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return fail(EISDIR);
    const std::size_t slash = path.rfind('/');
    // Keeps its trailing slash, and is empty for a bare name. The temporary goes here because
    // rename cannot cross file systems.
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A new file gets what the umask leaves of rw-rw-rw-, an old one keeps its
    // mode; O_EXCL under a name of its own, so that no other file is touched.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 a new file gets 0644; an existing 0600 file stays 0600.
    const mode_t mode = exists ? existing.st_mode & 07777 : 0666 & ~mask;
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tag;
        for (int i = 0; i < 8; ++i)
            tag += static_cast<char>('a' + pick() % 26);
        const std::string temporary = folder + '.' + base + ".q9render-" + tag;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(errno);
        // Recorded before fchmod, so that cancel() can close and remove the file if that fails.
        m_fd = fd;
        m_ownsFd = true;
        m_temporary = temporary;
        if (::fchmod(fd, mode) != 0) {
            // Saved first, as the calls in cancel() may overwrite errno.
            const int error = errno;
            cancel();
            return fail(error);
        }
        return true;
    }
    return fail(EEXIST);
}

bool OutputFile::commit()
{
    if (m_temporary.empty()) {
        const int fd = m_fd;
        const bool owned = m_ownsFd;
        // Forgotten before the close, so that the destructor cannot close the same number again.
        m_fd = -1;
        m_ownsFd = false;
        if (owned && ::close(fd) != 0)
            return fail(errno);
        return true;
    }
    // Synced before the rename, so that the name does not come to stand for data that never
    // reached the disk. The first error is the one reported.
    int error = ::fsync(m_fd) == 0 ? 0 : errno;
    if (::close(m_fd) != 0 && error == 0)
        error = errno;
    // The descriptor is gone even if close failed; cancel() must now only unlink.
    m_fd = -1;
    if (error != 0) {
        cancel();
        return fail(error);
    }
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        error = errno;
        cancel();
        return fail(error);
    }
    m_temporary.clear();
    return true;
}

bool OutputFile::readerGone() const
{
    if (m_fd < 0 || !m_temporary.empty())
        return false;
    // A pipe's writing end polls as an error once no reader is left.
    pollfd stream{m_fd, POLLOUT, 0};
    // A timeout of 0 makes this a check that never waits.
    return ::poll(&stream, 1, 0) == 1 && (stream.revents & POLLERR);
}

void OutputFile::cancel()
{
    if (m_fd >= 0 && m_ownsFd)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    // Clearing every field makes a second call harmless, such as the destructor's after a failed
    // commit().
    m_temporary.clear();
}
