/*
 * Makes the three pet item classes known to the item loader by name, once per run, through a
 * static initialiser or an earlier explicit call.
 */
#include "src/resources/items/pets/pet_item_kinds.hpp"

#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/pets/item_data_incubator.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"

namespace PetItemKinds {
void register_all() {
    static bool done = false;
    if (done) return;
    // Set before registering, so a repeated call returns without registering again.
    done = true;
    ItemTemplates::register_item_kind<ItemDataIncubator>("ItemDataIncubator");
    ItemTemplates::register_item_kind<ItemDataPetEgg>("ItemDataPetEgg");
    ItemTemplates::register_item_kind<ItemDataPetFood>("ItemDataPetFood");
}
} // namespace PetItemKinds

namespace {
const bool g_pet_kinds_registered = [] {
    PetItemKinds::register_all();
    return true;
}();
} // namespace
