/*
 * Steps a 64-bit state by multiply-and-add and derives every other result from the 32-bit outputs
 * of randi(). The number and order of draws is therefore part of each method's behaviour: one draw
 * more or less shifts everything that follows for the same seed. The shared generator is created
 * on first use and has no lock.
 */
#include "engine/core/rng.hpp"

#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <sys/random.h>
#endif

#include "engine/core/crypto.hpp"

RandomNumberGenerator::RandomNumberGenerator() { set_seed(0); }

void RandomNumberGenerator::set_seed(uint64_t seed) {
    _seed = seed;
    // The first step from zero leaves just the increment in the state; the seed is then added and
    // a second step mixes it in.
    _state = 0;
    randi();
    _state += seed;
    randi();
}

void RandomNumberGenerator::randomize() {
    // A seed for play, not for secrets: the kernel's random source answers it directly, so a start does
    // not set up the crypto library's generator for it. The library is the fallback.
    uint64_t s = 0;
    bool seeded = false;
#if defined(__linux__)
    seeded = ::getrandom(&s, sizeof(s), 0) == ssize_t(sizeof(s));
#endif
    if (!seeded) {
        Bytes b = Crypto::random_bytes(8);
        // A failed or short getrandom may have left some bytes behind, so the value starts again
        // from zero.
        s = 0;
        if (b.size() == 8) std::memcpy(&s, b.data(), 8);
    }
    set_seed(s);
}

uint32_t RandomNumberGenerator::randi() {
    uint64_t old = _state;
    _state = old * 6364136223846793005ULL + _inc;
    // The output comes from the state before the step. Its top five bits pick a rotation of 0 to
    // 31, and the mask below turns the left shift into 0 when the rotation is 0, as shifting by 32
    // is undefined.
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

double RandomNumberGenerator::randf() { return randi() / 4294967296.0; }

double RandomNumberGenerator::randf_closed() { return randi() / 4294967295.0; }

int64_t RandomNumberGenerator::randi_range(int64_t from, int64_t to) {
    if (from > to) std::swap(from, to);
    uint64_t span = uint64_t(to - from) + 1;
    if (span == 0) { // the whole 64-bit range
        return int64_t((uint64_t(randi()) << 32) | randi());
    }
    if (span <= 0xFFFFFFFFULL) {
        // Unbiased bounded integer: reject the uneven tail.
        uint32_t bound = uint32_t(span);
        // This is 2^32 mod bound. For a bound of 6 it is 4, so draws 0 to 3 are rejected and the
        // 4294967292 left divide evenly by 6.
        uint32_t threshold = uint32_t(-bound) % bound;
        for (;;) {
            uint32_t r = randi();
            if (r >= threshold) return from + int64_t(r % bound);
        }
    }
    for (;;) {
        uint64_t r = (uint64_t(randi()) << 32) | randi();
        uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
        if (r < limit) return from + int64_t(r % span);
    }
}

double RandomNumberGenerator::randf_range(double from, double to) { return from + (to - from) * randf(); }

double RandomNumberGenerator::randfn(double mean, double deviation) {
    double u1 = randf();
    // randf() can return 0, whose logarithm is minus infinity.
    if (u1 < 1e-300) u1 = 1e-300;
    double u2 = randf();
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(Math::TAU * u2);
}

int64_t RandomNumberGenerator::rand_weighted(const std::vector<double>& weights) {
    double total = 0.0;
    for (double w : weights)
        if (w > 0) total += w;
    // Returns before drawing, so the state does not move.
    if (total <= 0.0) return -1;
    // With weights {1, 0, 3} the total is 4; a pick of 2.5 passes index 0 (sum 1), skips index 1
    // and lands on index 2 (sum 4).
    double pick = randf() * total;
    double acc = 0.0;
    int64_t last = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0) continue;
        acc += weights[i];
        last = int64_t(i);
        if (pick < acc) return last;
    }
    return last;
}

Vector2 RandomNumberGenerator::unit_vector() {
    double a = randf() * Math::TAU;
    return {std::cos(a), std::sin(a)};
}

Vector2 RandomNumberGenerator::disc_point(double radius) {
    // A quarter of a disc's area lies within half its radius, and the root matches that: a draw of
    // 0.25 gives 0.5.
    double r = radius * std::sqrt(randf());
    double a = randf() * Math::TAU;
    return {r * std::cos(a), r * std::sin(a)};
}

namespace {
RandomNumberGenerator* g_replacement = nullptr;
}

RandomNumberGenerator& RandomNumberGenerator::global() {
    static RandomNumberGenerator g = [] {
        RandomNumberGenerator r;
        r.randomize();
        return r;
    }();
    return g_replacement ? *g_replacement : g;
}

// The pointer is not owned and must stay valid while set; nullptr brings the built-in generator
// back.
void RandomNumberGenerator::set_global(RandomNumberGenerator* replacement) { g_replacement = replacement; }
