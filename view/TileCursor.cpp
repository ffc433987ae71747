// SPDX-License-Identifier: MIT
#include "view/TileCursor.h"

#include "catalogue/LayoutGeometry.h"

#include <algorithm>

using namespace LayoutGeometry;

// Keyboard moves are worked out in two steps: a key with its modifiers becomes a Move, and the
// Move becomes a tile index reckoned from the current one. Working out a target leaves the cursor
// where it is; the caller has to hand the result to setIndex to make the move.
TileCursor::Move TileCursor::moveFor(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's arrows without Num Lock carry the keypad's flag.
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left:
            return Move::Left;
        case Qt::Key_Right:
            return Move::Right;
        case Qt::Key_Up:
            return Move::Up;
        case Qt::Key_Down:
            return Move::Down;
        case Qt::Key_Home:
            return Move::RowStart;
        case Qt::Key_End:
            return Move::RowEnd;
        case Qt::Key_PageUp:
            return Move::PageUp;
        case Qt::Key_PageDown:
            return Move::PageDown;
        default:
            return Move::None;
        }
    }
    // Both modifier tests are exact, so Ctrl+Left and Ctrl+Shift+Home end at None.
    if (modifiers == Qt::ControlModifier) {
        if (key == Qt::Key_Home)
            return Move::First;
        if (key == Qt::Key_End)
            return Move::Last;
    }
    return Move::None;
}

void TileCursor::setIndex(int index)
{
    m_index = std::clamp(index, 0, Columns * Rows - 1);
}

int TileCursor::target(Move move, int pageRows) const
{
    const int row = m_index / Columns, column = m_index % Columns;
    // A page of zero rows would leave the cursor stuck, and a negative one would turn the
    // direction round.
    pageRows = std::max(1, pageRows);
    switch (move) {
    case Move::None:
        break;
    case Move::Left:
        return m_index - (column > 0 ? 1 : 0);
    case Move::Right:
        return m_index + (column < Columns - 1 ? 1 : 0);
    case Move::Up:
        return row > 0 ? m_index - Columns : m_index;
    case Move::Down:
        return row < Rows - 1 ? m_index + Columns : m_index;
    case Move::RowStart:
        return row * Columns;
    case Move::RowEnd:
        return row * Columns + Columns - 1;
    case Move::PageUp:
        // Limiting the row, not the index, keeps the column: from tile 70 (row 1, column 6) a page
        // of 10 rows leads to tile 6.
        return std::max(0, row - pageRows) * Columns + column;
    case Move::PageDown:
        return std::min(Rows - 1, row + pageRows) * Columns + column;
    case Move::First:
        return 0;
    case Move::Last:
        return Columns * Rows - 1;
    }
    return m_index;
}
