#pragma once
// LightStoneWall (scene res://scenes/entities/defense_tower/light_stone_wall): the building with by far
// the most health; an enemy projectile (or any shot that names its source enemy) that enters its hurt
// area is freed at the end of the frame, after the hit itself was applied to the wall.

#include "src/scenes/entities/defense_tower/heaven_building.hpp"

class Area2D;

class LightStoneWall : public HeavenBuilding {
    QM_CLASS(LightStoneWall, HeavenBuilding)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/defense_tower/light_stone_wall";
    static constexpr const char* PLACEABLE_ID = "light_stone_wall";
    static constexpr const char* DISPLAY_NAME = "天界石墙";
    static constexpr const char* WALL_GROUP = "light_stone_wall";

    LightStoneWall();
    const char* placeable_id() const override { return PLACEABLE_ID; }
    const char* display_name() const override { return DISPLAY_NAME; }
    const char* own_group() const override { return WALL_GROUP; }

    // What the wall does with an area that entered its hurt area.
    void block_projectile_area(Area2D* area);

protected:
    void _on_building_ready() override;

private:
    bool _blocking_connected = false;
};
