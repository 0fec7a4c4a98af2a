/*
 * Rolls a guaranteed piece from the boss's table through ExclusiveLootRoller, unless the boss or
 * the roller is absent or the drop already is such a piece.
 */
#include "src/resources/services/boss_drop_pity.hpp"

#include "engine/scene/autoload.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"

std::shared_ptr<ItemData> BossDropPity::on_boss_loot(Enemy* boss, const ItemData* dropped_item) const {
    if (boss == nullptr) return nullptr;
    auto* tables = autoload<ExclusiveLootRoller>();
    if (tables == nullptr) return nullptr;
    if (dropped_item != nullptr && tables->is_boss_equipment_item(dropped_item)) return nullptr;
    return tables->roll_guaranteed_boss_equipment(boss);
}
