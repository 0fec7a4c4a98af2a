#pragma once

#include <cstdint>

// Smooth 2D gradient noise on a skewed triangular lattice (the OpenSimplex2S construction:
// each sample sums the radial contributions of the nearest lattice vertices, with falloff
// (2/3 - r^2)^4), with optional fractal layering. Values lie in -1..1. All lattice hashing is
// integer arithmetic and the floating-point steps are plain IEEE double operations, so a seed
// gives the same values on every machine.
class NoiseGenerator {
public:
    enum class FractalType { NONE, FBM };

    NoiseGenerator() = default;
    explicit NoiseGenerator(int64_t seed, double frequency = 0.01) : _seed(seed), _frequency(frequency) {}

    void set_seed(int64_t seed) { _seed = seed; }
    int64_t get_seed() const { return _seed; }
    void set_frequency(double frequency) { _frequency = frequency; }
    double get_frequency() const { return _frequency; }

    void set_fractal_type(FractalType type) { _fractal_type = type; }
    FractalType get_fractal_type() const { return _fractal_type; }
    // Number of layers; values below 1 count as 1.
    void set_fractal_octaves(int octaves) { _octaves = octaves < 1 ? 1 : octaves; }
    int get_fractal_octaves() const { return _octaves; }
    // Amplitude factor from one layer to the next.
    void set_fractal_gain(double gain) { _gain = gain; }
    double get_fractal_gain() const { return _gain; }
    // Frequency factor from one layer to the next.
    void set_fractal_lacunarity(double lacunarity) { _lacunarity = lacunarity; }
    double get_fractal_lacunarity() const { return _lacunarity; }

    // The noise at a point, fractal layers included, in -1..1.
    double get_noise_2d(double x, double y) const;

    // One layer of the raw lattice noise at an unscaled point (no frequency), in -1..1.
    static double single(int64_t seed, double x, double y);

private:
    int64_t _seed = 0;
    double _frequency = 0.01;
    FractalType _fractal_type = FractalType::FBM;
    int _octaves = 5;
    double _gain = 0.5;
    double _lacunarity = 2.0;
};
