/*
 * Builds a merchant's stock for a depth and offers it through the base character's bubble and
 * trade button. Stock may arrive before _ready, through setup_shop_for_depth or
 * set_shop_inventory. When none has, _ready builds it from shop_depth.
 */
#include "src/scenes/entities/npc/mysterious_elder.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/dungeon/dungeon_merchant_stock.hpp"

QM_REGISTER_SCENE(MysteriousElderNpc::SCENE_PATH, MysteriousElderNpc)

MysteriousElderNpc::MysteriousElderNpc() : Npc("res://assets/Characters/npc/mysterious_elder") {
    set_name("MysteriousElder");
}

// Depths below 1 count as 1, so 0 and -3 both give "dungeon_elder:depth_1".
std::string MysteriousElderNpc::shop_source_id(int64_t depth) {
    return SHOP_SOURCE_FORMAT + std::to_string(std::max<int64_t>(1, depth));
}

void MysteriousElderNpc::setup_shop_for_depth(int64_t depth) {
    shop_depth = std::max<int64_t>(1, depth);
    _build_stock();
}

void MysteriousElderNpc::_build_stock() {
    const int64_t depth = shop_depth;
    auto make = [depth] { return DungeonMerchantStock::build_elder_shop(depth); };
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory_data = containers->create_runtime_shop(shop_source_id(depth), make);
    else
        inventory_data = make();
}

void MysteriousElderNpc::_ready() {
    // With an empty id, Npc::_open_trade keys its runtime shop by instance id.
    npc_id.clear();
    npc_name = "神秘老者";
    interact_detection_radius = 40.0;
    can_trade = true;
    shop_title = "神秘货摊";
    dialogue_lines = {"年轻人，在这迷雾深处还能遇见活人，实属不易。",
                      "老夫偶得珍奇药水、词条装备，还有些地牢里才有的货色。", "钱财乃身外之物，保命才是要紧。"};
    // Stock handed over earlier is kept, not rebuilt.
    if (inventory_data == nullptr) _build_stock();
    Npc::_ready();
}
