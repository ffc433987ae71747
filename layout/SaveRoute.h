#pragma once

#include "LayoutFile.h"

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

// The way a save puts its bytes in the file: as a new file, by a new file of
// its own that replaces the old one in one step, by writing the old file in
// place, or not at all.
enum class Route { New, Replace, InPlace, Refuse };

// What a save knows of its target when it chooses a route.
struct RouteFacts
{
    bool exists = false;
    mode_t type = S_IFREG; // the entry's kind, S_IF* bits
    nlink_t links = 1;
    uid_t owner = 0;
    uid_t user = 0;              // the effective user who saves
    bool anyoneMayWrite = true;  // some write bit of the mode is set
    bool attributesKnown = true; // what the file carries could be read
    bool folderWritable = true;  // new names may be made in its folder
};

struct RouteChoice
{
    Route route = Route::Refuse;
    int error = 0; // why it is refused, an errno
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
};

using SaveWait = std::function<void(std::chrono::milliseconds)>;

// Tries attempt until it is done or fails, waiting in between as wait does;
// gives up when the name keeps changing.
SaveResult retrySave(const std::function<SaveAttempt()> &attempt, const SaveWait &wait);
