#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

// What a file carries besides its bytes, all of which a file that replaces it
// must carry too: owner, group, mode and extended attributes (the access list
// among them, as system.posix_acl_access).
class FileAttributes
{
public:
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;

    // What the file at fd carries; nothing when it cannot be told, so that
    // nothing is assumed.
    static std::optional<FileAttributes> of(int fd);

    // Makes the file at fd carry all this does, and tells whether it now
    // does. Calls that fail are not errors by themselves: a filesystem
    // without chown still passes when the ids already match.
    bool carryTo(int fd) const;

    bool operator==(const FileAttributes &other) const;
};
