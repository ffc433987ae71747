// SPDX-License-Identifier: MIT
#include "fileservice/FileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

FileDescriptor reopenFile(int pathFd, int flags, int fallbackFolder, const char *fallbackName)
{
    const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
    // Not O_NOFOLLOW here: the entry under /proc is the link to follow.
    FileDescriptor file(::open(self.c_str(), (flags & ~O_NOFOLLOW) | O_CLOEXEC));
    // Only a missing /proc leads on to the name; an access that succeeds leaves errno as open set
    // it.
    if (file.isOpen() || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return file;
    // No /proc: by the name again, which must still be the file looked at.
    file = FileDescriptor(::openat(fallbackFolder, fallbackName, flags | O_CLOEXEC));
    struct stat looked, opened;
    // Inode numbers repeat between filesystems, so the device must match too.
    if (file.isOpen() && (::fstat(pathFd, &looked) != 0 || ::fstat(file.get(), &opened) != 0 ||
                          looked.st_dev != opened.st_dev || looked.st_ino != opened.st_ino)) {
        file = FileDescriptor();
        // Set after the assignment above, whose close could change errno.
        errno = ENOENT;
    }
    return file;
}

OpenedFile openForReading(const std::string &path, bool waitForWriter)
{
    OpenedFile opened;
    const FileDescriptor look(::open(path.c_str(), O_PATH | O_CLOEXEC));
    // When the first open fails, fstat is skipped, so errno is still that open's.
    if (!look.isOpen() || ::fstat(look.get(), &opened.status) != 0) {
        opened.error = errno;
        return opened;
    }
    const bool waits =
        S_ISREG(opened.status.st_mode) || (waitForWriter && S_ISFIFO(opened.status.st_mode));
    // O_NOCTTY keeps a terminal from becoming the program's controlling one; AT_FDCWD makes a
    // relative path start where the look above started.
    opened.file = reopenFile(look.get(), O_RDONLY | O_NOCTTY | (waits ? 0 : O_NONBLOCK), AT_FDCWD,
                             path.c_str());
    if (!opened.file.isOpen())
        opened.error = errno;
    return opened;
}
