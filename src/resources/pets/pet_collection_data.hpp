#pragma once
// PetCollectionData: the player's pets in one record: the eggs in the six incubation slots, the owned
// pets (at most 100) and the ids of the active pets (at most 2, in the order they were made active), with
// every operation that changes them (hatching, feeding, passing XP on, star fusion, discarding, choosing
// the active pets) and the queries over an inventory that list its eggs, incubators and foods.
//
// `collection_changed` is emitted once at the end of every operation that changed the collection or
// spent items on it, never by loading. Items are counted and taken only through ForgeInventoryUtil (the
// item identity rule, slot order); nothing here adds items to an inventory. A text result is empty on
// success, else the translated reason to show.
//
// Persisted form (profile key "pet_collection"): {"eggs": [{egg_id, species_id}], "pets": [{instance_id,
// species_id, level, current_xp, nickname, star_level}], "active_pet_ids": [id]}. Loading takes any
// shape: wrong elements are skipped, numbers are held in range, active ids that name no loaded pet (or
// come twice) are dropped before the cut to two. The six slots and the hundred pets are not enforced on
// load (the operations refuse past them): a longer save reads back whole. Unknown species are kept and
// written back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "src/resources/pets/pet_records.hpp"

class InventoryData;
class ItemData;
class ItemDataIncubator;
class PetSpeciesData;

class PetCollectionData {
public:
    static constexpr int64_t MAX_EGGS = 6;
    static constexpr int64_t MAX_PETS = 100;
    static constexpr int64_t MAX_ACTIVE_PETS = 2;
    using InventoryRef = std::shared_ptr<InventoryData>;

    struct InventoryEntry {
        std::shared_ptr<ItemData> item;
        int64_t quantity = 0;
    };
    struct InheritResult {
        std::string error;
        int64_t transferred = 0;
        int64_t remaining = 0;
    };

    std::vector<PetEggRef> eggs;
    std::vector<PetRef> pets;
    std::vector<std::string> active_pet_ids;
    // The failure text of the last hatch attempt; never saved.
    std::string last_hatch_message;

    Signal<> collection_changed;

    // ---- records ---------------------------------------------------------------------------------------
    PetEggRef get_egg_by_id(const std::string& id) const;
    PetRef get_pet_by_id(const std::string& id) const;
    bool is_active(const std::string& id) const;
    Json to_dict() const;
    void load_from_dict(const Json& value);
    static std::shared_ptr<PetCollectionData> from_dict(const Json& value);
    // Counts every load and every change, so a reader can tell that what it worked out is stale.
    uint64_t get_revision() const { return _revision; }

    // ---- inventory queries -------------------------------------------------------------------------------
    static std::vector<InventoryEntry> list_inventory_pet_eggs(const InventoryRef& inventory);
    static std::vector<InventoryEntry> list_inventory_incubators(const InventoryRef& inventory);
    static std::vector<InventoryEntry> list_inventory_pet_foods(const InventoryRef& inventory);
    static bool has_inventory_pet_food(const InventoryRef& inventory);
    static std::shared_ptr<ItemData> find_first_incubator(const InventoryRef& inventory);
    static std::string format_incubator_stock(const InventoryRef& inventory);

    // ---- hatching ----------------------------------------------------------------------------------------
    std::string get_hatch_inventory_error(const InventoryRef& inventory, const ItemData* egg) const;
    PetRef hatch_inventory_egg(const InventoryRef& inventory, const ItemData* egg);
    std::string transfer_egg_from_inventory(const InventoryRef& inventory, const ItemData* egg);
    std::string get_hatch_slot_error(const InventoryRef& inventory, const std::string& egg_id) const;
    PetRef hatch_slot_egg(const InventoryRef& inventory, const std::string& egg_id);
    std::string get_hatch_error(const InventoryRef& inventory, const std::string& egg_id,
                                const ItemData* incubator) const;
    PetRef hatch_egg_with_incubator(const InventoryRef& inventory, const std::string& egg_id,
                                    const std::shared_ptr<ItemData>& incubator);

    // ---- growth ------------------------------------------------------------------------------------------
    // Raises the level while the XP reaches the next level and the cap allows; never lowers it.
    static void apply_level_ups(PetInstanceData& pet, const PetSpeciesData& species);
    std::string upgrade_pet(const InventoryRef& inventory, const std::string& pet_id);
    InheritResult inherit_pet_xp(const std::string& source_id, const std::string& target_id);
    PetRef fuse_pets_for_star_upgrade(const std::vector<std::string>& ids);
    int64_t count_star_fusion_candidates(const PetInstanceData* anchor) const;
    bool discard_pet(const std::string& id);
    std::string toggle_active_pet(const std::string& id);
    bool add_pet(const PetRef& pet);

    // The hatch roll's draw in [0, 1]; tests replace it.
    std::function<double()> hatch_roll;

private:
    void _changed();
    PetRef _create_pet(const PetSpeciesData& species);
    void _remove_active(const std::string& id);
    uint64_t _revision = 0;
};
