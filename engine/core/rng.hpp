#pragma once
// PCG32 seeded generator. Every mapping from raw numbers to ranges is written here, never taken from
// std:: distributions, so a seed gives the same world on every machine.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

class RandomNumberGenerator {
public:
    RandomNumberGenerator();
    explicit RandomNumberGenerator(uint64_t seed) { set_seed(seed); }

    void set_seed(uint64_t seed);
    uint64_t get_seed() const { return _seed; }
    void set_state(uint64_t state) { _state = state; }
    uint64_t get_state() const { return _state; }
    void randomize(); // seeds from the secure random source

    uint32_t randi();
    // [0, 1)
    double randf();
    // [0, 1] with both ends reachable.
    double randf_closed();
    // Inclusive on both ends; the bounds may come in either order.
    int64_t randi_range(int64_t from, int64_t to);
    double randf_range(double from, double to);
    // Normal distribution (Box-Muller).
    double randfn(double mean = 0.0, double deviation = 1.0);
    // Index picked by weight; -1 when no weight is positive.
    int64_t rand_weighted(const std::vector<double>& weights);
    Vector2 unit_vector();
    // Uniform point in a disc of the given radius (r * sqrt(u)).
    Vector2 disc_point(double radius);

    template <class T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) {
            size_t j = size_t(randi_range(0, int64_t(i) - 1));
            std::swap(v[i - 1], v[j]);
        }
    }

    // The generator behind randi()/randf(); tests can seed or replace it.
    static RandomNumberGenerator& global();
    static void set_global(RandomNumberGenerator* replacement);

private:
    uint64_t _seed = 0;
    uint64_t _state = 0;
    uint64_t _inc = 1442695040888963407ULL;
};

inline uint32_t randi() { return RandomNumberGenerator::global().randi(); }
inline double randf() { return RandomNumberGenerator::global().randf(); }
inline int64_t randi_range(int64_t a, int64_t b) { return RandomNumberGenerator::global().randi_range(a, b); }
inline double randf_range(double a, double b) { return RandomNumberGenerator::global().randf_range(a, b); }
