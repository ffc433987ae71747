// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/SeededBytes.h"

#include <array>
#include <cstdint>

// Three whole layouts that differ from each other at every offset: the top
// two bits of a byte say which of them it comes from, so a file that mixes
// them, or holds anything else, shows at the first byte that does not fit.
enum class Version : std::uint8_t { Initial = 1, A = 2, B = 3 };

inline std::array<std::uint8_t, 4096> versionBytes(Version version)
{
    std::array<std::uint8_t, 4096> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t((std::uint8_t(version) << 6) | SeededBytes::at(0x3A7E, i, 0, 0x3F));
    return bytes;
}
