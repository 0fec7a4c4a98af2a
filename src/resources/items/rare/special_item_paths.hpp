#pragma once
// The packaged template paths of the special item kinds, and the one identification rule their static
// tests share: the kind itself, else the item's `template_item_path`, or its source path when that is
// empty, equal to the kind's path.

#include <string>

#include "src/resources/items/item_data.hpp"

namespace SpecialItemPaths {
inline constexpr const char* NAMEPLATE = "res://resources/items/consumables/命名牌";
inline constexpr const char* SCARECROW_REMOTE = "res://resources/items/稻草人的遥控器";
inline constexpr const char* PHONE = "res://resources/items/phone/手机";
inline constexpr const char* COMPASS = "res://resources/items/rare/指南针";
inline constexpr const char* EYE_TOY = "res://resources/items/rare/Vhorrun之眼玩具";
inline constexpr const char* REFORGE_STONE = "res://resources/items/rare/重铸之石";
inline constexpr const char* REFORGE_STONE_OLD = "res://resources/items/consumables/重铸之石";
inline constexpr const char* EYE_SUMMON_CRYSTAL = "res://resources/items/rare/Vhorrun之眼召唤晶石";
inline constexpr const char* PEEK_EYE = "res://resources/items/rare/窥探之眼";
inline constexpr const char* FARM_TIME_FIX = "res://resources/items/rare/农舍时序修复卷";
inline constexpr const char* AD_TIME_FIX = "res://resources/items/rare/广告时序修复卷";
inline constexpr const char* VASTREL_CAVE_SCROLL = "res://resources/items/rare/Vastrel洞窟传送卷轴";
inline constexpr const char* MYSTERIOUS_CAVE_SCROLL = "res://resources/items/rare/神秘洞窟传送卷轴";
inline constexpr const char* TERROR_CAVE_SCROLL = "res://resources/items/rare/恐怖洞窟传送卷轴";
inline constexpr const char* RECALL_STONE = "res://resources/items/rare/回溯卷轴";
inline constexpr const char* HEAVEN_RECALL_STONE = "res://resources/items/rare/天界回溯卷轴";

// The item's template path for identification: `template_item_path`, else its source path.
inline std::string identity_path(const ItemData& item) {
    return item.template_item_path.empty() ? item.get_source_path() : item.template_item_path;
}

// True for an item of kind `Kind`; false for none; else true when its identity path is `path`.
template <class Kind>
bool is_kind(const ItemData* item, const char* path) {
    if (item == nullptr) return false;
    if (dynamic_cast<const Kind*>(item) != nullptr) return true;
    return identity_path(*item) == path;
}
} // namespace SpecialItemPaths
