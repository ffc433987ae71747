// SPDX-License-Identifier: MIT
#pragma once

#include "q9layout/CommandLine.h"

#include <string>
#include <vector>

// What one command of q9layout takes, told once: its operands and options, its
// help, and what completion offers for each. The command table of q9layout
// (main.cpp) is made of these, with the function that runs each; the usage
// line, the help, the checks of a command line and the answers to the shells'
// completion all come from here.

// What a word stands for, so that completion offers the right things: layout
// files (*.bin), text forms (*.txt), pictures (*.png), folders, a scale, or
// free text (none offered).
enum class ValueKind { Free, Layout, Text, Png, Folder, Scale };

struct OperandSpec
{
    const char *name; // "LAYOUT", as the usage line shows it
    ValueKind kind;
    bool input = true; // a file read; "-" there is standard input
};

struct OptionRow
{
    OptionSpec spec;
    const char *valueName; // "FILE", "N", as the usage line shows the value
    ValueKind kind;
    const char *help;      // one line for --help and the shells' descriptions
    bool required = false; // the usage line shows it without brackets
    bool input = false;    // a file read, as an operand
};

struct CommandSpec
{
    const char *name;
    const char *summary; // a few words, for completion menus
    std::vector<OperandSpec> operands;
    std::size_t requiredOperands; // the first ones; the rest may be left out
    std::vector<OptionRow> options;
    const char *description; // lines of the help, wrapped, without indent
};

// "render LAYOUT -o OUT.png [--scale N] ...": the command's usage, without the
// program's name.
std::string usageLine(const CommandSpec &command);

// The same, broken before an option where a line starting at column lead would
// pass width, each further line indented under the first operand.
std::string wrappedUsage(const CommandSpec &command, std::size_t lead, std::size_t width);

// "usage: q9layout text LAYOUT", the description, and the options with -h.
std::string commandHelp(const CommandSpec &command);

// The option parser's table of the command.
std::vector<OptionSpec> optionSpecs(const CommandSpec &command);

// Reads a command line (the arguments after the command word) by the
// command's options and checks it against its operands: how many, none of
// them empty, standard input named once, the options that must be given.
// error is one line without the program's prefix, naming the command
// ("text takes one LAYOUT, got 2"); help asked for skips the checks.
ParsedCommandLine parseInvocation(const CommandSpec &command,
                                  const std::vector<std::string> &arguments);

// The error line of a wrong command line, the hint included:
// "q9layout: text takes one LAYOUT, got 2; see 'q9layout text --help'".
std::string usageErrorLine(const CommandSpec &command, const std::string &error);
