/*
 * Turns fish held in inventory slots, and animals held by the farm, into meat, and builds the
 * lists and messages for choosing what to butcher. A fish entry is a snapshot of a slot, so
 * butcher_one runs it through slot_matches before acting, since the slot may have changed in
 * between. Meat is then stored through the farm inventory helpers, and the fish's slot is emptied
 * last. butcher_selection repeats this for many entries and sorts the failures into full and
 * invalid, which the shared message builder words. Animals are handed to FarmManager, which does
 * the slaughter itself. Nothing is kept here between calls.
 */
#include "src/resources/butchery/butchery_service.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
// Relative tolerance with a floor of one millionth: 40.0 cm may differ by 0.00004, while 0.3 kg
// may differ by 0.000001. Without the floor, values near zero would have to be almost identical. A
// NaN matches nothing.
bool close_to(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    const std::string separator = LocaleManager::tr("；");
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// Output longer than the buffer is cut, not overrun, so an absurd weight gives a shortened key.
std::string fmt2(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// The test for a fish that may be butchered, shared by the listing and slot_matches, so a slot
// locked after it was listed is refused too. The null and has_item checks must stay first, as the
// later ones read through the slot.
bool holds_fish(const SlotRef& slot) {
    return slot && slot->has_item() && slot->get_quantity() >= 1 && !slot->is_locked &&
           ItemDataFish::is_fish_item(slot->get_item_data().get()) && slot->has_fish_stats();
}

// The places meat may go, in the order they are filled. Without a PlayerManager the target is the
// sole one.
std::vector<std::shared_ptr<InventoryData>> meat_inventories(const std::shared_ptr<InventoryData>& target) {
    if (auto* manager = autoload<PlayerManager>()) return manager->get_farm_item_inventories(target);
    return {target};
}

std::string result_message(const ButcherySelectionResult& r, bool livestock) {
    // Both kinds read in the player's language.
    auto tr = [](const char* key) { return LocaleManager::tr(key); };
    // When nothing was butchered, lack of room is named before invalid entries, even if both
    // occurred. After at least one success, the entries skipped for room are appended and the
    // invalid ones are left out of the text.
    if (r.processed <= 0) {
        if (!r.skipped_full.empty()) return tr("存储空间不足：") + join(r.skipped_full);
        if (!r.skipped_invalid.empty()) return tr("无法屠宰：") + join(r.skipped_invalid);
        return tr(livestock ? "没有家畜被屠宰" : "没有鱼被屠宰");
    }
    std::string line = TextFormat::fill(tr(livestock ? "屠宰完成，获得肉类 x%d" : "屠宰完成，获得鱼肉 x%d"),
                                        {std::to_string(r.meat_total)});
    if (!r.skipped_full.empty()) line += TextFormat::fill(tr("（部分未处理：%s）"), {join(r.skipped_full)});
    return line;
}
} // namespace

namespace ButcheryService {

std::vector<ButcheryFishEntry> list_fish_entries(const std::shared_ptr<InventoryData>& inventory) {
    std::vector<ButcheryFishEntry> out;
    if (!inventory) return out;
    for (int64_t i = 0; i < inventory->get_slot_count(); ++i) {
        const SlotRef& slot = inventory->slot_datas[size_t(i)];
        if (!holds_fish(slot)) continue;
        ButcheryFishEntry e;
        e.item = slot->get_item_data();
        // The key names the slot alone, while the identity key also carries the rounded
        // measurements: slot 3 with 2.5 kg and 41.26 cm gives "inst:0:3" and "fish:3:2.50:41.3".
        e.key = "inst:0:" + std::to_string(i);
        e.identity_key = "fish:" + std::to_string(i) + ":" + fmt2("%.2f", slot->fish_weight_kg) + ":" +
                         fmt2("%.1f", slot->fish_length_cm);
        // The template the fish was made from: a fish read back from the save is a copy with no path of its
        // own, and the queue finds it again by this path after a restart.
        e.item_path = e.item->get_template_path();
        e.slot_idx = i;
        e.fish_weight_kg = slot->fish_weight_kg;
        e.fish_length_cm = slot->fish_length_cm;
        out.push_back(std::move(e));
    }
    // Stable, so fish of the same name keep their slot order.
    std::stable_sort(out.begin(), out.end(), [](const ButcheryFishEntry& a, const ButcheryFishEntry& b) {
        return ItemDisplay::get_item_name(a.item.get()) < ItemDisplay::get_item_name(b.item.get());
    });
    return out;
}

std::string entry_fish_name(const ButcheryFishEntry& entry) {
    const std::string name = ItemDisplay::get_item_name(entry.item.get());
    return name.empty() ? LocaleManager::tr(FISH_FALLBACK_NAME) : name;
}

bool slot_matches(const std::shared_ptr<InventoryData>& source, const ButcheryFishEntry& entry) {
    if (!source || entry.slot_idx < 0 || entry.slot_idx >= source->get_slot_count()) return false;
    const SlotRef& slot = source->slot_datas[size_t(entry.slot_idx)];
    if (!holds_fish(slot)) return false;
    // By the template the fish was made from: the queue's entry read back from the save holds the template
    // itself, the slot a copy of it.
    const std::string slot_path = slot->get_item_data()->get_template_path();
    if (entry.item) {
        const std::string wanted = !entry.item_path.empty() ? entry.item_path : entry.item->get_template_path();
        // The same item object is enough by itself. Otherwise both paths must agree, and an empty
        // wanted path is refused, because two different items without a template would compare
        // equal.
        if (slot->get_item_data() != entry.item && (wanted.empty() || slot_path != wanted)) return false;
    } else if (entry.item_path.empty() || slot_path != entry.item_path) {
        return false;
    }
    // Two fish of one template differ in their measurements, so another fish of that kind moved
    // into the slot is not taken for the queued one.
    return close_to(slot->fish_weight_kg, entry.fish_weight_kg) && close_to(slot->fish_length_cm, entry.fish_length_cm);
}

// Every check comes before the first change, so a refusal leaves the fish where it was. The reason
// kind tells the caller whether room was lacking ("full") or the entry cannot be butchered
// ("invalid").
ButcheryFishResult butcher_one(const std::shared_ptr<InventoryData>& source, const ButcheryFishEntry& entry,
                               const std::shared_ptr<InventoryData>& meat_target) {
    ButcheryFishResult r;
    r.fish_name = LocaleManager::tr(FISH_FALLBACK_NAME);
    auto fail = [&r](const std::string& reason, const char* kind) {
        r.ok = false;
        r.reason = reason;
        r.reason_kind = kind;
        return r;
    };
    if (!source || (!entry.item && entry.item_path.empty())) return fail(MSG_INVALID_REQUEST, "invalid");
    if (entry.slot_idx < 0 || entry.slot_idx >= source->get_slot_count()) return fail(MSG_INVALID_SLOT, "invalid");
    if (!slot_matches(source, entry)) {
        // The name comes from the entry here, since the slot may be empty or hold something else
        // by now.
        r.fish_name = entry_fish_name(entry);
        return fail(MSG_FISH_GONE, "invalid");
    }
    const SlotRef slot = source->slot_datas[size_t(entry.slot_idx)];
    r.fish_name = ItemDisplay::get_item_name(slot->get_item_data().get());
    // The yield is worked out from the slot's own item and measurements, not from the entry's
    // copies.
    const int64_t meat =
        ButcheryEconomy::compute_meat_amount(slot->get_item_data().get(), slot->fish_weight_kg, slot->fish_length_cm);
    if (meat <= 0) return fail(MSG_NO_YIELD, "invalid");
    const auto meat_item = ItemTemplates::load_item(FISH_MEAT, "ButcheryService");
    if (!meat_item) return fail(MSG_NO_YIELD, "invalid");
    // Without a meat target the source itself is used, so a caller butchering from a barrel must
    // pass the inventory that is to receive the meat.
    const auto target = meat_target ? meat_target : source;
    const auto inventories = meat_inventories(target);
    // Room is summed over all the inventories: 7 meat fits when one has space for 3 and the next
    // for 4. The fish still occupies its slot at this point, so the space it is about to free does
    // not count.
    const int64_t space = ForgeInventoryUtil::count_pickup_capacity_across(inventories, meat_item.get());
    if (space < meat) return fail(TextFormat::fill(MSG_NO_ROOM, {std::to_string(meat), std::to_string(space)}), "full");
    // All or nothing: a give that lands short takes back what it placed, and the fish stays.
    FarmInventoryOps::Transaction transaction(inventories);
    if (ForgeInventoryUtil::give_priority(inventories, meat_item, meat) < meat) {
        transaction.rollback();
        return fail(MSG_GIVE_FAILED, "full");
    }
    // Emptied only once all the meat is stored. The slot is written directly, so the update signal
    // is sent by hand.
    source->slot_datas[size_t(entry.slot_idx)].reset();
    source->inventory_updated.emit(source.get());
    r.ok = true;
    r.meat_amount = meat;
    r.reason.clear();
    r.reason_kind.clear();
    return r;
}

ButcherySelectionResult butcher_selection(const std::shared_ptr<InventoryData>& backpack,
                                          std::vector<ButcheryFishEntry> entries) {
    ButcherySelectionResult out;
    if (!backpack || entries.empty()) return out;
    // Highest slot first: 2, 9, 5 is worked as 9, 5, 2. The list was taken by value, so the
    // caller's order is untouched. A slot listed twice yields once; the second entry finds it
    // empty and is reported as invalid.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ButcheryFishEntry& a, const ButcheryFishEntry& b) { return a.slot_idx > b.slot_idx; });
    // A failure does not end the run. With room for 5, a fish yielding 9 is skipped and a later
    // one yielding 4 still goes through.
    for (const ButcheryFishEntry& e : entries) {
        const ButcheryFishResult r = butcher_one(backpack, e, backpack);
        if (r.ok) {
            ++out.processed;
            out.meat_total += r.meat_amount;
            out.fish_names.push_back(r.fish_name);
            continue;
        }
        const std::string text =
            r.reason.empty() ? r.fish_name : TextFormat::fill(LocaleManager::tr("%s（%s）"), {r.fish_name, r.reason});
        (r.reason_kind == "full" ? out.skipped_full : out.skipped_invalid).push_back(text);
    }
    return out;
}

std::string format_result_message(const ButcherySelectionResult& result) { return result_message(result, false); }

ButcheryRelocation relocate_fish_to_inventory(const std::shared_ptr<InventoryData>& source, int64_t source_slot,
                                              const std::shared_ptr<InventoryData>& target) {
    ButcheryRelocation r;
    if (!source || !target || source_slot < 0 || source_slot >= source->get_slot_count()) {
        r.reason = "无效来源";
        return r;
    }
    // The fish is out of the source from here on, so each refusal below has to put it back or it
    // would be lost.
    SlotRef taken = source->grab_slot_data(source_slot);
    if (!taken || !taken->has_item() || taken->get_quantity() < 1 ||
        !ItemDataFish::is_fish_item(taken->get_item_data().get())) {
        source->slot_datas[size_t(source_slot)] = taken;
        r.reason = "鱼已不在来源库存";
        return r;
    }
    // Read before the pickup, as they are needed afterwards to find the fish in the target and to
    // restore the quantity.
    const auto item = taken->get_item_data();
    const double kg = taken->fish_weight_kg, cm = taken->fish_length_cm;
    const int64_t quantity = taken->get_quantity();
    if (!target->pick_up_slot_data(taken)) {
        // A refused pickup may have changed the count, so the original quantity is restored before
        // the fish returns to its slot.
        taken->set_pickup_quantity(quantity);
        source->slot_datas[size_t(source_slot)] = taken;
        source->emit_inventory_updated();
        r.reason = "背包空间不足";
        return r;
    }
    // The pickup reports success but not the slot, so the target is searched for the same item
    // object and measurements. Among identical fish the lowest slot is returned.
    for (int64_t i = 0; i < target->get_slot_count(); ++i) {
        const SlotRef& s = target->slot_datas[size_t(i)];
        if (s && s->get_item_data() == item && close_to(s->fish_weight_kg, kg) && close_to(s->fish_length_cm, cm)) {
            r.ok = true;
            r.slot_idx = i;
            r.item = item;
            r.fish_weight_kg = kg;
            r.fish_length_cm = cm;
            return r;
        }
    }
    // The fish is in the target already; it stays there (never a second copy in the source).
    r.reason = "背包异常";
    return r;
}
} // namespace ButcheryService

namespace LivestockButcheryService {

std::vector<FarmLivestockView> list_livestock_entries() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return {};
    auto views = farm->list_slaughterable_livestock();
    std::stable_sort(views.begin(), views.end(),
                     [](const FarmLivestockView& a, const FarmLivestockView& b) { return a.slot < b.slot; });
    return views;
}

std::vector<ButcheryLivestockEntry> list_livestock_select_entries() {
    std::vector<ButcheryLivestockEntry> out;
    for (const FarmLivestockView& view : list_livestock_entries()) {
        auto meat = FarmLivestockCatalog::get_meat_item(view.species);
        // An animal whose species has no meat item, or that has no valid slot, is not offered.
        if (!meat || view.slot < 0) continue;
        ButcheryLivestockEntry e;
        // The entry's item is the meat to be gained; the animal is identified by its slot and
        // species.
        e.item = meat;
        e.key = "livestock:" + std::to_string(view.slot);
        e.identity_key = e.key;
        e.slot = view.slot;
        e.species = view.species;
        e.display_name = view.display_name;
        e.species_icon = view.species_icon;
        out.push_back(std::move(e));
    }
    return out;
}

// Scales the time with the meat yield relative to a cow's, between the two limits. If a cow gave
// 10 and another species 4, the ratio would be 0.4 and the time 4 + 10 * 0.4 = 8 seconds. A yield
// above the cow's still takes the maximum. The floor of 1 prevents a division by zero.
double compute_butchery_duration_sec(const std::string& species) {
    const double cow = double(std::max<int64_t>(1, FarmLivestockCatalog::get_meat_yield("cow")));
    const double ratio = std::clamp(double(FarmLivestockCatalog::get_meat_yield(species)) / cow, 0.0, 1.0);
    return BUTCHERY_TIME_MIN_SEC + (BUTCHERY_TIME_MAX_SEC - BUTCHERY_TIME_MIN_SEC) * ratio;
}

std::string format_meat_preview(const std::string& species) {
    auto meat = FarmLivestockCatalog::get_meat_item(species);
    if (!meat) return LocaleManager::tr("预计获得肉类");
    return TextFormat::fill(
        LocaleManager::tr("预计获得%s x%d"),
        {ItemDisplay::get_item_name(meat.get()), std::to_string(FarmLivestockCatalog::get_meat_yield(species))});
}

ButcheryLivestockResult slaughter_one(int64_t slot, const std::shared_ptr<InventoryData>& backpack) {
    ButcheryLivestockResult r;
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !backpack) {
        r.reason = LocaleManager::tr(ButcheryService::MSG_INVALID_REQUEST);
        return r;
    }
    // Copies the farm's result into the base part alone. The display name is filled in on success
    // and stays empty on failure, where the farm's own reason is passed on.
    static_cast<FarmSlaughterResult&>(r) = farm->slaughter_livestock(slot, backpack);
    if (r.ok) r.display_name = FarmLivestockCatalog::get_species_display_name(r.species);
    return r;
}

std::string format_result_message(const ButcherySelectionResult& result) { return result_message(result, true); }
} // namespace LivestockButcheryService
