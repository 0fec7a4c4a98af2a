/*
 * Fills treasure chests by turning draws from the caller's generator into items and handing them
 * to ChestSlots. A roll picks a category by weight, then an item within it, loads its template
 * through DungeonLootTables and wraps it in a slot; the two public generators string such rolls
 * together and return the finished slots. Because the draws are consumed in sequence, adding,
 * dropping or moving one changes what a given seed yields from there on. The potion lists are kept
 * between calls and rebuilt after the packaged cache is cleared.
 */
#include "src/resources/world/other_world_chest_loot.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/material_economy.hpp"

namespace {

using ItemRef = std::shared_ptr<ItemData>;
using Chest = ChestSlots::Chest;
using O = OtherWorldChestLoot;

ItemRef load(const std::string& path) { return DungeonLootTables::load_cached(path); }

// A tool keeps its own file path (else its template path) as its template path; anything else a plain
// deep copy.
ItemRef duplicate_runtime(const ItemRef& item) {
    ItemRef copy = item->duplicate_item(true);
    if (copy != nullptr && dynamic_cast<const ItemDataTool*>(item.get()) != nullptr) {
        const std::string own = item->get_source_path();
        copy->template_item_path = own.empty() ? item->template_item_path : own;
    }
    return copy;
}

// Returns null when the path does not load. The copy keeps the template path it already has, and
// the load path fills in only when that is empty.
std::shared_ptr<SlotData> unique_slot(const char* path) {
    ItemRef item = load(path);
    if (item == nullptr) return nullptr;
    ItemRef copy = duplicate_runtime(item);
    if (copy->template_item_path.empty()) copy->template_item_path = path;
    return ChestSlots::slot_of(copy, 1);
}

std::shared_ptr<SlotData> best_pet_food(int64_t quantity) {
    return ChestSlots::slot_of(load(O::PET_FOOD_BEST_PATH), quantity);
}

std::shared_ptr<SlotData> roll_potion(RandomNumberGenerator& rng) {
    const auto& tiers = O::potion_tiers();
    // The weights add up to 100, so a draw of 0.75 aims at 75: the running sums 42, 70, 85 reach
    // it at index 2.
    int tier = O::pick_weighted_index(O::POTION_TIER_WEIGHTS, 6, rng.randf());
    if (tiers[size_t(tier)].empty()) {
        tier = -1;
        // An empty tier falls back to the lowest tier that has a potion, without another draw from
        // the generator.
        for (int t = 0; t < 6 && tier < 0; ++t)
            if (!tiers[size_t(t)].empty()) tier = t;
    }
    if (tier < 0) return best_pet_food(1);
    const auto& list = tiers[size_t(tier)];
    return ChestSlots::slot_of(list[size_t(rng.randi_range(0, int64_t(list.size()) - 1))], 1);
}

std::shared_ptr<SlotData> roll_rod(RandomNumberGenerator& rng) {
    const int index = O::pick_weighted_index(O::ROD_RARITY_WEIGHTS, 5, rng.randf());
    ItemRef rod = load(O::ROD_PATHS[index]);
    // A rod that fails to load becomes food, so the chest has no rod yet and later rolls may still
    // offer one.
    if (rod == nullptr) return best_pet_food(1);
    return ChestSlots::slot_of(duplicate_runtime(rod), 1);
}

std::shared_ptr<SlotData> roll_random_item(RandomNumberGenerator& rng, bool rods_offered) {
    const double rod_weight = rods_offered ? O::ROD_CATEGORY_WEIGHT : 0.0;
    const double total = O::PET_FOOD_CATEGORY_WEIGHT + O::POTION_CATEGORY_WEIGHT + rod_weight;
    // With rods the total is 1.0: below 0.28 is food, below 0.68 a potion, the rest a rod. Without
    // them it shrinks to 0.68, so a draw of 0.5 gives 0.34, a potion.
    const double r = rng.randf() * total;
    if (r < O::PET_FOOD_CATEGORY_WEIGHT) {
        const int64_t quantity = rng.randi_range(1, 2);
        return best_pet_food(quantity);
    }
    // The second test keeps a value at the very top of the shortened range from falling through to
    // a rod.
    if (r < O::PET_FOOD_CATEGORY_WEIGHT + O::POTION_CATEGORY_WEIGHT || !rods_offered) return roll_potion(rng);
    return roll_rod(rng);
}

std::shared_ptr<SlotData> roll_collectible(RandomNumberGenerator& rng) {
    // A failed try has already used up draws, so the retries shift what the generator gives
    // afterwards. Null comes back once all eight tries fail.
    for (int i = 0; i < O::TRIES; ++i) {
        const auto rarity = CollectibleEconomy::roll_loot_tier(rng, O::COLLECTIBLE_TIER);
        const std::string path = CollectibleEconomy::random_path_for_loot_tier(rarity, rng);
        if (path.empty()) continue;
        ItemRef item = load(path);
        if (item == nullptr) continue;
        ItemRef copy = item->duplicate_item(true);
        copy->template_item_path = path;
        return ChestSlots::slot_of(copy, 1);
    }
    return nullptr;
}

void place_template(Chest& chest, const char* path, RandomNumberGenerator& rng) {
    if (ItemRef item = load(path)) ChestSlots::place(chest, ChestSlots::slot_of(item, 1), rng);
}

} // namespace

int O::pick_weighted_index(const double* weights, int count, double draw) {
    double total = 0.0;
    for (int i = 0; i < count; ++i) total += std::max(0.0, weights[i]);
    if (total <= 0.0) return 0;
    const double target = draw * total;
    double running = 0.0;
    for (int i = 0; i < count; ++i) {
        running += std::max(0.0, weights[i]);
        // A target exactly on a boundary goes to the lower index: weights 1 and 3 with a draw of
        // 0.25 aim at 1 and give index 0.
        if (running >= target) return i;
    }
    return count - 1;
}

bool O::is_fishing_rod_item(const ItemData* item) {
    if (item == nullptr) return false;
    // The template path comes first because duplicate_runtime stores a tool's origin there; an
    // item without one is known by its own source path.
    const std::string path = item->template_item_path.empty() ? item->get_source_path() : item->template_item_path;
    for (const char* rod : ROD_PATHS)
        if (path == rod) return true;
    return false;
}

const std::vector<std::vector<std::shared_ptr<ItemData>>>& O::potion_tiers() {
    static std::vector<std::vector<ItemRef>> tiers;
    static bool built = false;
    // The static initializer registers the hook once. A clear just lowers the flag, so the old
    // lists stay in place until the next call refills them.
    static const bool forgets = PackagedCache::on_clear([] { built = false; });
    (void)forgets;
    if (!built) {
        // Kept once the folder reads whole; otherwise what loaded serves this ask and all is read again
        // on the next.
        tiers.assign(6, {});
        // The tier index is used unchecked, so it must lie between 0 and 5.
        for (ItemRef& item : DungeonLootTables::load_consumables(built))
            tiers[size_t(DungeonLootTables::tier_index_from_name(item->name))].push_back(std::move(item));
    }
    return tiers;
}

ChestSlots::Slots O::generate_slots(int64_t /*tier*/, RandomNumberGenerator& rng) {
    Chest chest;
    const int64_t count = rng.randi_range(2, 4);
    bool rods_offered = true;
    for (int64_t i = 0; i < count; ++i) {
        std::shared_ptr<SlotData> slot = roll_random_item(rng, rods_offered);
        // An empty roll is skipped, not repeated, so the chest may get fewer items than were
        // counted.
        if (slot == nullptr) continue;
        // This has to look at the slot before the move below empties the pointer.
        if (is_fishing_rod_item(slot->get_item_data().get())) rods_offered = false;
        ChestSlots::place(chest, std::move(slot), rng);
    }
    // Six extras, each with its own draw, always in this order; a scroll's path only on a hit.
    if (rng.randf() < MK14_CHANCE) ChestSlots::place(chest, unique_slot(MK14_PATH), rng);
    if (rng.randf() < ROULETTE_WHEEL_CHANCE) ChestSlots::place(chest, unique_slot(ROULETTE_WHEEL_PATH), rng);
    if (rng.randf() < PIERCING_CLOUD_BOW_CHANCE) ChestSlots::place(chest, unique_slot(PIERCING_CLOUD_BOW_PATH), rng);
    if (rng.randf() < PURPLE_LIGHTNING_SWORD_CHANCE)
        ChestSlots::place(chest, unique_slot(PURPLE_LIGHTNING_SWORD_PATH), rng);
    // The bounds here and in the next line are the last indexes of the two path arrays and must
    // change with their lengths.
    if (rng.randf() < MINE_TELEPORT_CHANCE) place_template(chest, MINE_TELEPORT_PATHS[rng.randi_range(0, 5)], rng);
    if (rng.randf() < CAVE_SCROLL_CHANCE) place_template(chest, CAVE_SCROLL_PATHS[rng.randi_range(0, 2)], rng);
    return std::move(chest.slots);
}

ChestSlots::Slots O::generate_legendary_slots(RandomNumberGenerator& rng) {
    Chest chest;
    ChestSlots::place(chest, unique_slot(PURPLE_LIGHTNING_SWORD_PATH), rng);
    ChestSlots::place(chest, roll_collectible(rng), rng);
    // Drawn after the collectible, so the number of tries that one needed affects this quantity.
    const int64_t quantity = rng.randi_range(20, 30);
    ChestSlots::place(chest, best_pet_food(quantity), rng);
    return std::move(chest.slots);
}
