/*
 * Rolls swordfish encounters and spawns the monster with stats scaled to the player's progress.
 * Control runs from spawn_at through the progression tier and its factors into
 * apply_progression_scaling, which rewrites the enemy's stats in place; the lava service then
 * multiplies health and damage a second time. Scaling works on whatever values the enemy holds at
 * that moment, so a second run on the same enemy would compound. One file-level tier override
 * serves both services.
 */
#include "src/resources/fishing/fishing_swordfish_service.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charge_base.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"
#include "src/scenes/entities/enemies/enemy_shooter/enemy_shooter.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
// Floors the scaled stat at 1, so a result of 0 or less becomes 1 for health, damage and coins
// alike.
int64_t scale(int64_t value, double factor) {
    return std::max<int64_t>(1, EnemyDamageScaling::scale_stat(value, factor));
}

// Prefers the enemy's own pointer and looks the child up by name when that is unset; the answer is
// null if the child is missing or of another type.
HealthComponent* health_of(Enemy* enemy) {
    if (enemy->health_component != nullptr) return enemy->health_component;
    return dynamic_cast<HealthComponent*>(enemy->find_child("HealthComponent", false));
}

void rescale_health(Enemy* enemy, double factor) {
    HealthComponent* health = health_of(enemy);
    if (health == nullptr) return;
    health->set_max_health(scale(health->get_max_health(), factor));
    // Refills from the maximum read back from the component, so the order matters: the new maximum
    // must be in place first. The health bar is then set up with the same number.
    health->set_current_health(health->get_max_health());
    if (enemy->health_bar != nullptr) enemy->health_bar->setup_health_bar(double(health->get_max_health()));
}

// Adds `made` to `parent` at `at`, drawn above the ground; answers the enemy.
Enemy* place(std::unique_ptr<Node> made, Vector2 at, Node* parent) {
    // The cast is unchecked, so callers must test the type first. The pointer is taken before the
    // move empties `made`; afterwards the parent owns the enemy and the caller only borrows it.
    auto* enemy = static_cast<Enemy*>(made.get());
    enemy->set_position(at);
    enemy->set_z_index(1);
    parent->add_child(std::move(made));
    return enemy;
}
} // namespace

double FishingSwordfishService::get_encounter_chance() {
    double chance = ENCOUNTER_CHANCE;
    if (auto* ads = autoload<DailyAdManager>()) {
        const double mult = ads->get_daily_random_equip_drop_chance_multiplier();
        // A multiplier that is not finite or not positive is ignored and leaves the base 0.1; a
        // multiplier of 2 gives 0.2.
        if (std::isfinite(mult) && mult > 0.0) chance *= mult;
    }
    return chance;
}

bool FishingSwordfishService::roll_encounter(RandomNumberGenerator& rng) {
    return rng.randf() < get_encounter_chance();
}

int64_t FishingSwordfishService::tier_for(int64_t best_day, int64_t current_day, int64_t best_depth) {
    // Best day 12, current day 15 and depth 40 give 15 days and so tier 40; a depth of 250 would
    // be cut to 200.
    const int64_t days = std::max(std::max<int64_t>(1, best_day), std::max<int64_t>(1, current_day));
    return std::clamp<int64_t>(std::max(days, best_depth), 1, MAX_SCALE_TIER);
}

namespace {
// Shared by both services, since the lava service forwards its tier request here. It stays in
// force until set again; negative input is stored as 0, which means the records decide.
int64_t g_tier_override = 0;
}

void FishingSwordfishService::set_tier_override(int64_t tier) { g_tier_override = std::max<int64_t>(0, tier); }

int64_t FishingSwordfishService::get_progression_tier() {
    if (g_tier_override > 0) return std::clamp<int64_t>(g_tier_override, 1, MAX_SCALE_TIER);
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return 1;
    return tier_for(pm->get_highest_survival_day(), pm->get_current_island_day(), pm->get_highest_dungeon_depth());
}

FishingSwordfishService::Factors FishingSwordfishService::factors_for_tier(int64_t tier) {
    tier = std::clamp<int64_t>(tier, 1, MAX_SCALE_TIER);
    // Tier 1 is the baseline: its offset of 0 leaves health, speed, loot and cooldown at factor 1.
    // Tier 11 has offset 10, which gives health 2.5, speed 1.5, loot 1.8 and cooldown 0.9.
    const double offset = double(tier - 1);
    Factors f{};
    f.health = 1.0 + HEALTH_SCALE_PER_TIER * offset;
    f.damage = EnemyDamageScaling::damage_multiplier(offset, DAMAGE_SCALE_PER_TIER, DAMAGE_LATE_GAME_PIVOT,
                                                     DAMAGE_LATE_GAME_ACCEL);
    f.speed = 1.0 + SPEED_SCALE_PER_TIER * offset;
    f.loot = 1.0 + LOOT_SCALE_PER_TIER * offset;
    // The floor of 0.55 is reached at offset 45, tier 46; higher tiers shorten cooldowns no
    // further.
    f.cooldown = std::clamp(1.0 - COOLDOWN_SCALE_PER_TIER * offset, 0.55, 1.0);
    f.speed_mult_cap = EnemyDamageScaling::move_speed_mult_cap(tier, MAX_SCALE_TIER);
    f.absolute_speed_cap = int64_t(std::round(EnemyDamageScaling::move_speed_absolute_cap(tier, MAX_SCALE_TIER)));
    return f;
}

void FishingSwordfishService::apply_progression_scaling(Enemy* enemy, int64_t tier) {
    if (enemy == nullptr || enemy->is_queued_for_deletion()) return;
    enemy->register_base_move_speed();
    tier = std::clamp<int64_t>(tier, 1, MAX_SCALE_TIER);
    const Factors f = factors_for_tier(tier);
    enemy->set_move_speed_mult_cap(f.speed_mult_cap);
    enemy->set_absolute_move_speed_cap(f.absolute_speed_cap);
    enemy->multiply_move_speed(f.speed);
    enemy->attack_damage = scale(enemy->attack_damage, f.damage);
    enemy->coin_drop_amount = scale(enemy->coin_drop_amount, f.loot);
    enemy->dungeon_depth = tier;
    enemy->special_drop_chance_override = -1.0;
    // Only the first matching branch applies, and an enemy of none of these types keeps its attack
    // timing. The floor of 2.0 holds at every tier: a cooldown of 3 at factor 0.55 would be 1.65
    // and becomes 2, and one that starts below 2 is raised to it.
    if (auto* charger = dynamic_cast<EnemyChargeBase*>(enemy)) {
        charger->charge_cooldown = std::max(2.0, charger->charge_cooldown * f.cooldown);
        charger->multiply_charge_speed(f.speed);
    } else if (auto* jumper = dynamic_cast<EnemyJumper*>(enemy)) {
        jumper->jump_cooldown = std::max(2.0, jumper->jump_cooldown * f.cooldown);
        jumper->multiply_jump_speed(f.speed);
    } else if (dynamic_cast<EnemyShooter*>(enemy) != nullptr) {
        // attack_speed shrinks with the cooldown factor, as the cooldowns above do, but stops at
        // 0.6.
        enemy->attack_speed = std::max(0.6, enemy->attack_speed * f.cooldown);
    }
    // Must follow the change to attack_damage, as it passes on the value held now.
    if (enemy->hit_area != nullptr) enemy->hit_area->set_damage(enemy->attack_damage);
    enemy->_sync_navigation_agent_speed();
    rescale_health(enemy, f.health);
}

Enemy* FishingSwordfishService::spawn_at(Vector2 world_position, Node* parent) {
    if (parent == nullptr || parent->is_queued_for_deletion()) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(ENEMY_SCENE);
    // A cast from null also gives null, so a failed instantiation and a wrong type leave by the
    // same exit, where the unique_ptr frees any node that was made.
    if (dynamic_cast<EnemySwordFish*>(made.get()) == nullptr) {
        push_warning("FishingSwordfishService: the swordfish scene did not make a swordfish");
        return nullptr;
    }
    Enemy* enemy = place(std::move(made), world_position, parent);
    apply_progression_scaling(enemy, get_progression_tier());
    enemy->switch_state(Enemy::State::IDLE);
    return enemy;
}

Enemy* FishingLavaSwordfishService::spawn_at(Vector2 world_position, Node* parent) {
    if (parent == nullptr || parent->is_queued_for_deletion()) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(ENEMY_SCENE);
    // Any Enemy will do here, which is all that the cast in place() relies on.
    if (dynamic_cast<Enemy*>(made.get()) == nullptr) {
        push_warning("FishingLavaSwordfishService: the lava swordfish scene did not make a monster");
        return nullptr;
    }
    Enemy* enemy = place(std::move(made), world_position, parent);
    enemy->set_scale({float(ELITE_SCALE), float(ELITE_SCALE)});
    FishingSwordfishService::apply_progression_scaling(enemy, get_progression_tier());
    // The elite factors come on top of the tier's: at tier 11 health is scaled by 2.5 and then by
    // 10.
    rescale_health(enemy, double(ELITE_HP_MULT));
    enemy->attack_damage = scale(enemy->attack_damage, double(ELITE_DMG_MULT));
    // The hit area was last given the damage before the elite factor, so it has to be told again.
    if (enemy->hit_area != nullptr) enemy->hit_area->set_damage(enemy->attack_damage);
    enemy->switch_state(Enemy::State::IDLE);
    return enemy;
}
