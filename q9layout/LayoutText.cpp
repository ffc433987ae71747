// SPDX-License-Identifier: MIT
#include "q9layout/LayoutText.h"

#include "catalogue/LayoutGeometry.h"

namespace {

// Writes a layout as rows of hexadecimal codes and reads such text back, naming the line and
// column of the first error. parseLayoutText cuts the text at newlines and feeds the pieces to a
// LayoutTextReader, whose addLine fills one row at a time; finish then checks that enough rows
// came. Once a line has failed, the reader keeps that error and ignores further lines, so finish
// can be called either way.
constexpr int Side = LayoutGeometry::Columns;
static_assert(LayoutGeometry::Rows == Side, "the messages below name 64 rows of 64 codes");
constexpr char Digits[] = "0123456789ABCDEF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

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
        // Where char is signed, a byte such as 0xE9 would be negative and index outside Digits.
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

} // namespace

std::string layoutText(const LayoutBytes &bytes)
{
    std::string text;
    text.reserve(LayoutSize * 3);
    for (int tile = 0; tile < LayoutSize; ++tile) {
        text += Digits[bytes[tile] >> 4];
        text += Digits[bytes[tile] & 15];
        // Tile 63 is followed by a newline, and tile 64 starts the second row.
        text += tile % Side == Side - 1 ? '\n' : ' ';
    }
    return text;
}

// Returns false so that addLine can report and leave in one statement. m_lines must already count
// the faulty line.
bool LayoutTextReader::fail(std::size_t column, std::string what)
{
    m_failed = true;
    m_result.error = {m_lines, column, std::move(what)};
    return false;
}

void LayoutTextReader::lineTooLong()
{
    if (m_failed)
        return;
    // The long line never reaches addLine, so it is counted here.
    ++m_lines;
    fail(1, "the line is longer than " + std::to_string(MaxLineLength / (1 << 20)) +
                " MiB; a row of 64 codes is far shorter");
}

bool LayoutTextReader::addLine(std::string_view line, bool ended)
{
    if (m_failed)
        return false;
    ++m_lines;
    m_lastEnded = ended;
    m_lastLength = line.size();

    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    // Comes before the row check, so blank lines and comments may follow the 64th row. They still
    // count as lines in messages.
    if (at == line.size() || line[at] == '#')
        return true;
    if (m_rows == Side)
        return fail(at + 1, "a 65th row; a layout has 64 rows");

    int codes = 0;
    std::size_t lastEnd = 0; // just after the last code, where another would go
    while (at < line.size()) {
        const std::size_t tokenStart = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        const std::string_view token = line.substr(tokenStart, at - tokenStart);
        // Looked at before the token itself, so a remark after 64 codes is reported as a 65th
        // code.
        if (codes == Side)
            return fail(tokenStart + 1, "a 65th code; a row has 64 codes");
        // Testing the size first keeps token[1] from being read in a one-character token.
        const int high = token.size() == 2 ? hexValue(token[0]) : -1;
        const int low = token.size() == 2 ? hexValue(token[1]) : -1;
        if (high < 0 || low < 0)
            return fail(tokenStart + 1, quoted(token) + " is not two hexadecimal digits");
        // "3A" gives 3 * 16 + 10 = 58. The two checks against Side keep the index inside the
        // layout.
        m_result.bytes[m_rows * Side + codes] = static_cast<std::uint8_t>(high * 16 + low);
        ++codes;
        lastEnd = at;
        while (at < line.size() && isBlank(line[at]))
            ++at;
    }
    // Trailing blanks do not move the column: 63 codes with single spaces end after 188 bytes, so
    // the error is at column 189.
    if (codes < Side)
        return fail(lastEnd + 1,
                    "the row ends after " + counted(codes, "code") + "; a row has 64 codes");
    ++m_rows;
    return true;
}

ParsedLayout LayoutTextReader::finish() const
{
    ParsedLayout result = m_result;
    if (m_failed)
        return result;
    if (m_rows < Side) {
        // The place is the end of the text: after the last line's newline, or
        // after a last line that has none.
        result.error = {m_lastEnded ? m_lines + 1 : m_lines, m_lastEnded ? 1 : m_lastLength + 1,
                        "the text ends after " + counted(m_rows, "row") + "; a layout has 64 rows"};
        return result;
    }
    result.ok = true;
    return result;
}

ParsedLayout parseLayoutText(std::string_view text)
{
    LayoutTextReader reader;
    std::size_t start = 0;
    // A final newline leaves start at the text's size, so no empty line is added after it.
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const bool ended = newline != std::string_view::npos;
        const std::size_t end = ended ? newline : text.size();
        if (end - start > LayoutTextReader::MaxLineLength) {
            reader.lineTooLong();
            break;
        }
        if (!reader.addLine(text.substr(start, end - start), ended))
            break;
        start = end + 1;
    }
    return reader.finish();
}
