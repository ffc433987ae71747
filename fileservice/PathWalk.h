// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// Where a save puts its bytes: a name in an open folder, links followed.
struct Place
{
    FileDescriptor folder;
    std::string name;
    bool exists = false;
    struct stat status = {}; // of the entry at name, when it exists
    // The path named, through an entry under /proc, a file that is gone
    // (shown as "<its old path> (deleted)"), or something open that has no
    // path at all, such as a pipe or a socket ("pipe:[1234]").
    bool deleted = false;
    bool pathless = false;
};

// What following a save's path found: the place, or the errno that stopped
// the walk.
struct PathWalk
{
    Place place;
    int error = 0;

    bool ok() const { return error == 0; }

    // Follows the links at the end of path one by one, as the kernel would, so
    // that the new content goes to the file they finally name and they keep
    // pointing at it; in a sticky folder that everyone may write, only as the
    // protected-symlinks rule allows. The folders on the way are the kernel's
    // to walk.
    static PathWalk follow(const std::string &path);
};
