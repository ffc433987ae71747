// SPDX-License-Identifier: MIT
#pragma once

#include "LayoutFile.h"

#include <string>
#include <string_view>

// Files as q9layout's commands take them, names as bytes and "-" for the
// standard streams. A command-line program reads its input to the end, where
// the window never waits.

// The layout at path, "-" for standard input. A pipe, named pipe, terminal
// or socket is read until its end, however late or slowly the bytes come: the
// first LayoutSize bytes count, the rest is read and dropped, and longer tells
// there was more. A named pipe is opened without O_NONBLOCK, so that it waits
// for its writer. Anything else (a regular file, a folder, a device such as
// /dev/zero that never ends) is read as the editor reads it.
ReadResult readInput(const std::string &path, LayoutBytes &bytes);

// The message that reading path gave, without the program's prefix: the
// reason it failed, a note that the file is not one layout long, or empty.
// The name is written with oneLine().
std::string readMessage(const std::string &path, const ReadResult &read);

// Whether path names the same file as other, both existing ("-": standard
// input, or standard output as an output name).
bool sameFile(const std::string &input, const std::string &output);

// Where an output name leads. A regular file that may exist, or none yet, is
// replaced as a whole (Replace). "-", and an existing file that is not a
// regular file or a folder (a pipe, /dev/stdout into one, a terminal,
// /dev/null), are written as a stream: fd, to be closed by the caller unless
// it is standard output.
struct OutputTarget
{
    enum Kind { Replace, Stream, Failed } kind = Failed;
    int fd = -1;
    bool ownsFd = false;
    // When Failed: the reason, without the name.
    std::string reason;
};

// Opens the stream of an output; binary refuses a terminal, whose screen
// would show the bytes.
OutputTarget openOutput(const std::string &path, bool binary);

// Writes all of data to fd; errno on failure, 0 when all went.
int writeAll(int fd, std::string_view data);
