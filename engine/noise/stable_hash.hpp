#pragma once

#include <cstdint>
#include <string_view>

// Hashes whose values never change between runs, machines or compilers. Anything that is
// saved, compared against a saved value or used to seed a generator goes through these,
// never through std::hash.
namespace StableHash {

// The value text64 never returns, so callers may keep it as "no hash yet".
inline constexpr int64_t NO_HASH = -1;

// 64-bit hash of the UTF-8 bytes of a text (FNV-1a followed by a 64-bit finaliser so that
// short texts differing in one byte still spread over all bits). Never returns NO_HASH.
int64_t text64(std::string_view text);

// Well-mixed 32-bit hash of an integer triple. Coordinates may be negative.
uint32_t int_triple32(int64_t x, int64_t y, int64_t z);

// int_triple32 masked to its low 31 bits (0 .. 2147483647): a non-negative seed.
int64_t int_triple31(int64_t x, int64_t y, int64_t z);

// The 64-bit finaliser used above (bijective), exposed for callers that combine hashes.
uint64_t mix64(uint64_t value);

} // namespace StableHash
