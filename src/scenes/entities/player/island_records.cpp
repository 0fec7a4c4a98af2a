/*
 * Keeps the player's progress records by reading and patching profile keys through the shared
 * profile access object; nothing is cached here, so each call sees the live profile. Getters bring
 * a stored value into range, and recorders compare against those getters before they write, so a
 * lower or repeated result costs no write. Some changes also go straight into the live profile
 * ahead of the patch, which makes them readable at once. Days, depths and milestones are raised to
 * at least 1 before they are stored or looked up, so 0 stays free to mean that none is set.
 */
#include "src/scenes/entities/player/island_records.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"

namespace {
using K = ProfileKeys;
using Access = PlayerProfileAccess;

// Looked up at each call, not kept. Callers test the result for null, so a record is stored even
// when no achievement service is there to be told.
PlayerAchievementNotices* achievements() {
    return autoload<PlayerAchievementNotices>(ProfileServiceNames::ACHIEVEMENT);
}
} // namespace

int64_t IslandRecords::get_highest_survival_day() {
    return _access.clamped_int(K::BEST_SURVIVAL_DAY, 1, Access::INT_MAXISH, 1);
}

int64_t IslandRecords::get_highest_dungeon_depth() {
    return _access.clamped_int(K::BEST_DUNGEON_DEPTH, 1, Access::INT_MAXISH, 1);
}

// A day below 1 counts as day 1. As the getter also answers 1 for a profile without a record, day
// 1 never causes a write; with a best of 7, day 7 is ignored and day 8 is stored.
void IslandRecords::record_survival_day(int64_t day) {
    const int64_t value = std::max<int64_t>(1, day);
    if (value > get_highest_survival_day()) _access.store_patch(Json{{K::BEST_SURVIVAL_DAY, value}});
}

void IslandRecords::record_dungeon_depth(int64_t depth) {
    const int64_t value = std::max<int64_t>(1, depth);
    if (value > get_highest_dungeon_depth()) _access.store_patch(Json{{K::BEST_DUNGEON_DEPTH, value}});
}

int64_t IslandRecords::fish_weight_kg_to_grams(double weight_kg) {
    if (!(weight_kg > 0.0) || !std::isfinite(weight_kg)) return 0;
    return std::max<int64_t>(1, int64_t(std::round(std::min(weight_kg, 1.0e12) * double(FISH_WEIGHT_GRAMS_PER_KG))));
}

int64_t IslandRecords::get_best_fish_catch_weight_grams() {
    return _access.clamped_int(K::BEST_FISH_WEIGHT_GRAMS, 0, Access::INT_MAXISH, 0);
}

double IslandRecords::get_best_fish_catch_weight_kg() {
    return double(get_best_fish_catch_weight_grams()) / double(FISH_WEIGHT_GRAMS_PER_KG);
}

// Compares in whole grams, so a fish heavier by less than the rounding step is no new record:
// 2.3456 kg and 2.3459 kg both give 2346 g, and the second answers false.
bool IslandRecords::record_fish_catch_weight_kg(double weight_kg, bool persist) {
    const int64_t grams = fish_weight_kg_to_grams(weight_kg);
    if (grams <= 0 || grams <= get_best_fish_catch_weight_grams()) return false;
    // Set before any patch, so the next comparison, perhaps with another fish of the same scan,
    // already sees the new best.
    _access.profile_data()[K::BEST_FISH_WEIGHT_GRAMS] = grams;
    if (persist && !_access.is_profile_assembling_for_write()) {
        _access.store_patch(Json{{K::BEST_FISH_WEIGHT_GRAMS, grams}});
    }
    return true;
}

void IslandRecords::refresh_best_fish_catch_from_inventories(const std::vector<InventoryRef>& inventories) {
    bool raised = false;
    for (const InventoryRef& inventory : inventories) {
        if (!inventory) continue;
        for (const auto& slot : inventory->slot_datas) {
            if (slot && slot->has_item() && slot->has_fish_stats()) {
                // The call stands to the left of the or, so it runs for every fish. With the
                // operands swapped, the first raise would short-circuit the rest and a heavier
                // fish further on would be missed.
                raised = record_fish_catch_weight_kg(slot->fish_weight_kg, false) || raised;
            }
        }
    }
    // The fish were recorded without persisting, so a scan that raises the record several times
    // asks for a single autosave.
    if (raised && !_access.is_profile_assembling_for_write()) _access.schedule_profile_autosave();
}

std::vector<int64_t> IslandRecords::get_cleared_island_boss_milestones() {
    return _access.int_list(K::ISLAND_BOSS_MILESTONES_CLEARED);
}

int64_t IslandRecords::get_pending_island_boss_milestone() {
    return _access.clamped_int(K::PENDING_ISLAND_BOSS_MILESTONE, 0, Access::INT_MAXISH, 0);
}

// Raised to at least 1, because a stored 0 reads as no pending milestone.
void IslandRecords::set_pending_island_boss_milestone(int64_t milestone_day) {
    _access.store_patch(Json{{K::PENDING_ISLAND_BOSS_MILESTONE, std::max<int64_t>(1, milestone_day)}});
}

// Does nothing when none is pending, which spares the profile a needless patch.
void IslandRecords::clear_pending_island_boss_milestone() {
    if (get_pending_island_boss_milestone() == 0) return;
    _access.store_patch(Json{{K::PENDING_ISLAND_BOSS_MILESTONE, 0}});
}

// The pending check comes first and wins over the list: with 10 pending, milestone 10 answers
// false even if the list already holds it.
bool IslandRecords::is_island_boss_milestone_cleared(int64_t milestone_day) {
    const int64_t m = std::max<int64_t>(1, milestone_day);
    if (m == get_pending_island_boss_milestone()) return false;
    const std::vector<int64_t> cleared = get_cleared_island_boss_milestones();
    return std::find(cleared.begin(), cleared.end(), m) != cleared.end();
}

void IslandRecords::mark_island_boss_milestone_cleared(int64_t milestone_day) {
    const int64_t m = std::max<int64_t>(1, milestone_day);
    std::vector<int64_t> cleared = get_cleared_island_boss_milestones();
    // A milestone already in the list ends here, so it is neither stored nor announced to the
    // achievement service a second time.
    if (std::find(cleared.begin(), cleared.end(), m) != cleared.end()) return;
    cleared.push_back(m);
    // The live list gets the milestone before the pending mark is cleared. In the other order, a
    // write started by that clear could carry the milestone as neither pending nor cleared.
    _access.profile_data()[K::ISLAND_BOSS_MILESTONES_CLEARED] = Access::to_json_list(cleared);
    clear_pending_island_boss_milestone();
    _access.store_patch(Json{{K::ISLAND_BOSS_MILESTONES_CLEARED, Access::to_json_list(cleared)}});
    if (PlayerAchievementNotices* notices = achievements()) notices->notify_island_boss_cleared();
}

// Day and night flag go out in one merge, so a single write cannot pair the new day with the old
// flag.
void IslandRecords::record_current_island_state(int64_t day, bool is_night, bool force_sync) {
    _access.merge_profile_and_save(
        Json{{K::CURRENT_ISLAND_DAY, std::max<int64_t>(1, day)}, {K::CURRENT_ISLAND_IS_NIGHT, is_night}}, force_sync);
}

int64_t IslandRecords::get_current_island_day(int64_t fallback) {
    // The very low bound lets zero and negative days through instead of lifting them to 1. They
    // then count as not set and give way to the fallback: a stored 0 with fallback 4 answers 4, a
    // stored 6 answers 6.
    const int64_t stored = _access.clamped_int(K::CURRENT_ISLAND_DAY, INT64_MIN / 2, Access::INT_MAXISH, 0);
    if (stored <= 0) return std::max<int64_t>(1, fallback);
    return std::max<int64_t>(1, stored);
}

bool IslandRecords::get_current_island_is_night(bool default_value) {
    return _access.flag(K::CURRENT_ISLAND_IS_NIGHT, default_value);
}

// The day goes out first through its own merge. The milestone keys are then emptied in the live
// profile and patched together, so getters called right afterwards already see the reset.
void IslandRecords::reset_island_world_state() {
    record_current_island_state(1, false);
    Json& profile = _access.profile_data();
    profile[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array();
    profile[K::PENDING_ISLAND_BOSS_MILESTONE] = 0;
    _access.store_patch(
        Json{{K::ISLAND_BOSS_MILESTONES_CLEARED, Json::array()}, {K::PENDING_ISLAND_BOSS_MILESTONE, 0}});
}

std::vector<int64_t> IslandRecords::get_cleared_dungeon_boss_depths() {
    return _access.int_list(K::DUNGEON_BOSS_DEPTHS_CLEARED);
}

bool IslandRecords::is_dungeon_boss_depth_cleared(int64_t depth) {
    const std::vector<int64_t> cleared = get_cleared_dungeon_boss_depths();
    return std::find(cleared.begin(), cleared.end(), std::max<int64_t>(1, depth)) != cleared.end();
}

// The list is read, extended and stored whole, since the patch carries the complete new list under
// its key. A depth already present leaves the profile untouched.
void IslandRecords::mark_dungeon_boss_depth_cleared(int64_t depth) {
    const int64_t d = std::max<int64_t>(1, depth);
    std::vector<int64_t> cleared = get_cleared_dungeon_boss_depths();
    if (std::find(cleared.begin(), cleared.end(), d) != cleared.end()) return;
    cleared.push_back(d);
    _access.store_patch(Json{{K::DUNGEON_BOSS_DEPTHS_CLEARED, Access::to_json_list(cleared)}});
}

std::vector<std::string> IslandRecords::get_rescued_npc_ids() { return _access.text_list(K::RESCUED_NPCS); }

// The id is trimmed here and when it is marked, so stray spaces around an id do not make it a
// different NPC. A blank id is never rescued.
bool IslandRecords::is_npc_rescued(const std::string& npc_id) {
    const std::string id = Access::trim(npc_id);
    if (id.empty()) return false;
    const std::vector<std::string> rescued = get_rescued_npc_ids();
    return std::find(rescued.begin(), rescued.end(), id) != rescued.end();
}

void IslandRecords::mark_npc_rescued(const std::string& npc_id) {
    const std::string id = Access::trim(npc_id);
    if (id.empty()) return;
    std::vector<std::string> rescued = get_rescued_npc_ids();
    if (std::find(rescued.begin(), rescued.end(), id) != rescued.end()) return;
    rescued.push_back(id);
    _access.store_patch(Json{{K::RESCUED_NPCS, Access::to_json_list(rescued)}});
    if (PlayerAchievementNotices* notices = achievements()) notices->notify_npc_rescued();
}
