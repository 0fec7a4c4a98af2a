#pragma once
// DungeonPlan: the plan of one dungeon floor (the floor's `dungeon_grid`): rooms on a grid of cells in the
// order they were placed, each with its type ("Start", "Normal", "Boss", "Merchant"), its distance from
// the start in the growth tree and the door bits of its neighbours. Cells grow x to the east and y to the
// south; the room of cell (x, y) starts at (432 x, 272 y) on the floor's sorted layer.
//
// The steps of a plan are free functions over a plan and a random source, so a floor (and a test) runs
// them with the generator it likes: the game uses the process-wide source, which it never seeds.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"

class RandomNumberGenerator;

namespace DoorDir {
inline constexpr int64_t NONE = 0;
inline constexpr int64_t NORTH = 1;
inline constexpr int64_t EAST = 2;
inline constexpr int64_t SOUTH = 4;
inline constexpr int64_t WEST = 8;
} // namespace DoorDir

namespace RoomType {
inline constexpr const char* START = "Start";
inline constexpr const char* NORMAL = "Normal";
inline constexpr const char* BOSS = "Boss";
inline constexpr const char* MERCHANT = "Merchant";
} // namespace RoomType

struct DungeonRoomRecord {
    std::string type = RoomType::NORMAL;
    int64_t distance_from_start = 0;
    int64_t door_mask = 0;

    // A record from its saved form: a missing or unreadable "type" reads "Normal", a missing mask 0.
    static DungeonRoomRecord from_json(const Json& record);
    Json to_json() const;
};

class DungeonPlan {
public:
    static constexpr int MAX_ROOMS = 15;
    static constexpr int ROOM_WIDTH = 432;
    static constexpr int ROOM_HEIGHT = 272;
    static constexpr int TILE_SIZE_PX = 16;

    bool empty() const { return _rooms.empty(); }
    size_t size() const { return _rooms.size(); }
    void clear();
    // Adds a room at a free cell; answers false (and changes nothing) when the cell is taken.
    bool add(Vector2i cell, const DungeonRoomRecord& record);
    bool has(Vector2i cell) const { return _index.count(cell) != 0; }
    const DungeonRoomRecord* find(Vector2i cell) const;
    DungeonRoomRecord* find(Vector2i cell);
    // The rooms in placement order.
    const std::vector<std::pair<Vector2i, DungeonRoomRecord>>& rooms() const { return _rooms; }
    std::vector<std::pair<Vector2i, DungeonRoomRecord>>& rooms() { return _rooms; }
    // The first room of a type in plan order; false when there is none.
    bool first_of_type(const std::string& type, Vector2i& out) const;
    // Smallest and largest cell x and y; (0, 0, 0, 0) for an empty plan.
    void bounds(Vector2i& min_cell, Vector2i& max_cell) const;

    // Cell geometry (rounding toward minus infinity).
    static Vector2i cell_of(Vector2 floor_pos);
    static Vector2i tile_of(Vector2 floor_pos);
    static Vector2 cell_origin(Vector2i cell) { return {float(cell.x * ROOM_WIDTH), float(cell.y * ROOM_HEIGHT)}; }
    static Vector2 cell_centre(Vector2i cell) { return cell_origin(cell) + Vector2(216.0f, 136.0f); }

private:
    std::vector<std::pair<Vector2i, DungeonRoomRecord>> _rooms;
    std::unordered_map<Vector2i, size_t, Vector2iHash> _index;
};

namespace DungeonPlanSteps {
// Grows `room_count` rooms from a start at (0, 0): each step picks a placed room and one of the four
// directions at random and places a "Normal" room there (distance + 1) when the cell is free.
void grow(DungeonPlan& plan, RandomNumberGenerator& rng, int room_count = DungeonPlan::MAX_ROOMS);
// Boss: the first room in placement order with the greatest distance (ties: the earliest); merchant:
// a random "Normal" room at distance 2 or more, else any "Normal" room, else none.
void assign_special_rooms(DungeonPlan& plan, RandomNumberGenerator& rng);
// Every room's mask: the bits of the neighbours that are in the plan.
void calculate_doors(DungeonPlan& plan);
// A mine corridor: a start at (0, 0) and 10 to 15 rooms in all along row 0; answers the exit cell (the
// first room with the greatest distance).
Vector2i grow_mine(DungeonPlan& plan, RandomNumberGenerator& rng, int min_rooms = 10, int max_rooms = 15);
// The plan as the debug log shows it, one line per entry (legend, title, one line per row).
std::vector<std::string> console_lines(const DungeonPlan& plan);
} // namespace DungeonPlanSteps
