/*
 * Forwards loot requests to static rule functions, with ExclusiveLootTables answering for
 * enemy-specific and boss equipment and DungeonLootTables for depth-based drops, and ties the
 * installation of the world chest tables to entering and leaving the scene tree.
 */
#include "src/resources/dungeon/dungeon_loot_service.hpp"

#include "src/resources/world/world_chest_tables.hpp"

#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"

std::shared_ptr<ItemData> DungeonLootService::try_roll_for_enemy(Enemy* enemy, double bonus) {
    return ExclusiveLootTables::try_roll_for_enemy(enemy, bonus);
}

bool DungeonLootService::is_boss_equipment_item(const ItemData* item) const {
    return ExclusiveLootTables::is_boss_equipment_item(item);
}

std::shared_ptr<ItemData> DungeonLootService::roll_guaranteed_boss_equipment(Enemy* boss) {
    return ExclusiveLootTables::roll_guaranteed_boss_equipment(boss);
}

std::shared_ptr<ItemData> DungeonLootService::roll_special_drop(int64_t depth, bool is_boss) {
    return DungeonLootTables::roll_special_drop(depth, is_boss);
}

std::shared_ptr<ItemData> DungeonLootService::roll_special_drop_at_chance(int64_t depth, bool is_boss, double chance) {
    return DungeonLootTables::roll_special_drop_at_chance(depth, is_boss, chance);
}

std::shared_ptr<ItemData> DungeonLootService::roll_procedural_affixed_drop(bool weapon, int64_t depth) {
    using Category = DungeonLootTables::SpecialDropCategory;
    // Only WEAPON or EQUIP can be asked for here, never TOOL. The last argument is false, so the
    // roll goes without the earlier materials, higher affix tier and doubled legendary weight of a
    // boss.
    return DungeonLootTables::roll_procedural_affixed_drop(weapon ? Category::WEAPON : Category::EQUIP, depth, false);
}

void DungeonLootService::_enter_tree() { WorldChestTables::install(); }

void DungeonLootService::_exit_tree() { WorldChestTables::uninstall(); }
