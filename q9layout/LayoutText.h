// SPDX-License-Identifier: MIT
#pragma once

#include "LayoutFile.h"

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

// Reads a text form back. Blank lines and lines whose first non-blank
// character is '#' are skipped; codes are two hexadecimal digits of either
// case, separated by blanks: spaces, tabs and carriage returns, so that CR LF
// line ends do too. The text must hold exactly 64 rows of exactly 64 codes.
ParsedLayout parseLayoutText(std::string_view text);
