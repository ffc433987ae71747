#include "LayoutComparison.h"

#include "ObjectLabels.h"

std::vector<TileChange> changedTiles(const LayoutBytes &a, const LayoutBytes &b)
{
    std::vector<TileChange> changes;
    for (int tile = 0; tile < LayoutSize; ++tile) {
        if (a[tile] != b[tile])
            changes.push_back({tile, a[tile], b[tile]});
    }
    return changes;
}

std::string codeWithLabel(int code)
{
    std::string text = std::to_string(code);
    const std::string_view label = lookupLabel(code);
    if (!label.empty()) {
        text += " (";
        text += label;
        text += ')';
    }
    return text;
}

std::string changeLine(const TileChange &change)
{
    return "tile " + std::to_string(change.tile) + " (column " + std::to_string(change.tile % 64) +
           ", row " + std::to_string(change.tile / 64) + "): " + codeWithLabel(change.from) +
           " -> " + codeWithLabel(change.to) + '\n';
}

std::array<int, 256> codeCounts(const LayoutBytes &bytes)
{
    std::array<int, 256> counts{};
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
        text += std::to_string(code);
        text += '\t';
        text += std::to_string(counts[code]);
        text += '\t';
        text += lookupLabel(code);
        text += '\n';
    }
    return text;
}
