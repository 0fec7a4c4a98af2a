// The attacking side of the player: the ATTACK state per tool kind (slash combos and skill strikes, chop
// swings, bow, gun and staff shots, the generic "attack" of the bare hand), the weapon skills, how an
// attack ends or is interrupted, wielding, consuming the wielded item, the summon registry and the
// combat getters. The wielded tool is driven only through ToolScene's hooks.
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

namespace {
// Written to the tool's hit area when a strike starts: slash stages 1 and 2 use the first, stage 3
// the second, a skill strike the third. A start that skipped it would hit with whatever the
// previous strike left there.
constexpr double kKnockbackStage = 1.0;
constexpr double kKnockbackFinisher = 5.0;
constexpr double kKnockbackSkill = 2.0;
constexpr double kGatlingMoveFactor = 0.2;

bool backpack_open() {
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr && pm->is_backpack_ui_open;
}
} // namespace

// Null when the tool node is gone or is not a ToolScene, so callers check the result before using
// it.
ToolScene* Player::get_current_tool() const { return dynamic_cast<ToolScene*>(_current_tool.get()); }
Node* Player::get_current_tool_node() const { return _current_tool.get(); }
std::shared_ptr<ItemData> Player::get_equipped_tool_data() const {
    // The bare hand is placed with null data; the item then comes from the tool scene itself, and
    // may still be null.
    if (equipped_tool_data) return equipped_tool_data;
    if (ToolScene* t = get_current_tool()) return t->current_tool_data;
    return nullptr;
}

bool Player::is_limited_bonus_weapon_wielded() const {
    std::shared_ptr<ItemData> w = get_equipped_tool_data();
    return w && CombatGearRules::get().has_limited_combat_bonus_efficiency(*w);
}

// ------------------------------------------------------------------------------------------------ common

bool Player::_check_common_state_transitions() {
    // Placement mode is tested before anything else, so that neither a roll, a skill nor an attack
    // can start from here while it is active.
    static const CachedAutoload<PlacementModeSource> placement_source(PlacementModeSource::NODE_NAME);
    if (auto* placement = placement_source.get(); placement && placement->is_placement_mode_active()) {
        _attack_press_pending = false; // a click while placing places, it never swings afterwards
        return false;
    }
    if (_try_roll_if_buffered()) return true;
    if (_try_skill(PlayerToolKind::BOW) || _try_skill(PlayerToolKind::GUN) || _try_skill(PlayerToolKind::STAFF) ||
        _try_skill(PlayerToolKind::SLASH))
        return true;
    // Asking for the input also clears the pending press. Since this comes before the cooldown and
    // backpack tests, a click made during the cooldown is spent here and does not swing later; on
    // desktops a held attack action still does once the timer stops.
    if (!_is_attack_input_active()) return false;
    ToolScene* t = get_current_tool();
    if (!_tool_cooldown_stopped() || backpack_open()) return false;
    if (t) {
        // While a skill burst runs, bow, staff and slash tools start no normal attack. A gun is
        // held back only if its skill says that it blocks them.
        const bool burst = t->is_skill_burst_active();
        if (burst && (_tool_bits & (PlayerToolKind::BOW | PlayerToolKind::STAFF | PlayerToolKind::SLASH))) return false;
        if (burst && (_tool_bits & PlayerToolKind::GUN) && t->skill_blocks_normal_attacks()) return false;
    }
    switch_state(STATE::ATTACK);
    return true;
}

// Starts the wielded tool's skill if the tool's kind is in the mask. The cooldown is announced
// only after the tool has accepted the burst. From another state the switch to ATTACK is left to
// begin the strike; a player already attacking gets no state change, so the strike is fired
// directly.
bool Player::_try_skill(PlayerToolKind::Bits kind_mask) {
    if (!(_tool_bits & kind_mask)) return false;
    if (!Input::get_singleton().is_action_just_pressed("skill") || backpack_open()) return false;
    ToolScene* t = get_current_tool();
    if (!t || !t->try_start_skill_burst()) return false;
    if (auto* pm = autoload<PlayerManager>()) pm->emit_tool_skill_cooldown(t);
    if (active_state == STATE::ATTACK) {
        _face_attack_target();
        _fire_skill_in_attack();
    } else {
        switch_state(STATE::ATTACK);
    }
    return true;
}

// Makes the same choice by tool kind as the skill cases of _enter_state_attack, for a skill begun
// while ATTACK is already active. The two have to stay in step, or a skill would behave
// differently depending on when it was pressed.
void Player::_fire_skill_in_attack() {
    ToolScene* t = get_current_tool();
    if (!t) return;
    if (_tool_bits & (PlayerToolKind::BOW | PlayerToolKind::GUN))
        _start_shot(false);
    else if (_tool_bits & PlayerToolKind::STAFF)
        _start_shot(t->is_skill_burst_active() && !t->skill_uses_attack_projectiles());
    else if (_tool_bits & PlayerToolKind::SLASH)
        _start_skill_strike();
}

// ------------------------------------------------------------------------------------------------ entry

void Player::_enter_state_attack() {
    // _glide reads this speed on every update of the state, so it sets how fast the player moves
    // during the whole attack.
    speed = _effective_move_speed(SPEED_ATTACK);
    _set_running_dust(false);
    is_walking = false;
    ToolScene* t = get_current_tool();
    if (t) {
        if (_tool_bits & PlayerToolKind::SLASH) {
            if (t->is_skill_burst_active())
                _start_skill_strike();
            else
                _start_first_combo_slash();
        } else if (_tool_bits & (PlayerToolKind::BOW | PlayerToolKind::GUN)) {
            _start_shot(false);
        } else if (_tool_bits & PlayerToolKind::STAFF) {
            // True only for a burst whose skill does not use the attack projectiles: _start_shot
            // then leaves the tool's attack animation and cooldown alone.
            _start_shot(t->is_skill_burst_active() && !t->skill_uses_attack_projectiles());
        } else if (_tool_bits & PlayerToolKind::CHOP) {
            _start_chop_swing();
        } else {
            _start_generic_attack();
        }
    }
    // Done for every kind, because several of the start functions above do not turn the body or
    // hand themselves.
    _face_attack_target();
}

// Facing is updated first because its sign decides the mirroring. For a target up and to the left,
// d = (-1, -1) has the angle -135 degrees; 180 minus that is 315, the same as -45, which the
// mirrored visuals show as up and left.
void Player::_face_attack_target() {
    update_facing_direction();
    if (!hand_pivot) return;
    const Vector2 d = _get_attack_target_position() - hand_pivot->get_global_position();
    float angle = d.angle();
    if (get_facing_direction() < 0) angle = float(Math::PI) - angle;
    hand_pivot->set_rotation(angle);
}

double Player::_tool_speed() const {
    ToolScene* t = get_current_tool();
    return t ? t->get_effective_attack_speed() : 1.0;
}

// A tool without a cooldown timer, or no tool at all, counts as ready, so such an attack is
// limited only by the other checks.
bool Player::_tool_cooldown_stopped() const {
    ToolScene* t = get_current_tool();
    Timer* timer = t ? t->get_cooldown_timer() : nullptr;
    return timer == nullptr || timer->is_stopped();
}

void Player::_restart_tool_cooldown(double wait_sec) {
    ToolScene* t = get_current_tool();
    Timer* timer = t ? t->get_cooldown_timer() : nullptr;
    if (!timer) return;
    if (wait_sec > 0.0) timer->set_wait_time(wait_sec);
    timer->start();
}

// Divides the stage's cooldown by the attack speed: 0.6 s at speed 1.5 becomes 0.4 s. The floor of
// 0.01 keeps a zero or negative speed from giving an infinite or negative wait.
void Player::_set_sword_cooldown(int stage, double s) {
    ToolScene* t = get_current_tool();
    if (!t) return;
    _restart_tool_cooldown(t->get_attack_cooldown_sec(stage) / std::max(0.01, s));
}

void Player::_poise_trigger() { PlayerAffixLinks::try_trigger_poise_on_attack(); }

void Player::_start_generic_attack() {
    ToolScene* t = get_current_tool();
    _poise_trigger();
    const double s = t ? t->get_attack_speed() : 1.0;
    _play_body("attack", s);
    if (t) {
        _restart_tool_cooldown(-1.0);
        t->play_attack_animation();
    }
    _play_player_attack_sfx(false);
}

// A normal shot triggers poise, restarts the cooldown and plays the tool's attack animation. With
// skill_cast set, only the aim, the animation speed and the body's "shoot" are handled, and the
// rest is left to the skill.
void Player::_start_shot(bool skill_cast) {
    ToolScene* t = get_current_tool();
    if (!t) return;
    const double s = t->get_effective_attack_speed();
    if (skill_cast) {
        _face_attack_target();
        if (AnimationPlayer* ap = t->get_animation_player()) ap->set_speed_scale(s);
        _play_body("shoot", s);
        return;
    }
    _poise_trigger();
    if (AnimationPlayer* ap = t->get_animation_player()) ap->set_speed_scale(s);
    _play_body("shoot", s);
    _restart_tool_cooldown(-1.0);
    t->play_attack_animation();
}

// Begins a combo at stage 1. _update_state_attack chains only while the combo timer runs, so
// stopping it closes any window left from an earlier swing; otherwise a held button could move on
// to stage 2 at once.
void Player::_start_first_combo_slash() {
    ToolScene* t = get_current_tool();
    if (!t) return;
    _poise_trigger();
    const double s = t->get_effective_attack_speed();
    if (AnimationPlayer* ap = t->get_animation_player()) ap->set_speed_scale(s);
    _set_sword_cooldown(1, s);
    t->combo_stage = 1;
    if (Timer* combo = t->get_combo_timer()) combo->stop();
    if (HitArea2D* hit = t->get_hit_area()) hit->knockback_power = kKnockbackStage;
    t->play_attack_animation();
    _play_body("attack", s);
    _play_player_attack_sfx(false);
}

// Stage, knockback and animation speed are set before play_attack_animation, which takes no
// arguments and so can only find them on the tool. Stage 3 also cuts off the running tool
// animation first and has its own body animation, knockback and sound flag.
void Player::_start_combo_stage(int stage) {
    ToolScene* t = get_current_tool();
    if (!t) return;
    _poise_trigger();
    const double s = t->get_effective_attack_speed();
    _set_sword_cooldown(stage, s);
    if (Timer* combo = t->get_combo_timer()) combo->stop();
    t->combo_stage = stage;
    if (HitArea2D* hit = t->get_hit_area()) hit->knockback_power = stage >= 3 ? kKnockbackFinisher : kKnockbackStage;
    if (AnimationPlayer* ap = t->get_animation_player()) {
        if (stage >= 3) ap->stop();
        ap->set_speed_scale(s);
    }
    _face_attack_target();
    t->play_attack_animation();
    _play_body(stage >= 3 ? "attack_3" : "attack_2", s);
    _play_player_attack_sfx(stage >= 3);
}

// Does not aim by itself: callers turn the player before or right after it. The combo timer is
// stopped so that the strike cannot be chained as a slash, while combo_stage keeps its value. The
// cooldown restarts with the wait time last set, which may be that of a combo stage.
void Player::_start_skill_strike() {
    ToolScene* t = get_current_tool();
    if (!t) return;
    _poise_trigger();
    const double s = t->get_effective_attack_speed();
    if (AnimationPlayer* ap = t->get_animation_player()) ap->set_speed_scale(s);
    _restart_tool_cooldown(-1.0);
    if (ToolScene* tt = get_current_tool(); tt && tt->get_combo_timer()) tt->get_combo_timer()->stop();
    if (HitArea2D* hit = t->get_hit_area()) hit->knockback_power = kKnockbackSkill;
    t->play_skill_animation();
    _play_body("attack", s);
    _play_player_attack_sfx(true);
}

void Player::_start_chop_swing() {
    ToolScene* t = get_current_tool();
    if (!t) return;
    _poise_trigger();
    const double s = t->get_effective_attack_speed();
    _play_body("attack", s);
    _restart_tool_cooldown(-1.0);
    if (AnimationPlayer* ap = t->get_animation_player()) ap->set_speed_scale(s);
    t->play_attack_animation();
    _play_player_attack_sfx(false);
    _face_attack_target();
}

// ------------------------------------------------------------------------------------------------ update

bool Player::_body_anim_playing() const { return animation_player && animation_player->is_playing(); }

// A null name accepts whichever animation is playing; otherwise the current one must match.
bool Player::_tool_anim_playing(const char* name) const {
    ToolScene* t = get_current_tool();
    AnimationPlayer* ap = t ? t->get_animation_player() : nullptr;
    if (!ap || !ap->is_playing()) return false;
    return name == nullptr || ap->get_current_animation() == name;
}

// Eases towards the movement input times the state's speed and the factor. Without movement input
// the goal is zero, so the player slows down while attacking.
void Player::_glide(double delta, double factor) {
    _ease_velocity_to(get_movement_vector() * float(speed * factor), delta);
}

void Player::_finish_attack_to_move() { switch_state(get_movement_vector() != Vector2() ? STATE::RUN : STATE::IDLE); }

void Player::_update_state_attack(double delta) {
    // A successful roll ends the update before the attack input is read. After it come combo
    // chaining, then skills, then the branch of the wielded kind. A branch that returns through
    // _glide keeps the state for another frame; one that falls through reaches the common ending
    // at the bottom.
    if (_try_roll_if_buffered()) return;
    ToolScene* t = get_current_tool();
    // Read once and kept, because the read clears the pending press and a second call in the same
    // frame could answer differently. It stands before the backpack test so that a click made with
    // the backpack open is used up as well.
    const bool input = _is_attack_input_active() && !backpack_open();

    // Combo chaining while the swing allows it.
    Timer* combo = t ? t->get_combo_timer() : nullptr;
    if (t && (_tool_bits & PlayerToolKind::SLASH) && !t->is_skill_burst_active() && input && combo &&
        !combo->is_stopped() && t->can_chain_combo_from_current_swing()) {
        const int max_stage = t->max_combo_stage;
        // Each stage leads only to the next, and only up to the tool's max_combo_stage: with a
        // maximum of 2, stage 2 chains no further. Stages 0 and 3 match neither case.
        if (t->combo_stage == 1 && max_stage >= 2)
            _start_combo_stage(2);
        else if (t->combo_stage == 2 && max_stage >= 3)
            _start_combo_stage(3);
    }
    // The || stops at the first success, so at most one skill starts per update.
    if (_try_skill(PlayerToolKind::BOW) || _try_skill(PlayerToolKind::GUN) || _try_skill(PlayerToolKind::STAFF) ||
        _try_skill(PlayerToolKind::SLASH)) {
        if (active_state != STATE::ATTACK) return;
    }
    if (active_state != STATE::ATTACK) return;
    // Fetched again so that the branches below do not depend on a pointer taken before the combo
    // and skill calls.
    t = get_current_tool();

    if (t && (_tool_bits & PlayerToolKind::BOW)) {
        _update_ranged_weapon_aim();
        // Has to come before the burst test below, which returns on every frame of an active burst
        // and would keep the follow-up shot from being reached. The gun, staff and slash branches
        // use the same order.
        if (t->consume_burst_chain()) {
            _start_shot(false);
            return _glide(delta);
        }
        if (t->is_skill_burst_active() || _tool_anim_playing()) return _glide(delta);
    } else if (t && (_tool_bits & PlayerToolKind::GUN)) {
        const bool gatling = equipped_tool_data && equipped_tool_data->is_gatling();
        const double g = gatling ? kGatlingMoveFactor : 1.0;
        _update_ranged_weapon_aim();
        if (t->consume_burst_chain()) {
            _start_shot(false);
            return _glide(delta, g);
        }
        // A gatling fires whenever its cooldown stops while the input is held, without waiting for
        // an animation. After release, finish_attack_visual is called on each update until the
        // body animation ends, so it has to bear repeated calls.
        if (gatling) {
            if (input) {
                if (_tool_cooldown_stopped()) _start_shot(false);
            } else {
                t->finish_attack_visual();
                if (!_body_anim_playing()) {
                    _finish_attack_to_move();
                    return;
                }
            }
            return _glide(delta, g);
        }
        if ((t->is_skill_burst_active() && t->skill_blocks_normal_attacks()) || _tool_anim_playing())
            return _glide(delta, g);
    } else if (t && (_tool_bits & PlayerToolKind::STAFF)) {
        _update_ranged_weapon_aim();
        if (t->consume_burst_chain()) {
            _start_shot(false);
            return _glide(delta);
        }
        if (t->is_skill_burst_active()) {
            // A burst that uses the attack projectiles lets the player leave ATTACK once both
            // animations are done, even though the burst is still active. Other staff bursts hold
            // the state until they end.
            if (t->skill_uses_attack_projectiles() && !_tool_anim_playing() && !_body_anim_playing()) {
                _finish_attack_to_move();
                return;
            }
            return _glide(delta);
        }
        if (_tool_anim_playing()) return _glide(delta);
    } else if (t && (_tool_bits & PlayerToolKind::SLASH)) {
        if (t->consume_burst_chain()) {
            _face_attack_target();
            _start_skill_strike();
            return _glide(delta);
        }
        if (t->is_skill_burst_active() || _tool_anim_playing()) return _glide(delta);
    } else if (t && (_tool_bits & PlayerToolKind::CHOP)) {
        // Only the tool's "attack" animation counts here, so another animation on the tool does
        // not delay the next chop. Holding the input then keeps the player in ATTACK through the
        // rest of the cooldown, and the next swing starts when the timer stops.
        if (_body_anim_playing() || _tool_anim_playing("attack")) return _glide(delta);
        if (input) {
            if (_tool_cooldown_stopped()) _start_chop_swing();
            return _glide(delta);
        }
    }
    // Common ending for the bare hand, for a missing tool and for kinds that have nothing left to
    // wait for: the state lasts as long as the body's animation, and a buffered roll gets another
    // chance before run or idle.
    if (!_body_anim_playing()) {
        if (_try_roll_if_buffered()) return;
        _finish_attack_to_move();
        return;
    }
    _glide(delta);
}

// Being hurt, rolling or dying cancels the attack, except for a gun burst whose skill survives
// interruption: there only the visual is finished, as for every other next state. The bare hand
// needs neither.
void Player::_on_attack_interrupted(STATE next) {
    ToolScene* t = get_current_tool();
    if (!t || !_tool_bits || (_tool_bits & PlayerToolKind::HAND)) return;
    if (next == STATE::HURT || next == STATE::ROLL || next == STATE::DEAD) {
        if ((_tool_bits & PlayerToolKind::GUN) && t->is_skill_burst_active() && t->skill_survives_attack_interrupt())
            t->finish_attack_visual();
        else
            t->cancel_attack(true);
        return;
    }
    t->finish_attack_visual();
}

// Ends the attack at once without waiting for the animations. A call outside ATTACK or with
// another kind of tool does nothing. Stage 0 matches no chaining case, so the next slash begins at
// stage 1 again.
void Player::complete_sword_combo_finisher() {
    ToolScene* t = get_current_tool();
    if (active_state != STATE::ATTACK || !t || !(_tool_bits & PlayerToolKind::SLASH)) return;
    t->combo_stage = 0;
    t->finish_attack_visual();
    if (animation_player) animation_player->stop();
    _finish_attack_to_move();
}

// ------------------------------------------------------------------------------------------------ wielding

void Player::_place_tool(std::unique_ptr<Node> node, const std::shared_ptr<ItemDataTool>& data,
                         const std::shared_ptr<ItemData>& source) {
    // queue_free deletes later, so the old tool can still be a child when the new one is added.
    // Renaming it first keeps the two from sharing a name.
    if (Node* old = _current_tool.get()) {
        old->set_name(old->get_name() + "_old");
        old->queue_free();
    }
    Node* placed = node ? tool->add_child(std::move(node)) : nullptr;
    // The reference, kind bits and items are all replaced before setup, the stats notice and the
    // signal, so code that asks the player during those calls sees the new tool and not a mix of
    // both.
    _current_tool = WeakRef<Node>(placed);
    _tool_bits = PlayerToolKind::of(placed);
    equipped_tool_data = data;
    _wield_source_item = source;
    if (auto* ts = dynamic_cast<ToolScene*>(placed); ts && data) ts->setup(this, data);
    if (placed && data) {
        // Star and enhance levels are read from the source item when one was given, otherwise from
        // the tool data. The bare hand has no data and gets neither mark.
        const ItemData* marks = source ? source.get() : data.get();
        EquipStarOutlineUtil::schedule_node_outline_sync(placed, EquipStarOutlineUtil::get_star_level(marks));
        EnhanceGlowUtil::apply_glow(placed, EnhanceGlowUtil::get_enhance_level(marks));
    }
    _notify_stats_dirty();
    wielded_tool_changed.emit(data);
}

void Player::equip_tool(const std::shared_ptr<ItemDataTool>& tool_data, const std::shared_ptr<ItemData>& source_item) {
    if (!tool_data) {
        equip_hand();
        return;
    }
    // Filled only when empty, so a template path already set is kept.
    // _is_clone_summon_staff_wielded later compares this field.
    if (tool_data->template_item_path.empty() && !tool_data->get_path().empty())
        tool_data->template_item_path = tool_data->get_path();
    tool_data->ensure_runtime_tool_scene_binding();
    const std::string scene = tool_data->resolve_tool_scene();
    std::unique_ptr<Node> node = scene.empty() ? nullptr : SceneRegistry::instantiate(scene);
    // A tool with no scene, or one that cannot be instantiated, falls back to the bare hand, so
    // the player never keeps the previous weapon after a failed equip.
    if (!node) {
        equip_hand();
        return;
    }
    _place_tool(std::move(node), tool_data, source_item);
}

void Player::equip_hand() {
    std::unique_ptr<Node> node = SceneRegistry::has(HAND_SCENE) ? SceneRegistry::instantiate(HAND_SCENE) : nullptr;
    if (!node) {
        // A build without the hand scene still wields something: an empty tool that plays the body's punch.
        node = std::make_unique<ToolScene>();
        node->set_name("Hand");
    }
    _place_tool(std::move(node), nullptr, nullptr);
}

bool Player::apply_consumable_buff(const ItemDataConsumableBuff& buff) {
    if (!buff_component) return false;
    buff_component->apply_consumable_buff(buff);
    return true;
}

bool Player::_consume_inventory_item_once(const std::shared_ptr<ItemData>& item) {
    if (!item || !_inventory) return false;
    // Takes one unit from the first matching slot and stops. A slot matches by its own item or by
    // the tool that item resolves to. The loop variable is a reference, so setting it to null
    // empties the slot in the inventory itself: a quantity of 3 becomes 2, a quantity of 1 clears
    // the slot.
    for (auto& slot : _inventory->slot_datas) {
        if (!slot || !slot->has_item() || slot->get_quantity() < 1) continue;
        const std::shared_ptr<ItemData>& held = slot->get_item_data();
        if (!ItemLockUtil::items_match(held.get(), item.get())) {
            std::shared_ptr<ItemDataTool> behind = ItemDisplay::resolve_tool_for_equip(held);
            if (!behind || !ItemLockUtil::items_match(behind.get(), item.get())) continue;
        }
        const int64_t left = slot->get_quantity() - 1;
        if (left <= 0)
            slot = nullptr;
        else
            slot->set_quantity(left);
        _inventory->inventory_updated.emit(_inventory.get());
        return true;
    }
    return false;
}

bool Player::consume_wielded_item_from_inventory() {
    // Copied into a local shared pointer and consumed before equip_hand, which clears both members
    // through _place_tool. The hand is equipped even when no matching slot was found; the result
    // tells the two cases apart.
    std::shared_ptr<ItemData> item =
        _wield_source_item ? _wield_source_item : std::shared_ptr<ItemData>(equipped_tool_data);
    const bool consumed = _consume_inventory_item_once(item);
    equip_hand();
    return consumed;
}

// Remembers the item now, so that it can still be consumed after the player has switched to
// another weapon. A second call replaces the first.
void Player::register_tovrin_staff_pending_consume() {
    _pending_tovrin_staff_consume =
        _wield_source_item ? _wield_source_item : std::shared_ptr<ItemData>(equipped_tool_data);
}

// Any one match is enough: the class of the tool node, or the path, template path or name of the
// source item, the tool data or the tool behind the source item.
bool Player::_is_clone_summon_staff_wielded() const {
    const char* paths[] = {TOVRIN_STAFF_ITEM_PATH, VELKA_STAFF_ITEM_PATH, MARREK_STAFF_ITEM_PATH};
    const char* names[] = {"Tovrin法杖", "Velka法杖", "Marrek法杖"};
    const char* classes[] = {"TovrinStaff", "VelkaStaff", "MarrekStaff"};
    if (Node* t = _current_tool.get())
        for (const char* c : classes)
            if (t->get_class() == c) return true;
    std::shared_ptr<ItemDataTool> behind = ItemDisplay::resolve_tool_for_equip(_wield_source_item);
    for (const ItemData* item :
         {static_cast<const ItemData*>(_wield_source_item.get()),
          static_cast<const ItemData*>(equipped_tool_data.get()), static_cast<const ItemData*>(behind.get())}) {
        if (!item) continue;
        for (const char* p : paths)
            if (item->get_path() == p || item->template_item_path == p) return true;
        for (const char* n : names)
            if (item->name == n) return true;
    }
    return false;
}

bool Player::consume_pending_tovrin_staff_from_inventory(bool sheath_if_still_wielding) {
    if (!_pending_tovrin_staff_consume) return false;
    // The pending item is cleared before the inventory is searched, so a request is used up even
    // if the item is no longer there and cannot take a second one later. The hand is equipped only
    // if one of the clone staffs is still wielded, so a weapon chosen since then stays.
    std::shared_ptr<ItemData> item = std::move(_pending_tovrin_staff_consume);
    _pending_tovrin_staff_consume.reset();
    if (!_consume_inventory_item_once(item)) return false;
    if (sheath_if_still_wielding && _is_clone_summon_staff_wielded()) equip_hand();
    return true;
}

// Keeps only a weak reference: the player does not own the summon, and registering a new one
// replaces the entry without freeing the old node. A null node is ignored and leaves the slot as
// it was.
void Player::register_summon(SummonSlot slot, Node* node) {
    if (node && is_instance_valid(node)) _summons[size_t(slot)] = WeakRef<Node>(node);
}

void Player::clear_summon(SummonSlot slot, Node* node) {
    WeakRef<Node>& ref = _summons[size_t(slot)];
    // A summon that is no longer the registered one cannot clear its successor. Passing null
    // clears the slot whatever it holds.
    if (node != nullptr && ref.get() != node) return;
    ref = WeakRef<Node>();
}

Node* Player::get_summon(SummonSlot slot) {
    WeakRef<Node>& ref = _summons[size_t(slot)];
    Node* n = ref.get();
    if (!n) ref = WeakRef<Node>();
    return n;
}

void Player::register_element_staff_crystal(Node* crystal) {
    register_summon(SummonSlot::ELEMENT_STAFF_CRYSTAL, crystal);
}
void Player::clear_element_staff_crystal(Node* crystal) { clear_summon(SummonSlot::ELEMENT_STAFF_CRYSTAL, crystal); }
Node* Player::get_element_staff_crystal() const { return _summons[size_t(SummonSlot::ELEMENT_STAFF_CRYSTAL)].get(); }
void Player::register_tovrin_summon(Node* summon) { register_summon(SummonSlot::TOVRIN_SUMMON, summon); }
void Player::clear_tovrin_summon(Node* summon) { clear_summon(SummonSlot::TOVRIN_SUMMON, summon); }
Node* Player::get_tovrin_summon() const { return _summons[size_t(SummonSlot::TOVRIN_SUMMON)].get(); }

// ------------------------------------------------------------------------------------------------ getters

DamageHitResult Player::compute_outgoing_damage_detailed(int64_t base) {
    // Without a buff component the base passes unchanged, except that a negative one becomes 0.
    if (buff_component) return buff_component->compute_damage_detailed(base);
    DamageHitResult r;
    r.damage = std::max<int64_t>(0, base);
    return r;
}

int64_t Player::compute_gather_damage(double efficiency) {
    double bonus = 0.0;
    if (auto* tree = autoload<SkillTreeBodyLink>(SkillTreeBodyLink::NODE_NAME))
        bonus = tree->get_gather_efficiency_bonus(tree->weapon_kind_of(this));
    // Only the skill tree's bonus is scaled for such a weapon; the tool's own efficiency counts in
    // full.
    if (is_limited_bonus_weapon_wielded()) bonus = ItemDataTool::scale_gatling_bonus_amount(bonus);
    // Rounded to the nearest whole number, at least 1: an efficiency of 3.4 with a bonus of 0.3
    // gives 4, and 0.2 without a bonus still gives 1.
    return std::max<int64_t>(1, int64_t(std::round(efficiency + bonus)));
}

// Buffs and equipment multiply: a buff of 1.2 with 25 percent from gear gives 1.5. The cap for
// limited weapons comes last so that it bounds the product and not just one factor.
double Player::get_attack_speed_multiplier() const {
    double m = buff_component ? buff_component->get_attack_speed_mult() : 1.0;
    if (stats_component) m *= 1.0 + stats_component->get_snapshot()->equip_attack_speed_bonus_percent / 100.0;
    if (is_limited_bonus_weapon_wielded()) m = ItemDataTool::cap_gatling_multiplier(m);
    return m;
}
