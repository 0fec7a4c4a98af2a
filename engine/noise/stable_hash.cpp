/*
 * Hashes text and integer triples in unsigned 64-bit arithmetic, which wraps on overflow, with
 * mix64() as the shared finishing step.
 */
#include "engine/noise/stable_hash.hpp"

namespace StableHash {

uint64_t mix64(uint64_t z) {
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ULL;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return z;
}

int64_t text64(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Read as unsigned, so bytes above 127 hash alike whether or not plain char is signed.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    h = mix64(h ^ static_cast<uint64_t>(text.size()));
    const int64_t value = static_cast<int64_t>(h);
    // -1 is reserved as "no hash"; fold it onto a neighbour.
    return value == NO_HASH ? -2 : value;
}

uint32_t int_triple32(int64_t x, int64_t y, int64_t z) {
    // Chained rounds with a different constant for each coordinate make order count: (1, 2, 3) and
    // (2, 1, 3) take different paths.
    uint64_t h = mix64(static_cast<uint64_t>(x) + 0x9e3779b97f4a7c15ULL);
    h = mix64(h ^ (static_cast<uint64_t>(y) + 0x632be59bd9b4e019ULL));
    h = mix64(h ^ (static_cast<uint64_t>(z) + 0x85157af5e4a2c3d1ULL));
    return static_cast<uint32_t>(h ^ (h >> 32));
}

int64_t int_triple31(int64_t x, int64_t y, int64_t z) {
    return static_cast<int64_t>(int_triple32(x, y, z) & 0x7fffffffu);
}

} // namespace StableHash
