// SPDX-License-Identifier: MIT
#pragma once

class QObject;

// What the tile surface tells screen readers, with Qt's accessibility events
// as a table view tells them; the table that answers them lives in the
// accessibility module, which Qt asks for it. Nothing is sent while no
// reader listens.
namespace TileAccessibleEvents {

// Tile index of surface shows another object: the table renames its cell
// for readers that have read it, or, for the cursor's tile while the grid
// has the focus, gives the tile a new cell that takes the focus.
void tileChanged(QObject *surface, int index);
// The keyboard cursor is on tile index: its cell takes the focus, as the
// current cell of a table view does (after each move, and once the surface
// has taken the focus).
void cursorFocused(QObject *surface, int index);

} // namespace TileAccessibleEvents
