/*
 * Rolls at most one ingredient for a dead monster: first a chance by rank, then a uniform pick
 * from the pool listed under its scene name, then a template load by path. The service only
 * chooses the generator and forwards to the static roll.
 */
#include "src/resources/items/ingredients/enemy_ingredient_drops.hpp"

#include "engine/core/rng.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

std::string EnemyIngredientDrops::scene_name_of(const std::string& scene_path) {
    const size_t slash = scene_path.find_last_of('/');
    std::string name = slash == std::string::npos ? scene_path : scene_path.substr(slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

double EnemyIngredientDrops::drop_chance(bool is_elite, bool is_boss) {
    // Boss rank wins over elite: a boss that is also elite stays at 0.1, without the bonus.
    if (is_boss) return BOSS_DROP_CHANCE;
    return BASE_DROP_CHANCE + (is_elite ? ELITE_DROP_BONUS : 0.0);
}

const char* EnemyIngredientDrops::pick_item_path(RandomNumberGenerator& rng, const std::string& scene_name) {
    for (const Pool& pool : PREFERRED_DROPS) {
        if (scene_name != pool.scene_name) continue;
        // Counting stops at the first null, so the entries of a pool must come first and number at
        // least one. "enemy_giant" counts 2 and draws index 0 or 1.
        int64_t count = 0;
        while (count < int64_t(pool.items.size()) && pool.items[size_t(count)] != nullptr) ++count;
        return pool.items[size_t(rng.randi_range(0, count - 1))];
    }
    return UNKNOWN_MEAT;
}

std::shared_ptr<ItemData> EnemyIngredientDrops::roll_ingredient(RandomNumberGenerator& rng, const Node* node) {
    if (node == nullptr) return nullptr;
    const auto* enemy = dynamic_cast<const Enemy*>(node);
    const bool boss = enemy != nullptr && enemy->is_boss();
    const bool elite = enemy != nullptr && enemy->is_elite();
    // A node that is not an Enemy still rolls, at the base chance.
    if (rng.randf() > drop_chance(elite, boss)) return nullptr;
    const char* path = pick_item_path(rng, scene_name_of(node->get_scene_file_path()));
    return ItemTemplates::load_item(path, "EnemyIngredientDrops");
}

std::shared_ptr<ItemData> EnemyIngredientDropService::roll_ingredient(Enemy* enemy) {
    return EnemyIngredientDrops::roll_ingredient(rng != nullptr ? *rng : RandomNumberGenerator::global(), enemy);
}
