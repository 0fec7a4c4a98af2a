#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "src/resources/save/world_region.hpp"

class ItemData;
class ItemDataConsumable;
class ItemDataConsumableBuff;
class ItemDataEquip;
class ItemDataTool;
class SlotData;
class InventoryData;
class InventoryDataEquip;
class Node;

// What an item's `use` may do to the one it is used on. The player body implements it; a use
// without a target (the time fixes used by the gift service) passes nothing.
class ItemUseTarget {
public:
    virtual ~ItemUseTarget() = default;
    virtual bool is_player() const { return false; }
    virtual void heal(int64_t amount) { (void)amount; }
    virtual void equip_hand() {}
    // Wields `tool`; `source` is the inventory item it came from (the tool itself, or the affixed
    // wrapper it was resolved from), none for a target that is not the player.
    virtual void equip_tool(const std::shared_ptr<ItemDataTool>& tool, const std::shared_ptr<ItemData>& source) {
        (void)tool, (void)source;
    }
    // Wears the piece's visual; none takes the current one off.
    virtual void equip_helmet(const std::shared_ptr<ItemDataEquip>& helmet) { (void)helmet; }
    virtual void equip_armor(const std::shared_ptr<ItemDataEquip>& armor) { (void)armor; }
    // Hands a buff consumable to the player's buff component; false when the target has none.
    virtual bool apply_consumable_buff(const ItemDataConsumableBuff& buff) {
        (void)buff;
        return false;
    }
};

// The player body as the inventories and the container service see it.
class PlayerInventoryHolder {
public:
    virtual ~PlayerInventoryHolder() = default;
    virtual std::shared_ptr<InventoryData> get_inventory_data() const = 0;
    virtual void set_inventory_data(std::shared_ptr<InventoryData> inventory) = 0;
    virtual std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const = 0;
    virtual void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> inventory) = 0;
    // False once the body has been freed or is being freed.
    virtual bool is_holder_valid() const { return true; }
};

// The player manager's side of the inventory and container contract. The player manager installs
// itself with `ItemServices::set_player_manager` when it enters the game and removes itself when
// it leaves; tests install fakes.
class PlayerManagerHooks {
public:
    virtual ~PlayerManagerHooks() = default;

    // Wallet.
    virtual void add_coins(int64_t amount) = 0;
    virtual Signal<int64_t>* coins_changed_signal() { return nullptr; }
    // The wallet's balance now.
    virtual int64_t get_coins() const { return 0; }

    // Player and equipment.
    virtual PlayerInventoryHolder* get_player() const { return nullptr; }
    virtual void set_player(PlayerInventoryHolder* player) { (void)player; }
    virtual std::shared_ptr<InventoryDataEquip> get_active_equip_inventory() const { return nullptr; }

    // Consumable use contract.
    virtual bool can_use_consumable(const ItemDataConsumable& consumable) {
        (void)consumable;
        return true;
    }
    virtual void notify_consumable_use_blocked(const ItemDataConsumable& consumable) { (void)consumable; }
    virtual bool is_healing_consumable_blocked_at_full_hp(const ItemDataConsumable& consumable) {
        (void)consumable;
        return false;
    }
    virtual void use_slot_data(const std::shared_ptr<SlotData>& slot) = 0;
    virtual void notify_consumable_used(const ItemDataConsumable& consumable) { (void)consumable; }

    // Saving.
    virtual void schedule_profile_autosave() {}
    // A streamed region's chest: its contents saved, or the chest looted for good.
    virtual void save_region_chest_state(WorldRegion region, const std::string& key,
                                         const std::vector<std::shared_ptr<SlotData>>& slots) {
        (void)region, (void)key, (void)slots;
    }
    virtual void mark_region_chest_looted(WorldRegion region, const std::string& key) { (void)region, (void)key; }

    // Registration of the four persistent inventories and their sizes.
    virtual void register_player_inventory(const std::shared_ptr<InventoryData>& inventory) { (void)inventory; }
    virtual void register_equip_inventory(const std::shared_ptr<InventoryDataEquip>& inventory) { (void)inventory; }
    virtual void register_warehouse_inventory(const std::shared_ptr<InventoryData>& inventory) { (void)inventory; }
    virtual void register_planting_box_inventory(const std::shared_ptr<InventoryData>& inventory) { (void)inventory; }
    virtual bool apply_backpack_size_to(const std::shared_ptr<InventoryData>& inventory) {
        (void)inventory;
        return false;
    }
    virtual bool apply_warehouse_size_to(const std::shared_ptr<InventoryData>& inventory) {
        (void)inventory;
        return false;
    }
    virtual bool apply_planting_box_size_to(const std::shared_ptr<InventoryData>& inventory) {
        (void)inventory;
        return false;
    }
    virtual void repair_persisted_warehouse_size() {}

    // Hydration from the saved profile.
    virtual void ensure_persisted_profile_loaded() {}
    virtual bool apply_persisted_inventory_to_registered() { return false; }
    virtual void reconcile_empty_persistent_containers_from_profile() {}
    virtual bool verify_persistent_inventories_match_profile() { return true; }
};

// The placed-object manager's routes for placed containers.
class PlacedObjectHooks {
public:
    virtual ~PlacedObjectHooks() = default;
    virtual void update_slots(const std::string& placed_id, const std::shared_ptr<InventoryData>& inventory) = 0;
    virtual void update_equip_slots(const std::string& placed_id,
                                    const std::vector<std::shared_ptr<SlotData>>& slots) = 0;
    virtual void update_weapon_slots(const std::string& placed_id,
                                     const std::vector<std::shared_ptr<SlotData>>& slots) = 0;
    // True when placement mode began for a placeable slot.
    virtual bool try_begin_placement(const std::shared_ptr<SlotData>& slot, int slot_index, InventoryData* source) = 0;
    // Stores a placed chest's name in its record and saves (not forced); nothing for an unknown id.
    virtual void set_object_label(const std::string& placed_id, const std::string& label) {
        (void)placed_id, (void)label;
    }
};

// Achievement notices raised by inventories.
class AchievementHooks {
public:
    virtual ~AchievementHooks() = default;
    virtual bool is_egg_item(const ItemData& item) const = 0;
    virtual void notify_eggs_collected(int64_t amount) = 0;
    virtual bool is_mist_heart_item(const ItemData& item) const = 0;
    virtual void notify_mist_heart_obtained() = 0;
};

// Sounds and the on-screen pickup feed.
class InventoryFeedbackHooks {
public:
    virtual ~InventoryFeedbackHooks() = default;
    virtual void play_item_pickup_sfx() {}
    virtual void play_item_move_sfx() {}
    // The active pickup feed takes an entry; false when no feed is active.
    virtual bool push_pickup(const std::shared_ptr<ItemData>& item, int64_t quantity) {
        (void)item, (void)quantity;
        return false;
    }
    // Shows the consumable confirm dialog and calls `on_confirm` on confirmation. False when no
    // dialog can be shown (no running scene), in which case the caller applies at once.
    virtual bool show_consumable_confirm(const std::string& title, const std::string& message,
                                         const std::string& confirm_text, std::function<void()> on_confirm) {
        (void)title, (void)message, (void)confirm_text, (void)on_confirm;
        return false;
    }
};

// Gear, forge and translation services that the item model consults. The defaults name, value and
// refresh gear through the item display facade (`ItemDisplay`) and the gear kinds; tests replace them.
class ItemGearHooks {
public:
    virtual ~ItemGearHooks() = default;
    // Text in the current language (the translator's lookup; the text itself without translator).
    virtual std::string translate(const std::string& text) const;
    // The display name in the current language, affix prefixes included (`ItemDisplay::get_item_name`).
    virtual std::string get_item_name(const ItemData& item) const;
    // The name part of identity keys. It must not depend on the language in use, so that two
    // items whose translated names happen to be equal never stack: the raw name (the translation
    // key); a wrapper without a name of its own uses its base's raw name.
    virtual std::string identity_label(const ItemData& item) const;
    // Recomputes name, description, icon and value of gear after its affix or star changed.
    virtual void refresh_item_presentation(ItemData& item) const;
    // The item's quench bonuses as reals (stored list padded to the quench count, or derived from
    // the affix power of older items).
    virtual std::vector<double> resolve_item_quench_bonuses(const ItemData& item) const;
    // Sets affix power, quench count and bonus list from the bonuses.
    virtual void apply_quench_metadata(ItemData& item, const std::vector<double>& bonuses) const;
    // The equipment an affixed wrapper resolves to (its base piece), a plain piece itself: enough to
    // pick the slot. The worn numbers come from `ItemDisplay::resolve_equip`, a stamped copy.
    virtual const ItemDataEquip* resolve_equip(const ItemData& item) const;
};

// Where the item code finds the services above. Each slot is empty until its owner installs
// itself; the item code then skips the work that needs it. These are static hook slots, not
// autoload<T>() look-ups, only because the item layer sits below their owners and must not see them.
class ItemServices {
public:
    // A slot: the item layer must not see the player manager (a scene of the player) it serves.
    static PlayerManagerHooks* player_manager();
    static void set_player_manager(PlayerManagerHooks* hooks);
    // A slot: the item layer must not see the placed-object manager of the levels.
    static PlacedObjectHooks* placed_objects();
    static void set_placed_objects(PlacedObjectHooks* hooks);
    // A slot: the item layer must not see the achievement service.
    static AchievementHooks* achievements();
    static void set_achievements(AchievementHooks* hooks);
    // A slot for the HUD's pickup feed, which the item layer must not see. Never null: falls back to
    // the game's own feedback (sounds of the audio service, the confirm dialog on the screen stack).
    static InventoryFeedbackHooks* feedback();
    static void set_feedback(InventoryFeedbackHooks* hooks);
    // The gear kinds' rules for affixed items, installed by them (the plain item model must not see
    // them). Never null: falls back to the plain defaults.
    static const ItemGearHooks& gear();
    static void set_gear(const ItemGearHooks* hooks);
    // Empties every slot (tests).
    static void reset();
};
