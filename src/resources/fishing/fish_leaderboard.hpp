#pragma once
// FishLeaderboard: the heaviest fish ever caught, kept by the player manager ("best_fish_weight_grams"),
// and the store's fishing leaderboard on phone builds, scored in whole grams. Every refusal is silent; a
// submission is handed to the store SDK at the end of the frame and never retried.

#include <cstdint>

class FishLeaderboard {
public:
    FishLeaderboard() = delete;
    static constexpr int64_t GRAMS_PER_KG = 1000;

    static int64_t weight_kg_to_score(double weight_kg);
    static void record_and_submit_catch_weight_kg(double weight_kg);
    static void submit_catch_weight_kg(double weight_kg) { record_and_submit_catch_weight_kg(weight_kg); }
    static void submit_best_recorded();
    static void submit_score_grams(int64_t grams);
    // A phone build: iOS, or Android by name.
    static bool is_phone_build();
};
