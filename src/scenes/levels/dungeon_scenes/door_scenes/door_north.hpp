#pragma once
// DoorNorth (scene res://scenes/levels/dungeon_scenes/door_scenes/door_north): a stand-alone door body
// with a sprite and a collision shape that opens and closes on each press of the attack action. It
// closes itself when it enters the tree. Rooms switch their own doors; none of them uses this one.

#include "engine/physics/physics_body_2d.hpp"

class CollisionShape2D;
class Sprite2D;

class DoorNorth : public StaticBody2D {
    QM_CLASS(DoorNorth, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/dungeon_scenes/door_scenes/door_north";
    static constexpr const char* ART = "res://assets/Tileset/dungeon/dungeon_atlas";

    DoorNorth();

    bool door_open = false;
    void set_door_open(bool open);

    void _enter_tree() override;
    void _unhandled_input(InputEvent& event) override;

    Sprite2D* get_sprite() const { return _sprite; }
    CollisionShape2D* get_shape() const { return _shape; }

private:
    Sprite2D* _sprite = nullptr;
    CollisionShape2D* _shape = nullptr;
};
