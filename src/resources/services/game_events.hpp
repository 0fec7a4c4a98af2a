#pragma once
// GameEvents: the global event bus (node "GameEvents" under the root). Parts of the game that do not know
// each other ask for level changes, workshop panels and shop views, and announce deaths and hit-stop
// moments. A request emitted while nobody listens is simply lost.

#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class InventoryData;

// The settings service (node "GameSettings") answers whether the hit feedback boost is on.
class HitFeedbackBoostSetting {
public:
    virtual ~HitFeedbackBoostSetting() = default;
    virtual bool is_hit_feedback_boost_enabled() const = 0;
};

class GameEvents : public Node {
    QM_CLASS(GameEvents, Node)
public:
    static constexpr const char* NODE_NAME = "GameEvents";
    static constexpr const char* SETTINGS_NODE_NAME = "GameSettings";

    GameEvents();

    Signal<Node*> enemy_died; // the enemy, or nullptr
    Signal<> engine_freeze_requested;
    Signal<> dungeon_entered_requested;
    Signal<> deep_jungle_entered_requested;
    Signal<> other_world_entered_requested;
    Signal<> other_world_entered_requested_paid;
    Signal<> heaven_entered_requested;
    Signal<> go_deeper_requested;
    Signal<> return_to_hub_requested;
    Signal<> return_to_my_island_requested;
    Signal<> return_to_outer_jungle_requested;
    Signal<> return_to_main_menu_requested;
    Signal<> player_death_requested;
    Signal<const std::string&, Ref<InventoryData>> transaction_requested;
    Signal<> transaction_close_requested;
    Signal<> forge_open_requested;
    Signal<> farm_open_requested;
    Signal<> cooking_open_requested;
    Signal<> workbench_open_requested;
    Signal<Node*> armor_stand_open_requested;
    Signal<Node*> weapon_rack_open_requested;

    void emit_enemy_died(Node* enemy = nullptr) { enemy_died.emit(enemy); }
    // Emits only while the hit feedback boost setting is on, or when there is no settings service.
    void emit_engine_freeze();
    void emit_dungeon_entered() { dungeon_entered_requested.emit(); }
    void emit_deep_jungle_entered() { deep_jungle_entered_requested.emit(); }
    void emit_other_world_entered() { other_world_entered_requested.emit(); }
    void emit_other_world_entered_paid() { other_world_entered_requested_paid.emit(); }
    void emit_heaven_entered() { heaven_entered_requested.emit(); }
    void emit_go_deeper() { go_deeper_requested.emit(); }
    void emit_return_to_hub() { return_to_hub_requested.emit(); }
    void emit_return_to_my_island() { return_to_my_island_requested.emit(); }
    void emit_return_to_outer_jungle() { return_to_outer_jungle_requested.emit(); }
    void emit_return_to_main_menu() { return_to_main_menu_requested.emit(); }
    void emit_player_death() { player_death_requested.emit(); }
    void emit_transaction(const std::string& title, Ref<InventoryData> inventory_data) {
        transaction_requested.emit(title, std::move(inventory_data));
    }
    void emit_transaction_close() { transaction_close_requested.emit(); }
    void emit_forge_open_requested() { forge_open_requested.emit(); }
    void emit_farm_open_requested() { farm_open_requested.emit(); }
    void emit_cooking_open_requested() { cooking_open_requested.emit(); }
    void emit_workbench_open_requested() { workbench_open_requested.emit(); }
    void emit_armor_stand_open_requested(Node* stand) { armor_stand_open_requested.emit(stand); }
    void emit_weapon_rack_open_requested(Node* rack) { weapon_rack_open_requested.emit(rack); }

    // Entry suppression windows, on the engine clock. A new call replaces the deadline.
    void suppress_dungeon_entry_for_msec(int64_t msec);
    bool is_dungeon_entry_suppressed() const;
    void suppress_deep_jungle_entry_for_msec(int64_t msec);
    bool is_deep_jungle_entry_suppressed() const;

private:
    uint64_t _dungeon_entry_suppressed_until_msec = 0;
    uint64_t _deep_jungle_entry_suppressed_until_msec = 0;
};
