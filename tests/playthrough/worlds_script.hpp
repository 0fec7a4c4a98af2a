#pragma once
// Steps of the endless-world playthroughs: finding the way over the other world's ash islands as a person
// sees them (the ash floor painted on the ground layer is land; the void rock and the lava are not), away
// from the camps that show on the way, and walking it cell by cell; the treasure chests a world has chosen
// ahead and what each will hold; and the teleport stele's rides.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "game_driver.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"

class ActionSelectPopup;
class Control;
class HeavenInvasion;
class InventoryInterface;
class OtherWorldLevel;
class SlotData;
class TileMapLayer;
class TreasureChestSpawnerBase;
class WorldTreasureChest;

namespace worlds_script {

// What the player sees of a world: the painted ground (and lava) layers and where the camps stand.
struct LandView {
    TileMapLayer* ground = nullptr;
    TileMapLayer* lava = nullptr; // none: lava is painted into the ground layer
    int land_source = 0;          // the tile source of the walkable floor
    // Camps whose surroundings the way keeps clear of (the ones showing and the ones the world has placed).
    AnchorGridSpawner* camps = nullptr;
    Node* camps_root = nullptr;
    float camp_clearance = 0.0f;

    bool is_land(Vector2i cell) const;
    Vector2i cell_of(Vector2 world) const;
    Vector2 centre_of(Vector2i cell) const;
    std::vector<Vector2> camp_positions() const;
};

// The other world's land as it shows: the ash floor, the lava layer and the camps, the way kept
// `camp_clearance` px off them.
LandView other_world_view(OtherWorldLevel* level, float camp_clearance);
// Appends to `cells` the land cells round `cell` (its eight neighbours that are land).
void add_land_beside(const LandView& view, Vector2i cell, std::vector<Vector2i>* cells);

// The cheapest way over land from `from` to any cell of `goals`, 8-connected without cutting a corner of
// the void, dearer along the rim and near the camps; empty when no goal is reachable over the painted land.
// The first cell is `from`'s neighbour, the last the goal reached.
std::vector<Vector2i> land_path(const LandView& view, Vector2i from, const std::vector<Vector2i>& goals,
                                int max_cells = 40000);

// Walks the player along `path` from cell centre to cell centre (each leg straight along a key direction);
// answers whether it stood on the last cell within `max_sec`. Drinks a potion when below 70 % health.
bool walk_path(GameDriver& d, const LandView& view, const std::vector<Vector2i>& path, double max_sec);

// Clicks `target` where the screen shows it, first turning the mouse wheel over the scrolling list that holds
// it until it is in view, as a person scrolls a list down to an entry below its fold.
void scroll_to_and_click(GameDriver& d, Control* target);

// Walks to the placed teleport stele and opens its list of destinations with the interact key; answers the
// list, or fails the test (and answers null) when there is no stele or no list.
ActionSelectPopup* open_stele(GameDriver& d);

// Walks to the placed teleport stele, opens its list with the interact key and clicks `destination`'s entry
// (scrolled into view); answers once `arrived` holds with the player there and no swap running, a second on.
// Fails the test (and answers false) when there is no stele, no open entry or no arrival.
bool ride_stele(GameDriver& d, const std::string& destination, const std::function<bool()>& arrived);

// The same, answering the destination's level.
template <class LevelT>
LevelT* travel_by_stele(GameDriver& d, const std::string& destination) {
    if (!ride_stele(d, destination, [&] { return d.find_node<LevelT>() != nullptr; })) return nullptr;
    return d.find_node<LevelT>();
}

// What the player saw of a sky realm invasion stood out at a lookout.
struct InvasionWatch {
    bool ended = false; // the invasion was over (or the player fell) within the time given
    bool tower_fired = false;
    bool boss_came = false;
    int64_t lowest_health = 0;
    int64_t hardest_bite = 0; // the hardest attack among the invaders seen
    int64_t drinks = 0;
};
// Stands out the running `invasion` at `lookout` (walking back whenever pushed more than 12 px off it),
// drinking with the quick-use key when below half health, until the invasion is over, the player falls or
// `max_sec` passed; watches whether the tower `tower_id` fires and whether the skull king comes.
InvasionWatch stand_out_invasion(GameDriver& d, HeavenInvasion* invasion, ObjectID tower_id, Vector2 lookout,
                                 double max_sec);

// What a chest the spawner has chosen ahead (a dormant entry) will hold: its contents are rolled from the
// anchor's own seed when it comes near, and this rolls them the same way: the first draw decides a legendary
// chest (only as far from the centre as the spawner allows one), then `world`'s loot table fills it at the
// entry's tier.
std::vector<std::shared_ptr<SlotData>> promised_contents(const TreasureChestSpawnerBase& spawner,
                                                         const AnchorGridSpawner::DormantEntry& entry,
                                                         WorldChestLootTables::World world);

bool slots_hold(const std::vector<std::shared_ptr<SlotData>>& slots, const std::string& item_path);
bool chest_holds(const WorldTreasureChest* chest, const std::string& item_path);

// Where the chests in sight (the ones standing and the ones chosen ahead) will hold `item_path`; `seen` (if
// given) grows by the chests looked over.
std::vector<Vector2> chests_holding(const TreasureChestSpawnerBase& spawner, WorldChestLootTables::World world,
                                    const std::string& item_path, int* seen = nullptr);

// The chest standing nearest the player within `within` px (null: none).
WorldTreasureChest* chest_beside(GameDriver& d, float within);

// Opens the chest the player stands beside with the interact key, pressed again when the player's hurt flinch
// swallows it, as a person would; answers the inventory screen once it shows and has laid itself out (null:
// it did not open).
InventoryInterface* open_chest_beside(GameDriver& d);

// Opens `chest` (the player stands beside it) with the interact key, pressed again when a flinch swallows
// it, picks `item_path` up from its cell by a click and puts it down by a click in backpack cell `to_cell`,
// and closes the screen; answers whether the item lies in that cell.
bool take_from_chest(GameDriver& d, WorldTreasureChest* chest, const std::string& item_path, int64_t to_cell);

} // namespace worlds_script
