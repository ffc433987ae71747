#include "Layout.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::uint8_t Layout[LayoutSize] = {};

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

void ReadLayoutFile(const std::string &path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen())
        return;
    std::size_t done = 0;
    while (done < sizeof Layout) {
        const ssize_t got = ::read(file.get(), Layout + done, sizeof Layout - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // end of file, or a read error such as a folder's
            break;
        done += static_cast<std::size_t>(got);
    }
}

bool WriteLayoutFile(const std::string &path)
{
    if (path.empty())
        return false;
    std::string target = path;
    if (!resolveLinks(target))
        return false;

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Only a plain file can be replaced by renaming another over it.
        if (!S_ISREG(old.st_mode))
            return false;
        // The write bits are checked by hand as well: root passes access(),
        // yet a file that nobody may write is meant to stay as it is.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return false;
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    const std::string temporary = temporaryNameFor(target);
    ::unlink(temporary.c_str()); // left over from a save that was killed
    FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return false;

    bool ok = true;
    if (exists) {
        // The new file takes the old one's place and keeps its permissions
        // and, where allowed, its owner.
        if (::fchown(file.get(), old.st_uid, old.st_gid) != 0 && geteuid() == 0)
            ok = false;
        if (ok && ::fchmod(file.get(), old.st_mode & 07777) != 0)
            ok = false;
    }
    ok = ok && writeAll(file.get(), Layout, sizeof Layout);
    ok = ok && ::fsync(file.get()) == 0;
    ok = file.close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // Make the rename itself durable; the new content is already on disk, so
    // a folder that cannot be synced does not make the save a failure.
    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
    return true;
}
