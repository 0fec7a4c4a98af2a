#pragma once
// Small steps the special item kinds share in their `use`.

#include <string>

class ItemData;
class ItemUseTarget;
class PlayerBody;

namespace SpecialItemUse {
// The player a use is aimed at; none when the target is not the live player body.
PlayerBody* player_of(ItemUseTarget* target);
// The cave scrolls' question: the translated message with the item's translated name filled in.
std::string cave_scroll_message(const ItemData& item);
inline constexpr const char* CAVE_SCROLL_MESSAGE =
    "使用【%s】会立即传送至洞窟并开始刷怪，卷轴将被消耗且不可撤销。确定要使用吗？";
} // namespace SpecialItemUse
