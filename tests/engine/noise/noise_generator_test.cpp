/*
 * Pins the noise generator and the stable hashes to recorded values, then checks properties that
 * hold beyond those samples. The noise tests compare the static raw layer, which takes a seed and
 * unscaled coordinates, with generator objects that apply their own frequency and fractal settings
 * to the same kind of input. The hash tests cover a text hash and a 31-bit hash of three integers.
 * Every test builds its own objects, so they can run in any order.
 */
#include "engine/noise/noise_generator.hpp"
#include "engine/noise/stable_hash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// Recorded once; a change here means worlds built from a saved seed would come out different.
TEST(NoiseGeneratorTest, KnownValuesStayTheSame) {
    struct Case {
        double x, y, single, fbm3;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 0.0},
        {0.5, 0.25, 0.6246958815413387, 0.0055599356345722717},
        {-13.7, 42.1, 0.17913058931792419, -0.21606888882753447},
        {1000.25, -2000.75, -0.12013674705496158, 0.064194201155926528},
        {123456.5, 654321.25, 0.026660775556829351, -0.22252746307540613},
    };
    // Unlike the raw layer's column, which uses seed 1337 and unscaled coordinates, the fbm3
    // column holds only for this seed, frequency and octave count.
    NoiseGenerator fbm(101, 0.11);
    fbm.set_fractal_octaves(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_DOUBLE_EQ(NoiseGenerator::single(1337, c.x, c.y), c.single);
        EXPECT_DOUBLE_EQ(fbm.get_noise_2d(c.x, c.y), c.fbm3);
    }
}

TEST(NoiseGeneratorTest, StaysInRangeAndUsesIt) {
    struct Case {
        NoiseGenerator::FractalType type;
        int octaves;
        double gain;
    };
    // The negative gain tests the scaling of the sum: dividing by signed weights, 1 - 0.7 = 0.3,
    // could give values up to 1.7 / 0.3, about 5.7, far out of range.
    const Case cases[] = {
        {NoiseGenerator::FractalType::NONE, 1, 0.5},
        {NoiseGenerator::FractalType::FBM, 3, 0.5},
        {NoiseGenerator::FractalType::FBM, 5, 0.8},
        {NoiseGenerator::FractalType::FBM, 2, -0.7},
    };
    for (const Case& c : cases) {
        NoiseGenerator noise(9001, 0.037);
        noise.set_fractal_type(c.type);
        noise.set_fractal_octaves(c.octaves);
        noise.set_fractal_gain(c.gain);
        // Each starts at the opposite end of the range, so the first sample replaces both.
        double low = 1.0, high = -1.0, sum = 0.0;
        int n = 0;
        for (int x = -300; x < 300; x++) {
            for (int y = -300; y < 300; y++) {
                const double v = noise.get_noise_2d(x, y);
                // An assertion rather than an expectation, so a broken range stops the test at
                // once instead of failing up to 360000 times per case.
                ASSERT_GE(v, -1.0);
                ASSERT_LE(v, 1.0);
                low = std::min(low, v);
                high = std::max(high, v);
                sum += v;
                n++;
            }
        }
        SCOPED_TRACE(c.octaves);
        // Spread over most of the range and centred on zero.
        EXPECT_LT(low, -0.55);
        EXPECT_GT(high, 0.55);
        EXPECT_NEAR(sum / n, 0.0, 0.03);
    }
    // A single layer reaches close to both ends.
    double extreme = 0.0;
    for (int i = 0; i < 400000; i++) {
        // The sine term throws y up to 50 either way, so samples scatter over many cells instead
        // of following one straight line.
        extreme = std::max(extreme, std::fabs(NoiseGenerator::single(5, i * 0.0173, i * 0.0291 + std::sin(i) * 50)));
    }
    EXPECT_GT(extreme, 0.9);
}

TEST(NoiseGeneratorTest, SeedFrequencyAndOctavesShapeTheField) {
    NoiseGenerator a(1, 0.1), b(1, 0.1), c(2, 0.1);
    int differ = 0;
    for (int i = 0; i < 200; i++) {
        const double x = i * 3.7, y = i * -1.3;
        EXPECT_EQ(a.get_noise_2d(x, y), b.get_noise_2d(x, y));
        if (std::fabs(a.get_noise_2d(x, y) - c.get_noise_2d(x, y)) > 1e-6) {
            differ++;
        }
    }
    // Up to 9 of the 200 points may agree, since different seeds can still meet: the origin,
    // sampled at i = 0, is 0 in both recorded columns above.
    EXPECT_GT(differ, 190);

    // Frequency scales the input; one octave is the raw layer.
    NoiseGenerator plain(77, 0.25);
    plain.set_fractal_type(NoiseGenerator::FractalType::NONE);
    NoiseGenerator one_octave(77, 0.25);
    one_octave.set_fractal_octaves(1);
    for (int i = 0; i < 50; i++) {
        const double x = i * 1.1, y = i * 0.7;
        EXPECT_DOUBLE_EQ(plain.get_noise_2d(x, y), NoiseGenerator::single(77, x * 0.25, y * 0.25));
        // Holds only if the scaling of the octave sum cancels out for a single octave.
        EXPECT_DOUBLE_EQ(one_octave.get_noise_2d(x, y), plain.get_noise_2d(x, y));
    }
    one_octave.set_fractal_octaves(0);
    EXPECT_EQ(one_octave.get_fractal_octaves(), 1);
}

TEST(NoiseGeneratorTest, IsSmoothAndHandlesExtremeInput) {
    // Neighbouring samples differ by at most a bounded slope: the field has no seams at the
    // lattice cell borders, including negative coordinates.
    double worst = 0.0;
    for (int i = 0; i < 20000; i++) {
        const double x = -500.0 + i * 0.0517, y = 250.0 - i * 0.0311;
        // A difference under 1e-3 across a step of 1e-4 bounds the slope at 10 per unit; a jump at
        // a cell border would exceed it.
        const double d = std::fabs(NoiseGenerator::single(3, x, y) - NoiseGenerator::single(3, x + 1e-4, y));
        worst = std::max(worst, d);
    }
    EXPECT_LT(worst, 1e-3);

    // Converting NaN or an out-of-range double to an integer is undefined in C++, so such input
    // needs its own path, which yields exactly 0.
    EXPECT_EQ(NoiseGenerator::single(3, std::nan(""), 1.0), 0.0);
    EXPECT_EQ(NoiseGenerator::single(3, 1e300, -1e300), 0.0);
    EXPECT_EQ(NoiseGenerator::single(3, INFINITY, 0.0), 0.0);
}

TEST(StableHashTest, TextHashIsStableAndNeverTheSentinel) {
    EXPECT_EQ(StableHash::text64(""), -780787492076525413LL);
    EXPECT_EQ(StableHash::text64("a"), -9180646764228871813LL);
    EXPECT_EQ(StableHash::text64("{\"version\":3}"), 4417257916808035979LL);
    // The expected value depends on the bytes of the literal, so the source must stay encoded as
    // UTF-8.
    EXPECT_EQ(StableHash::text64("金币"), 5441852112642697160LL);
    std::set<int64_t> seen;
    for (int i = 0; i < 20000; i++) {
        const int64_t h = StableHash::text64("profile " + std::to_string(i));
        EXPECT_NE(h, StableHash::NO_HASH);
        seen.insert(h);
    }
    EXPECT_EQ(seen.size(), 20000u);
    // One changed byte changes the hash.
    EXPECT_NE(StableHash::text64("{\"coins\":10}"), StableHash::text64("{\"coins\":11}"));
}

TEST(StableHashTest, TripleHashIsStableNonNegativeAndSpread) {
    EXPECT_EQ(StableHash::int_triple31(0, 0, 0), 2026881264);
    EXPECT_EQ(StableHash::int_triple31(-3, 17, 12345), 1851423083);
    EXPECT_EQ(StableHash::int_triple31(1, 2, 3), 780547823);
    // Order of the arguments matters; so does the sign.
    EXPECT_NE(StableHash::int_triple31(1, 2, 3), StableHash::int_triple31(2, 1, 3));
    EXPECT_NE(StableHash::int_triple31(-1, 0, 0), StableHash::int_triple31(1, 0, 0));

    std::set<int64_t> seen;
    int high_bit = 0;
    for (int x = -40; x < 40; x++) {
        for (int y = -40; y < 40; y++) {
            const int64_t h = StableHash::int_triple31(x, y, 404);
            ASSERT_GE(h, 0);
            ASSERT_LE(h, 2147483647);
            seen.insert(h);
            // Bit 30 is the top bit of a 31-bit result; it should be set in about half of the 6400
            // hashes, between 2880 and 3520.
            high_bit += (h >> 30) & 1;
        }
    }
    // An evenly spread 31-bit hash would give about 0.01 colliding pairs among 6400 inputs, so
    // even one repeat points to poor mixing.
    EXPECT_EQ(seen.size(), 6400u);
    EXPECT_NEAR(high_bit / 6400.0, 0.5, 0.05);
}

} // namespace
