// PetCollectionData: the operations over an inventory (the backpack): listing eggs, incubators and
// foods, hatching from the backpack or an incubation slot, filling a slot, and feeding.
#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/pets/item_data_incubator.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/services/achievement_manager.hpp"

namespace {
using Entries = std::vector<PetCollectionData::InventoryEntry>;
using Util = ForgeInventoryUtil;

// Shared walk behind the egg, incubator and food lists: Kind picks the item class, and slots
// holding the same item are merged into one entry. Entries keep the order in which their first
// slot appears, and find_first_incubator depends on that order.
template <class Kind>
Entries list_kind(const PetCollectionData::InventoryRef& inventory, bool eggs) {
    Entries out;
    if (inventory == nullptr) return out;
    std::vector<std::string> keys;
    for (const auto& slot : inventory->slot_datas) {
        // Empty slots are left out here, so an entry carries a quantity of at least 1 and callers
        // can treat an empty list as "none in the backpack".
        if (slot == nullptr || slot->get_quantity() < 1) continue;
        const auto& item = slot->get_item_data();
        // A null item also gives a null cast, so this one test covers both a slot without an item
        // and an item of another class.
        const auto* kind = dynamic_cast<const Kind*>(item.get());
        if (kind == nullptr) continue;
        // The source path is the identity used for merging. An item without one falls back to its
        // species id (eggs) or its name (the others), so such items with the same fallback are
        // counted together.
        std::string key = item->get_source_path();
        if (key.empty()) {
            if constexpr (std::is_same_v<Kind, ItemDataPetEgg>)
                key = kind->species_id;
            else
                key = item->name;
        }
        (void)eggs;
        // keys and out grow together, so an index found in keys is also the index of the entry.
        // Two slots of 3 and 2 with the same key become one entry of 5, which keeps the first
        // slot's item.
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            out.push_back({item, slot->get_quantity()});
        } else {
            out[size_t(at - keys.begin())].quantity += slot->get_quantity();
        }
    }
    return out;
}

// An item that is not an incubator gets the default chance. The finite test comes before the
// result of the clamp is used because clamping a NaN would hand the NaN back; a finite 1.4 becomes
// 1.0.
double clamped_chance(const ItemData* incubator) {
    const auto* inc = dynamic_cast<const ItemDataIncubator*>(incubator);
    const double c = inc ? inc->hatch_success_chance : ItemDataIncubator::DEFAULT_HATCH_SUCCESS_CHANCE;
    return std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : ItemDataIncubator::DEFAULT_HATCH_SUCCESS_CHANCE;
}

// Uses the same clamped chance as the roll, so the message agrees with the odds that were applied:
// 0.35 is shown as 35.
std::string failure_text(const ItemData* incubator) {
    return PetText::fmt("孵化失败（成功率 {0}%），宠物蛋与孵化道具已消耗",
                        {std::to_string(int64_t(std::round(clamped_chance(incubator) * 100.0)))});
}
} // namespace

std::vector<PetCollectionData::InventoryEntry> PetCollectionData::list_inventory_pet_eggs(const InventoryRef& inv) {
    return list_kind<ItemDataPetEgg>(inv, true);
}
std::vector<PetCollectionData::InventoryEntry> PetCollectionData::list_inventory_incubators(const InventoryRef& inv) {
    return list_kind<ItemDataIncubator>(inv, false);
}
std::vector<PetCollectionData::InventoryEntry> PetCollectionData::list_inventory_pet_foods(const InventoryRef& inv) {
    return list_kind<ItemDataPetFood>(inv, false);
}
bool PetCollectionData::has_inventory_pet_food(const InventoryRef& inventory) {
    return !list_inventory_pet_foods(inventory).empty();
}

// Takes the first incubator in slot order. The shared pointer lets the caller go on reading the
// item after its last unit has been consumed.
std::shared_ptr<ItemData> PetCollectionData::find_first_incubator(const InventoryRef& inventory) {
    for (const InventoryEntry& e : list_inventory_incubators(inventory))
        if (e.quantity > 0) return e.item;
    return nullptr;
}

// Joins the merged entries with a space, for example "A×2 B×1". An item without a name gets a
// generic label, and an empty stock gives the word for "none" rather than an empty string.
std::string PetCollectionData::format_incubator_stock(const InventoryRef& inventory) {
    std::string out;
    for (const InventoryEntry& e : list_inventory_incubators(inventory)) {
        const std::string name = e.item->name.empty() ? PetText::tr("孵化道具") : PetText::tr(e.item->name);
        out += (out.empty() ? "" : " ") + name + "×" + std::to_string(e.quantity);
    }
    return out.empty() ? PetText::tr("无") : out;
}

// Last step of both ways of hatching. It does not look at MAX_PETS itself: the callers have
// already checked it through their error functions, and a new caller must do the same.
PetRef PetCollectionData::_create_pet(const PetSpeciesData& species) {
    auto pet = std::make_shared<PetInstanceData>();
    pet->instance_id = PetText::new_id();
    pet->species_id = species.species_id;
    pet->nickname = species.display_name;
    // The pet joins the list before the change is announced and the achievements are notified, so
    // whoever reacts to either already finds it there.
    pets.push_back(pet);
    _changed();
    if (auto* achievements = autoload<AchievementManager>()) achievements->notify_pet_hatched();
    return pet;
}

// Checks without changing anything and returns the first problem found, or an empty string when
// hatching may go ahead. The order decides which message the player sees when several things are
// missing.
std::string PetCollectionData::get_hatch_inventory_error(const InventoryRef& inventory, const ItemData* egg) const {
    if (inventory == nullptr || egg == nullptr) return PetText::tr("请选择宠物蛋");
    if (int64_t(pets.size()) >= MAX_PETS) return PetText::tr("宠物栏已满，请先丢弃部分宠物");
    if (PetCatalog::get_species_for_egg_item(egg) == nullptr) return PetText::tr("无法识别该宠物蛋");
    if (find_first_incubator(inventory) == nullptr) return PetText::tr("缺少孵化道具");
    if (Util::count_item(inventory, egg) < 1) return PetText::tr("背包中没有该宠物蛋");
    return "";
}

// Hatches straight from the backpack. A null result means no pet, with the reason in
// last_hatch_message; after a success the message is empty, because it is cleared first.
PetRef PetCollectionData::hatch_inventory_egg(const InventoryRef& inventory, const ItemData* egg) {
    last_hatch_message.clear();
    if (std::string error = get_hatch_inventory_error(inventory, egg); !error.empty()) {
        last_hatch_message = error;
        return nullptr;
    }
    // Incubator and species are both looked up before anything is consumed. The shared pointer
    // keeps the incubator readable for the chance and the failure text, and the egg pointer is not
    // read again once its unit has been taken.
    const std::shared_ptr<ItemData> incubator = find_first_incubator(inventory);
    const auto species = PetCatalog::get_species_for_egg_item(egg);
    // The egg item may live in the slot that taking it empties: keep it alive while it is looked at.
    if (!Util::try_consume(inventory, egg, 1)) {
        last_hatch_message = PetText::tr("背包中没有该宠物蛋");
        return nullptr;
    }
    if (!Util::try_consume(inventory, incubator.get(), 1)) {
        last_hatch_message = PetText::tr("背包中没有该孵化道具");
        return nullptr;
    }
    // A set hatch_roll replaces the global generator, which makes the outcome controllable. The
    // roll fails only above the chance: at 0.7 a roll of 0.70 hatches and 0.71 does not, and at
    // 1.0 a roll between 0 and 1 cannot fail.
    const double r = hatch_roll ? hatch_roll() : RandomNumberGenerator::global().randf_closed();
    if (r > clamped_chance(incubator.get())) {
        last_hatch_message = failure_text(incubator.get());
        // A failed roll is announced as a change too. The success path needs no call here because
        // _create_pet makes it.
        _changed();
        return nullptr;
    }
    return _create_pet(*species);
}

// Moves one egg from the backpack into an incubation slot. An empty string means success;
// otherwise nothing was moved and the text says why.
std::string PetCollectionData::transfer_egg_from_inventory(const InventoryRef& inventory, const ItemData* egg) {
    if (inventory == nullptr || egg == nullptr) return PetText::tr("无效物品");
    if (int64_t(eggs.size()) >= MAX_EGGS) return PetText::fmt("孵化槽已满（最多 {0} 个）", {std::to_string(MAX_EGGS)});
    // A full pet list already blocks filling a slot, although the pet would only be created later,
    // at hatching.
    if (int64_t(pets.size()) >= MAX_PETS) return PetText::tr("宠物栏已满，请先丢弃部分宠物");
    const auto species = PetCatalog::get_species_for_egg_item(egg);
    if (species == nullptr) return PetText::tr("无法识别该宠物蛋");
    // Consuming is the last step that can refuse, so the record below is created only for an egg
    // that has really left the backpack.
    if (!Util::try_consume(inventory, egg, 1)) return PetText::tr("背包中没有该宠物蛋");
    auto record = std::make_shared<PetEggInstanceData>();
    record->egg_id = PetText::new_id();
    record->species_id = species->species_id;
    eggs.push_back(record);
    _changed();
    return "";
}

// Counterpart of get_hatch_inventory_error for an egg already in a slot, so the egg is found by id
// among the records and only the incubator is counted in the backpack.
std::string PetCollectionData::get_hatch_error(const InventoryRef& inventory, const std::string& egg_id,
                                               const ItemData* incubator) const {
    if (inventory == nullptr || incubator == nullptr) return PetText::tr("请选择孵化道具");
    const PetEggRef egg = get_egg_by_id(egg_id);
    if (egg == nullptr) return PetText::tr("请选择孵化中的宠物蛋");
    if (int64_t(pets.size()) >= MAX_PETS) return PetText::tr("宠物栏已满，请先丢弃部分宠物");
    if (PetCatalog::get_species(egg->species_id) == nullptr) return PetText::tr("宠物数据异常");
    if (Util::count_item(inventory, incubator) < 1) return PetText::tr("背包中没有该孵化道具");
    return "";
}

// Picks the incubator the same way as hatch_slot_egg, so the answer holds for the hatch that
// follows as long as the backpack stays unchanged in between.
std::string PetCollectionData::get_hatch_slot_error(const InventoryRef& inventory, const std::string& egg_id) const {
    const std::shared_ptr<ItemData> incubator = find_first_incubator(inventory);
    if (incubator == nullptr) return PetText::tr("缺少孵化道具");
    return get_hatch_error(inventory, egg_id, incubator.get());
}

PetRef PetCollectionData::hatch_slot_egg(const InventoryRef& inventory, const std::string& egg_id) {
    const std::shared_ptr<ItemData> incubator = find_first_incubator(inventory);
    if (incubator == nullptr) {
        last_hatch_message = PetText::tr("缺少孵化道具");
        return nullptr;
    }
    return hatch_egg_with_incubator(inventory, egg_id, incubator);
}

// Hatches a slot egg with an incubator chosen by the caller; hatch_slot_egg comes here too, with
// the first one found.
PetRef PetCollectionData::hatch_egg_with_incubator(const InventoryRef& inventory, const std::string& egg_id,
                                                   const std::shared_ptr<ItemData>& incubator) {
    last_hatch_message.clear();
    if (std::string error = get_hatch_error(inventory, egg_id, incubator.get()); !error.empty()) {
        last_hatch_message = error;
        return nullptr;
    }
    // The incubator is taken before the egg record is touched, so a refusal here leaves the slot
    // as it was.
    if (!Util::try_consume(inventory, incubator.get(), 1)) {
        last_hatch_message = PetText::tr("背包中没有该孵化道具");
        return nullptr;
    }
    // This shared reference keeps the record alive after it is erased from eggs, since its species
    // id is still needed at the end. The record is removed before the roll, so the egg is gone
    // whether it hatches or not.
    const PetEggRef egg = get_egg_by_id(egg_id);
    eggs.erase(std::remove(eggs.begin(), eggs.end(), egg), eggs.end());
    const double r = hatch_roll ? hatch_roll() : RandomNumberGenerator::global().randf_closed();
    if (r > clamped_chance(incubator.get())) {
        last_hatch_message = failure_text(incubator.get());
        _changed();
        return nullptr;
    }
    // get_hatch_error has already refused an egg whose species is not in the catalog, which is why
    // the result is dereferenced directly.
    return _create_pet(*PetCatalog::get_species(egg->species_id));
}

// Feeds a pet towards its next level. If the food suffices, units are used one by one until that
// level is reached; if not, the whole stock is fed and kept as progress. The empty string
// therefore means the feeding was accepted, not that the level rose.
std::string PetCollectionData::upgrade_pet(const InventoryRef& inventory, const std::string& pet_id) {
    if (inventory == nullptr) return PetText::tr("无效背包");
    const PetRef pet = get_pet_by_id(pet_id);
    if (pet == nullptr) return PetText::tr("请选择宠物");
    const auto species = PetCatalog::get_species(pet->species_id);
    if (species == nullptr) return PetText::tr("宠物数据异常");
    // The cap depends on the stars as well as the species, so gaining a star can make a full pet
    // feedable again.
    if (pet->level >= PetStarUtil::get_effective_max_level(species.get(), pet->star_level))
        return PetText::tr("该宠物已满级");
    const std::vector<InventoryEntry> foods = list_inventory_pet_foods(inventory);
    if (foods.empty()) return PetText::tr("背包中没有宠物食物");
    // The static cast relies on list_inventory_pet_foods having kept only items that passed the
    // dynamic cast to ItemDataPetFood.
    auto xp_of = [](const InventoryEntry& e) {
        return static_cast<const ItemDataPetFood*>(e.item.get())->xp_per_unit();
    };
    int64_t available = 0;
    // Both the counted quantity (1,048,576 units per entry) and the running sum are capped, which
    // keeps this estimate from growing without bound for huge stacks.
    for (const InventoryEntry& e : foods)
        available =
            std::min(PetInstanceData::XP_CEILING, available + xp_of(e) * std::min<int64_t>(e.quantity, 1 << 20));
    // current_xp is compared with the total for the next level: a total of 300 with 260 already
    // earned leaves a gap of 40. A gap of zero or less means the experience is already there, so
    // the level is applied without using food.
    const int64_t gap = species->get_total_xp_for_level(pet->level + 1, pet->star_level) - pet->current_xp;
    if (gap <= 0) {
        apply_level_ups(*pet, *species);
    } else if (available >= gap) {
        const int64_t goal = pet->level + 1;
        for (const InventoryEntry& e : foods) {
            // Levels are applied after each unit so that feeding stops at once: with a gap of 25
            // and five units worth 10, three are eaten and two stay in the backpack.
            for (int64_t i = 0; i < e.quantity && pet->level < goal; ++i) {
                // Leaves only the inner loop, so the next kind of food is still tried.
                if (!Util::try_consume(inventory, e.item.get(), 1)) break;
                pet->current_xp = std::min(PetInstanceData::XP_CEILING, pet->current_xp + xp_of(e));
                apply_level_ups(*pet, *species);
            }
            if (pet->level >= goal) break;
        }
    } else {
        for (const InventoryEntry& e : foods) {
            // Experience is credited only for a stack that was really taken; a refused one is
            // passed over.
            if (!Util::try_consume(inventory, e.item.get(), e.quantity)) continue;
            pet->current_xp = std::min(PetInstanceData::XP_CEILING, pet->current_xp + xp_of(e) * e.quantity);
        }
        apply_level_ups(*pet, *species);
    }
    _changed();
    return "";
}
