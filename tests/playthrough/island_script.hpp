#pragma once
// Steps the island playthroughs share: the way from the boot screen to the island, and what a player
// reads off the screen (the backpack's stacks, the coin counter, the day).

#include <cstdint>
#include <memory>
#include <string>

#include "game_driver.hpp"

class Enemy;
class InventoryData;
class Tree;
class ProceduralIslandLevel;

namespace island_script {

// A profile left by an earlier visit: the starter sword and an axe in the backpack (the axe comes from the
// anvil, which a new player has not reached yet). Written before the game starts.
// `day` and `night` are the island clock the visit left.
void write_returning_player_profile(int64_t day, bool night);

// Boot screen -> login screen (play) -> main menu -> the island start -> the game scene with the player.
// Each step by a click; fails the test (and answers false) when a screen does not come.
bool enter_island(GameDriver& d);
// The pause menu (Escape) -> its quit button -> the main menu.
bool leave_to_main_menu(GameDriver& d);

std::shared_ptr<InventoryData> backpack();
int64_t count_in_backpack(const std::string& item_path);
int64_t coins();

Tree* nearest_standing_tree(GameDriver& d);
Enemy* nearest_living_enemy(GameDriver& d);
ProceduralIslandLevel* island(GameDriver& d);

// Walks outwards until a standing tree is in sight, walks beside it and swings until it falls. Answers
// where it stood, or fails the test.
bool chop_a_tree(GameDriver& d, Vector2* felled_at);
// Walks over every pickup lying within `radius` of `around` until none is left (or `max_sec` passed).
void collect_pickups_near(GameDriver& d, Vector2 around, double radius, double max_sec = 20.0);
// Fights the nearest monster (walk up, swing at it) until one dies; answers where it died.
bool kill_one_enemy(GameDriver& d, Vector2* died_at, double max_sec = 90.0);
// Clicks the island's "skip to night" button and waits for dusk.
bool skip_to_night(GameDriver& d);

} // namespace island_script
