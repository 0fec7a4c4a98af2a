#include "engine/noise/noise_generator.hpp"

#include <bit>
#include <cmath>

namespace {

// Skew and unskew factors of the triangular lattice.
constexpr double SKEW = 0.366025403784438646763723170752936183; // (sqrt(3) - 1) / 2
constexpr double UNSKEW = -0.211324865405187117745425609748821; // (1/sqrt(3) - 1) / 2
constexpr double RADIUS_SQUARED = 2.0 / 3.0;

// Scale that brings the largest possible sum of contributions to 1 (found by maximising the
// sum of a^4 * |d| over a lattice cell; the gradients are unit vectors).
constexpr double NORMALISE = 18.122374253574112;

constexpr int GRADIENT_COUNT = 32;

struct Gradient {
    double x, y;
};

// 32 unit directions, half a step off the axes so that no gradient lines up with the lattice.
struct GradientTable {
    Gradient g[GRADIENT_COUNT];
    GradientTable() {
        // Built from a rotation recurrence in exact steps of 11.25 degrees. cos/sin of the step are
        // written as literals so that no libm difference can change the table.
        constexpr double c = 0.98078528040323044912618223613424;       // cos(11.25 deg)
        constexpr double s = 0.19509032201612826784828486847702;       // sin(11.25 deg)
        constexpr double c_half = 0.99518472667219688624483695310948;  // cos(5.625 deg)
        constexpr double s_half = 0.098017140329560601994195563888642; // sin(5.625 deg)
        double x = c_half, y = s_half;
        for (int i = 0; i < GRADIENT_COUNT; i++) {
            g[i] = {x, y};
            const double nx = x * c - y * s;
            const double ny = x * s + y * c;
            x = nx;
            y = ny;
        }
    }
};

const GradientTable GRADIENTS;

// The lattice hash, split so that the per-sample and per-axis parts are computed once a sample:
// (seed * K) ^ (xs * KX) ^ (ys * KY), then mixed. All products wrap modulo 2^64, so a vertex's
// axis term can be built as (base * K) + (offset * K) and is the same as (base + offset) * K.
constexpr uint64_t HASH_SEED = 0x9e3779b97f4a7c15ULL;
constexpr uint64_t HASH_X = 0x5205402b9270c86fULL;
constexpr uint64_t HASH_Y = 0x598cd327003817b5ULL;
constexpr uint64_t HASH_MIX = 0x53a3f72deec546f5ULL;

inline const Gradient& gradient_at(uint64_t seed_hash, uint64_t x_hash, uint64_t y_hash) {
    uint64_t h = seed_hash ^ x_hash ^ y_hash;
    h *= HASH_MIX;
    h ^= h >> 29;
    return GRADIENTS.g[(h >> 32) & (GRADIENT_COUNT - 1)];
}

// Two lanes of doubles (SSE2 on x86-64, NEON on ARM): the four vertex contributions are worked out
// two at a time, the base with the far corner and the two side vertices together. Each lane does
// the very IEEE operations the one-vertex-at-a-time form did, in the same order, so the results
// are the same bits.
using Pair = double __attribute__((vector_size(16)));
using PairMask = int64_t __attribute__((vector_size(16)));

// The lanes of `v` where `keep` is set, +0.0 elsewhere.
inline Pair masked(Pair v, PairMask keep) { return std::bit_cast<Pair>(std::bit_cast<PairMask>(v) & keep); }

// Two vertices' shares: (2/3 - r^2)^4 times the gradient's ramp, or exactly +0.0 outside the
// falloff radius. Which vertices reach a point is as good as random from one sample to the next,
// so rather than an early return (a mispredicted branch costs more than the few operations done
// for nothing) the term is always computed and then masked to +0.0 by its bits: the same bits as
// the early return gave, also where the term itself would have been -0.0.
inline Pair contributions(const Gradient& ga, const Gradient& gb, Pair dx, Pair dy) {
    const Pair a = (RADIUS_SQUARED - dx * dx) - dy * dy;
    Pair a4 = a * a;
    a4 *= a4;
    const Pair gx = {ga.x, gb.x};
    const Pair gy = {ga.y, gb.y};
    const Pair term = a4 * (gx * dx + gy * dy);
    return masked(term, ~(a <= 0.0));
}

// The two side vertices, at lattice offsets (i, j) from the base. A vertex's displacement is
// (dx0 - i - (i + j) * UNSKEW, dy0 - j - (i + j) * UNSKEW), evaluated left to right. For every
// offset used this is the same IEEE result as the written-out forms (dx0 - 2.0 - 3.0 * UNSKEW,
// dx0 + 1.0 + UNSKEW, dx0 - UNSKEW, ...): x - 0.0 == x, x - (-c) == x + c, and (i + j) * UNSKEW
// rounds exactly as the folded constant does.
struct alignas(16) SidePair {
    Pair i, j, ij_unskew;
    uint64_t x_hash[2], y_hash[2]; // i * HASH_X, j * HASH_Y (wrapping)
};

constexpr SidePair side_pair(int ia, int ja, int ib, int jb) {
    return {Pair{double(ia), double(ib)},
            Pair{double(ja), double(jb)},
            Pair{double(ia + ja) * UNSKEW, double(ib + jb) * UNSKEW},
            {static_cast<uint64_t>(int64_t(ia)) * HASH_X, static_cast<uint64_t>(int64_t(ib)) * HASH_X},
            {static_cast<uint64_t>(int64_t(ja)) * HASH_Y, static_cast<uint64_t>(int64_t(jb)) * HASH_Y}};
}

// Indexed by [upper][first][second]. Upper half of the rhombus (xi + yi > 1): first (2, 1) when
// 2xi - yi > 1, else (0, 1); second (1, 2) when 2yi - xi > 1, else (1, 0). Lower half: first
// (-1, 0) when 2xi - yi < 0, else (1, 0); second (0, -1) when 2yi - xi < 0, else (0, 1). The first
// is added to the sum before the second.
constexpr SidePair SIDES[8] = {
    side_pair(1, 0, 0, 1), side_pair(1, 0, 0, -1), side_pair(-1, 0, 0, 1), side_pair(-1, 0, 0, -1),
    side_pair(0, 1, 1, 0), side_pair(0, 1, 1, 2),  side_pair(2, 1, 1, 0),  side_pair(2, 1, 1, 2),
};

// Adding and taking away 1.5 * 2^52 rounds any |v| < 2^51 to the nearest integer, exactly.
constexpr double ROUNDER = 6755399441055744.0;

// One layer; inlined into the fractal loop so that its layers, which do not depend on one
// another, overlap in the processor.
inline __attribute__((always_inline)) double single_layer(uint64_t seed, double x, double y) {
    // Skew into lattice space and find the base vertex of the rhombus that holds the point.
    const double s = SKEW * (x + y);
    const double xs = x + s;
    const double ys = y + s;
    // Far outside any world (or not a number): no lattice there, and the integer conversion
    // below would overflow.
    if (!(std::fabs(xs) < 1e15 && std::fabs(ys) < 1e15)) {
        return 0.0;
    }
    // floor() of both coordinates without a libm call or a branch: round to nearest, then step
    // down where that went up. The floors are exact integers, so xs - floor is the same
    // subtraction as before, and their conversion to integers (for the hash) is off the
    // floating-point path.
    const Pair skewed = {xs, ys};
    const Pair nearest = (skewed + ROUNDER) - ROUNDER;
    constexpr Pair ONES = {1.0, 1.0};
    const Pair floors = nearest - masked(ONES, nearest > skewed);
    const Pair inside = skewed - floors;
    const double xi = inside[0];
    const double yi = inside[1];
    const int64_t xb = static_cast<int64_t>(floors[0]);
    const int64_t yb = static_cast<int64_t>(floors[1]);

    // Displacement from the base vertex, unskewed.
    const double t = (xi + yi) * UNSKEW;
    const double dx0 = xi + t;
    const double dy0 = yi + t;

    // A lattice offset (i, j) sits at (i + (i + j) * UNSKEW, j + (i + j) * UNSKEW) in unskewed
    // space. Of the eight vertices that can reach a point of the rhombus, at most four are inside
    // the falloff radius: the base, the far corner, and one of two candidates on each side,
    // chosen by which side of the lines 2x - y = c and 2y - x = c the point lies. The choices
    // are about even and so unpredictable: they are combined with bit operations into a table
    // index, not branched on.
    const unsigned upper = xi + yi > 1.0;
    const double p = 2.0 * xi - yi;
    const double q = 2.0 * yi - xi;
    const unsigned first = (upper & unsigned(p > 1.0)) | ((upper ^ 1u) & unsigned(p < 0.0));
    const unsigned second = (upper & unsigned(q > 1.0)) | ((upper ^ 1u) & unsigned(q < 0.0));
    const SidePair& side = SIDES[upper * 4 + first * 2 + second];

    const uint64_t seed_hash = seed * HASH_SEED;
    const uint64_t x_hash = static_cast<uint64_t>(xb) * HASH_X;
    const uint64_t y_hash = static_cast<uint64_t>(yb) * HASH_Y;
    const Pair dx0s = {dx0, dx0};
    const Pair dy0s = {dy0, dy0};
    // The base at (dx0 - 0.0) - 0.0 == dx0; the far corner at dx0 - 1.0 - 2.0 * UNSKEW.
    constexpr Pair CORNER_OFFSET = {0.0, 1.0};
    constexpr Pair CORNER_UNSKEW = {0.0, 2.0 * UNSKEW};
    const Pair corners =
        contributions(gradient_at(seed_hash, x_hash, y_hash), gradient_at(seed_hash, x_hash + HASH_X, y_hash + HASH_Y),
                      (dx0s - CORNER_OFFSET) - CORNER_UNSKEW, (dy0s - CORNER_OFFSET) - CORNER_UNSKEW);
    const Pair sides = contributions(gradient_at(seed_hash, x_hash + side.x_hash[0], y_hash + side.y_hash[0]),
                                     gradient_at(seed_hash, x_hash + side.x_hash[1], y_hash + side.y_hash[1]),
                                     (dx0s - side.i) - side.ij_unskew, (dy0s - side.j) - side.ij_unskew);
    // Summed in the fixed order base, far corner, first side, second side.
    double value = corners[0] + corners[1];
    value += sides[0];
    value += sides[1];
    value *= NORMALISE;
    return value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value);
}

} // namespace

double NoiseGenerator::single(int64_t seed, double x, double y) {
    return single_layer(static_cast<uint64_t>(seed), x, y);
}

double NoiseGenerator::get_noise_2d(double x, double y) const {
    x *= _frequency;
    y *= _frequency;
    if (_fractal_type == FractalType::NONE || _octaves <= 1) {
        return single_layer(static_cast<uint64_t>(_seed), x, y);
    }
    double sum = 0.0;
    double amplitude = 1.0;
    double amplitude_total = 0.0;
    // Each layer takes the next seed, wrapping past the largest one rather than overflowing.
    uint64_t seed = static_cast<uint64_t>(_seed);
    for (int i = 0; i < _octaves; i++) {
        sum += single_layer(seed, x, y) * amplitude;
        amplitude_total += std::fabs(amplitude);
        amplitude *= _gain;
        x *= _lacunarity;
        y *= _lacunarity;
        seed++;
    }
    if (amplitude_total <= 0.0) {
        return 0.0;
    }
    const double value = sum / amplitude_total;
    return value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value);
}
