#pragma once
// ElementCrystal (res://scenes/tools/staff_scene/element_staff/element_crystal): what the element staff's
// skill sets on its owner. It circles 30 px above the owner (radius 16 px, 1 rad/s), trails it smoothly
// and fires a wave of element orbs at the nearest enemies at once, 0.15 s later and then every second,
// for as long as it lives: on the player's account for the player and an ally summon (orbs join the
// player's parent and search around the player), at the player for a hostile clone (only while the
// player is within range of the clone).
//
// It has no duration: it ends through `end_now` (a clone that dies), when its owner is gone, or when it
// leaves the scene tree (a level its owner left behind); ending clears the owner's crystal slot and
// emits `finished` once.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"
#include "src/scenes/tools/staff_scene/staff_summon_holders.hpp"

class ItemDataTool;
class RandomNumberGenerator;
class Sprite2D;

class ElementCrystal : public Node2D {
    QM_CLASS(ElementCrystal, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/element_staff/element_crystal";
    static constexpr const char* TEXTURE = "res://assets/Effects/element_crystal";
    static constexpr double FIRST_WAVE_GAP_SEC = 0.15;
    static constexpr double MIN_WAVE_INTERVAL_SEC = 0.15;
    static constexpr double MIN_DAMAGE_MULT = 0.1;
    static constexpr double MIN_FOLLOW_RATE = 0.01;
    static constexpr double TRAVEL_BUDGET_MULT = 1.2;
    static constexpr int64_t NO_ITEM_DAMAGE = 10;

    ElementCrystal();

    double orbit_radius = 16.0;
    double orbit_height = -30.0;
    double orbit_speed = 1.0;
    double follow_smooth_rate = 3.0;
    double wave_interval_sec = 1.0;
    int orbs_per_wave = 1;
    double orb_spread_deg = 48.0;
    double orb_speed = 200.0;
    double target_range = 520.0;

    Signal<> finished;

    // Starts the crystal right after it was added to the level.
    void begin(Node2D* owner_node, std::shared_ptr<ItemDataTool> tool_data, double damage_mult = 1.0);
    void end_now() { _end(); }
    bool is_ended() const { return _ended; }

    // The owner's crystal slot (the player's registry or a clone's ElementCrystalHolder).
    static Node* get_crystal_of(Node* owner);
    static void register_crystal_on(Node* owner, Node* crystal);
    static void clear_crystal_on(Node* owner, Node* crystal);

    // r = target_range x the item's range multiplier (not finite or not positive: 1).
    double get_effective_range() const;
    int64_t get_orb_damage() const;
    double get_damage_mult() const { return _damage_mult; }
    double get_fire_countdown() const { return _fire_countdown; }
    int get_waves_fired() const { return _waves; }
    Node2D* get_owner_node() const { return _owner.get(); }
    // Tests fix the orbit's start angle.
    void set_random_generator(RandomNumberGenerator* rng) { _rng = rng; }

    void _process(double delta) override;
    void _exit_tree() override;

private:
    void _fire_wave();
    void _end();

    WeakRef<Node2D> _owner;
    WeakRef<Node> _account_player;
    WeakRef<Node2D> _defender;
    WeakRef<Node> _registered_on;
    std::shared_ptr<ItemDataTool> _tool_data;
    double _fire_countdown = 0.0;
    double _angle = 0.0;
    double _damage_mult = 1.0;
    Vector2 _anchor;
    bool _begun = false;
    bool _ended = false;
    int _waves = 0;
    Sprite2D* _sprite = nullptr;
    RandomNumberGenerator* _rng = nullptr;
};
