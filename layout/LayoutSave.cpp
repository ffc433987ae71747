#include "LayoutFile.h"

#include "PathWalk.h"
#include "SaveRoute.h"
#include "SaveSteps.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <unistd.h>

RouteChoice chooseRoute(const RouteFacts &facts)
{
    if (!facts.exists)
        return {Route::New};
    // Only a plain file takes a layout: a pipe, device or socket is not
    // opened at all.
    if (S_ISDIR(facts.type))
        return {Route::Refuse, EISDIR};
    if (!S_ISREG(facts.type))
        return {Route::Refuse, EINVAL};
    // Root may write any file, yet one that nobody may write stays as it is.
    if (!facts.anyoneMayWrite)
        return {Route::Refuse, EACCES};
    // A new file takes the old one's place only with all it carries: one
    // link (another would keep the old content), an owner the user can give
    // it, and a folder the user may write.
    if (facts.attributesKnown && facts.links == 1 &&
        (facts.user == 0 || facts.user == facts.owner) && facts.folderWritable)
        return {Route::Replace};
    return {Route::InPlace};
}

namespace {

SaveAttempt finished(const StepOutcome &outcome)
{
    if (outcome.kind == StepOutcome::Kind::LookAgain)
        return {SaveAttempt::Kind::LookAgain};
    return outcome.kind == StepOutcome::Kind::Done
               ? SaveAttempt{}
               : SaveAttempt{SaveAttempt::Kind::Failed, outcome.error};
}

SaveAttempt saveOnce(const std::string &path, const LayoutBytes &bytes)
{
    const PathWalk walk = PathWalk::follow(path);
    if (!walk.ok())
        return {SaveAttempt::Kind::Failed, walk.error};
    const Place &place = walk.place;
    Target target;
    if (place.exists) {
        if (const StepOutcome looked = lookAt(place, target);
            looked.kind != StepOutcome::Kind::Done)
            return finished(looked);
    }
    const RouteChoice choice = chooseRoute(target.facts);
    switch (choice.route) {
    case Route::Refuse:
        return {SaveAttempt::Kind::Failed, choice.error};
    case Route::New:
        return finished(saveNew(place, bytes));
    case Route::Replace:
        if (const StepOutcome replaced = replaceFile(place, bytes, *target.carried);
            replaced.kind != StepOutcome::Kind::InPlaceInstead)
            return finished(replaced);
        break;
    case Route::InPlace:
        break;
    }
    const StepOutcome written = writeInPlace(target.file.get(), bytes);
    // Bytes written to a file that another save renamed a file over are in no
    // file: look again. Some filesystems refuse writes to such a file.
    struct stat now;
    if (::fstat(target.file.get(), &now) != 0 ? errno == ENOENT : now.st_nlink == 0)
        return {SaveAttempt::Kind::LookAgain};
    return finished(written);
}

} // namespace

SaveResult retrySave(const std::function<SaveAttempt()> &attempt, const SaveWait &wait)
{
    SaveAttempt tried{SaveAttempt::Kind::LookAgain};
    for (int round = 0; round < 9 && tried.kind == SaveAttempt::Kind::LookAgain; ++round) {
        // Waits of 10 ms doubling: a FUSE filesystem may keep answering for a
        // replaced name until the kernel looks it up again, which it does
        // after a second.
        if (round > 0)
            wait(std::chrono::milliseconds(10 << (round - 1)));
        tried = attempt();
    }
    // A name that keeps changing under the save ends it: the user may try again.
    if (tried.kind == SaveAttempt::Kind::LookAgain)
        return SaveResult{EAGAIN};
    return SaveResult{tried.kind == SaveAttempt::Kind::Done ? 0 : tried.error};
}

std::string SaveResult::reason() const
{
    return std::strerror(error);
}

SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes)
{
    return retrySave([&] { return saveOnce(path, bytes); },
                     [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}
