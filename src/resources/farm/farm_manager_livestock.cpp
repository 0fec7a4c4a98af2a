// FarmManager: livestock and the farm's expansions.
#include <algorithm>
#include <cmath>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_text.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

namespace Ops = FarmInventoryOps;
using Catalog = FarmLivestockCatalog;

double FarmManager::get_livestock_grow_duration_sec(const std::string& species) const {
    return _grow_sec(species, _livestock_bonus());
}

// Unlike crops, which are measured from their planting time, livestock grow by the accumulated
// growth_elapsed. With 1800 s gathered out of 7200 s the progress is 0.25. An entry without a
// species has no duration to look up and reports 0.
double FarmManager::get_livestock_growth_progress(const FarmLivestockEntry& entry) const {
    if (entry.species.empty()) return 0.0;
    return std::clamp(entry.growth_elapsed / get_livestock_grow_duration_sec(entry.species), 0.0, 1.0);
}

// The clamp makes the comparison with 1.0 exact. Feeding, listing and slaughtering all go through
// this test, so they agree on when an animal is grown.
bool FarmManager::is_livestock_adult(const FarmLivestockEntry& entry) const {
    return !entry.species.empty() && get_livestock_growth_progress(entry) >= 1.0;
}

// Settling happens before the entry is looked up, so the view shows the state after it. A slot
// without an animal returns early with only its number filled in.
FarmLivestockView FarmManager::get_livestock_view(int64_t slot, bool settle) {
    if (settle) _settle_before_action();
    FarmLivestockView view;
    view.slot = slot;
    const FarmLivestockEntry* entry = farm.get_livestock_entry(slot);
    if (entry == nullptr) return view;
    const int64_t now = FarmTrustedTime::now_unix();
    view.empty = false;
    view.species = entry->species;
    view.display_name = Catalog::get_species_display_name(entry->species);
    view.growth_progress = get_livestock_growth_progress(*entry);
    // Uses the same threshold as is_livestock_adult, applied to the progress already computed;
    // keep the two in step.
    view.adult = view.growth_progress >= 1.0;
    view.fed = entry->fed_until > now;
    view.satiety_left_sec = view.fed ? double(entry->fed_until - now) : 0.0;
    view.grow_duration_sec = get_livestock_grow_duration_sec(entry->species);
    view.species_icon = Catalog::get_species_icon(entry->species);
    view.feed_item_name = Catalog::get_feed_item_name(entry->species);
    view.feed_amount = Catalog::get_feed_amount(entry->species);
    // Feed and meat items may be missing for a species; the texture then keeps its default.
    if (auto feed = Catalog::get_feed_item(entry->species)) view.feed_texture = ItemDisplay::get_texture(feed.get());
    if (auto meat = Catalog::get_meat_item(entry->species)) view.meat_texture = ItemDisplay::get_texture(meat.get());
    return view;
}

// Both the check and the purchase take their price from here, so what can_place_livestock tests is
// what place_livestock charges.
FarmCost FarmManager::get_livestock_place_cost_entries(const std::string& species) const {
    FarmCost cost;
    cost.push_back({ItemTemplates::load_item(FarmExpandCost::COIN_ITEM, "FarmManager"),
                    Catalog::get_place_coin_cost(species), true});
    cost.push_back({Catalog::get_place_material_item(species), Catalog::get_place_material_amount(species), false});
    return cost;
}

// A negative slot means any free slot will do. Without a backpack only the farm's side is checked,
// such as species and space, and the cost is ignored.
bool FarmManager::can_place_livestock(const std::string& species, const InventoryRef& backpack, int64_t slot) {
    if (is_time_cheat_blocked() || !Catalog::is_valid_species(species)) return false;
    const int64_t capacity = get_livestock_slot_capacity();
    if (farm.count_livestock() >= capacity) return false;
    if (slot >= 0) {
        // A chosen slot must lie inside the unlocked capacity as well as be empty; free space
        // elsewhere does not help.
        if (slot >= capacity || !farm.is_livestock_slot_empty(slot)) return false;
    } else {
        const int64_t free = farm.find_first_empty_livestock_slot(capacity);
        if (free < 0 || free >= capacity) return false;
    }
    if (!backpack) return true;
    return FarmExpandCost::can_pay_inventories(farm_inventories(backpack), get_livestock_place_cost_entries(species));
}

// Repeats the conditions of can_place_livestock with a message for each, so callers need not ask
// first. Payment comes after all the slot checks, so a wrong slot costs nothing.
std::string FarmManager::place_livestock(const std::string& species, const InventoryRef& backpack, int64_t slot) {
    if (std::string guard = _time_anomaly_guard(); !guard.empty()) return guard;
    if (!Catalog::is_valid_species(species)) return "未知家畜";
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    const int64_t capacity = get_livestock_slot_capacity();
    if (farm.count_livestock() >= capacity) return "养殖栏位已满，请扩建栏位";
    if (slot < 0) slot = farm.find_first_empty_livestock_slot(capacity);
    // This also catches a failed search, which leaves the slot negative.
    if (slot < 0 || slot >= capacity || !farm.is_livestock_slot_empty(slot)) return "栏位无效";
    const FarmCost cost = get_livestock_place_cost_entries(species);
    // The first call only looks for a reason to refuse and gives the precise message; the second
    // one takes the items and has a general message as its fallback.
    if (std::string error = FarmExpandCost::get_pay_error_inventories(inventories, cost); !error.empty()) return error;
    if (!FarmExpandCost::pay_inventories(inventories, cost)) return "材料不足";
    const int64_t now = FarmTrustedTime::now_unix();
    FarmLivestockEntry entry;
    entry.slot = slot;
    entry.species = species;
    entry.born_at = now;
    // A new animal arrives already fed, with its satiety counted from the moment of purchase, so
    // it needs no feed at first.
    entry.fed_until = now + int64_t(Catalog::FEED_SATIETY_SEC);
    entry.growth_elapsed = 0.0;
    entry.last_growth_tick = now;
    farm.add_livestock(entry);
    return "";
}

std::string FarmManager::feed_livestock(int64_t slot, const InventoryRef& backpack) {
    if (std::string guard = _time_anomaly_guard(); !guard.empty()) return guard;
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    // The old satiety and growth tick are overwritten further down, so settling must come first,
    // while they still describe the time that has passed. The entry pointer is fetched only
    // afterwards.
    _settle_before_action();
    FarmLivestockEntry* entry = farm.get_livestock_entry(slot);
    if (entry == nullptr) return "栏位无效";
    // Adults are turned away before any feed is taken, since they have no growth left to gain.
    if (is_livestock_adult(*entry)) return "已成年，请前往屠宰台";
    const auto feed = Catalog::get_feed_item(entry->species);
    if (!feed) return "饲料配置无效";
    const int64_t now = FarmTrustedTime::now_unix();
    if (entry->fed_until > now) return "已喂食，饱食中";
    const int64_t amount = Catalog::get_feed_amount(entry->species);
    // On a shortage the owned amount is counted again so the message can show it. Nothing has been
    // changed on the animal at this point.
    if (!Ops::try_consume_priority(inventories, feed.get(), amount))
        return Catalog::format_feed_shortage_message(entry->species, Ops::count_item_across(inventories, feed.get()));
    // Satiety and growth tick start at the same second. If the old satiety ran out at 1000 and
    // feeding happens at 1600, the hungry 600 s lie before both new stamps.
    entry->fed_until = now + int64_t(Catalog::FEED_SATIETY_SEC);
    entry->last_growth_tick = now;
    entry->has_last_growth_tick = true;
    farm.mark_changed();
    return "";
}

// Settles once for the whole list, then builds each view with settle off, so all rows are judged
// on the same settled state.
std::vector<FarmLivestockView> FarmManager::list_slaughterable_livestock() {
    _settle_before_action();
    std::vector<int64_t> slots;
    for (const auto& entry : farm.livestock)
        if (is_livestock_adult(entry)) slots.push_back(entry.slot);
    // Entries are stored in no promised slot order, so the numbers are sorted: 5, 1, 3 is shown as
    // 1, 3, 5.
    std::sort(slots.begin(), slots.end());
    std::vector<FarmLivestockView> out;
    for (int64_t slot : slots) out.push_back(get_livestock_view(slot, false));
    return out;
}

// Either the meat is placed in full and the animal is gone, or nothing changes and reason says
// why. The ok flag is set only at the very end, after both steps have worked.
FarmSlaughterResult FarmManager::slaughter_livestock(int64_t slot, const InventoryRef& backpack) {
    FarmSlaughterResult result;
    if (std::string guard = _time_anomaly_guard(); !guard.empty()) {
        result.reason = guard;
        return result;
    }
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) {
        result.reason = NO_BACKPACK_MSG;
        return result;
    }
    _settle_before_action();
    const FarmLivestockEntry* entry = farm.get_livestock_entry(slot);
    if (entry == nullptr) {
        result.reason = "栏位无效";
        return result;
    }
    if (!is_livestock_adult(*entry)) {
        result.reason = "尚未成年";
        return result;
    }
    // The species is copied because the entry pointer must not be used once remove_livestock has
    // run, and the result still needs the name.
    const std::string species = entry->species;
    const auto meat = Catalog::get_meat_item(species);
    if (!meat) {
        result.reason = "肉产出配置无效";
        return result;
    }
    const int64_t yield = Catalog::get_meat_yield(species);
    // This early check refuses without touching the inventories. The give below can still fall
    // short, which is why its return value is compared with the yield too.
    if (Ops::count_pickup_capacity_across(inventories, meat.get()) < yield) {
        result.reason = STORAGE_FULL_MSG;
        return result;
    }
    // The meat is placed whole before the animal leaves its slot; a short give leaves both as they were.
    Ops::Transaction tx(inventories);
    if (ForgeInventoryUtil::give_priority(inventories, meat, yield) < yield) {
        tx.rollback();
        result.reason = STORAGE_FULL_MSG;
        return result;
    }
    // If the animal cannot be removed, the meat is taken back; otherwise the player would hold the
    // meat and keep the animal.
    if (!farm.remove_livestock(slot)) {
        tx.rollback();
        result.reason = "移除家畜失败";
        return result;
    }
    result.ok = true;
    result.meat_amount = yield;
    result.meat_name = ItemDisplay::get_item_name(meat.get());
    result.species = species;
    return result;
}

// ---------------------------------------------------------------- expansions

FarmCost FarmManager::get_plot_expand_entries() const {
    // The price depends on how many plots are unlocked now, so the same call can return a
    // different cost after an expansion.
    return FarmExpandCost::get_plot_expand_entries(farm.unlocked_plot_count);
}
FarmCost FarmManager::get_pen_expand_entries(const std::string& pen_id) const {
    // Priced by the pen's own slot count, so expanding one pen does not enter into another pen's
    // price.
    return FarmExpandCost::get_pen_expand_entries(pen_id, farm.get_unlocked_pen_slots(pen_id));
}
FarmCost FarmManager::get_livestock_expand_entries() const {
    return FarmExpandCost::get_livestock_expand_entries(farm.get_unlocked_livestock_slots());
}

// Without a backpack this answers only whether the limit allows another plot. With one, the cost
// must be payable too. The pen and livestock versions follow the same rule.
bool FarmManager::can_expand_plot(const InventoryRef& backpack) const {
    if (!farm.can_expand_plot()) return false;
    return !backpack || FarmExpandCost::can_pay_inventories(farm_inventories(backpack), get_plot_expand_entries());
}
bool FarmManager::can_expand_pen(const std::string& pen_id, const InventoryRef& backpack) const {
    if (!farm.can_expand_pen(pen_id)) return false;
    return !backpack || FarmExpandCost::can_pay_inventories(farm_inventories(backpack), get_pen_expand_entries(pen_id));
}
bool FarmManager::can_expand_livestock(const InventoryRef& backpack) const {
    if (!farm.can_expand_livestock()) return false;
    return !backpack || FarmExpandCost::can_pay_inventories(farm_inventories(backpack), get_livestock_expand_entries());
}

// Checks the limit before the price, so a player at the maximum hears about the limit and not
// about missing materials. The farm grows only after the payment has gone through.
std::string FarmManager::expand_plot(const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    if (!farm.can_expand_plot()) return "农田已达上限";
    // The cost is read before the plot count rises; read afterwards, it would be the price of the
    // following expansion.
    const FarmCost cost = get_plot_expand_entries();
    if (std::string error = FarmExpandCost::get_pay_error_inventories(inventories, cost); !error.empty()) return error;
    if (!FarmExpandCost::pay_inventories(inventories, cost)) return "材料不足";
    return farm.try_expand_plot() ? "" : "扩建失败";
}

std::string FarmManager::expand_pen(const std::string& pen_id, const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    const auto pen = FarmCatalog::get_pen(pen_id);
    // The pen must be known before the limit check, because the limit message uses its display
    // name.
    if (!pen) return "畜栏无效";
    if (!farm.can_expand_pen(pen_id)) return FarmText::fmt("%s已达上限", {pen->display_name});
    const FarmCost cost = get_pen_expand_entries(pen_id);
    if (std::string error = FarmExpandCost::get_pay_error_inventories(inventories, cost); !error.empty()) return error;
    if (!FarmExpandCost::pay_inventories(inventories, cost)) return "材料不足";
    return farm.try_expand_pen(pen_id) ? "" : "扩建失败";
}

// Takes the same steps as expand_plot, in the same order: limit, cost, reason to refuse, payment,
// growth. A change to that order should be made in all three expansions.
std::string FarmManager::expand_livestock(const InventoryRef& backpack) {
    const InventoryList inventories = farm_inventories(backpack);
    if (inventories.empty()) return NO_BACKPACK_MSG;
    if (!farm.can_expand_livestock()) return "养殖栏已达上限";
    const FarmCost cost = get_livestock_expand_entries();
    if (std::string error = FarmExpandCost::get_pay_error_inventories(inventories, cost); !error.empty()) return error;
    if (!FarmExpandCost::pay_inventories(inventories, cost)) return "材料不足";
    return farm.try_expand_livestock() ? "" : "扩建失败";
}
