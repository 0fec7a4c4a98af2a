/*
 * Runs the player's body as a state machine: each frame checks for death, lets the active state
 * set the velocity, turns the visuals towards the aim, runs timers and interaction, and then
 * slides the body by the velocity. State changes go through switch_state, which runs the leaving
 * steps of the old state before the entry steps of the new one; reviving alone goes round it,
 * since it refuses to leave DEAD. Speeds, cooldowns, light and health are worked out from buffs,
 * equipment, settings and the skill tree when needed, so a change in one of those calls for a
 * refresh. Child nodes and services are mostly tested for null before use, and work put off to a
 * deferred call holds the player weakly.
 */
#include "src/scenes/entities/player/player.hpp"

#include <cmath>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_scene.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/poise_glow_util.hpp"

QM_REGISTER_SCENE(Player::SCENE_PATH, Player)

namespace {
// update_hair_step wraps its index by the size of HAIRS and then reads this table with it, so the
// two must keep the same length and order.
const char* const kHairSheets[] = {"hair/bowl.svg", "hair/long.svg",  "hair/curly.svg",
                                   "hair/mop.svg",  "hair/short.svg", "hair/spikey.svg"};

// The tolerance is 1e-4 of b, but at least 1e-4 itself: 0.0004 for b = 4, 0.0001 for b = 0.5. The
// light values are narrowed to float when written, so an exact comparison with the wanted doubles
// could report a difference on every frame.
bool approx(double a, double b) { return std::abs(a - b) <= 1e-4 * std::max(1.0, std::abs(b)); }
} // namespace

Player::Player() {
    set_name("Player");
    PlayerScene::build(*this);
}

Player::~Player() = default;

int64_t Player::now_msec() { return int64_t(Time::get_ticks_msec()); }

// ------------------------------------------------------------------------------------------------ start-up

void Player::_ready() {
    if (low_health_ui) low_health_ui->hide();
    add_to_group(GameGroups::PLAYER);
    if (auto* pm = autoload<PlayerManager>()) pm->set_player(this);
    if (direction_indicator) direction_indicator->show();
    actual_hair_index = 0;
    // A step of 0 leaves the index alone and only loads the texture that belongs to it.
    update_hair_step(0);
    equip_hand();
    switch_state(STATE::IDLE);
    _apply_skill_tree_health();
    // Runs after _apply_skill_tree_health so that the bar starts from the maximum the tree has
    // raised. That call sets up the bar too, but only when the tree service exists; this one
    // covers its absence.
    if (health_bar && health_component) {
        health_bar->use_health_color_gradient = true;
        health_bar->setup_health_bar(double(health_component->get_max_health()));
    }
    PlayerAffixLinks::refresh_affixes(this);
    // This connection has a flag of its own instead of sharing _ready_done: if the service is
    // absent now, a later _ready can still connect, and once connected it is not connected twice.
    if (!_skill_tree_connected) {
        if (auto* tree = autoload<SkillTreeBodyLink>(SkillTreeBodyLink::NODE_NAME)) {
            tree->skills_changed.connect([this]() { _on_skill_tree_changed(); }, this);
            _skill_tree_connected = true;
        }
    }
    // _ready_done is still false on the first run only. Connecting again on a second _ready would
    // make each handler run twice for one signal.
    if (interact_area && !_ready_done) {
        interact_area->area_entered.connect([this](Area2D* a) { _on_interact_area_entered(a); }, this);
        interact_area->area_exited.connect([this](Area2D* a) { _on_interact_area_exited(a); }, this);
        interact_area->body_entered.connect([this](Node2D* b) { register_interactable(b); }, this);
        interact_area->body_exited.connect([this](Node2D* b) { unregister_interactable(b); }, this);
    }
    if (health_component && !_ready_done) health_component->died.connect([this]() { _died(); }, this);
    if (point_light) _base_point_light_texture_scale = point_light->get_texture_scale();
    _apply_point_light_state();
    // The hurt area makes itself undetectable when it enters the tree; the player's must be found by
    // enemy shots from the first frame, not only after the first roll.
    if (SceneTree* tree = get_tree()) {
        WeakRef<Player> self(this);
        tree->call_deferred([self]() {
            if (Player* p = self.get()) p->_restore_hurt_area_vulnerability();
        });
    }
    _ready_done = true;
}

void Player::_exit_tree() {
    // The manager is cleared only if it still points at this player. If another player has
    // registered in the meantime, the old one leaving the tree must not wipe it out.
    if (auto* pm = autoload<PlayerManager>(); pm != nullptr && pm->get_player() == this) pm->set_player(nullptr);
    PlayerBody::_exit_tree();
}

// ------------------------------------------------------------------------------------------------ frame

void Player::_process(double delta) {
    // Health is polled here besides the died signal, so reaching 0 by a route that sends no signal
    // still leads to death. The state test stops the check from firing again once the player is
    // DEAD.
    if (health_component && health_component->get_current_health() <= 0 && active_state != STATE::DEAD) {
        _died();
        return;
    }
    // Settings, equipment and level can change the wanted light without calling the player, so it
    // is compared each frame and written only when something differs.
    if (point_light && _point_light_differs()) _apply_point_light_state();
    _update_low_health_overlay();
    // The phone's roll button holds its action from code and sends no event: its press (a tap shorter than
    // a frame too) is read here, as the key's is in the unhandled input.
    if (_is_mobile_platform() && Input::get_singleton().is_action_just_pressed("roll")) _mark_roll_input();
    // The state goes first because it decides the velocity that _move_for_frame uses at the end of
    // this frame, and because the aim update below depends on which state is now active.
    process_state(delta);
    update_aim_and_visuals(delta);
    update_roll_cooldown(delta);
    update_tool_switch_timer(delta);
    _follow_nearest_interactable();
    const Input& input = Input::get_singleton();
    if (input.is_action_just_pressed("interact")) {
        auto* pm = autoload<PlayerManager>();
        // An open backpack swallows the press. Otherwise placement mode takes it ahead of ordinary
        // interaction; on a mobile platform the press does not confirm the placement here, but it
        // does not fall through to an interaction either.
        if (pm == nullptr || !pm->is_backpack_ui_open) {
            auto* placement = autoload<PlacementModeSource>(PlacementModeSource::NODE_NAME);
            if (placement && placement->is_placement_mode_active()) {
                if (!_is_mobile_platform()) placement->confirm_placement();
                return;
            }
            _try_interact();
        }
    }
    _update_void_fall(delta);
    _move_for_frame(delta);
    _update_invincibility(delta);
}

void Player::_move_for_frame(double delta) {
    // The engine's slide covers one physics step; the body moves in the frame update, so the velocity is
    // scaled to the frame's time for the slide and the remaining velocity scaled back afterwards.
    if (delta <= 0.0) return;
    // A frame twice as long as the physics step gives k = 2: a velocity of 100 slides as 200 for
    // one step and comes back as 100. What a wall took away during the slide stays away, because
    // the division works on the velocity the slide left behind.
    const float k = float(delta / SceneTree::PHYSICS_DELTA);
    velocity = velocity * k;
    move_and_slide();
    velocity = velocity / k;
}

void Player::_unhandled_input(InputEvent& event) {
    // The press is only latched here; the attack itself does not start inside the input event.
    if (event.is_action_pressed("attack") && active_state != STATE::DEAD) _attack_press_pending = true;
    if (event.is_action_pressed("next_hair")) update_hair_step(1);
    if (event.is_action_pressed("previous_hair")) update_hair_step(-1);
    // Sprint is a held flag set by the press and cleared by the release, independent of the state,
    // so sprint pressed while idle takes effect as soon as the player moves.
    if (event.is_action_pressed("sprint")) is_sprinting = true;
    if (event.is_action_released("sprint")) is_sprinting = false;
    if (event.is_action_pressed("roll")) _mark_roll_input();
}

void Player::_mark_roll_input() {
    last_roll_input_time = now_msec();
    // A tick count of 0 means "no press"; a press at the very first millisecond still counts.
    if (last_roll_input_time == 0) last_roll_input_time = 1;
}

void Player::update_hair_step(int step) {
    const int n = int(HAIRS.size());
    // The remainder of a negative number is negative in C++, hence the second wrap: with six
    // styles, stepping back from 0 gives -1 % 6 = -1, then (-1 + 6) % 6 = 5, the last style.
    actual_hair_index = ((actual_hair_index + step) % n + n) % n;
    if (hair) hair->set_texture(TextureLoader::load(std::string(ART_DIR) + kHairSheets[actual_hair_index]));
}

void Player::_update_low_health_overlay() {
    if (!low_health_ui || !health_component) return;
    // With a maximum of 100 the overlay shows at 33 health and is hidden at 34. Visibility is
    // written only when it changes, as this runs every frame.
    const bool low = health_component->get_current_health() <= health_component->get_max_health() / 3;
    if (low != low_health_ui->is_visible()) low_health_ui->set_visible(low);
}

void Player::update_roll_cooldown(double delta) {
    // The timer may end slightly below 0, so readers test for > 0.0 and not for equality with 0.
    if (roll_reload_timer > 0.0) roll_reload_timer -= delta;
}

void Player::update_tool_switch_timer(double delta) {
    if (tool_switch_timer > 0.0) tool_switch_timer -= delta;
}

// ------------------------------------------------------------------------------------------------ states

void Player::switch_state(STATE to_state) {
    // DEAD cannot be left from here, so a late request from an attack, a roll or a hit cannot
    // bring the body back. revive_from_dead sets active_state itself for that reason.
    if (active_state == STATE::DEAD) return;
    // A staff that is channelling holds the player in ATTACK. The refused request is dropped, not
    // queued, so the caller has to ask again; death still gets through, and so does a new ATTACK.
    if (active_state == STATE::ATTACK && to_state != STATE::ATTACK && to_state != STATE::DEAD) {
        if (ToolScene* t = get_current_tool();
            t && (_tool_bits & PlayerToolKind::STAFF) && t->is_channel_skill_active())
            return;
    }
    const STATE from = active_state;
    // The leaving steps run while active_state still holds the old state. Attacking again out of
    // ATTACK skips the interruption and only repeats the entry.
    if (from == STATE::ROLL && to_state != STATE::ROLL) _restore_hurt_area_vulnerability();
    if (from == STATE::ATTACK && to_state != STATE::ATTACK) _on_attack_interrupted(to_state);
    active_state = to_state;
    _enter_state(to_state);
}

bool Player::revive_from_dead() {
    if (active_state != STATE::DEAD) return false;
    // Health has to be restored before the revival: at 0 the call refuses, and _process would
    // otherwise kill the player again on its next check.
    if (!health_component || health_component->get_current_health() <= 0) return false;
    ++_death_serial; // a death announcement still waiting is dropped
    _death_announce_pending = false;
    if (auto* pm = autoload<PlayerManager>()) pm->is_player_dead = false;
    if (animation_player) animation_player->stop();
    show_health_bar();
    change_health_bar_value(health_component->get_current_health());
    // Set directly because switch_state returns at once while the state is DEAD; the entry steps
    // are then run by hand.
    active_state = STATE::IDLE;
    _enter_state(STATE::IDLE);
    return true;
}

void Player::request_idle_state() {
    if (active_state == STATE::DEAD) {
        // The result is ignored: a dead player whose health is still 0 simply stays dead.
        revive_from_dead();
        return;
    }
    switch_state(STATE::IDLE);
}

void Player::_enter_state(STATE s) {
    switch (s) {
    case STATE::IDLE:
        is_walking = false;
        _set_running_dust(false);
        _ensure_hand_tool_slot_visible();
        _play_body("idle");
        break;
    case STATE::RUN:
        // This speed holds until the first _update_move, which chooses it again every frame,
        // together with the dust; that is why the dust is not touched on entry here.
        speed = _effective_move_speed(SPEED_RUN);
        is_walking = false;
        _ensure_hand_tool_slot_visible();
        _play_body("run");
        break;
    case STATE::WALK:
        speed = _effective_move_speed(SPEED_WALK);
        is_walking = true;
        _ensure_hand_tool_slot_visible();
        _play_body("walk");
        break;
    case STATE::ROLL: _enter_roll(); break;
    case STATE::ATTACK: _enter_state_attack(); break;
    case STATE::PARRY: _enter_parry(); break;
    case STATE::HURT: _enter_hurt(); break;
    case STATE::DEAD: _enter_dead(); break;
    }
}

void Player::process_state(double delta) {
    switch (active_state) {
    case STATE::IDLE: _update_idle(delta); break;
    case STATE::RUN:
    case STATE::WALK: _update_move(delta); break;
    case STATE::ROLL: _update_roll(delta); break;
    case STATE::ATTACK: _update_state_attack(delta); break;
    case STATE::PARRY: _update_parry(delta); break;
    case STATE::HURT: _update_hurt(delta); break;
    // The frame still slides the body after this, so the velocity is cleared every frame to keep a
    // leftover push from moving it.
    case STATE::DEAD: velocity = Vector2(); break;
    }
}

void Player::_ease_velocity_to(Vector2 target, double delta) {
    // The exponential makes the easing independent of the frame rate. With rate × delta = 0.5 one
    // frame keeps exp(-0.5) = 0.607 of the gap to the target; two frames of 0.25 keep 0.779 ×
    // 0.779 = 0.607 as well. The weight stays below 1, so the velocity does not overshoot.
    const float w = float(1.0 - std::exp(-VELOCITY_EASE_RATE * delta));
    velocity = velocity.lerp(target, w);
}

void Player::_update_idle(double delta) {
    _ease_velocity_to(Vector2(), delta);
    if (get_movement_vector() != Vector2()) {
        // Movement starts as RUN even when walk is held; _update_move sees the held action and
        // changes to WALK on its next run.
        switch_state(STATE::RUN);
        return;
    }
    _check_common_state_transitions();
}

void Player::_update_move(double delta) {
    // Sprint wins over walking: it is tested first, so a walking player who sprints gets the
    // sprint speed without leaving the WALK state.
    const bool sprint = is_sprinting || _is_mobile_auto_sprint_active();
    if (sprint) {
        _set_running_dust(_should_show_particles());
        speed = _effective_move_speed(SPEED_SPRINT);
        if (animation_player) animation_player->set_speed_scale(1.3);
    } else if (is_walking) {
        _set_running_dust(false);
        if (animation_player) animation_player->set_speed_scale(0.9);
        speed = _effective_move_speed(SPEED_WALK);
    } else {
        _set_running_dust(false);
        if (animation_player) animation_player->set_speed_scale(1.0);
        speed = _effective_move_speed(SPEED_RUN);
    }
    const Vector2 move = get_movement_vector();
    _ease_velocity_to(move * float(speed), delta);
    // Input shorter than 0.001 (its square is under 1e-6) counts as none. The velocity has already
    // been eased in this frame, and IDLE carries on slowing it.
    if (move.length_squared() < 1e-6f) {
        switch_state(STATE::IDLE);
        return;
    }
    const Input& input = Input::get_singleton();
    // WALK is entered on the held action, not on its press, so a button already down when the run
    // began is noticed. It is left on the release.
    if (active_state == STATE::RUN && input.is_action_pressed("walk")) {
        switch_state(STATE::WALK);
        return;
    }
    if (active_state == STATE::WALK && input.is_action_just_released("walk")) {
        switch_state(STATE::RUN);
        return;
    }
    _check_common_state_transitions();
}

void Player::_enter_roll() {
    // The cooldown starts with the roll and runs down during it, so the wait after landing is
    // shorter than the full cost by the length of the roll.
    roll_reload_timer = ROLL_RELOAD_COST * get_roll_reload_multiplier();
    roll_timer = ROLL_TIME;
    // The speed is fixed for the whole roll; refresh_active_move_speed leaves ROLL out, so a buff
    // gained or lost midway does not alter it.
    _roll_speed = _effective_move_speed(ROLL_SPEED);
    roll_dir = get_movement_vector();
    // Without movement input the roll goes where the player aims.
    if (roll_dir == Vector2()) roll_dir = get_effective_aim();
    velocity = roll_dir * float(_roll_speed);
    _reset_equipped_weapon_anim();
    if (animation_player) {
        animation_player->set_speed_scale(1.0);
        double len = 0.0;
        if (auto a = animation_player->get_animation("roll")) len = a->get_length();
        animation_player->stop();
        // The clip is played at the rate that makes it last exactly ROLL_TIME: a 0.6 s clip in a
        // 0.3 s roll plays at 2. A missing or empty clip falls back to 1.0.
        animation_player->play("roll", len > 0.0 ? len / ROLL_TIME : 1.0);
    }
    if (auto* pm = autoload<PlayerManager>()) pm->emit_roll_cooldown(roll_reload_timer);
    _play_player_roll_sfx();
}

void Player::_update_roll(double delta) {
    if ((_tool_bits & PlayerToolKind::FISHING_ROD) && get_current_tool() &&
        get_current_tool()->is_skill_burst_active()) {
        // A fishing rod's grapple pull ends the roll at once.
        switch_state(STATE::IDLE);
        return;
    }
    // A timer within a rounding error of 0 has run out (0.3 s is no whole number of frames in binary).
    if (roll_timer > 1e-9) {
        const double step = std::min(delta, roll_timer);
        roll_timer -= delta;
        velocity = roll_dir * float(_roll_speed);
        _move_for_frame(step);
        velocity = roll_dir * float(_roll_speed);
        return;
    }
    // Input still held leads straight to RUN, so no idle frame shows between the roll and the run.
    switch_state(get_movement_vector() != Vector2() ? STATE::RUN : STATE::IDLE);
}

void Player::_enter_parry() {
    ToolScene* t = get_current_tool();
    // Without a slashing weapon nothing is set up, and _update_parry returns the player to IDLE
    // when it next runs.
    if (!t || !(_tool_bits & PlayerToolKind::SLASH)) return;
    speed = _effective_move_speed(SPEED_ATTACK);
    can_parry = false;
    if (animation_player) animation_player->set_speed_scale(t->get_attack_speed());
    if (AnimationPlayer* ap = t->get_animation_player(); ap && ap->has_animation("parry")) ap->play("parry");
}

void Player::_update_parry(double delta) {
    if (!get_current_tool() || !(_tool_bits & PlayerToolKind::SLASH)) {
        switch_state(STATE::IDLE);
        return;
    }
    // A parry lasts as long as its button is held; losing the weapon above ends it too.
    if (Input::get_singleton().is_action_just_released("parry")) {
        switch_state(STATE::IDLE);
        return;
    }
    _ease_velocity_to(get_movement_vector() * float(speed), delta);
}

bool Player::_try_roll_if_buffered() {
    // Each refusal in this method keeps the stored press, so a press made slightly too early, such
    // as just before the cooldown ends, still rolls once the obstacle is gone, provided it has not
    // expired.
    if (auto* pm = autoload<PlayerManager>(); pm && pm->is_movement_input_blocked()) return false;
    if (ToolScene* t = get_current_tool()) {
        // switch_state would refuse to leave a channelled attack. Testing for it here keeps the
        // press from being used up on a roll that does not happen.
        if ((_tool_bits & PlayerToolKind::STAFF) && t->is_channel_skill_active()) return false;
        if ((_tool_bits & PlayerToolKind::FISHING_ROD) && t->is_skill_burst_active()) return false;
    }
    if (is_void_falling) return false;
    if (last_roll_input_time == 0) return false;
    // If ROLL_BUFFER_TIME were 0.2, a press at 5000 ms would still count at 5200 ms and no longer
    // at 5201 ms.
    if (now_msec() - last_roll_input_time > int64_t(ROLL_BUFFER_TIME * 1000.0)) return false;
    if (roll_reload_timer > 0.0) return false;
    // Cleared before the switch so that one press gives one roll.
    last_roll_input_time = 0;
    switch_state(STATE::ROLL);
    return true;
}

void Player::_play_body(const std::string& anim, double speed_scale) {
    if (!animation_player) return;
    // The rate is written on every call, so the 1.3 of a sprint or the rate of a weapon does not
    // carry over into the next clip.
    animation_player->set_speed_scale(speed_scale);
    if (animation_player->has_animation(anim)) animation_player->play(anim);
}

void Player::_set_running_dust(bool on) {
    if (running_particles && running_particles->is_emitting() != on) running_particles->set_emitting(on);
}

void Player::_ensure_hand_tool_slot_visible() {
    if (tool && !tool->is_visible()) tool->show();
}

void Player::_reset_equipped_weapon_anim() {
    ToolScene* t = get_current_tool();
    if (!t) return;
    if (AnimationPlayer* ap = t->get_animation_player()) {
        ap->stop();
        if (ap->has_animation("RESET")) ap->play("RESET");
    }
}

// ------------------------------------------------------------------------------------------------ speeds

double Player::_effective_move_speed(double base) const {
    // The cap is relative to the base: with a multiplier of 3 and a cap of 2, a base of 100 gives
    // 200. Pass one of the SPEED constants, never the current speed, or the multiplier would be
    // applied twice.
    return std::min(base * get_move_speed_multiplier(), base * MAX_MOVE_SPEED_MULT);
}

bool Player::_is_mobile_auto_sprint_active() const {
    return _is_mobile_platform() && _get_left_virtual_joystick_vector() != Vector2();
}

bool Player::_should_show_particles() const {
    auto* settings = autoload<GameSettings>();
    return settings == nullptr || settings->is_particles_enabled();
}

double Player::get_move_speed_multiplier() const {
    // Buffs and equipment multiply: a buff of 1.2 with 25 percent from equipment gives 1.2 × 1.25
    // = 1.5. The result is not capped here; _effective_move_speed does that.
    double m = buff_component ? buff_component->get_move_speed_mult() : 1.0;
    if (stats_component) m *= 1.0 + stats_component->get_snapshot()->equip_move_speed_bonus_percent / 100.0;
    return m;
}

void Player::refresh_active_move_speed() {
    // speed is a stored value, so a changed multiplier has to be written into it again. The choice
    // for RUN must match the one in _update_move; states not listed keep the speed they have.
    switch (active_state) {
    case STATE::WALK: speed = _effective_move_speed(SPEED_WALK); break;
    case STATE::RUN:
        if (is_sprinting || _is_mobile_auto_sprint_active())
            speed = _effective_move_speed(SPEED_SPRINT);
        else if (is_walking)
            speed = _effective_move_speed(SPEED_WALK);
        else
            speed = _effective_move_speed(SPEED_RUN);
        break;
    case STATE::HURT: speed = _effective_move_speed(SPEED_WALK); break;
    case STATE::ATTACK: speed = _effective_move_speed(SPEED_ATTACK); break;
    default: break;
    }
}

void Player::refresh_stats_from_buffs() {
    refresh_active_move_speed();
    ToolScene* t = get_current_tool();
    if (!t) return;
    t->apply_stats();
    t->apply_attack_speed();
    // Only an attack ties the body's clip to the weapon's rate; in other states this would
    // overwrite the rate set for moving.
    if (active_state == STATE::ATTACK && animation_player)
        animation_player->set_speed_scale(t->get_effective_attack_speed());
}

int64_t Player::get_total_defence() const {
    // The stats component's total replaces the player's own two fields and is not added to them.
    if (stats_component) return stats_component->get_total_defence();
    return _defence + _defence_buff_bonus;
}

double Player::get_damage_reduction_percent() const {
    double r = buff_component ? buff_component->get_damage_reduction_percent() : 0.0;
    // The two shares are added, not multiplied: 0.2 and 0.15 give 0.35, before the cap.
    if (stats_component) r += stats_component->get_equip_damage_reduction_fraction();
    return std::clamp(r, 0.0, MAX_DAMAGE_REDUCTION);
}

double Player::get_roll_reload_multiplier() const {
    double m = buff_component ? buff_component->get_roll_reload_mult() : 1.0;
    // Read by the stats each time the player's health changes: the service kept, not looked up by name.
    static const CachedAutoload<SkillTreeBodyLink> skill_tree(SkillTreeBodyLink::NODE_NAME);
    // The tree's bonus is a fraction, limited to 0.5. A buff factor of 0.8 with a bonus of 0.25
    // gives 0.6; 0.5 with 0.5 gives 0.25, which the last clamp raises to 0.45. Its upper limit of
    // 1.0 means no buff can lengthen the cooldown.
    if (auto* tree = skill_tree.get()) m *= 1.0 - std::clamp(tree->get_roll_reload_reduction_percent_bonus(), 0.0, 0.5);
    return std::clamp(m, 0.45, 1.0);
}

double Player::get_skill_cooldown_multiplier() const {
    return buff_component ? buff_component->get_skill_cooldown_duration_mult() : 1.0;
}

void Player::_notify_stats_dirty() {
    if (stats_component) stats_component->refresh();
}

void Player::_apply_skill_tree_health() {
    // Stands before the null test so that the set effects are refreshed even when there is no
    // skill tree or health component.
    PlayerAffixLinks::refresh_boss_sets(this);
    auto* tree = autoload<SkillTreeBodyLink>(SkillTreeBodyLink::NODE_NAME);
    if (!tree || !health_component) return;
    tree->apply_to_health_component(health_component);
    if (health_bar) {
        // The new maximum goes to the bar before the current value, so the value is shown against
        // the right scale.
        health_bar->setup_health_bar(double(health_component->get_max_health()));
        health_bar->change_value(double(health_component->get_current_health()));
    }
}

void Player::_on_skill_tree_changed() {
    _apply_skill_tree_health();
    _notify_stats_dirty();
}

// ------------------------------------------------------------------------------------------------ facing

int Player::get_facing_direction() const { return (visuals && visuals->get_scale().x < 0.0f) ? -1 : 1; }

void Player::_set_facing(int dir) {
    // The sign of the x scale is what get_facing_direction reads back, and the scale is
    // overwritten with exactly 1 or -1, so no other scaling of the visuals survives a turn.
    if (visuals) visuals->set_scale({dir < 0 ? -1.0f : 1.0f, 1.0f});
}

void Player::update_facing_direction() {
    // Faces the attack's target position, not the aim direction that update_aim_and_visuals uses;
    // a target straight above or below counts as right.
    _set_facing(_get_attack_target_position().x >= get_global_position().x ? 1 : -1);
    _update_direction_indicator_rotation();
}

void Player::update_aim_and_visuals(double delta) {
    _update_direction_indicator_rotation();
    // An attack, a roll and death keep the facing they began with, while the direction indicator
    // above goes on turning.
    if (active_state == STATE::ATTACK || active_state == STATE::ROLL || active_state == STATE::DEAD) return;
    if (_tool_bits & PlayerToolKind::RANGED) {
        _update_ranged_weapon_aim();
        return;
    }
    _set_facing(get_effective_aim().x >= 0.0f ? 1 : -1);
    if (hand_pivot) {
        const float r = hand_pivot->get_rotation();
        // Brings a hand tilted by aiming back to level. A frame of 0.02 s closes half of the
        // angle; from 0.04 s on the weight is held at 1, so a long frame cannot swing the hand
        // past level.
        const float w = std::min(1.0f, float(25.0 * delta));
        hand_pivot->set_rotation(Math::lerp_angle(r, 0.0f, w));
    }
}

// ------------------------------------------------------------------------------------------------ light

bool Player::point_light_wants_shadows() const {
    auto* settings = autoload<GameSettings>();
    if (!settings) return true;
    // LOW quality turns the shadows off whatever the shadow option says; without a settings
    // service they are on.
    return settings->graphics_quality != GameSettings::LOW && settings->is_player_light_shadows_enabled();
}

double Player::point_light_wanted_scale() const {
    double s = _base_point_light_texture_scale;
    if (auto* settings = autoload<GameSettings>()) s *= settings->get_player_point_light_scale();
    s *= PlayerAffixLinks::equipment_light_mult(const_cast<Player*>(this));
    s *= _level_point_light_scale_mult;
    // The factors multiply, so several small ones could shrink the light to almost nothing; the
    // floor keeps it visible.
    return std::max(s, MIN_PLAYER_POINT_LIGHT_SCALE);
}

bool Player::_point_light_differs() const {
    // The caller must have checked point_light. Each value compared here must be one that
    // _apply_point_light_state writes from the same source, or the light would be written again
    // every frame.
    return point_light->is_enabled() != _contextual_point_light_wanted ||
           point_light->is_shadow_enabled() != point_light_wants_shadows() ||
           !approx(point_light->get_energy(), _BASE_POINT_LIGHT_ENERGY) ||
           !approx(point_light->get_texture_scale(), point_light_wanted_scale());
}

void Player::_apply_point_light_state() {
    if (!point_light) {
        // The flag keeps repeated calls down to one queued retry, and without a tree there is
        // nowhere to queue it. The weak reference covers a player freed before the retry runs.
        if (_light_retry_pending || !get_tree()) return;
        _light_retry_pending = true;
        WeakRef<Player> self(this);
        get_tree()->call_deferred([self]() {
            if (Player* p = self.get()) {
                p->_light_retry_pending = false;
                p->_apply_point_light_state();
            }
        });
        return;
    }
    point_light->set_enabled(_contextual_point_light_wanted);
    point_light->set_shadow_enabled(point_light_wants_shadows());
    point_light->set_energy(float(_BASE_POINT_LIGHT_ENERGY));
    point_light->set_shadow_color(Color(0, 0, 0, 1));
    point_light->set_texture_scale(float(point_light_wanted_scale()));
}

void Player::enable_point_light(bool enabled) {
    // The wish is stored before the light is touched, so it is not lost if the light does not
    // exist yet: the retry applies it.
    _contextual_point_light_wanted = enabled;
#ifndef NDEBUG
    std::printf("[PlayerLight] enable_point_light(%s) player_valid=%s point_light_valid=%s\n",
                enabled ? "true" : "false", "true", point_light ? "true" : "false");
#endif
    _apply_point_light_state();
}

void Player::set_level_point_light_scale_mult(double mult) {
    // The floor keeps a level from passing 0 or a negative factor into the product of scales.
    _level_point_light_scale_mult = std::max(0.05, mult);
    _apply_point_light_state();
}

void Player::refresh_point_light_for_quality() {
    if (!is_inside_tree()) return;
    WeakRef<Player> self(this);
    get_tree()->call_deferred([self]() {
        if (Player* p = self.get()) p->_apply_point_light_state();
    });
}

// ------------------------------------------------------------------------------------------------ poise

void Player::set_poise_outline_visual(bool active) {
    // Only the wish changes at once; the visuals follow in a deferred call that reads the latest
    // wish. Switching on, off and on again before that call leads to a single application. Without
    // a tree the change is made immediately.
    _poise_outline_wanted = active;
    if (_poise_outline_pending || !get_tree()) {
        if (!get_tree()) {
            if (visuals)
                active ? PoiseGlowUtil::apply_poise(visuals, {hand_pivot}) : PoiseGlowUtil::clear_poise(visuals);
            _poise_outline_on = active;
        }
        return;
    }
    _poise_outline_pending = true;
    WeakRef<Player> self(this);
    get_tree()->call_deferred([self]() {
        Player* p = self.get();
        if (!p) return;
        // Cleared before the visuals are tested, so that a player without them can still queue a
        // later change.
        p->_poise_outline_pending = false;
        if (!p->visuals) return;
        if (p->_poise_outline_wanted)
            PoiseGlowUtil::apply_poise(p->visuals, {p->hand_pivot});
        else
            PoiseGlowUtil::clear_poise(p->visuals);
        p->_poise_outline_on = p->_poise_outline_wanted;
    });
}

void Player::_sync_poise_outline_after_visual_change() {
    // Puts the outline back after the visuals have changed; it does not remove one when poise is
    // inactive.
    if (PlayerAffixLinks::has_active_poise()) set_poise_outline_visual(true);
}

// ------------------------------------------------------------------------------------------------ hooks

bool Player::has_buff(const std::string& buff_id) const {
    // A buff counts as held only while it has time left, so one at exactly 0 seconds is already
    // gone.
    return buff_component && buff_component->get_remaining_sec(buff_id) > 0.0;
}

double Player::get_buff_remaining_sec(const std::string& buff_id) const {
    return buff_component ? buff_component->get_remaining_sec(buff_id) : 0.0;
}

int64_t Player::get_current_health() const { return health_component ? health_component->get_current_health() : 0; }
// Both health getters give 0 without a health component, so test the maximum before dividing by
// it.
int64_t Player::get_max_health() const { return health_component ? health_component->get_max_health() : 0; }

void Player::setup_health_bar(int64_t max_health) {
    if (health_bar) health_bar->setup_health_bar(double(max_health));
}
void Player::change_health_bar_value(int64_t value) {
    if (health_bar) health_bar->change_value(double(value));
}
void Player::show_health_bar() {
    if (health_bar) health_bar->show();
}
