#pragma once
// RockManager (scene res://scenes/levels/dungeon_scenes/rock_manager): the room's minable rocks. On the
// room's first set-up it places a count of rocks whose ore follows the depth (deeper floors hold more
// precious ore) or a mine's filter; it hands the unmined rocks to the floor as states when the room is
// unloaded and rebuilds them, partly mined stages included, when the room comes back.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node2d.hpp"

class RandomNumberGenerator;
class SpawnRectMarker;

class RockManager : public Node2D {
    QM_CLASS(RockManager, Node2D)
public:
    static constexpr const char* NODE_NAME = "RockManager";
    static constexpr int64_t MAX_ROCKS = 64;
    // The ores in draw order, and their weights at depth step b: Diamond 1 + 2b, Gold 4 + 3b, Silver 8 + 2b,
    // Iron 20 + 2b, Coal 20 + b, Rock max(5, 100 - the rest).
    static constexpr const char* MINERALS[6] = {"Diamond", "Gold", "Silver", "Iron", "Coal", "Rock"};

    RockManager();

    std::string rock_scene;
    WeakRef<SpawnRectMarker> spawn_rect;
    std::vector<std::string> mineral_filter;
    int64_t rocks_per_room_min = 0;
    int64_t rocks_per_room_max = 0;

    void start_for_room(const std::string& room_type, int64_t depth = 1, bool force = false);
    Vector2 get_random_spawn_position() const;
    std::vector<Json> collect_states() const;
    void restore_states(const std::vector<Json>& states, int64_t depth);

    // The six weights at a depth (at least 1), saturating for huge depths.
    static void mineral_weights(int64_t depth, int64_t out[6]);
    // The ore of a draw r (0 .. total - 1) at a depth.
    static std::string mineral_for_draw(int64_t depth, int64_t r);
    std::string pick_mineral(int64_t depth) const;
    // The count a room gets: min .. max when 0 < min <= max, else 0 .. 5; held to 0 .. MAX_ROCKS.
    int64_t roll_count() const;
    const std::vector<WeakRef<Node2D>>& get_placed() const { return _placed; }

private:
    Node* _root() const;
    std::vector<WeakRef<Node2D>> _placed;
};
