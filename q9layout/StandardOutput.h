// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Standard output, the messages on standard error and the exit status, alike
// in every command of q9layout and in q9layout-render.

// Ignores SIGPIPE, so that a write to a pipe whose reader went away fails
// with EPIPE instead of ending the program without a word, and puts
// /dev/null on each of descriptors 0 to 2 that is closed, opened the other
// way round: a read of a closed standard input and a write to a closed
// standard output still fail (EBADF), and no file the program opens later
// takes a standard stream's number, where text meant for the stream would
// land in it. Called first in main().
void guardStandardStreams();

// Writes "q9layout: MESSAGE" as a line of standard error: q9layout-render,
// to which q9layout hands render, speaks as q9layout too.
void complain(const std::string &message);

// Writes text to standard output and gives the status the command ends with:
// status when all went, and also when the reader went away (the end of
// "| head" had all it wanted); otherwise 2, with
// "q9layout: standard output: REASON" on standard error.
int printThen(const std::string &text, int status);
