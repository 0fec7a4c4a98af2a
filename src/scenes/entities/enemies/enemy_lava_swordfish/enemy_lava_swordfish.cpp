/*
 * Builds on the sword fish by giving it its own stats and a burn that follows its hits. Entering
 * the tree stores this enemy's instance id on the hit area, and that mark leads back to
 * apply_bullet_burn_to_player, which rolls the chance and attaches the effect. Numbers that are
 * not finite are replaced before use.
 */
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/scenes/effects/burn/lava_swordfish_burn.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/player/player.hpp"

QM_REGISTER_SCENE(EnemyLavaSwordFish::SCENE_PATH, EnemyLavaSwordFish)

namespace {

constexpr const char* CORPSE = "res://scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish_corpse";

const bool g_corpse = EnemySceneKit::register_corpse(CORPSE, "res://assets/Enemies/enemy_lava_swordfish/corpse");

} // namespace

EnemyLavaSwordFish::EnemyLavaSwordFish()
    : EnemySwordFish(fish_spec("res://assets/Enemies/enemy_lava_swordfish/enemy_lava_swordfish", 150)) {
    set_name("EnemyLavaSwordFish");
    speed = 30;
    attack_damage = 18;
    lava_burn_duration = ToolAffix::LEGENDARY_BURN_DURATION;
    corpse_packed = CORPSE;
}

void EnemyLavaSwordFish::_enter_tree() {
    const bool first = !is_set_up() && !_resolve_tried;
    EnemySwordFish::_enter_tree();
    if (!first || hit_area == nullptr) return;
    hit_area->set_meta(HitArea2D::ENEMY_BULLET_BURN_SOURCE_META, Variant(get_instance_id()));
}

double EnemyLavaSwordFish::lava_burn_tick_damage() const {
    // With the defaults, 18 x 0.18 gives 3.24 a tick. A ratio that is not finite counts as 0, and
    // the floor then gives 1.
    const double ratio = std::isfinite(lava_burn_damage_ratio) ? lava_burn_damage_ratio : 0.0;
    return std::max(1.0, double(attack_damage) * ratio);
}

void EnemyLavaSwordFish::apply_bullet_burn_to_player(Node* player) {
    (void)player; // the burn goes to this fish's own target, as every enemy's burning hit does
    const double chance = std::isfinite(lava_burn_apply_chance) ? std::clamp(lava_burn_apply_chance, 0.0, 1.0) : 0.0;
    // At chance 1 no random number is drawn, so the burn cannot miss by chance.
    if (chance < 1.0 && randf() > chance) return;
    Node2D* target = get_player();
    if (target == nullptr || target->is_queued_for_deletion() || dynamic_cast<Player*>(target) == nullptr) return;
    // A zero, negative or non-finite duration becomes 0.3 s.
    const double duration = std::isfinite(lava_burn_duration) && lava_burn_duration > 0.0 ? lava_burn_duration : 0.3;
    LavaSwordfishBurn::attach(target, lava_burn_tick_damage(), duration);
}
