/*
 * Works out the price of one more plot, pen slot or livestock slot and takes the payment. The
 * number unlocked now becomes a tier from 1 up, and price_of turns the tier into cost entries from
 * one of two price tables. The get_pay_error methods name the first thing lacking, and the pay
 * methods run that same check before taking items from the inventories and coins from the
 * PlayerManager wallet. Unlocking the plot or slot is left to the caller.
 */
#include "src/resources/farm/farm_expand_cost.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_text.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
// An amount of 0 or less, or an item that fails to load, adds no entry.
void add(FarmCost& cost, const char* path, int64_t amount) {
    if (amount <= 0) return;
    auto item = ItemTemplates::load_item(path, "FarmExpandCost");
    if (item) cost.push_back({item, amount, false});
}
// Unlike in add, the entry stays even when the coin item fails to load: coins are paid from the
// wallet, and the item only supplies the name in a shortfall message.
void add_coins(FarmCost& cost, int64_t amount) {
    if (amount <= 0) return;
    cost.push_back({ItemTemplates::load_item(FarmExpandCost::COIN_ITEM, "FarmExpandCost"), amount, true});
}
// 2.5 gives 3 and 2.4 gives 2, where a plain cast would cut both to 2.
int64_t half_up(double v) { return int64_t(std::floor(v + 0.5)); }

// One kind of expansion's prices. Below `rare_start` a tier costs wood, iron, diamonds and coins, each a base
// and a step per tier; from there on diamonds and two rare finds, each base + per_step * r + squared * r * r
// (halves rounded up) for the r-th rare tier.
struct ExpandPrices {
    int64_t rare_start;
    int64_t wood_base, wood_per, iron_base, iron_per, diamond_base, diamond_per, coin_base, coin_per;
    struct RarePart {
        const char* path;
        int64_t base, per_step;
        double squared;
    } rare[3];
};

// Values are matched to the fields by position, and most share one type, so a swapped pair would
// still compile. The first rare tier costs 20 + 18 + 3 = 41 diamonds, 3 + 5 + 1 = 9 ilmenite and 2
// + 3 + 1 = 6 moon silver crystals, the last 1 being 0.6 rounded.
constexpr ExpandPrices PLOT_PRICES = {FarmExpandCost::PLOT_RARE_START_TIER,
                                      FarmExpandCost::PLOT_EXPAND_WOOD_BASE,
                                      FarmExpandCost::PLOT_EXPAND_WOOD_PER_TIER,
                                      FarmExpandCost::PLOT_EXPAND_IRON_BASE,
                                      FarmExpandCost::PLOT_EXPAND_IRON_PER_TIER,
                                      FarmExpandCost::PLOT_EXPAND_DIAMOND_BASE,
                                      FarmExpandCost::PLOT_EXPAND_DIAMOND_PER_TIER,
                                      FarmExpandCost::PLOT_EXPAND_COIN_BASE,
                                      FarmExpandCost::PLOT_EXPAND_COIN_PER_TIER,
                                      {{FarmExpandCost::DIAMOND, 20, 18, 3.0},
                                       {FarmExpandCost::ILMENITE, 3, 5, 1.0},
                                       {FarmExpandCost::MOON_SILVER_CRYSTAL, 2, 3, 0.6}}};

constexpr ExpandPrices SLOT_PRICES = {FarmExpandCost::PEN_RARE_START_TIER,
                                      FarmExpandCost::PEN_EXPAND_WOOD_BASE,
                                      FarmExpandCost::PEN_EXPAND_WOOD_PER_TIER,
                                      FarmExpandCost::PEN_EXPAND_IRON_BASE,
                                      FarmExpandCost::PEN_EXPAND_IRON_PER_TIER,
                                      FarmExpandCost::PEN_EXPAND_DIAMOND_BASE,
                                      FarmExpandCost::PEN_EXPAND_DIAMOND_PER_TIER,
                                      FarmExpandCost::PEN_EXPAND_COIN_BASE,
                                      FarmExpandCost::PEN_EXPAND_COIN_PER_TIER,
                                      {{FarmExpandCost::DIAMOND, 24, 20, 4.0},
                                       {FarmExpandCost::NATIVE_GOLD, 3, 6, 1.0},
                                       {FarmExpandCost::DIAMOND_CORE, 2, 3, 0.5}}};

FarmCost price_of(const ExpandPrices& p, int64_t tier) {
    FarmCost cost;
    if (tier < p.rare_start) {
        add(cost, FarmExpandCost::WOOD, p.wood_base + tier * p.wood_per);
        add(cost, FarmExpandCost::IRON, p.iron_base + tier * p.iron_per);
        add(cost, FarmExpandCost::DIAMOND, p.diamond_base + tier * p.diamond_per);
        add_coins(cost, p.coin_base + tier * p.coin_per);
        return cost;
    }
    // r starts at 1, so the tier equal to rare_start already pays one step and one squared part on
    // top of the base.
    const int64_t r = tier - p.rare_start + 1;
    for (const ExpandPrices::RarePart& part : p.rare)
        add(cost, part.path, part.base + part.per_step * r + half_up(part.squared * double(r * r)));
    return cost;
}

// Without a loaded item the translated fallback word stands in for the name.
std::string shortfall(const std::shared_ptr<ItemData>& item, const char* fallback, int64_t need, int64_t have) {
    const std::string name = item ? ItemDisplay::get_item_name(item.get()) : LocaleManager::tr(fallback);
    return FarmText::fmt(FarmExpandCost::MSG_SHORTFALL, {name, std::to_string(need), std::to_string(have)});
}
} // namespace

FarmCost FarmExpandCost::get_plot_expand_entries(int64_t plots_now) {
    // With the 3 starting plots the tier is 1, with 5 it is 3; a lower count still gives 1. The 3
    // has to follow the default plot count.
    return price_of(PLOT_PRICES, std::max<int64_t>(1, plots_now - 3 + 1));
}

FarmCost FarmExpandCost::_slot_price(int64_t tier) { return price_of(SLOT_PRICES, tier); }

FarmCost FarmExpandCost::get_pen_expand_entries(const std::string& pen_id, int64_t slots_now) {
    // These are the slots a pen starts with, so a chicken pen with 2 slots is at tier 1 and one
    // with 4 at tier 3. The 2 has to agree with DEFAULT_CHICKEN_SLOTS.
    const int64_t defaults = pen_id == "chicken" ? 2 : 1;
    return _slot_price(std::max<int64_t>(1, slots_now - defaults + 1));
}

// The caller supplies the starting count, so no livestock constant is repeated here.
FarmCost FarmExpandCost::get_livestock_expand_entries(int64_t slots_now, int64_t default_slots) {
    return _slot_price(std::max<int64_t>(1, slots_now - default_slots + 1));
}

// Returns the first shortfall in the order of the cost, or an empty text when none is found. It
// changes nothing, so it can be called just to show a message.
std::string FarmExpandCost::get_pay_error_inventories(const InventoryList& inventories, const FarmCost& cost) {
    // A list holding only null pointers is treated like an empty one.
    bool any = false;
    for (const auto& inv : inventories) any = any || inv != nullptr;
    if (!any) return MSG_NO_INVENTORY;
    for (const FarmCostEntry& entry : cost) {
        if (entry.amount <= 0) continue;
        if (entry.from_coins) {
            auto* wallet = autoload<PlayerManager>();
            // Without a wallet the player counts as having 0 coins, so a coin entry reports a
            // shortfall.
            const int64_t coins = wallet ? wallet->get_coins() : 0;
            if (coins < entry.amount) return shortfall(entry.item, "金币", entry.amount, coins);
            continue;
        }
        if (!entry.item) continue;
        const int64_t held = FarmInventoryOps::count_item_across(inventories, entry.item.get());
        if (held < entry.amount) return shortfall(entry.item, "材料", entry.amount, held);
    }
    return "";
}

// Returns true only when every entry with a positive amount was paid. The check up front refuses
// an unaffordable cost before anything is taken.
bool FarmExpandCost::pay_inventories(const InventoryList& inventories, const FarmCost& cost) {
    if (!can_pay_inventories(inventories, cost)) return false;
    // A payment that stops part-way gives back what the earlier entries took.
    FarmInventoryOps::Transaction tx(inventories);
    auto* wallet = autoload<PlayerManager>();
    // Coins live in the wallet, outside the inventories given to the transaction, so the sum spent
    // is kept here to be handed back by itself.
    int64_t coins_spent = 0;
    for (const FarmCostEntry& entry : cost) {
        if (entry.amount <= 0) continue;
        bool paid = false;
        if (entry.from_coins) {
            paid = wallet != nullptr && wallet->try_spend_coins(entry.amount);
            if (paid) coins_spent += entry.amount;
        } else {
            paid = entry.item && FarmInventoryOps::try_consume_priority(inventories, entry.item.get(), entry.amount);
        }
        if (!paid) {
            // If 500 coins were paid and a later item entry fails, the rollback covers the items
            // and add_coins returns the 500.
            tx.rollback();
            if (wallet != nullptr && coins_spent > 0) wallet->add_coins(coins_spent);
            return false;
        }
    }
    return true;
}

std::string FarmExpandCost::get_pay_error(const std::shared_ptr<InventoryData>& inventory, const FarmCost& cost) {
    // A null inventory becomes an empty list, which yields MSG_NO_INVENTORY instead of a list with
    // a null in it.
    return get_pay_error_inventories(inventory ? InventoryList{inventory} : InventoryList{}, cost);
}
bool FarmExpandCost::can_pay(const std::shared_ptr<InventoryData>& inventory, const FarmCost& cost) {
    return get_pay_error(inventory, cost).empty();
}
bool FarmExpandCost::pay(const std::shared_ptr<InventoryData>& inventory, const FarmCost& cost) {
    return pay_inventories(inventory ? InventoryList{inventory} : InventoryList{}, cost);
}
