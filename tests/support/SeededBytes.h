// SPDX-License-Identifier: MIT
#pragma once

// The one pseudo-random byte generator of the tests. Byte i of a seed's
// sequence depends on nothing else, so a sequence can be filled in any
// container, a prefix of a longer sequence is the shorter one, and two seeds
// differ almost everywhere: a byte at the wrong offset, from the wrong file
// or left as it was shows. Plain C++, for the helper programs without Qt too.

#include <cstddef>
#include <cstdint>

namespace SeededBytes {

// Byte index of seed's sequence, in low to high (both included).
constexpr std::uint8_t at(std::uint32_t seed, std::size_t index, std::uint8_t low = 1,
                          std::uint8_t high = 255)
{
    // A 32-bit finaliser (the one of MurmurHash3) over seed and index.
    std::uint32_t x = seed * 0x9E3779B9u ^ (std::uint32_t(index) + 1u) * 0x85EBCA6Bu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return std::uint8_t(low + x % (std::uint32_t(high) - low + 1u));
}

} // namespace SeededBytes
