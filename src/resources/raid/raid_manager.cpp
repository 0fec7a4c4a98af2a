/*
 * Runs one challenge at a time, with `_active` and `_current_target` as its shared state. A start
 * request resolves a profile and hands it to the Game node as JSON; the challenge becomes active
 * only once begin_challenge_profile accepts a target. Abandoning, losing and winning follow one
 * order: copy out what is still needed, free the defender, clear the state, then emit
 * `raid_ended`, so listeners already see no active challenge. A win goes on to the staff roll and
 * the achievement, working from the values copied before the clear.
 */
#include "src/resources/raid/raid_manager.hpp"

#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

namespace {
// Keyed by the save's file name, the same string a profile carries in `player_save_id`. Staff path
// and message belong together in a row, so a lord without a row here drops nothing.
const RaidManager::StaffDrop STAFF_DROPS[] = {
    {"player1.json", "res://resources/tools/unique/Tovrin法杖", "Tovrin掉落了「Tovrin法杖」！"},
    {"player2.json", "res://resources/tools/unique/Velka法杖", "Velka掉落了「Velka法杖」！"},
    {"player3.json", "res://resources/tools/unique/Marrek法杖", "Marrek掉落了「Marrek法杖」！"},
};

// A message with the (translated) name filled in after the message itself was translated.
std::string with_name(const char* message, const std::string& name) {
    // The name is translated on its own first, since it is an argument and not part of the
    // message's key.
    return LocaleManager::tr_fmt(message, {LocaleManager::tr(name)});
}
} // namespace

RaidManager::RaidManager() {
    set_name(NODE_NAME);
    _rng.randomize();
}

const RaidManager::StaffDrop* RaidManager::find_staff_drop(const std::string& save_file) {
    for (const StaffDrop& row : STAFF_DROPS)
        if (save_file == row.save_file) return &row;
    return nullptr;
}

std::vector<IslandLordChallengeLink::Challenge> RaidManager::get_island_lord_challenges() const {
    std::vector<Challenge> out;
    for (const auto& row : RaidPlayerSaveCatalog::get_island_lord_challenges())
        out.push_back({row.save_file, row.display_name});
    return out;
}

void RaidManager::start_challenge_by_save_file(const std::string& save_file) {
    if (_active) {
        GameNotificationHub::toast(MSG_ALREADY_ACTIVE, GameNotificationHub::WARNING);
        return;
    }
    // An empty name skips the catalog and ends in the same "no target" toast as a save that can't
    // be built.
    RaidTargetProfileRef profile =
        save_file.empty() ? nullptr : RaidPlayerSaveCatalog::build_challenge_profile_by_save_file(save_file);
    if (!profile) {
        GameNotificationHub::toast(MSG_NO_TARGET, GameNotificationHub::WARNING);
        return;
    }
    start_challenge(profile);
}

Json RaidManager::target_to_json(const RaidTargetProfile& target) {
    return Json{{"target_id", target.target_id},
                {"display_name", target.display_name},
                {"player_save_id", target.player_save_id},
                {"difficulty", target.difficulty}};
}

// Does nothing for a null target; with no Game node in the group it toasts and leaves the state
// untouched.
void RaidManager::start_challenge(const RaidTargetProfileRef& target) {
    if (!target) return;
    Game* game = nullptr;
    if (SceneTree* tree = get_tree())
        for (Node* node : tree->get_nodes_in_group(GameGroups::GAME))
            if ((game = dynamic_cast<Game*>(node)) != nullptr) break;
    if (game == nullptr) {
        GameNotificationHub::toast(LocaleManager::tr(MSG_CANNOT_START), GameNotificationHub::WARNING);
        return;
    }
    // The JSON carries four fields only, without stats, weapon or equipment. The full profile
    // waits here so that a begin_challenge made during the call below can pick it up instead of
    // rebuilding it from the save.
    _pending_target = target;
    game->start_player_challenge(target_to_json(*target));
    // Dropped as soon as the call returns, so a later begin_challenge for the same save can't
    // match an old profile.
    _pending_target.reset();
}

void RaidManager::begin_challenge(const Json& target) {
    if (!target.is_object()) return;
    const std::string save = JsonUtil::get_string(target, "player_save_id");
    if (_pending_target && _pending_target->player_save_id == save) {
        begin_challenge_profile(_pending_target);
        return;
    }
    begin_challenge_profile(RaidPlayerSaveCatalog::build_challenge_profile_by_save_file(save));
}

void RaidManager::begin_challenge_profile(const RaidTargetProfileRef& target) {
    // The first accepted target wins: a second begin during a running challenge changes nothing
    // and emits nothing.
    if (!target || _active) return;
    // A duplicate, so the running challenge doesn't share its profile object with the caller.
    _current_target = target->duplicate_profile();
    _active = true;
    raid_started.emit(_current_target);
}

void RaidManager::notify_challenge_started() {
    if (!_current_target) return;
    GameNotificationHub::toast(with_name(MSG_CHALLENGE_START, _current_target->display_name),
                               GameNotificationHub::INFO);
}

Vector2 RaidManager::get_defender_spawn_offset() const {
    return _current_target ? _current_target->defender_spawn_offset : Vector2{40.0f, 0.0f};
}

void RaidManager::spawn_defender(Node* parent, Vector2 position) {
    if (!_active || !_current_target) return;
    EnemyPlayerClone::spawn_defender(parent, position, _current_target);
}

void RaidManager::register_defender(Node* enemy) { _defender = WeakRef<Node>(enemy); }

std::string RaidManager::_target_name() const { return _current_target ? _current_target->display_name : NO_NAME; }

void RaidManager::_free_defender() {
    // A defender that is gone or already queued is skipped, which lets the endings call this
    // whether or not the defender still stands.
    if (Node* d = _defender.get(); d != nullptr && !d->is_queued_for_deletion()) d->queue_free();
    _defender = WeakRef<Node>();
}

void RaidManager::_clear() {
    _active = false;
    _current_target.reset();
}

void RaidManager::end_challenge() {
    if (!_active) return;
    _free_defender();
    _clear();
    raid_ended.emit();
}

void RaidManager::notify_challenge_lost() {
    if (!_active) return;
    // Copied before _clear drops the target; read afterwards, the toast would show NO_NAME.
    const std::string name = _target_name();
    _free_defender();
    _clear();
    GameNotificationHub::toast(with_name(MSG_CHALLENGE_LOST, name), GameNotificationHub::WARNING);
    raid_ended.emit();
}

void RaidManager::notify_challenge_won() {
    if (!_active) return;
    const std::string name = _target_name();
    // Stays at zero when the defender is gone or already queued for deletion; _roll_staff_drop
    // takes zero as "no position known".
    Vector2 origin;
    if (auto* body = dynamic_cast<Node2D*>(_defender.get()); body != nullptr && !body->is_queued_for_deletion())
        origin = body->get_global_position();
    // Copied as well, because both the staff roll and the achievement choice below come after the
    // target is cleared.
    const std::string save_id = _current_target ? _current_target->player_save_id : std::string();
    _free_defender();
    _clear();
    GameNotificationHub::toast(with_name(MSG_CHALLENGE_WON, name), GameNotificationHub::SUCCESS);
    raid_ended.emit();
    _roll_staff_drop(save_id, origin);
    if (auto* achievements = autoload<AchievementManager>()) {
        if (save_id == RaidPlayerSaveCatalog::CHALLENGE_PLAYER_SAVE)
            achievements->notify_clone_defeated();
        else if (save_id == RaidPlayerSaveCatalog::CHALLENGE_VELKA_PLAYER_SAVE)
            achievements->notify_velka_clone_defeated();
    }
}

// Leaves without a drop or toast when the save has no row, the roll fails, the template doesn't
// load or there is no live player with a parent to hold the pickup.
void RaidManager::_roll_staff_drop(const std::string& save_id, Vector2 origin) {
    const StaffDrop* row = save_id.empty() ? nullptr : find_staff_drop(save_id);
    if (row == nullptr) return;
    // An injected roll replaces this draw only; the launch angle and speed still come from `_rng`.
    const double u = _drop_roll ? _drop_roll() : _rng.randf();
    // The bound itself counts as a hit: 0.2 drops the staff, 0.21 doesn't.
    if (u > CHALLENGE_STAFF_DROP_CHANCE) return;
    std::shared_ptr<ItemData> tmpl = ItemTemplates::load_item(row->staff_path, "RaidManager");
    if (!tmpl) return;
    PlayerBody* player = PlayerBody::live_player();
    Node* parent = player ? player->get_parent() : nullptr;
    if (parent == nullptr) return;
    const Vector2 at = (origin == Vector2()) ? player->get_global_position() : origin;
    std::shared_ptr<ItemData> copy = tmpl->duplicate_item(true);
    // The copy records which template it came from. If duplicating fails, the loaded template
    // itself goes into the slot.
    if (copy)
        copy->template_item_path = row->staff_path;
    else
        copy = tmpl;
    auto pickup = std::make_unique<PickUp>();
    pickup->set_slot_data(std::make_shared<SlotData>(copy, 1));
    // Ownership moves to the parent here, so `pickup` is empty afterwards and `added` is the
    // pointer to use. The position is set after adding because a global position depends on the
    // parent.
    PickUp* added = parent->add_child(std::move(pickup));
    added->set_global_position(at);
    // Any direction on the full circle; an angle of pi/2 gives the unit vector (0, 1), which
    // launch gets along with a separate random speed.
    const double angle = _rng.randf_range(0.0, 2.0 * M_PI);
    added->launch({float(std::cos(angle)), float(std::sin(angle))},
                  _rng.randf_range(STAFF_LAUNCH_SPEED_MIN, STAFF_LAUNCH_SPEED_MAX));
    GameNotificationHub::toast(row->message, GameNotificationHub::SUCCESS);
}
