// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The command lines of q9layout and q9layout-render, read by one set of rules:
// "-o FILE", "-oFILE", "--output FILE" and "--output=FILE" alike, an option
// given twice refused, "--" ending the options, "-" an operand. Pure: it
// prints nothing and exits nothing, so that any input can be tried on it.

// An option that takes a value; -h and --help are known to every command.
struct OptionSpec
{
    std::string_view name;   // the long name without "--": "output"
    char shortName = 0;      // 'o' for -o, 0 for none
    const char *emptyName{}; // "output file": an empty value is refused; null: allowed
};

struct ParsedCommandLine
{
    // Empty when the command line is good; otherwise one line saying what is
    // wrong, the arguments in it written with oneLine().
    std::string error;
    bool help = false;
    std::vector<std::string> operands;
    // By long name; only the options that were given.
    std::map<std::string, std::string, std::less<>> values;

    bool ok() const { return error.empty(); }
    const std::string *value(std::string_view name) const;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments,
                                   const std::vector<OptionSpec> &options);
