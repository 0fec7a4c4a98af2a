#pragma once
// Small props the island streamer scatters on walkable cells (and dungeon rooms place): two glowing
// mushrooms that burst when stepped on or hit and drop a cooking ingredient, a gravestone with a random
// look, and a torch. None blocks navigation; a burst mushroom's cell stays empty on the island.

#include <cstdint>
#include <string>

#include "engine/physics/physics_body_2d.hpp"
#include "src/components/combat_links.hpp"

class Area2D;
class CollisionShape2D;
class HealthComponent;
class HurtArea2D;
class PointLight2D;
class Sprite2D;

class Mushroom : public StaticBody2D, public CombatDamageTarget {
    QM_CLASS(Mushroom, StaticBody2D)

public:
    static constexpr const char* BLUE_SCENE = "res://scenes/decorations/blue_mushroom";
    static constexpr const char* RED_SCENE = "res://scenes/decorations/red_mushroom";
    static constexpr const char* BLUE_ITEM = "res://resources/items/ingredients/蓝色蘑菇";
    static constexpr const char* RED_ITEM = "res://resources/items/ingredients/红色蘑菇";
    static constexpr int64_t STEP_SOUND_MIN_MSEC = 80;
    static constexpr int64_t MAX_HEALTH = 3;

    explicit Mushroom(bool blue = true);

    int64_t drop_amount_min = 1;
    int64_t drop_amount_max = 2;

    void _enter_tree() override;
    void _process(double delta) override;

    void take_damage(int64_t amount, bool is_critical) override;
    void drop_mushroom();
    bool is_dead() const { return _dead; }
    HealthComponent* get_health_component() const { return _health; }

private:
    void _step();
    void _burst();

    std::string _item_path;
    Sprite2D* _sprite = nullptr;
    CollisionShape2D* _shape = nullptr;
    HealthComponent* _health = nullptr;
    HurtArea2D* _hurt = nullptr;
    PointLight2D* _light = nullptr;
    bool _dead = false;
    int64_t _last_step_msec = -999;
};

class Grave : public Node2D {
    QM_CLASS(Grave, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/decorations/grave";
    Grave();
    void _enter_tree() override;
    int get_region_index() const { return _region; }

private:
    Sprite2D* _sprite = nullptr;
    int _region = 0;
};

class Torch : public Node2D {
    QM_CLASS(Torch, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/decorations/torch";
    Torch();
    void _enter_tree() override;

private:
    PointLight2D* _light = nullptr;
    bool _registered = false;
};
