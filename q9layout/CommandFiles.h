// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/FileWrite.h"
#include "layout/LayoutFile.h"

#include <string>
#include <string_view>

// Files as q9layout's commands take them, names as bytes and "-" for the
// standard streams. A command-line program reads its input to the end, where
// the window never waits.

// The layout at path, "-" for standard input. A pipe, named pipe, terminal
// or socket is read until its end, however late or slowly the bytes come: the
// first LayoutSize bytes count, the rest is read and dropped, and longer tells
// there was more. What the name holds is looked at without opening it, so a
// named pipe is opened once, waiting for its writer, as cat's open would.
// Anything else (a regular file, a folder, a device such as /dev/zero that
// never ends) is read as the editor reads it.
ReadResult readInput(const std::string &path, LayoutBytes &bytes);

// Reads the layout at path ("-": standard input) as every command reads one:
// every tile 0 first, then readInput, with the note of readMessage on
// standard error (complain) when it is not one layout long. False, with the
// reason told, when it cannot be read.
bool loadLayout(const std::string &path, LayoutBytes &bytes);

// The message that reading path gave, without the program's prefix: the
// reason it failed, a note that the file is not one layout long, or empty.
// The name is written with oneLine().
std::string readMessage(const std::string &path, const ReadResult &read);

// The input named path ("-": standard input) as a file an output may not
// replace; nothing for a pipe or a terminal, which keep no bytes to lose.
std::optional<FileIdentity> inputIdentity(const std::string &path);

// The output of a command (-o), the one place where the command line decides
// what its outputs are. A regular file, or none yet, is written through
// writeFile with all its rules; "-", and an existing pipe, terminal or device
// (also through a link or /dev/stdout), are written as a stream, since the
// command line gives them bytes in order and keeps nothing to replace; binary
// output refuses a terminal, whose screen would show the bytes. It is looked
// at before anything is read, so that a refused output is told at once, and
// again when the bytes are put, so that nothing done meanwhile is missed.
class CommandOutput
{
public:
    CommandOutput() = default;
    CommandOutput(const CommandOutput &) = delete;
    CommandOutput &operator=(const CommandOutput &) = delete;

    // False, with reason() and sameAsInput(), when nothing may be written
    // there.
    bool open(const std::string &path, bool binary, const WriteOptions &options);

    enum class Put { Done, ReaderGone, Failed };
    // Puts the bytes there, whole: the file in place, or the stream given
    // every byte. A stream whose reader went away (the end of `| head`) had
    // all it wanted: ReaderGone, no error. Failed, with reason(), otherwise.
    Put put(std::string_view bytes);

    // The system's reason, or the file service's words, without the name.
    const std::string &reason() const { return m_reason; }
    // The output was refused as one of the command's inputs.
    bool sameAsInput() const { return m_sameAsInput; }
    // "standard output" for "-", else the name with oneLine().
    std::string name() const;

private:
    std::string m_path;
    WriteOptions m_options;
    FileDescriptor m_stream; // owned, for a named stream
    int m_streamFd = -1;     // -1 for a file
    std::string m_reason;
    bool m_sameAsInput = false;
};

// Writes all of data to fd, waiting for a stream that takes its bytes
// slowly; errno on failure, 0 when all went.
int writeAll(int fd, std::string_view data);
