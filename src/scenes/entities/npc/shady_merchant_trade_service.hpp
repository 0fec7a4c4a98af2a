#pragma once
// ShadyMerchantTradeService: the shady merchant's four exchanges, one collectible for one rare item, over
// the container service's backpack and warehouse (backpack first). The reward goes whole into the first of
// the two that takes it by itself (none: refused before anything moves); it is placed before the cost is
// taken, and taken back when the cost cannot be. Every message is a 2.2 s toast.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InventoryData;
class ItemData;

class ShadyMerchantTradeService {
public:
    ShadyMerchantTradeService() = delete;
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

    static constexpr const char* PHOENIX_FEATHER = "res://resources/items/collectibles/凤凰尾羽";
    static constexpr const char* ANCIENT_EYEBALL = "res://resources/items/collectibles/远古石像眼球";
    static constexpr const char* STAR_ARMILLARY = "res://resources/items/collectibles/星象浑天仪";
    static constexpr const char* ETERNAL_CLOCK_PART = "res://resources/items/collectibles/永恒时钟零件";
    static constexpr const char* PET_FOOD = "res://resources/items/pets/food/神宠琼筵";
    static constexpr const char* EYE_CRYSTAL = "res://resources/items/rare/Vhorrun之眼召唤晶石";
    static constexpr const char* STELE_FRAGMENT_4 = "res://resources/items/fragments/传送石碑碎片_4";
    static constexpr const char* STELE_FRAGMENT_5 = "res://resources/items/fragments/传送石碑碎片_5";
    static constexpr int64_t COST_QTY = 1;
    static constexpr int64_t PET_FOOD_REWARD_QTY = 32;
    static constexpr int64_t CRYSTAL_REWARD_QTY = 1;
    static constexpr int64_t FRAGMENT_REWARD_QTY = 1;
    static constexpr double TOAST_SEC = 2.2;

    static InventoryList collect_player_inventories();
    static int64_t count_item(const char* path, const InventoryList& inventories = {});
    static int64_t count_phoenix_feathers(const InventoryList& inventories = {}) {
        return count_item(PHOENIX_FEATHER, inventories);
    }
    static int64_t count_ancient_eyeballs(const InventoryList& inventories = {}) {
        return count_item(ANCIENT_EYEBALL, inventories);
    }
    static int64_t count_star_armillaries(const InventoryList& inventories = {}) {
        return count_item(STAR_ARMILLARY, inventories);
    }
    static int64_t count_eternal_clock_parts(const InventoryList& inventories = {}) {
        return count_item(ETERNAL_CLOCK_PART, inventories);
    }
    static bool try_pet_food_trade();
    static bool try_crystal_trade();
    static bool try_stele_fragment_4_trade();
    static bool try_stele_fragment_5_trade();

private:
    static bool _trade(const char* cost, const char* reward, int64_t reward_qty, const char* shortfall);
};
