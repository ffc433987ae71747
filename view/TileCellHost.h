// SPDX-License-Identifier: MIT
#pragma once

class QRect;
class TileCell;

// What a cell tells the surface it lies on, so that the surface repaints it,
// finds it again where it is now and tells screen readers. The cell knows no
// more of its surface than this.
class TileCellHost
{
public:
    // The cell's bounds are no longer oldBounds.
    virtual void cellMoved(TileCell *cell, const QRect &oldBounds) = 0;
    // The cell shows another picture.
    virtual void cellChanged(TileCell *cell) = 0;

protected:
    ~TileCellHost() = default;
};
