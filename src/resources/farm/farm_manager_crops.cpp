// FarmManager: crop plots, seeds and the chicken pen.
#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_bait_drops.hpp"
#include "src/resources/farm/farm_crop_visuals.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace Ops = FarmInventoryOps;

namespace {
// A missing item gives a null texture, so a view can still be filled for a crop or pen that has no
// item set.
Ref<Texture2D> icon_of(const std::shared_ptr<ItemData>& item) {
    return item ? ItemDisplay::get_texture(item.get()) : nullptr;
}
} // namespace

// Bonuses add up before they divide the base time, so two 50% bonuses halve it rather than cut it
// to 44%. The workbench reports a multiplier, hence the minus 1, while the skills value is added
// as a fraction. With a multiplier of 1.2, a skill bonus of 0.1 and a base of 1300 s, the result
// is 1300 / 1.3 = 1000 s.
double FarmManager::get_crop_grow_duration_sec(const FarmCropData& crop) const {
    double bonus = 0.0;
    if (auto* bench = FarmLinks::workbench()) bonus += bench->get_crop_speed_multiplier() - 1.0;
    if (auto* skills = FarmLinks::skills()) bonus += skills->get_crop_speed_percent_bonus();
    const double base = crop.grow_duration_sec;
    // The tiny floor keeps the divisor positive when penalties bring the bonus to -1 or below;
    // without it the duration could turn negative or divide by zero.
    const double effective = base / std::max(1e-6, 1.0 + bonus);
    // The result is finite and at least one second, which lets get_plot_view divide by it without
    // a check of its own.
    return std::isfinite(effective) ? std::max(1.0, effective) : 1.0;
}

// Works like the crop duration, but only the workbench shortens it; the skills bonus plays no part
// here.
double FarmManager::get_egg_interval_sec(const FarmAnimalPenData& pen) const {
    double bonus = 0.0;
    if (auto* bench = FarmLinks::workbench()) bonus += bench->get_ranch_speed_multiplier() - 1.0;
    const double effective = pen.produce_interval_sec / std::max(1e-6, 1.0 + bonus);
    return std::isfinite(effective) ? std::max(1.0, effective) : 1.0;
}

void FarmManager::grant_starter_if_needed(const InventoryRef& backpack) {
    ensure_farm_read();
    // Without a backpack the method leaves before the flag is set, so a later call that has one
    // can still hand out the seeds. The farm must be read first, because the flag is stored in it.
    if (!_reloaded_once || farm.starter_granted || !backpack) return;
    const InventoryList inventories = farm_inventories(backpack);
    for (const auto& crop : FarmCatalog::get_all_crops()) {
        if (crop->seed_item)
            ForgeInventoryUtil::give_priority(inventories, crop->seed_item, FarmCatalog::STARTER_SEEDS_EACH);
    }
    farm.starter_granted = true;
    farm.ensure_defaults();
}

// Growth is not stored: each call works it out from the planting time and the current duration,
// and nothing is written back. A crop planted 300 s ago with a 1200 s duration shows 0.25 and 900
// s left. If a bonus then cuts the duration to 600 s, the same crop shows 0.5 at once.
FarmPlotView FarmManager::get_plot_view(int64_t index) const {
    FarmPlotView view;
    view.index = index;
    view.soil_texture = FarmCropVisuals::get_soil_texture();
    const FarmPlotEntry* entry = farm.get_plot(index);
    if (entry == nullptr) return view;
    const auto crop = FarmCatalog::get_crop(entry->crop_id);
    // A plot whose crop id is not in the catalog returns before empty is set to false, so
    // known_crop is the field that tells it apart from a plot with no entry.
    if (!crop) {
        view.known_crop = false;
        view.soil_texture = nullptr;
        return view;
    }
    const double grow = get_crop_grow_duration_sec(*crop);
    // A clock that reads earlier than the planting time counts as no growth instead of a negative
    // age.
    const double elapsed = double(std::max<int64_t>(0, FarmTrustedTime::now_unix() - entry->planted_at));
    view.empty = false;
    view.crop_id = crop->id;
    view.display_name = LocaleManager::tr(crop->display_name);
    view.progress = std::clamp(elapsed / grow, 0.0, 1.0);
    // The clamp yields exactly 1.0 once the elapsed time reaches the duration, so this comparison
    // needs no tolerance.
    view.ready = view.progress >= 1.0;
    view.stage = FarmCropVisuals::stage_from_progress(view.progress, view.ready);
    view.time_left_sec = view.ready ? 0.0 : std::max(0.0, grow - elapsed);
    view.planted_at = entry->planted_at;
    view.grow_duration_sec = grow;
    view.texture = icon_of(crop->crop_item);
    view.stage_texture_path = FarmCropVisuals::get_stage_texture_path(crop->id, view.stage);
    view.stage_texture = FarmCropVisuals::get_stage_texture(crop->id, view.stage);
    return view;
}

// Seeds are summed over all the farm inventories, and a crop appears only if at least one seed is
// owned. With no inventories the list is empty.
std::vector<FarmPlantableEntry> FarmManager::list_plantable_crops(const InventoryRef& backpack) const {
    std::vector<FarmPlantableEntry> out;
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return out;
    for (const auto& crop : FarmCatalog::get_all_crops()) {
        if (!crop->seed_item) continue;
        const int64_t count = Ops::count_item_across(inventories, crop->seed_item.get());
        if (count > 0) out.push_back({crop, count});
    }
    return out;
}

// Returns an empty string on success and a message for the player otherwise, as the other actions
// here do. Every check that can refuse comes before the seed is taken, so a refused planting costs
// nothing.
std::string FarmManager::plant_seed(int64_t index, const std::string& crop_id, const InventoryRef& backpack) {
    // Planting stores the current time as the start of growth, so a clock anomaly has to stop it
    // before anything else happens.
    if (std::string guard = _time_anomaly_guard(); !guard.empty()) return guard;
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    if (index < 0 || index >= farm.unlocked_plot_count) return "地块未解锁";
    if (!farm.is_plot_empty(index)) return "该地块已有作物";
    const auto crop = FarmCatalog::get_crop(crop_id);
    if (!crop) return FarmCatalog::MSG_UNKNOWN_CROP;
    if (!crop->seed_item) return "缺少种子配置";
    // Taking the seed is the last step that can refuse. The plot is filled only after it, so no
    // crop appears without a seed being paid.
    if (!Ops::try_consume_priority(inventories, crop->seed_item.get(), 1)) return NO_SEED_MSG;
    farm.set_plot(index, crop->id, FarmTrustedTime::now_unix());
    // The sound is skipped while _daughter_running is set, and also when no AudioManager is
    // loaded; neither affects the result.
    if (!_daughter_running)
        if (auto* audio = autoload<AudioManager>()) audio->play_plant_sfx();
    return "";
}

// Places the crops first, then tries the optional seed and bait, and clears the plot last. The
// last_harvest fields describe the latest successful harvest: a refusal leaves older values in
// them, so read them only after an empty return.
std::string FarmManager::harvest_plot(int64_t index, const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    const FarmPlotView view = get_plot_view(index);
    if (view.empty) return "该地块是空的";
    if (!view.ready) return "作物尚未成熟";
    const auto crop = FarmCatalog::get_crop(view.crop_id);
    if (!crop || !crop->crop_item) return "作物数据异常";
    // The yield is rolled before the room check, and the whole roll must fit. A roll of 3 with
    // room for 2 is refused, the plot stays ripe, and the next attempt rolls again.
    const int64_t yield = FarmCatalog::roll_harvest_yield(random());
    if (Ops::count_pickup_capacity_across(inventories, crop->crop_item.get()) < yield) return STORAGE_FULL_MSG;
    // All of the crops or none: a short give leaves the plot ripe and the inventories untouched.
    if (!Ops::give_all_or_nothing(inventories, crop->crop_item, yield)) return STORAGE_FULL_MSG;
    last_harvest_yield = yield;
    last_harvest_seed_granted = false;
    last_harvest_seed_name.clear();
    last_harvest_bait_granted = false;
    last_harvest_bait_name.clear();
    // The returned seed is a bonus. If it does not fit, its flag stays false and the harvest still
    // succeeds.
    if (crop->seed_item && random().randf() < FarmCatalog::HARVEST_SEED_RETURN_CHANCE) {
        if (Ops::give_all_or_nothing(inventories, crop->seed_item, 1)) {
            last_harvest_seed_granted = true;
            last_harvest_seed_name = ItemDisplay::get_item_name(crop->seed_item.get());
        }
    }
    // The roll may return no bait, and a bait that finds no room is dropped in the same way as the
    // seed.
    if (auto bait = FarmBaitDrops::roll_harvest_bait(random())) {
        if (Ops::give_all_or_nothing(inventories, bait, 1)) {
            last_harvest_bait_granted = true;
            last_harvest_bait_name = ItemDisplay::get_item_name(bait.get());
        }
    }
    farm.clear_plot(index);
    if (!_daughter_running)
        if (auto* audio = autoload<AudioManager>()) audio->play_plant_sfx();
    return "";
}

// Merges counts under the same name and keeps the order in which names first appeared. Adding A 3,
// B 2 and A 4 leaves A 7, then B 2.
void FarmHarvestTotals::add(const std::string& name, int64_t count) {
    for (auto& [shown, total] : counts)
        if (shown == name) {
            total += count;
            return;
        }
    counts.emplace_back(name, count);
}

std::string FarmManager::harvest_all_plots(const InventoryRef& backpack) {
    // The totals are emptied before the first check, so a refused call does not show the sums of
    // an earlier one.
    last_harvest_totals.clear();
    last_harvest_seed_totals.clear();
    last_harvest_bait_totals.clear();
    if (farm_inventories(backpack).empty()) return NO_BACKPACK_MSG;
    bool any_ripe = false, harvested = false;
    for (int64_t i = 0; i < farm.unlocked_plot_count; ++i) {
        const FarmPlotView view = get_plot_view(i);
        if (view.empty || !view.ready) continue;
        any_ripe = true;
        // The name is taken from the view before harvesting, because harvest_plot clears the plot
        // it came from. An empty name falls back to a general label.
        const std::string name = view.display_name.empty() ? LocaleManager::tr("蔬菜") : view.display_name;
        const std::string refused = harvest_plot(i, backpack);
        if (!refused.empty()) {
            // A refusal is reported only if nothing was harvested before it. With three ripe plots
            // and storage that fills up at the third, the loop stops, the totals hold two harvests
            // and the call returns success.
            if (!harvested) return refused;
            break;
        }
        harvested = true;
        // These fields are overwritten by the next harvest_plot call, so they must be added up
        // inside the loop, right after each success.
        last_harvest_totals.add(name, last_harvest_yield);
        if (last_harvest_seed_granted) last_harvest_seed_totals.add(last_harvest_seed_name, 1);
        if (last_harvest_bait_granted) last_harvest_bait_totals.add(last_harvest_bait_name, 1);
    }
    return any_ripe ? "" : "暂无可收取作物";
}

std::string FarmManager::craft_seed_from_crop(const std::string& crop_id, const InventoryRef& backpack) {
    return craft_seed_from_crop_qty(crop_id, backpack, 1);
}

// Turns crops into seeds one for one, as many as possible up to the requested quantity. A quantity
// of zero or less does nothing and counts as success.
std::string FarmManager::craft_seed_from_crop_qty(const std::string& crop_id, const InventoryRef& backpack,
                                                  int64_t quantity) {
    if (quantity <= 0) return "";
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    const auto crop = FarmCatalog::get_crop(crop_id);
    if (!crop || !crop->crop_item || !crop->seed_item) return FarmCatalog::MSG_UNKNOWN_CROP;
    if (std::string gate = FarmCatalog::get_seed_craft_block_reason(crop.get()); !gate.empty()) return gate;
    const int64_t owned = Ops::count_item_across(inventories, crop->crop_item.get());
    if (owned <= 0) return NO_CROP_MSG;
    const int64_t room = Ops::count_pickup_capacity_across(inventories, crop->seed_item.get());
    if (room <= 0) return STORAGE_FULL_MSG;
    // The smallest limit wins: a request for 10 with 7 crops owned and room for 4 seeds makes 4.
    // An empty return therefore does not mean the full quantity was made.
    const int64_t craftable = std::min({quantity, owned, room});
    // The transaction has to be opened before the crops are taken, otherwise the rollback below
    // would have no earlier state to return to.
    Ops::Transaction tx(inventories);
    if (!Ops::try_consume_priority(inventories, crop->crop_item.get(), craftable)) return NO_CROP_MSG;
    if (ForgeInventoryUtil::give_priority(inventories, crop->seed_item, craftable) < craftable) {
        // The crops go back to the slots they came from, and no seed that did fit stays behind.
        tx.rollback();
        return STORAGE_FULL_MSG;
    }
    return "";
}

// Pass settle as false to read the slot as it stands, for example when the caller has just
// settled. An unknown pen or missing slot returns a view that never gets valid set.
FarmPenSlotView FarmManager::get_animal_slot_view(const std::string& pen_id, int64_t slot, bool settle) {
    if (settle) _settle_before_action();
    FarmPenSlotView view;
    const auto pen = FarmCatalog::get_pen(pen_id);
    const FarmPenEntry* entry = farm.get_animal_slot(pen_id, slot);
    if (!pen || entry == nullptr) return view;
    const int64_t now = FarmTrustedTime::now_unix();
    const double interval = get_egg_interval_sec(*pen);
    view.valid = true;
    view.pen_id = pen_id;
    view.slot = slot;
    view.display_name = LocaleManager::tr(pen->display_name);
    view.fed = entry->fed_until > now;
    view.satiety_left_sec = view.fed ? double(entry->fed_until - now) : 0.0;
    view.pending_qty = entry->pending_count();
    view.max_pending_qty = pen->max_pending_qty;
    // Progress is filled in only for a fed animal; a hungry one keeps the default values. With a
    // 600 s interval and 150 s since the last product, progress is 0.25 with 450 s left.
    if (view.fed) {
        const double since = double(now - entry->last_produce_at);
        view.produce_progress = std::clamp(since / interval, 0.0, 1.0);
        if (view.produce_progress < 1.0) view.produce_left_sec = std::max(0.0, interval - since);
    }
    view.produce_interval_sec = interval;
    view.last_produce_at = entry->last_produce_at;
    view.product_texture = icon_of(pen->product_item);
    view.feed_texture = icon_of(pen->feed_item);
    view.feed_item_name = pen->get_feed_item_name();
    view.feed_amount = pen->feed_amount;
    return view;
}

std::string FarmManager::feed_animal_slot(const std::string& pen_id, int64_t slot, const InventoryRef& backpack) {
    if (std::string guard = _time_anomaly_guard(); !guard.empty()) return guard;
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    if (slot < 0 || slot >= farm.get_unlocked_pen_slots(pen_id)) return "栏位未解锁";
    const auto pen = FarmCatalog::get_pen(pen_id);
    if (!pen || farm.get_animal_slot(pen_id, slot) == nullptr) return "栏位无效";
    if (!pen->feed_item) return "饲料配置无效";
    // Settling comes before the satiety and pending checks so that they judge the slot's current
    // state, and before the timestamps it may depend on are overwritten below.
    _settle_before_action();
    const int64_t now = FarmTrustedTime::now_unix();
    // The entry is looked up again after settling instead of keeping a pointer across that call.
    FarmPenEntry* entry = farm.get_animal_slot(pen_id, slot);
    if (entry == nullptr) return "栏位无效";
    if (entry->fed_until > now) return "已喂食，饱食中无法再次喂食";
    // Products still waiting block the next feeding, so the player has to collect them first.
    if (entry->pending_count() > 0) return "请先收取产物";
    // A configured amount of zero or less still costs one unit of feed.
    const int64_t amount = std::max<int64_t>(1, pen->feed_amount);
    if (!Ops::try_consume_priority(inventories, pen->feed_item.get(), amount))
        return pen->format_feed_shortage_message(Ops::count_item_across(inventories, pen->feed_item.get()));
    // The production interval and the satiety both start from the same moment. The cast drops
    // fractions of a second.
    entry->last_produce_at = now;
    entry->fed_until = now + int64_t(pen->satiety_duration_sec);
    farm.mark_changed();
    if (!_daughter_running)
        if (auto* audio = autoload<AudioManager>()) audio->play_chicken_feed_sfx();
    return "";
}

// Collects as much as fits and leaves the rest in the slot. With 5 pending and room for 3, the
// player gets 3 and 2 stay. last_collect_qty changes only on success.
std::string FarmManager::collect_animal_slot(const std::string& pen_id, int64_t slot, const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    if (slot < 0 || slot >= farm.get_unlocked_pen_slots(pen_id)) return "栏位未解锁";
    const auto pen = FarmCatalog::get_pen(pen_id);
    if (!pen || !pen->product_item || farm.get_animal_slot(pen_id, slot) == nullptr) return "栏位无效";
    _settle_before_action();
    FarmPenEntry* entry = farm.get_animal_slot(pen_id, slot);
    if (entry == nullptr) return "栏位无效";
    const int64_t pending = entry->pending_count();
    if (pending <= 0) return "暂无可收取产物";
    const int64_t room = Ops::count_pickup_capacity_across(inventories, pen->product_item.get());
    if (room <= 0) return STORAGE_FULL_MSG;
    const int64_t give = std::min(pending, room);
    // The eggs leave the slot only once they are all placed.
    if (!Ops::give_all_or_nothing(inventories, pen->product_item, give)) return STORAGE_FULL_MSG;
    last_collect_qty = give;
    entry->pending_qty = pending - give;
    farm.mark_changed();
    if (!_daughter_running && pen_id == FarmCatalog::PEN_CHICKEN)
        if (auto* audio = autoload<AudioManager>()) audio->play_chicken_cluck_sfx();
    return "";
}

// Treats the whole pen as one pool: one amount is worked out and placed in one step, and only then
// is it deducted from the single animals.
std::string FarmManager::collect_animal_products(const std::string& pen_id, const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    const auto pen = FarmCatalog::get_pen(pen_id);
    if (!pen || !pen->product_item) return "畜栏无效";
    _settle_before_action();
    const int64_t total = farm.pending_products(pen_id);
    if (total <= 0) return "暂无可收取产物";
    const int64_t room = Ops::count_pickup_capacity_across(inventories, pen->product_item.get());
    if (room <= 0) return STORAGE_FULL_MSG;
    const int64_t give = std::min(total, room);
    // The pen's counts drop only by what was really placed: all of it, or nothing.
    if (!Ops::give_all_or_nothing(inventories, pen->product_item, give)) return STORAGE_FULL_MSG;
    last_collect_qty = give;
    int64_t left = give;
    // Empties the animals in stored order until the given amount is covered. Giving 5 from slots
    // holding 3, 4 and 2 leaves 0, 2 and 2.
    for (auto& a : farm.animals) {
        if (left <= 0) break;
        // Animals of other pens count as having nothing, so the loop passes over them.
        const int64_t have = a.pen_id == pen_id ? a.pending_count() : 0;
        if (have <= 0) continue;
        const int64_t take = std::min(left, have);
        a.pending_qty = have - take;
        left -= take;
    }
    farm.mark_changed();
    if (!_daughter_running && pen_id == FarmCatalog::PEN_CHICKEN)
        if (auto* audio = autoload<AudioManager>()) audio->play_chicken_cluck_sfx();
    return "";
}
