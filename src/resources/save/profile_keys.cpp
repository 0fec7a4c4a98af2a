/*
 * Gives the default slot counts of placed storage objects by id, from a map built on first use.
 */
#include "src/resources/save/profile_keys.hpp"

const std::map<std::string, int64_t>& ProfileKeys::placed_storage_slot_defaults() {
    static const std::map<std::string, int64_t> defaults = {
        {"storage_chest", 32},
        {"legendary_storage_chest", 64},
        {"fish_barrel", 64},
        {"roulette_wheel", 1},
    };
    return defaults;
}
