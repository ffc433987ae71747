// SPDX-License-Identifier: MIT
// The command line of q9layout and q9layout-render: any arguments, split at
// NUL bytes, read with the option set of the commands that write a file or
// with render's. Whatever it is given, the parser answers the same each time,
// says what is wrong in one line with no control character, never takes an
// empty name where one is refused, and what it took reads back the same from
// the plainest command line that says it. The same words, checked against
// render's row of the command table and asked of the shells' completion,
// give one line of error and an answer of a known kind.

#include "q9layout/CommandLine.h"
#include "q9layout/Completion.h"
#include "q9layout/RenderSpec.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

const std::vector<OptionSpec> OutputOption = {{"output", 'o', "output file"}};
const std::vector<OptionSpec> RenderOptions = optionSpecs(renderSpec());

bool oneLine(const std::string &text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool same(const ParsedCommandLine &a, const ParsedCommandLine &b)
{
    return a.error == b.error && a.help == b.help && a.operands == b.operands &&
           a.values == b.values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the option set; the rest are the arguments.
    const std::vector<OptionSpec> &options = data[0] & 1 ? RenderOptions : OutputOption;
    std::vector<std::string> arguments(1);
    for (std::size_t at = 1; at < size; ++at) {
        if (data[at] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(char(data[at]));
    }

    if (!oneLine(parseInvocation(renderSpec(), arguments).error))
        broken("render's error is not one line without control characters");
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), data[0] & 2 ? "render" : "frob");
    const std::string answer = completionAnswer({&renderSpec()}, words);
    const std::string kind = answer.substr(0, answer.find('\t'));
    if (answer.empty() || answer.back() != '\n' ||
        (kind != "words" && kind != "files" && kind != "folders" && kind != "none"))
        broken("completion gave no answer of a known kind");

    const ParsedCommandLine parsed = parseCommandLine(arguments, options);
    if (!same(parsed, parseCommandLine(arguments, options)))
        broken("two readings of one command line differ");
    if (!parsed.ok()) {
        if (!oneLine(parsed.error))
            broken("the error is not one line without control characters");
        return 0;
    }

    // The plainest form of what was taken: each option as --name=value, then
    // "--" and the operands.
    std::vector<std::string> plain;
    if (parsed.help)
        plain.push_back("--help");
    for (const OptionSpec &option : options) {
        const std::string *value = parsed.value(option.name);
        if (!value)
            continue;
        if (value->empty() && option.emptyName)
            broken("an empty name was taken where it is refused");
        plain.push_back("--" + std::string(option.name) + "=" + *value);
    }
    if (parsed.values.size() != std::size_t(plain.size() - (parsed.help ? 1 : 0)))
        broken("a value was taken for an option that is not known");
    plain.push_back("--");
    plain.insert(plain.end(), parsed.operands.begin(), parsed.operands.end());
    if (!same(parsed, parseCommandLine(plain, options)))
        broken("the plainest form of a command line reads otherwise");
    return 0;
}
