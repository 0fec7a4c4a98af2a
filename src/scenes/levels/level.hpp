#pragma once
// Level: the base of every level scene the game scene hosts (the outer island, the own island, dungeon
// floors, mines, caves, the deep jungle, the other world, heaven, and the walled test room). The game
// scene (`Game`) holds exactly one current level as the first child of its "LevelContainer"; it finds the
// level's sorted layer, puts the player into it, and asks the level the hooks below.
//
// Every level has:
//   "Enemies"         root of the level's enemies                                    (`enemies`)
//   "YSort"           layer sorted by height: player, enemies, pickups, pets and placed objects stand in it
//   "CorpseLayer"     where corpses lie; the level that started last publishes it as `corpse_layer()`
//   "NavigationLayer" the tile layer that carries the navigation cells (hidden in game; optional)
//   "CanvasModulate"  the level's colour tint (optional)
// A hub level (the outer island, the own island) also has the children "DayNightCycle" and
// "NightSpawner"; the level exposes what the game scene needs of them through the island hooks below.
//
// Life cycle:
//   1. the game scene (or a transition) builds the level from its registered path and adds it to
//      "LevelContainer";
//   2. `_ready` runs `start_level()` once: the default takes the first node of the group "player",
//      publishes the corpse layer and hides the navigation layer and the colour tint. A subclass that
//      replaces it repeats the first three actions (`adopt_common_nodes`, `publish_corpse_layer`) and
//      usually shows the tint instead;
//   3. a hub may be taken out of the tree while the player visits a dungeon or a world and be added back
//      later: it does not start again, so its corpse layer is not published again (while it is detached
//      nobody gets it, and enemies put their corpses into their own parent);
//   4. before the game scene frees a level it calls `shutdown_streamers()`, and `on_level_leaving()`
//      right before it detaches or frees it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"

class TileMapLayer;
class PlayerBody;

class Level : public Node2D {
    QM_CLASS(Level, Node2D)

public:
    // What the game scene's level queries answer for a level (the kind decides banner, music, the player's
    // light, hub keeping and the rebinding rules).
    enum class Kind {
        OTHER,        // a level of none of the kinds below; counts as a hub when it is the current level
        OUTER_ISLAND, // hub: the procedural island
        OWN_ISLAND,   // hub: the player's own island (placed buildings, workshops)
        DUNGEON,      // dungeon floors, mines, caves, the boss challenge
        DEEP_JUNGLE,
        OTHER_WORLD,
        HEAVEN,
    };

    Level() = default;

    void _ready() override;

    // Whether a level that makes its own player when opened alone does so (tests of a level without a
    // player: off).
    bool make_player_when_alone = true;

    // The corpse layer of the level that started last, while that layer is inside the tree; none otherwise.
    static Node2D* corpse_layer();

    Node2D* get_enemies_root() const { return _enemies; }
    Node2D* get_y_sort() const { return _y_sort; }
    Node2D* get_corpse_layer_node() const { return _corpse_layer; }
    TileMapLayer* get_navigation_layer() const { return _navigation_layer; }
    Node* get_canvas_modulate() const { return _canvas_modulate; }
    // The player found when the level started (none when it has gone since).
    PlayerBody* get_player() const;

    // ---------------------------------------------------------------- hooks: what the level is
    // The kind of the level. Default: OTHER.
    virtual Kind get_level_kind() const { return Kind::OTHER; }
    // Whether the level has a room grid (dungeon floors, mines and other generated levels count as
    // dungeon kind through it). Default: no.
    virtual bool has_dungeon_grid() const { return false; }
    // Whether the art the level makes in its first frames (behind a swap's black screen) is all made:
    // the swap's fade-in waits for it. Default: made with the load.
    virtual bool is_level_art_ready() const { return true; }
    // Makes at once what is_level_art_ready() still waits for: the swap's wait has reached its limit, and
    // the black screen goes only once the level's art is whole. Default: nothing to make.
    virtual void finish_level_art() {}
    // The floor shown for a dungeon-kind level; 0 lets the game scene use its own depth. Default: 0.
    virtual int64_t get_dungeon_depth() const { return 0; }
    // A cave's title ("神秘洞窟" ...) and its current intensity; empty / 0 for other levels.
    virtual std::string get_cave_label() const { return ""; }
    virtual int64_t get_current_intensity() const { return 0; }
    // The boss challenge's depth; 0 for other levels.
    virtual int64_t get_challenge_depth() const { return 0; }
    // Whether the level is a hub that stays detached (not freed) while the player visits a level reached
    // from it (the outer island, the own island). Default: no.
    virtual bool is_hub() const { return false; }
    // The name of the level's own music track; empty keeps what the game scene plays. Default: empty.
    virtual std::string get_music_name() const { return ""; }

    // ---------------------------------------------------------------- hooks: the island clock
    // The day of the level's day-night cycle ("DayNightCycle"); 0 when the level has none. Default: 0.
    virtual int64_t get_clock_day() const { return 0; }
    // Whether that cycle is in its night phase. Default: no.
    virtual bool is_clock_night() const { return false; }
    // Whether the cycle wants the player's point light on at night. Default: no.
    virtual bool enables_player_light_at_night() const { return false; }
    // The cycle's phase signal (true: night began), or none when the level has no cycle. Default: none.
    virtual Signal<bool>* clock_phase_changed_signal() { return nullptr; }
    // The survival day the level itself counts (0: none; the game scene then reads the clock). Default: 0.
    virtual int64_t get_current_survival_day() const { return 0; }
    // Brings the level's day in step with the profile before the game scene reads it. Default: nothing.
    virtual void sync_survival_day_with_profile() {}
    // Whether the level has a night spawner ("NightSpawner") beside its cycle. Default: no.
    virtual bool has_night_spawner() const { return false; }
    // Sets the night spawner's day (before the pending boss is worked out). Default: nothing.
    virtual void set_spawner_day(int64_t day) { (void)day; }
    // The latest uncleared milestone day up to the current day; 0 for none. Default: 0.
    virtual int64_t get_active_boss_milestone() const { return 0; }
    // The recall stone: the cycle back to day 1 (announcing it) and the uncleared milestone bosses dropped.
    // Answers false when the level has no cycle and spawner. Default: false.
    virtual bool rewind_island_clock() { return false; }

    // ---------------------------------------------------------------- hooks: entering and leaving
    // Where a new player body stands when the game scene has to create one. Default: the origin.
    virtual Vector2 get_player_spawn_position() const { return {}; }
    // Configures the level for an entry on `day` (the deep jungle) before it is added. Default: nothing.
    virtual void configure_for_entry(int64_t day) { (void)day; }
    // A dungeon floor: its depth, and whether the player arrives in the boss room (a floor up). Default:
    // nothing.
    virtual void configure_dungeon_floor(int64_t depth, bool spawn_in_boss_room) {
        (void)depth;
        (void)spawn_in_boss_room;
    }
    // A mine: floor 1, combat off, 16 to 24 rocks of the given minerals (empty: any), its title.
    virtual void configure_mine(const std::vector<std::string>& mineral_filter, const std::string& label) {
        (void)mineral_filter;
        (void)label;
    }
    // A cave: its title and its intensity range.
    virtual void configure_cave(const std::string& label, int64_t start_intensity, int64_t max_intensity) {
        (void)label;
        (void)start_intensity;
        (void)max_intensity;
    }
    // The boss challenge of `depth`.
    virtual void configure_boss_challenge(int64_t depth) { (void)depth; }
    // The deep jungle's reset (day 1, new seed, world regenerated). Answers whether the level has one.
    virtual bool rewind() { return false; }
    // After a return to the hub, at the end of the frame: the deep-jungle passage, then the island boss
    // (`refresh_boss_when_nav_ready` waits for the navigation map). Defaults: nothing.
    virtual void refresh_deep_jungle_passage() {}
    virtual void refresh_boss_when_nav_ready() {}
    // Stops every streamer and spawner of the level for good (before it is freed or released). Default:
    // nothing.
    virtual void shutdown_streamers() {}
    // Called after the player body was put into the level and bound (first entry and every swap back).
    virtual void on_player_bound(PlayerBody* player) { (void)player; }
    // Called right before the game scene detaches or frees the level.
    virtual void on_level_leaving() {}
    // Called when the game scene's way out (to the main menu, a reload) was refused, mostly because the
    // complete save before it failed: this level stays current and play goes on in it. A level that
    // covered itself for the way out (a loading screen, a paused arena) opens up again. Default: nothing.
    virtual void on_scene_change_refused() {}

protected:
    // The start step, run once from `_ready`. Default: adopt the common nodes, take the player, publish
    // the corpse layer, hide the navigation layer and the colour tint.
    virtual void start_level();
    // Finds the common children by name (a direct child or anywhere below) and takes the first node of
    // the group "player"; subclasses that build their nodes later call it again.
    void adopt_common_nodes();
    // A level opened on its own (`--scene`, no game scene round it to bring a player): a new player from
    // the player scene in "YSort" at `get_player_spawn_position()`, when the tree holds no game scene and
    // no player. Answers the player made, or none.
    PlayerBody* add_player_when_missing();
    // Makes this level's corpse layer the one every enemy uses.
    void publish_corpse_layer();

    Node2D* _enemies = nullptr;
    Node2D* _y_sort = nullptr;
    Node2D* _corpse_layer = nullptr;
    TileMapLayer* _navigation_layer = nullptr;
    Node* _canvas_modulate = nullptr;
    ObjectID _player_id;
};
