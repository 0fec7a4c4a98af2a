// The scripted playthroughs run on a user folder that outlives the process: QUELMOR_USER_DIR names it
// (the build's test set-up gives each playthrough its own), so that a second process can find what the
// first one left. Headless, on the virtual clock.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/crypto.hpp"
#include "engine/core/files.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"

namespace {
constexpr uint64_t DEFAULT_SEED = 1;
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* dir = std::getenv("QUELMOR_USER_DIR");
    if (dir == nullptr || *dir == '\0') {
        std::fprintf(stderr, "quelmor_playthrough: set QUELMOR_USER_DIR to the playthrough's user folder\n");
        return 2;
    }
    // A run that starts from a fresh folder (QUELMOR_PLAYTHROUGH_FRESH=1) first empties what an earlier
    // run left there.
    const char* fresh = std::getenv("QUELMOR_PLAYTHROUGH_FRESH");
    if (fresh != nullptr && std::string(fresh) == "1") {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::create_directories(dir);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FileAccess::set_user_root(dir);
    Time::use_virtual_clock(true);
    // The game's shared dice start from one seed, so that a playthrough plays the same island, monsters and
    // drops on every run and every machine: QUELMOR_PLAYTHROUGH_SEED=N plays seed N instead, and
    // QUELMOR_PLAYTHROUGH_SEED=random a fresh one (printed, to play it again).
    uint64_t seed = DEFAULT_SEED;
    if (const char* given = std::getenv("QUELMOR_PLAYTHROUGH_SEED"); given != nullptr && *given != '\0') {
        if (std::string(given) == "random") {
            seed = 0;
            for (uint8_t b : Crypto::random_bytes(4)) seed = (seed << 8) | b;
        } else {
            char* end = nullptr;
            seed = std::strtoull(given, &end, 10);
            if (end == given || *end != '\0') {
                std::fprintf(
                    stderr, "quelmor_playthrough: QUELMOR_PLAYTHROUGH_SEED is a number or \"random\", not %s\n", given);
                return 2;
            }
        }
    }
    static RandomNumberGenerator dice(seed);
    RandomNumberGenerator::set_global(&dice);
    std::printf("quelmor_playthrough: seed %llu (QUELMOR_PLAYTHROUGH_SEED=%llu plays it again)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    return RUN_ALL_TESTS();
}
