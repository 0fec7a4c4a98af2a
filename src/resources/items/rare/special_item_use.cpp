/*
 * Narrows a use target to a live player body and builds the cave scrolls' question from the
 * translated message and item name.
 */
#include "src/resources/items/rare/special_item_use.hpp"

#include "src/resources/items/item_services.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace SpecialItemUse {
PlayerBody* player_of(ItemUseTarget* target) {
    if (target == nullptr || !target->is_player()) return nullptr;
    auto* player = dynamic_cast<PlayerBody*>(target);
    // The validity test comes before the deletion query, which would otherwise be called on an
    // invalid object.
    return player != nullptr && is_instance_valid(player) && !player->is_queued_for_deletion() ? player : nullptr;
}

std::string cave_scroll_message(const ItemData& item) {
    const ItemGearHooks& gear = ItemServices::gear();
    return TextFormat::fill(gear.translate(CAVE_SCROLL_MESSAGE), {gear.get_item_name(item)});
}
} // namespace SpecialItemUse
