#pragma once
// Steps the island playthroughs share: the way from the boot screen to the island, and what a player
// reads off the screen (the backpack's stacks, the coin counter, the day).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/json.hpp"
#include "game_driver.hpp"

class BlacksmithNpc;
class Control;
class DeepJungleEntrance;
class Enemy;
class EnemyScarecrow;
class InventoryData;
class InventoryGridPanel;
class InventoryScreenPanel;
class MistJungleDeepLevel;
class PhonePanel;
class Tree;
class ProceduralIslandLevel;

namespace island_script {

// What the seasoned players' profiles hold: the teleport stele, the best healing potion, the dark warrior's
// blade, and the common paths of two unique sets (see whole_set_worn).
inline constexpr const char* STELE = "res://resources/items/placeables/teleport_stele";
inline constexpr const char* POTION = "res://resources/items/consumables/极品生命药水";
inline constexpr const char* BLADE = "res://resources/tools/unique/暗黑武士刀";
// The spawning staff, which calls up a training dummy (the running game places none of its own).
inline constexpr const char* SPAWN_STAFF = "res://resources/tools/unique/刷怪杖";
inline constexpr const char* BLOODFIEND_SET = "res://resources/equip/unique/嗜血魔君的";
inline constexpr const char* HELL_CAT_SET = "res://resources/equip/unique/地狱猫的";

// One backpack or equip cell of a profile: `quantity` of `item_path`.
Json stack(const std::string& item_path, int64_t quantity = 1);
// A profile's quest states with each of `quest_ids` completed.
Json quests_completed(const std::vector<std::string>& quest_ids);
// Writes `profile` as the player's save (before the game starts); fails the test when it cannot.
void save_profile(const Json& profile);

// A profile left by an earlier visit: the starter sword, an axe and healing potions in the backpack and a
// set of silver armour worn (axe and armour come from the anvil, which a new player has not reached yet).
// Written before the game starts.
// `day` and `night` are the island clock the visit left.
void write_returning_player_profile(int64_t day, bool night, const std::string& metal = "银", int64_t potions = 8);
// The same profile, not yet written, for a playthrough that adds to it before `save_profile`.
Json returning_player_profile(int64_t day, bool night, const std::string& metal = "银", int64_t potions = 8);
// A profile past the starter sword's gift that holds `slots` in the backpack, with `coins` in the purse
// (none given: the game's own opening purse). Written before the game starts.
void write_holding_profile(const Json& slots, std::optional<int64_t> coins = std::nullopt);
// The same with only the starter sword in the backpack.
void write_sword_only_profile(std::optional<int64_t> coins = std::nullopt);
// A profile's equip slots holding a whole set of armour from the forge in `metal` (silver "银" or gold "金"):
// helmet, armour, necklace, gloves, trousers, shoes.
Json forged_set_worn(const std::string& metal);
// A profile's equip slots holding the whole of a unique set, `set_path` being the pieces' common path (helmet,
// armour, necklace, gloves, leg guards, boots).
Json whole_set_worn(const std::string& set_path);
// A profile's list of the dungeon's boss floors cleared: every floor from the first down to `depth`.
Json boss_depths_cleared(int64_t depth);
// A profile of a player come the whole way to the sky realm's gate, not yet written: the dungeon down to floor 80
// (every boss to 80 beaten, the blacksmith's lessons on the way), the island lord's family rescued, the ten
// strength pills eaten, the dark warrior's blade fused to two stars, the starter sword, 30 of the best healing
// potions and the teleport stele in the backpack, the hell cat's set worn. No coins and the gate standing.
Json sky_gate_player_profile();

// Boot screen -> login screen (play) -> main menu -> the island start -> the game scene with the player.
// Each step by a click; fails the test (and answers false) when a screen does not come.
// The guide greets a fresh profile at the main menu: closes it by its button when it shows.
void close_intro_guide(GameDriver& d);
bool enter_island(GameDriver& d);
// The pause menu (Escape; a second one when a character's speech took the first) -> its quit button -> the
// main menu.
bool leave_to_main_menu(GameDriver& d);

// The main menu's "我的小岛" by a click (a tap on the phone), until the player stands at home, and two
// seconds there; fails when the menu shows no such button or the island does not come.
::testing::AssertionResult go_home(GameDriver& d, bool tap = false);
// At home: walks up to the blacksmith from the west (the anvil stands east of him) until he is what the
// player's interaction acts on; answers him (null, the test failed, when he is missing or out of reach).
BlacksmithNpc* walk_up_to_the_blacksmith(GameDriver& d);
// The number key that takes hot-bar cell `cell` (the backpack's first nine cells, 0 to 8) in hand.
Key hot_bar_key(int64_t cell);
// Selects hot-bar cell `key`, aims the pointer at the first of `offsets` (from the player) where the
// placement takes the item, and clicks; back to the first cell's weapon after. Answers whether one of
// `item` left the backpack.
bool place_from_hot_bar(GameDriver& d, Key key, const std::string& item, const std::vector<Vector2>& offsets);
// Takes hot-bar cell `cell` in hand by its number key and clicks the question's "确定使用" (a scroll's);
// fails the test (and answers false) when no question comes.
bool use_from_hot_bar(GameDriver& d, int64_t cell);
// With the spawning staff in hand: a swing at `offset` from the player and the action list's "scarecrow"
// call up a training dummy there; answers the new dummy (null, the test failed, when none came).
EnemyScarecrow* call_up_a_dummy(GameDriver& d, Vector2 offset = Vector2(30.0f, 0.0f));

// Clicks the open phone's app button named `button_name` and answers the app it opened (null, the test
// failed, when the phone shows no such button or nothing opened).
Control* open_phone_app(GameDriver& d, PhonePanel* phone, const char* button_name);

// Waits up to `max_sec` for a toast showing `text` on screen.
bool toast_shows(GameDriver& d, const std::string& text, double max_sec);

// Beside the island lord on the home island: the interact key opens his menu and its first clone challenge
// is clicked. Answers whether the challenge started within five seconds (fails the test when not).
bool challenge_the_first_clone(GameDriver& d);
// Beside the island lord while his challenge runs: the interact key opens his menu and its end is clicked.
// Answers whether the challenge ended within five seconds (fails the test when not).
bool give_up_the_challenge(GameDriver& d);

std::shared_ptr<InventoryData> backpack();
int64_t count_in_backpack(const std::string& item_path);
int64_t coins();

// The nearest tree still standing, leaving out the ids in `skip`.
Tree* nearest_standing_tree(GameDriver& d, const std::set<uint64_t>& skip = {});
Enemy* nearest_living_enemy(GameDriver& d, const std::set<uint64_t>& skip = {});
ProceduralIslandLevel* island(GameDriver& d);
// The name of what the player's interaction would act on now (the marker a person sees highlighted), or
// "" when nothing is in reach.
std::string interact_target(GameDriver& d);
// The grid of cells an inventory screen's panel shows: a shop's goods or a plain backpack (null: none).
InventoryGridPanel* grid_of(InventoryScreenPanel* panel);
// The middle of a control on the screen, where a person clicks or taps it.
Vector2 centre_of(const Control* c);

// GameDriver::walk_to on the island, steering round the stairs down: they take whoever steps on them into
// the dungeon at once, so a straight line to a monster or a pickup that crosses them ends the island run.
// A target on the stairs themselves is not walked to: the player stands for `max_sec` and false comes back.
bool walk_on_island(GameDriver& d, Vector2 target, double radius, double max_sec);
// A fight near the stairs can knock the player onto them: one that is about to start there moves off first,
// to twice `near` from the stairs, straight away from them (monsters follow).
void fight_clear_of_stairs(GameDriver& d, float near = 110.0f);

// Walks outwards until a standing tree is in sight, walks beside it and swings until it falls. Answers
// where it stood, or fails the test.
bool chop_a_tree(GameDriver& d, Vector2* felled_at);
// Walks over every pickup lying within `radius` of `around` until none is left (or `max_sec` passed).
void collect_pickups_near(GameDriver& d, Vector2 around, double radius, double max_sec = 20.0);
// Fights the nearest monster (walk up, swing at it) until one dies; answers where it died.
bool kill_one_enemy(GameDriver& d, Vector2* died_at, double max_sec = 110.0);
// Clicks the island's "skip to night" button and waits for dusk.
bool skip_to_night(GameDriver& d);
// Opens the backpack with its key, picks up the stack in cell `from`, puts it down in cell `to`, closes it.
bool move_in_backpack(GameDriver& d, int64_t from, int64_t to);
// The first backpack cell holding `item_path` (-1: none), and the item a cell holds ("" for none).
int64_t first_slot_of(const std::string& item_path);
// The first empty backpack cell (-1: none).
int64_t first_empty_slot();
std::string item_in_slot(int64_t index);

// Walks out from the island's centre along the passage to the deep jungle's entrance (the way the daughter's
// rescue cut through the forest), fighting off what comes, and walks into it; answers the entrance.
DeepJungleEntrance* walk_out_to_the_entrance(GameDriver& d);

// The outer island from the menu's carousel, out along the passage to the deep jungle's entrance and in by
// its question's "进入"; answers the level once it holds the player and runs, two seconds on (null, the test
// failed, when a step does not come).
MistJungleDeepLevel* into_the_deep_jungle(GameDriver& d);

// A copy of T standing on the screen (a hidden or leaving one does not count).
template <class T>
T* standing(GameDriver& d) {
    for (T* npc : d.find_nodes<T>())
        if (npc->is_visible_in_tree() && !npc->is_queued_for_deletion()) return npc;
    return nullptr;
}

} // namespace island_script
