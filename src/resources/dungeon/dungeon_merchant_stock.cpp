/*
 * Builds the stock of a dungeon shop for a given depth as a list of slots. Small formulas turn the
 * depth into quantities, chances and line counts, and build_elder_shop applies them section by
 * section: healing potion, other consumables, pet goods, affixed gear, then empty slots. Templates
 * and tier rules come from DungeonLootTables, and its shared generator makes the draws, so the
 * order of the sections affects a seeded result. Potions and pet goods use the cached templates
 * themselves, while gear is copied.
 */
#include "src/resources/dungeon/dungeon_merchant_stock.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"

namespace {

using ItemRef = std::shared_ptr<ItemData>;
using DLT = DungeonLootTables;

int64_t clamp_q(int64_t q) { return std::clamp<int64_t>(q, 1, 20); }

// The slot's limits: a stack size for stackables, one for the rest.
std::shared_ptr<SlotData> line(ItemRef item, int64_t quantity) {
    // The item must not be null. The cap is at least 1 because std::clamp needs its upper bound to
    // be no lower than its lower one.
    const int64_t cap = item->stackable ? std::max<int64_t>(1, item->max_stack_size) : 1;
    return std::make_shared<SlotData>(std::move(item), std::clamp<int64_t>(quantity, 1, cap));
}

// Consumables answer for themselves; the name is searched only for other item types. The shop's
// pool holds consumables alone, so there the first branch decides.
bool is_healing_item(const ItemData& item) {
    if (const auto* c = dynamic_cast<const ItemDataConsumable*>(&item)) return c->is_healing_consumable();
    return item.name.find("生命") != std::string::npos;
}

bool is_gear(const ItemData* item) {
    return dynamic_cast<const ItemDataEquip*>(item) != nullptr || dynamic_cast<const ItemDataTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedEquip*>(item) != nullptr;
}

// A gear template's own copy for the shop, which remembers the template it came from.
ItemRef gear_copy(const ItemRef& item) {
    ItemRef copy = item->duplicate_item(true);
    if (copy == nullptr) return nullptr;
    const std::string source = item->get_source_path();
    // An item without a source path passes on the template path it already carries.
    copy->template_item_path = source.empty() ? item->template_item_path : source;
    return copy;
}

} // namespace

// Depth 7 with tier 2 gives 4 + 7 - 4 = 7. Depths close to the integer limit skip the sum, which
// would overflow, and take the maximum directly.
int64_t DungeonMerchantStock::health_potion_quantity(int64_t depth, int tier) {
    const int64_t d = DLT::floor_of(depth);
    return clamp_q(d >= INT64_MAX - 4 ? 20 : 4 + d - 2 * tier);
}

int64_t DungeonMerchantStock::consumable_quantity(int64_t depth, int tier) {
    const int64_t d = DLT::floor_of(depth);
    // The stand-by value is 40, not 20, so that halving it for the higher tiers still gives the
    // full 20.
    int64_t q = d >= INT64_MAX - 4 ? 40 : 4 + d - 2 * tier;
    // Tiers 3 and up are halved: depth 10 with tier 3 gives 8 / 2 = 4. At low depths the sum can
    // be negative, and max lifts it to 1.
    if (tier >= 3) q = std::max<int64_t>(1, q / 2);
    return clamp_q(q);
}

// Has no upper limit of its own; the shop cuts it to the number of items in the pool.
int64_t DungeonMerchantStock::consumable_line_count(int64_t depth) { return 3 + DLT::floor_of(depth) / 2; }

// Two tries at depth 1, one more every two depths, and 8 from depth 12. These are tries, not
// items, since a try can come to nothing.
int64_t DungeonMerchantStock::affixed_try_count(int64_t depth) {
    return std::min<int64_t>(8, 2 + std::min<int64_t>(DLT::floor_of(depth), 100) / 2);
}

// Each row holds path, chance, and least and greatest quantity. At depth 9, index 1 gives a chance
// of 0.3 + 0.035 * 8 = 0.58 and 2 to 5 pieces. Any index other than 0, 1 or 2 gives the premium
// incubator.
DungeonMerchantStock::PetLine DungeonMerchantStock::pet_line(int index, int64_t depth) {
    const int64_t d = DLT::floor_of(depth);
    const double b = double(d - 1);
    const int64_t third = d / 3;
    switch (index) {
    case 0: return {PET_FOOD_BASIC, 0.7, 2, std::min<int64_t>(32, 4 + std::min<int64_t>(third, 100))};
    case 1:
        return {PET_FOOD_PREMIUM, std::clamp(0.3 + 0.035 * b, 0.3, 0.62), 2,
                std::min<int64_t>(16, 2 + std::min<int64_t>(third, 100))};
    case 2:
        return {PET_INCUBATOR_BASIC, std::clamp(0.45 + 0.02 * b, 0.45, 0.65), 1,
                std::min<int64_t>(3, 1 + std::min<int64_t>(d / 4, 100))};
    default:
        return {PET_INCUBATOR_PREMIUM, std::clamp(0.2 + 0.03 * b, 0.2, 0.48), 1,
                std::min<int64_t>(2, 1 + std::min<int64_t>(d / 10, 100))};
    }
}

std::shared_ptr<InventoryData> DungeonMerchantStock::build_elder_shop(int64_t depth) {
    const int64_t d = DLT::floor_of(depth);
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    auto shop = std::make_shared<InventoryData>();
    std::vector<std::shared_ptr<SlotData>>& slots = shop->slot_datas;

    // 1. The healing potion: the highest of tiers 0 to 2 the depth reaches that has a template.
    for (int t = std::min(2, DLT::max_tier_index_for_depth(d)); t >= 0; --t) {
        // A tier whose template does not load is passed over for the next lower one; if none
        // loads, the shop has no healing potion line.
        if (ItemRef potion = DLT::load_cached(HEALTH_POTION_PATHS[t])) {
            slots.push_back(line(potion, health_potion_quantity(d, t)));
            break;
        }
    }
    // 2. Other consumables of the tier window, never a healing one.
    std::vector<ItemRef> pool;
    for (ItemRef& item : DLT::consumables_in_tier_range(d, false))
        if (!is_healing_item(*item)) pool.push_back(std::move(item));
    // Shuffling and then taking the front gives a random selection without repeating a pool entry.
    rng.shuffle(pool);
    const size_t take = size_t(std::min<int64_t>(int64_t(pool.size()), consumable_line_count(d)));
    for (size_t i = 0; i < take; ++i)
        slots.push_back(line(pool[i], consumable_quantity(d, DLT::tier_index_from_name(pool[i]->name))));
    // 3. Pet food and incubators, each by its own chance.
    for (int i = 0; i < 4; ++i) {
        const PetLine pet = pet_line(i, d);
        if (rng.randf() > pet.chance) continue;
        const int64_t quantity = rng.randi_range(pet.min_quantity, std::max(pet.min_quantity, pet.max_quantity));
        // Loaded only after both draws, so a missing template drops the line without changing the
        // draws that follow.
        if (ItemRef item = DLT::load_cached(pet.path)) slots.push_back(line(item, quantity));
    }
    // 4. Ready-made affixed gear; a template already placed loses the try.
    static constexpr const char* FOLDERS[3] = {DLT::AFFIXED_WEAPON_DIR, DLT::AFFIXED_TOOL_DIR, DLT::AFFIXED_EQUIP_DIR};
    std::set<std::string> placed;
    for (int64_t i = 0, n = affixed_try_count(d); i < n; ++i) {
        const char* folder = FOLDERS[rng.randi_range(0, 2)];
        ItemRef item = DLT::load_weighted_affixed(folder, d, false);
        if (item == nullptr) continue;
        const std::string path = item->get_template_path();
        // The path is recorded before the copy is made, so a template whose copy fails is not
        // tried again in this shop.
        if (!placed.insert(path).second) continue;
        // Gear gets its own object so that changes to the sold piece do not reach the cached
        // template; anything else is placed as the shared template.
        ItemRef copy = is_gear(item.get()) ? gear_copy(item) : item;
        if (copy != nullptr) slots.push_back(line(copy, 1));
    }
    // 5. Empty slots up to the shop's size.
    while (int64_t(slots.size()) < MIN_SHOP_SLOTS) slots.push_back(nullptr);
    return shop;
}
