#pragma once
// The pets' test world: a scene tree started as the game starts its profile, interface and player
// services, plus the pet service, over a fresh user folder; pets and inventories built in a line each.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/files.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "tests/src/resources/save/services_world_test_support.hpp"

namespace pet_test {

inline const char* MINOTAUR_EGG = "res://resources/items/pets/eggs/牛头人战宠蛋";
inline const char* CASTER_HEAL_EGG = "res://resources/items/pets/eggs/火莽灵宠蛋";
inline const char* WEAK_INCUBATOR = "res://resources/items/pets/incubator/温养灵液";
inline const char* CHOW = "res://resources/items/pets/food/宠物口粮"; // 50 XP
inline const char* DELICACY = "res://resources/items/pets/food/灵宠珍馐";

inline std::shared_ptr<ItemData> item(const std::string& path) { return ItemTemplates::load_item(path, "pet_test"); }

using services_world::make_inventory;

inline void put(const std::shared_ptr<InventoryData>& inv, int64_t index, const std::string& path, int64_t qty) {
    inv->slot_datas[size_t(index)] = std::make_shared<SlotData>(item(path), qty);
}

inline int64_t count(const std::shared_ptr<InventoryData>& inv, const std::string& path) {
    return ForgeInventoryUtil::count_item(inv, item(path).get());
}

inline PetRef make_pet(const std::string& id, const std::string& species, int64_t level, int64_t xp = 0,
                       int64_t stars = 0, const std::string& nickname = "") {
    auto p = std::make_shared<PetInstanceData>();
    p->instance_id = id;
    p->species_id = species;
    p->level = level;
    p->current_xp = xp;
    p->star_level = stars;
    p->nickname = nickname;
    return p;
}

// The total XP that reaching `level` takes on the default curve.
inline int64_t xp_for(int64_t level) { return (level - 1) * (60 + 6 * level); }

// The game's start-up of the services the pets use, over one user folder that outlives restarts.
class PetWorld : public services_world::ServicesWorld {
protected:
    void add_services(Node* root) override { add_autoload<PetManager>(root); }

    PetManager* pets() const { return autoload<PetManager>(); }
    PetCollectionData& collection() const { return pets()->get_collection(); }
    // The profile as the save file on disk holds it (null without a file), once the store's writes handed
    // to its writer thread have landed.
    Json disk_profile() const {
        if (ProfileStorageManager* s = store()) s->wait_for_pending_writes();
        Json parsed;
        if (!FileAccess::exists(ProfileKeys::SAVE_PATH)) return Json();
        ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &parsed);
        return parsed;
    }
    int64_t disk_writes() const {
        const Json p = disk_profile();
        return p.is_object() ? ProfileStorageManager::saved_write_count(p) : 0;
    }
};

} // namespace pet_test
