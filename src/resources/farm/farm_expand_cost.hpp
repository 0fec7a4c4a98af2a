#pragma once
// FarmExpandCost: the prices of one more crop plot, chicken-pen slot or livestock slot, and the one rule
// by which every farm and workbench price is checked and paid. A price is an ordered list of cost
// entries, paid from an ordered list of inventories (items; locked stacks count and pay like others) and
// from the player's wallet (coin entries).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/forge/forge_inventory_util.hpp"

class ItemData;

struct FarmCostEntry {
    std::shared_ptr<ItemData> item;
    int64_t amount = 0;
    bool from_coins = false;
};
using FarmCost = std::vector<FarmCostEntry>;

class FarmExpandCost {
public:
    FarmExpandCost() = delete;
    using InventoryList = ForgeInventoryUtil::InventoryList;

    static constexpr const char* COIN_ITEM = "res://resources/items/coin";
    static constexpr const char* WOOD = "res://resources/items/wood";
    static constexpr const char* IRON = "res://resources/items/iron";
    static constexpr const char* DIAMOND = "res://resources/items/diamond";
    static constexpr const char* ILMENITE = "res://resources/items/rare/钛铁矿";
    static constexpr const char* MOON_SILVER_CRYSTAL = "res://resources/items/rare/月银晶";
    static constexpr const char* NATIVE_GOLD = "res://resources/items/rare/自然金";
    static constexpr const char* DIAMOND_CORE = "res://resources/items/rare/钻核";

    static constexpr int64_t PLOT_RARE_START_TIER = 7;
    static constexpr int64_t PEN_RARE_START_TIER = 4;
    static constexpr int64_t PLOT_EXPAND_WOOD_BASE = 16, PLOT_EXPAND_WOOD_PER_TIER = 16;
    static constexpr int64_t PLOT_EXPAND_IRON_BASE = 16, PLOT_EXPAND_IRON_PER_TIER = 16;
    static constexpr int64_t PLOT_EXPAND_DIAMOND_BASE = 8, PLOT_EXPAND_DIAMOND_PER_TIER = 8;
    static constexpr int64_t PLOT_EXPAND_COIN_BASE = 1000, PLOT_EXPAND_COIN_PER_TIER = 2000;
    static constexpr int64_t PEN_EXPAND_WOOD_BASE = 32, PEN_EXPAND_WOOD_PER_TIER = 32;
    static constexpr int64_t PEN_EXPAND_IRON_BASE = 16, PEN_EXPAND_IRON_PER_TIER = 16;
    static constexpr int64_t PEN_EXPAND_DIAMOND_BASE = 16, PEN_EXPAND_DIAMOND_PER_TIER = 16;
    static constexpr int64_t PEN_EXPAND_COIN_BASE = 3000, PEN_EXPAND_COIN_PER_TIER = 3000;

    static constexpr const char* MSG_NO_INVENTORY = "背包无效";
    static constexpr const char* MSG_SHORTFALL = "%s不足（需要 %d，当前 %d）";

    static FarmCost get_plot_expand_entries(int64_t plots_now);
    static FarmCost get_pen_expand_entries(const std::string& pen_id, int64_t slots_now);
    static FarmCost get_livestock_expand_entries(int64_t slots_now, int64_t default_slots = 2);

    // "" when payable, else the first shortfall (or "背包无效" for no inventory).
    static std::string get_pay_error_inventories(const InventoryList& inventories, const FarmCost& cost);
    static bool can_pay_inventories(const InventoryList& inventories, const FarmCost& cost) {
        return get_pay_error_inventories(inventories, cost).empty();
    }
    // Checks, then takes every entry in order; nothing is taken when the check fails.
    static bool pay_inventories(const InventoryList& inventories, const FarmCost& cost);
    static std::string get_pay_error(const std::shared_ptr<InventoryData>& inventory, const FarmCost& cost);
    static bool can_pay(const std::shared_ptr<InventoryData>& inventory, const FarmCost& cost);
    static bool pay(const std::shared_ptr<InventoryData>& inventory, const FarmCost& cost);

private:
    static FarmCost _slot_price(int64_t tier);
};
