// SPDX-License-Identifier: MIT
#include "q9layout/LayoutComparison.h"

#include "catalogue/LayoutGeometry.h"
#include "catalogue/ObjectLabels.h"

#include <charconv>

// Compares layouts tile by tile, counts their codes and words the results as text. The append
// functions do the work on a string the caller owns, so long output grows in one buffer;
// codeWithLabel, tilePlace and changeLine wrap them for a single piece. A change line is built
// from the tile's place and its two labelled codes.
std::vector<TileChange> changedTiles(const LayoutBytes &a, const LayoutBytes &b)
{
    std::vector<TileChange> changes;
    for (int tile = 0; tile < LayoutSize; ++tile) {
        if (a[tile] != b[tile])
            changes.push_back({tile, a[tile], b[tile]});
    }
    return changes;
}

namespace {

// Appends a number in decimal; diff and stats print thousands of them, so no
// string is made for each.
void appendNumber(std::string &text, int number)
{
    char digits[16];
    // A 32-bit int takes at most 11 characters, sign included, so the buffer suffices and the
    // error code needs no look. to_chars writes no ending zero, hence the end pointer.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

void appendCodeWithLabel(std::string &text, int code)
{
    appendNumber(text, code);
    const std::string_view label = ObjectLabels::lookup(code);
    if (!label.empty()) {
        text += " (";
        text += label;
        text += ')';
    }
}

} // namespace

std::string codeWithLabel(int code)
{
    std::string text;
    appendCodeWithLabel(text, code);
    return text;
}

void appendTilePlace(std::string &text, int tile)
{
    text += "tile ";
    appendNumber(text, tile);
    text += " (column ";
    // Tiles are numbered row by row: 100 is 1 * 64 + 36, so the remainder is the column and the
    // quotient the row.
    appendNumber(text, tile % LayoutGeometry::Columns);
    text += ", row ";
    appendNumber(text, tile / LayoutGeometry::Columns);
    text += ')';
}

std::string tilePlace(int tile)
{
    std::string text;
    appendTilePlace(text, tile);
    return text;
}

void appendChangeLine(std::string &text, const TileChange &change)
{
    appendTilePlace(text, change.tile);
    text += ": ";
    appendCodeWithLabel(text, change.from);
    text += " -> ";
    appendCodeWithLabel(text, change.to);
    text += '\n';
}

std::string changeLine(const TileChange &change)
{
    std::string text;
    appendChangeLine(text, change);
    return text;
}

std::array<int, 256> codeCounts(const LayoutBytes &bytes)
{
    std::array<int, 256> counts{};
    // A code is one byte, so it cannot index past the 256 counters.
    for (const std::uint8_t code : bytes)
        ++counts[code];
    return counts;
}

std::string statsText(const LayoutBytes &bytes)
{
    const std::array<int, 256> counts = codeCounts(bytes);
    std::string text;
    for (int code = 0; code < 256; ++code) {
        if (counts[code] == 0)
            continue;
        appendNumber(text, code);
        text += '\t';
        appendNumber(text, counts[code]);
        text += '\t';
        text += ObjectLabels::lookup(code);
        text += '\n';
    }
    return text;
}
