// SPDX-License-Identifier: MIT
#include "q9layout/CommandLine.h"

#include "fileservice/OneLine.h"

namespace {

std::string quoted(std::string_view argument)
{
    return '\'' + oneLine(argument) + '\'';
}

} // namespace

const std::string *ParsedCommandLine::value(std::string_view name) const
{
    // The map's std::less<> finds a string_view without making a string of it. The pointer
    // returned is into the map, and null tells an option not given from one given an empty value.
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments,
                                   const std::vector<OptionSpec> &options)
{
    ParsedCommandLine parsed;
    // Returns a copy of parsed with the error set; operands and values read before the fault are
    // still in it.
    const auto fail = [&parsed](std::string what) {
        parsed.error = std::move(what);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string &argument = arguments[at];
        // The size test makes "-" and an empty argument operands. It also guarantees that
        // argument[1] below exists.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Reading goes on after a help option, so a fault later in the line is still reported.
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }

        // Which option, as typed ("-o", "--output"), and a value glued to it.
        const OptionSpec *spec = nullptr;
        std::string typed;
        bool glued = false;
        std::string value;
        if (argument[1] == '-') {
            // Split at the first '=' only: "--output=a=b" gives the value "a=b". Without one,
            // substr takes the whole argument.
            const std::size_t equals = argument.find('=');
            typed = argument.substr(0, equals);
            // Compared from after the "--" to the end, so a long name must be complete; a
            // shortened one is unknown.
            for (const OptionSpec &option : options)
                if (typed.compare(2, std::string::npos, option.name.data(), option.name.size()) ==
                    0)
                    spec = &option;
            if (equals != std::string::npos) {
                glued = true;
                value = argument.substr(equals + 1);
            }
        } else {
            // Short options are not bundled: in "-ab" the "b" is the value of -a, never a second
            // option.
            typed = argument.substr(0, 2);
            for (const OptionSpec &option : options)
                if (option.shortName != 0 && option.shortName == argument[1])
                    spec = &option;
            if (argument.size() > 2) {
                glued = true;
                value = argument.substr(2);
            }
            // "-o=x" would be the file "=x" by the short rule, and "x" by the
            // long one: neither is sure to be meant.
            if (spec && glued && value[0] == '=')
                return fail(quoted(argument) + " is unclear; write '" + typed + " FILE' or '--" +
                            std::string(spec->name) + "=FILE'");
        }
        // An unknown long option is shown without its value, a short one as typed, since its glued
        // text may not be a value.
        if (!spec)
            return fail("unknown option " + quoted(glued && argument[1] == '-' ? typed : argument));
        // Looked up by long name, so "-o a --output b" is caught as well.
        if (parsed.values.count(spec->name) != 0)
            return fail(quoted(typed) + " given twice");
        if (!glued) {
            if (at + 1 == arguments.size())
                return fail(quoted(typed) +
                            (spec->emptyName ? " needs a file name" : " needs a value"));
            // The next argument is the value whatever it looks like, even "--" or "-h", and the
            // increment keeps the loop from reading it again.
            value = arguments[++at];
        }
        if (value.empty() && spec->emptyName)
            return fail(std::string("the ") + spec->emptyName + " name is empty");
        parsed.values.emplace(spec->name, std::move(value));
    }
    return parsed;
}
