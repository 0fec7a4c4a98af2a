#pragma once
// Small pieces the synth's reader and its renderer share.
#include <cstdint>

namespace synth_detail {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

// Mixes a voice's seed with an index into a new non-zero noise seed.
inline uint32_t mix_seed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h | 1u;
}

} // namespace synth_detail
