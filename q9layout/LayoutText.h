// SPDX-License-Identifier: MIT
#pragma once

#include "layout/LayoutFile.h"

#include <cstddef>
#include <string>
#include <string_view>

// The text form of a layout: 64 lines, one per row, top row first. Each line
// holds the row's 64 codes as two upper-case hexadecimal digits separated by
// single spaces, and ends in a newline.
std::string layoutText(const LayoutBytes &bytes);

// Where text cannot be read as a layout, and why. Lines and columns count from
// 1; a column counts bytes, a tab as one. As wide as the text's size, so that
// no count overflows.
struct TextError
{
    std::size_t line = 0;
    std::size_t column = 0;
    std::string what;
};

// What reading a text form gave: the layout, or the first error.
struct ParsedLayout
{
    LayoutBytes bytes{};
    bool ok = false;
    TextError error;
};

// Reads a text form as it comes, a line at a time, in memory bounded by one
// line, and stops at the first error: what parseLayoutText does for a whole
// text, for one that may be larger than memory or never end.
class LayoutTextReader
{
public:
    // Longer than any row of codes with a comment beside it may sensibly be;
    // a longer line is an error at that line.
    static constexpr std::size_t MaxLineLength = 1 << 20;

    // The next line without its newline; ended tells whether a newline
    // followed it (only the text's last line may lack one). False at the
    // first error, which then stays: no later line counts.
    bool addLine(std::string_view line, bool ended);
    // Tells that the next line is longer than MaxLineLength: an error there.
    void lineTooLong();
    bool failed() const { return m_failed; }
    // The layout once the text has ended, or the first error.
    ParsedLayout finish() const;

private:
    bool fail(std::size_t column, std::string what);

    ParsedLayout m_result;
    int m_rows = 0;
    std::size_t m_lines = 0;
    bool m_lastEnded = true; // also before any line: the text ends at line 1
    std::size_t m_lastLength = 0;
    bool m_failed = false;
};

// Reads a text form back. Blank lines and lines whose first non-blank
// character is '#' are skipped; codes are two hexadecimal digits of either
// case, separated by blanks: spaces, tabs and carriage returns, so that CR LF
// line ends do too. The text must hold exactly 64 rows of exactly 64 codes.
ParsedLayout parseLayoutText(std::string_view text);
