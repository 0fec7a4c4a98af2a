#pragma once
// DecorationManager (scene res://scenes/levels/dungeon_scenes/decoration_manager): the room's props that
// are not rocks: red and blue mushrooms, torches and graves, placed at random points of the room's spawn
// rectangle on the room's first set-up, and handed to the floor as states when the room is unloaded
// (broken mushrooms are not kept) and placed again from them when it is rebuilt.
//
// Counts are min + (a random whole number modulo max): the max setting is the number of possible
// counts. A max of 0 or below gives the min, and every count is held to 0 .. MAX_PROPS_PER_KIND.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node2d.hpp"

class SpawnRectMarker;

class DecorationManager : public Node2D {
    QM_CLASS(DecorationManager, Node2D)
public:
    static constexpr const char* NODE_NAME = "DecorationManager";
    static constexpr const char* DECO_PATH_META = "room_deco_path";
    static constexpr int64_t MAX_PROPS_PER_KIND = 64;

    DecorationManager();

    std::string blue_mushroom_scene;
    std::string red_mushroom_scene;
    std::string torch_scene;
    std::string grave_scene;
    int64_t min_blue_mushroom_elements = 0;
    int64_t max_blue_mushroom_elements = 6;
    int64_t min_red_mushroom_elements = 0;
    int64_t max_red_mushroom_elements = 5;
    int64_t min_torch_elements = 0;
    int64_t max_torch_elements = 3;
    int64_t min_graves_elements = 0;
    int64_t max_graves_elements = 10;
    WeakRef<SpawnRectMarker> spawn_rect;

    void spawn_mushrooms();
    void spawn_torches();
    void spawn_graves();
    // min + (random modulo max), within 0 .. MAX_PROPS_PER_KIND; the min when max <= 0.
    static int64_t get_random_number(int64_t min, int64_t max);
    // A random point of the spawn rectangle in the room's coordinates (the room's origin without one).
    Vector2 get_random_spawn_position() const;
    std::vector<Json> collect_states() const;
    void restore_states(const std::vector<Json>& states);
    // The props placed or restored (entries may have been freed since).
    const std::vector<WeakRef<Node2D>>& get_placed() const { return _placed; }

private:
    void _spawn_count(const std::string& scene, int64_t count);
    Node2D* _place(const std::string& scene, bool random_position, Vector2 at);
    Node* _root() const;

    std::vector<WeakRef<Node2D>> _placed;
};
