/*
 * Reads a stackable pet egg from its template; a template without `species_id` leaves the current
 * id in place.
 */
#include "src/resources/items/pets/item_data_pet_egg.hpp"

ItemDataPetEgg::ItemDataPetEgg() { stackable = true; }

void ItemDataPetEgg::use(ItemUseTarget* target) {
    // Eggs hatch in the pet workshop only.
    (void)target;
}

void ItemDataPetEgg::read_template(const Json& data) {
    stackable = true;
    ItemData::read_template(data);
    species_id = JsonUtil::get_string(data, "species_id", species_id);
}
