/*
 * Lets the end of an attack animation either launch homing orbs or merely close a skill cast. The
 * skill sets its crystal right away in try_start_skill_burst, and _skill_cast_active then tells
 * on_animation_finished that this animation must not fire. The crystal is held by the wielder's
 * slot, while the staff keeps just a weak reference and a one-shot connection to it. That is why
 * setup picks up a crystal already in the slot and _exit_tree lets go without ending it.
 */
#include "src/scenes/tools/staff_scene/element_staff/element_staff.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_crystal.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(ElementStaff::SCENE_PATH, ElementStaff)

ElementStaff::ElementStaff() {
    set_name("ElementStaff");
    // No projectile scene is needed, since fire_orb_fan builds its orbs directly.
    projectile_scene.clear();
    if (Sprite2D* sprite = get_sprite()) sprite->set_texture(TextureLoader::load(TEXTURE));
    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_color(Color(0.55f, 0.75f, 1.0f, 1.0f));
    _light->set_energy(0.5f);
    _light->set_texture_scale(0.3f);
    _light->set_position(Vector2(18.0f, 0.0f));
}

double ElementStaff::get_target_range() const {
    double mult = current_tool_data ? current_tool_data->get_effective_range_multiplier() : 1.0;
    if (!std::isfinite(mult) || mult <= 0.0) mult = 1.0;
    return TARGET_RANGE_BASE * mult;
}

// The result never drops below 1: damage 4 with factor 0.05 gives 0.2, which rounds to 0 and is
// raised to 1.
int64_t ElementStaff::get_orb_damage(double factor) const {
    int64_t d = current_tool_data ? current_tool_data->get_effective_base_damage() : NO_ITEM_DAMAGE;
    if (d <= 0) d = NO_ITEM_DAMAGE;
    const double scaled = double(d) * factor;
    return std::max<int64_t>(1, std::isfinite(scaled) ? int64_t(std::round(scaled)) : 1);
}

Node2D* ElementStaff::get_crystal_owner() const {
    Node* wielder = get_wielder();
    if (dynamic_cast<ElementCrystalHolder*>(wielder) != nullptr) return dynamic_cast<Node2D*>(wielder);
    return nullptr;
}

// The staff's own reference is tried first, then the owner's slot, which also finds a crystal set
// through another staff. An ended crystal counts as none even while its deletion is still queued.
ElementCrystal* ElementStaff::get_crystal() const {
    if (ElementCrystal* mine = _crystal.get(); mine != nullptr && !mine->is_ended()) return mine;
    auto* held = dynamic_cast<ElementCrystal*>(ElementCrystal::get_crystal_of(get_crystal_owner()));
    return (held != nullptr && !held->is_ended()) ? held : nullptr;
}

bool ElementStaff::can_use_skill() const {
    if (_skill_cast_active || get_crystal() != nullptr) return false;
    return Staff::can_use_skill();
}

// The crystal is set before the cast flag and the skill notice, so a refused start leaves no cast
// running and reports no skill as used.
bool ElementStaff::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    if (!_start_crystal()) return false;
    _skill_cast_active = true;
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    play_attack_animation();
    return true;
}

void ElementStaff::_listen_to_crystal(ElementCrystal* crystal) {
    // The old connection is cut first, so the end of an earlier crystal cannot reset the reference
    // to the new one. A null crystal just stops the listening.
    _crystal_connection.disconnect();
    _crystal = WeakRef<ElementCrystal>(crystal);
    if (crystal == nullptr) return;
    // The callback captures ids instead of pointers and looks both objects up when it runs, so it
    // does nothing once the staff has been freed.
    const ObjectID self_id = get_instance_id();
    const ObjectID crystal_id = crystal->get_instance_id();
    _crystal_connection = crystal->finished.connect(
        [self_id, crystal_id]() {
            auto* self = dynamic_cast<ElementStaff*>(ObjectDB::get_instance(self_id));
            if (self == nullptr) return;
            ElementCrystal::clear_crystal_on(self->get_crystal_owner(),
                                             dynamic_cast<Node*>(ObjectDB::get_instance(crystal_id)));
            self->_crystal.reset();
        },
        this, CONNECT_ONE_SHOT);
}

bool ElementStaff::_start_crystal() {
    Node2D* owner = get_crystal_owner();
    if (owner == nullptr || get_crystal() != nullptr) return false;
    Node* parent = owner->get_parent();
    if (parent == nullptr) return false;
    // The crystal becomes a sibling of its owner, not a child, so the owner's movement does not
    // carry it along and it can trail behind.
    auto* crystal = static_cast<ElementCrystal*>(parent->add_child(std::make_unique<ElementCrystal>()));
    // Connected before begin, so that an end during begin still reaches this staff. The slot is
    // then filled only with a crystal that is still running.
    _listen_to_crystal(crystal);
    crystal->begin(owner, current_tool_data, CRYSTAL_ORB_DAMAGE_MULT);
    if (!crystal->is_ended()) ElementCrystal::register_crystal_on(owner, crystal);
    return true;
}

// A live crystal in the wielder's slot is adopted by listening to it, so _crystal points at it and
// is reset when it ends.
void ElementStaff::setup(Node* new_wielder, std::shared_ptr<ItemDataTool> tool_data) {
    Staff::setup(new_wielder, std::move(tool_data));
    if (auto* held = dynamic_cast<ElementCrystal*>(ElementCrystal::get_crystal_of(get_crystal_owner()));
        held != nullptr && !held->is_ended())
        _listen_to_crystal(held);
}

// Cancelling drops only the cast; a crystal that the cast has already set stays.
void ElementStaff::cancel_attack(bool reset_shot_streak) {
    _skill_cast_active = false;
    Staff::cancel_attack(reset_shot_streak);
}

void ElementStaff::on_animation_finished(const std::string& animation) {
    if (animation != ANIM_ATTACK) return;
    // Shots and skill casts share one animation. The flag is cleared and the method returns here,
    // so the end of a cast does not also launch an orb.
    if (_skill_cast_active) {
        _skill_cast_active = false;
        finish_attack_visual();
        return;
    }
    shoot_projectile();
}

void ElementStaff::shoot_projectile() { fire_orb_fan(1.0); }

Node2D* ElementStaff::find_hunt_target(Node2D* summon, double range) const {
    SceneTree* tree = get_tree();
    if (tree == nullptr || summon == nullptr) return nullptr;
    Node2D* best = nullptr;
    // Distances are compared squared, with the range as the first record: at range 480 an enemy
    // exactly 480 px away still qualifies, as 230400 <= 230400.
    double best_d2 = range * range;
    const Vector2 at = summon->get_global_position();
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Node2D*>(n);
        if (e == nullptr || e == summon || e->is_queued_for_deletion()) continue;
        // Only a node that implements DamageableTarget can be ruled out here; other group members
        // stay candidates.
        if (auto* d = dynamic_cast<DamageableTarget*>(n); d != nullptr && !d->is_damageable()) continue;
        const double d2 = double((e->get_global_position() - at).length_squared());
        if (d2 <= best_d2) {
            best_d2 = d2;
            best = e;
        }
    }
    return best;
}

// Each kind of wielder fills in parent, account, spawn point, direction and targets, and one
// shared loop launches the orbs. A missing wielder, player or parent gives an empty result,
// whereas a missing target does not stop the shot.
std::vector<Node*> ElementStaff::fire_orb_fan(double factor) {
    std::vector<Node*> launched;
    Node* wielder = get_wielder();
    if (wielder == nullptr) return launched;
    const bool defender = WeaponAiWielderUtil::is_raid_defender(wielder);
    const bool summon = !defender && WeaponAiWielderUtil::is_justice_summon(wielder);
    const int n = NORMAL_ORB_COUNT;
    const double r = get_target_range();
    const int64_t dmg = get_orb_damage(factor);
    Node* parent = nullptr;
    Node* account = nullptr;
    std::vector<Node2D*> targets;
    Vector2 spawn;
    Vector2 dir;
    if (defender || summon) {
        auto* clone = dynamic_cast<Node2D*>(wielder);
        if (clone == nullptr || (summon && !clone->is_inside_tree())) return launched;
        parent = clone->get_parent();
        spawn = _get_spawn_global();
        dir = _resolve_defender_shoot_direction(spawn);
        if (defender) {
            if (auto* enemy = dynamic_cast<Enemy*>(wielder); enemy != nullptr && enemy->get_player() != nullptr)
                targets.push_back(enemy->get_player());
        } else {
            // Orbs of a summon search around the summon's owner later in flight, although this
            // first target is sought around the summon itself.
            if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder)) account = ai->get_summon_owner();
            if (Node2D* hunt = find_hunt_target(clone, r)) targets.push_back(hunt);
        }
    } else {
        PlayerBody* player = WeaponAiWielderUtil::current_player();
        if (player == nullptr) return launched;
        account = player;
        parent = player->get_parent();
        spawn = _get_spawn_global();
        dir = _resolve_player_shoot_direction(spawn);
        if (auto* full = dynamic_cast<Player*>(player))
            targets = full->find_nearest_enemies_within(n, r);
        else if (Node2D* one = WeaponAiWielderUtil::find_nearest_enemy_within(player, r))
            targets.push_back(one);
    }
    if (parent == nullptr) return launched;
    // Guards against a direction without length, which could not be turned into a heading.
    if (dir.length_squared() < DIRECTION_EPS2) dir = Vector2(1.0f, 0.0f);
    _play_shoot_sfx();
    const double half = Math::deg_to_rad(NORMAL_ORB_SPREAD_DEG) * 0.5;
    for (int i = 0; i < n; ++i) {
        const double turn = n == 1 ? 0.0 : Math::lerp(-half, half, double(i) / double(n - 1));
        // Without a target the orb starts with null, flies along dir and looks for an enemy itself
        // on the way.
        Node2D* target = targets.empty() ? nullptr : targets[size_t(std::min(i, int(targets.size()) - 1))];
        auto orb = std::make_unique<PlayerElementOrb>();
        // The order matters: setup resets the orb to player mode, so the mode calls follow it, and
        // both come before add_child because entering the tree applies the hit settings of the
        // mode.
        orb->setup(spawn, target, dir.rotated(float(turn)), dmg, ORB_SPEED, account, TRAVEL_BUDGET_MULT * r, r);
        if (defender)
            orb->setup_for_raid_defender(wielder);
        else if (summon)
            orb->setup_for_ally_summon(wielder);
        launched.push_back(parent->add_child(std::move(orb)));
    }
    return launched;
}

void ElementStaff::_enter_tree() {
    Staff::_enter_tree();
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
}

void ElementStaff::_exit_tree() {
    // Nothing is lost by disconnecting, since the crystal clears its owner's slot itself when it
    // ends.
    _crystal_connection.disconnect();
    // The owner keeps its crystal when the staff goes (another tool, a new level).
    if (ElementCrystal* crystal = _crystal.get(); crystal != nullptr && !crystal->is_ended())
        ElementCrystal::register_crystal_on(get_crystal_owner(), crystal);
    _crystal.reset();
    Staff::_exit_tree();
}
