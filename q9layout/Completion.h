// SPDX-License-Identifier: MIT
#pragma once

#include "q9layout/CommandSpec.h"

#include <string>
#include <vector>

// What the shells' completion of q9layout asks the program itself, so that
// the scripts hold no list of commands or options ("q9layout --complete --
// WORDS..."). words are the words after the program's name as the program
// would get them (unquoted, "--output=x" one word), the last one the word
// being completed, empty for a new one. The answer is lines of text, fields
// separated by tabs:
//
//   KIND<TAB>PREFIX<TAB>WHAT     what to offer for the word
//   ...                          then, for KIND words: WORD<TAB>DESCRIPTION
//                                for KIND files: a pattern (*.bin) a line
//
// KIND is words, files (names matching a pattern, and folders to go on in),
// folders, or none. PREFIX is the part of the word before the value being
// completed ("--output=", "-o"), which a completion keeps; WHAT names what is
// expected, for a shell's heading. Nothing is matched against the word: the
// shell does that, by its own rules.
std::string completionAnswer(const std::vector<const CommandSpec *> &commands,
                             const std::vector<std::string> &words);
