// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// Opening files without being fooled by what their name holds. The kind of a
// file is looked at through an O_PATH descriptor, which opens nothing: a named
// pipe's writer is not let through and a device is not woken by the look.
// The file looked at is then opened anew through /proc/self/fd, so that the
// very file looked at is the one opened, never one put under its name since.

// The file that pathFd (an O_PATH descriptor) names, opened with flags. Where
// /proc is not mounted, fallbackName is opened relative to fallbackFolder
// with flags instead (O_NOFOLLOW counts there only), and refused with ENOENT when it is no longer
// the file of pathFd. errno tells why when the result is not open.
FileDescriptor reopenFile(int pathFd, int flags, int fallbackFolder, const char *fallbackName);

// What opening a file for reading found: the open file and its status, or the
// errno that stopped it.
struct OpenedFile
{
    FileDescriptor file;
    struct stat status = {};
    int error = 0;
};

// Opens path for reading, links followed. A regular file is opened as any
// program opens it: a lease that a file server (Samba) holds is broken and
// its holder waited for, for as long as the kernel allows
// (/proc/sys/fs/lease-break-time). Anything else is opened with O_NONBLOCK,
// so that neither the open nor a read waits for another program: a named
// pipe waits for its writer only when waitForWriter is set.
OpenedFile openForReading(const std::string &path, bool waitForWriter);
