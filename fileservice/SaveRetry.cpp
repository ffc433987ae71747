// SPDX-License-Identifier: MIT
#include "fileservice/SaveRoute.h"

#include <cerrno>

const char *const NameKeptChanging =
    "the file was replaced by another program while saving; try again";

WriteResult retrySave(const std::function<SaveAttempt()> &attempt, const SaveWait &wait)
{
    SaveAttempt tried{SaveAttempt::Kind::LookAgain};
    for (int round = 0; round < 8 && tried.kind == SaveAttempt::Kind::LookAgain; ++round) {
        // Waits of 10 ms doubling, 1.27 s in all: a FUSE filesystem may keep
        // answering for a replaced name until the kernel looks it up again,
        // which it does after a second.
        if (round > 0)
            wait(std::chrono::milliseconds(10 << (round - 1)));
        tried = attempt();
    }
    // A name that keeps changing under the save ends it: the user may try again.
    if (tried.kind == SaveAttempt::Kind::LookAgain)
        return WriteResult{EAGAIN, NameKeptChanging};
    if (tried.kind == SaveAttempt::Kind::Done)
        return WriteResult{};
    return WriteResult{tried.error, tried.why};
}
