#include "LayoutFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when the scope ends, so that no path below leaks one.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now and tells whether the close succeeded.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to the file they finally name, so that the
// new content replaces that file and the links keep pointing at it.
bool resolveLinks(std::string &path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT; // a new file, or a dangling link's target
        if (!S_ISLNK(st.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0 || length == static_cast<ssize_t>(sizeof target))
            return false;
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    return false; // a loop of links
}

bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The name of the file that a save writes before it takes the target's place.
// It is the same for every save of one target, so a save that was killed
// half-way leaves at most one such file, and the next save removes it.
std::string temporaryNameFor(const std::string &target)
{
    std::string name = nameOf(target);
    const std::string prefix = ".", suffix = ".q9save";
    const std::size_t room = NAME_MAX - prefix.size() - suffix.size();
    if (name.size() > room)
        name.resize(room);
    return folderOf(target) + "/" + prefix + name + suffix;
}

} // namespace

std::string SaveResult::reason() const
{
    return std::strerror(error);
}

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

SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes)
{
    auto failed = [](int error) { return SaveResult{error != 0 ? error : EIO}; };
    if (path.empty())
        return failed(ENOENT);
    std::string target = path;
    if (!resolveLinks(target))
        return failed(errno == 0 || errno == ENOENT ? ELOOP : errno);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Only a plain file can be replaced by renaming another over it.
        if (!S_ISREG(old.st_mode))
            return failed(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        // The write bits are checked by hand as well: root passes access(),
        // yet a file that nobody may write is meant to stay as it is.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return failed(EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return failed(errno);
    } else if (errno != ENOENT) {
        return failed(errno);
    }

    const std::string temporary = temporaryNameFor(target);
    ::unlink(temporary.c_str()); // left over from a save that was killed
    FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return failed(errno);

    int error = 0;
    if (exists) {
        // The new file takes the old one's place and keeps its permissions
        // and, where allowed, its owner.
        if (::fchown(file.get(), old.st_uid, old.st_gid) != 0 && geteuid() == 0)
            error = errno;
        else if (::fchmod(file.get(), old.st_mode & 07777) != 0)
            error = errno;
    }
    if (error == 0 && !writeAll(file.get(), bytes.data(), bytes.size()))
        error = errno;
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    if (!file.close() && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failed(error);
    }

    // Make the rename itself durable; the new content is already on disk, so
    // a folder that cannot be synced does not make the save a failure.
    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
    return SaveResult{};
}
