// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/PathWalk.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The one way our programs write a file: the editor's save, q9layout's
// outputs, Tiled's extension through q9layout, and the files made at build
// time all put their bytes in place here.

// What writing a file did.
struct WriteResult
{
    // errno of the step that failed, 0 when the file holds the new bytes.
    int error = 0;
    // Words of the write's own for a failure that the system's words for
    // error would not explain, or null.
    const char *why = nullptr;

    bool ok() const { return error == 0; }
    // why, or else the system's words for error.
    std::string reason() const;
};

// A file by its device and inode, as the same file under any name.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// The regular file at path (links followed) or open at fd; nothing for
// anything else, a pipe whose bytes are gone once read among them.
std::optional<FileIdentity> identityOf(const std::string &path);
std::optional<FileIdentity> identityOf(int fd);

// What a writer tells of itself.
struct WriteOptions
{
    // The files it reads its bytes from: writing over one of them is
    // refused (SameFileAsInput), unless inputsReadWhole says it has read
    // them to their end already.
    std::vector<FileIdentity> inputs;
    bool inputsReadWhole = false;
};

// The why of a write refused because its file is one of the inputs.
extern const char *const SameFileAsInput;

// Puts bytes in the file at path, creating it if needed, and succeeds only
// when these bytes are in place and on the disk. Links at the end of path are
// followed as the kernel's protected-symlinks rule allows, whatever the
// kernel's own setting. An existing file is replaced in one step by a file
// of the write's own when the new one can carry all the old one does (owner,
// group, mode, access list, extended attributes, inode flags, project ID),
// the file has one link and its folder may be written and have names taken
// away; a failure or a crash then leaves the old file as it was. Otherwise,
// or when no such file can be made for want of a free inode or a name (a
// full FAT root folder), or the filesystem refuses to link it there (EXDEV:
// xfs and a project ID), the file is written in place: the room for the
// bytes reserved, the bytes written at offset 0, a truncate to their size
// and an fsync. Refused: a file that nobody may write (even by root), an
// append-only one, a deleted file or a pipe named through /proc, anything
// that is not a regular file, one of the writer's inputs, and bytes that a
// file-size limit would cut short. When another writer replaces the file
// under this one, it looks again for about 1.3 s; then EAGAIN, with why
// saying so. No file of another writer is ever touched. A file-size limit
// fails the write with EFBIG rather than ending the process (SIGXFSZ is
// ignored unless the program handles it).
WriteResult writeFile(const std::string &path, std::string_view bytes,
                      const WriteOptions &options = {});

// What an output path leads to, looked at as writeFile would, without
// writing: a regular file or none yet (File), something else that exists
// such as a pipe, a terminal or a device, or a pipe named through /proc
// (NotAFile: writeFile refuses it, a command line may write it as a stream,
// opening place.name in place.folder), or a refusal with its reason.
struct OutputLook
{
    enum class Kind { File, NotAFile, Refused };
    Kind kind = Kind::Refused;
    WriteResult refusal; // of Refused
    Place place;         // where the walk of links ended
};
OutputLook lookAtOutput(const std::string &path, const WriteOptions &options = {});
