/*
 * Keeps the sizes of the backpack, warehouse and planting box in step between the saved profile
 * and the live inventories. The getters load the profile if needed and infer a size from it; the
 * apply methods push that size onto an inventory, and the set and add methods change both sides.
 * The repair methods store patches computed by ProfileMigrations, and the cap repair also compacts
 * the live warehouse first. Shrinking refuses to cut off items. The starter sword grant uses the
 * same profile and records itself with a flag.
 */
#include "src/scenes/entities/player/inventory_sizes.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace {

using K = ProfileKeys;
namespace Names = ProfileServiceNames;

template <class T>
T* service(const char* name) {
    return autoload<T>(name);
}

} // namespace

int64_t InventorySizes::_infer_backpack_size_from_profile(const Json& profile) {
    return ProfileMigrations::infer_backpack_size(profile);
}

int64_t InventorySizes::_infer_warehouse_size_from_profile(const Json& profile) {
    return ProfileMigrations::infer_warehouse_size(profile);
}

int64_t InventorySizes::get_backpack_size() {
    _owner.ensure_persisted_profile_loaded();
    return _infer_backpack_size_from_profile(_owner._profile_data());
}

int64_t InventorySizes::get_warehouse_size() {
    _owner.ensure_persisted_profile_loaded();
    return _infer_warehouse_size_from_profile(_owner._profile_data());
}

int64_t InventorySizes::get_planting_box_size() {
    _owner.ensure_persisted_profile_loaded();
    const int64_t saved = ProfileMigrations::infer_planting_box_size(_owner._profile_data());
    int64_t live = PlayerManager::PLANTING_BOX_SLOT_COUNT;
    if (auto* workbench = service<PlantingBoxCapacitySource>(Names::WORKBENCH)) {
        live = workbench->get_planting_box_capacity();
    }
    // The larger of the saved and live sizes wins, so a saved 12 and a live 20 give 20, up to the
    // limit. Without the workbench service, the default slot count stands in for the live size.
    return std::min(std::max(saved, live), CloudProfileSanitizer::MAX_SLOTS * 4);
}

bool InventorySizes::_apply_size_to(const InventoryRef& inventory, int64_t size) {
    if (!inventory) return false;
    // An inventory already at the right size counts as success, so true does not mean that
    // something was resized.
    if (inventory->get_slot_count() == size) return true;
    if (!inventory->can_resize_slot_count(size)) {
        push_warning("PlayerManager: an inventory keeps its " + std::to_string(inventory->get_slot_count()) +
                     " slots: a slot at or past " + std::to_string(size) + " holds an item");
        return false;
    }
    return inventory->resize_slot_count(size);
}

bool InventorySizes::apply_backpack_size_to(const InventoryRef& inventory) {
    // The null test comes first, so a missing inventory returns false without loading the profile.
    return inventory && _apply_size_to(inventory, get_backpack_size());
}

bool InventorySizes::apply_warehouse_size_to(const InventoryRef& inventory) {
    return inventory && _apply_size_to(inventory, get_warehouse_size());
}

bool InventorySizes::apply_planting_box_size_to(const InventoryRef& inventory) {
    return inventory && _apply_size_to(inventory, get_planting_box_size());
}

// Shared path for both stores. An inventory passed in takes precedence over the kept one; with
// neither, only the profile size changes. The requested size is clamped, not refused, so 0 becomes
// 1.
bool InventorySizes::_try_set_size(bool backpack, int64_t new_size, const InventoryRef& given) {
    new_size = std::clamp<int64_t>(new_size, 1, K::MAX_INVENTORY_SLOTS);
    const PersistentInventories& kept = _owner._inventories;
    InventoryRef inventory =
        given ? given : (backpack ? kept.kept_player_inventory() : kept.kept_warehouse_inventory());
    // Tested before anything is stored or emitted, so a refusal leaves the profile, the listeners
    // and the inventory as they were.
    if (inventory && !inventory->can_resize_slot_count(new_size)) {
        push_warning(std::string("PlayerManager: ") + (backpack ? "backpack" : "warehouse") + " size " +
                     std::to_string(new_size) + " refused: a slot at or past it holds an item");
        return false;
    }
    const int64_t current = backpack ? get_backpack_size() : get_warehouse_size();
    // An unchanged size skips the store and the signal, but the live inventory below is still
    // brought into line.
    if (new_size != current) {
        _owner._store_patch(Json{{backpack ? K::BACKPACK_SIZE : K::WAREHOUSE_SIZE, new_size}});
        (backpack ? _owner.backpack_size_changed : _owner.warehouse_size_changed).emit(new_size);
    }
    // The backpack is resized even when its count already matches; the warehouse only when it
    // differs.
    if (inventory && (backpack || inventory->get_slot_count() != new_size)) inventory->resize_slot_count(new_size);
    return true;
}

bool InventorySizes::try_set_backpack_size(int64_t new_size, const InventoryRef& inventory) {
    return _try_set_size(true, new_size, inventory);
}

bool InventorySizes::try_set_warehouse_size(int64_t new_size, const InventoryRef& inventory) {
    return _try_set_size(false, new_size, inventory);
}

bool InventorySizes::add_backpack_slots(int64_t amount, const InventoryRef& inventory) {
    if (amount == 0) return true;
    // Bounding the amount first keeps the addition from overflowing for extreme values. The sum is
    // clamped again in _try_set_size, so removing too many slots aims for a size of 1.
    amount = std::clamp<int64_t>(amount, -K::MAX_INVENTORY_SLOTS, K::MAX_INVENTORY_SLOTS);
    return try_set_backpack_size(get_backpack_size() + amount, inventory);
}

bool InventorySizes::add_warehouse_slots(int64_t amount, const InventoryRef& inventory) {
    if (amount == 0) return true;
    amount = std::clamp<int64_t>(amount, -K::MAX_INVENTORY_SLOTS, K::MAX_INVENTORY_SLOTS);
    return try_set_warehouse_size(get_warehouse_size() + amount, inventory);
}

void InventorySizes::repair_persisted_backpack_size() {
    _owner.ensure_persisted_profile_loaded();
    const Json patch = ProfileMigrations::repair_persisted_backpack_size(_owner._profile_data());
    // An empty patch means there is nothing to repair, so no write is made.
    if (!patch.empty()) _owner._store_patch(patch);
}

void InventorySizes::repair_persisted_warehouse_size() {
    _owner.ensure_persisted_profile_loaded();
    const Json patch = ProfileMigrations::repair_persisted_warehouse_size(_owner._profile_data());
    if (!patch.empty()) _owner._store_patch(patch);
}

// Moves items from beyond the target into free slots before it, in order, and returns the size the
// profile must allow. With target 4 and slots A, free, B, free, C, D, E, C goes to the second
// slot, D to the fourth, and E is appended, giving 5. With no kept warehouse, or one already
// within the target, it returns the target unchanged.
int64_t InventorySizes::_trim_registered_warehouse_inventory_to_cap(int64_t target) {
    InventoryRef warehouse = _owner._inventories.kept_warehouse_inventory();
    if (!warehouse || warehouse->get_slot_count() <= target) return target;
    std::vector<SlotRef> kept(warehouse->slot_datas.begin(), warehouse->slot_datas.begin() + target);
    size_t free_slot = 0;
    for (size_t i = size_t(target); i < warehouse->slot_datas.size(); ++i) {
        const SlotRef& slot = warehouse->slot_datas[i];
        if (!slot || (!slot->has_item() && !slot->holds_unreadable_entry())) continue;
        // Unreadable entries count as occupied here too, otherwise a moved item would overwrite
        // one. free_slot only moves forward, since slots behind it are already filled.
        while (free_slot < kept.size() && kept[free_slot] &&
               (kept[free_slot]->has_item() || kept[free_slot]->holds_unreadable_entry())) {
            ++free_slot;
        }
        if (free_slot < kept.size()) {
            kept[free_slot++] = slot;
        } else {
            kept.push_back(slot);
        }
    }
    if (int64_t(kept.size()) > target) {
        push_warning("PlayerManager: the warehouse holds more items than its cap of " + std::to_string(target) +
                     " slots; it keeps " + std::to_string(kept.size()) + " slots so that no item is lost");
    }
    warehouse->slot_datas = std::move(kept);
    warehouse->emit_inventory_updated();
    return warehouse->get_slot_count();
}

bool InventorySizes::repair_warehouse_size_cap_once() {
    _owner.ensure_persisted_profile_loaded();
    Json patch = ProfileMigrations::compute_warehouse_cap_repair_patch(_owner._profile_data());
    if (patch.empty()) return false;
    const bool sets_size = patch.contains(K::WAREHOUSE_SIZE);
    if (sets_size) {
        const int64_t size = JsonUtil::get_int(patch, K::WAREHOUSE_SIZE, PlayerManager::WAREHOUSE_MAX_CAP);
        // The larger value is stored so that the profile never records fewer slots than the live
        // warehouse still needs: a patch size of 100 with 103 slots kept stores 103.
        patch[K::WAREHOUSE_SIZE] = std::max(size, _trim_registered_warehouse_inventory_to_cap(size));
    }
    _owner._store_patch(patch);
    // A patch without a size is still stored, but the result is false: true reports a size repair
    // only.
    return sets_size;
}

bool InventorySizes::is_starter_sword_granted() {
    _owner.ensure_persisted_profile_loaded();
    return JsonUtil::get_bool(_owner._profile_data(), K::STARTER_SWORD_GRANTED, false);
}

bool InventorySizes::grant_starter_sword_if_needed(const InventoryRef& inventory) {
    if (!inventory || is_starter_sword_granted()) return false;
    if (InventorySaveGuard::inventory_has_any_item(inventory.get())) {
        // A player who already has items is marked as served without a sword, so emptying the
        // inventory later does not bring one.
        _owner._store_patch(Json{{K::STARTER_SWORD_GRANTED, true}});
        return false;
    }
    std::shared_ptr<ItemData> sword = ItemTemplates::load_item(PlayerManager::STARTER_LONG_SWORD, "PlayerManager");
    if (!sword) {
        push_warning(std::string("PlayerManager: the starter sword template is missing: ") +
                     PlayerManager::STARTER_LONG_SWORD);
        return false;
    }
    auto slot = std::make_shared<SlotData>(sword, 1);
    // Only a null first slot is filled directly; otherwise pick_up_slot_data finds the place, and
    // its failure leaves the flag unset.
    if (!inventory->slot_datas.empty() && !inventory->slot_datas[0]) {
        inventory->slot_datas[0] = slot;
    } else if (!inventory->pick_up_slot_data(slot)) {
        return false;
    }
    inventory->emit_inventory_updated();
    // Set only once the sword is in the inventory, so a missing template or a failed pickup can be
    // tried again on a later call.
    _owner._store_patch(Json{{K::STARTER_SWORD_GRANTED, true}});
    return true;
}
