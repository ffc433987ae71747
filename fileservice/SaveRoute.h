// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/FileWrite.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

// The way a write puts its bytes in the file: as a new file, by a new file of
// its own that replaces the old one in one step, by writing the old file in
// place, or not at all.
enum class Route { New, Replace, InPlace, Refuse };

// What a save knows of its target when it chooses a route.
struct RouteFacts
{
    bool exists = false;
    bool deleted = false;  // the path named a deleted file through /proc
    bool pathless = false; // or a pipe or socket, which has no path
    bool isInput = false;  // the file is one that the writer reads, and may not replace
    mode_t type = S_IFREG; // the entry's kind, S_IF* bits
    nlink_t links = 1;
    uid_t owner = 0;
    gid_t group = 0;
    uid_t user = 0;                // the effective user who saves
    bool userInGroup = true;       // the user is root or a member of group
    bool anyoneMayWrite = true;    // some write bit of the mode is set
    int writeError = 0;            // why the user may not write the file, or 0
    bool appendOnly = false;       // the file's append-only flag
    bool attributesKnown = true;   // what the file carries could be read
    bool folderWritable = true;    // new names may be made in its folder
    bool folderKeepsNames = false; // append-only or immutable: no name goes
    // How many bytes are to be written, and the file-size limit of the
    // process (RLIMIT_FSIZE).
    std::uint64_t size = 0;
    std::uint64_t sizeLimit = UINT64_MAX;
};

struct RouteChoice
{
    Route route = Route::Refuse;
    int error = 0;             // why it is refused, an errno
    const char *why = nullptr; // and in the save's own words, where it has some
};

// The route for a target, from the facts alone: nothing is read or written.
RouteChoice chooseRoute(const RouteFacts &facts);

// How one try at a save ended: done, failed with an errno, or the name
// changed under it between a look and its use, so that it must look again.
struct SaveAttempt
{
    enum class Kind { Done, Failed, LookAgain };
    Kind kind = Kind::Done;
    int error = 0; // of Failed only
    const char *why = nullptr;
};

using SaveWait = std::function<void(std::chrono::milliseconds)>;

// The reason retrySave gives when it gives up: the user may try again.
extern const char *const NameKeptChanging;

// Tries attempt until it is done or fails, waiting in between as wait does:
// 10 ms doubling, 1.27 s in all over eight tries; then gives up with EAGAIN
// and a reason that says the name kept changing.
WriteResult retrySave(const std::function<SaveAttempt()> &attempt, const SaveWait &wait);
