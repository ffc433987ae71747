// SPDX-License-Identifier: MIT
#include "fileservice/FileWrite.h"

#include "fileservice/PathWalk.h"
#include "fileservice/SaveRoute.h"
#include "fileservice/SaveSteps.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

const char *const SameFileAsInput =
    "it is a file being read; writing there would replace it, so nothing is written";

RouteChoice chooseRoute(const RouteFacts &facts)
{
    if (facts.deleted)
        return {Route::Refuse, ENOENT, "the path names a file that was deleted"};
    if (facts.pathless)
        return {Route::Refuse, EINVAL, "the path names a pipe or socket, not a file"};
    if (facts.exists) {
        // Only a plain file takes the bytes: a pipe, device or socket is not
        // opened at all.
        if (S_ISDIR(facts.type))
            return {Route::Refuse, EISDIR};
        if (!S_ISREG(facts.type))
            return {Route::Refuse, EINVAL};
        if (facts.isInput)
            return {Route::Refuse, EINVAL, SameFileAsInput};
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
    // would leave a file cut short.
    if (facts.sizeLimit < facts.size)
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

// Follows path and looks at what it names, up to the choice of a route: Done
// with choice made, or how the look ended otherwise.
SaveAttempt look(const std::string &path, const WriteOptions &options, std::uint64_t size,
                 PathWalk &walk, Target &target, RouteChoice &choice)
{
    walk = PathWalk::follow(path);
    if (!walk.ok())
        return {SaveAttempt::Kind::Failed, walk.error};
    const Place &place = walk.place;
    target.facts.deleted = place.deleted;
    target.facts.pathless = place.pathless;
    target.facts.size = size;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        target.facts.sizeLimit = limit.rlim_cur;
    if (place.exists) {
        if (const StepOutcome looked = lookAt(place, target);
            looked.kind != StepOutcome::Kind::Done)
            return finished(looked);
        const FileIdentity found{place.status.st_dev, place.status.st_ino};
        target.facts.isInput =
            !options.inputsReadWhole &&
            std::find(options.inputs.begin(), options.inputs.end(), found) != options.inputs.end();
    }
    choice = chooseRoute(target.facts);
    return {};
}

SaveAttempt writeOnce(const std::string &path, std::string_view bytes, const WriteOptions &options)
{
    PathWalk walk;
    Target target;
    RouteChoice choice;
    if (const SaveAttempt looked = look(path, options, bytes.size(), walk, target, choice);
        looked.kind != SaveAttempt::Kind::Done)
        return looked;
    const Place &place = walk.place;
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
    // Bytes written to a file that another writer renamed a file over are in
    // no file: look again. Some filesystems refuse writes to such a file.
    struct stat now;
    if (::fstat(target.file.get(), &now) != 0 ? errno == ENOENT : now.st_nlink == 0)
        return {SaveAttempt::Kind::LookAgain};
    return finished(written);
}

std::optional<FileIdentity> regularIdentity(int result, const struct stat &status)
{
    if (result != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

} // namespace

std::string WriteResult::reason() const
{
    return why ? why : std::strerror(error);
}

std::optional<FileIdentity> identityOf(const std::string &path)
{
    struct stat status;
    const int result = ::stat(path.c_str(), &status);
    return regularIdentity(result, status);
}

std::optional<FileIdentity> identityOf(int fd)
{
    struct stat status;
    const int result = ::fstat(fd, &status);
    return regularIdentity(result, status);
}

WriteResult writeFile(const std::string &path, std::string_view bytes, const WriteOptions &options)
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
    return retrySave([&] { return writeOnce(path, bytes, options); },
                     [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

OutputLook lookAtOutput(const std::string &path, const WriteOptions &options)
{
    OutputLook found;
    PathWalk walk;
    Target target;
    RouteChoice choice;
    const SaveAttempt looked = look(path, options, 0, walk, target, choice);
    found.place = std::move(walk.place);
    const mode_t type = target.facts.type;
    if (looked.kind == SaveAttempt::Kind::Failed) {
        found.refusal = {looked.error, looked.why};
    } else if (found.place.pathless || (found.place.exists && !S_ISREG(type) && !S_ISDIR(type))) {
        found.kind = OutputLook::Kind::NotAFile;
    } else if (looked.kind == SaveAttempt::Kind::Done && choice.route == Route::Refuse) {
        found.refusal = {choice.error, choice.why};
    } else {
        // A name that changed under the look is the write's to look at again.
        found.kind = OutputLook::Kind::File;
    }
    return found;
}
