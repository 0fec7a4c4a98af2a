#pragma once
// PickUp: an item stack lying in the world (enemy loot, ore, wood, fish, rewards, coin piles). It hops
// out of its source, shows its icon (a small pile for a stack, the star outline and enhance glow for
// gear) and moves its stack into the player's backpack when the player walks over it or an auto-collect
// effect gathers it. Coins are pickups of the coin template: collecting them starts the coin flight that
// credits the wallet. It frees itself after `max_lifetime_sec` (the clock runs while paused).
//
// Children: "Shadow" and "Sprite" (Sprite2D), "CollisionShape2D", "AnimationPlayer" with "drop" and
// "idle". The area itself (layer PICKUPS) watches the player's hurt area (PLAYER_HURT).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/area_2d.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/pick_up_object/pickup_hop.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"

class AnimationPlayer;
class CollisionShape2D;
class Sprite2D;

class PickUp : public Area2D, public RegisteredPickup, public PickupQualityVisuals {
    QM_CLASS(PickUp, Area2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/pick_up_object/pick_up";
    static constexpr int MAX_STACK_SPRITE_VISUALS = 3;
    static constexpr float STACK_VISUAL_SPREAD_PX = 2.5f;
    static constexpr int64_t FULL_INVENTORY_NOTIFY_COOLDOWN_MSEC = 1500;
    static constexpr double DEFAULT_LIFETIME_SEC = 120.0;
    // The collision shape comes on (and the float starts) this long after the pickup enters the world.
    static constexpr double COLLISION_DELAY_SEC = 0.5;
    static constexpr double DROP_ANIMATION_SEC = 0.25;
    static constexpr float ICON_WORLD_SIZE = 16.0f;

    PickUp();

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

    // The carried stack; assigning re-applies the visuals once the pickup is in the world.
    const SlotRef& get_slot_data() const { return _slot; }
    void set_slot_data(SlotRef slot);
    // For a coin pile: the coins it is worth (its quantity only sets how many are drawn).
    int64_t coin_credit_amount = 0;
    double max_lifetime_sec = DEFAULT_LIFETIME_SEC;

    // Throws it: ground velocity = direction x speed, a hop from `initial_height`.
    void launch(Vector2 direction, double speed, double initial_height = 20.0);
    // Collects without the full-backpack notice; false when nothing was taken.
    bool try_auto_collect(Node* player) override;
    // Collects as a touch does (with the throttled notice).
    bool try_collect(Node* player, bool show_full_text);
    bool is_coin_pickup() const override;
    bool can_be_taken_by(const InventoryData& inventory) const override;
    Node2D* as_node() override { return this; }
    void apply_pickup_quality_visuals() override;
    void disable_collision();

    const PickupHop& get_hop() const { return _hop; }
    bool is_collecting() const { return _collecting; }
    // Sprites drawn (the main one and the pile's extras).
    int get_visible_sprite_count() const;

private:
    void _apply_visuals();
    void _clear_pile();
    void _update_processing();
    void _on_area_entered(Area2D* area);
    void _on_collision_timer();
    void _notify_full();
    void _sync_pile_to_main();

    SlotRef _slot;
    PickupHop _hop;
    bool _collecting = false;
    bool _registered = false;
    int64_t _last_full_notice_msec = -999999;
    Vector2 _base_sprite_position;
    bool _base_recorded = false;
    Sprite2D* _sprite = nullptr;
    Sprite2D* _shadow = nullptr;
    CollisionShape2D* _shape = nullptr;
    AnimationPlayer* _anim = nullptr;
    std::vector<Sprite2D*> _pile;
    std::vector<Vector2> _pile_offsets;
};

// The player node an area belongs to (the area itself or one of its few ancestors in the player group).
Node* pickup_find_player_owner(Node* area);
