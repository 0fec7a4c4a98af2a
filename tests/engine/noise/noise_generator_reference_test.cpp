// The lattice noise pins the island's layout: a saved seed must give the same world forever, so any
// rewrite of NoiseGenerator for speed has to return the very same doubles, bit for bit. This file
// keeps the straightforward branchy implementation the layout was recorded with and compares the
// generator against it over random points, constructed lattice edges and decision-line ties, grids
// of integers and half-integers, huge and non-finite input, several seeds and fractal settings.
#include "engine/noise/noise_generator.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

namespace reference {

constexpr double SKEW = 0.366025403784438646763723170752936183;
constexpr double UNSKEW = -0.211324865405187117745425609748821;
constexpr double RADIUS_SQUARED = 2.0 / 3.0;
constexpr double NORMALISE = 18.122374253574112;
constexpr int GRADIENT_COUNT = 32;

struct Gradient {
    double x, y;
};

struct GradientTable {
    Gradient g[GRADIENT_COUNT];
    GradientTable() {
        constexpr double c = 0.98078528040323044912618223613424;
        constexpr double s = 0.19509032201612826784828486847702;
        constexpr double c_half = 0.99518472667219688624483695310948;
        constexpr double s_half = 0.098017140329560601994195563888642;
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

const Gradient& gradient_at(int64_t seed, int64_t xs, int64_t ys) {
    uint64_t h = static_cast<uint64_t>(seed) * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<uint64_t>(xs) * 0x5205402b9270c86fULL;
    h ^= static_cast<uint64_t>(ys) * 0x598cd327003817b5ULL;
    h *= 0x53a3f72deec546f5ULL;
    h ^= h >> 29;
    return GRADIENTS.g[(h >> 32) & (GRADIENT_COUNT - 1)];
}

double contribution(int64_t seed, int64_t xs, int64_t ys, double dx, double dy) {
    double a = RADIUS_SQUARED - dx * dx - dy * dy;
    if (a <= 0.0) {
        return 0.0;
    }
    a *= a;
    const Gradient& g = gradient_at(seed, xs, ys);
    return a * a * (g.x * dx + g.y * dy);
}

// The fractional position in the skewed cell, as single() computes it (to see that the tests reach
// the decision-line ties exactly).
struct Cell {
    bool inside;
    double xi, yi;
};

Cell cell_of(double x, double y) {
    const double s = SKEW * (x + y);
    const double xs = x + s;
    const double ys = y + s;
    if (!(std::fabs(xs) < 1e15 && std::fabs(ys) < 1e15)) {
        return {false, 0.0, 0.0};
    }
    int64_t xb = static_cast<int64_t>(xs);
    int64_t yb = static_cast<int64_t>(ys);
    if (xs < static_cast<double>(xb)) {
        xb--;
    }
    if (ys < static_cast<double>(yb)) {
        yb--;
    }
    return {true, xs - static_cast<double>(xb), ys - static_cast<double>(yb)};
}

double single(int64_t seed, double x, double y) {
    const double s = SKEW * (x + y);
    const double xs = x + s;
    const double ys = y + s;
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
    const double t = (xi + yi) * UNSKEW;
    const double dx0 = xi + t;
    const double dy0 = yi + t;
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

// The fractal path as recorded; the layer seed steps with wrapping arithmetic (the same values
// wherever the recorded signed increment was defined).
double get_noise_2d(const NoiseGenerator& n, double x, double y) {
    x *= n.get_frequency();
    y *= n.get_frequency();
    if (n.get_fractal_type() == NoiseGenerator::FractalType::NONE || n.get_fractal_octaves() <= 1) {
        return single(n.get_seed(), x, y);
    }
    double sum = 0.0;
    double amplitude = 1.0;
    double amplitude_total = 0.0;
    uint64_t seed = static_cast<uint64_t>(n.get_seed());
    for (int i = 0; i < n.get_fractal_octaves(); i++) {
        sum += single(static_cast<int64_t>(seed), x, y) * amplitude;
        amplitude_total += std::fabs(amplitude);
        amplitude *= n.get_fractal_gain();
        x *= n.get_fractal_lacunarity();
        y *= n.get_fractal_lacunarity();
        seed++;
    }
    if (amplitude_total <= 0.0) {
        return 0.0;
    }
    const double value = sum / amplitude_total;
    return value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value);
}

} // namespace reference

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct Point {
    double x, y;
};

// The value and the values up to `ulps` steps of the last bit above and below it.
std::vector<double> with_neighbours(double v, int ulps) {
    std::vector<double> out{v};
    double up = v, down = v;
    for (int k = 0; k < ulps; k++) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        out.push_back(up);
        out.push_back(down);
    }
    return out;
}

// The point and every point a few ulps around it on both axes.
void add_with_neighbours(std::vector<Point>& out, double x, double y, int ulps) {
    const std::vector<double> ys = with_neighbours(y, ulps);
    for (double nx : with_neighbours(x, ulps)) {
        for (double ny : ys) out.push_back({nx, ny});
    }
}

// Points whose skewed cell position lies on (or within a few ulps of) a cell edge or one of the
// lines that choose the side vertices: xi = 0, yi = 0, xi + yi = 1, 2xi - yi = 0 or 1, 2yi - xi =
// 0 or 1, built in skewed space and unskewed, in cells near and far from the origin.
std::vector<Point> decision_line_points() {
    std::vector<Point> points;
    std::mt19937_64 rng(4242);
    auto unit = [&rng] { return double(rng() >> 11) * 0x1.0p-53; };
    const int64_t cells[] = {0, 1, -1, 7, -13, 1000, -2048, 123457, -999983, 40000000};
    for (int64_t cx : cells) {
        for (int64_t cy : cells) {
            for (int k = 0; k < 3; k++) {
                const double u = unit();
                // (xi, yi) on each line, u along it.
                const Point on_lines[] = {
                    {0.0, u},
                    {u, 0.0},
                    {u, 1.0 - u},
                    {u * 0.5, u},
                    {u, u * 0.5},
                    {0.5 + u * 0.5, u},
                    {u, 0.5 + u * 0.5},
                    {u, 2.0 * u - 1.0},
                    {2.0 * u - 1.0, u},
                    {1.0 / 3.0, 1.0 / 3.0},
                    {2.0 / 3.0, 1.0 / 3.0},
                    {1.0 / 3.0, 2.0 / 3.0},
                };
                for (const Point& p : on_lines) {
                    if (p.x < 0.0 || p.x >= 1.0 || p.y < 0.0 || p.y >= 1.0) continue;
                    const double xs = double(cx) + p.x, ys = double(cy) + p.y;
                    const double t = (xs + ys) * reference::UNSKEW;
                    add_with_neighbours(points, xs + t, ys + t, 3);
                }
            }
        }
    }
    return points;
}

std::vector<Point> random_points() {
    std::vector<Point> points;
    std::mt19937_64 rng(20261231);
    auto unit = [&rng] { return double(rng() >> 11) * 0x1.0p-53; };
    // Uniform over a wide square, then log-spread magnitudes up to past the lattice's limit.
    for (int i = 0; i < 60000; i++) points.push_back({(unit() - 0.5) * 2e4, (unit() - 0.5) * 2e4});
    for (int i = 0; i < 30000; i++) {
        const double mx = std::pow(10.0, unit() * 18.0 - 3.0), my = std::pow(10.0, unit() * 18.0 - 3.0);
        points.push_back({unit() < 0.5 ? -mx : mx, unit() < 0.5 ? -my : my});
    }
    // Small and fine: the rhombus around the origin, where the signs of zeros are decided.
    for (int i = 0; i < 20000; i++) points.push_back({(unit() - 0.5) * 4.0, (unit() - 0.5) * 4.0});
    return points;
}

std::vector<Point> grid_points() {
    std::vector<Point> points;
    for (int x = -160; x <= 160; x++) {
        for (int y = -160; y <= 160; y++) points.push_back({x * 0.5, y * 0.5});
    }
    return points;
}

std::vector<Point> extreme_points() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0,     -0.0,    DBL_MIN,   -DBL_MIN,   DBL_TRUE_MIN, -DBL_TRUE_MIN, 1e-300,
                             -1e-300, 0.5,     -0.5,      1e14,       -1e14,        7.3e14,        -7.3e14,
                             1e15,    -1e15,   0.9999e15, -0.9999e15, 4.5035996e15, -4.5035996e15, 1e300,
                             -1e300,  DBL_MAX, -DBL_MAX,  inf,        -inf,         nan,           -nan};
    std::vector<Point> points;
    for (double x : values) {
        for (double y : values) add_with_neighbours(points, x, y, 1);
    }
    // Along the lattice's limit, where the skewed coordinate crosses 1e15.
    for (int i = -200; i <= 200; i++) {
        const double v = 1e15 / (1.0 + 2.0 * reference::SKEW) + i * 0.125;
        points.push_back({v, v});
        points.push_back({-v, -v});
        points.push_back({v * (1.0 + 2.0 * reference::SKEW), 0.0});
    }
    return points;
}

const std::vector<int64_t> ALL_SEEDS = {
    0, 1, -1, 1337, 77 + 101, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
const std::vector<int64_t> SOME_SEEDS = {0, 1337, std::numeric_limits<int64_t>::min()};

struct Mismatch {
    int count = 0;
    void check(double got, double want, int64_t seed, const Point& p) {
        if (bits(got) == bits(want)) return;
        if (++count <= 5) {
            ADD_FAILURE() << "seed " << seed << " at (" << p.x << ", " << p.y << "): got " << got << " (bits "
                          << std::hex << bits(got) << "), want " << want << " (bits " << bits(want) << ")" << std::dec;
        }
    }
};

TEST(NoiseGeneratorReferenceTest, SingleLayerMatchesTheRecordedImplementationBitForBit) {
    struct Set {
        const char* name;
        std::vector<Point> points;
        const std::vector<int64_t>& seeds;
    };
    const Set sets[] = {
        {"random", random_points(), SOME_SEEDS},
        {"decision lines", decision_line_points(), SOME_SEEDS},
        {"integers and halves", grid_points(), SOME_SEEDS},
        {"extremes", extreme_points(), ALL_SEEDS},
    };
    size_t compared = 0;
    for (const Set& set : sets) {
        SCOPED_TRACE(set.name);
        Mismatch mismatch;
        for (int64_t seed : set.seeds) {
            for (const Point& p : set.points) {
                mismatch.check(NoiseGenerator::single(seed, p.x, p.y), reference::single(seed, p.x, p.y), seed, p);
                compared++;
            }
        }
        EXPECT_EQ(mismatch.count, 0);
    }
    EXPECT_GT(compared, 300000u);
}

// The constructed points do land exactly on every decision line (else the set above would only
// test the easy side of each choice), and on both sides of each.
TEST(NoiseGeneratorReferenceTest, ConstructedPointsHitEveryDecisionLineExactly) {
    int on_sum = 0, on_first_upper = 0, on_second_upper = 0, on_first_lower = 0, on_second_lower = 0;
    int on_edge = 0;
    for (const Point& p : decision_line_points()) {
        const reference::Cell c = reference::cell_of(p.x, p.y);
        ASSERT_TRUE(c.inside);
        on_sum += c.xi + c.yi == 1.0;
        on_first_upper += 2.0 * c.xi - c.yi == 1.0;
        on_second_upper += 2.0 * c.yi - c.xi == 1.0;
        on_first_lower += 2.0 * c.xi - c.yi == 0.0;
        on_second_lower += 2.0 * c.yi - c.xi == 0.0;
        on_edge += c.xi == 0.0 || c.yi == 0.0;
    }
    EXPECT_GT(on_sum, 10);
    EXPECT_GT(on_first_upper, 10);
    EXPECT_GT(on_second_upper, 10);
    EXPECT_GT(on_first_lower, 10);
    EXPECT_GT(on_second_lower, 10);
    EXPECT_GT(on_edge, 10);
}

TEST(NoiseGeneratorReferenceTest, FractalLayersMatchTheRecordedImplementationBitForBit) {
    struct Case {
        NoiseGenerator::FractalType type;
        int octaves;
        double frequency, gain, lacunarity;
    };
    const Case cases[] = {
        {NoiseGenerator::FractalType::FBM, 3, 0.11, 0.5, 2.0},  // the island's trees
        {NoiseGenerator::FractalType::FBM, 3, 0.14, 0.5, 2.0},  // rocks
        {NoiseGenerator::FractalType::FBM, 3, 0.16, 0.5, 2.0},  // decorations
        {NoiseGenerator::FractalType::FBM, 3, 0.024, 0.5, 2.0}, // clouds
        {NoiseGenerator::FractalType::FBM, 1, 0.11, 0.5, 2.0},  {NoiseGenerator::FractalType::FBM, 5, 0.01, 0.5, 2.0},
        {NoiseGenerator::FractalType::FBM, 5, 0.37, 0.8, 1.7},  {NoiseGenerator::FractalType::FBM, 3, 1.0, -0.7, 2.5},
        {NoiseGenerator::FractalType::FBM, 3, 0.11, 0.0, 2.0},  {NoiseGenerator::FractalType::NONE, 5, 0.11, 0.5, 2.0},
    };
    std::vector<Point> points = grid_points();
    points.resize(20000);
    std::mt19937_64 rng(77);
    auto unit = [&rng] { return double(rng() >> 11) * 0x1.0p-53; };
    for (int i = 0; i < 10000; i++) points.push_back({(unit() - 0.5) * 1e5, (unit() - 0.5) * 1e5});
    for (const Point& p : extreme_points()) points.push_back(p);
    const int64_t seeds[] = {178, -5, std::numeric_limits<int64_t>::max()};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "octaves " << c.octaves << ", frequency " << c.frequency << ", gain "
                                        << c.gain);
        for (int64_t seed : seeds) {
            NoiseGenerator noise(seed, c.frequency);
            noise.set_fractal_type(c.type);
            noise.set_fractal_octaves(c.octaves);
            noise.set_fractal_gain(c.gain);
            noise.set_fractal_lacunarity(c.lacunarity);
            Mismatch mismatch;
            for (const Point& p : points) {
                mismatch.check(noise.get_noise_2d(p.x, p.y), reference::get_noise_2d(noise, p.x, p.y), seed, p);
            }
            EXPECT_EQ(mismatch.count, 0);
        }
    }
}

} // namespace
