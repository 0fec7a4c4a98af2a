#pragma once
// A profile in memory for the player manager's parts: every patch is applied and recorded, forced or
// not, and a flag stands in for the store assembling a write.

#include <vector>

#include "engine/core/json.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"

class MemoryProfileAccess : public PlayerProfileAccess {
public:
    Json profile = Json::object();
    std::vector<Json> patches;
    int forced = 0;
    int autosaves = 0;
    int loads = 0;
    bool assembling = false;

    void ensure_persisted_profile_loaded() override { ++loads; }
    Json& profile_data() override { return profile; }
    bool merge_profile_and_save(const Json& patch, bool force_sync = false) override {
        for (auto it = patch.begin(); it != patch.end(); ++it) profile[it.key()] = it.value();
        patches.push_back(patch);
        if (force_sync) ++forced;
        return true;
    }
    void schedule_profile_autosave() override { ++autosaves; }
    bool is_profile_assembling_for_write() const override { return assembling; }
};
