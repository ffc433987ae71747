// SPDX-License-Identifier: MIT
#include "fileservice/PathWalk.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's own limit on links followed while walking one path.
constexpr int MaxLinkHops = 40;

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

// Opens a folder for the *at calls. A folder that may be searched but not
// read still takes new names, so it is opened as a bare path then.
FileDescriptor openFolder(int base, const std::string &path, int &error)
{
    FileDescriptor folder(::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen() && errno == EACCES)
        folder = FileDescriptor(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    error = folder.isOpen() ? 0 : errno;
    return folder;
}

// The kernel's protected-symlinks rule: in a sticky folder that everyone may
// write, a link is followed only when it belongs to the user or to the
// folder's owner, so that another user cannot steer the save elsewhere.
bool mayFollow(int folder, const struct stat &link)
{
    struct stat status;
    if (::fstat(folder, &status) != 0)
        return false;
    const bool shared = (status.st_mode & S_ISVTX) && (status.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == status.st_uid;
}

int readLink(int folder, const std::string &name, std::string &target)
{
    std::vector<char> text(PATH_MAX);
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (length < 0)
        return errno;
    if (length == static_cast<ssize_t>(text.size()))
        return ENAMETOOLONG;
    if (length == 0)
        return ENOENT;
    target.assign(text.data(), static_cast<std::size_t>(length));
    return 0;
}

bool onProc(int folder)
{
    struct statfs filesystem;
    return ::fstatfs(folder, &filesystem) == 0 && filesystem.f_type == PROC_SUPER_MAGIC;
}

// A link under /proc/<pid>/fd names an open file by the path it had, with
// " (deleted)" added once that name is gone: a write must not make a file of
// that name, whether or not the file has another name elsewhere. A file
// whose real name ends so is the very file that the link leads to.
bool namesDeletedFile(int folder, const std::string &name, const std::string &target)
{
    static const std::string mark = " (deleted)";
    if (target.size() <= mark.size() ||
        target.compare(target.size() - mark.size(), mark.size(), mark) != 0)
        return false;
    struct stat file, named;
    return ::fstatat(folder, name.c_str(), &file, 0) != 0 || ::stat(target.c_str(), &named) != 0 ||
           file.st_dev != named.st_dev || file.st_ino != named.st_ino;
}

int walk(const std::string &path, Place &place)
{
    if (path.empty())
        return ENOENT;
    int error = 0;
    place.folder = openFolder(AT_FDCWD, folderOf(path), error);
    std::string name = nameOf(path);
    for (int hops = 0;; ++hops) {
        if (error != 0)
            return error;
        if (name.empty() || name == "." || name == "..")
            return EISDIR;
        place.name = name;
        if (::fstatat(place.folder.get(), name.c_str(), &place.status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : errno; // ENOENT: a new file
        place.exists = !S_ISLNK(place.status.st_mode);
        if (place.exists)
            return 0;
        if (hops == MaxLinkHops)
            return ELOOP;
        if (!mayFollow(place.folder.get(), place.status))
            return EACCES;
        std::string target;
        if ((error = readLink(place.folder.get(), name, target)) != 0)
            return error;
        if (onProc(place.folder.get())) {
            place.pathless = target[0] != '/';
            place.deleted = namesDeletedFile(place.folder.get(), name, target);
            if (place.pathless || place.deleted)
                return 0;
        }
        FileDescriptor next = openFolder(place.folder.get(), folderOf(target), error);
        place.folder = std::move(next);
        name = nameOf(target);
    }
}

} // namespace

PathWalk PathWalk::follow(const std::string &path)
{
    PathWalk found;
    found.error = walk(path, found.place);
    return found;
}
