#include "src/scripts/equip_star_outline_util.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

bool EquipStarOutlineUtil::is_equip_or_tool_item(const ItemData* item) {
    return dynamic_cast<const ItemDataEquip*>(item) != nullptr || dynamic_cast<const ItemDataTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedEquip*>(item) != nullptr;
}

int64_t EquipStarOutlineUtil::get_star_level(const ItemData* item) {
    if (item == nullptr) return 0;
    return std::clamp<int64_t>(item->star_level, 0, MAX_STAR);
}

Color EquipStarOutlineUtil::star_color(int64_t star_level) {
    switch (star_level) {
    case 1: return Color(1.0f, 0.45f, 0.75f, 1.0f);
    case 2: return Color(1.0f, 0.92f, 0.2f, 1.0f);
    case 3: return Color(1.0f, 0.22f, 0.18f, 1.0f);
    default: return Color(0, 0, 0, 1);
    }
}

void EquipStarOutlineUtil::sync_canvas_item_outline(CanvasItem* item, int64_t star_level, float outline_width) {
    if (item == nullptr) return;
    if (star_level <= 0) {
        if (item->get_effects() != nullptr) item->effects().outline_width = 0.0f;
        return;
    }
    CanvasEffects& fx = item->effects();
    fx.outline_width = std::max(0.5f, outline_width);
    fx.outline_color = star_color(std::min<int64_t>(star_level, MAX_STAR));
}

void EquipStarOutlineUtil::sync_node_outline(Node* root, int64_t star_level, float outline_width) {
    if (root == nullptr) return;
    if (auto* ci = dynamic_cast<CanvasItem*>(root)) sync_canvas_item_outline(ci, star_level, outline_width);
    for (Node* child : root->get_children()) sync_node_outline(child, star_level, outline_width);
}

void EquipStarOutlineUtil::schedule_node_outline_sync(Node* root, int64_t star_level, float outline_width) {
    if (root == nullptr) return;
    sync_node_outline(root, star_level, outline_width);
    WeakRef<Node> weak(root);
    auto again = [weak, star_level, outline_width]() { sync_node_outline(weak.get(), star_level, outline_width); };
    if (root->is_inside_tree())
        call_deferred(again);
    else
        root->tree_entered.connect(again, root, CONNECT_ONE_SHOT | CONNECT_DEFERRED);
}
