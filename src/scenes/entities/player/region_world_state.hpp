#pragma once
// World state per streamed region, kept in the profile: the cleared camps, the looted chests and the
// saved contents of chests not yet looted, for the deep jungle, the other world and the heaven realm;
// and the heaven realm's gate and building levels. Keys are trimmed; an empty key is never stored. The
// deep jungle's and the other world's camp and chest tests are answered from lookups built once from the
// profile and kept up to date by the marks; invalidate_caches() drops them when the profile is replaced.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/resources/save/world_region.hpp"

class PlayerProfileAccess;
class SlotData;

class RegionWorldState {
public:
    using Region = WorldRegion;
    using SlotRef = std::shared_ptr<SlotData>;
    static constexpr int64_t HEAVEN_BUILDING_MAX_LEVEL = 200;

    explicit RegionWorldState(PlayerProfileAccess& access) : _access(access) {}

    std::vector<std::string> cleared_camps(Region region);
    std::vector<std::string> looted_chests(Region region);
    bool is_camp_cleared(Region region, const std::string& camp_key);
    bool is_chest_looted(Region region, const std::string& chest_key);
    void mark_camp_cleared(Region region, const std::string& camp_key);
    // Also drops the chest's saved contents: a looted chest is empty for good.
    void mark_chest_looted(Region region, const std::string& chest_key);
    // The saved slot list of a chest; an empty list when there is none.
    Json chest_state(Region region, const std::string& chest_key);
    void save_chest_state(Region region, const std::string& chest_key, const std::vector<SlotRef>& slot_datas);
    void clear_chest_state(Region region, const std::string& chest_key);
    // Empties the region's camps, chests and chest states.
    void reset(Region region);
    void invalidate_caches();

    bool is_heaven_gate_opened();
    void mark_heaven_gate_opened();
    int64_t get_heaven_tower_level();
    int64_t get_heaven_wall_level();
    int64_t get_heaven_healing_tower_level();
    // Each level is kept in 1..HEAVEN_BUILDING_MAX_LEVEL.
    void set_heaven_tower_level(int64_t level);
    void set_heaven_wall_level(int64_t level);
    void set_heaven_healing_tower_level(int64_t level);

private:
    struct Lookup {
        std::set<std::string> keys;
        bool ready = false;
    };
    // The lookup of a region's camps or chests; none for the heaven realm, which reads the list each time.
    Lookup* _lookup(Region region, bool camps);
    bool _contains(Region region, bool camps, const std::string& key);

    PlayerProfileAccess& _access;
    Lookup _deep_jungle_camps, _deep_jungle_chests, _other_world_camps, _other_world_chests;
};
