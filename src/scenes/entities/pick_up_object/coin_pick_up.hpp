#pragma once
// CoinPickUp: a single coin lying in the world, with the same hop as `PickUp`; touching or gathering it
// starts the coin flight of one coin. (Loot drops coins as item pickups of the coin template; this is
// the light form for effects that scatter single coins.)

#include "engine/physics/area_2d.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/pick_up_object/pickup_hop.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"

class AnimationPlayer;
class CollisionShape2D;
class Sprite2D;

class CoinPickUp : public Area2D, public RegisteredPickup, public PickupQualityVisuals {
    QM_CLASS(CoinPickUp, Area2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/pick_up_object/coin_pick_up";

    CoinPickUp();

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

    double max_lifetime_sec = 120.0;

    void launch(Vector2 direction, double speed, double initial_height = 20.0);
    bool try_auto_collect(Node* player) override;
    bool is_coin_pickup() const override { return true; }
    bool can_be_taken_by(const InventoryData&) const override { return true; }
    Node2D* as_node() override { return this; }
    void apply_pickup_quality_visuals() override;
    bool is_collecting() const { return _collecting; }
    const PickupHop& get_hop() const { return _hop; }

private:
    PickupHop _hop;
    bool _collecting = false;
    bool _registered = false;
    Vector2 _base_sprite_position;
    Sprite2D* _sprite = nullptr;
    CollisionShape2D* _shape = nullptr;
    AnimationPlayer* _anim = nullptr;
};
