/*
 * Reads a stackable pet food from its template.
 */
#include "src/resources/items/pets/item_data_pet_food.hpp"

#include <algorithm>

ItemDataPetFood::ItemDataPetFood() { stackable = true; }

void ItemDataPetFood::use(ItemUseTarget* target) {
    // Pets are fed in the workshop only.
    (void)target;
}

void ItemDataPetFood::read_template(const Json& data) {
    stackable = true;
    ItemData::read_template(data);
    // A missing key keeps the current amount, and 0 or a negative one becomes 1.
    pet_xp_amount = std::clamp<int64_t>(JsonUtil::get_int(data, "pet_xp_amount", pet_xp_amount), 1, MAX_XP_AMOUNT);
}
