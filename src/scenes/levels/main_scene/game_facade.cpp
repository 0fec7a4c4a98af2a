// The game scene's public facade: travel requests go to the level transition service, bindings to the
// runtime binder, overlays to the overlay host and menus to the menu part. Each line only forwards.
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_menus.hpp"
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/levels/main_scene/game_placement.hpp"
#include "src/scenes/levels/main_scene/game_runtime_binder.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"

// The travel methods without a condition of their own (this one, the floor steps, the mine and the
// caves) pass the request straight on. A check meant for such a trip has to sit in the caller or
// in the transition service.
void Game::go_to_dungeon() { _transitions->begin(LevelTransitionService::Entry::DUNGEON); }
// The target depth is worked out from the current one, which is not changed here: on floor 3 it
// asks for floor 4.
void Game::go_deeper() { _transitions->begin(LevelTransitionService::Entry::DEEPER, "", current_dungeon_depth + 1); }
// There is no lower bound in this method. The stairs handler below keeps it by calling this only
// from floor 2 downwards.
void Game::go_up_one_floor() {
    _transitions->begin(LevelTransitionService::Entry::UP_ONE_FLOOR, "", current_dungeon_depth - 1);
}
void Game::_on_up_stairs_used() {
    // Stairs used again while a trip is already running are ignored, so one climb cannot ask for
    // two floors.
    if (is_level_transitioning) return;
    // Floor 3 leads to floor 2, while floor 1 has nothing above it but the hub. A depth of 0 or
    // less also ends in the hub.
    if (current_dungeon_depth > 1)
        go_up_one_floor();
    else
        return_to_hub();
}
void Game::return_to_hub() { _transitions->begin(LevelTransitionService::Entry::RETURN_TO_HUB); }
void Game::_on_return_to_my_island() { _transitions->begin(LevelTransitionService::Entry::RETURN_TO_MY_ISLAND); }

namespace {
// A raid service that is not there counts as no raid, so travel stays possible without it.
bool raid_active() {
    auto* raid = autoload<GameRaidService>(GameServiceNames::RAID);
    return raid != nullptr && raid->is_active();
}
// Here a missing service works the other way: the quest counts as not completed, and the gates
// that ask for it stay shut unless the caller forces them.
bool quest_completed(const char* id) {
    auto* quests = autoload<GameQuestService>(GameServiceNames::QUESTS);
    return quests != nullptr && quests->is_quest_completed(id);
}
} // namespace

// This trip has no forced variant: it starts from the hub, outside a raid, and with the daughter
// rescued. Each refusal is silent.
void Game::go_to_deep_jungle() {
    if (is_level_transitioning || !is_in_hub || raid_active()) return;
    auto* pm = autoload<PlayerManager>();
    // Without a player manager the rescue cannot be confirmed, so the answer is the same as for an
    // unrescued daughter.
    if (pm == nullptr || !pm->is_npc_rescued(DAUGHTER_NPC)) return;
    _transitions->begin(LevelTransitionService::Entry::DEEP_JUNGLE);
}

// The way out does not use the transition service. It takes the main menu route with its saving
// and its held stack check, so it can also be cancelled there and leave the player in the jungle.
void Game::return_from_deep_jungle() {
    if (is_level_transitioning || !GameLevelQueries::is_deep_jungle_level(_get_current_level())) return;
    _back_main_menu();
}

// `force` lifts the hub and the quest conditions only. A forced call from a dungeon floor passes,
// but a running transition, an active raid or an unregistered scene still refuses it. Nothing is
// changed, so it can be asked at any time.
bool Game::can_enter_other_world(bool force) const {
    if (is_level_transitioning || (!force && !is_in_hub) || raid_active()) return false;
    if (!force && !quest_completed(OTHER_WORLD_QUEST)) return false;
    return SceneRegistry::has(OTHER_WORLD_SCENE);
}

void Game::go_to_other_world(bool force) {
    // The check is repeated here, so callers need not ask first; a refused trip simply does
    // nothing.
    if (!can_enter_other_world(force)) return;
    _transitions->begin(LevelTransitionService::Entry::OTHER_WORLD);
}

void Game::go_to_heaven(bool force) {
    // As with the other world, `force` drops the hub and quest conditions but never the transition
    // and raid ones.
    if (is_level_transitioning || (!force && !is_in_hub) || raid_active()) return;
    if (!force && !quest_completed(HEAVEN_GATEWAY_QUEST)) return;
    _transitions->begin(LevelTransitionService::Entry::HEAVEN);
}

// The kind is passed on unexamined; an unknown or empty name is for the transition service to deal
// with.
void Game::go_to_mine(const std::string& mine_kind) {
    _transitions->begin(LevelTransitionService::Entry::MINE, mine_kind);
}
// The three caves share one entry, and the string is all that tells them apart. It must stay in
// step with the names the transition service knows.
void Game::go_to_mysterious_cave() { _transitions->begin(LevelTransitionService::Entry::CAVE, "mysterious"); }
void Game::go_to_vastrel_cave() { _transitions->begin(LevelTransitionService::Entry::CAVE, "vastrel"); }
void Game::go_to_terror_cave() { _transitions->begin(LevelTransitionService::Entry::CAVE, "terror"); }

bool Game::rewind_mist_jungle() {
    // The cast gives null both for no level and for a node that is not a `Level`, so one test
    // below covers both. Otherwise the level decides whether the rewind took place.
    auto* lv = dynamic_cast<Level*>(_get_current_level());
    return lv != nullptr && lv->rewind_island_clock();
}

// True means that the current level is the deep jungle. A jungle node recognised by path or name
// that is not a `Level` also answers true, with no rewind call made.
bool Game::rewind_deep_jungle() {
    Node* level = _get_current_level();
    if (!GameLevelQueries::is_deep_jungle_level(level)) return false;
    if (auto* lv = dynamic_cast<Level*>(level)) lv->rewind();
    return true;
}

void Game::_show_level_entry_banner_for_current_level() { _transitions->show_banner_for_current_level(); }
void Game::_update_level_bgm() { _transitions->update_level_bgm(); }

void Game::_bind_player_inventory(PlayerBody* new_player) { _binder->bind_player_inventory(new_player); }
// The callback is moved on to the binder; nothing here calls it.
void Game::_refresh_runtime_bindings(std::function<void()> done) { _binder->refresh_runtime_bindings(std::move(done)); }
void Game::_update_y_sort_reference() { _binder->update_y_sort_reference(); }
void Game::_make_active_player_camera(PlayerBody* player) { _binder->make_active_player_camera(player); }
void Game::_place_hub_player_after_dungeon_return(PlayerBody* player) {
    _binder->place_hub_player_after_dungeon_return(player);
}
void Game::_refresh_island_boss_on_hub_return() { _binder->refresh_island_boss_on_hub_return(); }
// The way to the main menu calls this on the current level and then releases the detached hub,
// both only after the scene change was accepted.
void Game::_shutdown_level_streamers(Node* level) { _binder->shutdown_level_streamers(level); }
void Game::_release_detached_hub() { _binder->release_detached_hub(); }
void Game::start_player_challenge(const Json& target) { _binder->start_player_challenge(target); }
// Dying in a raid on the own island passes true; reloading after death and going back to the main
// menu pass false.
void Game::end_player_challenge(bool lost) { _binder->end_player_challenge(lost); }

bool Game::is_overlay_workshop_open() const { return _overlays->is_overlay_workshop_open(); }
bool Game::flush_inventory_save_now() { return _overlays->flush_inventory_save_now(); }
// The shared containers come from their own manager, not from the overlay host. The result is null
// when that manager is missing, so callers must test it.
std::shared_ptr<InventoryData> Game::get_persistent_warehouse_inventory() {
    auto* containers = autoload<InventoryContainerManager>();
    return containers ? containers->get_warehouse() : nullptr;
}
std::shared_ptr<InventoryData> Game::get_persistent_planting_box_inventory() {
    auto* containers = autoload<InventoryContainerManager>();
    return containers ? containers->get_planting_box() : nullptr;
}
// Both ways out of the scene call this ahead of their save, so that the player manager is bound to
// the present inventories when it writes.
void Game::sync_player_manager_save_bindings() { _overlays->sync_player_manager_save_bindings(); }
void Game::_on_inventory_toggled(Node* external_owner) { _overlays->on_inventory_toggled(external_owner); }
void Game::_open_player_inventory() { _overlays->open_player_inventory(); }
void Game::_close_player_inventory() { _overlays->close_player_inventory(); }
void Game::_toggle_player_inventory() { _overlays->toggle_player_inventory(); }
void Game::_sync_mobile_hud_visibility() { _overlays->sync_mobile_hud_visibility(); }
void Game::_sync_inventory_pause_state() { _overlays->sync_inventory_pause_state(); }
void Game::_unpause_after_inventory_closed() { _overlays->unpause_after_inventory_closed(); }
bool Game::holds_overlay_pause() const { return _overlays->holds_overlay_pause(); }
std::string Game::_hot_bar_wield_signature(const std::shared_ptr<SlotData>& slot) const {
    // The signature is asked of the type, not of `_overlays`, so it needs no overlay host object.
    return GameOverlayHost::hot_bar_wield_signature(slot);
}
bool Game::_hot_bar_wield_signature_changed() const { return _overlays->hot_bar_wield_signature_changed(); }
void Game::_apply_hot_bar_slot_to_wielded_tool(PlayerBody* player, const std::shared_ptr<SlotData>& slot) {
    _overlays->apply_hot_bar_slot_to_wielded_tool(player, slot);
}
void Game::_on_inventory_interface_drop_slot_data(const std::shared_ptr<SlotData>& slot) {
    // The slot has already left its inventory when it arrives here, so the stack must end up in
    // the world or it is gone.
    _overlays->drop_slot_as_pickup(slot);
}

void Game::cancel_placement_mode() { _placement->cancel(); }
bool Game::try_begin_placement(const std::shared_ptr<SlotData>& slot, int slot_index,
                               const std::shared_ptr<InventoryData>& source) {
    return _placement->try_begin(slot, slot_index, source);
}
bool Game::confirm_placement() { return _placement->confirm(); }
void Game::mark_hotbar_placeable_click_armed() { _placement->mark_hotbar_placeable_click_armed(); }
// The elapsed time is not passed on, and outside a tree no step runs at all.
void Game::_physics_process(double) {
    // The scene runs while paused for its menus; placement stands still with the game.
    if (get_tree() != nullptr && !get_tree()->is_paused()) _placement->physics_step();
}

void Game::apply_button_layout(const Json& layout) { _menus->apply_button_layout(layout); }
void Game::_toggle_pause_menu() { _menus->toggle_pause_menu(); }
void Game::_pause_game() { _menus->pause_game(); }
void Game::_resume_game() { _menus->resume_game(); }
void Game::_open_settings() { _menus->open_settings(); }
void Game::_open_gameplay_guide() { _menus->open_gameplay_guide(); }
void Game::_on_settings_closed() { _menus->on_settings_closed(); }
void Game::_on_gameplay_guide_closed() { _menus->on_gameplay_guide_closed(); }
void Game::_on_button_layout_editor_closed() { _menus->on_button_layout_editor_closed(); }
void Game::_capture_default_mobile_offsets() { _menus->capture_default_mobile_offsets(); }
void Game::_open_button_layout_editor() { _menus->open_button_layout_editor(); }
void Game::_on_game_settings_changed() { _menus->on_game_settings_changed(); }
void Game::_apply_joystick_mode_from_settings() { _menus->apply_joystick_mode_from_settings(); }
void Game::_Reload_button() { _menus->reload_after_death(); }
void Game::_back_main_menu() { _menus->back_main_menu(); }
// This gives up the trip, not the program. The pause menu is closed and its flag cleared before
// the journey to the hub begins.
void Game::_quit_game() {
    _resume_game();
    return_to_hub();
}
void Game::player_death() { _menus->player_death(); }
void Game::_persist_current_run_progress() { _menus->persist_current_run_progress(); }
// `force_sync` travels on to the player manager with the island's day and night; the routine
// saving of a run passes false.
void Game::_persist_hub_island_progress_from(Node* hub, bool force_sync) {
    _menus->persist_hub_island_progress_from(hub, force_sync);
}
void Game::_persist_pending_island_boss_on_death(Node* hub) { _menus->persist_pending_island_boss_on_death(hub); }
