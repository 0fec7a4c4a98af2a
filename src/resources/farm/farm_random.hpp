#pragma once
// The farm's draws (harvest yields, seed returns, bait, where an animal wanders) come from one generator
// that the farm service holds; tests hand in a scripted one.

#include <cstdint>

class FarmRandom {
public:
    virtual ~FarmRandom() = default;
    // A whole number from `from` to `to`, both included.
    virtual int64_t randi_range(int64_t from, int64_t to) = 0;
    // A real number in [0, 1).
    virtual double randf() = 0;
};
