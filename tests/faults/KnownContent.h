#pragma once

#include <array>
#include <cstdint>

// Three whole layouts that differ from each other at every offset: the top
// two bits of a byte say which of them it comes from, so a file that mixes
// them, or holds anything else, shows at the first byte that does not fit.
enum class Version : std::uint8_t { Initial = 1, A = 2, B = 3 };

inline std::array<std::uint8_t, 4096> versionBytes(Version version)
{
    std::array<std::uint8_t, 4096> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t hash = (i + 1u) * 2654435761u;
        bytes[i] = std::uint8_t((std::uint8_t(version) << 6) | ((hash >> 26) & 0x3F));
    }
    return bytes;
}
