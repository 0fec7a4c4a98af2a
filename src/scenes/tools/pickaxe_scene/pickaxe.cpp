/*
 * Swings a pick and, on every physics step, compares the attack clip's position with two time
 * windows: one switches the hit area, the other looks for rocks. A step first works out whether a
 * swing began, went on or stopped, then handles the hit area, then the rocks. These stages share
 * the last positions seen, which let a window count even when no step landed in it. The list of
 * rocks already struck, emptied at each new swing, limits a rock to one hit per swing.
 */
#include "src/scenes/tools/pickaxe_scene/pickaxe.hpp"

#include <algorithm>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"

QM_REGISTER_SCENE(Pickaxe::SCENE_PATH, Pickaxe)

using namespace MeleeToolParts;

Pickaxe::Pickaxe() {
    set_name("Pickaxe");
    Sprite2D* sprite = add_sprite(this, TEXTURE, SKIN_FRAME_COUNT, Vector2(1.0f, 9.0f));
    sprite->set_rotation(float(Math::deg_to_rad(-45.0)));
    // The hit rectangle hangs on the tool itself, so unlike the gather circle it does not turn
    // with the sprite.
    HitArea2D* hit = add_hit_area(this, std::make_shared<RectangleShape2D>(Vector2(16.0f, 18.0f)), Vector2(12.0f, 0.0f),
                                  PhysicsLayers::ENEMY_HURT | PhysicsLayers::OBSTACLE_HURT);
    // The gather shape rides on the pick's head, so its pose follows the swing.
    _gather_area = sprite->make_child<Area2D>();
    _gather_area->set_name("GatherArea2D");
    _gather_area->set_collision_layer(PhysicsLayers::PLAYER_HITS);
    _gather_area->set_collision_mask(PhysicsLayers::ENVIRONMENT_HURT);
    _gather_area->set_monitoring(false);
    _gather_area->set_position(Vector2(12.0f, 0.0f));
    _gather_shape = _gather_area->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(10.0f));
    _gather_shape->set_name("CollisionShape2D");
    _gather_shape->set_disabled(true);
    Timer* cooldown = add_timer(this, "CooldownTimer", base_cooldown);
    AnimationPlayer* anim = add_animation_player(this);
    anim->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_PHYSICS);

    auto attack = make_clip(ATTACK_LENGTH);
    // The pick is raised to -140 degrees by 0.2 s and passes level at about 0.32 s. Both default
    // windows, roughly 0.222 to 0.389 s, cover this downstroke. The last key returns to the
    // starting -45 degrees, which reset also uses.
    add_rotation_track(*attack, sprite, "Sprite",
                       {{0.0, -45.0f},
                        {0.05, -100.0f},
                        {0.2, -140.0f},
                        {0.24, -60.0f},
                        {0.28, -15.0f},
                        {0.33, 5.0f},
                        {0.39, 20.0f},
                        {0.5, 25.0f},
                        {0.6, -45.0f}});
    add_window_track(*attack, hit, "HitArea2D", DEFAULT_HIT_WINDOW.start, DEFAULT_HIT_WINDOW.end);
    const int shape_track =
        attack->add_value_track("Sprite/GatherArea2D/CollisionShape2D", "disabled", [this](const Variant& v) {
            if (v.is<bool>()) _gather_shape->set_disabled(v.get<bool>());
        });
    attack->insert_value_key(shape_track, 0.0, Variant(true));
    attack->insert_value_key(shape_track, DEFAULT_GATHER_WINDOW.start, Variant(false));
    attack->insert_value_key(shape_track, DEFAULT_GATHER_WINDOW.end, Variant(true));
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, -45.0f}});
    anim->add_animation(ANIM_RESET, reset);

    adopt_nodes(anim, cooldown, nullptr, sprite, hit);
    _rock_targets.reserve(GATHER_MAX_RESULTS);
    _results.reserve(GATHER_MAX_RESULTS);
    // The flag tells a swing that played out from one cut short; to step_swing_tracking both look
    // alike, as attack is simply no longer playing.
    anim->animation_finished.connect(
        [this](const std::string& name) {
            if (name == ANIM_ATTACK) _attack_ran_to_end = true;
        },
        this);
}

void Pickaxe::_enter_tree() {
    ToolScene::_enter_tree();
    // The keys on the gather shape hold the default window only, so left running they would fight
    // step_gather whenever the fast windows apply.
    disable_area_tracks(_gather_area);
}

double Pickaxe::get_wielder_attack_speed_multiplier() const {
    auto* player = dynamic_cast<PlayerBody*>(get_wielder());
    return player != nullptr ? player->get_attack_speed_multiplier() : 1.0;
}

bool Pickaxe::uses_fast_windows() const {
    if (current_tool_data && ToolItemStats::is_electric_pickaxe(*current_tool_data)) return true;
    return get_effective_attack_speed() >= FAST_PICK_SPEED;
}

ToolScene::HitWindow Pickaxe::get_hit_window(const std::string& animation) const {
    if (animation != ANIM_ATTACK) return {};
    return uses_fast_windows() ? FAST_PICK_HIT_WINDOW : DEFAULT_HIT_WINDOW;
}

ToolScene::HitWindow Pickaxe::get_gather_window() const {
    return uses_fast_windows() ? FAST_PICK_GATHER_WINDOW : DEFAULT_GATHER_WINDOW;
}

// Catches a step that jumps over the window. With the default gather window of about 0.222 to
// 0.389, a step from 0.20 to 0.40 lands outside but gives true, as 0.20 < 0.389 and 0.40 >= 0.222;
// the next one, from 0.40 to 0.45, gives false.
bool Pickaxe::animation_segment_hits_window(double prev, double pos, HitWindow window) {
    if (window.contains(pos)) return true;
    const double from = prev < 0.0 ? 0.0 : prev;
    if (pos + 0.001 < from) return false; // the animation went back
    return from < window.end && pos >= window.start;
}

// ------------------------------------------------------------------------------------------ every step

void Pickaxe::_physics_process(double delta) {
    (void)delta;
    // The order matters: tracking must reset the positions for a new swing before they are tested,
    // and step_gather comes last because it moves _prev_attack_anim_pos on, which step_hit_area
    // still needs.
    step_swing_tracking();
    step_hit_area();
    step_gather();
}

void Pickaxe::begin_swing() {
    // A new number marks a new swing for whoever counts hits by it, and clearing _rock_targets
    // lets the same rocks be struck again.
    ++_mining_swing_id;
    _swing_targets.clear();
    _rock_targets.clear();
    _attack_anim_pos = -1.0;
    _prev_attack_anim_pos = -1.0;
    _gather_scanned_this_swing = false;
    _attack_ran_to_end = false;
}

void Pickaxe::step_swing_tracking() {
    AnimationPlayer* anim = _animation_player;
    if (anim == nullptr) {
        _attack_was_playing = false;
        _attack_anim_pos = _prev_attack_anim_pos = -1.0;
        return;
    }
    const bool attack = anim->is_playing() && anim->get_current_animation() == ANIM_ATTACK;
    if (!attack) {
        // Must run before the positions are reset, since the late query reads from
        // _attack_anim_pos how far the swing got.
        if (_attack_was_playing && !_gather_scanned_this_swing) force_gather_scan_after_missed_window();
        _attack_was_playing = false;
        _attack_anim_pos = _prev_attack_anim_pos = -1.0;
        return;
    }
    if (!_attack_was_playing) {
        begin_swing();
        _attack_was_playing = true;
    }
    const double pos = anim->get_current_animation_position();
    // The clip can restart between two steps without being seen to stop. A position that drops,
    // say from 0.50 to 0.02, therefore begins a new swing; drops of up to 0.001 are ignored.
    if (_attack_anim_pos >= 0.0 && pos < _attack_anim_pos - 0.001) begin_swing();
    _attack_anim_pos = pos;
}

void Pickaxe::step_hit_area() {
    AnimationPlayer* anim = _animation_player;
    bool on = false;
    if (_hit_area != nullptr && anim != nullptr && anim->is_playing() && anim->get_current_animation() == ANIM_ATTACK) {
        const double pos = anim->get_current_animation_position();
        const HitWindow w = get_hit_window(ANIM_ATTACK);
        // The crossing test turns the area on for one step when the window was jumped over.
        on = w.contains(pos) || animation_segment_hits_window(_prev_attack_anim_pos, pos, w);
    }
    set_hit_area_active(on);
    if (_hit_area_active) request_hit_scan();
}

void Pickaxe::step_gather() {
    AnimationPlayer* anim = _animation_player;
    if (_gather_shape == nullptr || anim == nullptr) return;
    if (!(anim->is_playing() && anim->get_current_animation() == ANIM_ATTACK)) {
        set_gather_shape_enabled(false);
        return;
    }
    const double pos = anim->get_current_animation_position();
    const HitWindow w = get_gather_window();
    const bool in_window = w.contains(pos);
    set_gather_shape_enabled(in_window);
    // Runs on each step inside the window, so a rock the moving pick reaches late is still found;
    // _rock_targets keeps earlier ones from being hit twice.
    if (animation_segment_hits_window(_prev_attack_anim_pos, pos, w)) scan_gather_at_window(w, in_window);
    _prev_attack_anim_pos = pos;
}

void Pickaxe::set_gather_shape_enabled(bool on) {
    if (_gather_shape == nullptr || _gather_shape->is_disabled() == !on) return;
    _gather_shape->set_disabled(!on);
}

void Pickaxe::on_attack_visual_finished() {
    set_hit_area_active(false);
    set_gather_shape_enabled(false);
}

// ------------------------------------------------------------------------------------------ rock queries

void Pickaxe::scan_gather_at_window(HitWindow window, bool in_window) {
    _gather_scanned_this_swing = true;
    AnimationPlayer* anim = _animation_player;
    if (in_window || anim == nullptr || !anim->has_animation(ANIM_ATTACK)) {
        scan_gather_overlaps();
        return;
    }
    // The window fell between two steps: pose "attack" at its middle, query, and put back the pose found.
    const std::string found_anim = anim->get_current_animation();
    const double found_pos = anim->get_current_animation_position();
    const bool found_playing = anim->is_playing();
    if (found_anim != ANIM_ATTACK || !found_playing) {
        anim->play(ANIM_ATTACK);
    }
    const double length = anim->get_current_animation_length();
    // The default window's middle is about 0.306 s, where the sprite stands near -5 degrees. The
    // gather shape is below the sprite in the tree, so its global transform follows this pose.
    anim->seek(std::clamp((window.start + window.end) * 0.5, 0.0, length), true);
    scan_gather_overlaps();
    // The clip is put back before the position, because found_pos belongs to the clip that was
    // found.
    if (found_anim != ANIM_ATTACK && !found_anim.empty() && anim->has_animation(found_anim)) anim->play(found_anim);
    anim->seek(found_pos, true);
    if (!found_playing) anim->stop(true);
}

void Pickaxe::force_gather_scan_after_missed_window() {
    AnimationPlayer* anim = _animation_player;
    if (anim == nullptr) return;
    // With the default window, a swing cut at 0.18 s ends short of 0.222 and gets no query, while
    // one that played out is measured to the clip's length of 0.6 and does.
    double end = std::max(0.0, _attack_anim_pos);
    if (anim->get_current_animation() == ANIM_ATTACK) {
        if (anim->is_playing()) end = std::max(end, anim->get_current_animation_position());
        // Only a swing that ran to its end covered the rest of the clip.
        if (_attack_ran_to_end) end = std::max(end, anim->get_current_animation_length());
    } else if (_attack_ran_to_end) {
        if (auto clip = anim->get_animation(ANIM_ATTACK)) end = std::max(end, clip->get_length());
    }
    const HitWindow w = get_gather_window();
    // Passing false makes the query pose the clip, as the pick has already left the window.
    if (animation_segment_hits_window(0.0, end, w)) scan_gather_at_window(w, false);
}

void Pickaxe::scan_gather_overlaps() {
    if (_gather_shape == nullptr || !_gather_shape->get_shape() || !is_inside_tree()) return;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (world == nullptr) return;
    ++_rock_queries;
    // The query takes the shape and its transform directly, so it does not depend on the shape
    // node being enabled.
    _query.shape = _gather_shape->get_shape();
    _query.transform = _gather_shape->get_global_transform();
    _query.collision_mask = PhysicsLayers::ENVIRONMENT_HURT;
    _query.collide_with_areas = true;
    _query.collide_with_bodies = false;
    world->intersect_shape_into(_query, _results, GATHER_MAX_RESULTS);
    const ObjectID self = get_instance_id();
    for (const PhysicsShapeResult& r : _results) {
        Node* hit = dynamic_cast<Node*>(ObjectDB::get_instance(r.collider_id));
        auto* area = dynamic_cast<Area2D*>(hit);
        // A result may name the collision shape rather than its area, in which case the parent is
        // tried.
        if (area == nullptr && dynamic_cast<CollisionShape2D*>(hit) != nullptr)
            area = dynamic_cast<Area2D*>(hit->get_parent());
        if (area == nullptr) continue;
        Node* candidate = area->get_owner() != nullptr ? area->get_owner() : area->get_parent();
        auto* rock = dynamic_cast<Rock*>(candidate);
        if (rock == nullptr || rock->is_mined()) continue;
        // Ids are kept instead of pointers, so a rock freed after its hit leaves nothing dangling
        // in the list.
        const uint64_t id = rock->get_instance_id().value;
        if (std::find(_rock_targets.begin(), _rock_targets.end(), id) != _rock_targets.end()) continue;
        _rock_targets.push_back(id);
        rock->get_hit(this);
        // The hit may lead to this pickaxe being freed. _results is a member, so the loop must not
        // go on after that.
        if (!ObjectDB::is_valid(self)) return;
    }
}
