/*
 * Casts the skill of a staff that calls up a lord's clone, from the checks before the cast to the
 * breaking of the staff after it. A cast first refreshes the remembered summon from the slot, then
 * tests for obstacles, makes and registers the clone, and only then marks itself active. The slot
 * lives on the player or holder; the staff keeps just a weak reference and a signal connection.
 * Whichever path ends the cast clears the active flag before it settles the consumption of the
 * staff, while leaving the tree settles it whatever the flag says.
 */
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_summon_staff.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

LordSummonStaff::LordSummonStaff(const char* texture) {
    if (Sprite2D* sprite = get_sprite()) sprite->set_texture(TextureLoader::load(texture));
}

std::string LordSummonStaff::fill_name(const char* key, const char* name) {
    return TextFormat::fill(LocaleManager::tr(key), {name});
}

// A player who wields the staff is the owner. For a raid defender it is the player that clone
// answers from `get_player`, and any other wielder has none, which makes `_summon` refuse.
Player* LordSummonStaff::get_owner_player() const {
    Node* wielder = get_wielder();
    if (wielder == nullptr) return nullptr;
    if (auto* player = dynamic_cast<Player*>(wielder)) return player;
    if (WeaponAiWielderUtil::is_raid_defender(wielder))
        if (auto* clone = dynamic_cast<Enemy*>(wielder)) return dynamic_cast<Player*>(clone->get_player());
    return nullptr;
}

int64_t LordSummonStaff::get_star_level() const { return EquipStarUtil::get_star_level(current_tool_data.get()); }

int LordSummonStaff::get_holder_depth() const {
    // A negative depth counts as 0, as does a wielder that is no holder.
    if (auto* holder = dynamic_cast<TovrinSummonHolder*>(get_wielder())) return std::max(0, holder->get_summon_depth());
    return 0;
}

// The three slot methods must choose between holder and owner in the same way, or a summon
// registered in one place would be looked for in the other.
Node* LordSummonStaff::_slot_get() const {
    if (keeps_summon_on_holder()) {
        auto* holder = dynamic_cast<TovrinSummonHolder*>(get_wielder());
        return holder != nullptr ? holder->get_tovrin_summon() : nullptr;
    }
    Player* owner = get_owner_player();
    return owner != nullptr ? owner->get_tovrin_summon() : nullptr;
}

void LordSummonStaff::_slot_register(Node* summon) {
    if (keeps_summon_on_holder()) {
        if (auto* holder = dynamic_cast<TovrinSummonHolder*>(get_wielder())) holder->register_tovrin_summon(summon);
        return;
    }
    if (Player* owner = get_owner_player()) owner->register_tovrin_summon(summon);
}

void LordSummonStaff::_slot_clear(Node* summon) {
    if (keeps_summon_on_holder()) {
        if (auto* holder = dynamic_cast<TovrinSummonHolder*>(get_wielder())) holder->clear_tovrin_summon(summon);
        return;
    }
    if (Player* owner = get_owner_player()) owner->clear_tovrin_summon(summon);
}

Node* LordSummonStaff::get_summon() const {
    Node* s = _summon_ref.get();
    // A node queued for deletion still resolves through the weak reference, so it is ruled out
    // here and counts as gone.
    return (s != nullptr && !s->is_queued_for_deletion()) ? s : nullptr;
}

bool LordSummonStaff::_has_active_summon() const {
    if (Node* in_slot = _slot_get(); in_slot != nullptr && !in_slot->is_queued_for_deletion()) return true;
    return get_summon() != nullptr;
}

bool LordSummonStaff::_is_in_heaven() {
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return false;
    Node* heaven = tree->get_first_node_in_group(GameGroups::HEAVEN);
    return heaven != nullptr && is_instance_valid(heaven) && heaven->is_inside_tree() &&
           !heaven->is_queued_for_deletion();
}

bool LordSummonStaff::can_use_skill() const {
    if (_skill_cast_active || _has_active_summon() || _is_in_heaven()) return false;
    return Staff::can_use_skill();
}

void LordSummonStaff::_listen_to(Node* summon) {
    // Every cast attempt syncs again, so a summon already listened to keeps its connection.
    if (summon == get_summon() && _summon_connection.is_connected()) return;
    _summon_connection.disconnect();
    _summon_ref = WeakRef<Node>(summon);
    auto* clone = dynamic_cast<StaffSummonClone*>(summon);
    if (clone == nullptr) return;
    // The callback carries ids instead of pointers, so a staff freed before the signal is looked
    // up as null and skipped.
    const ObjectID summon_id = summon->get_instance_id();
    const ObjectID self_id = get_instance_id();
    _summon_connection = clone->get_summon_finished_signal().connect(
        [self_id, summon_id]() {
            if (auto* self = dynamic_cast<LordSummonStaff*>(ObjectDB::get_instance(self_id)))
                self->_on_summon_finished(summon_id);
        },
        this, CONNECT_ONE_SHOT);
}

void LordSummonStaff::_on_summon_finished(ObjectID summon_id) {
    Node* summon = dynamic_cast<Node*>(ObjectDB::get_instance(summon_id));
    if (summon != nullptr) _slot_clear(summon);
    // Compared by id because the node itself may no longer resolve.
    if (_summon_ref.id() == summon_id) _summon_ref.reset();
    _summon_connection.disconnect();
}

// The slot overrules what the staff remembers: an empty slot, a dying node or one that is no
// StaffSummonClone makes it forget its summon.
void LordSummonStaff::_sync_summon_from_slot() {
    Node* in_slot = _slot_get();
    if (in_slot != nullptr && !in_slot->is_queued_for_deletion() &&
        dynamic_cast<StaffSummonClone*>(in_slot) != nullptr) {
        _listen_to(in_slot);
        return;
    }
    _summon_connection.disconnect();
    _summon_ref.reset();
}

void LordSummonStaff::setup(Node* new_wielder, std::shared_ptr<ItemDataTool> tool_data) {
    Staff::setup(new_wielder, std::move(tool_data));
    // Comes after the base setup because the slot is found through the wielder. A staff equipped
    // anew thus picks up a summon that is still alive.
    _sync_summon_from_slot();
}

void LordSummonStaff::_toast(Message message, int kind, double seconds) const {
    GameNotificationHub::toast(message_text(message), kind, seconds);
}

bool LordSummonStaff::try_start_skill_burst() {
    // The summon and heaven checks run before `can_use_skill`, which repeats them silently, so
    // that the player is told the reason.
    _sync_summon_from_slot();
    if (_has_active_summon()) {
        _toast(Message::ALREADY_ACTIVE, GameNotificationHub::WARNING, TOAST_SEC);
        return false;
    }
    if (_is_in_heaven()) {
        _toast(Message::HEAVEN, GameNotificationHub::WARNING, TOAST_SEC);
        return false;
    }
    if (!can_use_skill()) return false;
    if (!_summon()) return false;
    // Set only once the clone exists, so a failed summon leaves no cast for the end paths to
    // settle.
    _skill_cast_active = true;
    Node* wielder = get_wielder();
    // Below the top star the staff is only marked here; it is consumed when the cast ends. A
    // clone's staff is never marked.
    if (auto* player = dynamic_cast<Player*>(wielder); player != nullptr && get_star_level() < EquipStarUtil::MAX_STAR)
        player->register_tovrin_staff_pending_consume();
    WeaponAiWielderUtil::notify_weapon_skill_used(wielder, current_tool_data.get(), skill_cooldown);
    play_attack_animation();
    return true;
}

bool LordSummonStaff::_summon() {
    Node* wielder = get_wielder();
    auto* body = dynamic_cast<Node2D*>(wielder);
    auto* parent = body != nullptr ? dynamic_cast<Node2D*>(body->get_parent()) : nullptr;
    Player* owner = get_owner_player();
    if (parent == nullptr || owner == nullptr) return false;
    // Stricter than `_has_active_summon`: even a node queued for deletion blocks the summon while
    // it fills the slot.
    if (_slot_get() != nullptr) return false;
    int depth = 0;
    if (keeps_summon_on_holder()) {
        const int holder_depth = get_holder_depth();
        // The limit stops clones from summoning clones without end. A holder at depth 0 gets a
        // clone of depth 1; staffs that use the owner's slot always pass 0.
        if (holder_depth >= MAX_SUMMON_DEPTH) return false;
        depth = holder_depth + 1;
    }
    auto* summoner = autoload<LordCloneSummoner>();
    std::shared_ptr<const LordCloneProfile> profile =
        summoner != nullptr ? summoner->build_challenge_profile_by_save_file(get_save_file()) : nullptr;
    // A missing summoner ends here too, so `summoner` is not null below.
    if (!profile) {
        _toast(Message::CANNOT_READ, GameNotificationHub::WARNING, TOAST_LONG_SEC);
        return false;
    }
    if (_rng == nullptr && !_own_rng) {
        _own_rng = std::make_shared<RandomNumberGenerator>();
        _own_rng->randomize();
    }
    RandomNumberGenerator& rng = _rng != nullptr ? *_rng : *_own_rng;
    // At the top star the clone is always righteous and no number is drawn. Below it a draw of 0.5
    // or more is righteous, so 0.49 gives a hostile one.
    const bool righteous = get_star_level() >= EquipStarUtil::MAX_STAR || rng.randf() >= 0.5;
    // The wielder's local position is already in the parent's space, which `spawn_summon` expects.
    const Vector2 at = body->get_position() + Vector2(righteous ? SUMMON_SIDE_OFFSET_PX : -SUMMON_SIDE_OFFSET_PX, 0.0f);
    Node2D* clone = summoner->spawn_summon(parent, at, *profile, owner, righteous, depth);
    if (clone == nullptr) return false;
    _listen_to(clone);
    _slot_register(clone);
    if (righteous)
        _toast(Message::RIGHTEOUS, GameNotificationHub::SUCCESS, TOAST_LONG_SEC);
    else
        _toast(Message::EVIL, GameNotificationHub::WARNING, TOAST_LONG_SEC);
    return true;
}

void LordSummonStaff::_try_finalize_staff_consume(bool return_to_hand) {
    if (get_star_level() >= EquipStarUtil::MAX_STAR) return;
    auto* player = dynamic_cast<Player*>(get_wielder());
    if (player == nullptr) return;
    // Showing the message before the call would be wrong: an item already gone breaks nothing.
    const std::string broken = message_text(Message::BROKEN);
    // The text was built beforehand because this call may free the staff; nothing after it touches
    // a member.
    if (player->consume_pending_tovrin_staff_from_inventory(return_to_hand))
        GameNotificationHub::toast(broken, GameNotificationHub::WARNING, TOAST_SEC);
}

void LordSummonStaff::cancel_attack(bool reset_shot_streak) {
    const bool was_casting = _skill_cast_active;
    // Cleared before the base call, so that a nested end of the attack would not settle the same
    // cast twice.
    _skill_cast_active = false;
    Staff::cancel_attack(reset_shot_streak);
    if (was_casting) _try_finalize_staff_consume(true);
}

void LordSummonStaff::finish_attack_visual() {
    const bool was_casting = _skill_cast_active;
    _skill_cast_active = false;
    if (was_casting) _try_finalize_staff_consume(true);
    Staff::finish_attack_visual();
}

void LordSummonStaff::on_animation_finished(const std::string& animation) {
    if (animation != ANIM_ATTACK) return;
    if (_skill_cast_active) {
        _skill_cast_active = false;
        const ObjectID self_id = get_instance_id();
        // Names the base version to bypass the override here, leaving the consumption to the check
        // below.
        Staff::finish_attack_visual();
        // Breaking may put the bare hand in the player's hand and so free this staff.
        if (ObjectDB::get_instance(self_id) != nullptr) _try_finalize_staff_consume(true);
        return;
    }
    Staff::on_animation_finished(animation);
}

void LordSummonStaff::_exit_tree() {
    _summon_connection.disconnect();
    // Passes false, unlike the other end paths, so nothing is returned to the hand as the staff
    // leaves. The slot is not cleared, and the clone stays registered.
    _try_finalize_staff_consume(false);
    _summon_ref.reset();
    Staff::_exit_tree();
}
