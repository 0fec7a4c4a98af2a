/*
 * Sets up a stackable incubator item and reads its hatch chance from a template.
 */
#include "src/resources/items/pets/item_data_incubator.hpp"

#include <algorithm>
#include <cmath>

ItemDataIncubator::ItemDataIncubator() { stackable = true; }

void ItemDataIncubator::use(ItemUseTarget* target) {
    // Hatching happens in the pet workshop only.
    (void)target;
}

void ItemDataIncubator::read_template(const Json& data) {
    stackable = true;
    ItemData::read_template(data);
    // A missing key keeps the current chance; 1.5 becomes 1.0, while NaN or infinity gives 0.1.
    const double chance = JsonUtil::get_float(data, "hatch_success_chance", hatch_success_chance);
    hatch_success_chance = std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : DEFAULT_HATCH_SUCCESS_CHANCE;
}
