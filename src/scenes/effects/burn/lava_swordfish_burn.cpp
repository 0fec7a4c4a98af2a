/*
 * Puts a ticking burn on the player, using LavaSwordWeaponBurn's rules for the numbers, with a
 * clock that waits while the player cannot be hurt. attach() creates or refreshes the burn,
 * refresh() also renews the debuff entry, and _process() hands due ticks to deal_tick(), which
 * applies armour affixes and damage reduction before the player takes the hit. clean_up() ends the
 * burn once and takes down the flames and the debuff entry together.
 */
#include "src/scenes/effects/burn/lava_swordfish_burn.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "src/components/health_component.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"

namespace {
constexpr double TICK_EPSILON = 1e-9;
} // namespace

LavaSwordfishBurn::LavaSwordfishBurn() { set_name(NODE_NAME); }

LavaSwordfishBurn* LavaSwordfishBurn::attach(Node* player_node, double tick_damage, double duration) {
    auto* player = dynamic_cast<Player*>(player_node);
    if (player == nullptr || !is_instance_valid(player) || player->is_queued_for_deletion()) return nullptr;
    if (auto* running = dynamic_cast<LavaSwordfishBurn*>(player->find_child(NODE_NAME, false));
        running != nullptr && !running->is_queued_for_deletion() && !running->_ended) {
        running->refresh(tick_damage, duration);
        return running;
    }
    auto made = std::make_unique<LavaSwordfishBurn>();
    LavaSwordfishBurn* burn = made.get();
    burn->_tick_damage = LavaSwordWeaponBurn::tick_from(tick_damage);
    BurnDebuffVfx::attach(player, VFX_NODE_NAME);
    player->add_child(std::move(made));
    // Has to follow add_child(): refresh() finds the player through get_parent() and would
    // otherwise skip the debuff entry.
    burn->refresh(tick_damage, duration);
    return burn;
}

void LavaSwordfishBurn::refresh(double tick_damage, double duration) {
    _tick_damage = LavaSwordWeaponBurn::tick_from(tick_damage);
    _duration = LavaSwordWeaponBurn::duration_from(duration);
    _total_ticks = LavaSwordWeaponBurn::ticks_for(_duration);
    _accumulator = 0.0;
    _ticks_done = 0;
    if (auto* player = dynamic_cast<Player*>(get_parent())) set_debuff_entry(player);
}

void LavaSwordfishBurn::set_debuff_entry(Player* player) {
    if (player->buff_component == nullptr) return;
    // The tick is written into the text, so a new tick needs a new entry. The amount shown is the
    // one before affixes and reduction.
    const std::string description =
        TextFormat::fill(LocaleManager::tr(DEBUFF_DESCRIPTION), {std::to_string(_tick_damage)});
    player->buff_component->apply_debuff(DEBUFF_ID, _duration, LocaleManager::tr(DEBUFF_NAME), description, "", 1.0,
                                         0.0, true);
}

void LavaSwordfishBurn::_process(double delta) {
    if (_ended) return;
    auto* player = dynamic_cast<Player*>(get_parent());
    if (player == nullptr || player->is_queued_for_deletion()) {
        _ended = true;
        queue_free();
        return;
    }
    if (player->health_component == nullptr || player->health_component->get_current_health() <= 0) {
        clean_up(player);
        return;
    }
    // Returning before delta is added keeps invincible time out of the clock. With 0.5 s of
    // invincibility after each hit, ten ticks take 0.3 + 9 x 0.8 = 7.5 s.
    if (!player->can_take_damage) return;
    _accumulator += delta;
    const ObjectID self = get_instance_id();
    while (_accumulator >= TICK_INTERVAL - TICK_EPSILON) {
        _accumulator = std::max(0.0, _accumulator - TICK_INTERVAL);
        // Counted before it is dealt, so a tick that the affixes absorb still uses up one of the
        // total.
        ++_ticks_done;
        deal_tick(player);
        if (!ObjectDB::is_valid(self) || _ended) return;
        if (_ticks_done >= _total_ticks) {
            clean_up(player);
            return;
        }
        // The tick's invincibility stops this frame's ticking; the time left over is kept, as the enemy
        // burn keeps it, and counts on once the player can be hurt again.
        if (!player->can_take_damage) return;
    }
}

void LavaSwordfishBurn::deal_tick(Player* player) {
    HealthComponent* health = player->health_component;
    if (!player->can_take_damage || health == nullptr || health->get_current_health() <= 0) return;
    int64_t amount = _tick_damage;
    if (PlayerArmourAffixHooks* affixes = PlayerAffixLinks::armour_affixes())
        amount = affixes->process_incoming_damage(player, amount);
    // A fully absorbed tick stops here without the damage call and its invincibility.
    if (amount <= 0) return;
    const int64_t before = health->get_current_health();
    // Capped at the hit points left: 20 after reduction against 12 remaining passes on 12.
    const int64_t effective = std::min(health->compute_damage_taken(amount), before);
    player->take_damage(effective, PLAYER_INVINCIBLE_SEC, false, nullptr);
    // The health component is checked again because the hit may have freed it, and the bar changes
    // only when hit points were really lost.
    if (is_instance_valid(health) && health->get_current_health() < before)
        player->change_health_bar_value(health->get_current_health());
}

void LavaSwordfishBurn::clean_up(Player* player) {
    if (_ended) return;
    _ended = true;
    BurnDebuffVfx::remove(player, VFX_NODE_NAME);
    if (player != nullptr && player->buff_component != nullptr) player->buff_component->remove_debuff(DEBUFF_ID);
    queue_free();
}

void LavaSwordfishBurn::_exit_tree() {
    Node* player = get_parent();
    // Matters when the burn leaves the tree without clean_up() while the player stays.
    if (player != nullptr && !player->is_queued_for_deletion()) BurnDebuffVfx::remove(player, VFX_NODE_NAME);
    Node::_exit_tree();
}
