/*
 * Builds the room layout of a dungeon floor or a mine and derives its boss and merchant rooms,
 * door bits and text map. A plan keeps its rooms in a vector, in placement order, next to a hash
 * index from cell to vector position, and the two have to change together. The step functions work
 * on a plan handed to them: growing clears it, places rooms with zero door masks and then picks
 * the special rooms. Door masks are filled in by a separate step that has to run on the finished
 * layout, since it looks at which neighbouring cells are taken.
 */
#include "src/scenes/levels/dungeon_scenes/dungeon_plan.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"

DungeonRoomRecord DungeonRoomRecord::from_json(const Json& record) {
    DungeonRoomRecord r;
    if (!record.is_object()) return r;
    const std::string type = JsonUtil::get_string(record, "type");
    if (!type.empty()) r.type = type;
    r.distance_from_start = std::max<int64_t>(0, JsonUtil::get_int_rounded(record, "distance_from_start", 0));
    // Keeps the four direction bits and drops the rest: a saved 18 (16 + 2) reads back as 2, an
    // east door alone.
    r.door_mask = JsonUtil::get_int_rounded(record, "door_mask", 0) & 15;
    return r;
}

Json DungeonRoomRecord::to_json() const {
    return Json{{"type", type}, {"distance_from_start", distance_from_start}, {"door_mask", door_mask}};
}

void DungeonPlan::clear() {
    _rooms.clear();
    _index.clear();
}

bool DungeonPlan::add(Vector2i cell, const DungeonRoomRecord& record) {
    if (has(cell)) return false;
    // The index entry is made before the push, while size() is still the position the new room
    // will get. Rooms are not removed singly, so these positions hold until clear().
    _index.emplace(cell, _rooms.size());
    _rooms.emplace_back(cell, record);
    return true;
}

// The answer points into the room vector, so an add that makes the vector grow, or a clear, leaves
// it dangling.
const DungeonRoomRecord* DungeonPlan::find(Vector2i cell) const {
    auto it = _index.find(cell);
    return it == _index.end() ? nullptr : &_rooms[it->second].second;
}

DungeonRoomRecord* DungeonPlan::find(Vector2i cell) {
    auto it = _index.find(cell);
    return it == _index.end() ? nullptr : &_rooms[it->second].second;
}

bool DungeonPlan::first_of_type(const std::string& type, Vector2i& out) const {
    for (const auto& [cell, room] : _rooms)
        if (room.type == type) {
            out = cell;
            return true;
        }
    return false;
}

void DungeonPlan::bounds(Vector2i& min_cell, Vector2i& max_cell) const {
    if (_rooms.empty()) {
        min_cell = max_cell = Vector2i(0, 0);
        return;
    }
    // Starts from a real room rather than (0, 0), so a plan lying wholly off the origin is not
    // stretched to include it.
    min_cell = max_cell = _rooms.front().first;
    for (const auto& [cell, room] : _rooms) {
        min_cell.x = std::min(min_cell.x, cell.x);
        min_cell.y = std::min(min_cell.y, cell.y);
        max_cell.x = std::max(max_cell.x, cell.x);
        max_cell.y = std::max(max_cell.y, cell.y);
    }
}

Vector2i DungeonPlan::cell_of(Vector2 p) {
    // Floor, not a plain cast: x = -1 gives -1 / 432, which floors to cell -1, where a cast would
    // cut it to cell 0.
    return {int(std::floor(double(p.x) / ROOM_WIDTH)), int(std::floor(double(p.y) / ROOM_HEIGHT))};
}

Vector2i DungeonPlan::tile_of(Vector2 p) {
    return {int(std::floor(double(p.x) / TILE_SIZE_PX)), int(std::floor(double(p.y) / TILE_SIZE_PX))};
}

namespace DungeonPlanSteps {

namespace {
// North, south, west, east: the order the growth draws from.
constexpr Vector2i DIRECTIONS[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
} // namespace

void grow(DungeonPlan& plan, RandomNumberGenerator& rng, int room_count) {
    plan.clear();
    plan.add({0, 0}, {RoomType::START, 0, 0});
    const size_t target = size_t(std::max(1, room_count));
    // Counts rooms placed, not tries: a taken cell adds nothing and the step is drawn again. A
    // finite set of cells has a free neighbour somewhere, so growth can go on.
    while (plan.size() < target) {
        const auto& from = plan.rooms()[size_t(rng.randi_range(0, int64_t(plan.size()) - 1))];
        const Vector2i dir = DIRECTIONS[rng.randi_range(0, 3)];
        const Vector2i cell(from.first.x + dir.x, from.first.y + dir.y);
        // Read before add, because `from` refers into the vector that add may reallocate. The
        // distance follows the growth tree, not the shortest walk: (0, 1) reached through (1, 0)
        // and (1, 1) gets 3 although it touches the start.
        const int64_t distance = from.second.distance_from_start + 1;
        plan.add(cell, {RoomType::NORMAL, distance, 0});
    }
    assign_special_rooms(plan, rng);
}

void assign_special_rooms(DungeonPlan& plan, RandomNumberGenerator& rng) {
    // Starting at 0 with a strict comparison keeps the start room from becoming the boss; a plan
    // of one room gets no boss.
    int64_t best = 0;
    DungeonRoomRecord* boss = nullptr;
    for (auto& [cell, room] : plan.rooms())
        if (room.distance_from_start > best) {
            best = room.distance_from_start;
            boss = &room;
        }
    if (boss != nullptr) boss->type = RoomType::BOSS;
    std::vector<DungeonRoomRecord*> candidates;
    // The boss already has its new type here, so it cannot be drawn as the merchant.
    for (auto& [cell, room] : plan.rooms())
        if (room.type == RoomType::NORMAL && room.distance_from_start >= 2) candidates.push_back(&room);
    if (candidates.empty())
        for (auto& [cell, room] : plan.rooms())
            if (room.type == RoomType::NORMAL) candidates.push_back(&room);
    if (candidates.empty()) return;
    candidates[size_t(rng.randi_range(0, int64_t(candidates.size()) - 1))]->type = RoomType::MERCHANT;
}

void calculate_doors(DungeonPlan& plan) {
    for (auto& [cell, room] : plan.rooms()) {
        // Built afresh, replacing an earlier mask: neighbours to the north and east give 1 | 2 =
        // 3.
        int64_t mask = DoorDir::NONE;
        if (plan.has({cell.x, cell.y - 1})) mask |= DoorDir::NORTH;
        if (plan.has({cell.x + 1, cell.y})) mask |= DoorDir::EAST;
        if (plan.has({cell.x, cell.y + 1})) mask |= DoorDir::SOUTH;
        if (plan.has({cell.x - 1, cell.y})) mask |= DoorDir::WEST;
        room.door_mask = mask;
    }
}

Vector2i grow_mine(DungeonPlan& plan, RandomNumberGenerator& rng, int min_rooms, int max_rooms) {
    plan.clear();
    plan.add({0, 0}, {RoomType::START, 0, 0});
    // The upper bound is raised to the lower one, so limits of 10 and 5 give exactly 10 rooms.
    const int n = int(rng.randi_range(std::max(1, min_rooms), std::max(std::max(1, min_rooms), max_rooms)));
    for (int i = 1; i < n; ++i) plan.add({i, 0}, {RoomType::NORMAL, i, 0});
    Vector2i exit(0, 0);
    // Below the start's distance of 0, so a corridor of one room answers the start itself.
    int64_t best = -1;
    for (const auto& [cell, room] : plan.rooms())
        if (room.distance_from_start > best) {
            best = room.distance_from_start;
            exit = cell;
        }
    return exit;
}

std::vector<std::string> console_lines(const DungeonPlan& plan) {
    std::vector<std::string> lines;
    if (plan.empty()) {
        lines.emplace_back("Le donjon est vide.");
        return lines;
    }
    lines.emplace_back("[#] = salle normale");
    lines.emplace_back("[B] = salle de boss");
    lines.emplace_back("[M] = salle marchand");
    lines.emplace_back("[S] = salle de départ");
    lines.emplace_back("");
    lines.emplace_back("--- Plan du Donjon ---");
    Vector2i lo, hi;
    plan.bounds(lo, hi);
    // Widens the map to take in the origin, whatever the rooms' own bounds are.
    lo.x = std::min(lo.x, 0);
    lo.y = std::min(lo.y, 0);
    hi.x = std::max(hi.x, 0);
    hi.y = std::max(hi.y, 0);
    for (int y = lo.y; y <= hi.y; ++y) {
        std::string row;
        for (int x = lo.x; x <= hi.x; ++x) {
            const DungeonRoomRecord* r = plan.find({x, y});
            if (r == nullptr)
                row += " . ";
            else if (r->type == RoomType::START)
                row += "[S]";
            else if (r->type == RoomType::BOSS)
                row += "[B]";
            else if (r->type == RoomType::MERCHANT)
                row += "[M]";
            else
                row += "[#]";
        }
        lines.push_back(std::move(row));
    }
    return lines;
}

} // namespace DungeonPlanSteps
