// SPDX-License-Identifier: MIT
// q9layout build's text: any bytes read as a text form. A text that reads
// gives a layout whose own text reads back to it; one that does not names a
// place inside the text and says why in one printable line.

#include "q9layout/LayoutText.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const ParsedLayout parsed = parseLayoutText(text);
    if (parsed.ok) {
        const ParsedLayout again = parseLayoutText(layoutText(parsed.bytes));
        if (!again.ok || again.bytes != parsed.bytes)
            broken("build(text(L)) is not L");
        return 0;
    }

    // The lines of the text, and the length of each.
    std::size_t lines = 1;
    for (const char c : text)
        lines += c == '\n';
    const TextError &error = parsed.error;
    if (error.line < 1 || std::size_t(error.line) > lines + 1 || error.column < 1)
        broken("the error names a line outside the text");
    if (std::size_t(error.line) <= lines) {
        std::size_t start = 0;
        for (std::size_t line = 1; line < error.line; ++line)
            start = text.find('\n', start) + 1;
        const std::size_t end = text.find('\n', start);
        const std::size_t length = (end == std::string_view::npos ? size : end) - start;
        if (std::size_t(error.column) > length + 1)
            broken("the error names a column past the end of its line");
    } else if (error.column != 1) {
        broken("the error after the last line is not at its column 1");
    }
    if (error.what.empty())
        broken("the error says nothing");
    for (const char c : error.what) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            broken("the error is not one printable line");
    }
    return 0;
}
