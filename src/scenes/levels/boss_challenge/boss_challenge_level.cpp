/*
 * Runs a single boss fight across two rooms and takes the player out of it again. start_level
 * builds the rooms, wires the trigger and swaps the spawner's completion handler; from there
 * control passes through start_fight, _spawn_boss, _on_boss_gone, the spawner's room_completed
 * signal and on_boss_defeated to the exit portal, whose question ends in leave or retry. Steps
 * hand over through defer, so the later ones look their room or spawner up again and give up when
 * it is gone. The flags _combat_started, _defeated, _portal_placed and _transition keep a repeated
 * signal from running a stage twice.
 */
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

QM_REGISTER_SCENE(BossChallengeLevel::SCENE_PATH, BossChallengeLevel)

namespace {
GameProgressionService* progression() { return autoload<GameProgressionService>(GameServiceNames::PROGRESSION); }
} // namespace

BossChallengeLevel::BossChallengeLevel() : DungeonArenaLevel("BossChallenge") {}

std::string BossChallengeLevel::boss_scene_for_depth(int64_t depth) {
    // Depths below 1 are looked up as depth 1, so 0 and -3 both give the first depth's boss.
    const DungeonRoundTable::BossBand* band = DungeonRoundTable::get().boss_for(std::max<int64_t>(1, depth));
    return band != nullptr ? band->scene : std::string();
}

// Looked up through the arena room on each call instead of being kept, so callers get null once
// the room is gone.
EnemyManager* BossChallengeLevel::_spawner() const {
    BaseRoom* room = get_arena_room();
    return room != nullptr ? room->get_enemy_manager() : nullptr;
}

void BossChallengeLevel::start_level() {
    DungeonArenaLevel::start_level();
    // The depth is fixed here: configure_boss_challenge has to run first, and a later change of
    // challenge_depth has no effect on this stay. A challenge_depth of 0 becomes 1.
    _depth = std::max<int64_t>(1, challenge_depth);
    // 2. The start room with its mushrooms and torches.
    _start_room = WeakRef<BaseRoom>(build_room({0.0f, 0.0f}, DOOR_EAST, "Start", _depth));
    // 3. The boss room: a beaten depth is restored as cleared, but its floor portals stay off, and the
    //    room never starts a round of its own.
    BaseRoom* boss_room = build_room({ROOM_WIDTH, 0.0f}, DOOR_WEST, "Boss", _depth);
    _arena_room = WeakRef<BaseRoom>(boss_room);
    if (boss_room != nullptr) {
        if (auto* pm = autoload<PlayerManager>(); pm != nullptr && pm->is_dungeon_boss_depth_cleared(_depth))
            boss_room->_set_boss_portals_enabled(false);
        _trigger = WeakRef<Area2D>(replace_room_trigger(boss_room, TRIGGER_NAME, [this] {
            // The flag goes up before the deferred call, so a second entry in the same frame does
            // not queue a second fight.
            if (_combat_started) return;
            _combat_started = true;
            defer([this] { start_fight(); });
        }));
        defer([this] {
            EnemyManager* spawner = _spawner();
            if (spawner == nullptr) return;
            // The room's own completion handler goes before the level's is connected; with both in
            // place a won fight would also run the ordinary clearing of the room.
            spawner->room_completed_connection().disconnect();
            spawner->room_completed.connect([this] { on_boss_defeated(); }, this, CONNECT_ONE_SHOT);
        });
    }
    // 4. The player.
    spawn_player("BossChallengeLevel");
    // 5. The exit question.
    build_exit_dialog();
    // 6. Ready at the end of the frame.
    request_loading_finished();
}

void BossChallengeLevel::start_fight() {
    _combat_started = true;
    BaseRoom* boss_room = get_arena_room();
    if (boss_room == nullptr) return;
    // The state and both doors change at once, while the boss follows at the end of the frame, so
    // the player is already shut in when it appears.
    boss_room->active_state = BaseRoom::COMBAT;
    boss_room->close_active_doors();
    if (BaseRoom* start = get_start_room()) start->close_active_doors();
    defer([this] { _spawn_boss(); });
}

void BossChallengeLevel::_spawn_boss() {
    EnemyManager* spawner = _spawner();
    // A boss that is still alive blocks a second one, whatever called for it.
    if (spawner == nullptr || _boss.get() != nullptr) return;
    const std::string scene = boss_scene_for_depth(_depth);
    std::unique_ptr<Node> made = scene.empty() ? nullptr : SceneRegistry::instantiate(scene);
    auto* boss = dynamic_cast<Enemy*>(made.get());
    if (boss == nullptr) {
        push_error("BossChallengeLevel: failed to instantiate boss scene: " + scene);
        return;
    }
    // The boss's strength follows the capped depth, but dungeon_depth below keeps the uncapped
    // one. Both are set before the boss enters the tree.
    const int64_t scaled = EnemyDamageScaling::scaled_depth(_depth, spawner->settings.max_scale_depth);
    if (!boss->apply_dungeon_depth_scaling(scaled, spawner->settings.loot_bonus_per_depth))
        push_warning("BossChallengeLevel: the boss scene has no depth scaling: " + scene);
    boss->set_is_boss(true);
    boss->dungeon_depth = _depth;
    const Vector2 at = spawner->get_boss_spawn_position(boss);
    boss->set_z_index(5);
    const Rect2 arena = spawner->get_boss_arena_bounds(boss);
    boss->set_arena_bounds(arena.position, arena.size);
    auto* health = dynamic_cast<HealthComponent*>(boss->get_node_or_null(HealthComponent::NODE_NAME));
    if (health == nullptr) {
        // A boss that could never report its death would keep the doors sealed for good.
        push_error("BossChallengeLevel: the boss has no HealthComponent and is not placed: " + scene);
        return;
    }
    // The handlers carry the instance id, not the pointer, so a late signal can be matched against
    // the list without touching a freed boss. Death and leaving the tree both lead to
    // _on_boss_gone.
    const ObjectID id = boss->get_instance_id();
    health->died.connect([this, id] { _on_boss_gone(id); }, this);
    boss->tree_exiting.connect([this, id] { _on_boss_gone(id); }, this);
    // The boss has to be listed before it is added: _on_boss_gone takes a boss that is not in
    // active_enemies for one already handled.
    spawner->active_enemies.emplace_back(boss);
    _boss = WeakRef<Enemy>(boss);
    Node* parent = get_arena_room()->get_parent();
    auto* parent2d = dynamic_cast<Node2D*>(parent);
    // The spawn position is in world coordinates and the boss hangs beside the room, under the
    // room's parent, so it is converted to that parent's space.
    boss->set_position(parent2d != nullptr ? parent2d->to_local(at) : at);
    boss->set_name("ChallengeBoss");
    parent->add_child(std::move(made));
    if (auto* audio = autoload<AudioManager>()) audio->notify_boss_started();
}

void BossChallengeLevel::_on_boss_gone(ObjectID id) {
    EnemyManager* spawner = _spawner();
    if (spawner == nullptr) return;
    auto& list = spawner->active_enemies;
    const auto it = std::find_if(list.begin(), list.end(), [id](const WeakRef<Enemy>& w) { return w.id() == id; });
    if (it == list.end()) return; // already heard (died, then left the tree)
    // Removing the entry is what makes this run once: a boss that dies and later leaves the tree
    // finds no entry the second time, so the music and the completion signal are not triggered
    // again.
    list.erase(it);
    if (auto* audio = autoload<AudioManager>()) audio->notify_boss_ended();
    // A boss freed without dying ends the fight as well: the doors must not stay sealed.
    WeakRef<EnemyManager> weak(spawner);
    defer([weak] {
        if (EnemyManager* s = weak.get()) s->room_completed.emit();
    });
}

void BossChallengeLevel::on_boss_defeated() {
    // Guards a direct call as well as the signal, whose connection is already one-shot.
    if (_defeated) return;
    _defeated = true;
    BaseRoom* boss_room = get_arena_room();
    if (boss_room == nullptr) return;
    boss_room->active_state = BaseRoom::CLEARED;
    boss_room->open_active_doors();
    if (BaseRoom* start = get_start_room()) start->open_active_doors();
    defer([this] { _place_exit_portal(); });
}

void BossChallengeLevel::_place_exit_portal() {
    if (_portal_placed) return;
    BaseRoom* boss_room = get_arena_room();
    if (boss_room == nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(ReturnToHubPortal::SCENE_PATH);
    auto* portal = dynamic_cast<ReturnToHubPortal*>(made.get());
    if (portal == nullptr) return;
    // Set after the portal is known to exist, so a failed instantiation leaves the flag down and a
    // later call can try again.
    _portal_placed = true;
    portal->set_name("ExitPortal");
    portal->set_position(ROOM_CENTER);
    boss_room->add_child(std::move(made));
    // The portal's own question and request are not used: the level asks its own.
    portal->body_entered.disconnect_owner(portal);
    portal->body_entered.connect(
        [this](Node2D* body) {
            if (is_player_body(body)) defer([this] { ask_exit(); });
        },
        this);
    _exit_portal = WeakRef<ReturnToHubPortal>(portal);
}

void BossChallengeLevel::ask_exit() {
    if (_transition || is_exit_question_shown()) return;
    // Without a dialog there is nobody to ask, so the portal acts as Leave.
    if (get_exit_dialog() == nullptr) {
        leave();
        return;
    }
    show_exit_question(MSG_TITLE, MSG_QUESTION, MSG_LEAVE, MSG_RETRY);
}

void BossChallengeLevel::_settle_and_flush() {
    if (GameProgressionService* prog = progression()) {
        // A run that is no longer active is not settled a second time. Settling comes before the
        // checkpoint and the profile save, so both are written after the run's result is in.
        if (prog->is_run_active()) prog->settle_run(std::max<int64_t>(1, _depth));
        prog->flush_run_checkpoint_now();
    }
    if (auto* pm = autoload<PlayerManager>()) pm->save_complete_profile_before_scene_change();
}

void BossChallengeLevel::leave() {
    if (_transition) return;
    _transition = true;
    hide_exit_question();
    _settle_and_flush();
    auto* pm = autoload<PlayerManager>();
    // Zero ends the challenge for the next game scene; _recover_refused_change puts the depth back
    // if the change is turned down.
    if (pm != nullptr) pm->boss_challenge_depth = 0;
    if (auto* achievements = autoload<GameAchievementService>(GameServiceNames::ACHIEVEMENTS))
        achievements->notify_returned_to_main_menu();
    if (pm == nullptr) return;
    pm->reset_combat_cooldowns();
    if (!pm->change_scene_to_file(MAIN_MENU_SCENE)) _recover_refused_change();
}

void BossChallengeLevel::retry() {
    if (_transition) return;
    _transition = true;
    hide_exit_question();
    _settle_and_flush();
    // Keeping the depth on the player manager makes the reloaded game scene build this same
    // challenge again.
    if (auto* pm = autoload<PlayerManager>()) pm->boss_challenge_depth = _depth;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    // Another loading screen is already at work, so this one is not started and the settled run
    // has to be reopened.
    if (LoadingScreen::is_transitioning()) {
        _recover_refused_change();
        return;
    }
    auto screen = std::make_unique<LoadingScreen>();
    screen->target_scene = GAME_SCENE;
    // The screen hangs on the tree's root and can outlive this level, hence the weak reference in
    // its callback.
    WeakRef<BossChallengeLevel> self(this);
    screen->change_cancelled.connect([self] {
        if (BossChallengeLevel* level = self.get()) level->_recover_refused_change();
    });
    tree->get_root()->add_child(std::move(screen));
}

void BossChallengeLevel::_recover_refused_change() {
    // The level stays as it is, and the way out taken once stays taken: the exit question does not open
    // again (the manager's warning toast told the player; the pause menu's way back is still there). The
    // depth is the challenge's again, and since the run was settled the stay goes on as a new run of the
    // same depth.
    if (auto* pm = autoload<PlayerManager>()) pm->boss_challenge_depth = _depth;
    // A run that is still active is left alone; a new one begins just where settling has closed
    // the old one.
    if (GameProgressionService* prog = progression(); prog != nullptr && !prog->is_run_active())
        prog->begin_run(true, std::max<int64_t>(1, _depth));
}

void BossChallengeLevel::on_scene_change_refused() {
    // The game's own way out was refused; a Leave or Retry taken before stays taken.
    if (auto* pm = autoload<PlayerManager>()) pm->boss_challenge_depth = _depth;
}
