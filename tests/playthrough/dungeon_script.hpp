#pragma once
// Steps of the dungeon playthroughs: the main menu's way onto floor 1, walking room to room through the
// doors, fighting a room that locks round the player, and the boss room's way down.

#include <functional>
#include <string>
#include <vector>

#include "game_driver.hpp"

class BaseRoom;
class DungeonPlan;
class ZabrelDungeonGenerator;

class DungeonDepthSelect;

namespace dungeon_script {

// The floor being played (none while none is started).
ZabrelDungeonGenerator* floor_of(GameDriver& d);
// The main menu's carousel turned to the dungeon page and its start; answers the floor picker once it shows
// (null, the test failed, when it does not).
DungeonDepthSelect* open_floor_picker(GameDriver& d);
// The same, then the floor picker's row `row` (the deepest floor first); answers whether the floor came with
// the player on it.
bool open_floor_from_menu(GameDriver& d, int row = 0);
// The cells from `from` (left out) to `to` through the plan's doors, shortest first; empty when none.
std::vector<Vector2i> path_between(const DungeonPlan& plan, Vector2i from, Vector2i to);
Vector2 cell_centre_global(ZabrelDungeonGenerator* floor, Vector2i cell);
// Fights the monsters round the player while `fighting` holds (answers whether it stopped holding within
// `max_sec`); `met_boss` is set when a boss showed, and with `meet_only` a boss answers as soon as it shows.
// A monster the player cannot get at for a while sends it round `centre`; `where` names the place in
// failures.
bool fight_while(GameDriver& d, const std::function<bool()>& fighting, const std::function<Vector2()>& centre,
                 const std::string& where, bool* met_boss, double max_sec, bool meet_only = false);
// Fights the room the player stands in until it opens again (answers whether it did); `met_boss` is set
// when a boss showed. With `meet_only` a boss room answers as soon as its boss shows.
bool fight_room(GameDriver& d, BaseRoom* room, bool* met_boss, double max_sec, bool meet_only = false);
// Walks from room to room to `target` along the doors; every room that locks round the player on the way
// is fought until it opens and its drops are taken. With `meet_boss_only` a boss room on the way answers
// once its boss shows. An ordinary room's fight may last `room_max_sec`, a boss room's twice as long.
// Answers whether the player stands in the target room.
bool walk_to_room(GameDriver& d, ZabrelDungeonGenerator* floor, Vector2i target, bool* met_boss, int* rooms_cleared,
                  bool meet_boss_only = false, double room_max_sec = 300.0);
// Walks the floor being played (its depth `depth`) to its boss room the same way; answers the floor (null,
// the test failed, when another floor is played, it has no boss room or the walk did not get there).
ZabrelDungeonGenerator* walk_to_boss_room(GameDriver& d, int64_t depth, bool* met_boss, int* rooms_cleared,
                                          bool meet_boss_only = false, double room_max_sec = 300.0);
// Walks into the way down of the cleared boss room and answers its question; waits for the next floor.
bool take_the_way_down(GameDriver& d, ZabrelDungeonGenerator* floor);
// Walks into the way up of the cleared boss room (floor 2 and deeper) and answers its question; waits for
// the floor above.
bool take_the_way_up(GameDriver& d, ZabrelDungeonGenerator* floor);

} // namespace dungeon_script
