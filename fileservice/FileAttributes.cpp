// SPDX-License-Identifier: MIT
#include "fileservice/FileAttributes.h"

#include "fileservice/SystemCalls.h"

#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The names of the file's extended attributes; false when they cannot be
// listed, and true with none where the filesystem has none.
bool attributeNames(int fd, std::vector<char> &names)
{
    // Asks for the size, then for the names; a list that grew in between makes the second call
    // fail, and both are done again.
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return unsupported(errno);
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            // The list may have shrunk since the size was asked, so the unused tail is cut before
            // of() walks it.
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return false;
    }
}

// Filesystems without inode flags or project IDs answer these.
bool noSuchIoctl(int error)
{
    return error == ENOTTY || error == EINVAL || unsupported(error);
}

// A filesystem without inode flags gives true and 0, so that it compares equal to a file with none
// set; false means that the flags could not be read.
bool inodeFlags(int fd, unsigned &flags)
{
    int value = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &value) == 0) {
        flags = static_cast<unsigned>(value);
        return true;
    }
    flags = 0;
    return noSuchIoctl(errno);
}

bool projectOf(int fd, unsigned &project)
{
    struct fsxattr attributes = {};
    if (::ioctl(fd, FS_IOC_FSGETXATTR, &attributes) == 0) {
        project = attributes.fsx_projid;
        return true;
    }
    project = 0;
    return noSuchIoctl(errno);
}

} // namespace

// of() masks with this, so bits that a filesystem sets by itself, such as FS_EXTENT_FL, do not
// make two files compare unequal.
const unsigned FileAttributes::CarriedFlags =
    FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL |
    FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_DAX_FL;

std::optional<FileAttributes> FileAttributes::of(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    FileAttributes carried;
    carried.owner = status.st_uid;
    carried.group = status.st_gid;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
    // becomes 0644.
    carried.mode = status.st_mode & 07777;
    if (!inodeFlags(fd, carried.flags) || !projectOf(fd, carried.project))
        return std::nullopt;
    carried.flags &= CarriedFlags;
    std::vector<char> names;
    if (!attributeNames(fd, names))
        return std::nullopt;
    // The names lie end to end, each closed by a null byte: for user.a and user.b, at goes 0, 7,
    // 14 and the loop ends.
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::string value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0 && errno == ENODATA)
                break; // removed in between
            if (size < 0)
                return std::nullopt;
            value.resize(static_cast<std::size_t>(size));
            const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                carried.attributes.emplace(name, value);
                break;
            }
            if (errno != ERANGE)
                return std::nullopt;
        }
    }
    return carried;
}

void FileAttributes::carryInodeTo(int fd) const
{
    unsigned now = 0;
    if (inodeFlags(fd, now) && (now & CarriedFlags) != flags) {
        // FS_IOC_SETFLAGS replaces the whole set, so bits outside the mask are kept as found: now
        // 0x80000 with flags 0x40 gives 0x80040.
        const int value = static_cast<int>((now & ~CarriedFlags) | flags);
        (void)::ioctl(fd, FS_IOC_SETFLAGS, &value);
    }
    // The call that sets takes the whole structure, so it is read first and only the project ID
    // changed.
    struct fsxattr attributes = {};
    if (::ioctl(fd, FS_IOC_FSGETXATTR, &attributes) == 0 && attributes.fsx_projid != project) {
        attributes.fsx_projid = project;
        (void)::ioctl(fd, FS_IOC_FSSETXATTR, &attributes);
    }
}

// Flags and project ID are only compared here, not set, so carryInodeTo has to come first where
// they differ.
bool FileAttributes::carryTo(int fd) const
{
    const std::optional<FileAttributes> now = of(fd);
    if (!now)
        return false;
    if (now->owner != owner || now->group != group) {
        // Fortified libc insists on the result being taken; the read-back
        // below is what judges it.
        const int chowned = ::fchown(fd, owner, group);
        (void)chowned;
    }
    // A new file may have taken the folder's default access list.
    for (const auto &[name, value] : now->attributes) {
        if (attributes.count(name) == 0)
            (void)::fremovexattr(fd, name.c_str());
    }
    // After the chown, which clears setgid; before the access list, whose mask
    // is the mode's group bits.
    (void)::fchmod(fd, mode);
    // Values that already match are not written again, so a name the user may not set does no harm
    // when it is equal.
    for (const auto &[name, value] : attributes) {
        const auto there = now->attributes.find(name);
        if (there == now->attributes.end() || there->second != value)
            (void)::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    }
    // The results ignored above are judged here: a step that failed yet left nothing different
    // still counts as success.
    const std::optional<FileAttributes> after = of(fd);
    return after && *after == *this;
}

bool FileAttributes::operator==(const FileAttributes &other) const
{
    return owner == other.owner && group == other.group && mode == other.mode &&
           attributes == other.attributes && flags == other.flags && project == other.project;
}
