// SPDX-License-Identifier: MIT
#include "q9layout/Completion.h"

#include "q9layout/RenderSpec.h"

#include <set>

namespace {

// Works out what a shell may offer for the last word typed, from the words before it.
// completionAnswer takes the command from the first word, then replays those between it and the
// last to learn which options were given, how many operands have passed and whether an option
// still waits for its value. That state picks the reply, and a waiting option is looked at first
// because its value may itself begin with '-'. The helpers turn a table row into lines of text,
// and nothing is kept between calls.
std::string head(const char *kind, const std::string &prefix, const std::string &what)
{
    return std::string(kind) + '\t' + prefix + '\t' + what + '\n';
}

// The prefix goes out unchanged, so the offered values are bare: for Scale the third line is
// "3<TAB>4608 x 4608 pixels", from 1536 * 3, with no "--scale=" before the 3.
std::string valueAnswer(ValueKind kind, const std::string &prefix, const std::string &what)
{
    switch (kind) {
    case ValueKind::Layout:
        return head("files", prefix, what) + "*.bin\n";
    case ValueKind::Text:
        return head("files", prefix, what) + "*.txt\n";
    case ValueKind::Png:
        return head("files", prefix, what) + "*.png\n";
    case ValueKind::Folder:
        return head("folders", prefix, what);
    case ValueKind::Scale: {
        std::string answer = head("words", prefix, what);
        for (int scale = 1; scale <= RenderMaxScale; ++scale) {
            const std::string side = std::to_string(1536 * scale);
            answer += std::to_string(scale) + '\t' + side + " x " + side + " pixels\n";
        }
        return answer;
    }
    case ValueKind::Free:
        break;
    }
    return head("none", prefix, what);
}

// The whole name must match, so "--sca" finds nothing. The pointer leads into command.options and
// also serves as the row's identity in the set of given options.
const OptionRow *longOption(const CommandSpec &command, const std::string &name)
{
    for (const OptionRow &option : command.options)
        if (name == option.spec.name)
            return &option;
    return nullptr;
}

const OptionRow *shortOption(const CommandSpec &command, char name)
{
    // A shortName of 0 marks an option without a short form.
    for (const OptionRow &option : command.options)
        if (option.spec.shortName != 0 && option.spec.shortName == name)
            return &option;
    return nullptr;
}

// The options not given yet, and help, which may always be asked for.
std::string optionWords(const CommandSpec &command, const std::set<const OptionRow *> &given)
{
    std::string answer = head("words", "", "option");
    for (const OptionRow &option : command.options) {
        if (given.count(&option) != 0)
            continue;
        // The braces make a string of two characters; parentheses would read '-' as a repeat
        // count.
        if (option.spec.shortName != 0)
            answer += std::string{'-', option.spec.shortName} + '\t' + option.help + '\n';
        answer += "--" + std::string(option.spec.name) + '\t' + option.help + '\n';
    }
    return answer + "-h\tprint the help\n--help\tprint the help\n";
}

} // namespace

std::string completionAnswer(const std::vector<const CommandSpec *> &commands,
                             const std::vector<std::string> &words)
{
    const std::string current = words.empty() ? std::string() : words.back();
    // The command word itself is still being typed, so its options cannot be known yet.
    if (words.size() <= 1) {
        if (!current.empty() && current[0] == '-')
            return head("words", "", "option") +
                   "-h\tprint the help\n--help\tprint the help\n--version\tprint the version\n";
        std::string answer = head("words", "", "command");
        for (const CommandSpec *command : commands)
            answer += std::string(command->name) + '\t' + command->summary + '\n';
        return answer;
    }
    const CommandSpec *command = nullptr;
    for (const CommandSpec *candidate : commands)
        if (words[0] == candidate->name)
            command = candidate;
    if (!command)
        return head("none", "", "");

    // The words before the current one, read as the option parser reads them.
    bool optionsEnded = false;
    std::size_t operands = 0;
    const OptionRow *awaiting = nullptr; // whose value the next word is
    std::set<const OptionRow *> given;
    // Stops before the last word, which is being completed and must not count as given.
    for (std::size_t at = 1; at + 1 < words.size(); ++at) {
        const std::string &word = words[at];
        // A value is taken whatever it looks like, even "--" or "-o".
        if (awaiting) {
            awaiting = nullptr;
        } else if (optionsEnded || word.size() < 2 || word[0] != '-') {
            // A lone "-" comes here too, being shorter than two characters.
            ++operands;
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word[1] == '-') {
            const std::size_t equals = word.find('=');
            // Without '=', equals is npos and the count stays huge, so substr takes the rest;
            // "--scale=2" has equals 7 and gives the five characters "scale".
            if (const OptionRow *option = longOption(*command, word.substr(2, equals - 2))) {
                given.insert(option);
                if (equals == std::string::npos)
                    awaiting = option;
            }
        } else if (const OptionRow *option = shortOption(*command, word[1])) {
            given.insert(option);
            // "-o" leaves its value to the next word, while "-oOUT.png" already holds it.
            if (word.size() == 2)
                awaiting = option;
        }
    }

    if (awaiting)
        return valueAnswer(awaiting->kind, "", awaiting->valueName);
    if (!optionsEnded && current.size() >= 2 && current[0] == '-') {
        const std::size_t equals = current.find('=');
        if (current[1] == '-' && equals != std::string::npos) {
            const OptionRow *option = longOption(*command, current.substr(2, equals - 2));
            return option
                       ? valueAnswer(option->kind, current.substr(0, equals + 1), option->valueName)
                       : head("none", "", "");
        }
        // For "-oOU" the prefix is "-o", and the shell matches "OU" itself.
        if (current[1] != '-' && current.size() > 2) {
            const OptionRow *option = shortOption(*command, current[1]);
            return option ? valueAnswer(option->kind, current.substr(0, 2), option->valueName)
                          : head("none", "", "");
        }
        // An option typed in full is still offered here, since the current word is not in given.
        return optionWords(*command, given);
    }
    if (!optionsEnded && current == "-")
        return optionWords(*command, given);
    // The count of operands passed is also the index of the next one.
    if (operands < command->operands.size())
        return valueAnswer(command->operands[operands].kind, "", command->operands[operands].name);
    return head("none", "", "");
}
