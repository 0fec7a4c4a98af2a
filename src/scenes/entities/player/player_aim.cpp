// Where the player wants to go and where it aims: keys, the interface's direction actions and the
// phone's left stick; the mouse on desktops, automatic aim at the nearest enemy, tree or rock on phones;
// the target searches that weapons, effects and pets reuse.
#include <algorithm>
#include <string_view>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

constexpr float kMinAimLengthSq = 0.0001f;
// Two direction vectors of one length may differ in their last bits: a diagonal of the keys is scaled down
// to length 1 and comes out a hair short of a straight one. Below this the two count as equally long.
constexpr float kInputLengthTieSq = 1e-5f;

Vector2 unit_or_right(Vector2 v) { return v.length_squared() < kMinAimLengthSq ? Vector2(1.0f, 0.0f) : v.normalized(); }

bool health_alive(Node* n) {
    auto* h = dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME));
    return h == nullptr || h->get_current_health() > 0;
}

bool valid_tree(Node* n) {
    // A standing tree, which takes the axe through its own get_hit (not the enemies' damage interface).
    auto* tree = dynamic_cast<Tree*>(n);
    return tree != nullptr && !tree->is_dead && health_alive(n);
}

bool valid_rock(Node* n) {
    auto* rock = dynamic_cast<Rock*>(n);
    return rock != nullptr && !rock->is_mined() && health_alive(n);
}

Vector2 read_joystick_output(Node* stick) {
    auto* joystick = dynamic_cast<VirtualJoystick*>(stick);
    return joystick != nullptr ? joystick->get_output() : Vector2();
}

} // namespace

bool Player::_is_mobile_platform() {
    const std::string os = OS::get_name();
    return os == "Android" || os == "iOS";
}

// ------------------------------------------------------------------------------------------------ movement

Node* Player::_find_left_joystick() const {
    if (Node* n = _left_virtual_joystick.get(); n != nullptr) return n;
    SceneTree* tree = get_tree();
    Node* scene = tree ? tree->get_current_scene() : nullptr;
    if (!scene) return nullptr;
    Node* found = nullptr;
    for (const char* path : JOYSTICK_PATHS)
        if ((found = scene->get_node_or_null(path)) != nullptr) break;
    if (!found) found = scene->find_child(JOYSTICK_NAME, true);
    _left_virtual_joystick = WeakRef<Node>(found);
    return found;
}

Vector2 Player::_get_left_virtual_joystick_vector() const {
    if (!_is_mobile_platform()) return Vector2();
    return read_joystick_output(_find_left_joystick());
}

Vector2 Player::get_movement_vector() const {
    if (auto* pm = autoload<PlayerManager>(); pm && pm->is_movement_input_blocked()) return Vector2();
    const Input& input = Input::get_singleton();
    Vector2 v = input.get_vector("move_left", "move_right", "move_up", "move_down");
    const Vector2 ui = input.get_vector("ui_left", "ui_right", "ui_up", "ui_down");
    // The interface's directions only when strictly longer: on a tie the movement keys stand (D with the
    // up arrow walks up and right, though the arrow alone is as long as the diagonal).
    if (ui.length_squared() > v.length_squared() + kInputLengthTieSq) v = ui;
    if (_is_mobile_platform()) {
        const Vector2 stick = _get_left_virtual_joystick_vector();
        if (stick != Vector2()) v = stick.normalized();
    }
    return v;
}

// ------------------------------------------------------------------------------------------------ aim

bool Player::_fishing_rod_has_soul_hook() const {
    // The rod's soul hook affix is read off its item.
    return equipped_tool_data && equipped_tool_data->affix_id == "soul_hook";
}

bool Player::_should_auto_aim_enemies() const {
    auto* placement = autoload<PlacementModeSource>(PlacementModeSource::NODE_NAME);
    if (placement && placement->is_placement_mode_active()) return false;
    if ((_tool_bits & PlayerToolKind::FISHING_ROD) && !_fishing_rod_has_soul_hook()) return false;
    return true;
}

double Player::get_mobile_auto_aim_range() const {
    if ((_tool_bits & PlayerToolKind::FISHING_ROD) && _fishing_rod_has_soul_hook()) return SOUL_HOOK_AUTO_AIM_RANGE;
    if (_tool_bits & PlayerToolKind::RANGED) return MOBILE_AUTO_AIM_RANGE * MOBILE_RANGED_AUTO_AIM_RANGE_MULT;
    return MOBILE_AUTO_AIM_RANGE;
}

Vector2 Player::get_effective_aim() const {
    Vector2 dir;
    if (!_is_mobile_platform()) {
        dir = Input::get_singleton().get_mouse_world_position() - get_global_position();
        return unit_or_right(dir);
    }
    dir = _should_auto_aim_enemies() ? _get_mobile_auto_aim_direction(get_global_position())
                                     : _get_mobile_manual_aim_direction();
    dir = unit_or_right(dir);
    aim_vector = dir;
    return dir;
}

Vector2 Player::_get_mobile_manual_aim_direction() const {
    const Vector2 move = get_movement_vector();
    if (move.length_squared() > kMinAimLengthSq) return move.normalized();
    if (aim_vector.length_squared() > kMinAimLengthSq) return aim_vector.normalized();
    return {1.0f, 0.0f};
}

Vector2 Player::_get_mobile_auto_aim_direction(Vector2 from_global) const {
    if (!_should_auto_aim_enemies()) return _get_mobile_manual_aim_direction();
    if (Node2D* target = _find_mobile_auto_aim_target()) {
        const Vector2 d = get_enemy_auto_aim_point(target) - from_global;
        if (d.length_squared() > kMinAimLengthSq) return d.normalized();
    }
    return _get_mobile_manual_aim_direction();
}

Node2D* Player::_find_mobile_auto_aim_target() const {
    // Searched afresh at every ask (the arrow, the facing, the hand and the attack ask several times a
    // frame): a swing or shot between two asks may kill, move or bring in a target, and the next ask must
    // see the world as it now is.
    const double range = get_mobile_auto_aim_range();
    Node2D* found = nullptr;
    if (_tool_bits & PlayerToolKind::AXE)
        found = _find_nearest_node2d_in_group(GameGroups::TREES, range, &valid_tree);
    else if (_tool_bits & PlayerToolKind::PICKAXE)
        found = _find_nearest_node2d_in_group(GameGroups::ROCK, range, &valid_rock);
    if (!found) found = _find_nearest_enemy_within(range);
    return found;
}

bool Player::_is_live_aim_target(Node2D* n) const {
    if (!n || n->is_queued_for_deletion()) return false;
    if (auto* d = dynamic_cast<DamageableTarget*>(n); d != nullptr && !d->is_damageable()) return false;
    auto* h = dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME));
    return h == nullptr || h->get_current_health() > 0;
}

Node2D* Player::_find_nearest_enemy_within(double range_px) const {
    SceneTree* tree = get_tree();
    if (!tree) return nullptr;
    const Vector2 me = get_global_position();
    const double range_sq = range_px * range_px;
    Node2D* best = nullptr;
    double best_sq = 0.0;
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* n2d = dynamic_cast<Node2D*>(n);
        if (!n2d) continue;
        const double dsq = double((n2d->get_global_position() - me).length_squared());
        if (dsq > range_sq || (best && dsq >= best_sq)) continue;
        if (!_is_live_aim_target(n2d)) continue;
        best = n2d;
        best_sq = dsq;
    }
    return best;
}

Node2D* Player::_find_nearest_node2d_in_group(const char* group, double range_px, bool (*filter)(Node*)) const {
    SceneTree* tree = get_tree();
    if (!tree) return nullptr;
    const Vector2 me = get_global_position();
    const double range_sq = range_px * range_px;
    Node2D* best = nullptr;
    double best_sq = 0.0;
    for (Node* n : tree->get_group_members(group)) {
        auto* n2d = dynamic_cast<Node2D*>(n);
        if (!n2d || n2d->is_queued_for_deletion()) continue;
        const double d = double((n2d->get_global_position() - me).length_squared());
        if (d > range_sq || (best && d >= best_sq)) continue;
        if (filter && !filter(n)) continue;
        best = n2d;
        best_sq = d;
    }
    return best;
}

std::vector<Node2D*> Player::find_nearest_enemies_within(int count, double range_px) const {
    std::vector<Node2D*> out;
    SceneTree* tree = get_tree();
    if (!tree || count <= 0) return out;
    const Vector2 me = get_global_position();
    const double range_sq = range_px * range_px;
    std::vector<std::pair<double, Node2D*>> found;
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* n2d = dynamic_cast<Node2D*>(n);
        if (!n2d) continue;
        const double dsq = double((n2d->get_global_position() - me).length_squared());
        if (dsq > range_sq || !_is_live_aim_target(n2d)) continue;
        found.emplace_back(dsq, n2d);
    }
    const size_t keep = std::min(found.size(), size_t(count));
    std::partial_sort(found.begin(), found.begin() + long(keep), found.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(keep);
    for (size_t i = 0; i < keep; ++i) out.push_back(found[i].second);
    return out;
}

Vector2 Player::get_enemy_auto_aim_point(Node* enemy) const {
    auto* e2d = dynamic_cast<Node2D*>(enemy);
    if (!e2d || !is_instance_valid(enemy)) return Vector2();
    if (auto* hurt = dynamic_cast<Node2D*>(enemy->get_node_or_null("HurtArea2D"))) {
        for (Node* c : hurt->get_children())
            if (auto* shape = dynamic_cast<CollisionShape2D*>(c)) return shape->get_global_position();
        return hurt->get_global_position();
    }
    if (auto* marker = dynamic_cast<Node2D*>(enemy->get_node_or_null("DamageSpawningPoint")))
        return marker->get_global_position();
    return e2d->get_global_position() + Vector2(0.0f, -16.0f);
}

double Player::_get_mobile_aim_range_strength() const {
    const Vector2 move = get_movement_vector();
    if (move.length_squared() > kMinAimLengthSq) return std::clamp(double(move.length()), 0.0, 1.0);
    return 1.0;
}

Vector2 Player::get_mobile_bow_aim_point(Vector2 from_global, double min_distance, double max_distance) const {
    const double far = max_distance > 0.0 ? max_distance : get_mobile_auto_aim_range();
    if (!_is_mobile_platform()) return from_global + Vector2(float(far), 0.0f);
    if (_should_auto_aim_enemies())
        if (Node2D* target = _find_mobile_auto_aim_target()) return get_enemy_auto_aim_point(target);
    const double dist = Math::lerp(min_distance, far, _get_mobile_aim_range_strength());
    return from_global + _get_mobile_manual_aim_direction() * float(dist);
}

Vector2 Player::get_mobile_placement_aim_point(double min_distance, double max_distance) const {
    if (!_is_mobile_platform()) return get_global_position() + Vector2(float(max_distance), 0.0f);
    const double dist = Math::lerp(min_distance, max_distance, _get_mobile_aim_range_strength());
    return get_global_position() + _get_mobile_manual_aim_direction() * float(dist);
}

Vector2 Player::get_drop_position() const { return get_global_position() + unit_or_right(get_effective_aim()); }

Vector2 Player::_get_blood_drain_beam_origin() const {
    return hand_pivot ? hand_pivot->get_global_position() : get_global_position();
}

Vector2 Player::get_hand_global_position() const { return _get_blood_drain_beam_origin(); }

Vector2 Player::_get_attack_target_position() const {
    if (!_is_mobile_platform()) return Input::get_singleton().get_mouse_world_position();
    const Vector2 from = _get_blood_drain_beam_origin();
    if (!_should_auto_aim_enemies())
        return from + _get_mobile_manual_aim_direction() * float(get_mobile_auto_aim_range());
    return get_mobile_bow_aim_point(from);
}

// ------------------------------------------------------------------------------------------------ attack input

namespace {
// The touch-screen button of an attack button node: the node itself or its first such child.
TouchScreenButton* touch_of(Node* button) {
    if (button == nullptr) return nullptr;
    if (auto* touch = dynamic_cast<TouchScreenButton*>(button)) return touch;
    for (Node* c : button->get_children())
        if (auto* touch = dynamic_cast<TouchScreenButton*>(c)) return touch;
    return nullptr;
}

// The first node named `name` below `node` that is or holds a touch-screen button, depth first.
Node* find_touch_holder(Node* node, std::string_view name) {
    for (Node* c : node->get_children()) {
        if (c->get_name() == name && touch_of(c) != nullptr) return c;
        if (Node* found = find_touch_holder(c, name)) return found;
    }
    return nullptr;
}
} // namespace

bool Player::_is_attack_button_pressed() const {
    Node* button = _mobile_attack_touch_button.get();
    if (!button) {
        SceneTree* tree = get_tree();
        Node* scene = tree ? tree->get_current_scene() : nullptr;
        button = scene ? scene->get_node_or_null(ATTACK_BUTTON_PATH) : nullptr;
        // The search below the scene is made once per scene (a scene without a button would repeat it every
        // frame); the path is tried again every frame, as before.
        if (scene && !touch_of(button) && scene->get_instance_id() != _attack_button_searched_scene) {
            _attack_button_searched_scene = scene->get_instance_id();
            button = find_touch_holder(scene, ATTACK_BUTTON_NAME);
        }
        _mobile_attack_touch_button = WeakRef<Node>(button);
        _attack_touch_counted = nullptr;
    }
    TouchScreenButton* touch = touch_of(button);
    if (!touch) return false;
    // A button met for the first time brings no presses from before.
    if (touch != _attack_touch_counted) {
        _attack_touch_counted = touch;
        _attack_touch_presses_seen = touch->get_press_count();
    }
    const bool tapped = touch->get_press_count() != _attack_touch_presses_seen;
    _attack_touch_presses_seen = touch->get_press_count();
    return touch->is_pressed() || tapped;
}

bool Player::_is_attack_input_active() const {
    const bool pending = _attack_press_pending;
    _attack_press_pending = false;
    // On phones only the attack button attacks (a tap elsewhere also arrives as a click).
    if (_is_mobile_platform()) return _is_attack_button_pressed();
    return Input::get_singleton().is_action_pressed("attack") || pending;
}

// ------------------------------------------------------------------------------------------------ facing, arrow

void Player::_update_ranged_weapon_aim() {
    update_facing_direction();
    if (hand_pivot) {
        const Vector2 d = _get_attack_target_position() - hand_pivot->get_global_position();
        float angle = d.angle();
        // The pivot sits under the mirrored visuals: facing left, its rotation mirrors too.
        if (get_facing_direction() < 0) angle = float(Math::PI) - angle;
        hand_pivot->set_rotation(angle);
    }
}

void Player::_update_direction_indicator_rotation() {
    if (direction_indicator) direction_indicator->set_rotation(get_effective_aim().angle());
}
