/*
 * Starts and guards the drain skill on top of the plain staff's attack. `try_start_skill_burst`
 * picks targets by the wielder's kind, places a drain effect beside the wielder and sets
 * `_draining`. While that flag is up, shots, a second cast and the attack clip's end are held
 * back. The effect's `finished` signal lowers the flag and ends the attack visual; cancelling or
 * leaving the tree goes through `_stop_drain` instead, which cuts the signal first.
 */
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/bloodthirsty_staff.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/blood_drain_skill_effect.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(BloodthirstyStaff::SCENE_PATH, BloodthirstyStaff)

BloodthirstyStaff::BloodthirstyStaff() {
    set_name("BloodthirstyStaff");
    if (Sprite2D* sprite = get_sprite()) sprite->set_texture(TextureLoader::load(TEXTURE));
}

// A multiplier of 1.5 gives 480 px; one that is non-finite, 0 or negative counts as 1.
double BloodthirstyStaff::get_drain_range() const {
    double mult = current_tool_data ? current_tool_data->get_effective_range_multiplier() : 1.0;
    if (!std::isfinite(mult) || mult <= 0.0) mult = 1.0;
    return DRAIN_RANGE_BASE * mult;
}

namespace {
// The nearest live enemies around `around`, nearest first, at most DRAIN_TARGET_COUNT.
std::vector<Node2D*> nearest_around(Node* around, double range) {
    // A `Player` does its own search; any other centre falls through to the scan of the enemy
    // group below.
    if (auto* player = dynamic_cast<Player*>(around))
        return player->find_nearest_enemies_within(BloodthirstyStaff::DRAIN_TARGET_COUNT, range);
    std::vector<Node2D*> out;
    auto* body = dynamic_cast<Node2D*>(around);
    SceneTree* tree = body != nullptr ? body->get_tree() : nullptr;
    if (tree == nullptr) return out;
    std::vector<std::pair<double, Node2D*>> found;
    const Vector2 at = body->get_global_position();
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Node2D*>(n);
        // The centre itself is skipped, since a body that belongs to the enemy group would
        // otherwise be its own nearest target.
        if (e == nullptr || e == body || !BloodDrainSkillEffect::is_valid_target(e)) continue;
        if (auto* d = dynamic_cast<DamageableTarget*>(n); d != nullptr && !d->is_damageable()) continue;
        // Squared distances give the same order without a root; 320 px compares as 102400, and the
        // edge counts as inside.
        const double d2 = double((e->get_global_position() - at).length_squared());
        if (d2 <= range * range) found.emplace_back(d2, e);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < found.size() && i < size_t(BloodthirstyStaff::DRAIN_TARGET_COUNT); ++i)
        out.push_back(found[i].second);
    return out;
}
} // namespace

// Has no side effects, so the caller can refuse an empty result before anything is spent. A
// wielder that is neither clone, summon nor player gets no targets.
std::vector<Node2D*> BloodthirstyStaff::collect_targets() const {
    Node* wielder = get_wielder();
    const double r = get_drain_range();
    if (WeaponAiWielderUtil::is_raid_defender(wielder)) {
        auto* clone = dynamic_cast<Enemy*>(wielder);
        Node2D* player = clone != nullptr ? clone->get_player() : nullptr;
        if (player != nullptr && player->get_global_position().distance_to(clone->get_global_position()) <= r)
            return {player};
        return {};
    }
    if (WeaponAiWielderUtil::is_justice_summon(wielder)) {
        // The range is measured from the owner, not the summon, so a target may lie farther than
        // `r` from the summon itself. Without an owner there are no targets.
        auto* ai = dynamic_cast<AiWeaponWielder*>(wielder);
        Node* owner = ai != nullptr ? ai->get_summon_owner() : nullptr;
        return owner != nullptr ? nearest_around(owner, r) : std::vector<Node2D*>{};
    }
    if (dynamic_cast<PlayerBody*>(wielder) != nullptr) return nearest_around(wielder, r);
    return {};
}

bool BloodthirstyStaff::can_use_skill() const {
    if (_draining) return false;
    return Staff::can_use_skill();
}

bool BloodthirstyStaff::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    const std::vector<Node2D*> targets = collect_targets();
    if (targets.empty()) return false;
    Node* wielder = get_wielder();
    WeaponAiWielderUtil::notify_weapon_skill_used(wielder, current_tool_data.get(), skill_cooldown);
    _stop_drain();
    auto* body = dynamic_cast<Node2D*>(wielder);
    Node* parent = body != nullptr ? body->get_parent() : nullptr;
    if (parent == nullptr) return false;
    // The effect is a sibling of the wielder, not a child of the staff, so it does not leave the
    // tree with the staff; `_exit_tree` has to stop it.
    auto* drain = static_cast<BloodDrainSkillEffect*>(parent->add_child(std::make_unique<BloodDrainSkillEffect>()));
    _drain = WeakRef<BloodDrainSkillEffect>(drain);
    // The handler holds the id and looks the staff up again, so it does nothing if the staff is
    // gone by then.
    const ObjectID self_id = get_instance_id();
    _drain_connection = drain->finished.connect(
        [self_id]() {
            auto* self = dynamic_cast<BloodthirstyStaff*>(ObjectDB::get_instance(self_id));
            if (self == nullptr) return;
            self->_drain.reset();
            self->_draining = false;
            self->finish_attack_visual();
        },
        this, CONNECT_ONE_SHOT);
    const double duration =
        WeaponAiWielderUtil::is_raid_defender(wielder) ? DEFENDER_DRAIN_DURATION_SEC : DRAIN_DURATION_SEC;
    // Raised before the clip starts, because `shoot_projectile` and `on_animation_finished` read
    // it to hold back the normal attack.
    _draining = true;
    // The rate per second becomes a share per tick: 2.0 x 0.3 = 0.6, so a base of 50 gives 30 raw.
    // Ticks fall at 0.3 to 1.8 s in a 2 s drain, six in all, and eight fit into 2.5 s.
    drain->begin(body, targets, current_tool_data, DRAIN_DAMAGE_MULT_PER_SEC * DRAIN_TICK_SEC, duration, DRAIN_TICK_SEC,
                 DRAIN_LIFESTEAL_RATIO);
    play_attack_animation();
    return true;
}

// Leaves the attack visual alone, unlike the `finished` handler; `cancel_attack` and `_exit_tree`
// go on to the base class after it.
void BloodthirstyStaff::_stop_drain() {
    _drain_connection.disconnect();
    if (BloodDrainSkillEffect* drain = _drain.get()) drain->abort();
    _drain.reset();
    _draining = false;
}

void BloodthirstyStaff::shoot_projectile() {
    if (_draining) return;
    Staff::shoot_projectile();
}

void BloodthirstyStaff::cancel_attack(bool reset_shot_streak) {
    _stop_drain();
    Staff::cancel_attack(reset_shot_streak);
}

void BloodthirstyStaff::on_animation_finished(const std::string& animation) {
    // The clip may end before the drain does. The base handling is skipped then, and the
    // `finished` handler closes the visual.
    if (animation != ANIM_ATTACK || _draining) return;
    Staff::on_animation_finished(animation);
}

void BloodthirstyStaff::_exit_tree() {
    _stop_drain();
    Staff::_exit_tree();
}
