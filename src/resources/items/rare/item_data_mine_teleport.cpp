/*
 * Keeps the mine kind read from the template and passes it with the target's player to the travel
 * service on use.
 */
#include "src/resources/items/rare/item_data_mine_teleport.hpp"

#include "src/resources/items/rare/mine_teleport_service.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

void ItemDataMineTeleport::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) MineTeleportService::enter_mine(player, mine_kind);
}

void ItemDataMineTeleport::read_template(const Json& data) {
    ItemDataConsumable::read_template(data);
    mine_kind = JsonUtil::get_string(data, "mine_kind", mine_kind);
    // An empty text becomes the generic kind, so mine_kind is never empty after reading.
    if (mine_kind.empty()) mine_kind = GENERIC_KIND;
}
