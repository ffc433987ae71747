// SPDX-License-Identifier: MIT
#pragma once

#include <Qt>

// The keyboard cursor of the tile grid: one tile, 0 at first, moved by the
// keys the grid names. The arrows step one tile and stop at the edges, Home
// and End go to the ends of the row, Page Up and Page Down step by the rows
// in view and stop at the first and last row, and Ctrl+Home and Ctrl+End go
// to the corners.
class TileCursor
{
public:
    enum class Move {
        None,
        Left,
        Right,
        Up,
        Down,
        RowStart,
        RowEnd,
        PageUp,
        PageDown,
        First,
        Last
    };

    // The move that key makes with modifiers held; None for a key or a
    // combination that the grid does not name. The keypad's flag is no
    // modifier that the user holds.
    static Move moveFor(int key, Qt::KeyboardModifiers modifiers);

    int index() const { return m_index; }
    // Puts the cursor on index, clamped to the grid.
    void setIndex(int index);

    // The tile that move leads to from the cursor, which is the cursor's own
    // tile at an edge it cannot pass; a page is pageRows rows, at least one.
    int target(Move move, int pageRows) const;

private:
    int m_index = 0;
};
