#include "src/resources/items/item_data_placeable.hpp"

void ItemDataPlaceable::use(ItemUseTarget* target) {
    // Inventories route placeables to placement first; using one does nothing by itself.
    (void)target;
}

void ItemDataPlaceable::read_template(const Json& data) {
    ItemData::read_template(data);
    placeable_id = JsonUtil::get_string(data, "placeable_id", placeable_id);
    place_scene = JsonUtil::get_string(data, "place_scene", place_scene);
    container_slot_count = JsonUtil::get_int(data, "container_slot_count", container_slot_count);
    consumes_on_place = JsonUtil::get_bool(data, "consumes_on_place", consumes_on_place);
}
