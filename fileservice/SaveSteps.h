// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/FileAttributes.h"
#include "fileservice/PathWalk.h"
#include "fileservice/SaveRoute.h"

#include <optional>
#include <string_view>

// The steps of a write, each relative to the folder that PathWalk opened.

// How one step of a save ended: done, failed with an errno, or with a fact
// that sends the save another way: the new file cannot carry what the old
// one does, so the old one is written in place instead; or the name changed
// between a look at it and its use, so the save looks again.
struct StepOutcome
{
    enum class Kind { Done, Failed, InPlaceInstead, LookAgain };
    Kind kind = Kind::Done;
    int error = 0; // of Failed only

    static StepOutcome done() { return {}; }
    static StepOutcome failed(int error) { return {Kind::Failed, error}; }
    static StepOutcome inPlaceInstead() { return {Kind::InPlaceInstead, 0}; }
    static StepOutcome lookAgain() { return {Kind::LookAgain, 0}; }
    // 0 as done, any other errno as failed.
    static StepOutcome of(int error) { return error == 0 ? done() : failed(error); }
};

// The existing file at place, open, and what the route choice needs to know
// of it.
struct Target
{
    FileDescriptor file;
    bool writable = false; // file is open for writing
    std::optional<FileAttributes> carried;
    RouteFacts facts;
};

// Opens the existing file at place and fills target with what it is.
StepOutcome lookAt(const Place &place, Target &target);

// Makes target's file one open for writing, which it was not on the route
// that replaces it.
StepOutcome openForWriting(const Place &place, Target &target);

// A new file at place, made whole beside it and then given its name.
StepOutcome saveNew(const Place &place, std::string_view bytes);

// The file at place replaced in one step by a new one that carries all old
// does.
StepOutcome replaceFile(const Place &place, std::string_view bytes, const FileAttributes &old);

// The bytes written over the file at fd: their room reserved, then written
// from offset 0 (one call for a page), a truncate to their size and an fsync.
StepOutcome writeInPlace(int fd, std::string_view bytes);
