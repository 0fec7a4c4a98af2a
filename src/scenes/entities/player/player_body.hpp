#pragma once
// PlayerBody: the base of the node the player walks, fights and dies with (`Player`, and whatever body
// a later mode gives the player). It is what the player manager, the container service, the combat
// components and the HUD talk to; each of those sees the body through the hooks below, which the
// concrete body overrides. Every hook has a default that a body without the matching component would
// answer, so a test body overrides only what its test needs.
//
// Life cycle, as the game scene drives it:
//   1. the level's factory builds the body; `_ready` builds its components (health, buffs, stats,
//      hurt area, tool pivot) and joins the group GameGroups::PLAYER;
//   2. the game scene binds it (`PlayerManager::set_player`, inventories, HUD, camera);
//   3. on a level swap the old body is freed after the game scene kept its buffs (`serialize_buffs`)
//      and the next body takes them.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class HealthComponent;
class InventoryData;
class InventoryDataEquip;
class ItemData;
class ItemDataEquip;
class ItemDataTool;

// What the body asks of services that other parts of the game provide. Each is a node under the root,
// found by its NODE_NAME and tested for the interface; a missing one is skipped as the comment says.

// The placed-object service (placing a building from the backpack). Without it: never placing.
class PlacementModeSource {
public:
    static constexpr const char* NODE_NAME = "PlacedObjectManager";
    virtual ~PlacementModeSource() = default;
    virtual bool is_placement_mode_active() const = 0;
    // Places the object being positioned; false when the spot refuses it.
    virtual bool confirm_placement() = 0;
};

// The skill tree's side of the body. Without it: no roll-reload, regeneration or gather bonus, and the
// maximum health stays what the health component holds.
class SkillTreeBodyLink {
public:
    static constexpr const char* NODE_NAME = "SkillTreeManager";
    virtual ~SkillTreeBodyLink() = default;
    // Fraction 0..1 taken off the roll reload (the body limits it to 0.5).
    virtual double get_roll_reload_reduction_percent_bonus() const { return 0.0; }
    // Health healed per second by skills.
    virtual double get_health_regen_bonus() const { return 0.0; }
    virtual double get_gather_efficiency_bonus(int64_t weapon_kind) const {
        (void)weapon_kind;
        return 0.0;
    }
    virtual int64_t weapon_kind_of(Node* player) const {
        (void)player;
        return 0;
    }
    // Sets the maximum health from the skill tree.
    virtual void apply_to_health_component(HealthComponent* health) { (void)health; }
    // Emitted when the learnt skills change.
    Signal<> skills_changed;
};

// Something in the world the player can interact with (chests, stands, portals, NPCs, the training
// post). It is in the group GameGroups::INTERACTABLE; the body keeps `can_interact` true on the one
// target it chose and false on the others.
class PlayerInteractable {
public:
    virtual ~PlayerInteractable() = default;
    virtual void set_can_interact(bool can) = 0;
    virtual void interact() = 0;
    // Called when the player walks out of reach (a chest closes). Default: nothing.
    virtual void close_chest() {}
    // Called on Escape (the phone's back key) while this is the player's target and no panel or menu is
    // open: closes what it shows over the world and answers true; false lets the key open the pause menu.
    // Default: nothing to close.
    virtual bool close_on_escape() { return false; }
};

class PlayerBody : public CharacterBody2D,
                   public PlayerInventoryHolder,
                   public KnockBackTarget,
                   public OutgoingDamageSource,
                   public ItemUseTarget {
    QM_CLASS(PlayerBody, CharacterBody2D)

public:
    static constexpr double MAX_DAMAGE_REDUCTION = 0.8;
    static constexpr double SPEED_RUN = 85.0;
    static constexpr double MAX_MOVE_SPEED_MULT = 2.0;
    static constexpr double ROLL_RELOAD_COST = 3.0;

    PlayerBody() = default;

    // The live player: the player manager's bound body, else the first body of the player group.
    static PlayerBody* live_player();

    // ---------------------------------------------------------------- inventories
    // The backpack and the worn equipment the body carries; the container service hands them over.
    std::shared_ptr<InventoryData> get_inventory_data() const override { return _inventory; }
    void set_inventory_data(std::shared_ptr<InventoryData> inventory) override { _inventory = std::move(inventory); }
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return _equip_inventory; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> inventory) override {
        _equip_inventory = std::move(inventory);
    }
    bool is_holder_valid() const override { return is_inside_tree() && !is_queued_for_deletion(); }

    // ---------------------------------------------------------------- stats
    // Called by the stats component after it rebuilt the defence from gear and buffs. Default: stores it.
    virtual void set_defence(int64_t defence) { _defence = defence; }
    virtual void set_defence_buff_bonus(int64_t bonus) { _defence_buff_bonus = bonus; }
    // The defence the damage formula takes off an incoming hit.
    virtual int64_t get_total_defence() const { return _defence + _defence_buff_bonus; }
    // Re-applies move speed and the tool's attack speed after a buff or gear change. Default: nothing.
    virtual void refresh_stats_from_buffs() {}
    // Fraction 0..MAX_DAMAGE_REDUCTION taken off incoming damage. Default: none.
    virtual double get_damage_reduction_percent() const { return 0.0; }
    virtual double get_skill_cooldown_multiplier() const { return 1.0; }
    // The body's combined multipliers, read by the stats component and the tool. Defaults: neutral.
    virtual double get_attack_speed_multiplier() const { return 1.0; }
    virtual double get_move_speed_multiplier() const { return 1.0; }
    virtual double get_roll_reload_multiplier() const { return 1.0; }
    // The gathering affixes of what the body holds: a rock's fortune drop chance and a tree's cleave chance
    // (0..1). Defaults: none.
    virtual double get_mining_fortune_drop_chance() const { return 0.0; }
    virtual double get_chopping_cleave_chance() const { return 0.0; }
    // The item the body holds as its tool, and the wielded tool scene (none for neither).
    virtual std::shared_ptr<ItemData> get_equipped_tool_data() const { return nullptr; }
    virtual Node* get_current_tool_node() const { return nullptr; }

    // ---------------------------------------------------------------- combat
    // Incoming damage from an enemy hit, a bullet or a hazard. `invincible_time` is the grace period the
    // hit grants; `ignore_invincible` lets damage over time pass through it. Default: ignored.
    virtual void take_damage(int64_t amount, double invincible_time, bool ignore_invincible, Node* attacker) {
        (void)amount;
        (void)invincible_time;
        (void)ignore_invincible;
        (void)attacker;
    }
    // A push away from `source_position`. Default: none.
    void knock_back(Vector2 source_position, double power) override {
        (void)source_position;
        (void)power;
    }
    // The body's outgoing hit for a rolled raw damage (buffs, critical). Default: the raw damage.
    DamageHitResult compute_outgoing_damage_detailed(int64_t raw) override {
        DamageHitResult r;
        r.damage = raw;
        return r;
    }
    // Heal from what the weapon dealt (lifesteal). Default: none.
    virtual void apply_lifesteal_from_weapon_damage(int64_t dealt) { (void)dealt; }

    // ---------------------------------------------------------------- weapons
    // Puts the tool (an `ItemDataTool`, or none for the bare hand) into the body's hand.
    virtual void equip_tool(const std::shared_ptr<ItemDataTool>& tool) { (void)tool; }
    // The same from an inventory item (ItemUseTarget): `source` is the item it was resolved from.
    void equip_tool(const std::shared_ptr<ItemDataTool>& tool, const std::shared_ptr<ItemData>& source) override {
        (void)source;
        equip_tool(tool);
    }
    bool is_player() const override { return true; }
    // The worn piece's visual (ItemUseTarget and the player manager's equipment refresh). Default: none.
    virtual void equip_helmet(const std::shared_ptr<ItemDataEquip>& helmet) { (void)helmet; }
    virtual void equip_armor(const std::shared_ptr<ItemDataEquip>& armor) { (void)armor; }
    // Called by a sword when its third slash ends (the finisher's follow-up). Default: nothing.
    virtual void complete_sword_combo_finisher() {}
    // Where the body aims, as a unit vector (mouse, touch aim assist or facing). Default: right.
    virtual Vector2 get_aim_direction() const { return {1.0f, 0.0f}; }
    // Where the body's hands are in world space (weapons spawn their shots from here).
    virtual Vector2 get_hand_global_position() const { return get_global_position(); }

    virtual Vector2 get_body_global_position() const { return get_global_position(); }

    // ---------------------------------------------------------------- what the player manager asks
    // Defaults are what a body without the matching component answers.
    // Buffs: the skill-cooldown factor (1 neutral), whether a buff runs, and its remaining seconds.
    virtual bool has_buff_component() const { return false; }
    virtual bool has_buff(const std::string& buff_id) const {
        (void)buff_id;
        return false;
    }
    virtual double get_buff_remaining_sec(const std::string& buff_id) const {
        (void)buff_id;
        return 0.0;
    }

    // Health.
    virtual bool has_health_component() const { return false; }
    virtual int64_t get_current_health() const { return 0; }
    virtual int64_t get_max_health() const { return 0; }
    // Lets the skill tree recompute the maximum health (current health rescaled to the same fraction).
    virtual void apply_skill_tree_max_health() {}
    virtual bool has_health_bar() const { return false; }
    virtual void setup_health_bar(int64_t max_health) { (void)max_health; }
    virtual void change_health_bar_value(int64_t value) { (void)value; }
    virtual void show_health_bar() {}

    // Equipment visuals and stats.
    virtual bool has_helmet_visual() const { return false; }
    virtual bool has_armor_visual() const { return false; }
    // Frees the worn visual at the end of the frame and forgets the current piece.
    virtual void clear_helmet_visual() {}
    virtual void clear_armor_visual() {}
    virtual bool has_stats_component() const { return false; }
    virtual void refresh_stats() {}
    virtual void refresh_point_light_for_quality() {}

    // Combat state.
    virtual void set_can_take_damage(bool can) { (void)can; }
    // Whether the body's state machine stands in its DEAD state.
    virtual bool is_in_dead_state() const { return false; }
    // Asks the state machine to switch to IDLE (which it ignores while DEAD).
    virtual void request_idle_state() {}

    // ---------------------------------------------------------------- what the game scene asks
    // The game scene binds every new body: it listens to these two signals (none: the body has no
    // interact search / no inventory key of its own), follows the hot bar with the wielded tool, switches
    // the point light per level and throws dropped items from the body.
    // Emitted with (has_target, target) when the nearest interactable changes. Default: none.
    virtual Signal<bool, Node*>* interact_target_changed_signal() { return nullptr; }
    // Emitted when the player presses the inventory key on the body. Default: none.
    virtual Signal<>* toggle_inventory_signal() { return nullptr; }
    // (Wielding from an item and the bare hand: `equip_tool(tool, source)`, `equip_hand` of ItemUseTarget.)
    // The inventory item the wielded tool came from; none for the bare hand. Default: none.
    virtual std::shared_ptr<ItemData> get_wield_source_item() const { return nullptr; }
    // (The tool in the hand and its node: `get_equipped_tool_data`, `get_current_tool_node`.)
    // Whether the body stands in its attack state (a hot-bar change waits for it to end). Default: no.
    virtual bool is_in_attack_state() const { return false; }
    // Where a thrown item appears: 1 px along the aim. Default: from the body's position.
    virtual Vector2 get_drop_position() const { return get_global_position() + get_aim_direction(); }

    // ---------------------------------------------------------------- world
    // Switches the light the body carries at night (the island's clock calls it at dusk and dawn).
    virtual void enable_point_light(bool enabled) { (void)enabled; }
    // +1 when the body faces right, -1 when it faces left (felled trees and mined rocks mirror to it).
    virtual int get_facing_direction() const { return 1; }
    // Harvest damage of a gathering tool of `efficiency` (axe, pickaxe). Default: the efficiency rounded,
    // at least 1.
    virtual int64_t compute_gather_damage(double efficiency);

    // ---------------------------------------------------------------- summoned allies
    // The one eye ally and the one skull king ally the player has summoned. `get_...` answers the
    // registered ally while it still exists (else clears the slot and answers none); `register_...`
    // stores a live summon; `clear_...` empties the slot when it holds `summon`, or always for none.
    Node* get_eye_ally_summon();
    void register_eye_ally_summon(Node* summon);
    void clear_eye_ally_summon(Node* summon = nullptr);
    Node* get_skull_king_ally_summon();
    void register_skull_king_ally_summon(Node* summon);
    void clear_skull_king_ally_summon(Node* summon = nullptr);

protected:
    std::shared_ptr<InventoryData> _inventory;
    std::shared_ptr<InventoryDataEquip> _equip_inventory;
    int64_t _defence = 0;
    int64_t _defence_buff_bonus = 0;
    WeakRef<Node> _eye_ally_summon;
    WeakRef<Node> _skull_king_ally_summon;
};
