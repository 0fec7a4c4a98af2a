#pragma once
// MistJungleDeepLevel (scene res://scenes/levels/mist_jungle_deep/mist_jungle_deep_scene, root
// "MistJungleDeep"): the deep jungle, "迷雾丛林深处", the endless dark forest beyond the island's passage,
// where it is always night. The game scene creates it once the island lord's daughter is rescued, hands it
// the island's survival day (`configure_for_entry`, which also draws a fresh seed) and adds it. The level
// builds one world from that seed: the deep-jungle streamer, the enemy culler, the camp spawner (camps
// scaled by the survival day and the distance), the chest spawner and the shady merchant spawner. The
// day label shows "深处 · 第%d天". The characters of active rescue quests are placed somewhere in the
// forest for the player to find. The recall scroll rewinds it (`rewind`): day 1, a new world round the
// player where he stands, the saved camps and chests forgotten. The way out, the portal by the start,
// leads back to the main menu.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "src/scenes/levels/level.hpp"

class Button;
class CanvasLayer;
class CanvasModulate;
class DayNightCycle;
class InfiniteJungleDeepStreamer;
class JungleCampSpawner;
class JungleDeepEnemyCuller;
class JungleShadyMerchantSpawner;
class JungleTreasureChestSpawner;
class Label;
class TextureProgressBar;
class TileMapLayer;

class MistJungleDeepLevel : public Level {
    QM_CLASS(MistJungleDeepLevel, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/mist_jungle_deep/mist_jungle_deep_scene";
    static constexpr const char* ROOT_NAME = "MistJungleDeep";
    static constexpr const char* GROUP = "mist_jungle";
    static constexpr const char* PLAYER_SCENE = "res://scenes/entities/player/player";
    static constexpr const char* DAY_LABEL = "深处 · 第%d天";
    static constexpr Color NIGHT_COLOR{0.35f, 0.42f, 0.55f, 1.0f};
    static constexpr int RESCUE_SPAWN_MAX_ATTEMPTS = 40;
    static constexpr double RESCUE_RETRY_SEC = 0.25;
    static constexpr const char* RESCUE_ISLAND_LORD_QUEST_ID = "rescue_island_lord";
    static constexpr const char* RESCUE_ISLAND_LADY_QUEST_ID = "rescue_island_lady";
    static constexpr const char* RESCUE_BUTCHER_QUEST_ID = "rescue_butcher";
    // The way back stands this far above the start.
    static constexpr Vector2 EXIT_OFFSET{0.0f, -56.0f};

    struct RescueRow {
        const char* quest_id;
        const char* rescue_id;
        const char* scene;
        double distance_tiles;
        int64_t angle_salt;
    };
    static const RescueRow RESCUE_TABLE[3];

    int64_t generation_seed = 0;
    int64_t survival_day = 1;
    // Whether start-up makes a player in "YSort" when the scene has none (tests of the world alone: off).
    bool create_player_when_missing = true;

    MistJungleDeepLevel();

    void _enter_tree() override;
    void _exit_tree() override;

    Kind get_level_kind() const override { return Kind::DEEP_JUNGLE; }
    int64_t get_current_survival_day() const override { return std::max<int64_t>(1, survival_day); }
    void configure_for_entry(int64_t day) override;
    bool rewind() override;
    void shutdown_streamers() override;
    // As shutdown_streamers, with the forest (every tree and decoration, the parked ones too) handed out
    // of the tree unfreed: a whole window holds some 150,000 nodes, which the caller frees over later frames.
    std::vector<std::unique_ptr<Node>> shutdown_taking_forest();
    Vector2 get_player_spawn_position() const override;

    // The rescue characters' placement: every row, and the cell a row's character would stand on.
    void run_rescue_check();
    Vector2i find_rescue_cell(double distance_tiles, int64_t angle_salt) const;
    Node* get_placed_rescue_npc(const std::string& rescue_id) const;
    int get_failed_searches(const std::string& quest_id) const;

    struct WorldCounts {
        int chunks = 0, camps = 0, chests = 0, merchants = 0, pooled_trees = 0;
    };
    WorldCounts world_counts() const;

    InfiniteJungleDeepStreamer* get_streamer() const { return _streamer; }
    JungleCampSpawner* get_camp_spawner() const { return _camps; }
    JungleTreasureChestSpawner* get_chest_spawner() const { return _chests; }
    JungleShadyMerchantSpawner* get_merchant_spawner() const { return _merchants; }
    JungleDeepEnemyCuller* get_culler() const { return _culler; }
    TileMapLayer* get_ground() const { return _ground; }
    Label* get_day_label() const { return _day_label; }

protected:
    void start_level() override;

private:
    void _build_world();
    void _show_day();
    void _apply_clouds();
    void _check_row(size_t row);
    void _schedule_row_retry(size_t row);
    void _on_quest_accepted(const std::string& quest_id);
    void _light_player();
    Node2D* _resolve_player() const;
    bool _walkable(Vector2i cell) const;

    TileMapLayer* _ground = nullptr;
    CanvasModulate* _tint = nullptr;
    Node2D* _camps_root = nullptr;
    Node2D* _props_root = nullptr;
    Node* _clouds = nullptr;
    InfiniteJungleDeepStreamer* _streamer = nullptr;
    JungleCampSpawner* _camps = nullptr;
    JungleTreasureChestSpawner* _chests = nullptr;
    JungleShadyMerchantSpawner* _merchants = nullptr;
    JungleDeepEnemyCuller* _culler = nullptr;
    DayNightCycle* _cycle = nullptr;
    CanvasLayer* _hud = nullptr;
    Label* _day_label = nullptr;
    TextureProgressBar* _phase_bar = nullptr;
    Button* _skip = nullptr;
    Connection _quest_connection;
    std::map<std::string, ObjectID> _placed;
    std::map<std::string, int> _failed;
};
