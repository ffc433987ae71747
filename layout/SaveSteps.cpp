#include "SaveSteps.h"

#include "TemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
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

int syncFile(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes a new name or a rename durable. A folder opened as a bare path, or a
// filesystem that cannot sync one, leaves that to the filesystem.
int syncFolder(int folder)
{
    if (::fsync(folder) == 0 || errno == EBADF || errno == EINVAL || errno == EROFS ||
        unsupported(errno))
        return 0;
    return errno;
}

} // namespace

StepOutcome lookAt(const Place &place, Target &target)
{
    target.facts.exists = true;
    target.facts.type = place.status.st_mode & S_IFMT;
    if (!S_ISREG(target.facts.type))
        return StepOutcome::done();
    // Without O_NONBLOCK a pipe put there since would hold the save forever.
    target.file =
        FileDescriptor(::openat(place.folder.get(), place.name.c_str(),
                                O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // ENOENT: gone since the look, such as while another save renames a file
    // over it where a rename over a file is not one step (FUSE FAT, whose
    // open files also lose their status once removed).
    struct stat old;
    if (!target.file.isOpen() || ::fstat(target.file.get(), &old) != 0)
        return errno == ENOENT ? StepOutcome::lookAgain() : StepOutcome::failed(errno);
    target.facts.type = old.st_mode & S_IFMT;
    // Replaced by another save since the look: bytes written to it now would
    // be in no file.
    if (S_ISREG(old.st_mode) && old.st_nlink == 0)
        return StepOutcome::lookAgain();
    if (::fcntl(target.file.get(), F_SETFL, 0) != 0)
        return StepOutcome::failed(errno);
    target.facts.links = old.st_nlink;
    target.facts.owner = old.st_uid;
    target.facts.user = ::geteuid();
    target.facts.anyoneMayWrite = (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    target.carried = FileAttributes::of(target.file.get());
    target.facts.attributesKnown = target.carried.has_value();
    target.facts.folderWritable =
        ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
    return StepOutcome::done();
}

StepOutcome saveNew(const Place &place, const LayoutBytes &bytes)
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
    return StepOutcome::of(error != 0 ? error : syncFolder(place.folder.get()));
}

StepOutcome replaceFile(const Place &place, const LayoutBytes &bytes, const FileAttributes &old)
{
    TemporaryFile file(place.folder.get(), place.name);
    if (const int error = file.create(0600); error != 0)
        return StepOutcome::failed(error);
    if (const int error = writeAllAt(file.fd(), bytes); error != 0)
        return StepOutcome::failed(error);
    // After the write, which may clear setgid for an ordinary user.
    if (!old.carryTo(file.fd()))
        return StepOutcome::inPlaceInstead();
    if (const int error = syncFile(file.fd()); error != 0)
        return StepOutcome::failed(error);
    const int error = file.putInPlace(true);
    // Refused by a sticky folder or a mount point: the old file still takes
    // the bytes itself.
    if (error == EPERM || error == EACCES || error == EBUSY)
        return StepOutcome::inPlaceInstead();
    return StepOutcome::of(error != 0 ? error : syncFolder(place.folder.get()));
}

StepOutcome writeInPlace(int fd, const LayoutBytes &bytes)
{
    if (const int error = writeAllAt(fd, bytes); error != 0)
        return StepOutcome::failed(error);
    if (::ftruncate(fd, LayoutSize) != 0 || ::fsync(fd) != 0)
        return StepOutcome::failed(errno);
    return StepOutcome::done();
}
