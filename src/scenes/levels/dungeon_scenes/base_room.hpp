#pragma once
// BaseRoom (scene res://scenes/levels/dungeon_scenes/base_room): one room of a dungeon floor, a cell of
// 432 x 272 px (27 x 17 tiles of 16 px) with walls, four doors, a fog cover, a trigger area that starts
// its fight and three managers: EnemyManager (the round), RockManager and DecorationManager (props). A
// room knows its type, its doors and its state, locks exactly the doors of its neighbours while its
// monsters live, and in the boss room places the portals one floor up and one floor down.
//
// Scene children used by name:
//   Floor (tile layer), Walls { WallNorth, WallEast, WallSouth, WallWest } (bodies with a shape and a
//   tile layer each), Doors { DoorNorth, DoorEast, DoorSouth, DoorWest } (bodies with a shape and a
//   tile layer), FogMask and FogOfWar (the fog; FogMask draws with its `background_threshold`),
//   VisionArea (entering reveals the room), SpawnArea2D (entering starts the fight; it lies inside the
//   doorways by more than the player's body, so a door shutting never locks the player out),
//   SpawnArea/SpawnRect (the open interior), EnemyManager, RockManager, DecorationManager, the portals
//   ReturnToHub and GoDeeper, and Tint (a colour layer over the room).
//
// The room reads two things of its floor (the parent of its parent): `dungeon_depth` and the merchant
// stock cache, through the DungeonFloorLinks interface.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/tween.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_room_links.hpp"

class Area2D;
class DecorationManager;
class EnemyManager;
class FogMask;
class GoDeeper;
class InventoryData;
class ReturnToHubPortal;
class RockManager;
class SpawnRectMarker;
class StaticBody2D;

// What a room asks of the floor that holds it (the parent of its parent).
class DungeonFloorLinks {
public:
    virtual ~DungeonFloorLinks() = default;
    virtual int64_t get_floor_depth() const = 0;
    // The shop the floor kept for the merchant room of `cell`; none when it kept none.
    virtual std::shared_ptr<InventoryData> get_cached_merchant_stock(Vector2i cell) const = 0;
};

class BaseRoom : public Node2D, public RoomWorldRectSource {
    QM_CLASS(BaseRoom, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/dungeon_scenes/base_room";
    static constexpr const char* ELDER_SCENE = "res://scenes/entities/npc/mysterious_elder";
    static constexpr const char* DAUGHTER_SCENE = "res://scenes/entities/npc/island_lord_daughter";
    static constexpr const char* DAUGHTER_NPC_ID = "island_lord_daughter";
    static constexpr const char* GROUP = "dungeon_room";

    enum STATE { IDLE = 0, COMBAT = 1, CLEARED = 2 };

    static constexpr int TILES_X = 27;
    static constexpr int TILES_Y = 17;
    static constexpr int TILE = 16;
    static constexpr float WIDTH = 432.0f;
    static constexpr float HEIGHT = 272.0f;
    static constexpr Vector2 ROOM_CENTER_LOCAL{208.0f, 128.0f};
    // The fight trigger (room coordinates): the open interior inset by TRIGGER_INSET on every side, well
    // beyond the player's body, so whoever sets it off stands all the way in, clear of the doorways, when
    // the doors shut.
    static constexpr float TRIGGER_INSET = 28.0f;
    static constexpr Rect2 FIGHT_TRIGGER_RECT{float(TILE) + TRIGGER_INSET, float(TILE) + TRIGGER_INSET,
                                              WIDTH - 2.0f * float(TILE) - 2.0f * TRIGGER_INSET,
                                              HEIGHT - 2.0f * float(TILE) - 2.0f * TRIGGER_INSET};
    static constexpr float PORTAL_MARGIN = 24.0f;
    static constexpr float MIN_DIST_FROM_PLAYER = 56.0f;
    static constexpr float MIN_DIST_FROM_CENTER = 72.0f;
    static constexpr float MIN_DIST_BETWEEN_PORTALS = 96.0f;
    static constexpr int PORTAL_SPAWN_MAX_ATTEMPTS = 50;
    static constexpr int64_t ISLAND_LORD_DAUGHTER_DEPTH = 60;
    static constexpr double FOG_REVEAL_SEC = 3.0;
    static constexpr double FOG_COVER_SEC = 0.5;

    BaseRoom();

    // ---------------------------------------------------------------- state
    std::string room_type;
    Vector2i grid_pos;
    int active_state = IDLE;
    int64_t active_doors_mask = 0;
    int64_t dungeon_depth = 1;
    bool _fog_revealed = false;
    bool _skip_spawn = false;

    // ---------------------------------------------------------------- settings (the mine sets them)
    bool keep_discovered_room_visible = true;
    bool mine_mode = false;
    bool combat_disabled = false;
    std::vector<std::string> mine_mineral_filter;
    int64_t mine_rocks_min = 8;
    int64_t mine_rocks_max = 12;
    bool is_mine_exit_room = false;
    // The characters the room places.
    std::string elder_scene = ELDER_SCENE;
    std::string daughter_scene = DAUGHTER_SCENE;

    void _ready() override;
    void _draw() override;

    // ---------------------------------------------------------------- operations
    void setup(int64_t door_mask, const std::string& type, int64_t depth = 1);
    // Warms every prop scene the room's managers can place (its mushrooms, torches, graves and rocks),
    // however many of each its rolls placed: the floor readies them with its rooms' art.
    void warm_prop_scenes() const;
    static void set_node_active(Node* node, bool active);
    Rect2 get_room_world_rect() const override;
    void start_combat();
    void room_cleared();
    void close_active_doors();
    void open_active_doors();
    void restore_cleared();
    int get_active_state() const { return active_state; }
    void set_fog_enabled(bool enabled);
    void sync_fog_on_room_activated();
    void _set_boss_portals_enabled(bool enabled);
    std::vector<Json> collect_rock_states() const;
    std::vector<Json> collect_decoration_states() const;
    void restore_rock_states(const std::vector<Json>& states, int64_t depth);
    void restore_decoration_states(const std::vector<Json>& states);
    // A position for a portal clear of the player, the centre and the positions already taken (room
    // coordinates); false when none of the tries and corners passes.
    bool _find_valid_portal_position(const std::vector<Vector2>& taken, Vector2& out) const;
    void _spawn_boss_portals();
    void _reveal_fog_now();
    void _start_fog_reveal();

    // ---------------------------------------------------------------- parts
    EnemyManager* get_enemy_manager() const { return _enemy_manager; }
    RockManager* get_rock_manager() const { return _rock_manager; }
    DecorationManager* get_decoration_manager() const { return _decoration_manager; }
    FogMask* get_fog_mask() const { return _fog_mask; }
    Node2D* get_fog_of_war() const { return _fog_of_war; }
    Area2D* get_vision_area() const { return _vision_area; }
    // The trigger area; none once the fight started or the room was restored as cleared.
    Area2D* get_spawn_area() const { return _spawn_area.get(); }
    SpawnRectMarker* get_spawn_rect() const { return _spawn_rect; }
    ReturnToHubPortal* get_return_portal() const { return _return_portal; }
    GoDeeper* get_go_deeper() const { return _go_deeper; }
    StaticBody2D* get_door(int64_t dir) const;
    StaticBody2D* get_wall(int64_t dir) const;
    Node2D* get_tint() const { return _tint; }
    bool is_fog_reveal_running() const { return _fog_tween != nullptr && _fog_tween->is_running(); }
    // Whether a node is switched on (shown and processing).
    static bool is_node_active(const Node* node);
    // The floor holding the room (the parent of its parent), when it offers the links.
    DungeonFloorLinks* get_floor_links() const;

private:
    void _build_scene();
    void _apply_room_type_logic();
    void _restore_cleared_boss();
    void _spawn_merchant_npc();
    void _maybe_spawn_island_lord_daughter();
    void _enable_mine_exit();
    void _place_props_first_time(bool mushrooms, bool graves, bool rocks, bool force_rocks);
    void _on_vision_body_entered(Node2D* body);
    void _on_vision_body_exited(Node2D* body);
    void _on_spawn_area_body_entered(Node2D* body);
    void _free_spawn_area();
    bool _is_player(Node* body) const;
    Node2D* _find_player() const;
    bool _boss_depth_cleared() const;
    int64_t _round_depth() const;

    EnemyManager* _enemy_manager = nullptr;
    RockManager* _rock_manager = nullptr;
    DecorationManager* _decoration_manager = nullptr;
    FogMask* _fog_mask = nullptr;
    Node2D* _fog_of_war = nullptr;
    Area2D* _vision_area = nullptr;
    WeakRef<Area2D> _spawn_area;
    SpawnRectMarker* _spawn_rect = nullptr;
    ReturnToHubPortal* _return_portal = nullptr;
    GoDeeper* _go_deeper = nullptr;
    StaticBody2D* _doors[4] = {};
    StaticBody2D* _walls[4] = {};
    Node2D* _tint = nullptr;
    Ref<Tween> _fog_tween;
};
