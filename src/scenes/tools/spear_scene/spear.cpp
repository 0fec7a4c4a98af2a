/*
 * Builds a spear with its thrust, skill and parry clips, and runs the blossom, in which two extra
 * Spear instances repeat the thrust at an angle and with a delay. The main spear watches its own
 * playhead each physics step, makes the clones early in a thrust or when the hit window opens, and
 * removes them when the clip changes, restarts or ends. A clone is the same class with `_is_clone`
 * set: it copies its main's transform and seeks its clip, while the overrides keep it from pushing
 * the wielder or counting strikes. Both sides refer to each other by id.
 */
#include "src/scenes/tools/spear_scene/spear.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"

QM_REGISTER_SCENE(Spear::SCENE_PATH, Spear)

namespace {

// The corruption lord's bright silver spear: the spear with the corruption lord's in-hand sheet.
const bool silver_dragon_spear_registered = [] {
    // The registration runs while the constant is initialised; the factory body, with its texture
    // load, runs only when the scene is instantiated.
    SceneRegistry::register_scene(Spear::SILVER_DRAGON_SPEAR_SCENE_PATH, [] {
        auto tool = std::make_unique<Spear>();
        tool->set_name("SilverDragonSpear");
        if (Sprite2D* sprite = tool->get_sprite())
            sprite->set_texture(TextureLoader::load(Spear::SILVER_DRAGON_SPEAR_TEXTURE));
        return std::unique_ptr<Node>(std::move(tool));
    });
    return true;
}();
} // namespace

using namespace MeleeToolParts;

namespace {

// Turns a stored id back into a pointer, giving null for an object of another type or one already
// queued for deletion, so callers treat a dying node as gone.
template <class T>
T* live(ObjectID id) {
    auto* t = dynamic_cast<T*>(ObjectDB::get_instance(id));
    return t != nullptr && !t->is_queued_for_deletion() ? t : nullptr;
}

} // namespace

Spear::Spear() {
    set_name("Spear");
    // Set before the combo timer is made below, which takes it as its duration.
    base_combo_time = 0.4;
    Sprite2D* sprite = add_sprite(this, TEXTURE, SKIN_FRAME_COUNT, Vector2(8.0f, 4.0f));
    HitArea2D* hit = add_hit_area(sprite, std::make_shared<RectangleShape2D>(Vector2(20.0f, 12.0f)),
                                  Vector2(18.0f, 0.0f), PhysicsLayers::PLAYER_HIT_MASK);
    _light = sprite->make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_position(Vector2(20.0f, 0.0f));
    _light->set_color(LIGHT_COLOR);
    _light->set_energy(0.5f);
    _light->set_texture_scale(0.3f);
    Timer* cooldown = add_timer(this, "CooldownTimer", SLASH_COMBO_OPEN);
    Timer* combo = add_timer(this, "ComboTimer", base_combo_time);
    AnimationPlayer* anim = add_animation_player(this);
    // The order matters: this call fills the fields that `build_animations` reads, and
    // `connect_animation_finished` does nothing while the animation player is still null.
    adopt_nodes(anim, cooldown, combo, sprite, hit);
    build_animations(sprite, hit);
    connect_animation_finished();
}

void Spear::build_animations(Sprite2D* sprite, HitArea2D* hit) {
    AnimationPlayer* anim = _animation_player;
    Timer* combo = _combo_timer;
    // The dash key looks the spear up by this id when it fires, so it does nothing once the spear
    // is queued for deletion.
    const ObjectID self = get_instance_id();
    // Started from a key inside each slash clip, so the chain time counts from that key and not
    // from the start of the swing.
    auto start_combo = [combo]() { combo->start(); };

    // A quick jab: drawn back, out through the window, back to the guard.
    auto slash = make_clip(SLASH_LENGTH);
    add_offset_x_track(*slash, sprite, "Sprite",
                       {{0.0, -5.0f}, {0.05, 2.0f}, {0.15, 12.0f}, {0.3, 10.0f}, {0.4, 3.0f}, {0.5, 0.0f}});
    add_rotation_track(*slash, sprite, "Sprite", {{0.0, 0.0f}});
    add_window_track(*slash, hit, "Sprite/HitArea2D", SLASH_WINDOW.start, SLASH_WINDOW.end);
    add_call(*slash, "ComboTimer", SLASH_COMBO_OPEN, start_combo);
    anim->add_animation(ANIM_SLASH, slash);

    auto slash2 = make_clip(SLASH_LENGTH);
    add_offset_x_track(*slash2, sprite, "Sprite",
                       {{0.0, -4.0f}, {0.05, 3.0f}, {0.18, 13.0f}, {0.3, 11.0f}, {0.4, 3.0f}, {0.5, 0.0f}});
    add_rotation_track(*slash2, sprite, "Sprite", {{0.0, -8.0f}, {0.18, 4.0f}, {0.5, 0.0f}});
    add_window_track(*slash2, hit, "Sprite/HitArea2D", SLASH_WINDOW.start, SLASH_WINDOW.end);
    add_call(*slash2, "ComboTimer", SLASH_COMBO_OPEN, start_combo);
    anim->add_animation(ANIM_SLASH2, slash2);

    // The finisher: a long wind, the dash, and a far thrust held through the long window.
    auto slash3 = make_clip(SLASH3_LENGTH);
    // The spear is drawn back to -8 at 0.1666 s and reaches its furthest point, 16, at the same
    // key that fires the dash, so the push and the thrust land together.
    add_offset_x_track(
        *slash3, sprite, "Sprite",
        {{0.0, 0.0f}, {0.1666, -8.0f}, {SLASH3_DASH_KEY, 16.0f}, {0.7, 14.0f}, {0.8333, 4.0f}, {0.9, 0.0f}});
    add_rotation_track(*slash3, sprite, "Sprite", {{0.0, 0.0f}});
    add_window_track(*slash3, hit, "Sprite/HitArea2D", SLASH3_WINDOW.start, SLASH3_WINDOW.end);
    add_call(*slash3, ".", SLASH3_DASH_KEY, [self]() {
        if (auto* spear = live<Spear>(self)) spear->slash3_dash();
    });
    add_call(*slash3, "ComboTimer", SLASH3_COMBO_OPEN, start_combo);
    anim->add_animation(ANIM_SLASH3, slash3);

    // A flurry of three jabs inside one long window.
    auto skill = make_clip(SKILL_LENGTH);
    // The three jabs peak at 0.12, 0.4 and 0.68 s, with the sprite back at 0 after each.
    add_offset_x_track(
        *skill, sprite, "Sprite",
        {{0.0, -4.0f}, {0.12, 14.0f}, {0.26, 0.0f}, {0.4, 14.0f}, {0.54, 0.0f}, {0.68, 15.0f}, {0.85, 0.0f}});
    add_rotation_track(*skill, sprite, "Sprite", {{0.0, 0.0f}});
    add_window_track(*skill, hit, "Sprite/HitArea2D", SKILL_WINDOW.start, SKILL_WINDOW.end);
    anim->add_animation(ANIM_SKILL, skill);

    auto ret = make_clip(0.2);
    add_offset_x_track(*ret, sprite, "Sprite", {{0.0, 0.0f}, {0.2, 0.0f}});
    anim->add_animation(ANIM_RETURN, ret);

    auto parry = make_clip(0.3);
    // The clip ends still turned to -70 degrees; the key at 0 in the reset clip is what brings the
    // spear level again.
    add_rotation_track(*parry, sprite, "Sprite", {{0.0, 0.0f}, {0.06, -70.0f}, {0.3, -70.0f}});
    anim->add_animation(ANIM_PARRY, parry);

    auto reset = make_clip(0.01);
    add_offset_x_track(*reset, sprite, "Sprite", {{0.0, 0.0f}});
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, 0.0f}});
    anim->add_animation(ANIM_RESET, reset);
}

void Spear::_enter_tree() {
    SlashToolScene::_enter_tree();
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
}

double Spear::get_wielder_attack_speed_multiplier() const {
    auto* player = dynamic_cast<PlayerBody*>(get_wielder());
    return player != nullptr ? player->get_attack_speed_multiplier() : 1.0;
}

ToolScene::HitWindow Spear::get_hit_window(const std::string& animation) const {
    if (animation == ANIM_SLASH || animation == ANIM_SLASH2) return SLASH_WINDOW;
    if (animation == ANIM_SLASH3) return SLASH3_WINDOW;
    if (animation == ANIM_SKILL) return SKILL_WINDOW;
    return {};
}

// Gives the clip position from which a chain may start, or -1.0 for a clip that has no combo,
// which the caller reads as closed.
double Spear::get_combo_open_time(const std::string& animation) {
    if (animation == ANIM_SLASH || animation == ANIM_SLASH2) return SLASH_COMBO_OPEN;
    if (animation == ANIM_SLASH3) return SLASH3_COMBO_OPEN;
    return -1.0;
}

bool Spear::can_chain_combo_from_current_swing() const {
    if (_animation_player == nullptr || !_animation_player->is_playing()) return false;
    const double open = get_combo_open_time(_animation_player->get_current_animation());
    // The timer alone is not enough: started by "slash", it may still run when "slash2" begins,
    // and would let the next stage cut in at once. The playhead must also have passed the opening
    // point of the current clip.
    if (open < 0.0 || _animation_player->get_current_animation_position() < open) return false;
    return SlashToolScene::can_chain_combo_from_current_swing();
}

bool Spear::is_blossom_animation(const std::string& animation) {
    return animation == ANIM_SLASH || animation == ANIM_SLASH2 || animation == ANIM_SLASH3 || animation == ANIM_SKILL;
}

void Spear::slash3_dash() {
    // A clone has the same dash key in its clip and the same wielder id, so without this check it
    // could add a push of its own.
    if (_is_clone) return;
    push_wielder(double(slash3_dash_speed), true);
}

double Spear::get_lunge_speed() const {
    if (!current_tool_data || !ToolItemStats::has_spear_lunge(*current_tool_data)) return 0.0;
    // The finisher's dash speed is scaled by the item's dash distance over the base distance, then
    // by the fixed multiplier. An item with twice the base distance therefore lunges twice as
    // fast; 0.0 above means no lunge.
    return double(slash3_dash_speed) *
           (ToolItemStats::spear_lunge_dash_px(*current_tool_data) / ToolAffix::LEGENDARY_SPEAR_LUNGE_BASE_DASH_PX) *
           ToolAffix::LEGENDARY_SPEAR_LUNGE_DASH_SPEED_MULT;
}

void Spear::on_animation_finished(const std::string& animation) {
    // A clone's clip is steered by its main, so reacting to an end here would start "sword_return"
    // or count a strike on its own.
    if (_is_clone) return;
    SlashToolScene::on_animation_finished(animation);
}

void Spear::cancel_attack(bool reset_combo) {
    // Clones are not cancelled one by one; the main removes them on a later step, once its own
    // clip is no longer a thrust.
    if (_is_clone) return;
    SlashToolScene::cancel_attack(reset_combo);
}

// ------------------------------------------------------------------------------------------ every step

void Spear::_physics_process(double delta) {
    (void)delta;
    if (_is_clone) {
        // A clone whose main is gone has nothing to follow and frees itself. Otherwise the clip
        // position is set first and the hit window stepped after it.
        if (main_spear() == nullptr) {
            queue_free();
            return;
        }
        follow_main();
        step_hit_window();
        return;
    }
    // Runs before the check below, so a new or restarted thrust replaces its clones in this step,
    // and clones left from a clip that has ended are removed right after.
    track_blossom_thrust();
    if (_animation_player == nullptr || !_animation_player->is_playing() ||
        !is_blossom_animation(_animation_player->get_current_animation()))
        clear_blossom_clones();
    step_hit_window();
}

bool Spear::wants_hit_area_on(bool& keep) {
    // A clone almost in line with its main keeps its hit area off, so it adds no second hit along
    // the same thrust.
    if (_is_clone && !_clone_hits) {
        keep = false;
        return false;
    }
    return SlashToolScene::wants_hit_area_on(keep);
}

void Spear::on_hit_window_opened() {
    if (_is_clone) return;
    const double lunge = get_lunge_speed();
    if (lunge > 0.0) push_wielder(lunge, true);
    // The step tracking may have made the clones already; the call then finds a set for this clip
    // and leaves it alone.
    ensure_blossom_clones();
}

// ------------------------------------------------------------------------------------------ blossom, main side

void Spear::track_blossom_thrust() {
    if (!current_tool_data || !ToolItemStats::has_spear_blossom(*current_tool_data)) return;
    if (_animation_player == nullptr || !_animation_player->is_playing()) return;
    const std::string& anim = _animation_player->get_current_animation();
    if (!is_blossom_animation(anim)) return;
    const double pos = _animation_player->get_current_animation_position();
    // The same clip played again shows only as a playhead that jumps back. A fall from 0.45 to
    // 0.02 counts as a restart as long as the slack is below 0.43, while smaller backward steps
    // are tolerated.
    if (anim != _clones_for || pos < _last_blossom_pos - BLOSSOM_RESTART_SLACK_SEC) clear_blossom_clones();
    _last_blossom_pos = pos;
    // Past this early window the step tracking makes no clones, so a thrust first seen late gets
    // them only through the opening of its hit window.
    if (pos <= BLOSSOM_START_WINDOW_SEC) ensure_blossom_clones();
}

void Spear::ensure_blossom_clones() {
    if (!current_tool_data || !ToolItemStats::has_spear_blossom(*current_tool_data)) return;
    if (_animation_player == nullptr || !_animation_player->is_playing()) return;
    const std::string anim = _animation_player->get_current_animation();
    if (!is_blossom_animation(anim)) return;
    // Keeps it to one set per thrust, since both the step tracking and the hit window call this
    // method.
    if (!_clones.empty() && _clones_for == anim) return;
    if (!_clones.empty()) clear_blossom_clones();
    _clones_for = anim;
    _last_blossom_pos = _animation_player->get_current_animation_position();
    make_blossom_clones(anim);
}

void Spear::make_blossom_clones(const std::string& animation) {
    (void)animation;
    Node* parent = get_parent();
    if (parent == nullptr || !current_tool_data) return;
    // The draw order is saved only while not raised; saving it again would store the raised value,
    // and clearing would then leave the spear too high.
    if (!_raised) {
        _z_before_raise = get_z_index();
        _raised = true;
        set_z_index(_z_before_raise + BLOSSOM_ANGLE_COUNT + 1);
    }
    const double spread = Math::deg_to_rad(ToolItemStats::spear_blossom_spread_deg(*current_tool_data));
    // The parity of `_side_order` picks which side comes first. With a spread of 15 degrees, an
    // even value gives -15 and then 15, an odd one 15 and then -15.
    const double sides[2] = {_side_order % 2 == 0 ? -spread : spread, _side_order % 2 == 0 ? spread : -spread};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(SCENE_PATH);
        auto* clone = dynamic_cast<Spear*>(made.get());
        // A clone made in an earlier round is already listed in `_clones`, so clearing still frees
        // it after this early exit.
        if (clone == nullptr) return;
        clone->_is_clone = true; // before it enters the tree: it registers no light of its own twice
        // The parent takes ownership here and `_clones` keeps ids only. Setup follows, because it
        // places the clone by global position and rotation, which depend on the parent.
        parent->add_child(std::move(made));
        // The first clone trails the main by one stagger and the second by two, with draw orders 1
        // and 2.
        clone->setup_blossom_clone(this, sides[i], i + 1, BLOSSOM_STAGGER_SEC * double(i + 1));
        _clones.push_back(clone->get_instance_id());
    }
}

// Puts the main spear back to its look and draw order from before the blossom. It may be called
// with no clones, and an id whose clone has already freed itself is skipped.
void Spear::clear_blossom_clones() {
    for (ObjectID id : _clones)
        if (auto* clone = live<Spear>(id)) clone->queue_free();
    _clones.clear();
    _clones_for.clear();
    // Below the start of a clip, so the next position of 0 or more is not taken for a jump back.
    _last_blossom_pos = -1.0;
    if (_sprite != nullptr) _sprite->set_modulate(Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (_light != nullptr) _light->set_color(LIGHT_COLOR);
    if (_raised) {
        set_z_index(_z_before_raise);
        _raised = false;
    }
    _side_order = (_side_order + 1) % BLOSSOM_ANGLE_COUNT;
}

// ------------------------------------------------------------------------------------------ blossom, phantom side

Spear* Spear::main_spear() const { return live<Spear>(_main_id); }

void Spear::setup_blossom_clone(Spear* main, double angle_offset, int draw_order, double delay) {
    if (main == nullptr) return;
    _is_clone = true;
    _main_id = main->get_instance_id();
    _clone_angle = angle_offset;
    _clone_delay = std::max(0.0, delay);
    // Offsets above half a degree may hit: 15 degrees does on either side, 0 does not.
    _clone_hits = std::abs(angle_offset) > Math::deg_to_rad(0.5);
    _wielder_id = main->_wielder_id;
    current_tool_data = main->current_tool_data;
    if (_sprite != nullptr && main->_sprite != nullptr) _sprite->set_frame(main->_sprite->get_frame());
    set_scale(main->get_scale());
    _attack_speed = main->_attack_speed;
    int64_t reference = 1;
    // The clone's damage is derived from the main's current hit damage, raised to at least 1;
    // without tool data the clone deals a plain 1.
    if (current_tool_data) reference = main->_hit_area != nullptr ? std::max<int64_t>(1, main->_hit_area->damage) : 1;
    if (_hit_area != nullptr)
        _hit_area->set_damage(current_tool_data ? ToolItemStats::spear_blossom_damage(*current_tool_data, reference)
                                                : 1);
    set_z_index(main->get_blossom_clone_base_z() + draw_order);
    // Needs `_attack_speed` and the tool data, both copied from the main above.
    apply_attack_speed();
    apply_clone_look();
    // Stays hidden until `follow_main` finds that the delayed start has been reached; if the main
    // is not playing, that call leaves it hidden.
    if (_sprite != nullptr) _sprite->hide();
    if (_animation_player != nullptr) {
        // The phantom never runs its clip by itself: it seeks the main's every step.
        _animation_player->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
        AnimationPlayer* main_anim = main->_animation_player;
        if (main_anim != nullptr && main_anim->is_playing()) {
            _animation_player->set_speed_scale(main_anim->get_speed_scale());
            _animation_player->play(main_anim->get_current_animation());
            _animation_player->seek(0.0, true);
        }
    }
    follow_main();
}

void Spear::apply_clone_look() {
    for (Node* child : get_children())
        if (auto* s = dynamic_cast<Sprite2D*>(child)) s->set_modulate(BLOSSOM_CLONE_TINT);
    if (_sprite != nullptr) _sprite->set_modulate(BLOSSOM_CLONE_TINT);
    if (_light != nullptr) {
        _light->set_color(BLOSSOM_CLONE_LIGHT_COLOR);
        // A light with energy 0 is left at 0, so the clone look does not switch it on.
        if (_light->get_energy() > 0.0f) _light->set_energy(BLOSSOM_CLONE_LIGHT_ENERGY);
    }
}

void Spear::follow_main() {
    Spear* main = main_spear();
    if (main == nullptr) return;
    set_global_position(main->get_global_position());
    set_global_rotation(main->get_global_rotation() + float(_clone_angle));
    AnimationPlayer* main_anim = main->_animation_player;
    // With the main's clip stopped, the clone still takes its place and angle but keeps its last
    // pose.
    if (_animation_player == nullptr || main_anim == nullptr || !main_anim->is_playing()) return;
    const double speed = main_anim->get_speed_scale();
    _animation_player->set_speed_scale(speed);
    // The delay is in real seconds and the playhead in clip seconds, hence the factor. With a
    // delay of 0.05 at speed 2 and the main at 0.08, the target is -0.02: the sprite is hidden and
    // the clip held at 0. At 0.15 the clone shows at 0.05.
    double target = main_anim->get_current_animation_position() - _clone_delay * speed;
    if (_sprite != nullptr) _sprite->set_visible(target >= 0.0);
    target = std::max(0.0, target);
    const std::string& anim = main_anim->get_current_animation();
    // Played only when stopped or on another clip; otherwise the seek below is enough to move it.
    if (!_animation_player->is_playing() || _animation_player->get_current_animation() != anim)
        _animation_player->play(anim);
    const double length = _animation_player->get_current_animation_length();
    // Stops 0.001 s short, so the clone holds its last pose and does not run into the clip's end:
    // a length of 0.5 allows up to 0.499. The inner maximum keeps the upper bound from falling
    // below 0 for an empty clip.
    _animation_player->seek(std::clamp(target, 0.0, std::max(0.0, length - 0.001)), true);
    apply_clone_look();
}
