// SPDX-License-Identifier: MIT
#include "LayoutText.h"

#include <LayoutGeometry.h>

namespace {

// Turns a layout into rows of hexadecimal codes and reads such text back. The parser takes one
// line at a time and cuts it into tokens, storing each code at its tile as it goes. It stops at
// the first error and reports the line and column, counted from 1, through failure(). Both
// directions use the same row length, so what layoutText() writes parseLayoutText() accepts.
constexpr int Side = LayoutGeometry::Columns;
// Side serves as both the row length and the number of rows below, which holds only for a square
// layout.
static_assert(LayoutGeometry::Rows == Side, "the messages below name 64 rows of 64 codes");
constexpr char Digits[] = "0123456789ABCDEF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The -1 for anything but a digit lets the parser test a code by sign alone.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A token as a message shows it: quoted, bytes outside printable ASCII as
// \xNN, cut short when long, so that a binary file given by mistake still
// makes a readable one-line message.
std::string quoted(std::string_view token)
{
    constexpr std::size_t Shown = 12;
    std::string text = "\"";
    for (std::size_t i = 0; i < token.size() && i < Shown; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += Digits[c >> 4];
            text += Digits[c & 15];
        }
    }
    if (token.size() > Shown)
        text += "...";
    return text + '"';
}

// "1 code", "63 codes".
std::string counted(int count, const char *noun)
{
    return std::to_string(count) + ' ' + noun + (count == 1 ? "" : "s");
}

// Starts from a fresh result, so ok stays false and the codes read before the error are not handed
// out.
ParsedLayout failure(std::size_t line, std::size_t column, std::string what)
{
    ParsedLayout result;
    result.error = {line, column, std::move(what)};
    return result;
}

} // namespace

std::string layoutText(const LayoutBytes &bytes)
{
    std::string text;
    // Each tile takes exactly three characters: two digits and a space or newline.
    text.reserve(LayoutSize * 3);
    for (int tile = 0; tile < LayoutSize; ++tile) {
        text += Digits[bytes[tile] >> 4];
        text += Digits[bytes[tile] & 15];
        text += tile % Side == Side - 1 ? '\n' : ' ';
    }
    return text;
}

ParsedLayout parseLayoutText(std::string_view text)
{
    ParsedLayout result;
    int rows = 0;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(start, end - start);
        // Without a last newline this is one past the size, which ends the loop; after a final
        // newline it equals the size, so no extra empty line is counted.
        start = end + 1;

        std::size_t at = 0;
        while (at < line.size() && isBlank(line[at]))
            ++at;
        // Tested before the row count, so blank lines and comments may follow the 64th row. A '#'
        // after a code is an ordinary token and fails as one.
        if (at == line.size() || line[at] == '#')
            continue;
        if (rows == Side)
            return failure(lineNumber, at + 1, "a 65th row; a layout has 64 rows");

        int codes = 0;
        std::size_t lastEnd = 0; // just after the last code, where another would go
        while (at < line.size()) {
            const std::size_t tokenStart = at;
            while (at < line.size() && !isBlank(line[at]))
                ++at;
            const std::string_view token = line.substr(tokenStart, at - tokenStart);
            if (codes == Side)
                return failure(lineNumber, tokenStart + 1, "a 65th code; a row has 64 codes");
            // The size is tested before the characters are read, so "A" and "123" fail just as
            // "G1" does.
            const int high = token.size() == 2 ? hexValue(token[0]) : -1;
            const int low = token.size() == 2 ? hexValue(token[1]) : -1;
            if (high < 0 || low < 0)
                return failure(lineNumber, tokenStart + 1,
                               quoted(token) + " is not two hexadecimal digits");
            // "3F" gives 3 * 16 + 15 = 63. The checks for a 65th row and a 65th code keep this
            // index inside the layout.
            result.bytes[rows * Side + codes] = static_cast<std::uint8_t>(high * 16 + low);
            ++codes;
            lastEnd = at;
            // Skipping blanks here keeps a trailing space or carriage return from starting an
            // empty token.
            while (at < line.size() && isBlank(line[at]))
                ++at;
        }
        // For a row "00 01" followed by spaces, lastEnd is 5 and the error points at column 6, not
        // at the end of the line.
        if (codes < Side)
            return failure(lineNumber, lastEnd + 1,
                           "the row ends after " + counted(codes, "code") + "; a row has 64 codes");
        ++rows;
    }
    if (rows < Side) {
        // The place is the end of the text: after the last line's newline, or
        // after a last line that has none.
        const bool endsLine = text.empty() || text.back() == '\n';
        const std::size_t lastLineStart =
            text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1;
        return failure(endsLine ? lineNumber + 1 : lineNumber,
                       endsLine ? 1 : text.size() - lastLineStart + 1,
                       "the text ends after " + counted(rows, "row") + "; a layout has 64 rows");
    }
    result.ok = true;
    return result;
}
