// SPDX-License-Identifier: MIT
#include "fileservice/SaveSteps.h"

#include "fileservice/FileOpen.h"
#include "fileservice/SystemCalls.h"
#include "fileservice/TemporaryFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int writeAllAt(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = retryInterrupted([&] {
            return ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        });
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

bool memberOf(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count <= 0 || ::getgroups(count, groups.data()) != count)
        return false;
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Why the user may not write the file at fd, checked without opening it for
// writing; 0 when the user may.
int writeError(int fd)
{
    if (::faccessat(fd, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The STATX_ATTR_* that the file or folder at fd shows, such as append-only
// and immutable; 0 where the filesystem tells none. Also for a folder opened
// as a bare path, which the flags' ioctl does not take.
std::uint64_t attributesOf(int fd)
{
    struct statx status = {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &status) != 0)
        return 0;
    return status.stx_attributes & status.stx_attributes_mask;
}

int syncFile(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes a new name or a rename durable. A folder opened as a bare path (one
// the user may not read) or one that its filesystem cannot sync is made so
// by syncing the whole filesystem through the file.
int syncFolder(int folder, int file)
{
    if (::fsync(folder) == 0)
        return 0;
    if (errno != EBADF && errno != EINVAL && errno != EROFS && !unsupported(errno))
        return errno;
    return ::syncfs(file) == 0 ? 0 : errno;
}

bool noRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Reserves size bytes in the file at fd before any is written, so that a
// full disk, a quota or a file-size limit refuses the write before it
// changes anything. Where the filesystem cannot reserve, the file is first
// made as long as the bytes.
int reserve(int fd, off_t size)
{
    if (size == 0 || ::fallocate(fd, 0, 0, size) == 0)
        return 0;
    if (!unsupported(errno))
        return errno;
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return errno;
    if (status.st_size >= size || ::ftruncate(fd, size) == 0)
        return 0;
    return errno;
}

} // namespace

StepOutcome lookAt(const Place &place, Target &target)
{
    RouteFacts &facts = target.facts;
    facts.exists = true;
    facts.type = place.status.st_mode & S_IFMT;
    if (!S_ISREG(facts.type))
        return StepOutcome::done();
    // Looked at as a bare path first, then that very file opened: for
    // reading only, so that replacing the file breaks no read lease that
    // another program (a file server) holds on it, and blocking, so that a
    // write lease is broken and waited for. A file the user may write but
    // not read is opened for writing.
    const FileDescriptor look(
        ::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat old;
    if (!look.isOpen() || ::fstat(look.get(), &old) != 0)
        return errno == ENOENT ? StepOutcome::lookAgain() : StepOutcome::failed(errno);
    facts.type = old.st_mode & S_IFMT;
    // A pipe or device put under the name since is not opened at all.
    if (!S_ISREG(old.st_mode))
        return StepOutcome::done();
    const auto open = [&](int flags) {
        return reopenFile(look.get(), flags | O_NOFOLLOW | O_NOCTTY, place.folder.get(),
                          place.name.c_str());
    };
    target.file = open(O_RDONLY);
    target.writable = !target.file.isOpen() && errno == EACCES;
    if (target.writable)
        target.file = open(O_WRONLY);
    // ENOENT: gone since the look, such as while another save renames a file
    // over it where a rename over a file is not one step (FUSE FAT, whose
    // open files also lose their status once removed).
    if (!target.file.isOpen() || ::fstat(target.file.get(), &old) != 0)
        return errno == ENOENT ? StepOutcome::lookAgain() : StepOutcome::failed(errno);
    facts.type = old.st_mode & S_IFMT;
    // Replaced by another save since the look: bytes written to it now would
    // be in no file.
    if (S_ISREG(old.st_mode) && old.st_nlink == 0)
        return StepOutcome::lookAgain();
    facts.links = old.st_nlink;
    facts.owner = old.st_uid;
    facts.group = old.st_gid;
    facts.user = ::geteuid();
    facts.userInGroup = facts.user == 0 || memberOf(old.st_gid);
    facts.anyoneMayWrite = (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    facts.writeError = writeError(target.file.get());
    if (facts.writeError == ENOENT)
        return StepOutcome::lookAgain();
    facts.appendOnly = attributesOf(target.file.get()) & STATX_ATTR_APPEND;
    target.carried = FileAttributes::of(target.file.get());
    facts.attributesKnown = target.carried.has_value();
    facts.folderWritable = ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
    facts.folderKeepsNames =
        attributesOf(place.folder.get()) & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
    return StepOutcome::done();
}

StepOutcome openForWriting(const Place &place, Target &target)
{
    if (target.writable)
        return StepOutcome::done();
    // Blocking, so that a read lease is broken and its holder waited for as
    // any writer waits; the kernel bounds the wait. The file is the one
    // looked at or none: a pipe put under the name since is never opened.
    const FileDescriptor look(
        ::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat looked, opened;
    if (!look.isOpen() || ::fstat(look.get(), &opened) != 0)
        return errno == ENOENT ? StepOutcome::lookAgain() : StepOutcome::failed(errno);
    // Another file took the name since the look.
    if (::fstat(target.file.get(), &looked) != 0 || looked.st_dev != opened.st_dev ||
        looked.st_ino != opened.st_ino)
        return StepOutcome::lookAgain();
    FileDescriptor file = reopenFile(look.get(), O_WRONLY | O_NOFOLLOW | O_NOCTTY,
                                     place.folder.get(), place.name.c_str());
    if (!file.isOpen())
        return errno == ENOENT ? StepOutcome::lookAgain() : StepOutcome::failed(errno);
    target.file = std::move(file);
    target.writable = true;
    return StepOutcome::done();
}

StepOutcome saveNew(const Place &place, std::string_view bytes)
{
    TemporaryFile file(place.folder.get(), place.name);
    int error = file.create(0666);
    if (error == 0)
        error = writeAllAt(file.fd(), bytes);
    if (error == 0)
        error = syncFile(file.fd());
    if (error == 0)
        error = file.putInPlace(false);
    // EEXIST: someone made the file meanwhile, to be saved over as any other.
    if (error == EEXIST)
        return StepOutcome::lookAgain();
    return StepOutcome::of(error != 0 ? error : syncFolder(place.folder.get(), file.fd()));
}

StepOutcome replaceFile(const Place &place, std::string_view bytes, const FileAttributes &old)
{
    TemporaryFile file(place.folder.get(), place.name);
    // No inode or no room for a file of its own, or a folder that takes no
    // new name (a full FAT root folder answers EPERM): the old file's blocks
    // may still take the bytes.
    if (const int error = file.create(0600); error != 0)
        return noRoom(error) || error == EPERM ? StepOutcome::inPlaceInstead()
                                               : StepOutcome::failed(error);
    old.carryInodeTo(file.fd());
    if (const int error = writeAllAt(file.fd(), bytes); error != 0)
        return StepOutcome::failed(error);
    // After the write, which may clear setgid for an ordinary user.
    if (!old.carryTo(file.fd()))
        return StepOutcome::inPlaceInstead();
    if (const int error = syncFile(file.fd()); error != 0)
        return StepOutcome::failed(error);
    const int error = file.putInPlace(true);
    // Refused by a sticky folder or a mount point, or by xfs for a file whose
    // project ID is not the one its folder gives (EXDEV): the old file still
    // takes the bytes itself.
    if (error == EPERM || error == EACCES || error == EBUSY || error == EXDEV)
        return StepOutcome::inPlaceInstead();
    return StepOutcome::of(error != 0 ? error : syncFolder(place.folder.get(), file.fd()));
}

StepOutcome writeInPlace(int fd, std::string_view bytes)
{
    const auto size = static_cast<off_t>(bytes.size());
    if (const int error = reserve(fd, size); error != 0)
        return StepOutcome::failed(error);
    if (const int error = writeAllAt(fd, bytes); error != 0)
        return StepOutcome::failed(error);
    // Only a longer file is cut: fusefat refuses a truncate to the size a
    // file has when its root folder is full.
    struct stat status;
    if (::fstat(fd, &status) != 0 || (status.st_size != size && ::ftruncate(fd, size) != 0) ||
        ::fsync(fd) != 0)
        return StepOutcome::failed(errno);
    return StepOutcome::done();
}
