#pragma once
// GameOverlayHost: the part of the game scene that opens and closes what the player puts over the level
// (the backpack with an external container or a shop beside it, six workshop panels), holds the game
// scene's overlay pause on the screen stack while any of them is open, hides the hot bar and the phone HUD
// under them, serves as host of the four persistent inventories, keeps the wielded tool in step with the
// hot bar, and drops thrown items as pickups at the player.

#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

class Game;
class InventoryData;
class Node;
class PlayerBody;
class SlotData;

class GameOverlayHost {
public:
    explicit GameOverlayHost(Game& game);
    ~GameOverlayHost();

    bool is_overlay_workshop_open() const;
    void open_workshop(int index, Node* target);
    void on_workshop_closed(int index);
    void on_forge_open_shop();
    void connect_workshop_panels();

    void open_player_inventory();
    void close_player_inventory();
    void toggle_player_inventory();
    void on_inventory_force_close();
    void on_inventory_toggled(Node* external_owner);
    void on_inventory_visibility_changed();
    void sync_inventory_pause_state();
    void unpause_after_inventory_closed();
    void schedule_unpause_check();
    bool holds_overlay_pause() const;
    void sync_mobile_hud_visibility();
    void close_challenge_inventory_view();

    void on_transaction_requested(const std::string& title, const std::shared_ptr<InventoryData>& shop);
    void on_transaction_close_requested();

    void register_persistent_inventories();
    void bind_level_warehouse();
    void bind_level_planting_box();
    void connect_external_inventory_node(Node* node);
    void reset_blacksmith_shop();
    void on_backpack_size_changed();
    void on_warehouse_size_changed();
    bool flush_inventory_save_now();
    void sync_player_manager_save_bindings();
    void sync_placed_objects_to_profile();

    // The hot bar and the wielded tool.
    void bind_player_inventory_hot_bar_sync(const std::shared_ptr<InventoryData>& backpack);
    void default_equip_hot_bar_first_slot_for(PlayerBody* player);
    void sync_equipped_tool_from_hot_bar_selection();
    void apply_hot_bar_equipped_tool_now();
    void try_begin_placement_from_hot_bar_selection();
    void tick_pending_hot_bar_sync();
    static std::string hot_bar_wield_signature(const std::shared_ptr<SlotData>& slot);
    bool hot_bar_wield_signature_changed() const;
    void apply_hot_bar_slot_to_wielded_tool(PlayerBody* player, const std::shared_ptr<SlotData>& slot);
    static bool should_keep_current_wielded_tool(PlayerBody* player, const std::shared_ptr<class ItemData>& source,
                                                 const std::shared_ptr<class ItemDataTool>& tool);
    void drop_slot_as_pickup(const std::shared_ptr<SlotData>& slot);

private:
    Node* _find_static_body(Node* root, const char* name, const char* group, const char* not_group) const;
    std::shared_ptr<InventoryData> _selected_slot_backpack(int* index) const;

    Game& _game;
    std::shared_ptr<InventoryData> _warehouse_inventory;
    std::shared_ptr<InventoryData> _planting_box_inventory;
    WeakRef<Node> _warehouse_chest;
    WeakRef<Node> _planting_box_chest;
    std::shared_ptr<InventoryData> _blacksmith_shop_inventory;
    std::weak_ptr<InventoryData> _player_inv_hot_bar_sync;
    Connection _hot_bar_inventory_connection;
    bool _unpause_check_scheduled = false;
    bool _forge_behind_shop = false; // the forge stepped aside for the shop it opened
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
