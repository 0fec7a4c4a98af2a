#pragma once
// MyIslandScene (scene res://scenes/levels/my_island_scene/my_island_scene, Game::MY_ISLAND_SCENE): the
// player's own island, a small walled hub of grass. Its children: the ground tile layers "Ground" and
// "Ground2" (the ground placed objects stand on), the pond ("Water", group "fishing_water"), "CorpseLayer", "YSort"
// with the player's things: "Enemies", the farm ("MyIslandFarmVisuals" with its plot and hen grids and the livestock
// spawner), the farmhouse ("FarmBuilding"), the planting box ("PlantingBox"), the way down to the dungeon
// ("DungeonEntrance") and the point a player coming back from it stands on ("DungeonReturnPoint"), the
// rescued characters with their switch ("MyIslandRescueNpcs"); the walls ("Walls") and the drifting
// clouds ("Clouds"). Later stations join the YSort.

#include "src/scenes/levels/level.hpp"

class MyIslandFarmVisuals;
class TileMapLayer;

class MyIslandScene : public Level {
    QM_CLASS(MyIslandScene, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/my_island_scene/my_island_scene";
    static constexpr int HALF_WIDTH_TILES = 32;
    static constexpr int HALF_HEIGHT_TILES = 13;
    static constexpr float WALL = 16.0f;

    MyIslandScene();

    Kind get_level_kind() const override { return Kind::OWN_ISLAND; }
    bool is_hub() const override { return true; }
    std::string get_music_name() const override { return "森林白天bgm"; }
    Vector2 get_player_spawn_position() const override { return {0.0f, 40.0f}; }

    MyIslandFarmVisuals* get_farm_visuals() const { return _farm; }
    TileMapLayer* get_ground() const { return _ground; }
    void _draw() override;

protected:
    // Opened alone, the level brings its own player.
    void start_level() override {
        add_player_when_missing();
        Level::start_level();
    }

private:
    TileMapLayer* _ground = nullptr;
    TileMapLayer* _ground2 = nullptr;
    MyIslandFarmVisuals* _farm = nullptr;
};
