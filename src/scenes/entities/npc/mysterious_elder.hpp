#pragma once
// MysteriousElderNpc (scene res://scenes/entities/npc/mysterious_elder): the merchant who waits in a
// dungeon floor's merchant room. Small talk, and a shop ("神秘货摊") of the floor's depth built by
// DungeonMerchantStock and registered with the container service as the runtime shop
// "dungeon_elder:depth_<depth>". The merchant room calls setup_shop_for_depth before the elder enters the
// scene, or hands it the stock the floor kept for a re-entered room, which the elder then keeps.

#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_room_links.hpp"

class MysteriousElderNpc : public Npc, public DungeonShopKeeper {
    QM_CLASS(MysteriousElderNpc, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/mysterious_elder";
    static constexpr const char* SHOP_SOURCE_FORMAT = "dungeon_elder:depth_";

    MysteriousElderNpc();
    void _ready() override;

    int64_t shop_depth = 1;

    // DungeonShopKeeper
    std::shared_ptr<InventoryData> get_shop_inventory() const override { return inventory_data; }
    void set_shop_inventory(const std::shared_ptr<InventoryData>& stock) override { inventory_data = stock; }
    void setup_shop_for_depth(int64_t depth) override;

    static std::string shop_source_id(int64_t depth);

private:
    void _build_stock();
};
