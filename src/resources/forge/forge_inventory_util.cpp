/*
 * Counts, takes and gives items over one inventory or an ordered list of them, and builds the
 * checking, paying and listing of forge recipe costs on top of that. The public counting and
 * taking methods are thin wrappers that hand a matching rule, a lock flag and a star minimum to
 * _count, _consume and their list forms. Taking counts first and touches slots only when the count
 * suffices, so the slot filters in _count and _consume have to stay identical. List methods pass
 * their input through _distinct before using it. Nothing is kept here between calls; the state
 * lives in the inventories passed in.
 */
#include "src/resources/forge/forge_inventory_util.hpp"

#include <algorithm>
#include <limits>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

constexpr const char* WHO = "ForgeInventoryUtil";

// Caps a sum at the int64 maximum, since signed overflow is undefined. The test subtracts b from
// the maximum so that it cannot overflow itself: with a at the maximum minus 3 and b = 5, a is
// above the maximum minus 5 and the maximum comes back. Only a positive b is guarded, so callers
// pass amounts of 0 or more.
int64_t add_saturated(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    return a + b;
}

// Null stands for an empty path or an unknown template. Counting a null item gives 0, so a missing
// material reads as one the inventory does not hold.
std::shared_ptr<ItemData> load(const std::string& path) {
    if (path.empty() || !ItemTemplates::template_exists(path)) return nullptr;
    return ItemTemplates::load_item(path, WHO);
}

// The same template at `min_star` stars or more; items without a template path match by file path.
bool star_match(const ItemData* slot_item, const ItemData* wanted, int64_t min_star) {
    const std::string a = EquipStarUtil::resolve_template_path(slot_item);
    const std::string b = EquipStarUtil::resolve_template_path(wanted);
    bool same = false;
    // One unresolved template path is enough to compare both items by source path, so an empty
    // path is never compared with a resolved one.
    if (a.empty() || b.empty()) {
        same = slot_item->get_source_path() == wanted->get_source_path();
    } else {
        same = a == b;
    }
    // Only the slot's item has its stars tested; those of the wanted item play no part. With
    // min_star 3, a slot item that clamps to 4 passes and one that clamps to 2 fails.
    return same && EquipStarUtil::clamp_star(slot_item->star_level) >= min_star;
}

} // namespace

// Each of these getters asks ItemTemplates again and can answer null, so the result has to be
// checked or passed to a method that accepts null.
std::shared_ptr<ItemData> ForgeInventoryUtil::coal() { return load(COAL_PATH); }
std::shared_ptr<ItemData> ForgeInventoryUtil::wood() { return load(WOOD_PATH); }
std::shared_ptr<ItemData> ForgeInventoryUtil::iron() { return load(IRON_PATH); }
std::shared_ptr<ItemData> ForgeInventoryUtil::silver() { return load(SILVER_PATH); }
std::shared_ptr<ItemData> ForgeInventoryUtil::gold() { return load(GOLD_PATH); }
std::shared_ptr<ItemData> ForgeInventoryUtil::diamond() { return load(DIAMOND_PATH); }

// Keeps the first occurrence of each inventory, compared by pointer, so the caller's priority
// order survives: A, null, B, A becomes A, B. Without it an inventory of 5 units listed twice
// would count as 10, and a request for 8 would pass the check in _consume_priority.
ForgeInventoryUtil::InventoryList ForgeInventoryUtil::_distinct(const InventoryList& inventories) {
    InventoryList out;
    out.reserve(inventories.size());
    for (const auto& inv : inventories) {
        if (inv && std::find(out.begin(), out.end(), inv) == out.end()) out.push_back(inv);
    }
    return out;
}

int64_t ForgeInventoryUtil::_count(const InventoryRef& inventory, const ItemData* item, Rule rule, bool lock_safe,
                                   int64_t min_star) {
    if (!inventory || item == nullptr) return 0;
    const bool by_star = rule == Rule::STAR && min_star > 0;
    int64_t total = 0;
    for (const auto& slot : inventory->slot_datas) {
        // Null slots are ordinary here: _consume empties a slot by setting it to null.
        if (!slot || !slot->has_item() || (lock_safe && slot->is_locked)) continue;
        const ItemData* own = slot->get_item_data().get();
        if (by_star ? !star_match(own, item, min_star) : !ItemLockUtil::items_match(own, item)) continue;
        // A negative quantity counts as 0, so it cannot hide units held in other slots.
        total = add_saturated(total, std::max<int64_t>(0, slot->get_quantity()));
    }
    return total;
}

int64_t ForgeInventoryUtil::_count_across(const InventoryList& inventories, const ItemData* item, Rule rule,
                                          bool lock_safe, int64_t min_star) {
    int64_t total = 0;
    for (const auto& inv : _distinct(inventories)) total = add_saturated(total, _count(inv, item, rule, lock_safe, min_star));
    return total;
}

// The identity wrappers pass a star minimum of 0, which _count reads only under the star rule.
// Without the lock-safe flag, units in locked slots are counted too.
int64_t ForgeInventoryUtil::count_item(const InventoryRef& inventory, const ItemData* item) {
    return _count(inventory, item, Rule::IDENTITY, false, 0);
}
int64_t ForgeInventoryUtil::count_item(const InventoryList& inventories, const ItemData* item) {
    return count_item_across(inventories, item);
}
int64_t ForgeInventoryUtil::count_item_across(const InventoryList& inventories, const ItemData* item) {
    return _count_across(inventories, item, Rule::IDENTITY, false, 0);
}
int64_t ForgeInventoryUtil::count_item_lock_safe(const InventoryRef& inventory, const ItemData* item) {
    return _count(inventory, item, Rule::IDENTITY, true, 0);
}
int64_t ForgeInventoryUtil::count_item_across_lock_safe(const InventoryList& inventories, const ItemData* item) {
    return _count_across(inventories, item, Rule::IDENTITY, true, 0);
}
int64_t ForgeInventoryUtil::count_item_star_filtered(const InventoryRef& inventory, const ItemData* item,
                                                     int64_t min_star) {
    return _count(inventory, item, Rule::STAR, false, min_star);
}
int64_t ForgeInventoryUtil::count_item_across_star_filtered(const InventoryList& inventories, const ItemData* item,
                                                            int64_t min_star) {
    return _count_across(inventories, item, Rule::STAR, false, min_star);
}
int64_t ForgeInventoryUtil::count_item_star_filtered_lock_safe(const InventoryRef& inventory, const ItemData* item,
                                                               int64_t min_star) {
    return _count(inventory, item, Rule::STAR, true, min_star);
}
int64_t ForgeInventoryUtil::count_item_across_star_filtered_lock_safe(const InventoryList& inventories,
                                                                      const ItemData* item, int64_t min_star) {
    return _count_across(inventories, item, Rule::STAR, true, min_star);
}

// An amount of 0 or less is refused here, while _consume_priority accepts it as already done.
// Callers with a cost that may be 0 have to skip it themselves.
bool ForgeInventoryUtil::_consume(const InventoryRef& inventory, const ItemData* item, int64_t amount, Rule rule,
                                  bool lock_safe, int64_t min_star) {
    if (!inventory || item == nullptr || amount <= 0) return false;
    // The whole amount is confirmed before the first slot changes, so a shortage leaves the
    // inventory as it was and sends no signal.
    if (_count(inventory, item, rule, lock_safe, min_star) < amount) return false;
    const bool by_star = rule == Rule::STAR && min_star > 0;
    int64_t left = amount;
    // The slot is taken by reference because emptying it below must change the inventory's own
    // entry, not a copy of the pointer.
    for (auto& slot : inventory->slot_datas) {
        if (left <= 0) break;
        if (!slot || !slot->has_item() || (lock_safe && slot->is_locked)) continue;
        const ItemData* own = slot->get_item_data().get();
        if (by_star ? !star_match(own, item, min_star) : !ItemLockUtil::items_match(own, item)) continue;
        // For an amount of 7 over matching slots of 5 and 4, the first gives 5 and becomes null,
        // then the second gives the remaining 2 and keeps 2.
        const int64_t take = std::min(left, std::max<int64_t>(0, slot->get_quantity()));
        left -= take;
        // A matching slot whose quantity is already 0 or less gives nothing but is cleared as well
        // when the loop reaches it.
        if (slot->get_quantity() - take <= 0)
            slot = nullptr;
        else
            slot->set_quantity(slot->get_quantity() - take);
    }
    // Sent after the loop, so listeners see the final slots and get one signal however many slots
    // were drawn from.
    inventory->inventory_updated.emit(inventory.get());
    return true;
}

bool ForgeInventoryUtil::try_consume(const InventoryRef& inventory, const ItemData* item, int64_t amount) {
    return _consume(inventory, item, amount, Rule::IDENTITY, false, 0);
}
bool ForgeInventoryUtil::try_consume_lock_safe(const InventoryRef& inventory, const ItemData* item, int64_t amount) {
    return _consume(inventory, item, amount, Rule::IDENTITY, true, 0);
}
bool ForgeInventoryUtil::try_consume_star_filtered(const InventoryRef& inventory, const ItemData* item,
                                                   int64_t amount, int64_t min_star) {
    return _consume(inventory, item, amount, Rule::STAR, false, min_star);
}
bool ForgeInventoryUtil::try_consume_star_filtered_lock_safe(const InventoryRef& inventory, const ItemData* item,
                                                             int64_t amount, int64_t min_star) {
    return _consume(inventory, item, amount, Rule::STAR, true, min_star);
}

bool ForgeInventoryUtil::_consume_priority(const InventoryList& inventories, const ItemData* item, int64_t amount,
                                           Rule rule, bool lock_safe, int64_t min_star) {
    // One expression covers both early exits: nothing to take is a success even without an item,
    // and a null item with a positive amount is a failure.
    if (item == nullptr || amount <= 0) return amount <= 0;
    const InventoryList list = _distinct(inventories);
    int64_t available = 0;
    // The sum runs over the same reduced list that is charged below, so the units promised here
    // are the ones taken.
    for (const auto& inv : list) available = add_saturated(available, _count(inv, item, rule, lock_safe, min_star));
    if (available < amount) return false;
    int64_t left = amount;
    for (const auto& inv : list) {
        if (left <= 0) break;
        const int64_t here = _count(inv, item, rule, lock_safe, min_star);
        // An inventory without matching units must be skipped, because _consume would refuse an
        // amount of 0 and end the whole take with false.
        if (here <= 0) continue;
        // Capping at what this inventory holds lets the count check in _consume pass. For 10 units
        // over inventories of 4, 0 and 9, the takes are 4, none and 6. Each charged inventory
        // sends its own signal before the next one is charged.
        const int64_t take = std::min(left, here);
        if (!_consume(inv, item, take, rule, lock_safe, min_star)) return false;
        left -= take;
    }
    return true;
}

bool ForgeInventoryUtil::try_consume_priority(const InventoryList& inventories, const ItemData* item,
                                              int64_t amount) {
    return _consume_priority(inventories, item, amount, Rule::IDENTITY, false, 0);
}
bool ForgeInventoryUtil::try_consume_priority_lock_safe(const InventoryList& inventories, const ItemData* item,
                                                        int64_t amount) {
    return _consume_priority(inventories, item, amount, Rule::IDENTITY, true, 0);
}
bool ForgeInventoryUtil::try_consume_priority_star_filtered(const InventoryList& inventories, const ItemData* item,
                                                            int64_t amount, int64_t min_star) {
    return _consume_priority(inventories, item, amount, Rule::STAR, false, min_star);
}
bool ForgeInventoryUtil::try_consume_priority_star_filtered_lock_safe(const InventoryList& inventories,
                                                                      const ItemData* item, int64_t amount,
                                                                      int64_t min_star) {
    return _consume_priority(inventories, item, amount, Rule::STAR, true, min_star);
}

int64_t ForgeInventoryUtil::count_pickup_capacity(const InventoryRef& inventory, const ItemData* item) {
    if (!inventory || item == nullptr) return 0;
    int64_t room = 0;
    // An item that does not stack needs a free position per unit, so existing stacks are not
    // looked at.
    if (!item->stackable) {
        for (const auto& slot : inventory->slot_datas) {
            if (InventoryData::is_free_position(slot)) ++room;
        }
        return room;
    }
    // A free position takes a full new stack. With a stack size of 20, one free position and one
    // matching stack of 15 make room for 20 + 5 = 25.
    const int64_t limit = std::max<int64_t>(1, item->max_stack_size);
    for (const auto& slot : inventory->slot_datas) {
        if (InventoryData::is_free_position(slot)) {
            room = add_saturated(room, limit);
            continue;
        }
        // The slot is used without a null check from here on, which relies on is_free_position
        // answering true for a null slot.
        if (!slot->has_item()) continue;
        // The pick-up only tops up stacks that new units could join: unlocked, unnamed, no fish record.
        if (slot->is_locked || !slot->custom_name.empty() || slot->has_fish_stats()) continue;
        const ItemData* own = slot->get_item_data().get();
        if (!own->stackable || !ItemLockUtil::items_match(own, item)) continue;
        // The limit comes from the item already in the slot, not from the item being given.
        const int64_t own_limit = std::max<int64_t>(1, own->max_stack_size);
        // A stack already over its limit adds 0 instead of reducing the room found elsewhere.
        room = add_saturated(room, std::max<int64_t>(0, own_limit - slot->get_quantity()));
    }
    return room;
}

int64_t ForgeInventoryUtil::count_pickup_capacity_across(const InventoryList& inventories, const ItemData* item) {
    int64_t total = 0;
    for (const auto& inv : _distinct(inventories)) total = add_saturated(total, count_pickup_capacity(inv, item));
    return total;
}

bool ForgeInventoryUtil::can_pick_up_across(const InventoryList& inventories, const ItemData* item, int64_t amount) {
    // Nothing to place always fits, even with a null item; a null item with a positive amount
    // never does.
    if (item == nullptr || amount <= 0) return amount <= 0;
    return count_pickup_capacity_across(inventories, item) >= amount;
}

int64_t ForgeInventoryUtil::give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                          int64_t amount) {
    if (!item || amount <= 0) return 0;
    int64_t placed = 0;
    for (const auto& inv : _distinct(inventories)) {
        if (placed >= amount) break;
        // Each inventory is offered only what is still left: if the first places 6 of 10, the
        // second is asked for 4. A negative answer counts as 0, so it cannot raise the remainder.
        placed += std::max<int64_t>(0, inv->pick_up_item(item, amount - placed));
    }
    return placed;
}

bool ForgeInventoryUtil::try_give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                           int64_t amount) {
    if (!item || amount <= 0) return amount <= 0;
    return give_priority(inventories, item, amount) >= amount;
}

bool ForgeInventoryUtil::can_pay_recipe(const InventoryRef& inventory, const ForgeRecipe* recipe) {
    if (recipe == nullptr) return false;
    const auto coal_item = coal();
    // Checked even when the coal cost is 0. A missing coal template counts as 0 units, so it
    // blocks only a recipe that really costs coal.
    if (count_item(inventory, coal_item.get()) < recipe->coal_cost) return false;
    if (recipe->wood_cost > 0 && count_item(inventory, wood().get()) < recipe->wood_cost) return false;
    // The pairs point at the recipe's own path strings, so the recipe has to outlive the loop.
    const std::pair<const std::string*, int64_t> extras[] = {
        {&recipe->extra_material_path, recipe->extra_material_cost},
        {&recipe->bonus_material_path, recipe->bonus_material_cost},
        {&recipe->diamond_material_path, recipe->diamond_material_cost}};
    for (const auto& [path, cost] : extras) {
        if (cost <= 0) continue;
        const auto material = load(*path);
        // A cost whose material cannot be loaded makes the recipe unpayable; it is not waived.
        if (!material || count_item(inventory, material.get()) < cost) return false;
    }
    return true;
}

bool ForgeInventoryUtil::pay_recipe(const InventoryRef& inventory, const ForgeRecipe* recipe) {
    // This check has to come first: get_recipe_cost_entries leaves out extra materials that fail
    // to load, so charging from its list alone would let such a cost go unpaid.
    if (!can_pay_recipe(inventory, recipe)) return false;
    for (const CostEntry& entry : get_recipe_cost_entries(recipe)) {
        // The coal entry is listed even at cost 0, and try_consume answers false for 0, which
        // would fail the payment.
        if (entry.amount <= 0) continue;
        if (!try_consume(inventory, entry.item.get(), entry.amount)) return false;
    }
    return true;
}

// No inventory is consulted: the result is the loadable material templates, in fixed order,
// whatever a player holds.
std::vector<std::shared_ptr<ItemData>> ForgeInventoryUtil::get_owned_material_items() {
    std::vector<std::shared_ptr<ItemData>> out;
    for (const char* path : {COAL_PATH, WOOD_PATH, IRON_PATH, SILVER_PATH, GOLD_PATH, DIAMOND_PATH}) {
        if (auto item = load(path)) out.push_back(item);
    }
    return out;
}

std::vector<ForgeInventoryUtil::CostEntry> ForgeInventoryUtil::get_recipe_cost_entries(const ForgeRecipe* recipe) {
    std::vector<CostEntry> out;
    if (recipe == nullptr) return out;
    // The coal and wood entries may carry a null item when their template is missing, so readers
    // of the list have to allow for that. The materials below are added only when they load.
    out.push_back({coal(), recipe->coal_cost});
    if (recipe->wood_cost > 0) out.push_back({wood(), recipe->wood_cost});
    const std::pair<const std::string*, int64_t> extras[] = {
        {&recipe->extra_material_path, recipe->extra_material_cost},
        {&recipe->bonus_material_path, recipe->bonus_material_cost},
        {&recipe->diamond_material_path, recipe->diamond_material_cost}};
    for (const auto& [path, cost] : extras) {
        if (cost <= 0) continue;
        if (auto material = load(*path)) out.push_back({material, cost});
    }
    return out;
}

std::string ForgeInventoryUtil::format_recipe_cost(const ForgeRecipe* recipe) {
    std::string text;
    for (const CostEntry& entry : get_recipe_cost_entries(recipe)) {
        if (!entry.item) continue;
        // The separator depends on the text so far, not on the entry's position, so a skipped
        // first entry leaves no leading space.
        if (!text.empty()) text += " ";
        text += entry.item->name + "×" + std::to_string(entry.amount);
    }
    return text;
}
