/*
 * Ties the game scene to whatever level and player are now present. After a level change
 * refresh_runtime_bindings waits for the next frame, finds or creates the player, moves buffs,
 * signals and inventories over to it, and then refreshes the level's containers, placed objects,
 * UI and pets. Next to that it owns the hub while the hub is out of the tree, and sets up and
 * clears away the challenge on the own island. Game holds the shared references (player, sorted
 * layer, hub) weakly, and callbacks that run later and use this object test a shared alive flag
 * first.
 */
#include "src/scenes/levels/main_scene/game_runtime_binder.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/scenes/levels/main_scene/game_placement.hpp"

#include <random>

#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scripts/game_camera.hpp"

namespace {
// Accepts null, so callers can pass a previous player that no longer exists.
PlayerBuffComponent* buffs_of(Node* player) {
    return player ? player->find_child_of_type<PlayerBuffComponent>(false) : nullptr;
}

// The first node named `name` below `root` that is not going away, depth first.
Node* find_live_named(Node* root, const char* name) {
    if (root == nullptr) return nullptr;
    for (Node* child : root->get_children()) {
        // Skips the node together with everything below it, so a player inside a branch being
        // freed is not found.
        if (child->is_queued_for_deletion()) continue;
        if (child->get_name() == name) return child;
        if (Node* found = find_live_named(child, name)) return found;
    }
    return nullptr;
}
} // namespace

GameRuntimeBinder::GameRuntimeBinder(Game& game) : _game(game) {}

// Callbacks waiting for a later frame hold their own copy of the flag; setting it to false makes
// them return before they touch the destroyed object.
GameRuntimeBinder::~GameRuntimeBinder() {
    *_alive = false;
    _toggle_connection.disconnect();
}

// Levels that are going away are passed over, because during a change the old and the new one may
// both hang in the container. If the first live node called "Player" in a level is no PlayerBody,
// the search goes on with the next level, and at last with the player group.
PlayerBody* GameRuntimeBinder::find_active_player() const {
    Node* container = _game.get_level_container();
    if (container != nullptr)
        for (Node* level : container->get_children()) {
            if (level->is_queued_for_deletion()) continue;
            if (auto* p = dynamic_cast<PlayerBody*>(find_live_named(level, "Player"))) return p;
        }
    SceneTree* tree = _game.get_tree();
    return tree ? dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

// Makes new_player the one the game works with. It may be called again for the same player: the
// signal is then not connected twice and no buffs are copied.
void GameRuntimeBinder::bind_player_inventory(PlayerBody* new_player) {
    if (new_player == nullptr) return;
    PlayerBody* previous = _game.get_player();
    bool restored = false;
    PlayerBuffComponent* new_buffs = buffs_of(new_player);
    // Stashed buffs come first: they were saved before the old level was freed, when the old
    // player may no longer be there to copy from.
    if (!_game._carry_buff_data.empty() && new_buffs != nullptr) {
        new_buffs->deserialize_buffs(_game._carry_buff_data);
        restored = true;
    }
    // Emptied whether used or not, so that old buffs cannot turn up again at a later change of
    // player.
    _game._carry_buff_data = Json::object();
    if (previous != nullptr && previous != new_player) {
        PlayerBuffComponent* old_buffs = buffs_of(previous);
        // The second source, used when nothing was restored and the old player is still alive.
        if (!restored && old_buffs != nullptr && new_buffs != nullptr) new_buffs->copy_state_from(old_buffs);
    }
    // A new player, or one following a player already gone, gets a fresh connection. For the same
    // player the old one stays, and the test below prevents a second handler, which would run the
    // toggle twice for one signal.
    if (previous != new_player) _toggle_connection.disconnect();
    // Must be set before the calls below, some of which read the player back from the game, as
    // sync_active_pets does.
    _game._player = WeakRef<PlayerBody>(new_player);
    if (!_toggle_connection.is_connected())
        if (Signal<>* toggle = new_player->toggle_inventory_signal())
            _toggle_connection = toggle->connect([this] { _game._on_inventory_toggled(nullptr); }, &_game);
    _game._bind_interact_mobile_ui(new_player);
    _game._rebind_mobile_attack_button();

    auto* containers = autoload<InventoryContainerManager>();
    auto* pm = autoload<PlayerManager>();
    // The global inventories are assigned before the backpack is read, so that the hot bar sync
    // and the size are applied to the assigned one.
    if (containers) containers->assign_global_inventories_to_player(new_player);
    if (pm) pm->set_player(new_player);
    if (auto backpack = new_player->get_inventory_data()) {
        _game.overlays().bind_player_inventory_hot_bar_sync(backpack);
        if (pm) pm->apply_backpack_size_to(backpack);
    }
    if (containers) containers->bind_persistent_autosave(new_player);
    if (new_player->has_stats_component()) new_player->refresh_stats();
    if (auto* stats = dynamic_cast<PlayerStatsPanel*>(_game.player_stats_panel)) stats->_try_bind_player();
    sync_active_pets();
    // The new body starts without the fighting state of the old one: engagement, poison and the
    // equipment effects' runtime values are reset.
    if (pm) pm->reset_combat_engagement_state(new_player);
    if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::WEAPON_AFFIX_EFFECTS))
        fx->clear_player_poison(new_player);
    if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::EQUIP_AFFIX_EFFECTS))
        fx->reset_combat_runtime_state(new_player);
    // The deferred call captures nothing and looks the manager up when it runs, so it does not
    // depend on this object or the player still existing.
    if (SceneTree* tree = _game.get_tree())
        tree->call_deferred([] {
            if (auto* m = autoload<PlayerManager>()) m->refresh_defence_from_equipment();
        });
}

// Has to run while the old player still exists; the next bind_player_inventory uses the data up.
// Without a buff component an earlier stash is left as it is.
void GameRuntimeBinder::_stash_player_run_resources_before_level_free() {
    if (PlayerBuffComponent* buffs = buffs_of(_game.get_player())) _game._carry_buff_data = buffs->serialize_buffs();
}

// Waits one frame before it looks at the level. The order matters: the player is bound first, then
// the sorted layer is found, then the profile is reloaded, and the placed objects and UI follow.
// done runs at the end even when no player was found, but not if this object was destroyed in the
// meantime.
void GameRuntimeBinder::refresh_runtime_bindings(std::function<void()> done) {
    auto alive = _alive;
    _game._next_frame([this, alive, done = std::move(done)] {
        if (!*alive) return;
        PlayerBody* player = find_active_player();
        if (player == nullptr) {
            // A level without a player of its own gets a new one in its sorted layer.
            _game._ensure_player_in_level();
            player = find_active_player();
        }
        if (player) {
            bind_player_inventory(player);
            make_active_player_camera(player);
        }
        update_y_sort_reference();
        _game.overlays().bind_level_warehouse();
        _game.overlays().bind_level_planting_box();
        _game.overlays().reset_blacksmith_shop();
        if (auto* pm = autoload<PlayerManager>()) pm->reload_complete_profile_after_scene_enter();
        refresh_placed_objects_for_level();
        // Comes after the profile reload, so the screens, hot bar, stats and pets are fed from the
        // reloaded state and not from what bind_player_inventory saw earlier.
        if (player) {
            if (GameInventoryScreen* screen = _game.inventory_screen()) {
                if (auto b = player->get_inventory_data()) screen->set_player_inventory_data(b);
                if (auto e = player->get_equip_inventory_data()) screen->set_equip_inventory_data(e);
            }
            if (GameHotBar* bar = _game.hot_bar()) bar->set_inventory_data(player->get_inventory_data());
            if (_game._ui != nullptr)
                if (auto* buff_ui = dynamic_cast<BuffStatusUi*>(_game._ui->find_child("BuffStatusUi", false)))
                    buff_ui->rebind_player();
            if (auto* stats = dynamic_cast<PlayerStatsPanel*>(_game.player_stats_panel)) stats->_try_bind_player();
            if (player->has_stats_component()) player->refresh_stats();
            _game.overlays().default_equip_hot_bar_first_slot_for(player);
            update_dungeon_minimap(player);
            sync_active_pets();
            if (SceneTree* t = _game.get_tree())
                t->call_deferred([] {
                    if (auto* m = autoload<PlayerManager>()) m->refresh_defence_from_equipment();
                });
        }
        // Last of the steps, when the player, the containers and the placed objects have been
        // bound.
        run_island_enter_assists();
        if (done) done();
    });
}

// Takes the first sorted layer found below the levels, else the first in the group. The result is
// stored even when null, so the game does not go on using the layer of an earlier level.
void GameRuntimeBinder::update_y_sort_reference() {
    Node* container = _game.get_level_container();
    Node2D* found = nullptr;
    if (container != nullptr)
        for (Node* level : container->get_children())
            if ((found = dynamic_cast<Node2D*>(level->find_child("YSort", true))) != nullptr) break;
    if (found == nullptr)
        if (SceneTree* tree = _game.get_tree())
            found = dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::YSORT));
    _game._y_sort = WeakRef<Node2D>(found);
}

void GameRuntimeBinder::make_active_player_camera(PlayerBody* player) {
    if (player == nullptr) return;
    // The game's own camera is preferred and just jumps to the player; a plain Camera2D has to be
    // centred, enabled and made current by hand.
    if (auto* camera = player->find_child_of_type<GameCamera>(true)) {
        camera->snap_to_player();
        return;
    }
    if (auto* camera = player->find_child_of_type<Camera2D>(true)) {
        camera->set_offset({});
        camera->set_enabled(true);
        camera->reset_smoothing();
        camera->make_current();
    }
}

// The return marker gives the exact spot. Without one the entrance is used plus an offset, so the
// player does not stand on the entrance itself; with neither the position stays.
void GameRuntimeBinder::place_hub_player_after_dungeon_return(PlayerBody* player) {
    Node* hub = _game.get_hub_scene_instance();
    if (player == nullptr || hub == nullptr) return;
    if (auto* marker = dynamic_cast<Node2D*>(hub->get_node_or_null("YSort/DungeonReturnPoint"))) {
        player->set_global_position(marker->get_global_position());
    } else if (auto* entrance = dynamic_cast<Node2D*>(hub->get_node_or_null("YSort/DungeonEntrance"))) {
        player->set_global_position(entrance->get_global_position() + _game.hub_dungeon_return_offset);
    }
}

void GameRuntimeBinder::refresh_island_boss_on_hub_return() {
    Node* hub = _game.get_hub_scene_instance();
    if (hub == nullptr) return;
    // Held weakly, since the hub may be freed before the deferred call; a null or a node that is
    // no Level then does nothing.
    WeakRef<Node> weak(hub);
    _game.get_tree()->call_deferred([weak] {
        if (auto* lv = dynamic_cast<Level*>(weak.get())) {
            lv->refresh_deep_jungle_passage();
            lv->refresh_boss_when_nav_ready();
        }
    });
}

void GameRuntimeBinder::shutdown_level_streamers(Node* level) {
    if (auto* lv = dynamic_cast<Level*>(level)) lv->shutdown_streamers();
}

// Moves ownership of the hub from the tree to _detached_hub, so it outlives the change of level. A
// second call finds the hub without the container as parent and returns, leaving the held node
// untouched.
void GameRuntimeBinder::detach_hub_now() {
    Node* hub = _game.get_hub_scene_instance();
    Node* container = _game.get_level_container();
    if (hub == nullptr || container == nullptr || hub->get_parent() != container) return;
    _detached_hub = container->remove_child(hub);
}

void GameRuntimeBinder::detach_hub_deferred() {
    auto alive = _alive;
    _game.get_tree()->call_deferred([this, alive] {
        if (*alive) detach_hub_now();
    });
}

// Ownership passes to the caller and nothing is held afterwards; a hub that is not put back into
// the tree is freed with the returned pointer.
std::unique_ptr<Node> GameRuntimeBinder::take_detached_hub() { return std::move(_detached_hub); }

// Frees a hub held outside the tree, where no parent would do it. If the hub no longer exists,
// just the two references are cleared.
void GameRuntimeBinder::release_detached_hub() {
    Node* hub = _game.get_hub_scene_instance();
    if (hub == nullptr) {
        _game.hub_scene_instance = WeakRef<Node>();
        _detached_hub.reset();
        return;
    }
    if (hub->get_parent() != nullptr && _detached_hub.get() != hub) return; // attached: it goes with the scene
    // The streamers are stopped while the level still exists; the reset in the next line destroys
    // it.
    shutdown_level_streamers(hub);
    _detached_hub.reset();
    _game.hub_scene_instance = WeakRef<Node>();
}

// Looks for a parent in the order sorted layer, the player's parent, current level. Without a
// player the pets are removed.
void GameRuntimeBinder::sync_active_pets() {
    auto* pets = autoload<GamePetService>(GameServiceNames::PETS);
    if (pets == nullptr) return;
    PlayerBody* player = _game.get_player();
    if (player == nullptr) return pets->despawn_all();
    update_y_sort_reference();
    Node* parent = _game.get_y_sort();
    if (parent == nullptr) parent = player->get_parent();
    if (parent == nullptr) parent = _game._get_current_level();
    // Pets cannot be spawned without a parent, but their bonuses do not depend on bodies in the
    // level and are still applied to the player.
    if (parent == nullptr) {
        pets->despawn_all();
        pets->apply_pet_bonuses_to_player(player);
        return;
    }
    pets->spawn_active_pets_for_player(player, parent);
}

void GameRuntimeBinder::refresh_placed_objects_for_level() {
    // Comes before the test for the service, because the placement mode needs the new ground
    // layers even when no placed objects are managed.
    _game.placement().on_level_refreshed(_game._get_current_level());
    auto* placed = autoload<GamePlacedObjectService>(GameServiceNames::PLACED_OBJECTS);
    if (placed == nullptr) return;
    // The objects of the "main" realm stand on the own island alone. In any other level their
    // runtime nodes are cleared and placement mode is cancelled.
    if (GameLevelQueries::is_my_island_level(_game._get_current_level())) {
        if (_game.get_y_sort() == nullptr) update_y_sort_reference();
        if (Node* ysort = _game.get_y_sort())
            placed->spawn_all_in_level(ysort, "main",
                                       [this](Node* node) { _game.overlays().connect_external_inventory_node(node); });
    } else {
        _game.cancel_placement_mode();
        placed->clear_runtime_nodes_for_realm("main");
    }
}

void GameRuntimeBinder::update_dungeon_minimap(PlayerBody* player) {
    GameDungeonMinimap* map = _game.dungeon_minimap();
    if (map != nullptr) {
        if (!_game._is_current_level_dungeon())
            map->unbind();
        else
            map->bind_dungeon(_game._get_current_level(), player);
    }
    // Runs without a minimap too, so the phone's map button follows the kind of level in either
    // case.
    _game._sync_mobile_map_button();
}

// The butchery help does not depend on the farm service, so it runs before the test that may end
// the function.
void GameRuntimeBinder::run_island_enter_assists() {
    if (!GameLevelQueries::is_my_island_level(_game._get_current_level())) return;
    if (auto* butchery = autoload<ButcheryQueueManager>()) butchery->run_assist_on_island_enter();
    auto* farm = autoload<GameFarmService>(GameServiceNames::FARM);
    if (farm == nullptr) return;
    farm->run_daughter_farm_assist_on_island_enter();
    farm->run_lady_livestock_assist_on_island_enter();
}

// ---------------------------------------------------------------- the island challenge

void GameRuntimeBinder::start_player_challenge(const Json& target) {
    if (target.is_null()) return;
    if (!GameLevelQueries::is_my_island_level(_game._get_current_level())) {
        GameNotificationHub::toast("请在自己的岛屿上发起挑战", GameNotificationHub::WARNING, 2.5);
        return;
    }
    auto* raid = autoload<GameRaidService>(GameServiceNames::RAID);
    // One challenge at a time: a second request during a raid is ignored before any state is
    // changed.
    if (raid == nullptr || raid->is_active()) return;
    _game.sync_player_manager_save_bindings();
    auto* pm = autoload<PlayerManager>();
    // The session begins before the inventories are flushed, and on_player_challenge_ended flushes
    // before it ends the session, so both of these saves fall inside it.
    if (pm) pm->begin_my_island_challenge_session();
    _game.flush_inventory_save_now();
    raid->begin_challenge(target);
    if (pm) pm->reset_combat_engagement_state();
    _remove_training_scarecrows();
    PlayerBody* player = _game.get_player();
    if (_game.get_y_sort() == nullptr) update_y_sort_reference();
    if (player != nullptr && _game.get_y_sort() != nullptr) {
        Vector2 at = player->get_global_position() + raid->get_defender_spawn_offset();
        // Compares squares: 1600 is 40 units squared. An offset of (30, 20) gives 900 + 400 =
        // 1300, too close, and a new point is looked for; (40, 0) gives exactly 1600 and is kept.
        if ((at - player->get_global_position()).length_squared() < 1600.0f) {
            static thread_local std::mt19937 rng{std::random_device{}()};
            // A point behind a wall (beyond the home island's fence) leaves a clone that can never reach
            // the player: of eight directions round the player, from a random one on in steps of three
            // eighths of a turn (so every direction is tried once, in a scattered order), the first with
            // no wall between is taken. Eight random draws instead could all fall behind a long fence.
            PhysicsWorld2D* world = PhysicsWorld2D::for_node(player);
            const float first = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng);
            for (int attempt = 0; attempt < 8; ++attempt) {
                // Each step is 135 degrees. Starting from 0 the order is 0, 135, 270, 45, 180,
                // 315, 90, 225, so no direction comes twice within the eight attempts.
                const float angle = first + float(attempt) * (3.0f * 6.2831853f / 8.0f);
                at = player->get_global_position() + Vector2(120.0f, 0.0f).rotated(angle);
                // Without a physics world no wall can be tested, so the first random direction is
                // taken.
                if (world == nullptr) break;
                PhysicsRayQueryParameters2D ray;
                ray.from = player->get_global_position();
                // The ray reaches 16 units beyond the spawn point at 120, so a wall just behind it
                // also rules the direction out. If all eight are blocked, the point of the last
                // attempt remains.
                ray.to = player->get_global_position() + Vector2(136.0f, 0.0f).rotated(angle);
                ray.collision_mask = PhysicsLayers::WALLS;
                if (!world->intersect_ray(ray).hit) break;
            }
        }
        raid->spawn_defender(_game.get_y_sort(), at);
    }
    raid->notify_challenge_started();
}

// Just tells the raid service how the fight ended; putting the inventories, screens and scarecrows
// back is the work of on_player_challenge_ended.
void GameRuntimeBinder::end_player_challenge(bool lost) {
    auto* raid = autoload<GameRaidService>(GameServiceNames::RAID);
    if (raid == nullptr || !raid->is_active()) return;
    if (lost)
        raid->notify_challenge_lost();
    else
        raid->end_challenge();
}

// Closes the challenge's inventory view first and ends the session after the flush. The screens
// and the hot bar are pointed at the player's inventories after that, so they do not keep showing
// those of the session.
void GameRuntimeBinder::on_player_challenge_ended() {
    _game.overlays().close_challenge_inventory_view();
    _game.sync_player_manager_save_bindings();
    _game.flush_inventory_save_now();
    if (auto* pm = autoload<PlayerManager>()) pm->end_my_island_challenge_session();
    if (PlayerBody* player = _game.get_player()) {
        if (GameInventoryScreen* screen = _game.inventory_screen()) {
            if (auto b = player->get_inventory_data()) screen->set_player_inventory_data(b);
            if (auto e = player->get_equip_inventory_data()) screen->set_equip_inventory_data(e);
        }
        if (GameHotBar* bar = _game.hot_bar()) bar->set_inventory_data(player->get_inventory_data());
    }
    _restore_training_scarecrows();
}

void GameRuntimeBinder::_remove_training_scarecrows() {
    // Records from an earlier removal are still waiting to be restored; collecting again would mix
    // two sets.
    if (!_stored_scarecrows.empty()) return;
    SceneTree* tree = _game.get_tree();
    if (tree == nullptr) return;
    for (Node* node : tree->get_nodes_in_group(GameGroups::TRAINING_SCARECROW)) {
        Node* parent = node->get_parent();
        if (parent == nullptr) continue;
        StoredScarecrow record;
        record.node = WeakRef<Node>(node);
        record.parent = WeakRef<Node>(parent);
        // Position and index are read before remove_child, as both depend on the parent.
        if (auto* n2 = dynamic_cast<Node2D*>(node)) record.position = n2->get_global_position();
        record.index = node->get_index();
        // The record now owns the scarecrow, which keeps its node alive outside the tree until it
        // is restored.
        record.owned = parent->remove_child(node);
        _stored_scarecrows.push_back(std::move(record));
    }
}

void GameRuntimeBinder::_restore_training_scarecrows() {
    for (StoredScarecrow& record : _stored_scarecrows) {
        // A record that owns no node has nothing to put back.
        if (!record.owned) continue;
        Node* parent = record.parent.get();
        if (parent == nullptr) {
            record.owned.reset(); // its former parent is gone: the scarecrow goes too
            continue;
        }
        Node* added = parent->add_child(std::move(record.owned));
        // The parent may have fewer children than before: with index 5 and 3 children the
        // scarecrow stays at the end, where add_child put it.
        if (record.index < parent->get_child_count()) parent->move_child(added, record.index);
        if (auto* n2 = dynamic_cast<Node2D*>(added)) n2->set_global_position(record.position);
        // Back as it was before the fight: alive, full, its counters and any pending regrowth dropped.
        if (auto* scarecrow = dynamic_cast<EnemyScarecrow*>(added)) scarecrow->restore_after_training_hide();
    }
    // The empty list is also what lets _remove_training_scarecrows work again at the next
    // challenge.
    _stored_scarecrows.clear();
}
