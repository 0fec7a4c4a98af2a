/*
 * Keeps a fan of flying blades behind an owner and sends them out one at a time. Call setup before
 * adding the controller to the tree, because entering it spawns the blades with the values stored
 * then. Each physics step moves the rest positions with the owner's aim and, once per interval,
 * gives one idle blade a turn. Owner and blades are held as object ids and looked up anew, so
 * either may be freed elsewhere; when the owner is gone, the controller ends its blades and
 * itself.
 */
#include "src/scenes/tools/sword_scene/six_flying_swords_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/effects/flying_sword/six_sword_blade.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(SixFlyingSwordsController::SCENE_PATH, SixFlyingSwordsController)

SixFlyingSwordsController::SixFlyingSwordsController() {
    set_name("SixFlyingSwordsController");
    _blade_ids.reserve(BLADE_COUNT);
}

void SixFlyingSwordsController::setup(Node2D* owner_player, int64_t dmg, double spd, double range_px) {
    _owner_id = owner_player != nullptr ? owner_player->get_instance_id() : ObjectID();
    damage = std::max<int64_t>(1, dmg);
    // The finite test is needed because a NaN speed would otherwise depend on argument order in
    // std::max; speeds under 120 are raised to it.
    speed = std::max(120.0, std::isfinite(spd) ? spd : 120.0);
    target_range = std::isfinite(range_px) ? std::max(0.0, range_px) : 0.0;
}

SixSwordBlade* SixFlyingSwordsController::get_blade(int index) const {
    // Null is also the answer for a slot whose blade could not be made or has since been freed, so
    // callers must check.
    if (index < 0 || size_t(index) >= _blade_ids.size()) return nullptr;
    return dynamic_cast<SixSwordBlade*>(ObjectDB::get_instance(_blade_ids[size_t(index)]));
}

Node2D* SixFlyingSwordsController::get_owner_node() const {
    auto* owner = dynamic_cast<Node2D*>(ObjectDB::get_instance(_owner_id));
    // An owner already queued for deletion counts as gone, which lets the controller shut down
    // without waiting for the actual free.
    return owner != nullptr && !owner->is_queued_for_deletion() ? owner : nullptr;
}

Vector2 SixFlyingSwordsController::rest_offset_for(int index, Vector2 aim) {
    const Vector2 back = (-aim).normalized();
    const Vector2 side(back.y, -back.x);
    // Centres indices 0 to 5 on zero, from -2.5 to 2.5. For aim (1, 0), back is (-1, 0) and side
    // is (0, 1), so blade 0 rests at (-BEHIND_DISTANCE, -2.5 x SPREAD) and blade 5 mirrors it at
    // +2.5 x SPREAD.
    const float k = float(index) - 2.5f;
    return back * BEHIND_DISTANCE + side * (k * SPREAD);
}

Vector2 SixFlyingSwordsController::owner_aim() const {
    Node2D* owner = get_owner_node();
    Vector2 aim(1.0f, 0.0f);
    if (auto* player = dynamic_cast<PlayerBody*>(owner))
        aim = player->get_aim_direction();
    else if (auto* ai = dynamic_cast<AiWeaponWielder*>(owner))
        aim = ai->get_effective_aim();
    // A near-zero aim has no usable direction, so the fan then lies as if the owner faced right.
    if (aim.length_squared() > 0.000001f) return aim.normalized();
    return {1.0f, 0.0f};
}

Node2D* SixFlyingSwordsController::query_target() const {
    Node2D* owner = get_owner_node();
    // A Player owner looks for the nearest enemy in range; for another owner the target is the
    // live player, with no range check here.
    if (auto* player = dynamic_cast<Player*>(owner)) {
        const std::vector<Node2D*> found = player->find_nearest_enemies_within(1, target_range);
        return found.empty() ? nullptr : found.front();
    }
    PlayerBody* live = WeaponAiWielderUtil::current_player();
    return live != nullptr && !live->is_queued_for_deletion() ? live : nullptr;
}

Node2D* SixFlyingSwordsController::launch_target() const {
    // Owners that are not a Player get no target on their turn, so launch_turn makes their blades
    // flourish instead.
    if (dynamic_cast<Player*>(get_owner_node()) == nullptr) return nullptr;
    return query_target();
}

void SixFlyingSwordsController::_enter_tree() {
    Node2D::_enter_tree();
    // A node can enter the tree again after being moved; the flag keeps that from adding a second
    // set of blades.
    if (_spawned) return;
    _spawned = true;
    // Without a valid owner from setup, a Node2D parent takes that role. If that fails too, no
    // blades are made and the next physics step frees the controller.
    if (get_owner_node() == nullptr)
        if (auto* parent = dynamic_cast<Node2D*>(get_parent())) _owner_id = parent->get_instance_id();
    spawn_blades();
    set_physics_process(true);
}

void SixFlyingSwordsController::spawn_blades() {
    Node2D* owner = get_owner_node();
    if (owner == nullptr) return;
    const Vector2 aim = owner_aim();
    // The query captures the id and not `this`, so a blade calling it after the controller is
    // freed gets null instead of a dangling pointer.
    const ObjectID self = get_instance_id();
    auto query = [self]() -> Node2D* {
        auto* controller = dynamic_cast<SixFlyingSwordsController*>(ObjectDB::get_instance(self));
        return controller != nullptr ? controller->query_target() : nullptr;
    };
    for (int i = 0; i < BLADE_COUNT; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(SixSwordBlade::SCENE_PATH);
        auto* blade = dynamic_cast<SixSwordBlade*>(made.get());
        if (blade == nullptr) {
            // The empty id holds the slot, so that list positions still match blade indices for
            // rest offsets and launch turns.
            _blade_ids.push_back(ObjectID());
            continue;
        }
        const Vector2 offset = rest_offset_for(i, aim);
        // The angle spreads the blades evenly over one full turn.
        blade->setup(owner, damage, speed, offset, query, double(i) / double(BLADE_COUNT) * Math::TAU, i);
        // Ownership moves to the tree here; the raw `blade` pointer stays usable because the node
        // itself does not move.
        add_child(std::move(made));
        // Set after add_child, since a global position is worked out against the parent.
        blade->set_global_position(owner->get_global_position() + offset);
        _blade_ids.push_back(blade->get_instance_id());
    }
}

void SixFlyingSwordsController::_physics_process(double delta) {
    if (get_owner_node() == nullptr) {
        for (ObjectID id : _blade_ids)
            if (auto* blade = dynamic_cast<SixSwordBlade*>(ObjectDB::get_instance(id))) {
                // Each blade is finished before it is queued for freeing, and the ids are dropped
                // so that no later step handles them again.
                blade->finish_blade();
                blade->queue_free();
            }
        _blade_ids.clear();
        queue_free();
        return;
    }
    const Vector2 aim = owner_aim();
    for (size_t i = 0; i < _blade_ids.size(); ++i)
        if (auto* blade = dynamic_cast<SixSwordBlade*>(ObjectDB::get_instance(_blade_ids[i])))
            blade->set_rest_offset(rest_offset_for(int(i), aim));
    _launch_timer += delta;
    // The small tolerance lets a sum of deltas that rounds just under the interval still count as
    // due.
    if (_launch_timer >= LAUNCH_INTERVAL - 1e-9) {
        // Carrying the remainder over keeps the average pace steady. After a long step the backlog
        // is worked off at one turn per physics step, not in a burst.
        _launch_timer = std::max(0.0, _launch_timer - LAUNCH_INTERVAL);
        launch_turn();
    }
}

void SixFlyingSwordsController::launch_turn() {
    if (_blade_ids.empty()) return;
    // Tries each slot at most once, starting after the last one used. If slot 2 is missing or
    // attacking, slot 3 gets the turn; if no blade is free, the turn passes with nothing launched.
    for (int tries = 0; tries < BLADE_COUNT; ++tries) {
        const size_t at = size_t(_launch_index % BLADE_COUNT);
        // Advanced before the checks, so a skipped slot is not tried again first on the next turn.
        ++_launch_index;
        if (at >= _blade_ids.size()) continue;
        auto* blade = dynamic_cast<SixSwordBlade*>(ObjectDB::get_instance(_blade_ids[at]));
        if (blade == nullptr || blade->is_blade_finished() || blade->is_attacking()) continue;
        if (Node2D* target = launch_target())
            blade->launch(target);
        else
            blade->flourish();
        // One blade acts per turn, whether it launched or only flourished for want of a target.
        return;
    }
}
