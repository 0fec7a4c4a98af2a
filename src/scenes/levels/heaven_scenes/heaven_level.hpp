#pragma once
// HeavenLevel (scene res://scenes/levels/heaven_scenes/heaven_scenes): the sky realm. Its map is drawn by
// hand (res://resources/world/heaven_map.json: cloud land, the marble plaza, the void-cloud rim, the
// decorations and the markers) into the tile layers "Ground", "Deco" and "NavigationLayer"; the map
// provider "HeavenGenerator" answers the endless worlds' spawners over it: the other world's camp spawner
// ("HeavenCampSpawner"), chest spawner ("HeavenChestSpawner") and enemy culler ("EnemyCuller"), with the
// realm "heaven" (camps and chests come back on every visit). The level adds:
//   - the gate on the bridge from the arrival islet, to be broken on the first visit (the flag
//     "heaven_gate_opened" is saved; the popup "天门已破" pauses the game until "继续");
//   - the void fall: walking off the drawn map starts the player's fall, landing stops it, and more than
//     3000 px of fall take the player home;
//   - a boss after every 80 counted kills of camp enemies, on land near the player;
//   - the placed objects of the realm "heaven" (the defence buildings), spawned from their records;
//   - the statue the invasion defends, the invasion controller, the mage and the craftsman.
// It is in the group "heaven" while it is in the tree.

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "src/scenes/levels/level.hpp"

class CanvasLayer;
class HeavenGate;
class HeavenMapProvider;
class Label;
class OtherWorldCampSpawner;
class OtherWorldEnemyCuller;
class OtherWorldTreasureChestSpawner;
class PanelConfirmDialog;
class TileMapLayer;

class HeavenLevel : public Level {
    QM_CLASS(HeavenLevel, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/heaven_scenes/heaven_scenes";
    static constexpr const char* MAP_PATH = "res://resources/world/heaven_map.json";
    static constexpr const char* GROUP = "heaven";
    static inline const Color ATMOSPHERE{0.78f, 0.82f, 0.95f, 1.0f};
    static constexpr double PLAYER_LIGHT_SCALE = 1.0;
    static constexpr int64_t KILLS_PER_CUMULATIVE_BOSS = 80;
    static constexpr const char* GATE_POPUP_TITLE = "天门已破";
    static constexpr const char* GATE_POPUP_TEXT = "一剑开天门，附近传来阵阵空间之力，仿佛就要被传送到某处！";
    static constexpr const char* GATE_POPUP_BUTTON = "继续";
    static constexpr const char* GATE_PAUSE_REASON = "heaven_gate";
    static constexpr const char* TITLE = "天界";
    static constexpr double VOID_FALL_MAX_DISTANCE = 3000.0;
    static constexpr double VOID_FALL_GRAVITY_SCALE = 1.0;
    static constexpr int BOSS_RING_MAX = 12;
    static constexpr double BOSS_NAV_FALLBACK_PX = 160.0;
    static constexpr const char* REALM = "heaven";
    static constexpr const char* MAGE_SCENE = "res://scenes/entities/npc/mage_npc";
    static constexpr const char* CRAFTSMAN_SCENE = "res://scenes/entities/npc/craftsman_npc";
    static constexpr const char* CAMP_SPAWNER = "HeavenCampSpawner";
    static constexpr const char* CHEST_SPAWNER = "HeavenChestSpawner";
    static constexpr const char* CULLER = "EnemyCuller";
    // The realm's fixed world seed: five camps on the far cloud fields, none on the plaza and none within
    // the safe zone round heaven's arrival (24 tiles, 384 px: the mage and the craftsman stand 4.5 tiles
    // from it, so every camp stands beyond a camp enemy's 300 px aggro range of them and of both arrivals,
    // and no cumulative boss comes there), and a ring of rim chests, the same on every visit.
    static constexpr int64_t WORLD_SEED = 5;
    static constexpr double CAMP_NOISE_THRESHOLD = 0.0;
    static constexpr double CAMP_SAFE_ZONE_TILES = 24.0;
    static constexpr double CHEST_NOISE_THRESHOLD = -0.3;

    int64_t generation_seed = WORLD_SEED;
    bool build_world_at_start = true;

    HeavenLevel();
    Kind get_level_kind() const override { return Kind::HEAVEN; }
    Vector2 get_player_spawn_position() const override;
    void shutdown_streamers() override;
    // The sky's composite shows (behind a swap's black screen it is made on a worker first).
    bool is_level_art_ready() const override;
    void finish_level_art() override;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

    void regenerate_world(int64_t seed_override = 0);
    int64_t get_world_generation_seed() const;
    // Ground at a position: a ground tile under any of the nine sample points (always, without a ground
    // layer in the tree).
    bool has_ground_at(Vector2 pos) const;
    // One kill heard on the event bus.
    void on_enemy_died(Node* enemy);
    // Tries the cumulative boss; answers whether one came.
    bool try_cumulative_boss();
    // Where a cumulative boss would stand near the player.
    Vector2 find_boss_position() const;
    // The depth a cumulative boss gets at the player's place.
    int64_t cumulative_boss_depth() const;

    // State (tests and the dev scene).
    int64_t get_cumulative_kills() const { return _cumulative_kills; }
    bool is_world_ready() const { return _world_ready; }
    bool is_returning() const { return _returning; }
    double get_void_fall_distance() const { return _void_fall_distance; }
    HeavenGate* get_gate() const;
    PanelConfirmDialog* get_gate_dialog() const { return _gate_dialog.get(); }
    HeavenMapProvider* get_map_provider() const { return _provider; }
    // The endless worlds' pieces the level holds (none when a scene has taken one away).
    OtherWorldCampSpawner* get_camp_spawner() const;
    OtherWorldTreasureChestSpawner* get_chest_spawner() const;
    OtherWorldEnemyCuller* get_culler() const;
    TileMapLayer* get_ground() const { return _ground; }
    Node2D* get_marker(const char* name) const;
    RandomNumberGenerator& rng() { return _rng; }

protected:
    void start_level() override;

private:
    void _build_map();
    void _fit_gate_bar(HeavenGate* gate) const;
    void _tune_world_pieces();
    Vector2 _marker_position(const std::string& name) const;
    void _sync_player_light();
    void _spawn_placed_objects();
    void _setup_gate();
    void _on_gate_defeated();
    void _close_gate_dialog();
    void _update_void_fall();
    Node2D* _find_player() const;
    void _move_player_to(const char* marker);

    TileMapLayer* _ground = nullptr;
    TileMapLayer* _water = nullptr;
    TileMapLayer* _deco = nullptr;
    HeavenMapProvider* _provider = nullptr;
    Node2D* _camps = nullptr;
    Node2D* _props = nullptr;
    Label* _title = nullptr;
    WeakRef<HeavenGate> _gate;
    WeakRef<PanelConfirmDialog> _gate_dialog;
    std::map<std::string, Vector2i> _marker_cells;
    RandomNumberGenerator _rng;
    int64_t _cumulative_kills = 0;
    double _void_fall_distance = 0.0;
    double _last_player_y = 0.0;
    bool _returning = false;
    bool _world_ready = false;
    Connection _enemy_died;
    Connection _gate_defeated;
};
