#include "engine/noise/noise_generator.hpp"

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

inline const Gradient& gradient_at(int64_t seed, int64_t xs, int64_t ys) {
    uint64_t h = static_cast<uint64_t>(seed) * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<uint64_t>(xs) * 0x5205402b9270c86fULL;
    h ^= static_cast<uint64_t>(ys) * 0x598cd327003817b5ULL;
    h *= 0x53a3f72deec546f5ULL;
    h ^= h >> 29;
    return GRADIENTS.g[(h >> 32) & (GRADIENT_COUNT - 1)];
}

inline double contribution(int64_t seed, int64_t xs, int64_t ys, double dx, double dy) {
    double a = RADIUS_SQUARED - dx * dx - dy * dy;
    if (a <= 0.0) {
        return 0.0;
    }
    a *= a;
    const Gradient& g = gradient_at(seed, xs, ys);
    return a * a * (g.x * dx + g.y * dy);
}

} // namespace

double NoiseGenerator::single(int64_t seed, double x, double y) {
    // Skew into lattice space and find the base vertex of the rhombus that holds the point.
    const double s = SKEW * (x + y);
    const double xs = x + s;
    const double ys = y + s;
    // Far outside any world (or not a number): no lattice there, and the integer conversion
    // below would overflow.
    if (!(std::fabs(xs) < 1e15 && std::fabs(ys) < 1e15)) {
        return 0.0;
    }
    int64_t xb = static_cast<int64_t>(xs);
    int64_t yb = static_cast<int64_t>(ys);
    if (xs < static_cast<double>(xb)) {
        xb--;
    }
    if (ys < static_cast<double>(yb)) {
        yb--;
    }
    const double xi = xs - static_cast<double>(xb);
    const double yi = ys - static_cast<double>(yb);

    // Displacement from the base vertex, unskewed.
    const double t = (xi + yi) * UNSKEW;
    const double dx0 = xi + t;
    const double dy0 = yi + t;

    // A lattice offset (i, j) sits at (i + (i + j) * UNSKEW, j + (i + j) * UNSKEW) in unskewed
    // space. Of the eight vertices that can reach a point of the rhombus, at most four are inside
    // the falloff radius: the base, the far corner, and one of two candidates on each side,
    // chosen by which side of the lines 2x - y = c and 2y - x = c the point lies.
    double value = contribution(seed, xb, yb, dx0, dy0);
    value += contribution(seed, xb + 1, yb + 1, dx0 - 1.0 - 2.0 * UNSKEW, dy0 - 1.0 - 2.0 * UNSKEW);
    if (xi + yi > 1.0) {
        if (2.0 * xi - yi > 1.0) {
            value += contribution(seed, xb + 2, yb + 1, dx0 - 2.0 - 3.0 * UNSKEW, dy0 - 1.0 - 3.0 * UNSKEW);
        } else {
            value += contribution(seed, xb, yb + 1, dx0 - UNSKEW, dy0 - 1.0 - UNSKEW);
        }
        if (2.0 * yi - xi > 1.0) {
            value += contribution(seed, xb + 1, yb + 2, dx0 - 1.0 - 3.0 * UNSKEW, dy0 - 2.0 - 3.0 * UNSKEW);
        } else {
            value += contribution(seed, xb + 1, yb, dx0 - 1.0 - UNSKEW, dy0 - UNSKEW);
        }
    } else {
        if (2.0 * xi - yi < 0.0) {
            value += contribution(seed, xb - 1, yb, dx0 + 1.0 + UNSKEW, dy0 + UNSKEW);
        } else {
            value += contribution(seed, xb + 1, yb, dx0 - 1.0 - UNSKEW, dy0 - UNSKEW);
        }
        if (2.0 * yi - xi < 0.0) {
            value += contribution(seed, xb, yb - 1, dx0 + UNSKEW, dy0 + 1.0 + UNSKEW);
        } else {
            value += contribution(seed, xb, yb + 1, dx0 - UNSKEW, dy0 - 1.0 - UNSKEW);
        }
    }
    value *= NORMALISE;
    if (value > 1.0) {
        return 1.0;
    }
    if (value < -1.0) {
        return -1.0;
    }
    return value;
}

double NoiseGenerator::get_noise_2d(double x, double y) const {
    x *= _frequency;
    y *= _frequency;
    if (_fractal_type == FractalType::NONE || _octaves <= 1) {
        return single(_seed, x, y);
    }
    double sum = 0.0;
    double amplitude = 1.0;
    double amplitude_total = 0.0;
    int64_t seed = _seed;
    for (int i = 0; i < _octaves; i++) {
        sum += single(seed, x, y) * amplitude;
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
