// SPDX-License-Identifier: MIT
#pragma once

#include "layout/LayoutFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One tile whose code differs between two layouts.
struct TileChange
{
    int tile = 0;
    std::uint8_t from = 0;
    std::uint8_t to = 0;
};

// The tiles whose codes differ, in tile order.
std::vector<TileChange> changedTiles(const LayoutBytes &a, const LayoutBytes &b);

// A code in decimal followed by its lookup label in brackets,
// "37 (25 - Bumper)", or the number alone for a code without a label.
std::string codeWithLabel(int code);

// Where a tile is, as every message of q9layout names it:
// "tile 100 (column 36, row 1)".
std::string tilePlace(int tile);
void appendTilePlace(std::string &text, int tile);

// One line of q9layout diff, newline included:
// "tile 100 (column 36, row 1): 37 (25 - Bumper) -> 0 (0 - Empty Tile)".
std::string changeLine(const TileChange &change);
// The same line appended to text.
void appendChangeLine(std::string &text, const TileChange &change);

// How many tiles hold each code.
std::array<int, 256> codeCounts(const LayoutBytes &bytes);

// The lines of q9layout stats: one per code that occurs, in ascending order of
// code, "code<TAB>count<TAB>label" with the code in decimal; a code without a
// label keeps its last, empty field.
std::string statsText(const LayoutBytes &bytes);
