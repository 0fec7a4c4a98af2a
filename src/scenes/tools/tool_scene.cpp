/*
 * Runs the shared life of a held tool: it takes stats from the item, paces its animation and
 * timers, opens and closes the melee hit area, and moves the wielder. Stats flow from the item
 * into the stored speed, hit damage and scale, then into the animation player and timers. Each
 * physics step turns the animation position into an on/off state, and an active area leads to an
 * overlap scan. Nodes must be adopted before the tool enters the tree, because entry reads the
 * timers' base times and silences the animation tracks. Work put off to the end of the frame finds
 * the tool again by instance id, since it may be freed in between.
 */
#include "src/scenes/tools/tool_scene.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

// Resolves an id at the moment of use; an object that is gone or of another type gives null, so
// callers test the result instead of keeping raw pointers.
template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

} // namespace

// ------------------------------------------------------------------------------------------ set-up

void ToolScene::adopt_nodes(AnimationPlayer* animation_player, Timer* cooldown_timer, Timer* combo_timer,
                            Sprite2D* sprite, HitArea2D* hit_area) {
    _animation_player = animation_player;
    _cooldown_timer = cooldown_timer;
    _combo_timer = combo_timer;
    _sprite = sprite;
    _hit_area = hit_area;
    // Room for 32 targets up front keeps ordinary swings from reallocating; clearing the vector
    // retains that capacity.
    _swing_targets.reserve(32);
}

void ToolScene::_enter_tree() {
    // The base times may be read only once. At speed 2 a 0.7 s cooldown timer holds 0.35 s, and
    // reading that on a second entry would make 0.35 the new base and halve it again.
    if (_entered_once) return;
    _entered_once = true;
    // The scene's timers carry the cooldowns at speed 1.
    if (_cooldown_timer != nullptr) base_cooldown = _cooldown_timer->get_wait_time();
    if (_combo_timer != nullptr) base_combo_time = _combo_timer->get_wait_time();
    if (_hit_area != nullptr) disable_area_tracks(_hit_area);
    apply_attack_speed();
}

void ToolScene::setup(Node* wielder, std::shared_ptr<ItemDataTool> tool_data) {
    // The wielder is replaced even when no data comes with the call; the data already held then
    // stays.
    _wielder_id = wielder != nullptr ? wielder->get_instance_id() : ObjectID();
    if (!tool_data) return;
    current_tool_data = std::move(tool_data);
    if (is_inside_tree()) {
        apply_persistent_skin();
        apply_stats();
        return;
    }
    // A second call before the deferred one runs only swaps the data. The queued call reads the
    // members when it runs, so it applies the latest item once.
    if (_setup_pending) return;
    _setup_pending = true;
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        auto* self = live<ToolScene>(id);
        if (self == nullptr) return;
        self->_setup_pending = false;
        self->apply_persistent_skin();
        self->apply_stats();
    });
}

Node* ToolScene::get_wielder() const {
    auto* node = live<Node>(_wielder_id);
    // A wielder already queued for deletion counts as gone, so nothing new is started on it.
    return node != nullptr && !node->is_queued_for_deletion() ? node : nullptr;
}

std::shared_ptr<ItemData> ToolScene::get_current_tool_data() const { return current_tool_data; }

double ToolScene::get_gather_efficiency() const {
    return current_tool_data ? current_tool_data->get_effective_efficiency() : 0.0;
}

double ToolScene::get_fortune_drop_chance() const {
    return current_tool_data ? current_tool_data->get_legendary_fortune_chance() : 0.0;
}

void ToolScene::apply_persistent_skin() {
    if (!current_tool_data) return;
    const int count = std::max(1, get_skin_frame_count());
    // A reference into the item, so a frame rolled here is written back and the same item shows
    // the same skin in the next tool built for it. With 4 skins, a stored -1 or 4 is rolled anew
    // within 0 to 3.
    int64_t& frame = current_tool_data->runtime_skin_frame;
    if (frame < 0 || frame >= count) frame = RandomNumberGenerator::global().randi_range(0, count - 1);
    if (_sprite != nullptr) _sprite->set_frame(int(frame));
}

void ToolScene::apply_stats() {
    if (!current_tool_data) {
        apply_attack_speed();
        return;
    }
    const ItemDataTool& item = *current_tool_data;
    // Sets the damage outright, so anything added earlier through add_damage is replaced and must
    // be added again after a refresh.
    if (_hit_area != nullptr) _hit_area->set_damage(ToolItemStats::effective_base_damage(item));
    _attack_speed = std::max(MIN_ATTACK_SPEED, ToolItemStats::effective_attack_speed(item));
    const float range = float(ToolItemStats::effective_range_multiplier(item));
    set_scale(Vector2(range, range));
    // Must come after the new speed is stored, because the effective speed is computed from it.
    apply_attack_speed();
}

bool ToolScene::is_ready_for_stats() const { return is_inside_tree() && _animation_player != nullptr; }

void ToolScene::apply_attack_speed() {
    if (!is_ready_for_stats()) return;
    // The floor is applied again here because the burst and wielder factors can pull the product
    // below it. It also keeps the divisions below from zero: a 0.7 s cooldown becomes 0.28 s at
    // speed 2.5 and at most 7 s at 0.1.
    const double speed = std::max(MIN_ATTACK_SPEED, get_effective_attack_speed());
    _animation_player->set_speed_scale(speed);
    if (_cooldown_timer != nullptr) _cooldown_timer->set_wait_time(base_cooldown / speed);
    if (_combo_timer != nullptr) _combo_timer->set_wait_time(base_combo_time / speed);
}

void ToolScene::set_attack_speed(double value) {
    if (!std::isfinite(value)) value = 1.0;
    _attack_speed = std::max(MIN_ATTACK_SPEED, value);
    apply_attack_speed();
}

double ToolScene::get_wielder_attack_speed_multiplier() const {
    return WeaponAiWielderUtil::get_attack_speed_multiplier(get_wielder());
}

double ToolScene::get_effective_attack_speed() const {
    // The factors multiply and are never stored back: 1.0 with a burst factor of 2 and a wielder
    // multiplier of 1.25 gives 2.5, and the 2 drops out at the next calculation after the burst
    // ends.
    double speed = _attack_speed;
    if (is_skill_burst_active()) speed *= get_skill_attack_speed_factor();
    return speed * get_wielder_attack_speed_multiplier();
}

void ToolScene::set_damage(int64_t amount) {
    if (_hit_area != nullptr) _hit_area->set_damage(amount);
}

void ToolScene::add_damage(int64_t amount) {
    if (_hit_area != nullptr) _hit_area->set_damage(_hit_area->damage + amount);
}

double ToolScene::get_attack_cooldown_sec(int for_combo_stage) const {
    (void)for_combo_stage;
    // Unscaled by speed; the division happens where the timer's wait time is set.
    return base_cooldown;
}

void ToolScene::play_attack_animation() {
    if (_animation_player != nullptr && _animation_player->has_animation(ANIM_ATTACK))
        _animation_player->play(ANIM_ATTACK);
}

// ------------------------------------------------------------------------------------------ attack ends

void ToolScene::finish_attack_visual() {
    if (_animation_player == nullptr || !is_inside_tree() || _finish_visual_pending) return;
    _finish_visual_pending = true;
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        auto* self = live<ToolScene>(id);
        if (self == nullptr) return;
        // Cleared before the hook below runs, so the hook may request another finish.
        self->_finish_visual_pending = false;
        if (AnimationPlayer* anim = self->_animation_player) {
            anim->stop();
            if (anim->has_animation(ANIM_RESET)) anim->play(ANIM_RESET);
        }
        self->on_attack_visual_finished();
    });
}

void ToolScene::cancel_attack(bool reset_combo) {
    if (reset_combo) combo_stage = 0;
    if (_cooldown_timer != nullptr) _cooldown_timer->stop();
    // Closes the window now instead of at the next physics step, which also empties the target
    // list and makes an already queued scan do nothing.
    set_hit_area_active(false);
    finish_attack_visual();
}

// ------------------------------------------------------------------------------------------ hit windows

void ToolScene::disable_area_tracks(const Node* area) {
    if (_animation_player == nullptr || area == nullptr) return;
    // Track paths are relative to the animation player's root (the tool).
    Node* root = _animation_player->get_root_node();
    // Only the first child is treated as the area's shape, so a tool's collision shape has to be
    // child 0.
    const Node* shape = area->get_child(0);
    for (const std::string& name : _animation_player->get_animation_list()) {
        std::shared_ptr<Animation> anim = _animation_player->get_animation(name);
        for (int i = 0; i < anim->get_track_count(); ++i) {
            const Animation::Track& track = anim->track(i);
            if (track.kind != Animation::Track::VALUE) continue;
            // Compares the resolved node, not the path text, so differently written paths to the
            // same node all match.
            Node* target = root != nullptr ? root->get_node_or_null(track.path) : nullptr;
            const bool area_switch =
                target == area && (track.property == "monitoring" || track.property == "monitorable");
            const bool shape_switch = target != nullptr && target == shape && track.property == "disabled";
            // The track is disabled, not removed, so indices stay valid during the loop and the
            // animation's other tracks keep playing.
            if (area_switch || shape_switch) anim->track_set_enabled(i, false);
        }
    }
}

int64_t ToolScene::get_melee_swing_id() const {
    // The counter lives on the hit area itself, where hurt areas can read it. A missing value or
    // one of another type reads as 0, so the first swing carries 1.
    if (_hit_area == nullptr || !_hit_area->has_meta(HurtArea2D::MELEE_SWING_META)) return 0;
    const Variant v = _hit_area->get_meta(HurtArea2D::MELEE_SWING_META);
    if (v.is<int64_t>()) return v.get<int64_t>();
    if (v.is<double>()) return int64_t(v.get<double>());
    return 0;
}

int64_t ToolScene::next_melee_swing_id() const { return get_melee_swing_id() + 1; }

bool ToolScene::wants_hit_area_on(bool& keep) {
    keep = false;
    // With nothing playing, this returns false with keep false, so a window left open by a stopped
    // animation is closed at the next step.
    if (_hit_area == nullptr || _animation_player == nullptr || !_animation_player->is_playing()) return false;
    const std::string& anim = _animation_player->get_current_animation();
    if (hit_window_blocked(anim)) return false;
    const HitWindow window = get_hit_window(anim);
    // An animation without a window leaves the area as it is, so code that switches it by hand is
    // not overruled every step.
    if (window.empty()) {
        keep = true;
        return _hit_area_active;
    }
    return window.contains(_animation_player->get_current_animation_position());
}

void ToolScene::step_hit_window() {
    bool keep = false;
    const bool on = wants_hit_area_on(keep);
    if (!keep) set_hit_area_active(on);
    // Scans on every active step, not just the first, so a target that moves into the area
    // mid-swing is hit too.
    if (_hit_area_active) request_hit_scan();
}

void ToolScene::_physics_process(double delta) {
    (void)delta;
    step_hit_window();
}

void ToolScene::set_hit_area_active(bool on) {
    // Only a real change passes. Without this, each step inside one window would raise the swing
    // id and empty the targets, and one swing could hit the same enemy repeatedly.
    if (on == _hit_area_active) return;
    _hit_area_active = on;
    _swing_targets.clear();
    if (_hit_area == nullptr) return;
    if (on) {
        _hit_area->enabled_immediate(true);
        // The new id must be in place before the hook and the scan, since hits are told apart by
        // it.
        _hit_area->set_meta(HurtArea2D::MELEE_SWING_META, next_melee_swing_id());
        on_hit_window_opened();
    } else {
        _hit_area->enabled(false);
    }
}

void ToolScene::request_hit_scan() {
    SceneTree* tree = get_tree();
    if (tree == nullptr || !tree->is_in_physics_step()) {
        scan_hit_overlaps();
        return;
    }
    // Several physics steps may run before the deferred call; they share one scan.
    if (_hit_scan_pending) return;
    _hit_scan_pending = true;
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        if (auto* self = live<ToolScene>(id)) {
            self->_hit_scan_pending = false;
            // The window may have closed between the request and this point, and a closed one must
            // land no hits.
            if (self->_hit_area_active) self->scan_hit_overlaps();
        }
    });
}

void ToolScene::scan_hit_overlaps() {
    HitArea2D* hit = _hit_area;
    if (hit == nullptr || !hit->is_monitoring() || !hit->is_inside_tree()) return;
    const ObjectID hit_id = hit->get_instance_id();
    for (Area2D* area : hit->get_overlapping_areas()) {
        auto* hurt = dynamic_cast<HurtArea2D*>(area);
        if (hurt == nullptr) continue;
        Node* owner = hurt->get_hurt_owner();
        // Keyed by the owner where there is one, so an enemy with two hurt areas is one target; an
        // ownerless area counts for itself.
        const uint64_t target = owner != nullptr ? owner->get_instance_id().value : hurt->get_instance_id().value;
        if (std::find(_swing_targets.begin(), _swing_targets.end(), target) != _swing_targets.end()) continue;
        // Only an accepted hit is recorded. A target that refuses it is tried again on the next
        // scan while the window is open.
        if (hurt->apply_hit_from(hit)) _swing_targets.push_back(target);
        // A hit may free this tool (a death that ends the level) or switch the window off.
        if (!ObjectDB::is_valid(hit_id) || !_hit_area_active) return;
    }
}

// ------------------------------------------------------------------------------------------ dashes

Vector2 ToolScene::get_push_direction(bool facing_fallback) const {
    Node* wielder = get_wielder();
    if (auto* player = dynamic_cast<PlayerBody*>(wielder)) {
        const Vector2 aim = player->get_aim_direction();
        // The limit is on the squared length, so an aim shorter than 0.0001 counts as none and
        // falls through to the velocity instead of being normalized.
        if (aim.length_squared() > 1e-8f) return aim.normalized();
    } else if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder)) {
        const Vector2 aim = ai->get_effective_aim();
        if (aim.length_squared() > 1e-8f) return aim.normalized();
    }
    if (auto* body = dynamic_cast<CharacterBody2D*>(wielder)) {
        if (body->velocity.length_squared() > 1e-8f) return body->velocity.normalized();
    }
    if (!facing_fallback) return {};
    return Vector2(1.0f, 0.0f).rotated(get_global_rotation());
}

void ToolScene::push_wielder(double speed, bool facing_fallback) {
    auto* body = dynamic_cast<CharacterBody2D*>(get_wielder());
    // Written as a negated comparison so that a NaN speed is refused along with zero and negative
    // ones.
    if (body == nullptr || !body->is_inside_tree() || !(speed > 0.0)) return;
    const Vector2 dir = get_push_direction(facing_fallback);
    if (dir.length_squared() <= 1e-8f) return;
    body->velocity = dir * float(speed);
    body->move_and_slide();
}

ToolScene* ToolScene::owning(Node* area) {
    Node* n = area;
    // Checks at most four nodes, the given one included. A hit area under the sprite reaches its
    // tool on the third check: area, sprite, tool.
    for (int i = 0; n != nullptr && i < 4; ++i, n = n->get_parent())
        if (auto* tool = dynamic_cast<ToolScene*>(n)) return tool;
    return nullptr;
}
