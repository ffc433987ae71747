// SPDX-License-Identifier: MIT
#include "q9layout/CommandSpec.h"

#include <algorithm>

namespace {

// How an option is written in the usage line: "-o FILE", "--scale N".
std::string optionUsage(const OptionRow &option)
{
    // The braces make a string of these two characters; with parentheses the first would be taken
    // as a count.
    std::string typed = option.spec.shortName != 0 ? std::string{'-', option.spec.shortName}
                                                   : "--" + std::string(option.spec.name);
    return typed + ' ' + option.valueName;
}

// "one LAYOUT", "A and B", "BASE, OURS and THEIRS", "one FOLDER at most".
std::string operandsTaken(const CommandSpec &command)
{
    const std::vector<OperandSpec> &operands = command.operands;
    if (operands.size() == 1)
        return std::string("one ") + operands[0].name +
               (command.requiredOperands == 0 ? " at most" : "");
    std::string names;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0)
            names += i + 1 == operands.size() ? " and " : ", ";
        names += operands[i].name;
    }
    // Here requiredOperands is the least number taken and operands.size() the most, so "at most"
    // is added when they differ.
    if (command.requiredOperands < operands.size())
        names += " at most";
    return names.empty() ? "no operand" : names;
}

} // namespace

std::string usageLine(const CommandSpec &command)
{
    std::string line = command.name;
    for (std::size_t i = 0; i < command.operands.size(); ++i) {
        // The required operands come first in the list: with A and B and one required, the line
        // has "A [B]".
        const bool optional = i >= command.requiredOperands;
        line += optional ? " [" : " ";
        line += command.operands[i].name;
        if (optional)
            line += ']';
    }
    for (const OptionRow &option : command.options)
        line += option.required ? ' ' + optionUsage(option) : " [" + optionUsage(option) + ']';
    return line;
}

std::string wrappedUsage(const CommandSpec &command, std::size_t lead, std::size_t width)
{
    const std::string line = usageLine(command);
    // Continuation lines start under the first word after the command's name. lead is the number
    // of columns the caller fills before the first line.
    const std::size_t indent = lead + std::string(command.name).size() + 1;
    std::string wrapped;
    std::size_t start = 0, column = lead;
    // Broken only before an option, so that each stays whole.
    while (column + (line.size() - start) > width) {
        // The last break that still fits. With width 79 and column 16, a space at offset 63 may be
        // the cut: the 63 characters before it end exactly at the width.
        std::size_t cut = line.rfind(" [", start + (width - column));
        // A required option has no bracket, so it is found by its dash, and the later of the two
        // breaks wins.
        const std::size_t dash = line.rfind(" -", start + (width - column));
        if (dash != std::string::npos && (cut == std::string::npos || dash > cut))
            cut = dash;
        // When the next piece is itself too wide, rfind goes back to a break already used, before
        // start. The rest then stays on one long line instead of the loop never ending.
        if (cut == std::string::npos || cut <= start)
            break;
        wrapped.append(line, start, cut - start).append("\n").append(indent, ' ');
        // Skips the space at the cut, whose place the line break takes.
        start = cut + 1;
        column = indent;
    }
    return wrapped.append(line, start, std::string::npos);
}

std::string commandHelp(const CommandSpec &command)
{
    // 16 is the length of "usage: q9layout ", which stands before the wrapped text.
    std::string help =
        "usage: q9layout " + wrappedUsage(command, 16, 79) + "\n\n" + command.description;
    help += "\noptions:\n";
    // The option's forms, then its help at column 26, or on the next line.
    const auto row = [&help](const std::string &forms, const char *what) {
        help += "  " + forms;
        // The 2 is the leading spaces. "-o, --output=FILE" has 17 characters, so 7 spaces bring
        // the help to column 26; forms of 24 or more would leave no gap and push it to the next
        // line.
        if (forms.size() + 2 < 26)
            help.append(26 - forms.size() - 2, ' ');
        else
            help += "\n" + std::string(26, ' ');
        help += what;
        help += '\n';
    };
    for (const OptionRow &option : command.options) {
        // Without a short name, four spaces stand in for "-o, ", so that the long names line up.
        std::string forms = option.spec.shortName != 0
                                ? std::string{'-', option.spec.shortName} + ", "
                                : std::string("    ");
        forms += "--" + std::string(option.spec.name) + '=' + option.valueName;
        row(forms, option.help);
    }
    row("-h, --help", "print this help");
    return help;
}

std::vector<OptionSpec> optionSpecs(const CommandSpec &command)
{
    std::vector<OptionSpec> specs;
    for (const OptionRow &option : command.options)
        specs.push_back(option.spec);
    return specs;
}

ParsedCommandLine parseInvocation(const CommandSpec &command,
                                  const std::vector<std::string> &arguments)
{
    // The list of specs is a temporary, which is fine here: the result holds its own strings and
    // no views into it.
    ParsedCommandLine parsed = parseCommandLine(arguments, optionSpecs(command));
    const std::string name = command.name;
    if (!parsed.ok()) {
        // The command's name goes in front here, and usageErrorLine adds the program's: "q9layout:
        // render: '-o' given twice; see 'q9layout render --help'".
        parsed.error = name + ": " + parsed.error;
        return parsed;
    }
    // Help is let through before the counts are checked, so that it can be asked for without the
    // required operands and options.
    if (parsed.help)
        return parsed;
    const std::vector<std::string> &operands = parsed.operands;
    // The upper limit also keeps command.operands[i] in the loop below within its bounds.
    if (operands.size() < command.requiredOperands || operands.size() > command.operands.size()) {
        parsed.error =
            name + ": takes " + operandsTaken(command) + ", got " + std::to_string(operands.size());
        return parsed;
    }
    // Counts the inputs given as "-", among operands and options together. Standard input can be
    // read to its end only once, so a second reader would find nothing left. A "-" for something
    // that is not an input is not counted.
    std::size_t standardInputs = 0;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const OperandSpec &operand = command.operands[i];
        if (operands[i].empty()) {
            parsed.error = name + ": the " + operand.name + " name is empty";
            return parsed;
        }
        standardInputs += operand.input && operands[i] == "-";
    }
    for (const OptionRow &option : command.options) {
        const std::string *value = parsed.value(option.spec.name);
        if (!value && option.required) {
            parsed.error = name + ": no " + optionUsage(option) + " given";
            return parsed;
        }
        // value is null for an option left out, so it is tested before it is read.
        standardInputs += value && option.input && *value == "-";
    }
    if (standardInputs > 1)
        parsed.error = name + ": only one input may be '-', standard input";
    return parsed;
}

std::string usageErrorLine(const CommandSpec &command, const std::string &error)
{
    return "q9layout: " + error + "; see 'q9layout " + command.name + " --help'";
}
