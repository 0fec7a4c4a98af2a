#pragma once
// Every scene-tree group the game uses, by one name each. Use these instead of string literals at the
// call site, so that a search finds every member and every reader of a group.

#include <string>

namespace GameGroups {
// The live player body (exactly one while a level runs).
inline constexpr const char* PLAYER = "player";
// Every combat actor other than the player and its pets: monsters, bosses, clones, the scarecrow,
// the heaven realm's gate, statue, towers and wall.
inline constexpr const char* ENEMY = "enemy";
// The pets that follow the player in a level.
inline constexpr const char* PET = "pet";
// Bosses of the outer island's boss nights.
inline constexpr const char* ISLAND_BOSS = "island_boss";
// Nodes the player can interact with (chests, stands, portals, NPCs), and the zones that offer them.
inline constexpr const char* INTERACTABLE = "interactable";
inline constexpr const char* INTERACTABLE_ZONE = "interactable_zone";
// World pickups (coins and items lying on the ground).
inline constexpr const char* PICKUP = "pickup";
// The game scene host (one while a run is played).
inline constexpr const char* GAME = "game";
// The layer whose children are drawn sorted by their y position.
inline constexpr const char* YSORT = "ysort";
// Gatherable props of the island.
inline constexpr const char* TREES = "trees";
inline constexpr const char* ROCK = "rock";
inline constexpr const char* ISLAND_GENERATED_PROP = "island_generated_prop";
// The same name kept as a string, for the calls made for every streamed prop (the name is too long to
// be kept inside a short string, so the literal would make and free one each call).
inline const std::string& island_generated_prop_group() {
    static const std::string name(ISLAND_GENERATED_PROP);
    return name;
}
inline constexpr const char* PASSABLE_PROP = "passable_prop";
// The island's streamer that keeps the navigation map of the loaded chunks.
inline constexpr const char* ISLAND_NAV_STREAMER = "island_nav_streamer";
// The training scarecrow of the home base.
inline constexpr const char* TRAINING_SCARECROW = "training_scarecrow";
// Hostile player clones (raid defenders).
inline constexpr const char* RAID_DEFENDER = "raid_defender";
// The island lords' summons on the field: the summoned player clones and the light Tovrin bodies.
inline constexpr const char* TOVRIN = "tovrin";
// The heaven level while it is in the tree (enemies there drop magic cores).
inline constexpr const char* HEAVEN = "heaven";
// Corpses of dead monsters lying in a level.
inline constexpr const char* CORPSE = "corpse";
// The HUD coin counter, target of the coin flight.
inline constexpr const char* COIN_UI = "coin_ui";
// The player's following camera (the newest one in the tree is the one that shakes).
inline constexpr const char* GAME_CAMERA = "game_camera";
// Boxes of what the player reads that are no panel box of a screen (the phone's body, a character's speech
// bubble, the main menu's title and top bar): the toasts keep clear of them (keep_clear.hpp).
inline constexpr const char* KEEP_CLEAR_BOX = "keep_clear_box";
// The pickup feed on the HUD.
inline constexpr const char* PICKUP_FEED_UI = "pickup_feed_ui";
// The persistent planting box and warehouse of the home base (the container service recognises them).
inline constexpr const char* PLANTING_BOX = "planting_box";
inline constexpr const char* PLAYER_WAREHOUSE = "player_warehouse";
// Containers outside the player's own inventories (chests, stands, racks).
inline constexpr const char* EXTERNAL_INVENTORY = "external_inventory";
// Placed objects of the home island (storage chests, armour stands, weapon racks): the placed-object
// service, the inventory screen's pick-up button and the nameplate look for them.
inline constexpr const char* PLACED_OBJECT = "placed_object";
// Targets of the fishing rod's grapple hook (chests).
inline constexpr const char* GRAPPLE_BOX = "grapple_box";
// The player's summoned allies, one group per boss kind (EyeBossSummonService, SkullKingBossSummonService).
inline constexpr const char* EYE_ALLY_SUMMON = "eye_ally_summon";
inline constexpr const char* SKULL_KING_ALLY_SUMMON = "skull_king_ally_summon";
// Flying blades of the sword skill.
inline constexpr const char* FLYING_SWORD = "flying_sword";
// Drawn chain-lightning bolts of the purple lightning sword (at most six under one parent).
inline constexpr const char* CHAIN_LIGHTNING = "chain_lightning";
// The home island's wandering livestock (one animal per occupied livestock slot).
inline constexpr const char* ISLAND_LIVESTOCK = "island_livestock";
} // namespace GameGroups
