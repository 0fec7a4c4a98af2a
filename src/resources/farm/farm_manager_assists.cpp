// FarmManager: the island stewards' assists (the lord's daughter tends plots and hens, the lady buys and
// feeds livestock), their preferences in the profile and the 45-second timer.
#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

namespace Ops = FarmInventoryOps;
using Catalog = FarmLivestockCatalog;

namespace {
constexpr const char* PLANTING_WORD = "种植";
constexpr const char* LIVESTOCK_WORD = "养殖";

// Without quest states the answer is false, so the stewards count as locked until a source of
// quest states is there.
bool quest_done(const FarmQuestStates* quests, const char* id) { return quests && quests->is_quest_completed(id); }
} // namespace

bool FarmManager::is_daughter_farm_assist_unlocked() const {
    return quest_done(quest_states(), DAUGHTER_FARM_ASSIST_QUEST_ID);
}
// One of the two tasks is enough here. The run then asks for each task's own flag, so a daughter
// who only plants leaves the pens alone.
bool FarmManager::is_daughter_farm_assist_enabled() const {
    return is_daughter_farm_assist_unlocked() && (_daughter_planting_requested || _daughter_livestock_requested);
}
bool FarmManager::is_lady_livestock_assist_unlocked() const {
    return quest_done(quest_states(), LADY_LIVESTOCK_ASSIST_QUEST_ID);
}
bool FarmManager::is_lady_livestock_assist_enabled() const {
    return is_lady_livestock_assist_unlocked() && _lady_requested;
}

// Anything but an array gives an empty list. Entries that are no strings are turned into their
// JSON text and then have to pass the catalog check like the rest. The order of first appearance
// is kept, and it matters: _lady_place_step settles ties by it.
std::vector<std::string> FarmManager::normalize_species_list(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& v : value) {
        const std::string id = v.is_string() ? v.get<std::string>() : (v.is_null() ? std::string() : v.dump());
        if (!Catalog::is_valid_species(id)) continue;
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

// The sources are applied from weakest to strongest: whether the quest is done, then the older key
// for both tasks, then each task's own key. With the older key false, the planting key true and no
// livestock key, planting ends up on and livestock off. The defaults ask the quest states, so
// these must be available before the preferences load.
void FarmManager::_load_assist_preferences(const Json& profile) {
    // A missing key leaves `out` as it was, so the default has to be stored there before the call.
    // The return value tells whether the key was present.
    auto flag = [&profile](const char* key, bool& out) {
        if (!profile.is_object() || !profile.contains(key)) return false;
        out = JsonUtil::to_bool(profile[key], false);
        return true;
    };
    const bool daughter_default = is_daughter_farm_assist_unlocked();
    bool older = daughter_default;
    const bool has_older = flag(PROFILE_KEY_DAUGHTER_FARM_ASSIST_REQUESTED, older);
    const bool fallback = has_older ? older : daughter_default;
    _daughter_planting_requested = fallback;
    _daughter_livestock_requested = fallback;
    flag(PROFILE_KEY_DAUGHTER_PLANTING_ASSIST_REQUESTED, _daughter_planting_requested);
    flag(PROFILE_KEY_DAUGHTER_LIVESTOCK_ASSIST_REQUESTED, _daughter_livestock_requested);
    _lady_requested = is_lady_livestock_assist_unlocked();
    flag(PROFILE_KEY_LADY_LIVESTOCK_ASSIST_REQUESTED, _lady_requested);
    // A missing key selects every species. A key that is present but holds nothing valid leaves
    // the list empty, which get_lady_livestock_assist_species also reads as every species.
    if (profile.is_object() && profile.contains(PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES))
        _lady_species = normalize_species_list(profile[PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES]);
    else
        _lady_species = Catalog::get_all_species();
}

// The older combined key is left out; the two task keys replace it.
Json FarmManager::_preference_patch() const {
    return Json{{PROFILE_KEY_DAUGHTER_PLANTING_ASSIST_REQUESTED, _daughter_planting_requested},
                {PROFILE_KEY_DAUGHTER_LIVESTOCK_ASSIST_REQUESTED, _daughter_livestock_requested},
                {PROFILE_KEY_LADY_LIVESTOCK_ASSIST_REQUESTED, _lady_requested},
                {PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES, _lady_species}};
}

// Without a player manager nothing is written, and the preference holds in memory alone.
void FarmManager::_save_keys(const Json& patch) {
    if (auto* manager = autoload<PlayerManager>()) manager->merge_profile_and_save(patch, false);
}

// A locked assist or an unchanged value returns before the save, the signal and the toast, so a
// repeated call has no effect.
void FarmManager::set_daughter_planting_assist_requested(bool on) {
    if (!is_daughter_farm_assist_unlocked() || _daughter_planting_requested == on) return;
    _daughter_planting_requested = on;
    // Both task keys are written even though one changed. If the profile held just the older key,
    // each task now has its own value and the older key no longer decides either of them.
    _save_keys(Json{{PROFILE_KEY_DAUGHTER_PLANTING_ASSIST_REQUESTED, _daughter_planting_requested},
                    {PROFILE_KEY_DAUGHTER_LIVESTOCK_ASSIST_REQUESTED, _daughter_livestock_requested}});
    // Emitted after the field is set and the patch handed over, so listeners that read the
    // preference back get the new value.
    daughter_farm_assist_preference_changed.emit();
    const std::string word = LocaleManager::tr(PLANTING_WORD);
    _toast(TextFormat::fill(LocaleManager::tr(on ? "岛主女儿将继续帮忙{0}" : "岛主女儿已暂停帮忙{0}"), {word}),
           on ? GameNotificationHub::SUCCESS : GameNotificationHub::INFO);
}

void FarmManager::set_daughter_livestock_assist_requested(bool on) {
    if (!is_daughter_farm_assist_unlocked() || _daughter_livestock_requested == on) return;
    _daughter_livestock_requested = on;
    _save_keys(Json{{PROFILE_KEY_DAUGHTER_PLANTING_ASSIST_REQUESTED, _daughter_planting_requested},
                    {PROFILE_KEY_DAUGHTER_LIVESTOCK_ASSIST_REQUESTED, _daughter_livestock_requested}});
    daughter_farm_assist_preference_changed.emit();
    const std::string word = LocaleManager::tr(LIVESTOCK_WORD);
    _toast(TextFormat::fill(LocaleManager::tr(on ? "岛主女儿将继续帮忙{0}" : "岛主女儿已暂停帮忙{0}"), {word}),
           on ? GameNotificationHub::SUCCESS : GameNotificationHub::INFO);
}

// Each setter acts for itself: when both tasks change there are two saves, two signals and two
// toasts, and a task already in the wanted state adds none.
void FarmManager::set_daughter_farm_assist_requested(bool on) {
    set_daughter_planting_assist_requested(on);
    set_daughter_livestock_assist_requested(on);
}

void FarmManager::set_lady_livestock_assist_requested(bool on) {
    if (!is_lady_livestock_assist_unlocked() || _lady_requested == on) return;
    _lady_requested = on;
    _save_keys(Json{{PROFILE_KEY_LADY_LIVESTOCK_ASSIST_REQUESTED, _lady_requested},
                    {PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES, _lady_species}});
    lady_livestock_assist_preference_changed.emit();
    _toast(on ? "岛主夫人将继续帮忙养殖" : "岛主夫人已暂停帮忙养殖",
           on ? GameNotificationHub::SUCCESS : GameNotificationHub::INFO);
}

// An empty list stands for every species, so it cannot express "no species"; for that the assist
// itself is switched off.
std::vector<std::string> FarmManager::get_lady_livestock_assist_species() const {
    return _lady_species.empty() ? Catalog::get_all_species() : _lady_species;
}

// A selection with no valid species is refused and the former one stays. The comparison includes
// the order, so the same species in another order count as a change and are saved.
void FarmManager::set_lady_livestock_assist_species(const std::vector<std::string>& species) {
    const std::vector<std::string> normalized = normalize_species_list(Json(species));
    if (normalized.empty() || normalized == _lady_species) return;
    _lady_species = normalized;
    _save_keys(Json{{PROFILE_KEY_LADY_LIVESTOCK_ASSIST_REQUESTED, _lady_requested},
                    {PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES, _lady_species}});
    lady_livestock_assist_preference_changed.emit();
}

// A species without a meat item is left out, because the meat is what the chooser shows as its
// icon.
std::vector<FarmLadySpeciesEntry> FarmManager::lady_assist_species_entries() {
    std::vector<FarmLadySpeciesEntry> out;
    for (const std::string& id : Catalog::get_all_species()) {
        auto meat = Catalog::get_meat_item(id);
        if (!meat) continue;
        out.push_back({meat, 1, id, id, Catalog::get_species_display_name(id)});
    }
    return out;
}

// The flags are set directly instead of through the setters, which would refuse while the quest
// does not yet count as completed and would post their own toasts. Turning the quest in switches
// the assist on whatever was stored before. The runs started here still check the unlock, so they
// do work only if the quest states already report the quest as completed.
void FarmManager::on_quest_turned_in(const std::string& quest_id) {
    if (quest_id == DAUGHTER_FARM_ASSIST_QUEST_ID) {
        _daughter_planting_requested = true;
        _daughter_livestock_requested = true;
        _save_keys(Json{{PROFILE_KEY_DAUGHTER_PLANTING_ASSIST_REQUESTED, true},
                        {PROFILE_KEY_DAUGHTER_LIVESTOCK_ASSIST_REQUESTED, true}});
        run_daughter_farm_assist();
        _toast("岛主女儿已开始帮忙打理农舍", GameNotificationHub::SUCCESS);
    } else if (quest_id == LADY_LIVESTOCK_ASSIST_QUEST_ID) {
        _lady_requested = true;
        if (_lady_species.empty()) _lady_species = Catalog::get_all_species();
        _save_keys(Json{{PROFILE_KEY_LADY_LIVESTOCK_ASSIST_REQUESTED, true},
                        {PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES, _lady_species}});
        run_lady_livestock_assist();
        _toast("岛主夫人已开始帮忙打理家畜养殖", GameNotificationHub::SUCCESS);
    }
}

// The order is the caller's backpack, then the live player's inventory, then the one registered
// with the player manager. A null result makes the assists return before they change anything.
FarmManager::InventoryRef FarmManager::_resolve_assist_backpack(const InventoryRef& backpack) const {
    if (backpack) return backpack;
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return nullptr;
    if (PlayerBody* player = PlayerBody::live_player()) {
        if (auto inventory = player->get_inventory_data()) return inventory;
    }
    return manager->get_registered_player_inventory();
}

// Each run checks its own unlock, preference and clock, so the timer can call them blindly. The
// daughter goes first, so what she gathers is already in the inventories when the lady looks for
// what she needs.
void FarmManager::_on_assist_timer() {
    run_daughter_farm_assist();
    run_lady_livestock_assist();
    if (auto* butchery = FarmLinks::butchery()) butchery->run_assist_on_timer();
}

void FarmManager::run_daughter_farm_assist_on_island_enter() {
    if (!is_daughter_farm_assist_enabled() || !is_inside_tree()) return;
    // The manager may be gone by the time the deferred call runs, so the lambda holds a weak
    // reference and does nothing then. The run repeats the enabled check, as the preference may
    // change in between.
    WeakRef<FarmManager> weak(this);
    get_tree()->call_deferred([weak] {
        if (FarmManager* self = weak.get()) self->run_daughter_farm_assist();
    });
}

void FarmManager::run_lady_livestock_assist_on_island_enter() {
    if (!is_lady_livestock_assist_enabled() || !is_inside_tree()) return;
    WeakRef<FarmManager> weak(this);
    get_tree()->call_deferred([weak] {
        if (FarmManager* self = weak.get()) self->run_lady_livestock_assist();
    });
}

// The start value of -999 lets the first notice through at once. After a notice at 100 s, timer
// runs at 145 s and 190 s stay silent and the one at 235 s may post again.
void FarmManager::_post_storage_notice() {
    const double now = double(Time::get_ticks_msec()) / 1000.0;
    if (now - _daughter_storage_notice_at < DAUGHTER_ASSIST_STORAGE_NOTICE_COOLDOWN_SEC) return;
    _daughter_storage_notice_at = now;
    _toast("种植箱与背包已满，岛主女儿已暂停收取、补种与喂鸡", GameNotificationHub::WARNING);
}

// Harvesting comes before replanting because it frees plots, and collecting before feeding because
// a slot with products waiting is not fed. Between begin_batch_mutations and end_batch_mutations
// there must be no early return: it would leave the batch open and the running flag set, and every
// later run would stop at the first line.
void FarmManager::run_daughter_farm_assist(const InventoryRef& given) {
    if (_daughter_running || !is_daughter_farm_assist_enabled() || is_time_cheat_blocked()) return;
    const InventoryRef backpack = _resolve_assist_backpack(given);
    if (!backpack) return;
    _daughter_running = true;
    farm.begin_batch_mutations();
    // The variant without the assist is used because this call is already part of one.
    settle_offline_without_assist();
    bool full = false;
    if (_daughter_planting_requested) {
        // The step stands left of `||` so that it runs even when `full` is already true; the other
        // way round, a full storage would skip the later steps.
        full = _daughter_harvest_step(backpack) || full;
        full = _daughter_replant_step(backpack) || full;
    }
    if (_daughter_livestock_requested) {
        full = _daughter_collect_step(backpack) || full;
        full = _daughter_feed_step(backpack) || full;
    }
    // The batch closes while the running flag is still set, so a change notice it releases does
    // not save by itself. The flag is cleared before save_farm, which then stores the whole run
    // once.
    farm.end_batch_mutations();
    _daughter_running = false;
    save_farm();
    if (full) _post_storage_notice();
}

// True means that storage stopped the harvest; any other refusal ends the step with false. After a
// success the plots are looked at again, and the limit of 64 rounds ends the loop even if a plot
// keeps reporting ready.
bool FarmManager::_daughter_harvest_step(const InventoryRef& backpack) {
    for (int guard = 0; guard < 64; ++guard) {
        bool any_ripe = false;
        for (int64_t i = 0; i < farm.unlocked_plot_count && !any_ripe; ++i) any_ripe = get_plot_view(i).ready;
        if (!any_ripe) return false;
        const std::string result = harvest_all_plots(backpack);
        if (result == STORAGE_FULL_MSG) return true;
        if (!result.empty()) return false;
    }
    return false;
}

// Room is measured against the largest possible yield, not the actual one, so a ripe plot counts
// as blocked even when a smaller harvest would still fit. One such plot is enough.
bool FarmManager::_ripe_plot_blocked_by_storage(const InventoryList& inventories) {
    for (int64_t i = 0; i < farm.unlocked_plot_count; ++i) {
        const FarmPlotView view = get_plot_view(i);
        if (!view.ready) continue;
        const auto crop = FarmCatalog::get_crop(view.crop_id);
        if (crop && crop->crop_item &&
            Ops::count_pickup_capacity_across(inventories, crop->crop_item.get()) < FarmCatalog::HARVEST_YIELD_MAX)
            return true;
    }
    return false;
}

bool FarmManager::_daughter_replant_step(const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (_ripe_plot_blocked_by_storage(inventories)) return true;
    // This list is a snapshot from before the planting. Its seed counts go stale as seeds are
    // used, which is why NO_SEED_MSG below moves on to the next crop instead of ending the step.
    const std::vector<FarmPlantableEntry> plantable = list_plantable_crops(backpack);
    if (plantable.empty()) return false;
    // The index runs on from plot to plot, so the crops take turns: with A, B and C in the list,
    // four empty plots get A, B, C, A. If B has run out, its turn passes to C.
    size_t rotating = 0;
    for (int64_t i = 0; i < farm.unlocked_plot_count; ++i) {
        // Asked again for each plot, since every planting takes seeds out of the inventories and
        // so changes the room.
        if (_ripe_plot_blocked_by_storage(inventories)) return true;
        if (!farm.is_plot_empty(i)) continue;
        bool planted = false;
        for (size_t tries = 0; tries < plantable.size() && !planted; ++tries) {
            const std::string& crop_id = plantable[rotating % plantable.size()].crop->id;
            ++rotating;
            const std::string result = plant_seed(i, crop_id, backpack);
            if (result.empty()) {
                planted = true;
            } else if (result != NO_SEED_MSG) {
                return false;
            }
        }
        // Every listed crop was out of seeds for this plot, so the remaining plots would fare no
        // better.
        if (!planted) return false;
    }
    return false;
}

bool FarmManager::_daughter_collect_step(const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    bool full = false;
    for (const auto& pen : FarmCatalog::get_all_pens()) {
        // True when the pen has products waiting and not even one unit fits. A pen without a
        // product item is not held back by this.
        auto pending_without_room = [&] {
            return farm.pending_products(pen->pen_id) > 0 && pen->product_item &&
                   Ops::count_pickup_capacity_across(inventories, pen->product_item.get()) <= 0;
        };
        if (pending_without_room()) {
            full = true;
            continue;
        }
        for (int guard = 0; guard < 64; ++guard) {
            const std::string result = collect_animal_products(pen->pen_id, backpack);
            if (result.empty()) continue;
            // The end of collecting is recognised by this exact text, so it must match what
            // collect_animal_products returns. With different wording the loop would fall through
            // to the return below and the remaining pens would be skipped.
            if (result == "暂无可收取产物") break;
            if (result == STORAGE_FULL_MSG) {
                full = true;
                break;
            }
            // Any other refusal ends the step for all pens, keeping what was noted about full
            // storage so far.
            return full;
        }
        // After the pen as a whole, each slot is tried alone, so a single slot may still be
        // emptied when collecting the pen stopped for lack of room.
        const int64_t slots = farm.get_unlocked_pen_slots(pen->pen_id);
        for (int64_t slot = 0; slot < slots; ++slot) {
            if (pending_without_room()) {
                full = true;
                break;
            }
            for (int guard = 0; guard < 16; ++guard) {
                const std::string result = collect_animal_slot(pen->pen_id, slot, backpack);
                if (result.empty()) continue;
                if (result == STORAGE_FULL_MSG) full = true;
                break;
            }
        }
    }
    return full;
}

// A pen whose products have no room left is not fed, so no feed is spent on it, and it counts
// towards the storage notice.
bool FarmManager::_daughter_feed_step(const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    bool full = false;
    for (const auto& pen : FarmCatalog::get_all_pens()) {
        if (farm.pending_products(pen->pen_id) > 0 && pen->product_item &&
            Ops::count_pickup_capacity_across(inventories, pen->product_item.get()) <= 0) {
            full = true;
            continue;
        }
        const int64_t slots = farm.get_unlocked_pen_slots(pen->pen_id);
        for (int64_t slot = 0; slot < slots; ++slot) {
            // No settling here: the run has settled the farm before its steps.
            const FarmPenSlotView view = get_animal_slot_view(pen->pen_id, slot, false);
            if (!view.valid || view.fed || view.pending_qty > 0) continue;
            // The result is ignored on purpose of the loop: a refused slot stays unfed and the
            // next one is tried, as another pen may take other feed.
            feed_animal_slot(pen->pen_id, slot, backpack);
        }
    }
    return full;
}

// Placing comes before feeding so that animals bought in this run get their first feed in it too.
// As in the daughter's run, the batch and the flag have to be closed on every path after they are
// opened.
void FarmManager::run_lady_livestock_assist(const InventoryRef& given) {
    if (_lady_running || !is_lady_livestock_assist_enabled() || is_time_cheat_blocked()) return;
    const InventoryRef backpack = _resolve_assist_backpack(given);
    if (!backpack) return;
    _lady_running = true;
    farm.begin_batch_mutations();
    settle_offline_without_assist();
    _lady_place_step(backpack);
    _lady_feed_step(backpack);
    farm.end_batch_mutations();
    _lady_running = false;
    save_farm();
}

// Each round fills one slot with the chosen species that has the fewest animals, or returns, so
// the loop ends. With A at 2, B at 1 and C at 1, the next three placings are B, C and A, as long
// as each can be placed. Ties go to the species listed first.
void FarmManager::_lady_place_step(const InventoryRef& backpack) {
    const std::vector<std::string> chosen = get_lady_livestock_assist_species();
    if (chosen.empty()) return;
    const int64_t capacity = get_livestock_slot_capacity();
    while (farm.count_livestock() < capacity) {
        const int64_t slot = farm.find_first_empty_livestock_slot(capacity);
        if (slot < 0 || slot >= capacity) return;
        std::string best;
        int64_t best_count = 0;
        for (const std::string& species : chosen) {
            // Asked anew each round, because the last placing may have used up what this species
            // costs. A species that cannot be placed drops out of the comparison, so it does not
            // hold up the others.
            if (!can_place_livestock(species, backpack, slot)) continue;
            const int64_t count = std::count_if(farm.livestock.begin(), farm.livestock.end(),
                                                [&](const FarmLivestockEntry& e) { return e.species == species; });
            if (best.empty() || count < best_count) {
                best = species;
                best_count = count;
            }
        }
        if (best.empty()) return;
        if (!place_livestock(best, backpack, slot).empty()) return;
    }
}

// Adults and animals still fed are passed over. A refusal is ignored and the next slot tried,
// since species may differ in their feed.
void FarmManager::_lady_feed_step(const InventoryRef& backpack) {
    const int64_t capacity = get_livestock_slot_capacity();
    for (int64_t slot = 0; slot < capacity; ++slot) {
        const FarmLivestockView view = get_livestock_view(slot, true);
        if (view.empty || view.adult || view.fed) continue;
        feed_livestock(slot, backpack);
    }
}

std::vector<ItemSelectEntry> FarmManager::list_lady_assist_species_select_entries() const {
    std::vector<ItemSelectEntry> out;
    for (const FarmLadySpeciesEntry& e : lady_assist_species_entries()) {
        ItemSelectEntry entry;
        entry.item = e.item;
        entry.quantity = e.quantity;
        // The key is the species id, the form that set_lady_livestock_assist_species checks
        // against the catalog.
        entry.key = e.species;
        entry.custom_name = e.display_name;
        out.push_back(std::move(entry));
    }
    return out;
}

std::string FarmManager::get_species_display_name(const std::string& species_id) const {
    return FarmLivestockCatalog::get_species_display_name(species_id);
}

// An unknown pen id gives an empty name.
std::string FarmManager::get_pen_display_name(const std::string& pen_id) const {
    const auto pen = FarmCatalog::get_pen(pen_id);
    return pen ? pen->display_name : std::string();
}
