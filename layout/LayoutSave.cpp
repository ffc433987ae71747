// SPDX-License-Identifier: MIT
#include "LayoutFile.h"

#include "PathWalk.h"
#include "SaveRoute.h"
#include "SaveSteps.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

RouteChoice chooseRoute(const RouteFacts &facts)
{
    if (facts.deleted)
        return {Route::Refuse, ENOENT, "the path names a file that was deleted"};
    if (facts.pathless)
        return {Route::Refuse, EINVAL, "the path names a pipe or socket, not a file"};
    if (facts.exists) {
        // Only a plain file takes a layout: a pipe, device or socket is not
        // opened at all.
        if (S_ISDIR(facts.type))
            return {Route::Refuse, EISDIR};
        if (!S_ISREG(facts.type))
            return {Route::Refuse, EINVAL};
        // Root may write any file, yet one that nobody may write stays as it is.
        if (!facts.anyoneMayWrite)
            return {Route::Refuse, EACCES};
        if (facts.writeError != 0)
            return {Route::Refuse, facts.writeError};
        // Takes no write at offset 0, and no file may take its name.
        if (facts.appendOnly)
            return {Route::Refuse, EPERM};
    }
    // A limit that would stop the write part-way, which on the route in place
    // would leave half a layout.
    if (facts.sizeLimit < std::uint64_t(LayoutSize))
        return {Route::Refuse, EFBIG};
    if (!facts.exists)
        return {Route::New};
    // A new file takes the old one's place only with all it carries: one
    // link (another would keep the old content), an owner and a group the
    // user can give it, and a folder the user may write and whose old name
    // may go.
    if (facts.attributesKnown && facts.links == 1 &&
        (facts.user == 0 || facts.user == facts.owner) && facts.userInGroup &&
        facts.folderWritable && !facts.folderKeepsNames)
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
    target.facts.deleted = place.deleted;
    target.facts.pathless = place.pathless;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        target.facts.sizeLimit = limit.rlim_cur;
    if (place.exists) {
        if (const StepOutcome looked = lookAt(place, target);
            looked.kind != StepOutcome::Kind::Done)
            return finished(looked);
    }
    const RouteChoice choice = chooseRoute(target.facts);
    switch (choice.route) {
    case Route::Refuse:
        return {SaveAttempt::Kind::Failed, choice.error, choice.why};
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
    if (const StepOutcome opened = openForWriting(place, target);
        opened.kind != StepOutcome::Kind::Done)
        return finished(opened);
    const StepOutcome written = writeInPlace(target.file.get(), bytes);
    // Bytes written to a file that another save renamed a file over are in no
    // file: look again. Some filesystems refuse writes to such a file.
    struct stat now;
    if (::fstat(target.file.get(), &now) != 0 ? errno == ENOENT : now.st_nlink == 0)
        return {SaveAttempt::Kind::LookAgain};
    return finished(written);
}

} // namespace

std::string SaveResult::reason() const
{
    return why ? why : std::strerror(error);
}

SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes)
{
    // A file-size limit then fails a write with EFBIG, which is told, rather
    // than ending the process part-way through it. A handler of the
    // program's own is left as it is.
    static const bool limitIsAnError = [] {
        struct sigaction action;
        if (::sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler != SIG_DFL)
            return false;
        action.sa_handler = SIG_IGN;
        return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
    }();
    (void)limitIsAnError;
    return retrySave([&] { return saveOnce(path, bytes); },
                     [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}
