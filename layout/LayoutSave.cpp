// SPDX-License-Identifier: MIT
#include "LayoutFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's own limit on links followed while walking one path.
constexpr int MaxLinkHops = 40;
// What the name of a save's temporary file carries after the target's name.
const char TemporaryMark[] = ".q9save-";
constexpr std::size_t TemporaryTagLength = 8;
// Not errnos: the temporary file cannot carry all that the old one does, so
// the old file is written in place instead; the name changed between a look
// at it and its use, so the save looks again.
constexpr int CannotKeep = -1;
constexpr int NameChanged = -2;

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

// Where a save puts its bytes: a name in an open folder, links followed.
struct Place
{
    FileDescriptor folder;
    std::string name;
    bool exists = false;
    struct stat status = {}; // of the entry at name, when it exists
};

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

// Follows the links at the end of path one by one, as the kernel would, so
// that the new content goes to the file they finally name and they keep
// pointing at it. The folders on the way are the kernel's to walk.
int findPlace(const std::string &path, Place &place)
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
        FileDescriptor next = openFolder(place.folder.get(), folderOf(target), error);
        place.folder = std::move(next);
        name = nameOf(target);
    }
}

// What a file carries besides its bytes, all of which a replacement must carry
// too: owner, group, mode and extended attributes (the access list among them,
// as system.posix_acl_access).
struct Carried
{
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;

    bool operator==(const Carried &other) const
    {
        return owner == other.owner && group == other.group && mode == other.mode &&
               attributes == other.attributes;
    }
};

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// False when the attributes cannot be told, so that nothing is assumed.
bool readCarried(int fd, Carried &carried)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return false;
    carried.owner = status.st_uid;
    carried.group = status.st_gid;
    carried.mode = status.st_mode & 07777;
    carried.attributes.clear();
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return unsupported(errno);
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return false;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::string value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0 && errno == ENODATA)
                break; // removed in between
            if (size < 0)
                return false;
            value.resize(static_cast<std::size_t>(size));
            const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                carried.attributes.emplace(name, value);
                break;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    return true;
}

// Makes the file at fd carry what old carries, and tells whether it does.
// Calls that fail are not errors by themselves: a filesystem without chown
// still passes when the ids already match.
bool carryOver(int fd, const Carried &old)
{
    Carried now;
    if (!readCarried(fd, now))
        return false;
    if (now.owner != old.owner || now.group != old.group) {
        // Fortified libc insists on the result being taken; the read-back
        // below is what judges it.
        const int chowned = ::fchown(fd, old.owner, old.group);
        (void)chowned;
    }
    // A new file may have taken the folder's default access list.
    for (const auto &[name, value] : now.attributes) {
        if (old.attributes.count(name) == 0)
            (void)::fremovexattr(fd, name.c_str());
    }
    // After the chown, which clears setgid; before the access list, whose mask
    // is the mode's group bits.
    (void)::fchmod(fd, old.mode);
    for (const auto &[name, value] : old.attributes) {
        const auto there = now.attributes.find(name);
        if (there == now.attributes.end() || there->second != value)
            (void)::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    }
    return readCarried(fd, now) && now == old;
}

int writeAllAt(int fd, const LayoutBytes &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// A name no other save uses: ".<target>.q9save-<tag>", cut to fit a name.
std::string temporaryName(const std::string &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string tag(TemporaryTagLength, ' ');
    for (char &letter : tag)
        letter = letters[pick(device)];
    const std::size_t room = NAME_MAX - 1 - (sizeof TemporaryMark - 1) - tag.size();
    return "." + target.substr(0, room) + TemporaryMark + tag;
}

// The file a save writes before it takes the target's place. It is this
// save's own: unnamed where the filesystem allows, else made under a new name
// with O_EXCL. A name it still has when it goes out of scope is removed.
class Temporary
{
public:
    Temporary(int folder, const std::string &target) : m_folder(folder), m_target(target) {}
    ~Temporary()
    {
        if (!m_name.empty())
            ::unlinkat(m_folder, m_name.c_str(), 0);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    int create(mode_t mode)
    {
        m_file = FileDescriptor(::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (m_file.isOpen())
            return 0;
        // EISDIR and EINVAL: kernels and filesystems without unnamed files
        if (!unsupported(errno) && errno != EISDIR && errno != EINVAL)
            return errno;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = temporaryName(m_target);
            m_file = FileDescriptor(::openat(m_folder, name.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                             mode));
            if (m_file.isOpen()) {
                m_name = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_file.get(); }

    // Gives the target's name to the finished file: over the old file, or as a
    // new name only, which fails with EEXIST if someone made it meanwhile.
    int putInPlace(bool replace)
    {
        if (m_name.empty()) {
            if (!replace)
                return linkAs(m_target);
            int error = EEXIST;
            for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                const std::string name = temporaryName(m_target);
                if ((error = linkAs(name)) == 0)
                    m_name = name;
            }
            if (error != 0)
                return error;
        }
        if (::renameat(m_folder, m_name.c_str(), m_folder, m_target.c_str()) != 0)
            return errno;
        m_name.clear();
        return 0;
    }

private:
    int linkAs(const std::string &name)
    {
        if (::linkat(m_file.get(), "", m_folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno == EEXIST)
            return errno;
        // Without CAP_DAC_READ_SEARCH an empty path is refused; the file's
        // entry under /proc names it as well.
        const std::string self = "/proc/self/fd/" + std::to_string(m_file.get());
        if (::linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }

    int m_folder;
    std::string m_target;
    FileDescriptor m_file;
    std::string m_name; // empty while the file has none
};

// Makes a new name or a rename durable. A folder opened as a bare path, or a
// filesystem that cannot sync one, leaves that to the filesystem.
int syncFolder(int folder)
{
    if (::fsync(folder) == 0 || errno == EBADF || errno == EINVAL || errno == EROFS ||
        unsupported(errno))
        return 0;
    return errno;
}

int saveNew(const Place &place, const LayoutBytes &bytes)
{
    Temporary file(place.folder.get(), place.name);
    int error = file.create(0666);
    if (error == 0)
        error = writeAllAt(file.fd(), bytes);
    if (error == 0 && ::fsync(file.fd()) != 0)
        error = errno;
    if (error == 0)
        error = file.putInPlace(false);
    // EEXIST: someone made the file meanwhile, to be saved over as any other.
    if (error == EEXIST)
        return NameChanged;
    return error != 0 ? error : syncFolder(place.folder.get());
}

// Whether a new file may take the old one's place with all it carries: one
// link (another would keep the old content), an owner the user can give it,
// and a folder the user may write.
bool mayReplace(const Place &place, const struct stat &old)
{
    const uid_t user = ::geteuid();
    return old.st_nlink == 1 && (user == 0 || user == old.st_uid) &&
           ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

int replace(const Place &place, const LayoutBytes &bytes, const Carried &old)
{
    Temporary file(place.folder.get(), place.name);
    int error = file.create(0600);
    if (error != 0)
        return error;
    if ((error = writeAllAt(file.fd(), bytes)) != 0)
        return error;
    // After the write, which may clear setgid for an ordinary user.
    if (!carryOver(file.fd(), old))
        return CannotKeep;
    if (::fsync(file.fd()) != 0)
        return errno;
    error = file.putInPlace(true);
    // Refused by a sticky folder or a mount point: the old file still takes
    // the bytes itself.
    if (error == EPERM || error == EACCES || error == EBUSY)
        return CannotKeep;
    return error != 0 ? error : syncFolder(place.folder.get());
}

int writeInPlace(int fd, const LayoutBytes &bytes)
{
    if (const int error = writeAllAt(fd, bytes); error != 0)
        return error;
    if (::ftruncate(fd, LayoutSize) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

int saveOver(const Place &place, const LayoutBytes &bytes)
{
    // Only a plain file takes a layout: a pipe, device or socket is not
    // opened at all.
    if (S_ISDIR(place.status.st_mode))
        return EISDIR;
    if (!S_ISREG(place.status.st_mode))
        return EINVAL;
    // Without O_NONBLOCK a pipe put there since would hold the save forever.
    FileDescriptor target(::openat(place.folder.get(), place.name.c_str(),
                                   O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // ENOENT: gone since the look, such as while another save renames a file
    // over it where a rename over a file is not one step (FUSE FAT, whose
    // open files also lose their status once removed).
    if (!target.isOpen())
        return errno == ENOENT ? NameChanged : errno;
    struct stat old;
    if (::fstat(target.get(), &old) != 0)
        return errno == ENOENT ? NameChanged : errno;
    if (!S_ISREG(old.st_mode))
        return EINVAL;
    // Replaced by another save since the look: bytes written to it now would
    // be in no file.
    if (old.st_nlink == 0)
        return NameChanged;
    // Root may write any file, yet one that nobody may write stays as it is.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (::fcntl(target.get(), F_SETFL, 0) != 0)
        return errno;

    Carried carried;
    if (readCarried(target.get(), carried) && mayReplace(place, old)) {
        const int error = replace(place, bytes, carried);
        if (error != CannotKeep)
            return error;
    }
    const int error = writeInPlace(target.get(), bytes);
    // Bytes written to a file that another save renamed a file over are in no
    // file: look again. Some filesystems refuse writes to such a file.
    struct stat now;
    if (::fstat(target.get(), &now) != 0 ? errno == ENOENT : now.st_nlink == 0)
        return NameChanged;
    return error;
}

} // namespace

std::string SaveResult::reason() const
{
    return std::strerror(error);
}

SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes)
{
    int error = NameChanged;
    for (int attempt = 0; attempt < 9 && error == NameChanged; ++attempt) {
        // Waits of 10 ms doubling up to 1.3 s in all: a FUSE filesystem may
        // keep answering for a replaced name until the kernel looks it up
        // again, which it does after a second.
        if (attempt > 0)
            ::usleep(10000u << (attempt - 1));
        Place place;
        error = findPlace(path, place);
        if (error == 0)
            error = place.exists ? saveOver(place, bytes) : saveNew(place, bytes);
    }
    // A name that keeps changing under the save ends it: the user may try again.
    if (error == NameChanged)
        error = EAGAIN;
    return SaveResult{error};
}
