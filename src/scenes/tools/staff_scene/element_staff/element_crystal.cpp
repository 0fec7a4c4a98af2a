/*
 * Drives an orbiting companion that fires waves of homing orbs and occupies one slot on its owner.
 * begin decides once on whose behalf the crystal shoots, fires the first wave and turns processing
 * on; after that _process follows the owner, advances the orbit and counts down to the next wave.
 * Each wave resolves the stored weak references and picks its targets anew, so a freed player or
 * clone makes the wave return without firing. The ways of ending meet in _end, where the _ended
 * flag keeps the slot from being cleared and the signal from being sent twice.
 */
#include "src/scenes/tools/staff_scene/element_staff/element_crystal.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(ElementCrystal::SCENE_PATH, ElementCrystal)

namespace {
constexpr float EPS2 = 0.00000001f;

// A vector that is not finite or is shorter than 0.0001 px becomes straight right, so an orb
// spawned on its own aim point still gets a direction.
Vector2 unit_or_right(Vector2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || v.length_squared() < EPS2) return {1.0f, 0.0f};
    return v.normalized();
}
} // namespace

ElementCrystal::ElementCrystal() {
    set_name("ElementCrystal");
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    set_process(false);
}

// A null, freed or non-holder owner reads as an empty slot.
Node* ElementCrystal::get_crystal_of(Node* owner) {
    if (owner == nullptr || !is_instance_valid(owner)) return nullptr;
    if (auto* holder = dynamic_cast<ElementCrystalHolder*>(owner)) return holder->get_element_staff_crystal();
    return nullptr;
}

void ElementCrystal::register_crystal_on(Node* owner, Node* crystal) {
    if (owner == nullptr || !is_instance_valid(owner)) return;
    if (auto* holder = dynamic_cast<ElementCrystalHolder*>(owner)) holder->register_element_staff_crystal(crystal);
}

void ElementCrystal::clear_crystal_on(Node* owner, Node* crystal) {
    if (owner == nullptr || !is_instance_valid(owner)) return;
    if (auto* holder = dynamic_cast<ElementCrystalHolder*>(owner)) holder->clear_element_staff_crystal(crystal);
}

// With the default range and an item multiplier of 1.5 this gives 520 x 1.5 = 780 px. A range that
// is not finite or not positive falls back to 520 first.
double ElementCrystal::get_effective_range() const {
    double mult = _tool_data ? _tool_data->get_effective_range_multiplier() : 1.0;
    if (!std::isfinite(mult) || mult <= 0.0) mult = 1.0;
    const double base = std::isfinite(target_range) && target_range > 0.0 ? target_range : 520.0;
    return base * mult;
}

// Item damage 25 with a factor of 1.15 gives 28.75, rounded to 29. Item damage of zero or less
// counts as NO_ITEM_DAMAGE, and the result is at least 1.
int64_t ElementCrystal::get_orb_damage() const {
    int64_t d = _tool_data ? _tool_data->get_effective_base_damage() : NO_ITEM_DAMAGE;
    if (d <= 0) d = NO_ITEM_DAMAGE;
    const double scaled = double(d) * _damage_mult;
    return std::max<int64_t>(1, std::isfinite(scaled) ? int64_t(std::round(scaled)) : 1);
}

// A player body is its own account, a justice summon uses the account of its summon owner, and a
// raid defender is kept as the attacker of its player. For another kind of owner both references
// stay empty and no wave fires.
void ElementCrystal::begin(Node2D* owner_node, std::shared_ptr<ItemDataTool> tool_data, double damage_mult) {
    _owner = WeakRef<Node2D>(owner_node);
    _registered_on = WeakRef<Node>(owner_node);
    _tool_data = std::move(tool_data);
    _damage_mult = std::isfinite(damage_mult) ? std::max(MIN_DAMAGE_MULT, damage_mult) : 1.0;
    _account_player.reset();
    _defender.reset();
    if (dynamic_cast<PlayerBody*>(owner_node) != nullptr) {
        _account_player = WeakRef<Node>(owner_node);
    } else if (WeaponAiWielderUtil::is_justice_summon(owner_node)) {
        if (auto* ai = dynamic_cast<AiWeaponWielder*>(owner_node))
            _account_player = WeakRef<Node>(ai->get_summon_owner());
    } else if (WeaponAiWielderUtil::is_raid_defender(owner_node)) {
        _defender = WeakRef<Node2D>(owner_node);
    }
    // The wave at the end of this method leaves the countdown alone, so the second one follows
    // after this gap; from then on _process sets the interval.
    _fire_countdown = FIRST_WAVE_GAP_SEC;
    RandomNumberGenerator& rng = _rng != nullptr ? *_rng : RandomNumberGenerator::global();
    _angle = rng.randf_range(0.0, Math::TAU);
    // The anchor starts at its goal above the owner, so the smoothing in _process has no distance
    // to make up. The position must be set before _fire_wave, which spawns orbs there.
    const Vector2 at = owner_node != nullptr ? owner_node->get_global_position() : get_global_position();
    _anchor = at + Vector2(0.0f, float(orbit_height));
    set_global_position(_anchor + Vector2::from_angle(float(_angle)) * float(orbit_radius));
    _begun = true;
    _ended = false;
    set_process(true);
    _fire_wave();
}

void ElementCrystal::_process(double delta) {
    if (_ended || !_begun) return;
    Node2D* owner = _owner.get();
    if (owner == nullptr || owner->is_queued_for_deletion()) {
        _end();
        return;
    }
    const double k = std::max(MIN_FOLLOW_RATE, follow_smooth_rate);
    const Vector2 goal = owner->get_global_position() + Vector2(0.0f, float(orbit_height));
    // Exponential smoothing closes a share of the gap that depends on elapsed time, not on frame
    // count: rate 3 and 0.1 s close 1 - e^-0.3, about 26 percent.
    _anchor = _anchor.lerp(goal, float(1.0 - std::exp(-k * delta)));
    _angle += delta * orbit_speed;
    set_global_position(_anchor + Vector2::from_angle(float(_angle)) * float(orbit_radius));
    _fire_countdown -= delta;
    if (_fire_countdown <= 0.0) {
        _fire_wave();
        // The countdown restarts in full instead of carrying the overshoot, so one long frame
        // yields one wave. The floor keeps a zero interval from firing on each frame.
        _fire_countdown = std::max(MIN_WAVE_INTERVAL_SEC, wave_interval_sec);
    }
}

// A wave that finds no target returns before it is counted, and _process restarts the countdown
// anyway, so that wave is skipped rather than postponed.
void ElementCrystal::_fire_wave() {
    const int n = std::max(1, orbs_per_wave);
    const double r = get_effective_range();
    const double half_spread = Math::deg_to_rad(orb_spread_deg) * 0.5;
    const Vector2 spawn = get_global_position();
    const int64_t dmg = get_orb_damage();
    Node* account = _account_player.get();
    Node2D* defender = _defender.get();
    std::vector<Node2D*> targets;
    Node* parent = nullptr;
    Vector2 aim;
    if (account != nullptr) {
        parent = account->get_parent();
        if (auto* player = dynamic_cast<Player*>(account)) {
            targets = player->find_nearest_enemies_within(n, r);
            if (!targets.empty()) aim = player->get_enemy_auto_aim_point(targets.front());
        } else if (auto* around = dynamic_cast<Node2D*>(account)) {
            if (Node2D* one = WeaponAiWielderUtil::find_nearest_enemy_within(around, r)) targets.push_back(one);
            if (!targets.empty()) aim = WeaponAiWielderUtil::get_enemy_aim_point(targets.front());
        }
        if (targets.empty()) return;
    } else if (defender != nullptr) {
        auto* clone = dynamic_cast<Enemy*>(defender);
        Node2D* player = clone != nullptr ? clone->get_player() : nullptr;
        if (player == nullptr || player->get_global_position().distance_to(defender->get_global_position()) > r) return;
        targets.push_back(player);
        aim = player->get_global_position();
        parent = defender->get_parent();
    } else {
        return;
    }
    if (parent == nullptr) return;
    const Vector2 dir = unit_or_right(aim - spawn);
    ++_waves;
    for (int i = 0; i < n; ++i) {
        // Three orbs over 48 degrees turn by -24, 0 and 24. A single orb flies straight, which
        // also avoids dividing by n - 1 = 0.
        const double turn = n == 1 ? 0.0 : Math::lerp(-half_spread, half_spread, double(i) / double(n - 1));
        auto orb = std::make_unique<PlayerElementOrb>();
        // With fewer targets than orbs the surplus shares the last one: two targets and three orbs
        // use indices 0, 1, 1.
        Node2D* target = targets[size_t(std::min(i, int(targets.size()) - 1))];
        orb->setup(spawn, target, dir.rotated(float(turn)), dmg, orb_speed, account, TRAVEL_BUDGET_MULT * r, r);
        if (account == nullptr) orb->setup_for_raid_defender(defender);
        parent->add_child(std::move(orb));
    }
}

void ElementCrystal::_end() {
    if (_ended) return;
    // Set before the calls below, because leaving the tree comes back here through _exit_tree.
    _ended = true;
    set_process(false);
    clear_crystal_on(_registered_on.get(), this);
    finished.emit();
    queue_free();
}

void ElementCrystal::_exit_tree() {
    // A crystal left behind in a level its owner has left would hold the owner's slot for the whole trip.
    if (_begun && !_ended) _end();
    Node2D::_exit_tree();
}
