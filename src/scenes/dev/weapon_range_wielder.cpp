/*
 * Moves a player body by input and works the tool in its hand slot as a small state machine:
 * rolling, attacking or free. Each physics frame serves a roll first, then aim and movement, then
 * the skill, and last the start or continuation of an attack. enter_attack chooses the swing by
 * tool kind, and leave_attack ends it. The _attacking flag, the tool's combo_stage and its
 * cooldown and combo timers carry the state from frame to frame, while the tool itself is looked
 * up in the slot each time.
 */
#include "src/scenes/dev/weapon_range_wielder.hpp"

#include "engine/input/input.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/tools/hand_scene/hand.hpp"
#include "src/scenes/tools/slash_tool_scene.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

constexpr const char* BODY_SHEET = "res://assets/Characters/Human/body";

void play_attack_sound(ToolScene* tool, bool heavy) {
    if (auto* audio = autoload<AudioManager>()) audio->play_player_attack_sfx(tool, tool->current_tool_data.get(), heavy);
}

} // namespace

// The sprite hangs under Visuals and the tool under HandPivot, so mirroring the body does not
// mirror the weapon. The tool slot sits 4 units out from the pivot, so turning the pivot carries
// the tool around the hand.
WeaponRangeWielder::WeaponRangeWielder() {
    set_name("Player");
    set_collision_layer(PhysicsLayers::PLAYER_BODY);
    set_collision_mask(PhysicsLayers::WALLS);
    auto* shape = make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(4.0f));
    shape->set_position(Vector2(0.0f, -3.0f));
    _visuals = make_child<Node2D>();
    _visuals->set_name("Visuals");
    _body = _visuals->make_child<AnimatedSprite2D>();
    _body->set_name("Body");
    if (Ref<SpriteFrames> frames = SpriteFrames::load_sheet(BODY_SHEET)) _body->set_sprite_frames(frames);
    _hand_pivot = make_child<Node2D>();
    _hand_pivot->set_name("HandPivot");
    _hand_pivot->set_position(Vector2(0.0f, -9.0f));
    _tool_slot = _hand_pivot->make_child<Node2D>();
    _tool_slot->set_name("Tool");
    _tool_slot->set_position(Vector2(4.0f, 0.0f));
}

void WeaponRangeWielder::_ready() {
    add_to_group(GameGroups::PLAYER);
    _body->play("idle");
    // A tool equipped before this point is kept; an empty slot gets the bare hand.
    if (get_tool() == nullptr) equip_tool(nullptr);
}

// A replaced tool stays in the slot until its queued deletion runs, so tools marked for deletion
// are skipped and the new one is found in the same frame.
ToolScene* WeaponRangeWielder::get_tool() const {
    for (Node* child : _tool_slot->get_children())
        if (auto* tool = dynamic_cast<ToolScene*>(child); tool != nullptr && !tool->is_queued_for_deletion()) return tool;
    return nullptr;
}

Node* WeaponRangeWielder::get_current_tool_node() const { return get_tool(); }

std::shared_ptr<ItemData> WeaponRangeWielder::get_equipped_tool_data() const { return _tool_data; }

Vector2 WeaponRangeWielder::get_hand_global_position() const { return _hand_pivot->get_global_position(); }

void WeaponRangeWielder::equip_tool(const std::shared_ptr<ItemDataTool>& tool) {
    // Must come before the slot is cleared, because leave_attack finds the old tool through
    // get_tool.
    if (_attacking) leave_attack(true);
    for (Node* child : _tool_slot->get_children()) child->queue_free();
    _tool_data = tool;
    // No item, or an item whose scene is not registered, gives the bare hand. The hand gets no
    // setup call, though _tool_data still holds the item that was asked for.
    const std::string path = tool && SceneRegistry::has(tool->tool_scene_path) ? tool->tool_scene_path : Hand::SCENE_PATH;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(path);
    auto* scene = dynamic_cast<ToolScene*>(made.get());
    if (scene == nullptr) return;
    // The slot takes ownership here; the raw pointer stays valid because only the ownership moves.
    // If the cast above fails, the new node is destroyed on return and the slot gets no new tool.
    _tool_slot->add_child(std::move(made));
    if (tool && path != Hand::SCENE_PATH) scene->setup(this, tool);
}

bool WeaponRangeWielder::attack_held() const {
    return auto_attack || Input::get_singleton().is_action_pressed("attack");
}

void WeaponRangeWielder::update_aim() {
    Vector2 target;
    bool have = false;
    if (aim_assist || auto_attack) {
        if (Node2D* enemy = WeaponAiWielderUtil::find_nearest_enemy_within(this, 400.0)) {
            target = WeaponAiWielderUtil::get_enemy_aim_point(enemy);
            have = true;
        }
    }
    // Without an enemy within 400 units the assisted aim falls back to the mouse.
    if (!have) target = Input::get_singleton().get_mouse_world_position();
    const Vector2 d = target - _hand_pivot->get_global_position();
    // A target within 0.01 units of the hand has no usable direction, so the last aim is kept.
    if (d.length_squared() > 0.0001f) _aim = d.normalized();
}

// A roll cannot be restarted while one is running. It cuts off a running attack, and its direction
// is fixed at the start: the held movement, or the aim when no direction is held.
void WeaponRangeWielder::start_roll() {
    if (_roll_left > 0.0) return;
    if (_attacking) leave_attack(true);
    else if (ToolScene* tool = get_tool(); tool != nullptr && tool->get_tool_kind() == ToolScene::Kind::GENERIC) {
        if (AnimationPlayer* a = tool->get_animation_player(); a != nullptr && a->has_animation(ToolScene::ANIM_RESET))
            a->play(ToolScene::ANIM_RESET);
    }
    Vector2 move = Input::get_singleton().get_vector("move_left", "move_right", "move_up", "move_down");
    _roll_dir = move.length_squared() > 0.01f ? move.normalized() : _aim;
    _roll_left = ROLL_SEC;
}

void WeaponRangeWielder::play_body(const char* animation, double speed) {
    if (_body->get_sprite_frames() && _body->get_sprite_frames()->has_animation(animation)) {
        _body->set_speed_scale(float(speed));
        _body->play(animation);
    }
}

void WeaponRangeWielder::_physics_process(double delta) {
    Input& input = Input::get_singleton();
    ToolScene* tool = get_tool();
    if (input.is_action_just_pressed("roll")) start_roll();

    // A roll takes the whole frame, so aim, skill and attack input wait until it is over.
    if (_roll_left > 0.0) {
        _roll_left -= delta;
        velocity = _roll_dir * float(ROLL_SPEED);
        move_and_slide();
        return;
    }
    update_aim();
    const Vector2 move = input.get_vector("move_left", "move_right", "move_up", "move_down");
    velocity = move * float((_attacking ? ATTACK_MOVE_SPEED : MOVE_SPEED));
    move_and_slide();
    _visuals->set_scale(Vector2(_aim.x < 0.0f ? -1.0f : 1.0f, 1.0f));
    _hand_pivot->set_rotation(_aim.angle());
    if (tool == nullptr) return;

    // The skill input (or the range's auto skill) starts a burst of a slash tool.
    const bool skill = input.is_action_just_pressed("skill") || auto_skill;
    // The kind is tested before try_start_skill_burst, so other tools are never asked to start a
    // burst. A burst begun in mid-swing strikes at once; otherwise enter_attack picks the strike.
    if (skill && tool->get_tool_kind() == ToolScene::Kind::SLASH && tool->try_start_skill_burst()) {
        if (_attacking) play_skill_strike();
        else enter_attack();
        return;
    }
    if (!_attacking) {
        // A tool without a cooldown timer cannot start a normal attack here.
        if (attack_held() && tool->get_cooldown_timer() != nullptr && tool->get_cooldown_timer()->is_stopped() &&
            !tool->is_skill_burst_active())
            enter_attack();
        else if (move.length_squared() > 0.01f)
            play_body("run", 1.0);
        else
            play_body("idle", 1.0);
        return;
    }

    AnimationPlayer* anim = tool->get_animation_player();
    // Read before any new animation is started, so it tells whether the current swing is still
    // running.
    const bool tool_playing = anim != nullptr && anim->is_playing();
    switch (tool->get_tool_kind()) {
        case ToolScene::Kind::SLASH: {
            Timer* combo = tool->get_combo_timer();
            const int next = tool->combo_stage + 1;
            // The next stage needs a running combo timer, a held attack and the tool's consent.
            // With max_combo_stage 2, stage 1 chains into 2, but from stage 2 the next would be 3,
            // so the swing plays out and the attack ends. Stage 3 never chains.
            if (!tool->is_skill_burst_active() && (tool->combo_stage == 1 || tool->combo_stage == 2) && combo != nullptr &&
                !combo->is_stopped() && attack_held() && tool->can_chain_combo_from_current_swing() &&
                tool->max_combo_stage >= next) {
                play_slash_stage(next);
                return;
            }
            // Asked before the animation check, so a further burst strike need not wait for the
            // current one to finish playing.
            if (tool->consume_burst_chain()) {
                play_skill_strike();
                return;
            }
            if (tool->is_skill_burst_active() || tool_playing) return;
            leave_attack(false);
            return;
        }
        case ToolScene::Kind::CHOP:
            if (tool_playing) return;
            // Chops repeat without leaving the attack only if the cooldown is over when the
            // animation ends. With a longer cooldown the attack ends, and the free state starts
            // the next chop once the timer stops.
            if (attack_held() && tool->get_cooldown_timer() != nullptr && tool->get_cooldown_timer()->is_stopped()) {
                play_chop();
                return;
            }
            leave_attack(false);
            return;
        default:
            if (!tool_playing) leave_attack(false);
            return;
    }
}

void WeaponRangeWielder::enter_attack() {
    ToolScene* tool = get_tool();
    if (tool == nullptr) return;
    _attacking = true;
    switch (tool->get_tool_kind()) {
        case ToolScene::Kind::SLASH:
            if (tool->is_skill_burst_active()) play_skill_strike();
            else play_slash_stage(1);
            return;
        case ToolScene::Kind::CHOP:
            play_chop();
            return;
        default: {
            AnimationPlayer* anim = tool->get_animation_player();
            if (anim == nullptr || !anim->has_animation(ToolScene::ANIM_ATTACK)) {
                // Without an attack animation nothing would play, so the state is taken back at
                // once.
                _attacking = false;
                return;
            }
            play_body("attack", 1.0);
            if (Timer* cd = tool->get_cooldown_timer()) cd->start();
            anim->set_speed_scale(1.0);
            anim->play(ToolScene::ANIM_ATTACK);
            play_attack_sound(tool, false);
            return;
        }
    }
}

// The stage must be 1 to 3, as it indexes the two tables below.
void WeaponRangeWielder::play_slash_stage(int stage) {
    ToolScene* tool = get_tool();
    AnimationPlayer* anim = tool->get_animation_player();
    if (anim == nullptr) return;
    static constexpr const char* TOOL_ANIMS[3] = {"slash", "slash2", "slash3"};
    static constexpr const char* BODY_ANIMS[3] = {"attack", "attack_2", "attack_3"};
    const double speed = tool->get_effective_attack_speed();
    anim->set_speed_scale(speed);
    // The cooldown shrinks as the animation speeds up: 0.6 s at speed 2 becomes 0.3 s.
    if (Timer* cd = tool->get_cooldown_timer()) cd->start(tool->get_attack_cooldown_sec(stage) / speed);
    tool->combo_stage = stage;
    // Closes the old chain window; nothing in this class starts the combo timer again.
    if (Timer* combo = tool->get_combo_timer()) combo->stop();
    // Written for every stage, since the hit area would otherwise keep the 5.0 of a finisher or
    // the 2.0 of a skill strike.
    if (HitArea2D* hit = tool->get_hit_area()) hit->knockback_power = stage == 3 ? 5.0 : 1.0;
    if (stage == 3) anim->stop();
    anim->play(TOOL_ANIMS[stage - 1]);
    play_body(BODY_ANIMS[stage - 1], speed);
    play_attack_sound(tool, stage == 3);
}

void WeaponRangeWielder::play_skill_strike() {
    ToolScene* tool = get_tool();
    AnimationPlayer* anim = tool->get_animation_player();
    if (anim == nullptr) return;
    const double speed = tool->get_effective_attack_speed();
    anim->set_speed_scale(speed);
    if (Timer* cd = tool->get_cooldown_timer()) cd->start();
    // With the combo timer stopped, holding the attack does not turn this strike into the next
    // slash stage.
    if (Timer* combo = tool->get_combo_timer()) combo->stop();
    if (HitArea2D* hit = tool->get_hit_area()) hit->knockback_power = 2.0;
    tool->play_skill_animation();
    play_body("attack", speed);
    play_attack_sound(tool, true);
}

void WeaponRangeWielder::play_chop() {
    ToolScene* tool = get_tool();
    AnimationPlayer* anim = tool->get_animation_player();
    if (anim == nullptr || !anim->has_animation(ToolScene::ANIM_ATTACK)) return;
    const double speed = tool->get_effective_attack_speed();
    anim->set_speed_scale(speed);
    play_body("attack", speed);
    if (Timer* cd = tool->get_cooldown_timer()) cd->start();
    anim->play(ToolScene::ANIM_ATTACK);
    play_attack_sound(tool, false);
}

// An interrupted attack is cancelled on the tool, while one that ran out only has its visuals
// finished. Generic tools get neither call; just the flag is cleared.
void WeaponRangeWielder::leave_attack(bool interrupted) {
    _attacking = false;
    ToolScene* tool = get_tool();
    if (tool == nullptr || tool->get_tool_kind() == ToolScene::Kind::GENERIC) return;
    if (interrupted) tool->cancel_attack(true);
    else tool->finish_attack_visual();
}

// Ends a slash attack from outside the physics step and does nothing when no slash attack is
// running. With the flag cleared, the next frame is in the free state, where a new combo starts at
// stage 1 once the cooldown has stopped.
void WeaponRangeWielder::complete_sword_combo_finisher() {
    ToolScene* tool = get_tool();
    if (!_attacking || tool == nullptr || tool->get_tool_kind() != ToolScene::Kind::SLASH) return;
    tool->combo_stage = 0;
    tool->finish_attack_visual();
    _attacking = false;
}
