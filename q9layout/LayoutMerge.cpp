// SPDX-License-Identifier: MIT
#include "q9layout/LayoutMerge.h"

#include "q9layout/LayoutComparison.h"

// Merges two layouts against their common base, tile by tile, and words each conflict for a
// message, borrowing the phrases of the layout comparison.
LayoutMergeResult mergeLayouts(const LayoutBytes &base, const LayoutBytes &ours,
                               const LayoutBytes &theirs)
{
    LayoutMergeResult result;
    for (int tile = 0; tile < LayoutSize; ++tile) {
        const std::uint8_t was = base[tile], mine = ours[tile], other = theirs[tile];
        result.merged[tile] = mine == was ? other : mine;
        // The last test lets equal changes through: base 5 with 7 on both sides merges to 7.
        if (mine != was && other != was && mine != other)
            result.conflicts.push_back({tile, was, mine, other});
    }
    return result;
}

std::string conflictText(const TileConflict &conflict)
{
    return tilePlace(conflict.tile) + ": base " + codeWithLabel(conflict.base) + ", ours " +
           codeWithLabel(conflict.ours) + ", theirs " + codeWithLabel(conflict.theirs);
}
