/*
 * Casts a fishing line with one attack swing and reels it in with the next. _process finds the
 * start and end of each swing by watching the animation, moves _line_state from IDLE through
 * CASTING, ANCHORED and RETRACTING back to IDLE, and then updates the line for that state. A line
 * in water or lava waits for a bite; the reeling swing decides the catch at its start and drops it
 * at its end. Soul hook and grapple casts lock onto a target and pull during the reel. _clear_line
 * and _teardown let go of targets and pulls.
 */
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/fishing/fishing_swordfish_service.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"

QM_REGISTER_SCENE(FishingRod::SCENE_PATH, FishingRod)

using namespace MeleeToolParts;

namespace {
constexpr int SPRITE_SKINS = 1;
}

FishingRod::FishingRod() {
    set_name("FishingRod");
    base_cooldown = BASE_COOLDOWN;
    Sprite2D* sprite = add_sprite(this, TEXTURE, SPRITE_SKINS, Vector2(1.0f, 2.0f));
    _line_point = sprite->make_child<Node2D>();
    _line_point->set_name("FishingLinePoint");
    _line_point->set_position({19.0f, 0.0f});
    _hook_area = make_child<Area2D>();
    _hook_area->set_name("HookArea2D");
    _hook_area->set_position(HOOK_REST_POSITION);
    // With layer 0 and monitorable off, the hook looks for other areas without being found itself.
    // Monitoring stays off until the hook window of a swing opens.
    _hook_area->set_collision_layer(0);
    _hook_area->set_collision_mask(PhysicsLayers::ENEMY_HURT | PhysicsLayers::INTERACTABLES |
                                   PhysicsLayers::OBSTACLE_HURT);
    _hook_area->set_monitorable(false);
    _hook_area->set_monitoring(false);
    _hook_area->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(4.0f));
    Timer* cooldown = add_timer(this, "CooldownTimer", base_cooldown);
    AnimationPlayer* anim = add_animation_player(this);
    // Back over the shoulder, then the throw (or the reel) forward, and back to rest.
    auto attack = make_clip(ATTACK_LENGTH);
    // Starts and ends at -30 degrees, the angle the reset clip holds, so the sprite does not jump
    // between the two clips.
    add_rotation_track(*attack, sprite, "Sprite",
                       {{0.0, -30.0f}, {0.14, -85.0f}, {0.28, -20.0f}, {0.36, 10.0f}, {0.46, 0.0f}, {0.55, -30.0f}});
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, -30.0f}});
    anim->add_animation(ANIM_RESET, reset);
    adopt_nodes(anim, cooldown, nullptr, sprite, nullptr);
    _setup_line_nodes();
    set_process_priority(100);
}

FishingRod::~FishingRod() = default;

RandomNumberGenerator& FishingRod::rng() const { return _rng != nullptr ? *_rng : RandomNumberGenerator::global(); }

Player* FishingRod::player_wielder() const { return dynamic_cast<Player*>(get_wielder()); }

// Gives null for a wielder already queued for deletion as well, so callers need only one test.
Node2D* FishingRod::wielder_node() const {
    auto* w = dynamic_cast<Node2D*>(get_wielder());
    return w != nullptr && !w->is_queued_for_deletion() ? w : nullptr;
}

double FishingRod::get_wielder_attack_speed_multiplier() const {
    Player* player = player_wielder();
    return player != nullptr ? player->get_attack_speed_multiplier() : 1.0;
}

bool FishingRod::has_soul_hook_affix() const {
    return current_tool_data != nullptr && current_tool_data->has_legendary_soul_hook();
}

bool FishingRod::has_grappling_hook_affix() const {
    return current_tool_data != nullptr && current_tool_data->has_legendary_grappling_hook();
}

double FishingRod::get_fishing_speed_mult() const {
    const ItemData* item = current_tool_data.get();
    return ItemDataFishingRod::is_fishing_rod(item) ? ItemDataFishingRod::get_fishing_speed_mult(item) : 1.0;
}

int64_t FishingRod::get_star_level() const { return current_tool_data ? current_tool_data->star_level : 0; }

double FishingRod::get_rod_catch_mult() const {
    const ItemData* item = current_tool_data.get();
    if (!ItemDataFishingRod::is_fishing_rod(item)) return 1.0;
    return ItemDataFishingRod::get_fishing_catch_chance_mult(item) *
           ItemDataFishingRod::get_star_catch_chance_mult(item->star_level);
}

void FishingRod::apply_stats() {
    if (!current_tool_data) return;
    // The rod's fishing speed also speeds up its swing, and _update_anchored applies the same
    // factor to the wait for a bite.
    set_attack_speed(current_tool_data->get_effective_attack_speed() * get_fishing_speed_mult());
    const double range = current_tool_data->get_effective_range_multiplier();
    // A zero or non-finite scale would collapse the rod and its children, among them the line
    // point that casts start from.
    if (std::isfinite(range) && range > 0.0) set_scale({float(range), float(range)});
    apply_attack_speed();
    _ensure_soul_hook_hit_area();
}

// Outside the tree this can be the zero vector, which other methods here read as "not set" when it
// is stored as a cast start or an anchor.
Vector2 FishingRod::get_rod_tip_global() const {
    if (_line_point != nullptr && _line_point->is_inside_tree()) return _line_point->get_global_position();
    return is_inside_tree() ? get_global_position() : Vector2();
}

// ------------------------------------------------------------------------------------------------ frame

void FishingRod::_enter_tree() {
    ToolScene::_enter_tree();
    _ensure_soul_hook_hit_area();
}

void FishingRod::_exit_tree() { _teardown(); }

bool FishingRod::_attack_playing() const {
    return _animation_player != nullptr && _animation_player->is_playing() &&
           _animation_player->get_current_animation() == ANIM_ATTACK;
}

double FishingRod::_timeline_position() const {
    return _attack_playing() ? _animation_player->get_current_animation_position() : 0.0;
}

// Position 0 stands in when no attack plays, so an idle rod counts as not cast. Half way between
// the two marks gives 0.5.
double FishingRod::_cast_ratio() const {
    const double p = _timeline_position();
    if (p <= LINE_CAST_EXTEND_START) return 0.0;
    if (p >= LINE_CAST_EXTEND_END) return 1.0;
    return (p - LINE_CAST_EXTEND_START) / (LINE_CAST_EXTEND_END - LINE_CAST_EXTEND_START);
}

double FishingRod::_retract_ratio() const {
    const double p = _timeline_position();
    double raw;
    // A clip that is not playing counts as fully reeled in. Its position would read 0, and without
    // this test the line would jump back out to the anchor.
    if (!_attack_playing() || p >= LINE_RETRACT_END)
        raw = 1.0;
    else if (p <= LINE_RETRACT_START)
        raw = 0.0;
    else
        raw = (p - LINE_RETRACT_START) / (LINE_RETRACT_END - LINE_RETRACT_START);
    return ease_in_out(raw);
}

void FishingRod::_process(double delta) {
    // The line and the catch picture may have gone with a wielder that was freed.
    _line = dynamic_cast<Line2D*>(ObjectDB::get_instance(_line_id));
    _anchor_fish_sprite = dynamic_cast<Sprite2D*>(ObjectDB::get_instance(_sprite_id));
    const bool playing = _attack_playing();
    // A swing is recognised by comparing with the last frame. Both edges are handled before the
    // switch below, so a state they change is updated in the same frame.
    if (playing && !_was_attack_playing) {
        _was_attack_playing = true;
        _on_line_attack_started();
    } else if (!playing && _was_attack_playing) {
        _was_attack_playing = false;
        _on_line_attack_finished();
    }
    _sync_line_draw_parent();
    // Without a line the whole state step is skipped, the wait for a bite included; the swing
    // edges above still move the state on.
    if (_line == nullptr || _line_point == nullptr) return;
    switch (_line_state) {
    case LineState::IDLE: _line->hide(); break;
    case LineState::CASTING: _update_casting(); break;
    case LineState::ANCHORED: _update_anchored(delta); break;
    case LineState::RETRACTING: _update_retracting(); break;
    }
}

void FishingRod::_physics_process(double delta) {
    ToolScene::_physics_process(delta);
    _sync_hook_area_with_animation();
    _sync_soul_hook_combat();
}

// ------------------------------------------------------------------------------------------------ swing edges

void FishingRod::_on_line_attack_started() {
    // From rest a swing casts and from an anchored line it reels in. In another state it leaves
    // the line as it is.
    if (_line_state == LineState::IDLE) {
        _soul_hook_damaged_ids.clear();
        _end_soul_hook_pull();
        _end_grapple_pull(false);
        // Kept for the whole cast, because the tip moves with the swing while the hook's path
        // needs a fixed start.
        _cast_start_rod_tip_global = get_rod_tip_global();
        bool locked = false;
        if (has_soul_hook_affix())
            locked = _try_begin_locked_cast(true);
        else if (has_grappling_hook_affix())
            locked = _try_begin_locked_cast(false);
        // The soul hook comes first when the tool has both affixes. With no lock the line goes a
        // random length along the aim, and both ids are cleared because _anchor_line reads them
        // when the swing ends.
        if (!locked) {
            _soul_hook_lock_target = ObjectID();
            _grapple_lock_target = ObjectID();
            _cast_length = rng().randf_range(LINE_CAST_MIN_LENGTH, LINE_CAST_MAX_LENGTH);
            _cast_direction = _resolve_cast_direction();
            _cast_target_global = _cast_start_rod_tip_global + _cast_direction * float(_cast_length);
        }
        _line_state = LineState::CASTING;
    } else if (_line_state == LineState::ANCHORED) {
        // Taken while the line is still anchored, so the reel starts from the drawn curve.
        // _update_retracting scales it by 1 - r: a sag of 20 is 10 at r = 0.5.
        _retract_start_sag_depth = _anchor_sag_at(get_rod_tip_global());
        // A line in water or lava is there to fish, so only a dry anchor can begin a pull.
        if (!_anchor_in_water) {
            if (has_soul_hook_affix())
                _begin_soul_hook_retract_pull();
            else if (has_grappling_hook_affix())
                _begin_grapple_retract_pull();
        }
        _line_state = LineState::RETRACTING;
    }
    // Also runs for a fresh cast, where nothing is biting yet, so the result is no catch.
    _decide_catch();
}

void FishingRod::_decide_catch() {
    bool caught = false;
    if (_fish_biting) {
        // Tested first because an encounter leaves _active_fish_item empty, and the roll at the
        // end works from that item.
        if (_active_swordfish_encounter || _active_lava_swordfish_encounter) {
            caught = true;
        } else if (ItemDataBait::is_bait_item(_active_bait.get()) &&
                   BaitEffects::guarantees_catch(ItemDataBait::get_bait_rarity(_active_bait.get()))) {
            caught = true;
        } else {
            caught = FishCatalog::roll_catch_success(rng(), _active_fish_item.get(), FISH_CATCH_CHANCE_BASE,
                                                     get_rod_catch_mult());
        }
    }
    // Settled as the reel starts, so the catch can be shown on the hook on the way in.
    _fish_caught_this_cast = caught;
    if (caught) _show_catch_at_hook();
}

void FishingRod::_on_line_attack_finished() {
    if (_line_state == LineState::CASTING) {
        _anchor_line();
    } else if (_line_state == LineState::RETRACTING) {
        // The drop must come before _clear_line, which resets the fish state that says what was
        // caught.
        if (_fish_caught_this_cast) _spawn_fish_drop(_resolve_fish_drop_position());
        _clear_line();
    }
}

// Always returns a unit vector, since callers multiply it by a length. A player aims at the attack
// target; if that lies on the player, or the wielder is no player, the rod's own facing is used,
// and (1, 0) as a last resort.
Vector2 FishingRod::_resolve_cast_direction() const {
    if (Player* player = player_wielder()) {
        const Vector2 d = player->_get_attack_target_position() - player->get_global_position();
        if (d.length_squared() > 0.0001f) return d.normalized();
    }
    const Vector2 forward = is_inside_tree() ? Vector2(1.0f, 0.0f).rotated(get_global_rotation()) : Vector2(1, 0);
    return forward.length_squared() > 0.0001f ? forward.normalized() : Vector2(1.0f, 0.0f);
}

// ------------------------------------------------------------------------------------------------ locked casts

Node2D* FishingRod::_best_lock_candidate(const char* group, double range, bool enemies, Vector2 origin, Vector2 aim) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return nullptr;
    Node* wielder = get_wielder();
    Node2D* best = nullptr;
    double best_score = 0.0;
    for (Node* member : tree->get_group_members(group)) {
        auto* node = dynamic_cast<Node2D*>(member);
        if (node == nullptr || node == wielder || node->is_queued_for_deletion()) continue;
        if (enemies) {
            // Targets that cannot be damaged or have no health left are passed over, so the lock
            // goes to one the hook can act on.
            if (const auto* target = dynamic_cast<const DamageableTarget*>(node); target && !target->is_damageable())
                continue;
            if (auto* health = dynamic_cast<HealthComponent*>(node->find_child("HealthComponent", false));
                health && health->get_current_health() <= 0)
                continue;
        }
        const Vector2 point = enemies ? _get_soul_hook_lock_point(node) : node->get_global_position();
        const Vector2 to = point - origin;
        const double distance = to.length();
        if (distance > range || distance < LOCK_MIN_DISTANCE) continue;
        const double facing = aim.dot(to / float(distance));
        // The lowest score wins. A target 100 px straight ahead scores 52, while one 60 px to the
        // side scores 220. Targets off the aim are penalised and not excluded, so one behind is
        // still taken when nothing better is in range.
        const double score = facing < 0.2 ? distance + 160.0 : distance - 48.0 * facing;
        if (best == nullptr || score < best_score) {
            best = node;
            best_score = score;
        }
    }
    return best;
}

bool FishingRod::_try_begin_locked_cast(bool soul) {
    const double range =
        soul ? SOUL_HOOK_LOCK_RANGE : (current_tool_data ? current_tool_data->get_legendary_grapple_lock_range() : 0.0);
    const Vector2 origin = _cast_start_rod_tip_global == Vector2() ? get_rod_tip_global() : _cast_start_rod_tip_global;
    const Vector2 aim = _resolve_cast_direction();
    Node2D* target = _best_lock_candidate(soul ? GameGroups::ENEMY : GameGroups::GRAPPLE_BOX, range, soul, origin, aim);
    if (target == nullptr) return false;
    const Vector2 lock_point = soul ? _get_soul_hook_lock_point(target) : target->get_global_position();
    // A box over water or lava is refused and the caller makes an ordinary cast. Only the best
    // candidate is tested; no second box is tried.
    if (!soul && (FishingUtil::is_water_at(lock_point, this) || FishingUtil::is_lava_at(lock_point, this))) {
        _soul_hook_lock_target = ObjectID();
        _grapple_lock_target = ObjectID();
        return false;
    }
    (soul ? _soul_hook_lock_target : _grapple_lock_target) = target->get_instance_id();
    _cast_direction = aim;
    const Vector2 to = lock_point - _cast_start_rod_tip_global;
    // A point this close gives no steady direction, so the line goes the minimum length along the
    // aim instead.
    if (to.length() <= LOCK_MIN_DISTANCE) {
        _cast_length = LINE_CAST_MIN_LENGTH;
        _cast_target_global = _cast_start_rod_tip_global + aim * float(_cast_length);
    } else {
        _cast_direction = to.normalized();
        // Only the stored length is clamped; the target stays the true lock point, so the hook
        // still ends on it.
        _cast_length = std::clamp(double(to.length()), LOCK_MIN_CAST, range);
        _cast_target_global = lock_point;
    }
    return true;
}

// ------------------------------------------------------------------------------------------------ anchoring

void FishingRod::_anchor_line() {
    // The locks are checked again because a target may have died or vanished during the cast. If
    // neither holds, the line lands at its planned point and can fish there.
    Node2D* soul_target = _soul_lock_alive() ? get_soul_hook_lock_target() : nullptr;
    Node2D* box = soul_target == nullptr && _grapple_lock_alive() ? get_grapple_lock_target() : nullptr;
    if (soul_target != nullptr) {
        // The point is read before the hit, which may finish off the target.
        _line_anchor_global = _get_soul_hook_lock_point(soul_target);
        _apply_soul_hook_hit_to(soul_target);
    } else if (box != nullptr) {
        _line_anchor_global = box->get_global_position();
    } else {
        _soul_hook_lock_target = ObjectID();
        _grapple_lock_target = ObjectID();
        _line_anchor_global = _cast_target_global;
    }
    _line_state = LineState::ANCHORED;
    _start_anchor_drawing();
    _begin_fishing_at_anchor();
    _draw_anchored(0.0);
}

void FishingRod::_begin_fishing_at_anchor() {
    _reset_fish_state();
    // A locked line leaves _anchor_in_water false, so it gets no bite and stays free to pull when
    // reeled in.
    if (_soul_lock_alive() || _grapple_lock_alive()) return;
    _anchor_in_lava = FishingUtil::is_lava_at(_line_anchor_global, this);
    // Lava counts as water here: _anchor_in_water means a bite is possible, and _anchor_in_lava
    // tells which kind.
    _anchor_in_water = _anchor_in_lava || FishingUtil::is_water_at(_line_anchor_global, this);
    if (_anchor_in_water) {
        const ItemData* item = current_tool_data.get();
        const double star_mult = ItemDataFishingRod::is_fishing_rod(item)
                                     ? ItemDataFishingRod::get_star_bite_time_mult(item->star_level)
                                     : 1.0;
        _fish_wait_duration = rng().randf_range(FISH_BITE_WAIT_MIN, FISH_BITE_WAIT_MAX) * star_mult;
    }
}

void FishingRod::_start_fish_bite() {
    _active_bait = nullptr;
    // Bait is used up at the bite and not at the cast, so a line reeled in early costs none. It
    // must be taken before the fish is rolled, because the roll depends on it.
    if (Player* player = player_wielder())
        if (std::shared_ptr<InventoryData> backpack = player->get_inventory_data())
            _active_bait = BaitInventoryUtil::try_consume_best_bait(backpack.get());
    _fish_biting = true;
    _fish_tug_elapsed = 0.0;
    _fish_tug_offset = Vector2();
    _fish_tug_haptic_prev_wave = 0.0;
    _fish_tug_haptic_cooldown = 0.0;
    // An override above 0 forces the encounter and one below 0 bars it; in both cases the
    // encounter roll is skipped. At 0 the roll decides.
    const bool forced = _swordfish_override > 0, barred = _swordfish_override < 0;
    if (_anchor_in_lava) {
        _active_lava_swordfish_encounter = !barred && (forced || FishingLavaSwordfishService::roll_encounter(rng()));
        if (!_active_lava_swordfish_encounter)
            _active_fish_item = FishCatalog::roll_random_fish(rng(), _active_bait.get(), true);
    } else {
        _active_swordfish_encounter = !barred && (forced || FishingSwordfishService::roll_encounter(rng()));
        if (!_active_swordfish_encounter)
            _active_fish_item = FishCatalog::roll_random_fish(rng(), _active_bait.get(), false);
    }
    _show_fish_at_hook = false;
    if (auto* settings = autoload<GameSettings>()) settings->vibrate_fishing_bite_hook();
}

// ------------------------------------------------------------------------------------------------ per state

void FishingRod::_update_casting() {
    // The anchors are refreshed before the arc is worked out, because a locked target may move
    // while the hook is in the air.
    _refresh_soul_hook_lock_anchor();
    _refresh_grapple_lock_anchor();
    const double ratio = _cast_ratio();
    if (ratio <= 0.001) {
        _line->hide();
        return;
    }
    const double h = arc_height(_cast_start_rod_tip_global, _cast_target_global);
    const Vector2 hook = parabola_point(_cast_start_rod_tip_global, _cast_target_global, ratio, h);
    _set_hook_point(hook);
    // The hook follows the path from the recorded start, while the line is drawn from the present
    // tip, which is still swinging.
    const Vector2 tip = get_rod_tip_global();
    _draw_arc(tip, hook, arc_height(tip, hook));
}

void FishingRod::_update_anchored(double delta) {
    _refresh_soul_hook_lock_anchor();
    _refresh_grapple_lock_anchor();
    // Has to come first: a snap clears the line and the fish state, so the rest of the frame must
    // not run.
    if (_try_snap_overstretched_line()) return;
    if (delta > 0.0 && _anchor_in_water && !_fish_biting) {
        // The rod's speed shortens the wait by running its clock faster: a wait of 6 s at a factor
        // of 1.5 ends after 4 s.
        _fish_wait_elapsed += delta * get_fishing_speed_mult();
        if (_fish_wait_elapsed >= _fish_wait_duration) _start_fish_bite();
    }
    if (_fish_biting) _update_fish_tug(delta);
    _draw_anchored(delta);
}

bool FishingRod::_try_snap_overstretched_line() {
    // The zero vector means no anchor is set, so there is nothing to measure.
    if (_line_anchor_global == Vector2()) return false;
    if (get_rod_tip_global().distance_to(_line_anchor_global) <= LINE_SNAP_MAX_LENGTH) return false;
    _clear_line();
    return true;
}

void FishingRod::_update_retracting() {
    const double r = _retract_ratio();
    const Vector2 tip = get_rod_tip_global();
    Vector2 hook;
    if (_soul_hook_pull_active) {
        _apply_soul_hook_retract_pull(r);
        // If the target is lost during the pull, the hook comes home from the last anchor point
        // instead.
        hook = _soul_lock_alive() ? _get_soul_hook_lock_point(get_soul_hook_lock_target())
                                  : _line_anchor_global + (tip - _line_anchor_global) * float(r);
    } else if (_grapple_pull_active) {
        _apply_grapple_retract_pull(r);
        // The hook stays on the box during a grapple, because it is the wielder that is drawn in.
        hook = _line_anchor_global;
    } else {
        hook = _line_anchor_global + (tip - _line_anchor_global) * float(r);
        if (_fish_biting && !_fish_caught_this_cast) {
            // The stored offset shrinks each frame and is scaled again when added, so the tug of a
            // lost fish fades faster than the line comes in.
            _fish_tug_offset = _fish_tug_offset * float(1.0 - r);
            hook += _fish_tug_offset * float(1.0 - r);
        }
    }
    _set_hook_point(hook);
    // The tip is read again because a pull may have moved the wielder since `tip` was taken.
    _draw_sag(get_rod_tip_global(), hook, _retract_start_sag_depth * (1.0 - r));
}

void FishingRod::_set_hook_point(Vector2 global) {
    if (_hook_area != nullptr && _hook_area->is_inside_tree()) _hook_area->set_global_position(global);
    _update_catch_sprite(global);
}

// ------------------------------------------------------------------------------------------------ hook window

void FishingRod::_sync_hook_area_with_animation() {
    const bool open = _hook_area != nullptr && _attack_playing() &&
                      HOOK_WINDOW.contains(_animation_player->get_current_animation_position());
    if (open && !_hook_area_active) {
        _hook_area_active = true;
        _hook_area->set_monitoring(true);
        // Emptied once as the window opens, so a target already fished is not tried again in the
        // same swing.
        _hook_targets_this_cast.clear();
        _soul_hook_damaged_ids.clear();
    } else if (!open && _hook_area_active) {
        _hook_area_active = false;
        if (_hook_area != nullptr) _hook_area->set_monitoring(false);
        _hook_targets_this_cast.clear();
    }
    // At most one scan waits at a time. It runs deferred and finds the rod by id, as the rod may
    // be gone by then.
    if (_hook_area_active && !_hook_scan_pending) {
        SceneTree* tree = get_tree();
        if (tree == nullptr) return;
        _hook_scan_pending = true;
        const ObjectID id = get_instance_id();
        tree->call_deferred([id] {
            if (auto* rod = dynamic_cast<FishingRod*>(ObjectDB::get_instance(id))) {
                rod->_hook_scan_pending = false;
                rod->_scan_hook_overlaps();
            }
        });
    }
}

void FishingRod::_scan_hook_overlaps() {
    // Monitoring is checked again because the window may have closed between the request and this
    // call.
    if (_hook_area == nullptr || !_hook_area->is_monitoring() || _grapple_lock_alive()) return;
    for (Area2D* area : _hook_area->get_overlapping_areas()) {
        Node* target = area;
        // Climbs to the nearest ancestor that is the root of a scene, so several areas of one
        // scene count as a single target. Without such an ancestor the area stands for itself.
        for (Node* n = area; n != nullptr; n = n->get_parent())
            if (!n->get_scene_file_path().empty()) {
                target = n;
                break;
            }
        const uint64_t key = target->get_instance_id().value;
        if (_hook_targets_this_cast.count(key) != 0) continue;
        auto* hook_target = dynamic_cast<FishingHookTarget*>(target);
        if (hook_target == nullptr) continue;
        if (target->is_in_group(FishingHookTarget::FISHING_SPOT_GROUP) && hook_target->try_fish(get_wielder(), this)) {
            _hook_targets_this_cast.insert(key);
            continue;
        }
        // Only a successful try is remembered; a target that refuses is tried again by later scans
        // while the window is open.
        if (hook_target->try_fish(get_wielder(), this)) _hook_targets_this_cast.insert(key);
    }
}

// ------------------------------------------------------------------------------------------------ cancel, clear

void FishingRod::cancel_attack(bool reset_combo) {
    (void)reset_combo;
    if (_cooldown_timer != nullptr) _cooldown_timer->stop();
    if (_hook_area_active) {
        _hook_area_active = false;
        if (_hook_area != nullptr) _hook_area->set_monitoring(false);
        _hook_targets_this_cast.clear();
    }
    // An anchored line survives a cancel, and a reel cut short goes back to anchored so that the
    // next swing can reel again. An unfinished cast is dropped.
    switch (_line_state) {
    case LineState::ANCHORED: break;
    case LineState::RETRACTING:
        // A pull cut short ends here: the wielder is put on a free spot with its mask back, and a dragged
        // monster (a boss too) is let go of.
        _end_grapple_pull(true);
        _end_soul_hook_pull();
        _line_state = LineState::ANCHORED;
        break;
    case LineState::IDLE:
    case LineState::CASTING: _clear_line(); break;
    }
    // A cancelled swing must not count as a finished one at the next frame.
    _was_attack_playing = false;
    finish_attack_visual();
}

void FishingRod::finish_attack_visual() {
    ToolScene::finish_attack_visual();
    // Closes the hook window at once instead of leaving it open until the next physics step.
    if (_hook_area_active) {
        _hook_area_active = false;
        if (_hook_area != nullptr) _hook_area->set_monitoring(false);
        _hook_targets_this_cast.clear();
    }
}

void FishingRod::_clear_line() {
    _release_all_soul_hooks();
    _soul_hook_damaged_ids.clear();
    _soul_hook_lock_target = ObjectID();
    _grapple_lock_target = ObjectID();
    _soul_hook_pull_active = false;
    // Passes on whether a grapple was running, so the wielder is moved to a free spot only when it
    // was really being pulled.
    _end_grapple_pull(_grapple_pull_active);
    _line_state = LineState::IDLE;
    // Zero marks the anchor as not set, which _try_snap_overstretched_line relies on.
    _line_anchor_global = Vector2();
    _cast_target_global = Vector2();
    _line_settle_elapsed = _line_straighten_elapsed = _line_paid_out_length = _retract_start_sag_depth = 0.0;
    _reset_fish_state();
    if (_line != nullptr) {
        _line->hide();
        _line->clear_points();
    }
    if (_hook_area != nullptr) _hook_area->set_position(HOOK_REST_POSITION);
    _sync_line_draw_parent();
}

// Runs both when a line anchors and when it is cleared, so no bite, bait or catch carries over to
// another cast.
void FishingRod::_reset_fish_state() {
    if (auto* settings = autoload<GameSettings>()) settings->stop_fishing_haptics();
    _anchor_in_water = _anchor_in_lava = false;
    _fish_wait_elapsed = _fish_wait_duration = 0.0;
    _fish_biting = false;
    _fish_tug_elapsed = 0.0;
    _fish_tug_offset = Vector2();
    _fish_tug_haptic_prev_wave = _fish_tug_haptic_cooldown = 0.0;
    _fish_caught_this_cast = false;
    _show_fish_at_hook = false;
    _active_fish_item = nullptr;
    _active_bait = nullptr;
    _active_fish_weight_kg = _active_fish_length_cm = 0.0;
    _active_swordfish_encounter = _active_lava_swordfish_encounter = false;
    if (_anchor_fish_sprite != nullptr) _anchor_fish_sprite->hide();
}

void FishingRod::_teardown() {
    _release_all_soul_hooks();
    _soul_hook_pull_active = false;
    _end_grapple_pull(_grapple_pull_active);
    _grapple_lock_target = ObjectID();
    if (auto* settings = autoload<GameSettings>()) settings->stop_fishing_haptics();
    // A line or catch picture still under the wielder goes with the rod.
    for (ObjectID id : {_line_id, _sprite_id}) {
        auto* node = dynamic_cast<Node*>(ObjectDB::get_instance(id));
        // Nodes under the rod are left alone because they go with it. Those hung elsewhere would
        // outlive it, so they are queued here unless that has already happened.
        if (node != nullptr && node->get_parent() != this && !node->is_queued_for_deletion()) node->queue_free();
    }
}
