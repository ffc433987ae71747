// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

// What a file carries besides its bytes, all of which a file that replaces it
// must carry too: owner, group, mode, extended attributes (the access list
// among them, as system.posix_acl_access), the inode flags that chattr sets
// and the project ID, where the filesystem has them.
class FileAttributes
{
public:
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;
    unsigned flags = 0; // of CarriedFlags only; 0 where there are none
    unsigned project = 0;

    // What the file at fd carries; nothing when it cannot be told, so that
    // nothing is assumed.
    static std::optional<FileAttributes> of(int fd);

    // The inode flags that a file carries as its own (d, A, S, C, ...), which
    // another file may be given. The append-only and immutable flags are not
    // among them: a file that has one is not saved at all.
    static const unsigned CarriedFlags;

    // Gives the new, still empty file at fd the flags and the project ID,
    // which some filesystems only take on an empty file.
    void carryInodeTo(int fd) const;

    // Makes the file at fd carry all this does, and tells whether it now
    // does. Calls that fail are not errors by themselves: a filesystem
    // without chown still passes when the ids already match.
    bool carryTo(int fd) const;

    bool operator==(const FileAttributes &other) const;
};
