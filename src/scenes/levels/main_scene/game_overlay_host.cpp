/*
 * Runs what lies over the level: workshop panels, the backpack screen, trades, the shared
 * containers, and the tool the player wields from the selected hot bar slot. The backpack and the
 * workshops share one pause on the ScreenStack: opening takes it if it is not yet held, and
 * closing schedules a deferred check that gives it back once neither needs it. For the hand, the
 * selected slot is reduced to a signature string, and an inventory update that changes it leads to
 * a deferred equip, which waits while the player is attacking. Several deferred callbacks carry a
 * copy of _alive and do nothing once the host is gone.
 */
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

namespace {
// Null and nodes that are not a Control both count as hidden, so callers can pass the result of a
// failed cast without testing it.
bool panel_visible(Node* node) {
    auto* c = dynamic_cast<Control*>(node);
    return c != nullptr && c->is_visible();
}
} // namespace

GameOverlayHost::GameOverlayHost(Game& game) : _game(game) {}

// Callbacks still queued hold their own copy of this shared flag, so they can read it after the
// host is destroyed and turn back before touching any member.
GameOverlayHost::~GameOverlayHost() {
    *_alive = false;
    // The backpack is shared and can outlive the host, so its update signal must let go of the
    // handler that captured this.
    _hot_bar_inventory_connection.disconnect();
}

// ---------------------------------------------------------------- workshops

bool GameOverlayHost::is_overlay_workshop_open() const {
    // A missing panel gives a null pointer here, which the cast passes on as null and
    // panel_visible counts as closed.
    for (int i = 0; i < Game::WORKSHOP_COUNT; ++i)
        if (panel_visible(dynamic_cast<Node*>(_game.workshop_panel(i)))) return true;
    return false;
}

// The index is captured by value, so one handler serves every panel and still knows which one
// closed.
void GameOverlayHost::connect_workshop_panels() {
    for (int i = 0; i < Game::WORKSHOP_COUNT; ++i) {
        GameWorkshopPanel* panel = _game.workshop_panel(i);
        if (panel == nullptr) continue;
        panel->closed_signal().connect([this, i] { on_workshop_closed(i); }, &_game);
        // A panel without a shop button returns null here and gets just the closed handler.
        if (Signal<>* shop = panel->open_shop_requested_signal())
            shop->connect([this] { on_forge_open_shop(); }, &_game);
    }
}

// Order matters: the refusals come first, then a running trade is ended, then the panel opens, and
// the pause and HUD follow from what is open by then.
void GameOverlayHost::open_workshop(int index, Node* target) {
    GameWorkshopPanel* panel = _game.workshop_panel(index);
    PlayerBody* player = _game.get_player();
    if (panel == nullptr || player == nullptr) return;
    // The forge opens on any level; the other workshops need the player's own island.
    if (index != Game::FORGE && !GameLevelQueries::is_my_island_level(_game._get_current_level())) return;
    if (panel_visible(dynamic_cast<Node*>(panel))) return;
    // Ending the trade also brings back a forge that was hidden behind the shop, so no shop stays
    // bound under the new panel.
    if (GameInventoryScreen* screen = _game.inventory_screen(); screen && screen->has_active_transaction())
        on_transaction_close_requested();
    // Stays null for workshops other than the farm and cooking; the panel is then opened without a
    // planting box.
    std::shared_ptr<InventoryData> planting;
    if (index == Game::FARM || index == Game::COOKING)
        if (auto* containers = autoload<InventoryContainerManager>()) planting = containers->ensure_planting_box();
    panel->open_workshop(player->get_inventory_data(), planting, target);
    if (!_game.is_pause_menu_open && !_game.is_death_menu_open && !_game.is_level_transitioning) {
        // The pause is taken once for all overlays: with the backpack already open, a workshop
        // finds it held and adds no second entry.
        if (ScreenStack* stack = ScreenStack::of(&_game); stack && !stack->holds_pause(&_game))
            stack->push_pause(Game::OVERLAY_PAUSE_REASON, &_game);
        _game._apply_mobile_power_profile();
    }
    // Runs even when no pause was taken, because an open panel hides the hot bar in every state.
    sync_mobile_hud_visibility();
}

void GameOverlayHost::on_workshop_closed(int index) {
    // These two can leave the backpack open beside them with the planting box as its container;
    // that view closes with the panel. A backpack showing another container, or none, stays.
    if (index == Game::FARM || index == Game::WORKBENCH) {
        if (GameInventoryScreen* screen = _game.inventory_screen())
            if (Node* owner = screen->get_external_inventory_owner();
                owner != nullptr && owner == _planting_box_chest.get())
                close_player_inventory();
        // Leaving the workbench writes the profile at once, after the backpack above had its
        // chance to settle a held stack.
        if (index == Game::WORKBENCH) flush_inventory_save_now();
    }
    schedule_unpause_check();
    sync_mobile_hud_visibility();
}

// The forge steps aside only if the trade really opened the backpack: the visibility is read again
// right after the event, so a request that opened nothing leaves the forge in place.
void GameOverlayHost::on_forge_open_shop() {
    if (panel_visible(_game.inventory_interface())) return;
    // The stock kept by reset_blacksmith_shop comes first; the container manager is asked when
    // none was kept.
    auto shop = _blacksmith_shop_inventory;
    if (!shop)
        if (auto* containers = autoload<InventoryContainerManager>()) shop = containers->get_blacksmith_shop();
    if (auto* events = autoload<GameEvents>()) events->emit_transaction(Game::BLACKSMITH_SHOP_TITLE, shop);
    // The shop takes the forge's place while it is open; closing the shop brings the forge back.
    auto* forge = dynamic_cast<Control*>(_game.workshop_panel(Game::FORGE));
    if (forge != nullptr && forge->is_visible() && panel_visible(_game.inventory_interface())) {
        forge->hide();
        _forge_behind_shop = true;
    }
}

// ---------------------------------------------------------------- the backpack

void GameOverlayHost::open_player_inventory() {
    Control* ui = _game.inventory_interface();
    if (ui == nullptr || ui->is_visible()) return;
    // The stats panel and the backpack do not share the screen, so the panel gives way.
    if (Control* stats = _game.player_stats_panel; stats && stats->is_visible()) stats->hide();
    ui->show();
    if (Control* bar = _game.hot_bar_control()) bar->hide();
    if (GameInventoryScreen* screen = _game.inventory_screen()) {
        // Each opening starts without an external container, so a caller that wants one must set
        // it after this method, as on_inventory_toggled does.
        screen->clear_external_inventory();
        // The screen may be freed before the deferred call runs; the weak reference then yields
        // null and the rebuild is skipped.
        WeakRef<Control> weak(ui);
        _game.get_tree()->call_deferred([weak] {
            if (auto* s = dynamic_cast<GameInventoryScreen*>(weak.get())) s->flush_dirty_grid_rebuild();
        });
    }
}

// Closing can be refused, so callers must not assume the backpack is hidden afterwards.
void GameOverlayHost::close_player_inventory() {
    Control* ui = _game.inventory_interface();
    if (ui == nullptr || !ui->is_visible()) return;
    // A held stack that can go nowhere keeps the screen open: a hidden hand would be missed by the save.
    if (GameInventoryScreen* screen = _game.inventory_screen(); screen && !screen->settle_held_stack()) {
        GameNotificationHub::toast(Game::MSG_BACKPACK_FULL, GameNotificationHub::WARNING, 2.5);
        return;
    }
    // Marked before the hide, so code that reacts to the visibility change already finds the mark.
    if (auto* pm = autoload<PlayerManager>()) pm->mark_inventory_closed_this_frame();
    ui->hide();
    // Over an open roulette the hot bar stays hidden until the roulette closes.
    if (Control* bar = _game.hot_bar_control(); bar != nullptr && RouletteGame::current() == nullptr) bar->show();
    if (GameInventoryScreen* screen = _game.inventory_screen()) screen->clear_external_inventory();
    auto alive = _alive;
    // Items may have been moved while the backpack was open, so the selected slot is compared with
    // the hand again once the current calls are done.
    _game.get_tree()->call_deferred([this, alive] {
        if (*alive) sync_equipped_tool_from_hot_bar_selection();
    });
}

void GameOverlayHost::toggle_player_inventory() {
    if (_game.is_pause_menu_open || _game.is_death_menu_open || _game.is_level_transitioning) return;
    Control* ui = _game.inventory_interface();
    if (ui == nullptr) return;
    // Closing is tested before the block below: what forbids opening the backpack must not trap
    // the player in an open one.
    if (ui->is_visible()) return close_player_inventory();
    if (auto* pm = autoload<PlayerManager>(); pm && pm->should_block_inventory_open()) return;
    open_player_inventory();
}

// A trade has a shop to unbind and perhaps a forge to show again, so it takes the longer way,
// which itself ends in close_player_inventory.
void GameOverlayHost::on_inventory_force_close() {
    GameInventoryScreen* screen = _game.inventory_screen();
    if (screen && screen->has_active_transaction()) return on_transaction_close_requested();
    close_player_inventory();
}

// With an owner this opens, swaps or removes that container's view; without one it toggles the
// backpack itself.
void GameOverlayHost::on_inventory_toggled(Node* external_owner) {
    Control* ui = _game.inventory_interface();
    GameInventoryScreen* screen = _game.inventory_screen();
    if (ui == nullptr || screen == nullptr) return;
    if (external_owner != nullptr) {
        Node* resolved = nullptr;
        // An ordinary container is used as passed. The planting box and the warehouse are bound
        // anew first and then taken from the level search, so they show the shared inventory
        // whichever node sent the request.
        if (dynamic_cast<ExternalInventoryOwner*>(external_owner) != nullptr &&
            !external_owner->is_in_group("planting_box") && !external_owner->is_in_group("player_warehouse")) {
            resolved = external_owner;
        } else if (external_owner->is_in_group("planting_box") || external_owner->get_name() == "PlantingBox") {
            bind_level_planting_box();
            resolved = _planting_box_chest.get();
        } else if (external_owner->is_in_group("player_warehouse") || external_owner->get_name() == "Warehouse") {
            bind_level_warehouse();
            resolved = _warehouse_chest.get();
        }
        // An owner that leads to no usable container changes nothing; the backpack does not open
        // for it.
        if (resolved == nullptr || dynamic_cast<ExternalInventoryOwner*>(resolved) == nullptr) return;
        if (ui->is_visible()) {
            // Using the same container twice removes just its view and leaves the backpack open; a
            // different container replaces the one shown.
            if (screen->get_external_inventory_owner() == resolved) return screen->clear_external_inventory();
            if (screen->get_external_inventory_owner() != nullptr) screen->clear_external_inventory();
            screen->set_external_inventory(resolved);
        } else {
            open_player_inventory();
            // Must follow the opening, which clears the external container.
            screen->set_external_inventory(resolved);
        }
        return;
    }
    // The player's own toggle: the same opening and closing as the inventory key (a held stack settles).
    if (ui->is_visible())
        close_player_inventory();
    else
        open_player_inventory();
}

// Keeps the player manager's flag, the screen stack and the pause in step with what is really
// shown, whichever path showed or hid the backpack.
void GameOverlayHost::on_inventory_visibility_changed() {
    Control* ui = _game.inventory_interface();
    if (auto* pm = autoload<PlayerManager>()) pm->is_backpack_ui_open = panel_visible(ui);
    // The backpack is a screen while it shows: what lies over the level without being a screen (the pickup
    // feed, the toasts) keeps clear of it, and popups opened from it come over it.
    if (ScreenStack* stack = ScreenStack::of(&_game); stack != nullptr && ui != nullptr) {
        // The has_screen test keeps a repeated notification from pushing the backpack twice, which
        // one pop would not undo.
        if (panel_visible(ui) && !stack->has_screen(ui)) {
            auto alive = _alive;
            stack->push_screen(ui, {"", [this, alive] {
                                        if (*alive) on_inventory_force_close();
                                    }});
        } else if (!panel_visible(ui)) {
            stack->pop_screen(ui);
        }
    }
    sync_inventory_pause_state();
}

void GameOverlayHost::sync_inventory_pause_state() {
    // In these states the overlay pause is left as it stands; the check in
    // unpause_after_inventory_closed applies its own rules to them.
    if (_game.is_death_menu_open || _game.is_level_transitioning || _game.is_pause_menu_open) return;
    if (panel_visible(_game.inventory_interface())) {
        if (ScreenStack* stack = ScreenStack::of(&_game); stack && !stack->holds_pause(&_game))
            stack->push_pause(Game::OVERLAY_PAUSE_REASON, &_game);
        _game._apply_mobile_power_profile();
        sync_mobile_hud_visibility();
    } else {
        schedule_unpause_check();
    }
}

// Several closings in a row share one check. It runs deferred, so a panel that closes while
// another opens in the same call chain does not release the pause in between.
void GameOverlayHost::schedule_unpause_check() {
    if (_unpause_check_scheduled || _game.get_tree() == nullptr) return;
    _unpause_check_scheduled = true;
    auto alive = _alive;
    _game.get_tree()->call_deferred([this, alive] {
        if (!*alive) return;
        // Cleared before the check runs, so anything closed during it can schedule the next one.
        _unpause_check_scheduled = false;
        unpause_after_inventory_closed();
    });
}

void GameOverlayHost::unpause_after_inventory_closed() {
    // The overlay pause stays while anything that wants it is still open.
    if (panel_visible(_game.inventory_interface()) || is_overlay_workshop_open()) {
        // During a level transition an open panel no longer holds the pause: the code goes on and
        // releases it. The same exception applies to the pause and death menus below.
        if (!_game.is_level_transitioning) return;
    }
    if (_game.is_pause_menu_open || _game.is_death_menu_open) {
        if (!_game.is_level_transitioning) return;
    }
    ScreenStack* stack = ScreenStack::of(&_game);
    // Without a held pause there is nothing to undo, and the power profile and HUD stay untouched.
    // Otherwise every entry of the game is popped, so a doubled push cannot leave it paused.
    if (stack == nullptr || !stack->holds_pause(&_game)) return;
    while (stack->holds_pause(&_game)) stack->pop_pause(Game::OVERLAY_PAUSE_REASON, &_game);
    _game._apply_mobile_power_profile();
    sync_mobile_hud_visibility();
}

bool GameOverlayHost::holds_overlay_pause() const {
    ScreenStack* stack = ScreenStack::of(&_game);
    return stack != nullptr && stack->holds_pause(&_game);
}

// Derives both visibilities from the current state instead of toggling them, so it can be called
// at any time and repeatedly with the same result.
void GameOverlayHost::sync_mobile_hud_visibility() {
    const bool overlay = panel_visible(_game.inventory_interface()) || is_overlay_workshop_open();
    if (Game::_is_mobile_platform() && _game._mobile_ui != nullptr) {
        // Under an overlay the touch controls show only while something is being placed. With a
        // workshop open and placement active, they are visible while the hot bar stays hidden.
        if (overlay)
            _game._mobile_ui->set_visible(_game._placement_active);
        else
            _game._mobile_ui->set_visible(!_game.is_pause_menu_open && !_game.is_death_menu_open);
    }
    if (Control* bar = _game.hot_bar_control())
        bar->set_visible(
            !(overlay || _game.is_pause_menu_open || _game.is_death_menu_open || RouletteGame::current() != nullptr));
}

// The direct way to hide the backpack: unlike close_player_inventory it settles no held stack, so
// it cannot be refused, and it neither resyncs the wielded tool nor brings back the forge.
void GameOverlayHost::close_challenge_inventory_view() {
    GameInventoryScreen* screen = _game.inventory_screen();
    if (screen && screen->has_active_transaction()) screen->unbind_transaction_inventory();
    if (Control* ui = _game.inventory_interface(); ui && ui->is_visible()) {
        if (screen) screen->clear_external_inventory();
        ui->hide();
        if (Control* bar = _game.hot_bar_control()) bar->show();
    }
    // Written even when the screen is missing or already hidden, so the flag does not depend on a
    // visibility change arriving.
    if (auto* pm = autoload<PlayerManager>()) pm->is_backpack_ui_open = false;
}

// ---------------------------------------------------------------- trades

void GameOverlayHost::on_transaction_requested(const std::string& title, const std::shared_ptr<InventoryData>& shop) {
    // Opening comes before binding because it clears the external container. If the backpack is
    // already open this does nothing and the shop is bound to the screen as it is.
    open_player_inventory();
    if (auto* containers = autoload<InventoryContainerManager>()) containers->bind_transaction_shop(shop, title);
}

void GameOverlayHost::on_transaction_close_requested() {
    // The shop is unbound before the backpack closes, so the closing no longer sees a trade in
    // progress.
    if (auto* containers = autoload<InventoryContainerManager>()) containers->unbind_transaction_shop();
    close_player_inventory();
    GameWorkshopPanel* forge = _game.workshop_panel(Game::FORGE);
    if (auto* shown = dynamic_cast<Control*>(forge); shown != nullptr && _forge_behind_shop) shown->show();
    // Cleared whether or not the forge was shown, so a later trade opened elsewhere does not bring
    // up the forge.
    _forge_behind_shop = false;
    // The trade may have changed the materials the player owns, so a visible forge reads them
    // again.
    if (forge && panel_visible(dynamic_cast<Node*>(forge))) forge->refresh_material_display();
}

// ---------------------------------------------------------------- persistent inventories

void GameOverlayHost::register_persistent_inventories() {
    auto* containers = autoload<InventoryContainerManager>();
    if (containers == nullptr) return;
    // Both containers must exist before they are registered with the player manager and handed to
    // the player.
    containers->ensure_warehouse();
    containers->ensure_planting_box();
    containers->register_all_with_player_manager();
    if (PlayerBody* player = _game.get_player()) containers->assign_global_inventories_to_player(player);
    containers->bind_persistent_autosave(_game.get_player());
}

// Searches depth first below root, which is not tested itself. A null name or group switches that
// test off. not_group limits just the group match: a body with the wanted name is returned even if
// it is in not_group. A match that is no StaticBody2D is passed over, but its children are still
// searched.
Node* GameOverlayHost::_find_static_body(Node* root, const char* name, const char* group, const char* not_group) const {
    if (root == nullptr) return nullptr;
    for (Node* child : root->get_children()) {
        if (dynamic_cast<StaticBody2D*>(child) != nullptr) {
            const bool by_name = name != nullptr && child->get_name() == name;
            const bool by_group = group != nullptr && child->is_in_group(group) &&
                                  (not_group == nullptr || !child->is_in_group(not_group));
            if (by_name || by_group) return child;
        }
        if (Node* found = _find_static_body(child, name, group, not_group)) return found;
    }
    return nullptr;
}

// Finds the level's warehouse chest and gives it the one shared warehouse inventory, so its
// contents do not depend on the level.
void GameOverlayHost::bind_level_warehouse() {
    auto* containers = autoload<InventoryContainerManager>();
    if (containers == nullptr) return;
    _warehouse_inventory = containers->ensure_warehouse();
    if (auto* pm = autoload<PlayerManager>()) pm->register_warehouse_inventory(_warehouse_inventory);
    Node* level = _game._get_current_level();
    // The whole level is searched for the name before the group is tried. In one combined pass, a
    // group member earlier in the tree would win over the chest that bears the name.
    Node* node = _find_static_body(level, "Warehouse", nullptr, nullptr);
    if (node == nullptr) node = _find_static_body(level, nullptr, "player_warehouse", "planting_box");
    // Held weakly because the level owns the chest. When none is found this stores null, which
    // also drops a chest from the previous level.
    _warehouse_chest = WeakRef<Node>(node);
    if (auto* owner = dynamic_cast<ExternalInventoryOwner*>(node)) {
        owner->set_inventory_data(_warehouse_inventory);
        containers->connect_external_owner(node);
    }
}

void GameOverlayHost::bind_level_planting_box() {
    auto* containers = autoload<InventoryContainerManager>();
    if (containers == nullptr) return;
    _planting_box_inventory = containers->ensure_planting_box();
    if (auto* pm = autoload<PlayerManager>()) pm->register_planting_box_inventory(_planting_box_inventory);
    Node* level = _game._get_current_level();
    // Name and group are tested in a single pass here, so the first body in tree order that meets
    // either one is taken.
    Node* node = _find_static_body(level, "PlantingBox", "planting_box", nullptr);
    _planting_box_chest = WeakRef<Node>(node);
    if (auto* owner = dynamic_cast<ExternalInventoryOwner*>(node)) {
        owner->set_inventory_data(_planting_box_inventory);
        containers->connect_external_owner(node);
    }
}

void GameOverlayHost::connect_external_inventory_node(Node* node) {
    if (auto* containers = autoload<InventoryContainerManager>()) containers->connect_external_owner(node);
}

// Keeps the returned stock, so the forge's shop button offers this same inventory.
void GameOverlayHost::reset_blacksmith_shop() {
    if (auto* containers = autoload<InventoryContainerManager>())
        _blacksmith_shop_inventory = containers->reset_blacksmith_shop();
}

void GameOverlayHost::on_backpack_size_changed() {
    PlayerBody* player = _game.get_player();
    auto* pm = autoload<PlayerManager>();
    if (player == nullptr || pm == nullptr) return;
    auto backpack = player->get_inventory_data();
    if (!backpack) return;
    // The data is resized first; the screen and the hot bar are then given the backpack again so
    // that they show the new slot count.
    pm->apply_backpack_size_to(backpack);
    if (GameInventoryScreen* screen = _game.inventory_screen()) screen->set_player_inventory_data(backpack);
    if (GameHotBar* bar = _game.hot_bar()) bar->set_inventory_data(backpack);
}

void GameOverlayHost::on_warehouse_size_changed() {
    auto* containers = autoload<InventoryContainerManager>();
    auto* pm = autoload<PlayerManager>();
    if (containers == nullptr) return;
    auto warehouse = containers->get_warehouse();
    if (!warehouse) return;
    // The container manager's warehouse replaces the copy kept here, so the chest, the screen and
    // later bindings use the same inventory.
    _warehouse_inventory = warehouse;
    if (pm) pm->apply_warehouse_size_to(warehouse);
    Node* chest = _warehouse_chest.get();
    if (auto* owner = dynamic_cast<ExternalInventoryOwner*>(chest)) owner->set_inventory_data(warehouse);
    // The screen is handed the chest, not the data, so the chest must have its inventory before
    // this. A screen showing another container is left alone.
    if (GameInventoryScreen* screen = _game.inventory_screen();
        screen && chest && screen->get_external_inventory_owner() == chest)
        screen->set_external_inventory(chest);
}

// The order counts: the live inventories are bound first, then the run checkpoint is flushed, and
// the profile is written last. Returns false when the save fails or there is no player manager.
bool GameOverlayHost::flush_inventory_save_now() {
    sync_player_manager_save_bindings();
    if (auto* prog = autoload<GameProgressionService>(GameServiceNames::PROGRESSION)) prog->flush_run_checkpoint_now();
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr && pm->save_complete_profile_before_scene_change();
}

void GameOverlayHost::sync_player_manager_save_bindings() {
    auto* containers = autoload<InventoryContainerManager>();
    if (containers == nullptr) return;
    PlayerInventoryHolder* live = _game.get_player();
    // Without a player in the game scene, the one known to the player manager is used; if that is
    // missing too, the bindings are synced with null.
    if (live == nullptr)
        if (auto* pm = autoload<PlayerManager>()) live = pm->get_player();
    containers->sync_bindings_for_save(live);
}

void GameOverlayHost::sync_placed_objects_to_profile() {
    if (auto* placed = autoload<GamePlacedObjectService>(GameServiceNames::PLACED_OBJECTS)) {
        // The contents of placed containers go into the profile before the save, which would
        // otherwise write their earlier state.
        placed->sync_runtime_inventories_to_profile();
        placed->save_placed_objects();
    }
}

// ---------------------------------------------------------------- the hot bar and the wielded tool

void GameOverlayHost::bind_player_inventory_hot_bar_sync(const std::shared_ptr<InventoryData>& backpack) {
    _hot_bar_inventory_connection.disconnect();
    _player_inv_hot_bar_sync = backpack;
    // Every signature is non-empty, so the cleared value matches none and the first update of the
    // new backpack leads to a sync.
    _game._last_hot_bar_wield_signature.clear();
    if (!backpack) return;
    auto alive = _alive;
    _hot_bar_inventory_connection = backpack->inventory_updated.connect(
        [this, alive](InventoryData*) {
            // Filters out updates that do not matter to the hand: a change in a slot that is not
            // selected leaves the signature equal and stops here.
            if (!*alive || !hot_bar_wield_signature_changed()) return;
            _game.get_tree()->call_deferred([this, alive] {
                if (*alive) sync_equipped_tool_from_hot_bar_selection();
            });
        },
        &_game);
}

// Returns null and leaves index unwritten when the player, hot bar or backpack is missing, so
// callers start it at -1. The index is not checked against the slot count; that is left to the
// caller.
std::shared_ptr<InventoryData> GameOverlayHost::_selected_slot_backpack(int* index) const {
    PlayerBody* player = _game.get_player();
    GameHotBar* bar = _game.hot_bar();
    if (player == nullptr || bar == nullptr) return nullptr;
    auto backpack = player->get_inventory_data();
    if (!backpack) return nullptr;
    *index = bar->get_selected_slot_index();
    return backpack;
}

void GameOverlayHost::default_equip_hot_bar_first_slot_for(PlayerBody* player) {
    if (player == nullptr) return;
    auto backpack = player->get_inventory_data();
    if (!backpack) return;
    if (backpack->get_slot_count() == 0) return player->equip_hand();
    // Set before the selection, so a placeable in the first slot is not put into placement mode by
    // this default choice. try_begin_placement_from_hot_bar_selection uses the flag up once.
    _game._skip_hot_bar_placement_once = true;
    if (GameHotBar* bar = _game.hot_bar()) bar->select_slot_for_wield(0);
    apply_hot_bar_slot_to_wielded_tool(player, backpack->get_slot(0));
}

void GameOverlayHost::sync_equipped_tool_from_hot_bar_selection() {
    PlayerBody* player = _game.get_player();
    int index = -1;
    auto backpack = _selected_slot_backpack(&index);
    if (!backpack || index < 0) return;
    // Changing the tool would replace it in the middle of the attack, so the wish is noted and
    // tick_pending_hot_bar_sync carries it out afterwards.
    if (player->is_in_attack_state()) {
        _game._pending_hot_bar_equip_sync = true;
        return;
    }
    apply_hot_bar_equipped_tool_now();
    try_begin_placement_from_hot_bar_selection();
}

void GameOverlayHost::apply_hot_bar_equipped_tool_now() {
    int index = -1;
    auto backpack = _selected_slot_backpack(&index);
    if (!backpack || index < 0 || index >= backpack->get_slot_count()) return;
    apply_hot_bar_slot_to_wielded_tool(_game.get_player(), backpack->get_slot(index));
}

void GameOverlayHost::try_begin_placement_from_hot_bar_selection() {
    if (_game._skip_hot_bar_placement_once) {
        _game._skip_hot_bar_placement_once = false;
        return;
    }
    int index = -1;
    auto backpack = _selected_slot_backpack(&index);
    if (!backpack) return;
    // An index outside the backpack is treated like an empty slot. With 10 slots, index 12 gives
    // null, and a running placement is cancelled.
    SlotRef slot = index >= 0 && index < backpack->get_slot_count() ? backpack->get_slot(index) : nullptr;
    if (!slot || !std::dynamic_pointer_cast<ItemDataPlaceable>(slot->get_item_data())) {
        if (_game._placement_active) _game.cancel_placement_mode();
        return;
    }
    _game.try_begin_placement(slot, index, backpack);
}

// Has to be called repeatedly: each call during the attack leaves the request standing. The slot
// is read when the attack is over, so several changes of selection end in one equip of the latest.
void GameOverlayHost::tick_pending_hot_bar_sync() {
    if (!_game._pending_hot_bar_equip_sync) return;
    PlayerBody* player = _game.get_player();
    if (player == nullptr) {
        _game._pending_hot_bar_equip_sync = false;
        return;
    }
    if (player->is_in_attack_state()) return;
    // Cleared before the equip, so a request raised by the calls below survives until the next
    // tick.
    _game._pending_hot_bar_equip_sync = false;
    apply_hot_bar_equipped_tool_now();
    try_begin_placement_from_hot_bar_selection();
}

// Describes what a slot means for the hand, not its contents: all consumables share one value,
// since none of them changes the held tool. The order of the tests matches
// apply_hot_bar_slot_to_wielded_tool, and both must be changed together.
std::string GameOverlayHost::hot_bar_wield_signature(const std::shared_ptr<SlotData>& slot) {
    if (!slot || !slot->get_item_data()) return "empty";
    const auto& item = slot->get_item_data();
    if (std::dynamic_pointer_cast<ItemDataConsumable>(item)) return "consumable";
    if (std::dynamic_pointer_cast<ItemDataPlaceable>(item))
        return "placeable:" + ItemLockUtil::item_identity_key(item.get());
    // An affixed weapon counts by the tool it wields as.
    if (std::shared_ptr<ItemDataTool> tool = ItemDisplay::resolve_tool_for_equip(item))
        return "tool:" + ItemLockUtil::item_identity_key(tool.get());
    return "other:" + ItemLockUtil::item_identity_key(item.get());
}

bool GameOverlayHost::hot_bar_wield_signature_changed() const {
    int index = -1;
    auto backpack = _selected_slot_backpack(&index);
    if (!backpack || index < 0 || index >= backpack->get_slot_count()) return false;
    return hot_bar_wield_signature(backpack->get_slot(index)) != _game._last_hot_bar_wield_signature;
}

bool GameOverlayHost::should_keep_current_wielded_tool(PlayerBody* player, const std::shared_ptr<ItemData>& source,
                                                       const std::shared_ptr<ItemDataTool>& tool) {
    if (player == nullptr || !tool) return false;
    auto held = std::dynamic_pointer_cast<ItemDataTool>(player->get_equipped_tool_data());
    Node* node = player->get_current_tool_node();
    // A tool node already queued for deletion does not count as held; keeping it would leave the
    // player without a tool node.
    if (!held || node == nullptr || node->is_queued_for_deletion()) return false;
    // Two tool objects count as the same when item, affix, power and quench count agree. The power
    // is compared with a tolerance: 1.25 and 1.2500000001 are the same, 1.25 and 1.26 are not.
    const bool same =
        held == tool || (ItemLockUtil::items_match(held.get(), tool.get()) &&
                         GearFields::resolve_affix_id(held.get()) == GearFields::resolve_affix_id(tool.get()) &&
                         std::abs(GearFields::resolve_affix_power_mult(held.get()) -
                                  GearFields::resolve_affix_power_mult(tool.get())) < 1e-6 &&
                         held->forged_quench_count == tool->forged_quench_count);
    // The source is compared by pointer, so an equal tool that comes from another item object is
    // equipped again and the player's source item stays correct.
    return same && player->get_wield_source_item() == source;
}

void GameOverlayHost::apply_hot_bar_slot_to_wielded_tool(PlayerBody* player, const std::shared_ptr<SlotData>& slot) {
    const std::string signature = hot_bar_wield_signature(slot);
    if (player != nullptr) {
        const std::shared_ptr<ItemData> item = slot ? slot->get_item_data() : nullptr;
        if (!item) {
            // The bare hand already in the hand stays.
            const bool bare_hand_held = !player->get_equipped_tool_data() && player->get_current_tool_node() != nullptr;
            if (!bare_hand_held) player->equip_hand();
        } else if (std::dynamic_pointer_cast<ItemDataConsumable>(item)) {
            // A consumable keeps the tool in hand.
        } else if (std::dynamic_pointer_cast<ItemDataPlaceable>(item)) {
            // A placeable is not wielded, so the hand is emptied here; the placement itself is
            // started by try_begin_placement_from_hot_bar_selection.
            player->equip_hand();
        } else if (std::shared_ptr<ItemDataTool> tool = ItemDisplay::resolve_tool_for_equip(item)) {
            // A plain tool is itself; an affixed weapon gives its stamped copy (a new one every time, so the
            // keep rule compares by item, affix and source).
            if (!should_keep_current_wielded_tool(player, item, tool)) player->equip_tool(tool, item);
        }
    }
    // Recorded even when the hand did not change, as with a consumable or a kept tool. Otherwise
    // each later inventory update would look like a change and queue another sync.
    _game._last_hot_bar_wield_signature = signature;
}

void GameOverlayHost::drop_slot_as_pickup(const std::shared_ptr<SlotData>& slot) {
    PlayerBody* player = _game.get_player();
    if (!slot || !slot->get_item_data() || player == nullptr) return;
    std::unique_ptr<Node> pickup = SceneRegistry::instantiate(Game::PICK_UP_SCENE);
    if (!pickup) {
        // No world pickup exists yet: the item goes back into the backpack rather than being lost.
        push_warning("Game: no world pickup scene; the thrown item goes back into the backpack");
        if (auto backpack = player->get_inventory_data()) backpack->pick_up_slot_data(slot->duplicate_deep());
        return;
    }
    // Lets the pickup keep moving while the game is paused, as it is when the item is thrown from
    // the open backpack.
    pickup->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    // The pickup gets its own deep copy before it enters the tree, so later changes to the
    // caller's slot do not reach it.
    if (auto* world = dynamic_cast<PickUp*>(pickup.get())) world->set_slot_data(slot->duplicate_deep());
    auto* as2d = dynamic_cast<Node2D*>(pickup.get());
    if (as2d && _game.is_in_hub) as2d->set_z_index(0);
    if (_game.get_y_sort() == nullptr) _game._update_y_sort_reference();
    Node* parent = _game.get_y_sort();
    // Without a y-sort node in the tree, the pickup goes under the level container instead.
    if (parent == nullptr || !parent->is_inside_tree()) parent = _game.get_level_container();
    // Ownership moves to the parent here and pickup is empty afterwards, so the code below works
    // with the returned pointer.
    Node* added = parent->add_child(std::move(pickup));
    // Set after adding, because a global position depends on the parent's transform.
    if (auto* n2 = dynamic_cast<Node2D*>(added)) n2->set_global_position(player->get_drop_position());
    if (auto* world = dynamic_cast<PickUp*>(added))
        world->launch(player->get_aim_direction(), Game::DROPPED_PICKUP_SPEED);
}
