#include "FileAttributes.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// The names of the file's extended attributes; false when they cannot be
// listed, and true with none where the filesystem has none.
bool attributeNames(int fd, std::vector<char> &names)
{
    // The list is sized first and fetched second, so it can grow between the two calls; only then
    // does the loop go round again.
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return unsupported(errno);
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return false;
    }
}

} // namespace

std::optional<FileAttributes> FileAttributes::of(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    FileAttributes carried;
    carried.owner = status.st_uid;
    carried.group = status.st_gid;
    carried.mode = status.st_mode & 07777;
    std::vector<char> names;
    if (!attributeNames(fd, names))
        return std::nullopt;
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

bool FileAttributes::carryTo(int fd) const
{
    const std::optional<FileAttributes> now = of(fd);
    if (!now)
        return false;
    if (now->owner != owner || now->group != group)
        (void)::fchown(fd, owner, group);
    // A new file may have taken the folder's default access list.
    for (const auto &[name, value] : now->attributes) {
        if (attributes.count(name) == 0)
            (void)::fremovexattr(fd, name.c_str());
    }
    // After the chown, which clears setgid; before the access list, whose mask
    // is the mode's group bits.
    (void)::fchmod(fd, mode);
    for (const auto &[name, value] : attributes) {
        const auto there = now->attributes.find(name);
        if (there == now->attributes.end() || there->second != value)
            (void)::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    }
    const std::optional<FileAttributes> after = of(fd);
    return after && *after == *this;
}

bool FileAttributes::operator==(const FileAttributes &other) const
{
    return owner == other.owner && group == other.group && mode == other.mode &&
           attributes == other.attributes;
}
