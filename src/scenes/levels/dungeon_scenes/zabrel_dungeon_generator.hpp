#pragma once
// ZabrelDungeonGenerator (scene res://scenes/levels/dungeon_scenes/zabrel_dungeon_generator): one dungeon
// floor. It lays out 15 rooms on a grid (DungeonPlan), puts the player in the start room (or, climbing
// up a floor, the boss room), builds only the rooms around the player and unloads the others while it
// remembers what happened in them: cleared rooms, revealed fog, unmined rocks and standing props, the
// merchant's very shop. Loose pickups of an unloaded room stay where they lie, moved to the sorted layer.
//
// Scene: "YSort" (the rooms, the player at YSort/Player, loose pickups), "CorpseLayer", "Enemies" and a
// HUD layer with "LayerLabel". The game scene makes a new floor for every visit of a depth and frees it
// when the player leaves; nothing of a plan or its caches outlives the floor.
//
// View culling keeps at most 5 rooms (the player's and its four neighbours). Rooms are built on
// alternate frames, max_rooms_instantiated_per_frame (1 to 4) a step; the visibility update runs only on
// a new 16 px tile; while the player's room fights nothing is built, unloaded or switched. A room that
// is switched on becomes visible and processing after the next physics step; a switched-off room is out
// of physics (process mode DISABLED) and hidden.
//
// The mine (MineDungeonGenerator) replaces generate_dungeon_plan, assign_special_rooms,
// _ensure_room_instance, _configure_room and _update_layer_label.
//
// The art of every kind of room on the plan is made in the floor's first frames, one kind a frame
// (_warm_next_room_kind), before any room is built round the player: never in the frame a room built in
// play first shows. Behind a swap's black screen the kinds' pictures are rasterised off the frame (the
// texture loader's background, held by the swap), and no room is built round the player before they are
// all made.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_plan.hpp"
#include "src/scenes/levels/level.hpp"

class CanvasLayer;
class InventoryData;
class Label;
class PlayerBody;

class ZabrelDungeonGenerator : public Level, public DungeonFloorLinks {
    QM_CLASS(ZabrelDungeonGenerator, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/dungeon_scenes/zabrel_dungeon_generator";
    static constexpr const char* PLAYER_SCENE = "res://scenes/entities/player/player";
    static constexpr int MAX_ROOMS = DungeonPlan::MAX_ROOMS;
    static constexpr int ROOM_WIDTH = DungeonPlan::ROOM_WIDTH;
    static constexpr int ROOM_HEIGHT = DungeonPlan::ROOM_HEIGHT;
    static constexpr int TILE_SIZE_PX = DungeonPlan::TILE_SIZE_PX;
    static constexpr int MAX_KEEP = 5;
    // The main thread's share a frame of finishing the pictures rasterised in the background.
    static constexpr double ART_BUDGET_MS = 12.0;

    ZabrelDungeonGenerator();
    ~ZabrelDungeonGenerator() override;

    // ---------------------------------------------------------------- settings
    std::string room_scene = BaseRoom::SCENE_PATH;
    int64_t dungeon_depth = 1;
    bool spawn_in_boss_room = false;
    bool enable_room_view_culling = true;
    int64_t max_rooms_instantiated_per_frame = 2;
    // Makes the player from its scene when the floor starts without one at YSort/Player.
    bool create_player_when_missing = true;

    // ---------------------------------------------------------------- what others read
    DungeonPlan dungeon_grid;
    std::unordered_map<Vector2i, WeakRef<BaseRoom>, Vector2iHash> room_instances;
    std::unordered_map<Vector2i, bool, Vector2iHash> _rooms_fog_revealed;
    std::unordered_map<Vector2i, bool, Vector2iHash> _rooms_cleared;
    std::unordered_map<Vector2i, std::shared_ptr<InventoryData>, Vector2iHash> _rooms_merchant_stock;
    std::unordered_map<Vector2i, std::vector<Json>, Vector2iHash> _rooms_rock_states;
    std::unordered_map<Vector2i, std::vector<Json>, Vector2iHash> _rooms_decoration_states;

    // ---------------------------------------------------------------- Level
    Kind get_level_kind() const override { return Kind::DUNGEON; }
    bool has_dungeon_grid() const override { return true; }
    int64_t get_dungeon_depth() const override { return std::max<int64_t>(1, dungeon_depth); }
    void configure_dungeon_floor(int64_t depth, bool in_boss_room) override;
    Vector2 get_player_spawn_position() const override;

    // ---------------------------------------------------------------- DungeonFloorLinks
    int64_t get_floor_depth() const override { return std::max<int64_t>(1, dungeon_depth); }
    std::shared_ptr<InventoryData> get_cached_merchant_stock(Vector2i cell) const override;

    void _process(double delta) override;

    // ---------------------------------------------------------------- steps
    virtual void generate_dungeon_plan();
    virtual void assign_special_rooms();
    void calculate_doors();
    void build_dungeon();
    void spawn_player();
    void print_dungeon_console() const;
    virtual BaseRoom* _ensure_room_instance(Vector2i cell, bool immediate);
    // What a room of `cell` is given before it is set up (the mine: its ores, its exit). Default: nothing.
    virtual void _configure_room(BaseRoom& room, Vector2i cell) const;
    // Whether that configuration sets the room of `cell` apart from others of its type. Default: no.
    virtual bool _is_room_set_apart(Vector2i cell) const;
    // What else of the floor's configuration a room's art follows (the mine: its ores and its rocks).
    virtual std::string _room_art_variant() const { return {}; }
    // The art of every kind of room the plan holds, made in the floor's first frames (behind the swap's
    // black screen), one kind a frame, before any room is built round the player (a floor the game starts
    // on makes it all with its load, before the first frame): one room of the kind
    // is built out of the tree and set up as the floor would, the props its managers can place are
    // warmed, and what they loaded is rasterised, so a room built later in play (the rooms round the
    // player are built as they walk) draws nothing not made yet. The shared generator is given back, so
    // the floor rolls as it would have. _plan_room_art lists a room of each kind not built with the
    // floor; _warm_next_room_kind warms the next, false when none is left. A kind already warmed in this
    // run (the same configuration, door and depth) makes nothing again while the art cache keeps what it
    // made: a floor entered again or a second floor of its depth starts without building its kinds anew.
    void _plan_room_art();
    bool _warm_next_room_kind();
    // Every kind warmed, and the pictures they handed to the background (behind a swap's black screen) made.
    bool is_room_art_warm() const;
    bool is_level_art_ready() const override { return is_room_art_warm(); }
    // Warms every kind of room still to warm, in this frame.
    void finish_level_art() override {
        while (_warm_next_room_kind()) {}
    }
    void _ensure_room_setup(Vector2i cell);
    void _update_visibility();
    void _run_load_step();
    void _switch_room_on(BaseRoom* room);
    void _switch_room_off(BaseRoom* room);
    void _unload_room(Vector2i cell);
    virtual void _update_layer_label();
    // The floor label steps aside (drawn clear) while something the player reads in the world lies under
    // it, with this much room round it.
    static constexpr float LAYER_LABEL_CLEARANCE = 3.0f;
    void _keep_layer_label_clear();

    // ---------------------------------------------------------------- queries (tests, minimap, dev scene)
    BaseRoom* get_room(Vector2i cell) const;
    int live_room_count() const;
    const std::vector<Vector2i>& get_load_queue() const { return _load_queue; }
    bool is_set_up(Vector2i cell) const { return _set_up.count(cell) != 0; }
    bool was_ever_set_up(Vector2i cell) const { return _ever_set_up.count(cell) != 0; }
    // The keep set of the player's present cell; answers its size.
    int keep_set(Vector2i out[MAX_KEEP]) const;
    PlayerBody* get_floor_player() const;
    Node2D* get_floor_player_node() const { return _player_node.get(); }
    Label* get_layer_label() const { return _layer_label; }
    int64_t get_frame_counter() const { return _frame_counter; }
    bool is_started() const { return _started; }
    // The room the player stands in, when it is built.
    BaseRoom* get_player_room() const;
    Vector2i get_player_cell() const;

protected:
    void start_level() override;
    RandomNumberGenerator& rng() const;

    CanvasLayer* _hud = nullptr;
    Label* _layer_label = nullptr;

private:
    bool _in_keep(Vector2i cell, const Vector2i* keep, int n) const;
    void _schedule_switch_on();
    void _run_switch_on();

    WeakRef<Node2D> _player_node;
    std::unordered_set<Vector2i, Vector2iHash> _set_up;
    std::unordered_set<Vector2i, Vector2iHash> _ever_set_up;
    std::vector<Vector2i> _load_queue;
    std::vector<Vector2i> _art_to_warm; // a room of each kind whose art is still to be made
    std::vector<WeakRef<BaseRoom>> _waiting_switch_on;
    bool _switch_on_scheduled = false;
    int64_t _frame_counter = 0;
    Vector2i _last_tile{INT32_MIN, INT32_MIN};
    bool _started = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
